// Opening and switching binders on a temporary package: the recorded binder opened, locks handed over on a
// switch with the old binder saved and closed, refusals (another user's lock held by a second process, a
// damaged binder) that leave the binder shown before open, locked and recorded, a renamed binder opened
// again under its new name, the deletion hook, the recurring-orders timer moving with the binder, menu
// validation and the alerts' content.
#include "QuietDocumentHostFake.h"
#include "TestMain.h"
#include "binder/ZVNCommonInDocument6And7.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "binder/ZVNDocumentHost.h"
#include "binder/ZVNRecurrenceManager.h"
#include "binder/ZVNRecurrenceTimer.h"
#include "database/ZVNBinderLists.h"
#include "database/ZVNBindersManager.h"
#include "database/ZVNDocumentsManager.h"
#include "database/ZVNDocumentsManagerAlerts.h"
#include "database/ZVNLock.h"
#include "database/ZVNSharedBankEntries.h"
#include "database/ui/ZVNDocumentsManagerAlert.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"
#include "model/kinds/PaymentQR.h"
#include "platform/NotificationCenter.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <csignal>

namespace {

// The cases share this one manager for the whole process, so binders, locks and the record left by
// one case reach the next unless init() resets them.
ZVNDocumentsManager& switchingManager()
{
    return ZVNDocumentsManager::sharedDocumentsManager();
}

// The recorded name carries the extension, as in "Private.ZVda", whereas currentBinderName() and
// the lock names come without it. Expected values in the cases differ accordingly.
QString switchingRecord()
{
    return ZVNBindersManager::sharedBindersManager().currentDocumentNameDefinedInDatabasePlist();
}

QStringList switchingLocks()
{
    return ZVNLock::locks()->documentNamesWithoutExtensionInLocks();
}

QString switchingPath(const QString& name)
{
    return QDir(currentDatabasePath()).filePath(name + QStringLiteral(".ZVda"));
}

std::shared_ptr<Payment> switchingPayment(const QString& beneficiary)
{
    auto payment = Entry::create<PaymentQR>();
    payment->setBeneficiary(beneficiary);
    payment->setAmount(Decimal(42));
    return payment;
}

// Reads the binder's file through a separate ZVNDocument, so the result shows what was saved and
// not what the manager holds in memory. An unreadable file yields a marker entry, which matches
// neither an expected beneficiary nor an expected empty list.
QStringList switchingBeneficiariesInFile(const QString& name)
{
    ZVNDocument document;
    QStringList names;
    if (!document.readFromURL(switchingPath(name)))
        return {QStringLiteral("<unreadable>")};
    for (const auto& payment : document.zvnData().currentPaymentsArray())
        names << payment->beneficiary();
    document.closeSuper();
    return names;
}

// Opening with WriteOnly truncates an existing file, and the content is flushed when the QFile is
// destroyed at the end. A failing QVERIFY here marks the test as failed but returns only from this
// helper, so the calling case continues.
void switchingWrite(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A statement store of `count` entries over three accounts and three years, indexed as a store just read
// is: no attribute asked for yet.
void switchingFillStore(ZVNSharedBankEntries& store, int count)
{
    const QStringList texts = {QStringLiteral("Miete Wohnung"), QStringLiteral("Gutschrift Muster AG"),
                               QStringLiteral("Zins")};
    for (int i = 0; i < count; ++i) {
        // 1095 days run from 1 January 2022 to 30 December 2024, then the dates start over: i =
        // 1095 falls on 1 January 2022 again. The expected counts of the store test depend on this
        // cycle.
        const QDate day = QDate(2022, 1, 1).addDays(i % 1095);
        BankEntryRecord r;
        r.creationDate = day.startOfDay();
        r.date = day.startOfDay();
        r.dateValue = day.addDays(i % 3).startOfDay();
        // The added 1 keeps the amount between 1 and 997, so no entry has an amount of zero.
        r.amount = Decimal(i % 997 + 1);
        r.balance = Decimal(i);
        r.currency = QStringLiteral("CHF");
        r.text = texts[i % texts.size()];
        r.detailedText = QStringLiteral("Referenz %1").arg(i);
        // The suffix runs through 10, 11 and 12. The store test rebuilds the same three account
        // strings for its queries, so both places have to change together.
        r.account = QStringLiteral("CH93007620116238529%1").arg(i % 3 + 10);
        r.iban = r.account;
        r.bank = QStringLiteral("UBS");
        // Entries of one month share a file name, such as "202302.sta" for February 2023.
        r.fileName = QStringLiteral("%1.sta").arg(day.toString(QStringLiteral("yyyyMM")));
        store.addBankEntry(ZVNBankEntry::bankEntryWithRecord(std::move(r)));
    }
    for (const ZVNBankEntryPtr& entry : store.allBankEntries())
        store.indexBankEntry(entry);
}

} // namespace

class BinderSwitching : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Deleted binders go to a Trash of the test's own.
        const QString trash = QDir(currentDatabasePath()).filePath(QStringLiteral("../../xdg-data"));
        // The folder has to exist before the next line, because canonicalPath() returns an empty
        // string for a path that does not exist.
        QDir().mkpath(trash);
        // On Linux the user's Trash lies below XDG_DATA_HOME. The variable is set before the first
        // case, so it is in place when a case deletes a binder.
        qputenv("XDG_DATA_HOME", QFile::encodeName(QDir(trash).canonicalPath()));
    }
    // Every case starts with "Private" (the first binder) and "Firm", "Private" shown.
    void init()
    {
        auto& manager = switchingManager();
        // Closing comes before the package is removed, so no binder of the previous case is still
        // open when its file disappears.
        manager.closeAllDocuments();
        // A case may end between taking on another user's identity and giving it back. Setting it
        // here makes the program "me" again before the new binders are created and locked.
        ZVNLock::setProcessIdentity({QStringLiteral("me"), QStringLiteral("here"), QStringLiteral("1")});
        QDir(currentDatabasePath()).removeRecursively();
        QVERIFY(manager.createEmptyDatabase(QStringLiteral("Private")));
        QVERIFY(manager.createDocumentNamed(QStringLiteral("Firm")));
        // Creating a binder also shows it, so "Firm" is the current one at this point and
        // "Private" has to be chosen again.
        QVERIFY(manager.defineDocumentNamedAsCurrent(QStringLiteral("Private")));
        QCOMPARE(manager.currentBinderName(), QStringLiteral("Private"));
    }
    void cleanupTestCase() { switchingManager().closeAllDocuments(); }

    void recordedBinderIsOpenedAtLaunch()
    {
        auto& manager = switchingManager();
        QVERIFY(manager.closeAllDocuments());
        QVERIFY(!manager.recurrenceTimer().isActive());
        // Writes the record directly, without a switch, to produce the state a program finds at
        // launch: "Firm" recorded and nothing open.
        QVERIFY(ZVNBindersManager::sharedBindersManager().setCurrentDocumentNameDefinedInDatabasePlist(
            QStringLiteral("Firm.ZVda")));
        QVERIFY(manager.checkCurrentDocumentExists());
        // The spy starts after the closing, so the one signal counted below belongs to the
        // opening.
        QSignalSpy changed(&manager, &ZVNDocumentsManager::currentDocumentChanged);
        QVERIFY(manager.openCurrentDocument());
        QCOMPARE(manager.currentBinderName(), QStringLiteral("Firm"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(switchingLocks(), QStringList{QStringLiteral("Firm")});
        // The shared helper keeps its own pointer to the document; it has to follow the opening or
        // it would refer to a binder no longer shown.
        QCOMPARE(ZVNCommonInDocument6And7::sharedCommonInDocument6And7().cachedDocument(),
                 manager.currentDocument());
        // The opening must leave neither of these two states switched on once it has returned.
        QVERIFY(!manager.documentIsOpening());
        QVERIFY(!manager.shouldPreventTableViewsUpdate());

        // A recorded binder deleted behind the program's back: the first binder nobody else holds.
        QVERIFY(manager.closeAllDocuments());
        // The file goes while no binder is open, but the record still says "Firm.ZVda". With
        // "Private" the only binder left, the fallback has one possible result, and it is written
        // back to the record.
        QVERIFY(QFile::remove(switchingPath(QStringLiteral("Firm"))));
        QVERIFY(!manager.checkCurrentDocumentExists());
        QVERIFY(manager.openCurrentDocument());
        QCOMPARE(manager.currentBinderName(), QStringLiteral("Private"));
        QCOMPARE(switchingRecord(), QStringLiteral("Private.ZVda"));
    }

    void fullPathsStayInThePackage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "Firm"
                               << "Firm.ZVda";
        QTest::newRow("with extension") << "Firm.ZVda"
                                        << "Firm.ZVda";
        // An empty expected value stands for a refused name, for which the function returns a null
        // path. The empty name is treated like the two that lead out of the package.
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("climbing") << "../Firm"
                                  << "";
        QTest::newRow("absolute") << "/tmp/Firm"
                                  << "";
    }
    void fullPathsStayInThePackage()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        const QString path = ZVNDocumentsManager::fullPathOfDocument(name);
        // Refusal is checked with isNull(), so an empty but non-null path would fail for a name
        // that must be refused.
        QCOMPARE(path.isNull(), expected.isEmpty());
        if (!expected.isEmpty())
            QCOMPARE(path, QDir(currentDatabasePath()).filePath(expected));
    }

    // The switch from the binder menu: the locks change hands, the old binder is saved before it closes,
    // the record follows, and the notifications bracket the opening in order.
    void switchFromTheMenuHandsTheLocksOver_data()
    {
        QTest::addColumn<bool>("fromPopup");
        QTest::newRow("menu") << false;
        QTest::newRow("pop-up") << true;
    }
    void switchFromTheMenuHandsTheLocksOver()
    {
        QFETCH(bool, fromPopup);
        auto& manager = switchingManager();
        // This payment exists only in memory. Finding it in the file of "Private" afterwards
        // proves that the switch saved the binder before closing it.
        manager.currentDocument()->addPayment(switchingPayment(QStringLiteral("Rent")));
        // A QPointer turns null when its object is destroyed, so the test can ask whether the old
        // document is gone without touching a dangling pointer.
        QPointer<ZVNDocument> old = manager.currentDocument();
        QStringList posted;
        // The observer is registered without a name and picks its notifications itself. A boolean
        // "value" is noted as a suffix, so the start of the opening reads
        // "ZVNShouldSetDocumentIsOpeningNotification+" and its end has "-" instead; without a
        // value nothing is appended.
        const auto token = NotificationCenter::defaultCenter().addObserver(
            QString(), nullptr, nullptr, [&posted](const Notification& note) {
                if (note.name.startsWith(QLatin1String("ZVNShould")) ||
                    note.name.contains(QLatin1String("GraphData")))
                    posted << note.name +
                                  (note.userInfo.contains(QStringLiteral("value"))
                                       ? (note.userInfo.value(QStringLiteral("value")).toBool() ? "+" : "-")
                                       : "");
            });
        QSignalSpy changed(&manager, &ZVNDocumentsManager::currentDocumentChanged);
        QSignalSpy failed(&manager, &ZVNDocumentsManager::openingFailed);

        // The binder shown and held by me: nothing to do.
        QVERIFY(!manager.defineCurrentDocument(fromPopup ? ZVNBinderLists::popupTitleForMenuTitle("Private")
                                                         : QStringLiteral("Private"),
                                               fromPopup));
        const QString title =
            fromPopup ? ZVNBinderLists::popupTitleForMenuTitle("Firm") : QStringLiteral("Firm");
        // True means only that the switch has been scheduled. The manager still shows "Private" on
        // the next line, and QTRY_COMPARE then runs the event loop until the change has happened.
        QVERIFY(manager.defineCurrentDocument(title, fromPopup));
        QCOMPARE(manager.currentBinderName(), QStringLiteral("Private")); // runs on the next turn
        QTRY_COMPARE(manager.currentBinderName(), QStringLiteral("Firm"));
        // The lambda writes into the local list, so the observer goes before the list does. It
        // also has to go before the file is read back below, since reading a binder may post graph
        // notifications that would spoil the recorded order.
        NotificationCenter::defaultCenter().removeObserver(token);

        QCOMPARE(failed.size(), 0);
        QCOMPARE(changed.size(), 1);
        QVERIFY(old.isNull()); // closed and gone
        // One name in the locks means that "Firm" was taken and "Private" given up; a lock left
        // behind would show up as a second entry.
        QCOMPARE(switchingLocks(), QStringList{QStringLiteral("Firm")});
        QCOMPARE(switchingRecord(), QStringLiteral("Firm.ZVda"));
        QCOMPARE(switchingBeneficiariesInFile(QStringLiteral("Private")),
                 QStringList{QStringLiteral("Rent")});
        // Reading a binder may reset graphs on its own; the opening's own notifications come in this order.
        const qsizetype opening = posted.indexOf("ZVNShouldSetDocumentIsOpeningNotification+");
        const qsizetype opened = posted.indexOf("ZVNShouldSetDocumentIsOpeningNotification-");
        QVERIFY2(posted.first() == "ZVNShouldStopIndexingBankEntriesNotification",
                 qPrintable(posted.join(' ')));
        QVERIFY2(posted.last() == "ZVNShouldAllowIndexingBankEntriesNotification",
                 qPrintable(posted.join(' ')));
        // indexOf() gives -1 for a missing entry, so this also fails when the opening was not
        // announced. Position 0 belongs to the stop of the indexing, hence the strict comparison.
        QVERIFY2(0 < opening && opening < opened, qPrintable(posted.join(' ')));
        // Searches from the end because graph resets may also be posted earlier, while the binder
        // is read. At least one must follow the end of the opening.
        QVERIFY2(posted.lastIndexOf("ZVNGraphDataShouldBeResetNotification") > opened,
                 qPrintable(posted.join(' ')));
        // A second stop would mean that the switch ran its opening sequence twice.
        QCOMPARE(posted.count("ZVNShouldStopIndexingBankEntriesNotification"), 1);
        // A title that names no binder is passed over.
        QVERIFY(!manager.defineCurrentDocument(QStringLiteral("Nobody"), false));
    }

    // The shared statement store is saved at every switch, while the main thread goes on answering the
    // binder now shown from it: its first queries file the store's indexes. The save must not run beside
    // them on another thread (the save walked the store and filed the same indexes at the same time).
    void switchSavesTheStatementStoreOnTheMainThread()
    {
        QTemporaryDir folder;
        ZVNSharedBankEntries store;
        store.setPath(folder.filePath(QStringLiteral("SharedBankEntries")));
        switchingFillStore(store, 40000);
        // The host stands in for the application and saves the test's own store when a switch asks
        // for it. The counter and the flag are atomic because the save might arrive on another
        // thread while the test thread goes on.
        struct StoreHost : QuietDocumentHostFake
        {
            ZVNSharedBankEntries* store = nullptr;
            std::atomic<int> saved = 0;
            std::atomic<bool> savedOffTheMainThread = false;
            void saveSharedStores() override
            {
                // Compares with the thread of the application object, which is the main thread
                // here. The flag is only ever set, so a single save on another thread is enough to
                // fail the test.
                if (QThread::currentThread() != qApp->thread())
                    savedOffTheMainThread = true;
                if (store->save())
                    ++saved;
            }
        } host;
        host.store = &store;
        ZVNDocumentHost::install(&host);
        auto& manager = switchingManager();
        manager.currentDocument()->addPayment(switchingPayment(QStringLiteral("Rent")));
        // This call switches at once, without waiting for the event loop, so the save has already
        // been requested when the queries below begin.
        QVERIFY(manager.defineDocumentNamedAsCurrent(QStringLiteral("Firm")));
        // What the statements view and the balances ask of the store as the binder is shown.
        qsizetype answered = 0;
        for (int account = 10; account < 13; ++account) {
            const QString iban = QStringLiteral("CH93007620116238529%1").arg(account);
            // Months are passed without a leading zero, "1" to "12". With three accounts this
            // makes 36 queries, which together cover the whole of 2023.
            for (int month = 1; month <= 12; ++month)
                answered +=
                    store.bankEntriesForYearMonthAccount(QStringLiteral("2023"), QString::number(month), iban)
                        .size();
        }
        answered += store.bankEntriesForWord(QStringLiteral("Miete")).size();
        // The returned values are not needed. The calls make the store file its index for each
        // attribute, which is the work that must not coincide with a save.
        for (const QString& attribute : ZVNSharedBankEntries::attributes())
            store.indexedValuesForAttribute(attribute);
        // A save handed to the global thread pool would be finished after this wait, so the flag
        // and the counter have their final values when they are checked.
        QThreadPool::globalInstance()->waitForDone();
        // The host is a local object, so its pointer is withdrawn before the checks below, which
        // leave the function on failure.
        ZVNDocumentHost::install(nullptr);

        QVERIFY(!host.savedOffTheMainThread);
        QCOMPARE(host.saved.load(), 1);
        // 40000 entries are 36 rounds of 1095 days plus 580, so days 0 to 579 hold 37 entries and
        // later days 36. The year 2023 is days 365 to 729: 215 × 37 + 150 × 36 = 13355. "Miete" is
        // in the text of indexes 0, 3, 6 up to 39999, which makes 13334.
        QCOMPARE(answered, 13355 + 13334);
        QString error;
        const auto read = ZVNSharedBankEntries::loadedBankEntries(store.path(), &error);
        QVERIFY2(read, qPrintable(error));
        // Reading the saved file back and comparing the counts shows that the queries made around
        // the save cost it no entries.
        QCOMPARE(read->count(), store.count());
        QCOMPARE(switchingBeneficiariesInFile(QStringLiteral("Private")),
                 QStringList{QStringLiteral("Rent")});
    }

    // Another user's program holds "Firm": the switch is refused, "Private" stays open, locked and recorded,
    // and the reason names the holder.
    void switchRefusedWhileAnotherUserHoldsTheBinder()
    {
        auto& manager = switchingManager();
        // The address is kept to check later that the very same document is still shown, and not
        // one closed and opened again under the same name.
        ZVNDocument* shown = manager.currentDocument();
        QProcess holder;
        // Starts a real second process that locks "Firm" as user "anna" on "pc1", so the conflict
        // passes through the lock file as it would between two running programs.
        holder.start(QStringLiteral(ZV_LOCK_CONTENDER), {QStringLiteral("hold"), QStringLiteral("anna"),
                                                         QStringLiteral("pc1"), QStringLiteral("Firm")});
        QVERIFY(holder.waitForReadyRead(30000));
        // The helper prints "locked" once it holds the binder. Going on without this line could
        // let the switch below win the lock.
        QCOMPARE(holder.readLine().trimmed(), QByteArray("locked"));

        QSignalSpy failed(&manager, &ZVNDocumentsManager::openingFailed);
        ZVNError error;
        // This direct form reports the refusal twice: in the error argument and through the
        // openingFailed signal. It accepts the name with its extension.
        QVERIFY(!manager.defineDocumentNamedAsCurrent(QStringLiteral("Firm.ZVda"), &error));
        QCOMPARE(error.domain(), ZVNDocumentsManager::errorDomain());
        QCOMPARE(error.code(), qint64(ZVNDocumentsManager::BinderUsedBySomebodyElseError));
        QVERIFY2(error.localizedDescription().contains(QStringLiteral("anna")),
                 qPrintable(error.localizedDescription()));
        QCOMPARE(failed.size(), 1);
        // Through the menu too.
        QVERIFY(manager.defineCurrentDocument(QStringLiteral("Firm")));
        QTRY_COMPARE(failed.size(), 2);

        ::kill(pid_t(holder.processId()), SIGKILL);
        // SIGKILL gives the helper no chance to release its lock. Its entry therefore stays, and
        // "anna" is still found as the user of "Firm" below.
        QVERIFY(holder.waitForFinished(30000));
        QCOMPARE(manager.currentDocument(), shown);
        QCOMPARE(manager.currentBinderName(), QStringLiteral("Private"));
        QCOMPARE(switchingRecord(), QStringLiteral("Private.ZVda"));
        QVERIFY(ZVNLock::locks()->isMeUsingDocument(QStringLiteral("Private")));
        QVERIFY(ZVNLock::locks()->records().contains(QStringLiteral("Private")));
        QCOMPARE(ZVNLock::locks()->userOfDocumentInLocks(QStringLiteral("Firm")), QStringLiteral("anna"));
        // The refused switch must not cost the shown binder its recurring-orders check.
        QVERIFY(manager.recurrenceTimer().isActive());

        // An unreadable lock file: nobody can tell, so nothing opens either.
        ZVNLock::resetLocks();
        // The locks are reset before this write so that the manager meets the damaged file and not
        // what was read earlier. The reset at the end keeps that state from the next case.
        switchingWrite(ZVNLock::lockFilePath(), "garbage");
        QVERIFY(!manager.defineDocumentNamedAsCurrent(QStringLiteral("Firm"), &error));
        QCOMPARE(error.code(), qint64(ZVNDocumentsManager::LocksCannotBeReadError));
        QCOMPARE(manager.currentBinderName(), QStringLiteral("Private"));
        ZVNLock::resetLocks();
    }

    // A binder that cannot be read (or is not there) leaves the binder shown before as it was.
    void failedOpeningLeavesThePreviousBinder_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("code");
        QTest::newRow("damaged") << QByteArray("not a binder")
                                 << int(ZVNDocumentsManager::BinderUnreadableError);
        // A file of zero bytes exists, so it counts as unreadable and not as missing.
        QTest::newRow("empty") << QByteArray() << int(ZVNDocumentsManager::BinderUnreadableError);
        // The content "-" is a marker: the case then writes no file at all, which leads to the
        // missing-binder error.
        QTest::newRow("missing") << QByteArray("-") << int(ZVNDocumentsManager::BinderMissingError);
    }
    void failedOpeningLeavesThePreviousBinder()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, code);
        auto& manager = switchingManager();
        if (content != "-")
            switchingWrite(switchingPath(QStringLiteral("Broken")), content);
        ZVNDocument* shown = manager.currentDocument();
        // The change is left unsaved on purpose. Together with the unchanged pointer, the one
        // payment counted below shows that the failed opening neither closed nor reloaded the
        // binder.
        shown->addPayment(switchingPayment(QStringLiteral("Unsaved")));
        ZVNError error;
        QVERIFY(!manager.defineDocumentNamedAsCurrent(QStringLiteral("Broken.ZVda"), &error));
        QCOMPARE(error.code(), qint64(code));
        QVERIFY(!error.localizedDescription().isEmpty());
        QCOMPARE(manager.currentDocument(), shown);
        QCOMPARE(manager.currentDocument()->zvnData().currentPaymentsArray().size(), 1);
        QCOMPARE(switchingRecord(), QStringLiteral("Private.ZVda"));
        // "Broken" must not appear here: if its lock was taken on the way, the failure has to give
        // it back.
        QCOMPARE(switchingLocks(), QStringList{QStringLiteral("Private")});
        QVERIFY(!manager.documentIsOpening());
        QVERIFY(manager.recurrenceTimer().isActive());

        // At launch a damaged recorded binder falls back to one that opens.
        if (content == "-")
            return;
        QVERIFY(manager.closeAllDocuments());
        // Records the damaged binder directly, since a normal switch to it is refused and leaves
        // the record alone.
        QVERIFY(ZVNBindersManager::sharedBindersManager().setCurrentDocumentNameDefinedInDatabasePlist(
            QStringLiteral("Broken.ZVda")));
        QVERIFY(manager.openCurrentDocument());
        // The case does not fix which binder opens, as "Private" and "Firm" are both readable.
        // What counts is that the record and the single lock agree with the binder chosen.
        QVERIFY(manager.currentBinderName() != QStringLiteral("Broken"));
        QCOMPARE(switchingRecord(), manager.currentBinderName() + QStringLiteral(".ZVda"));
        QCOMPARE(switchingLocks(), QStringList{manager.currentBinderName()});
    }

    // The binder shown cannot be saved (its file was replaced by a folder): it stays shown with its
    // changes, locked and recorded, and the binder asked for is not taken.
    void switchRefusedWhenTheShownBinderCannotBeSaved()
    {
        auto& manager = switchingManager();
        ZVNDocument* shown = manager.currentDocument();
        shown->addPayment(switchingPayment(QStringLiteral("Unsaved")));
        QVERIFY(QFile::remove(switchingPath(QStringLiteral("Private"))));
        // A folder at the binder's path makes writing the file fail whatever rights the user has,
        // which changed file permissions would not achieve for an administrator.
        QVERIFY(QDir().mkpath(switchingPath(QStringLiteral("Private"))));
        ZVNError error;
        QVERIFY(!manager.defineDocumentNamedAsCurrent(QStringLiteral("Firm"), &error));
        QCOMPARE(error.code(), qint64(ZVNDocumentsManager::PreviousBinderNotSavedError));
        QCOMPARE(manager.currentDocument(), shown);
        // Saving has to come before closing. In the opposite order the document would be gone by
        // the time the failure is known, and its payment with it.
        QVERIFY(!shown->isClosed());
        QCOMPARE(shown->zvnData().currentPaymentsArray().size(), 1);
        QCOMPARE(switchingRecord(), QStringLiteral("Private.ZVda"));
        // The list must hold "Private" alone: a lock on "Firm" would keep others out of a binder
        // that nobody here has open.
        QCOMPARE(switchingLocks(), QStringList{QStringLiteral("Private")});
        QVERIFY(manager.recurrenceTimer().isActive());

        // Once the file can be written again the switch goes ahead and nothing was lost.
        QVERIFY(QDir(switchingPath(QStringLiteral("Private"))).removeRecursively());
        // The same request succeeds without anything being entered again, so the payment found in
        // the file is the one kept through the refusal.
        QVERIFY(manager.defineDocumentNamedAsCurrent(QStringLiteral("Firm")));
        QCOMPARE(switchingBeneficiariesInFile(QStringLiteral("Private")),
                 QStringList{QStringLiteral("Unsaved")});
    }

    void renamedBinderIsReopenedAfterASwitch()
    {
        auto& manager = switchingManager();
        QSignalSpy renamed(&manager, &ZVNDocumentsManager::binderRenamed);
        QString given;
        QVERIFY(manager.renameCurrentDocument(QStringLiteral("Home"), &given));
        QCOMPARE(renamed.size(), 1);
        // The signal carries the old name first and the new one second, both without the
        // extension.
        QCOMPARE(renamed.first().at(0).toString(), QStringLiteral("Private"));
        QCOMPARE(renamed.first().at(1).toString(), QStringLiteral("Home"));
        // Added after the renaming, so this payment has to be saved under "Home" and must be there
        // when the binder is opened again.
        manager.currentDocument()->addPayment(switchingPayment(QStringLiteral("Tax")));
        // Still two titles: the new name replaces the old one in the menu and is not added beside
        // it.
        QCOMPARE(manager.binderMenus().popupTitles.size(), 2);

        QVERIFY(manager.defineDocumentNamedAsCurrent(QStringLiteral("Firm")));
        QCOMPARE(switchingLocks(), QStringList{QStringLiteral("Firm")});
        // The menu path looks the title up among the known binders, so this also shows that the
        // new name is known there and not just in the file system.
        QVERIFY(manager.defineCurrentDocument(QStringLiteral("Home")));
        QTRY_COMPARE(manager.currentBinderName(), QStringLiteral("Home"));
        QCOMPARE(manager.currentDocument()->zvnData().currentPaymentsArray().size(), 1);
        QCOMPARE(switchingRecord(), QStringLiteral("Home.ZVda"));
        QCOMPARE(switchingLocks(), QStringList{QStringLiteral("Home")});

        // And at the next launch.
        QVERIFY(manager.closeAllDocuments());
        // Nothing is shown at this point, so the binder is found through the record alone, which
        // must hold the new name.
        QVERIFY(manager.openCurrentDocument());
        QCOMPARE(manager.currentBinderName(), QStringLiteral("Home"));
    }

    void deletedBindersAccountsLeaveTheRegistry()
    {
        auto& manager = switchingManager();
        QStringList removed;
        // The manager outlives this case while the lambda refers to the local list, so the
        // connection is cut again after the deletion.
        const auto connection = connect(&manager, &ZVNDocumentsManager::binderDeleted,
                                        [&removed](const QString& name) { removed << name; });
        // The new binder is shown as soon as it is created, which makes it the one that
        // deleteCurrentDocument() removes. "Private" and "Firm" remain, so another binder can take
        // its place.
        QVERIFY(manager.createDocumentNamed(QStringLiteral("Gone")));
        QVERIFY(manager.deleteCurrentDocument());
        disconnect(connection);
        QCOMPARE(removed, QStringList{QStringLiteral("Gone")});
        QVERIFY(!QFile::exists(switchingPath(QStringLiteral("Gone"))));
        QVERIFY(manager.currentDocument());
        QVERIFY(!switchingLocks().contains(QStringLiteral("Gone")));
    }

    // Opening checks the recurring orders at once and then every six hours; the timer follows the binder.
    void recurringOrdersFollowTheShownBinder()
    {
        auto& manager = switchingManager();
        QVERIFY(manager.defineDocumentNamedAsCurrent(QStringLiteral("Firm")));
        ZVNData& firm = manager.currentDocument()->zvnData();
        QVERIFY(firm.recurrenceManager());
        auto rent = switchingPayment(QStringLiteral("Rent"));
        // The payment is stored as a beneficiary and not as a current payment. The current
        // payments of "Firm" therefore stay empty until an opening creates recurring orders.
        firm.addImportedBeneficiary(rent);
        QVERIFY(firm.recurrenceManager()->setRecurrenceDaysTriggerForPayment(5, 30, 5, *rent));
        // Moves the beneficiary's date 65 days into the past, so that orders are overdue when the
        // binder is opened next.
        firm.recurrenceManager()->updateBeneficiaryWithDate(QStringLiteral("Rent"),
                                                            QDateTime::currentDateTime().addDays(-65));
        QVERIFY(manager.defineDocumentNamedAsCurrent(QStringLiteral("Private")));
        // The saved file has no current payment yet. The orders found after the next switch are
        // thus created by the opening and are not left over from the setup.
        QVERIFY(switchingBeneficiariesInFile(QStringLiteral("Firm")).isEmpty());

        QVERIFY(manager.defineDocumentNamedAsCurrent(QStringLiteral("Firm")));
        const PaymentList due = manager.currentDocument()->zvnData().currentPaymentsArray();
        // The minimum of two shows that the opening catches up on several missed orders and does
        // not stop after one.
        QVERIFY(due.size() >= 2);
        for (const auto& payment : due)
            QCOMPARE(payment->beneficiary(), QStringLiteral("Rent"));
        QVERIFY(manager.recurrenceTimer().isActive());
        // 21600 seconds times 1000 are 21,600,000 milliseconds, which is six hours.
        QCOMPARE(manager.recurrenceTimer().interval().count(), qint64(21600) * 1000);
        QVERIFY(manager.closeAllDocuments());
        QVERIFY(!manager.recurrenceTimer().isActive());
    }

    void otherWaysIntoASwitch()
    {
        auto& manager = switchingManager();
        // The password prompt's binder is the one shown: the caller beeps.
        QVERIFY(!manager.defineCurrentDocumentFromPasswordSheet(QStringLiteral("Private")));
        QVERIFY(manager.defineCurrentDocumentFromPasswordSheet(QStringLiteral("Firm")));
        QCOMPARE(manager.currentBinderName(), QStringLiteral("Firm"));

        // The lock panel's "continue" with a binder shown opens it and selects it in the pop-up.
        QSignalSpy popup(&manager, &ZVNDocumentsManager::documentsPopupSelectionRequested);
        QCOMPARE(manager.defineCurrentDocumentIfCurrentIsUsed(QStringLiteral("Private")),
                 ZVNDocumentsManager::ContinueOutcome::Opened);
        QCOMPARE(popup.size(), 1);
        // The signal carries the title in its pop-up form, which differs from the plain binder
        // name.
        QCOMPARE(popup.first().at(0).toString(), ZVNBinderLists::popupTitleForMenuTitle("Private"));

        // At launch (nothing shown) it is recorded for the next start.
        QVERIFY(manager.closeAllDocuments());
        QSignalSpy relaunch(&manager, &ZVNDocumentsManager::quitAndRelaunchRequested);
        // With no binder shown, the request is not carried out in the running program: the name
        // goes into the record and the signal asks for a restart.
        QCOMPARE(manager.defineCurrentDocumentIfCurrentIsUsed(QStringLiteral("Firm")),
                 ZVNDocumentsManager::ContinueOutcome::RecordedForRelaunch);
        QCOMPARE(relaunch.size(), 1);
        QCOMPARE(switchingRecord(), QStringLiteral("Firm.ZVda"));
        // The name leads out of the package and is refused. The record must keep "Firm.ZVda", or
        // the next start would look for a binder that is not there.
        QCOMPARE(manager.defineCurrentDocumentIfCurrentIsUsed(QStringLiteral("../x")),
                 ZVNDocumentsManager::ContinueOutcome::Failed);
        QCOMPARE(switchingRecord(), QStringLiteral("Firm.ZVda"));

        // At launch a binder held by somebody else brings up the lock panel.
        const auto me = ZVNLock::processIdentity();
        // The identity is changed just long enough to take the lock in another user's name. Back
        // as "me", the program then meets a binder held by somebody else, without a second
        // process.
        ZVNLock::setProcessIdentity({QStringLiteral("anna"), QStringLiteral("pc1"), QStringLiteral("9")});
        QVERIFY(ZVNLock::locks()->lockDocument(QStringLiteral("Firm")));
        ZVNLock::setProcessIdentity(me);
        QSignalSpy panel(&manager, &ZVNDocumentsManager::lockPanelRequested);
        // "Private" would be free, but a held binder is treated differently from a deleted or
        // damaged one: no other binder is opened instead, and the decision is left to the lock
        // panel.
        QVERIFY(!manager.openCurrentDocument());
        QCOMPARE(panel.size(), 1);
        QVERIFY(!manager.currentDocument());
    }

    void menuItemsFollowKeyWindowAndProtection_data()
    {
        QTest::addColumn<bool>("key");
        QTest::addColumn<QString>("currentUser");
        QTest::addColumn<bool>("newEnabled");
        QTest::addColumn<bool>("deleteEnabled");
        // The null user name of this row and the next leaves the binder unprotected. Here the
        // window alone is the reason that the items are off.
        QTest::newRow("not key") << false << QString() << false << false;
        QTest::newRow("unprotected") << true << QString() << true << true;
        // A protected binder still lets an ordinary user create a new one; deleting and renaming
        // are left to the administrator.
        QTest::newRow("protected, user") << true << "bob" << true << false;
        QTest::newRow("protected, administrator") << true << "ada" << true << true;
    }
    void menuItemsFollowKeyWindowAndProtection()
    {
        QFETCH(bool, key);
        QFETCH(QString, currentUser);
        QFETCH(bool, newEnabled);
        QFETCH(bool, deleteEnabled);
        auto& manager = switchingManager();
        // A null name, not just an empty one, marks the rows without protection.
        if (!currentUser.isNull()) {
            manager.currentDocument()->zvnData().setUsers(QVariantMap{
                {QStringLiteral("users"), QVariantList{QStringLiteral("ada"), QStringLiteral("bob")}},
                {QStringLiteral("admin"), QStringLiteral("ada")}});
            manager.setCurrentUser(currentUser);
        }
        QCOMPARE(manager.validateMenuItem(QStringLiteral("newDocument:"), key), newEnabled);
        QCOMPARE(manager.validateMenuItem(QStringLiteral("deleteDocument:"), key), deleteEnabled);
        // Renaming follows the same rule as deleting, so it shares the expected value of that
        // column.
        QCOMPARE(manager.validateMenuItem(QStringLiteral("renameDocument:"), key), deleteEnabled);
        manager.currentDocument()->zvnData().setUsers(std::nullopt);
    }

    void deleteAlertsSayWhatHappens_data()
    {
        QTest::addColumn<int>("binders");
        QTest::addColumn<bool>("defaultLocation");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("confirming");
        // The last binder cannot be deleted, so the alert has no confirming button, which -1
        // expresses. It beeps and offers a single button, where the other two rows have two
        // buttons and confirm with index 1.
        QTest::newRow("only binder") << 1 << true << "318" << -1;
        QTest::newRow("default location") << 3 << true << "48" << 1;
        QTest::newRow("custom location") << 2 << false << "71" << 1;
    }
    void deleteAlertsSayWhatHappens()
    {
        QFETCH(int, binders);
        QFETCH(bool, defaultLocation);
        QFETCH(QString, key);
        QFETCH(int, confirming);
        const auto alert =
            ZVNDocumentsManagerAlerts::deleteConfirmation(QStringLiteral("Firm"), binders, defaultLocation);
        QCOMPARE(alert.messageText, localizedAlertString(key + QLatin1Char('a')));
        // Without this check the comparison above would also hold if the lookup merely returned
        // the key, since both sides would then show the same key.
        QVERIFY(alert.messageText != key + QLatin1Char('a')); // the table has the text
        QVERIFY2(alert.informativeText.contains(QStringLiteral("Firm")), qPrintable(alert.informativeText));
        QCOMPARE(alert.confirmingButton, confirming);
        QCOMPARE(alert.beep, confirming < 0);
        QCOMPARE(alert.buttonTitles.size(), confirming < 0 ? 1 : 2);

        // The description placed in the error must reach the alert's text unchanged, so the user
        // reads the reason the manager gave.
        ZVNError error(ZVNDocumentsManager::errorDomain(), ZVNDocumentsManager::BinderMissingError,
                       {{ZVNError::localizedDescriptionKey(), QStringLiteral("gone")}});
        QCOMPARE(ZVNDocumentsManagerAlerts::openingFailed(error).informativeText, QStringLiteral("gone"));
    }

    // The thin alerts: the delete action asks first, and a refused opening is explained.
    void deleteActionAsksBeforeTheTrash()
    {
        auto& manager = switchingManager();
        // The alerts object works on the shared manager and stays alive to the end of the case,
        // because it also has to react to the refused opening further down.
        ZVNDocumentsManagerAlert alerts(manager, nullptr);
        alerts.deleteDocument();
        QPointer<QMessageBox> box = alerts.currentAlert();
        QVERIFY(box);
        QCOMPARE(box->buttons().size(), 2);
        box->reject(); // Cancel: nothing goes
        // The box is destroyed after it has been closed, not necessarily at once, so the test runs
        // the event loop until the QPointer turns null.
        QTRY_VERIFY(box.isNull());
        QVERIFY(QFile::exists(switchingPath(QStringLiteral("Private"))));

        alerts.deleteDocument();
        box = alerts.currentAlert();
        QVERIFY(box);
        QAbstractButton* trash = nullptr;
        // Finds the button by its localized text, so the test does not depend on the order in
        // which the message box lists its buttons.
        for (QAbstractButton* button : box->buttons())
            if (button->text() == localizedAlertString(QStringLiteral("48c")))
                trash = button;
        QVERIFY(trash);
        trash->click();
        // The file disappears only after the click has been handled, hence the waiting check. The
        // manager then shows the remaining binder, "Firm".
        QTRY_VERIFY(!QFile::exists(switchingPath(QStringLiteral("Private"))));
        QCOMPARE(manager.currentBinderName(), QStringLiteral("Firm"));

        // The switch is asked of the manager directly, not of the alerts object. The box that
        // appears shows that the alerts object listens for failed openings itself.
        QVERIFY(!manager.defineDocumentNamedAsCurrent(QStringLiteral("Nowhere")));
        QVERIFY(alerts.currentAlert());
        QCOMPARE(alerts.currentAlert()->text(), localizedAlertString(QStringLiteral("binderNotOpenedA")));
        alerts.currentAlert()->reject();
    }
};

ZV_TEST_CLASS(BinderSwitching)
#include "tst_BinderSwitching.moc"
