// Merging a binder of the package into the binder shown, and bringing in the binders of another package.
// The merge saves the binder shown before the other file goes to the Trash, and a failed save puts
// everything back with both files kept; a binder another process holds, a protected or an unreadable one is
// refused untouched. The import copies under free names only: nothing here is overwritten, a bill of a
// taken name comes in renamed and its binder refers to it, what cannot be read is listed as an error.
#include "MergeOrdersText.h"
#include "TestMain.h"
#include "binder/RetainedArchiveRecord.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "database/ZVNDocumentsManager.h"
#include "database/ZVNEDocumentsManager.h"
#include "database/ZVNImportBindersPass.h"
#include "database/ZVNLock.h"
#include "foundation/PathUtilities.h"
#include "model/MyAccount.h"
#include "model/kinds/PaymentQR.h"
#include "platform/ArchiveValue.h"
#include "platform/NotificationCenter.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int mergeImportWait = 60000; // a bound for a hang, not a speed target

// One manager serves all tests, so a binder left open by one test is still open in the next until
// the setup closes it.
ZVNDocumentsManager& mergeImportManager()
{
    return ZVNDocumentsManager::sharedDocumentsManager();
}

// A file that cannot be opened reads as empty. Two reads of a missing file therefore compare
// equal, so tests check existence separately where it matters.
QByteArray mergeImportRead(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the missing parent folders and replaces the whole content of a file that is already
// there.
void mergeImportWrite(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

std::shared_ptr<Payment> mergeImportPayment(const QString& beneficiary, qint64 serial)
{
    auto payment = Entry::create<PaymentQR>();
    payment->setBeneficiary(beneficiary);
    payment->setSerial(serial);
    payment->setOrderNumber(1);
    // The day follows from the serial and stays between 1 and 28, so it is valid for any serial
    // that is not negative: serial 31 gives 31 % 28 + 1 = 4 January, serial 28 gives 1 January.
    payment->setOrderDate(QDateTime(QDate(2025, 1, int(serial % 28) + 1), QTime(12, 0)));
    return payment;
}

// Sorted, so the comparisons check which payments a binder holds and not the order in which a
// merge put them.
QStringList mergeImportBeneficiaries(const ZVNData& data)
{
    QStringList names;
    for (const auto& payment : data.allPayments())
        names << payment->beneficiary();
    names.sort();
    return names;
}

// Lies beside the package's parent folders, outside the package, so emptying the package does not
// empty it. The path still contains "..", which is why the setup below resolves it before use.
QString mergeImportTrash()
{
    return QDir(currentDatabasePath()).filePath(QStringLiteral("../../xdg-data"));
}

// Searches every level by file name, so it does not depend on how the Trash arranges its folders.
// Nothing here empties the Trash, so a hit can come from an earlier test.
bool mergeImportTrashHolds(const QString& fileName)
{
    QDirIterator it(mergeImportTrash(), {fileName}, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext();
}

// The package with "Private" shown (payments "P1", "P2") and "Business" beside it ("B1").
void mergeImportTwoBinders()
{
    auto& manager = mergeImportManager();
    // Binders left open by the previous test are closed before their folder is deleted underneath
    // them.
    manager.closeAllDocuments();
    // Set anew each time: a test that fails between changing the identity and restoring it would
    // otherwise pass the foreign one on to the next test.
    ZVNLock::setProcessIdentity({QStringLiteral("me"), QStringLiteral("here"), QStringLiteral("1")});
    QDir(currentDatabasePath()).removeRecursively();
    QVERIFY(manager.createEmptyDatabase(QStringLiteral("Business")));
    // Changed in memory only, without a save of its own as "Private" gets below. The merge tests
    // still expect B1, so they rely on the change of binder to write it.
    manager.currentDocument()->zvnData().setAllPayments({mergeImportPayment(QStringLiteral("B1"), 21)});
    QVERIFY(manager.createDocumentNamed(QStringLiteral("Private")));
    manager.currentDocument()->zvnData().setAllPayments(
        {mergeImportPayment(QStringLiteral("P1"), 11), mergeImportPayment(QStringLiteral("P2"), 12)});
    // Brings file and memory to the same state, so later comparisons of the file's bytes start
    // from what the binder shows.
    QVERIFY(manager.currentDocument()->saveDocument());
}

// Own accounts "name=IBAN,..." (an empty IBAN: none).
void mergeImportSetAccounts(ZVNData& data, const QString& text)
{
    // "Cash=,Post=CH93..." gives two accounts, the first with an empty IBAN. An empty text has no
    // parts and so adds no account.
    for (const QString& item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        auto account = MyAccount::create();
        account->setMyAccountName(item.section(QLatin1Char('='), 0, 0));
        // Takes everything after the first equals sign, which is an empty string when nothing
        // follows it.
        account->setMyIBAN(item.section(QLatin1Char('='), 1));
        data.allMyAccounts().append(account);
        data.addAMyAccount(account);
    }
}

// Keeps the binder's own order, unlike the beneficiaries above, so an expected text also fixes
// that a merged account comes after the ones already there.
QString mergeImportAccountsOf(const ZVNData& data)
{
    QStringList names;
    for (const auto& account : data.allMyAccounts())
        names << account->myAccountName();
    return names.join(QLatin1Char(','));
}

// "Business" and "Private" (shown) with the given payments and own accounts, both saved.
void mergeImportBindersHolding(const QString& business, const QString& businessAccounts, const QString& shown,
                               const QString& shownAccounts)
{
    auto& manager = mergeImportManager();
    manager.closeAllDocuments();
    ZVNLock::setProcessIdentity({QStringLiteral("me"), QStringLiteral("here"), QStringLiteral("1")});
    QDir(currentDatabasePath()).removeRecursively();
    QVERIFY(manager.createEmptyDatabase(QStringLiteral("Business")));
    manager.currentDocument()->zvnData().setAllPayments(mergetext::paymentsInOrders(business));
    mergeImportSetAccounts(manager.currentDocument()->zvnData(), businessAccounts);
    // "Business" is saved while it is still the current document; after the next call
    // currentDocument() is "Private".
    QVERIFY(manager.currentDocument()->saveDocument());
    QVERIFY(manager.createDocumentNamed(QStringLiteral("Private")));
    manager.currentDocument()->zvnData().setAllPayments(mergetext::paymentsInOrders(shown));
    mergeImportSetAccounts(manager.currentDocument()->zvnData(), shownAccounts);
    QVERIFY(manager.currentDocument()->saveDocument());
}

// Makes writes of files larger than `bytes` fail in this process (as a full disk would) while it lives.
class MergeImportWritesFail
{
public:
    // The limit applies to every file the process writes, not just binders, so the object should
    // live only around the call that is meant to fail.
    explicit MergeImportWritesFail(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        // By default this signal ends the process when a write passes the limit. Once it is
        // ignored, the write returns an error that the code under test can handle.
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit tiny = before_;
        // Only the soft limit goes down. The hard limit keeps its value, so the destructor can
        // raise the soft one again without special rights.
        tiny.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &tiny);
    }
    // The limit is restored before the signal handler. The other way round, a large write between
    // the two steps could end the process.
    ~MergeImportWritesFail()
    {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    // Limit and handler as found at construction, kept so that the destructor can put back exactly
    // those.
    rlimit before_{};
    void (*previous_)(int) = nullptr;
};

// The bills index of a binder: serial <-> bill name.
void mergeImportIndexBill(ZVNData& data, qint64 serial, const QString& bill)
{
    // The dictionaries are changed through the handles returned here, so the entries land in the
    // binder's own index. Both levels have to exist already, also in a newly made binder.
    const auto index = data.pdfOcrManager()->value(QStringLiteral("indexedPDFs")).toDictionary();
    const auto withPdf = index->value(ArchiveValue("withPDF")).toDictionary();
    // Entered in both directions, for example 31 to "Bill-1.pdf" and "Bill-1.pdf" to 31. An import
    // that renames a bill has both entries to keep in step.
    withPdf->insert(ArchiveValue(int64_t(serial)), ArchiveValue(bill));
    withPdf->insert(ArchiveValue(bill), ArchiveValue(int64_t(serial)));
}

// Follows the direction from serial to name only. The key is built as a 64-bit integer, just as it
// was when entered.
QString mergeImportBillOf(ZVNData& data, qint64 serial)
{
    const auto index = data.pdfOcrManager()->value(QStringLiteral("indexedPDFs")).toDictionary();
    return index->value(ArchiveValue("withPDF"))
        .toDictionary()
        ->value(ArchiveValue(int64_t(serial)))
        .toString();
}

// The child's next line of output, without its line end; empty when none came.
QByteArray mergeImportReadLine(QProcess& child)
{
    // Output can arrive in pieces, so one ready signal does not mean a whole line. The loop goes
    // on until a line end is there or the child has ended.
    while (!child.canReadLine() && child.state() == QProcess::Running)
        child.waitForReadyRead(mergeImportWait);
    return child.readLine().trimmed();
}

// Hidden entries are included because the temporary names begin with a dot. The whole path is
// searched, so a file inside such a temporary folder is reported as well.
QStringList mergeImportLeftovers(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.contains(QStringLiteral(".zvimport-")))
            found << path;
    }
    return found;
}

// Records the pauses of statement indexing posted while it lives.
class MergeImportIndexingPauses
{
public:
    MergeImportIndexingPauses()
    {
        // Registered without a name or sender and filtered by name in the callback, so both the
        // stop and the go-on notification end up in one list, in the order they were posted.
        token_ = NotificationCenter::defaultCenter().addObserver(
            QString(), nullptr, nullptr, [this](const Notification& note) {
                if (note.name.contains(QLatin1String("IndexingBankEntries")))
                    posted << note.name;
            });
    }
    // The callback writes into this object, so it has to be removed before the object goes away.
    ~MergeImportIndexingPauses() { NotificationCenter::defaultCenter().removeObserver(token_); }
    QStringList posted;

private:
    NotificationCenter::Token token_ = 0;
};

// Exactly one stop followed by one release. Comparing the whole list also catches a release that
// is missing, doubled or too early.
const QStringList mergeImportPauseAndGoOn{QStringLiteral("ZVNShouldStopIndexingBankEntriesNotification"),
                                          QStringLiteral("ZVNShouldAllowIndexingBankEntriesNotification")};

} // namespace

// There is no init() slot: each test builds its packages itself. A new test that touches the
// shared manager should begin with one of the two fixtures above; the test with killed imports
// needs neither, as it works in folders of its own.
class BinderMergeAndImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The folder has to exist first, because canonicalPath() returns an empty string for a
        // path that is not there.
        QDir().mkpath(mergeImportTrash());
        // On Linux the user's Trash lies below XDG_DATA_HOME, so merged binders go into the test's
        // own tree and not into the Trash of whoever runs the tests.
        qputenv("XDG_DATA_HOME", QFile::encodeName(QDir(mergeImportTrash()).canonicalPath()));
    }
    void cleanupTestCase() { mergeImportManager().closeAllDocuments(); }

    void mergeSavesTheBinderThenTrashesTheOther()
    {
        mergeImportTwoBinders();
        auto& manager = mergeImportManager();
        QString message;
        // Created before the merge, since it records only what is posted during its lifetime.
        MergeImportIndexingPauses pauses;
        QCOMPARE(manager.importAndMergeBinder(QStringLiteral("Business"), &message),
                 ZVNDocumentsManager::MergeOutcome::Merged);
        // Statement indexing waited for the merge, and goes on after it.
        QCOMPARE(pauses.posted, mergeImportPauseAndGoOn);
        QVERIFY(!QFile::exists(ZVNDocumentsManager::fullPathOfDocument(QStringLiteral("Business"))));
        // Together with the check before, this shows that the file was moved and not deleted.
        QVERIFY(mergeImportTrashHolds(QStringLiteral("Business.ZVda")));
        // The file on disk has both binders' payments, not only the binder in memory.
        const auto saved = ZVNData::zvnDataWithContentsOfFile(
            ZVNDocumentsManager::fullPathOfDocument(QStringLiteral("Private")));
        QVERIFY(saved);
        QCOMPARE(mergeImportBeneficiaries(*saved),
                 (QStringList{QStringLiteral("B1"), QStringLiteral("P1"), QStringLiteral("P2")}));
        QVERIFY(!manager.binderNames().contains(QStringLiteral("Business")));
        // The merged binder's lock entry goes with its file; one left behind would name a binder
        // that no longer exists.
        QVERIFY(
            !ZVNLock::locks()->documentNamesWithoutExtensionInLocks().contains(QStringLiteral("Business")));
    }

    // Binders that share payments (a copy of one, or both used for the same bills): each payment once, where
    // it was sent, never current again once sent; an own account both have (also one without IBAN) once.
    // Read back from the file the merge saved.
    void sharedPaymentsAndAccountsMergedOnce_data()
    {
        // Payments are written as order number, day, debit account and serials, with colons
        // between. Order 0 without day or account holds the current payments. The expected text
        // gives serial=order@day for each payment.
        QTest::addColumn<QString>("business");
        QTest::addColumn<QString>("businessAccounts");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("shownAccounts");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("expectedAccounts");
        QTest::addColumn<int>("keptOnce");
        // 11 and 12 are in both binders and stay single, hence 2 kept once; 13 is only in the copy
        // and joins the current payments.
        QTest::newRow("current payments of a copy") << "0:::11,12,13"
                                                    << ""
                                                    << "0:::11,12"
                                                    << ""
                                                    << "11=0@ 12=0@ 13=0@"
                                                    << "" << 2;
        // 11 is current here but sent in the other binder, and the sent state wins, so it cannot
        // be paid twice. Its order was number 3 there and becomes 1, as it is the only order after
        // the merge; 12 stays current.
        QTest::newRow("sent there, still current here") << "3:20250103:Main:11"
                                                        << ""
                                                        << "0:::11,12"
                                                        << ""
                                                        << "12=0@ 11=1@20250103"
                                                        << "" << 1;
        // The mirror case: the current 11 that comes in must not bring the sent one back. 21 is
        // new and stays current, and order 2 becomes order 1.
        QTest::newRow("sent here, still current there") << "0:::11,21"
                                                        << ""
                                                        << "2:20250103:Main:11"
                                                        << ""
                                                        << "21=0@ 11=1@20250103"
                                                        << "" << 1;
        // 11 stays in the shown binder's order of 3 January, here also the earlier day. The
        // incoming order of 5 January keeps only 21 and follows as number 2.
        QTest::newRow("sent in both, on other days") << "1:20250105:Main:11,21"
                                                     << ""
                                                     << "1:20250103:Main:11"
                                                     << ""
                                                     << "11=1@20250103 21=2@20250105"
                                                     << "" << 1;
        // The debit accounts differ, yet the serial alone makes it the same payment; a second
        // order for "Cash" would show up as another entry.
        QTest::newRow("same serials, other debit account") << "1:20250103:Cash:11"
                                                           << ""
                                                           << "1:20250103:Main:11"
                                                           << ""
                                                           << "11=1@20250103"
                                                           << "" << 1;
        // The serials are listed in another sequence on purpose: the two orders still count as
        // one, so no order 2 appears.
        QTest::newRow("one order both hold") << "1:20250103:Main:12,11"
                                             << ""
                                             << "1:20250103:Main:11,12"
                                             << ""
                                             << "11=1@20250103 12=1@20250103"
                                             << "" << 2;
        // Without an IBAN the two "Cash" accounts are matched by name and only "Post" is added.
        // The count stays 0 although an account is shared, because it counts payments.
        QTest::newRow("own account without IBAN in both") << ""
                                                          << "Cash=,Post=CH9300762011623852957"
                                                          << ""
                                                          << "Cash="
                                                          << ""
                                                          << "Cash,Post" << 0;
        // Different IBANs make these two accounts in spite of the equal name, so the incoming one
        // is kept under a changed name and the user can tell them apart.
        QTest::newRow("same name, another IBAN") << ""
                                                 << "Main=CH5604835012345678009"
                                                 << ""
                                                 << "Main=CH9300762011623852957"
                                                 << ""
                                                 << "Main,Main (merged)" << 0;
    }
    void sharedPaymentsAndAccountsMergedOnce()
    {
        QFETCH(QString, business);
        QFETCH(QString, businessAccounts);
        QFETCH(QString, shown);
        QFETCH(QString, shownAccounts);
        QFETCH(QString, expected);
        QFETCH(QString, expectedAccounts);
        QFETCH(int, keptOnce);
        mergeImportBindersHolding(business, businessAccounts, shown, shownAccounts);
        QString message;
        QCOMPARE(mergeImportManager().importAndMergeBinder(QStringLiteral("Business"), &message),
                 ZVNDocumentsManager::MergeOutcome::Merged);
        const auto saved = ZVNData::zvnDataWithContentsOfFile(
            ZVNDocumentsManager::fullPathOfDocument(QStringLiteral("Private")));
        QVERIFY(saved);
        QCOMPARE(mergetext::ordersOf(saved->allPayments()), expected);
        QCOMPARE(mergeImportAccountsOf(*saved), expectedAccounts);
        // The user is told what came in and what both binders held.
        QVERIFY2(message.contains(QStringLiteral("kept once: %1.").arg(keptOnce)), qPrintable(message));
    }

    void failedSaveUndoesTheMergeAndKeepsBothFiles()
    {
        mergeImportTwoBinders();
        auto& manager = mergeImportManager();
        const QString privatePath = ZVNDocumentsManager::fullPathOfDocument(QStringLiteral("Private"));
        const QString businessPath = ZVNDocumentsManager::fullPathOfDocument(QStringLiteral("Business"));
        // A merged binder well larger than the lock file, which the merge writes too.
        auto business = ZVNData::zvnDataWithContentsOfFile(businessPath);
        PaymentList many;
        // Serials 100 to 299, clear of 11 and 12 in the shown binder, so no payment is dropped as
        // shared and the merged file gets its full size.
        for (int i = 0; i < 200; ++i)
            many.append(mergeImportPayment(QStringLiteral("B%1").arg(i), 100 + i));
        business->setAllPayments(many);
        // Written straight to the file, past the manager; this works because "Business" is not the
        // binder shown.
        QVERIFY(business->writeToFile(businessPath));
        const QByteArray privateBefore = mergeImportRead(privatePath);
        const QByteArray businessBefore = mergeImportRead(businessPath);
        // Measured before the merge, since the merge itself changes the lock file.
        const qint64 locksSize = QFileInfo(ZVNLock::lockFilePath()).size();
        // Makes sure the limit below hits the binder and not the lock file. With a lock file of
        // 500 bytes the limit is 2 * 1524 = 3048 bytes, while "Business" alone has to exceed 6096,
        // so the merged binder cannot fit.
        QVERIFY(businessBefore.size() > 4 * (locksSize + 1024));
        ZVNDocumentsManager::MergeOutcome outcome;
        {
            // The inner block ends the limit right after the merge, so the checks below run under
            // normal conditions.
            MergeImportWritesFail full(rlim_t(2 * (locksSize + 1024)));
            outcome = manager.importAndMergeBinder(QStringLiteral("Business"));
        }
        QCOMPARE(outcome, ZVNDocumentsManager::MergeOutcome::NotSaved);
        QCOMPARE(mergeImportRead(privatePath), privateBefore);
        QCOMPARE(mergeImportRead(businessPath), businessBefore);
        // An earlier test may have left a file of this name in the Trash, so a hit there counts as
        // a failure only if the binder is also gone from the package.
        QVERIFY(!mergeImportTrashHolds(QStringLiteral("Business.ZVda")) || QFileInfo::exists(businessPath));
        // The binder shown is as it was: saving it now writes no merged payment.
        QCOMPARE(mergeImportBeneficiaries(manager.currentDocument()->zvnData()),
                 (QStringList{QStringLiteral("P1"), QStringLiteral("P2")}));
        QVERIFY(manager.currentDocument()->zvnData().allMyAccounts().isEmpty());
    }

    void mergeRefusals_data()
    {
        // The setup text selects the branch in the test that changes the fixture. The outcome is
        // stored as an int, so the test has to cast the returned value in the same way before
        // comparing.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("outcome");
        QTest::newRow("the binder shown") << "self" << int(ZVNDocumentsManager::MergeOutcome::SameBinder);
        QTest::newRow("protected") << "protected" << int(ZVNDocumentsManager::MergeOutcome::Protected);
        QTest::newRow("held by somebody else")
            << "foreign lock" << int(ZVNDocumentsManager::MergeOutcome::Locked);
        QTest::newRow("not a binder") << "garbage" << int(ZVNDocumentsManager::MergeOutcome::Unreadable);
        QTest::newRow("missing") << "missing" << int(ZVNDocumentsManager::MergeOutcome::Unreadable);
    }
    void mergeRefusals()
    {
        QFETCH(QString, setup);
        QFETCH(int, outcome);
        mergeImportTwoBinders();
        auto& manager = mergeImportManager();
        const QString businessPath = ZVNDocumentsManager::fullPathOfDocument(QStringLiteral("Business"));
        QString name = QStringLiteral("Business");
        if (setup == QLatin1String("self")) {
            name = QStringLiteral("Private");
        } else if (setup == QLatin1String("protected")) {
            auto data = ZVNData::zvnDataWithContentsOfFile(businessPath);
            // One user with a password is enough to make the binder protected. It is written to
            // the file directly, so the merge meets it as it would any binder on disk.
            data->setUsers(
                QVariantMap{{QStringLiteral("users"),
                             QVariantList{QVariantMap{{QStringLiteral("name"), QStringLiteral("anna")},
                                                      {QStringLiteral("password"), QStringLiteral("x")}}}}});
            QVERIFY(data->writeToFile(businessPath));
        } else if (setup == QLatin1String("foreign lock")) {
            // The lock is taken under a foreign identity, then the own one is restored. Without
            // that last step the merge would run as the lock's holder and not be refused.
            const auto me = ZVNLock::processIdentity();
            ZVNLock::setProcessIdentity(
                {QStringLiteral("anna"), QStringLiteral("elsewhere"), QStringLiteral("9")});
            QVERIFY(ZVNLock::locks()->lockDocument(QStringLiteral("Business")));
            ZVNLock::setProcessIdentity(me);
        } else if (setup == QLatin1String("garbage")) {
            QFile::remove(businessPath);
            // The text begins like a binary property list, so the binder cannot be rejected, or
            // accepted, by its first bytes alone; the rest does not parse.
            mergeImportWrite(businessPath, QByteArray("bplist00 not a binder"));
        } else if (setup == QLatin1String("missing")) {
            // No file has this name. The outcome is the same as for a damaged file, and "Business"
            // stays in place to show that nothing else was touched.
            name = QStringLiteral("Nowhere");
        }
        // Both files are read after the setup, because some setups rewrite "Business"; the
        // comparison is to show what the merge changed.
        const QByteArray privateBefore =
            mergeImportRead(ZVNDocumentsManager::fullPathOfDocument(QStringLiteral("Private")));
        const QByteArray businessBefore = mergeImportRead(businessPath);
        QString message;
        MergeImportIndexingPauses pauses;
        QCOMPARE(int(manager.importAndMergeBinder(name, &message)), outcome);
        // A refused merge lets indexing go on as well (the binder shown asks for no pause at all).
        QCOMPARE(pauses.posted, setup == QLatin1String("self") ? QStringList() : mergeImportPauseAndGoOn);
        QCOMPARE(mergeImportRead(ZVNDocumentsManager::fullPathOfDocument(QStringLiteral("Private"))),
                 privateBefore);
        QCOMPARE(mergeImportRead(businessPath), businessBefore);
        // The binder in memory is checked as well as the files, since a refusal that came too late
        // could leave payments there for the next save.
        QCOMPARE(mergeImportBeneficiaries(manager.currentDocument()->zvnData()),
                 (QStringList{QStringLiteral("P1"), QStringLiteral("P2")}));
        if (setup != QLatin1String("self"))
            QVERIFY(!message.isEmpty());
    }

    void binderHeldByAnotherUsersProcessIsNotMerged()
    {
        // Switching to another user id needs root. Without it, or without the tool, the test is
        // skipped and does not count as failed.
        if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            QSKIP("a second user id needs root and setpriv");
        mergeImportTwoBinders();
        // The package as a group shares it.
        const QString root = QDir(zvtest::isolatedRoot()).canonicalPath();
        QString folder = QDir(currentDatabasePath()).canonicalPath();
        // The other user needs to create and replace files in the package folder itself, which
        // takes write permission on the folder and not only on the files.
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0777) == 0);
        for (const QString& item : QDir(folder).entryList(QDir::Files))
            ::chmod(QFile::encodeName(folder + QLatin1Char('/') + item).constData(), 0666);
        // Goes up from the package to the test root and lets other users pass through each folder.
        // The parent is taken before the mode is set, so the package keeps 0777. Both paths are
        // canonical, so the comparison is not misled by links, and the prefix test stops the climb
        // outside the root.
        while (folder != root && folder.startsWith(root)) {
            folder = QFileInfo(folder).absolutePath();
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
        }
        QProcess holder;
        holder.start(QStringLiteral("setpriv"),
                     {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                      QStringLiteral("--clear-groups"), QStringLiteral(ZV_LOCK_CONTENDER),
                      QStringLiteral("hold"), QStringLiteral("nobody"), QStringLiteral("there"),
                      QStringLiteral("Business")});
        // The merge may start only once the child reports that it holds the lock; otherwise the
        // result would depend on which process is faster.
        QVERIFY(holder.waitForReadyRead(mergeImportWait));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("locked"));
        const QString businessPath = ZVNDocumentsManager::fullPathOfDocument(QStringLiteral("Business"));
        const QByteArray before = mergeImportRead(businessPath);
        QCOMPARE(mergeImportManager().importAndMergeBinder(QStringLiteral("Business")),
                 ZVNDocumentsManager::MergeOutcome::Locked);
        QCOMPARE(mergeImportRead(businessPath), before);
        // The holder has to stay alive until after the merge, so that the refusal concerns a lock
        // in use and not one left by a dead process.
        holder.kill();
        holder.waitForFinished(mergeImportWait);
    }

    void importCopiesUnderFreeNamesOnly()
    {
        mergeImportTwoBinders();
        // The pass works on the files of the package, so no binder stays open in the manager while
        // it runs.
        mergeImportManager().closeAllDocuments();
        const QString here = currentDatabasePath();
        const QString there = QDir(zvtest::isolatedRoot()).filePath(QStringLiteral("Other.ZVdc"));
        // Removes what an earlier run may have left, since an extra binder there would change the
        // expected lists.
        QDir(there).removeRecursively();
        // A bill of a name taken here, another one that is new; a binder named like one here referring to
        // the taken bill; a hidden binder; a statement file both have, an account only the other has.
        mergeImportWrite(here + QStringLiteral("/Bills-PDF/Bill-1.pdf"), "bill here");
        mergeImportWrite(there + QStringLiteral("/Bills-PDF/Bill-1.pdf"), "bill there");
        mergeImportWrite(there + QStringLiteral("/Bills-PDF/Bill-2.pdf"), "second bill");
        ZVNData other;
        other.setAllPayments({mergeImportPayment(QStringLiteral("O1"), 31)});
        mergeImportIndexBill(other, 31, QStringLiteral("Bill-1.pdf"));
        QVERIFY(other.writeToFile(there + QStringLiteral("/Private.ZVda")));
        QDir().mkpath(there + QStringLiteral("/Hidden Binders"));
        // The same data under a second name, so the renamed bill has to be followed in two
        // imported binders.
        QVERIFY(other.writeToFile(there + QStringLiteral("/Hidden Binders/Archive.ZVda")));
        mergeImportWrite(there + QStringLiteral("/Broken.ZVda"), "no binder");
        // A link whose name looks like a binder and that leads back into this package. It must be
        // missing from the list below.
        QFile::link(here + QStringLiteral("/Business.ZVda"), there + QStringLiteral("/Linked.ZVda"));
        mergeImportWrite(here + QStringLiteral("/Downloads/UBS/CH1/st1.xml"), "ours");
        mergeImportWrite(there + QStringLiteral("/Downloads/UBS/CH1/st1.xml"), "theirs");
        mergeImportWrite(there + QStringLiteral("/Downloads/UBS/CH1/st2.xml"), "new statement");
        mergeImportWrite(there + QStringLiteral("/Downloads/UBS/CH2/st3.xml"), "other account");
        mergeImportWrite(there + QStringLiteral("/EDocuments/ZKB/CH3/doc.pdf"), "e-document");

        // Only names and file kinds count at this point, so the broken binder is listed too and
        // fails later, in the run. The visible binders come first, the hidden ones after them.
        const QStringList binders = ZVNImportBindersPass::bindersInPackage(there);
        QCOMPARE(binders,
                 (QStringList{there + QStringLiteral("/Broken.ZVda"), there + QStringLiteral("/Private.ZVda"),
                              there + QStringLiteral("/Hidden Binders/Archive.ZVda")}));
        const QByteArray privateBefore = mergeImportRead(here + QStringLiteral("/Private.ZVda"));
        // The target package comes first and the source second; swapped, the pass would write into
        // the other package.
        ZVNImportBindersPass pass(here, there);
        const ZVNImportBindersPass::Result result = pass.run(binders);

        // The broken binder is the only error. Names already taken are no errors: they are solved
        // by a new name or by keeping the file that is here.
        QCOMPARE(result.errors.size(), 1);
        QCOMPARE(result.errors.first().code(), qint64(ZVNImportBindersPass::BinderNotImportedError));
        QVERIFY(!QFile::exists(here + QStringLiteral("/Broken.ZVda")));
        QCOMPARE(result.importedBinders.size(), 2);
        // "Private" exists here, so the other one came in under a different name. "Archive" was
        // free and keeps its name.
        QVERIFY(!result.importedBinders.contains(QStringLiteral("Private")));
        QVERIFY(result.importedBinders.contains(QStringLiteral("Archive")));
        QCOMPARE(mergeImportRead(here + QStringLiteral("/Private.ZVda")), privateBefore);
        QCOMPARE(mergeImportRead(here + QStringLiteral("/Bills-PDF/Bill-1.pdf")), QByteArray("bill here"));
        QCOMPARE(mergeImportRead(here + QStringLiteral("/Bills-PDF/Bill-2.pdf")), QByteArray("second bill"));
        // The imported binder refers to the other package's bill under its new name.
        for (const QString& name : result.importedBinders) {
            // Read from the top folder of the package for both names, which shows that the hidden
            // binder comes in as a visible one.
            const auto imported =
                ZVNData::zvnDataWithContentsOfFile(here + QLatin1Char('/') + name + QStringLiteral(".ZVda"));
            QVERIFY(imported);
            QCOMPARE(mergeImportBeneficiaries(*imported), QStringList{QStringLiteral("O1")});
            const QString bill = mergeImportBillOf(*imported, 31);
            // A different name alone would not prove much, so the content behind it is compared
            // too: it has to be the other package's bill and not the one that was here.
            QVERIFY(bill != QLatin1String("Bill-1.pdf"));
            QCOMPARE(mergeImportRead(here + QStringLiteral("/Bills-PDF/") + bill), QByteArray("bill there"));
        }
        // Statement files are not renamed as bills are: on an equal name the file here stays. The
        // new ones beside it, and those of accounts unknown here, are added.
        QCOMPARE(mergeImportRead(here + QStringLiteral("/Downloads/UBS/CH1/st1.xml")), QByteArray("ours"));
        QCOMPARE(mergeImportRead(here + QStringLiteral("/Downloads/UBS/CH1/st2.xml")),
                 QByteArray("new statement"));
        QCOMPARE(mergeImportRead(here + QStringLiteral("/Downloads/UBS/CH2/st3.xml")),
                 QByteArray("other account"));
        QCOMPARE(mergeImportRead(here + QStringLiteral("/EDocuments/ZKB/CH3/doc.pdf")),
                 QByteArray("e-document"));
        // Each copy goes through a temporary name, and after a finished pass none of them may
        // remain.
        QCOMPARE(mergeImportLeftovers(here), QStringList());

        // A second pass of the same package finds everything here and overwrites nothing.
        const ZVNImportBindersPass::Result again = ZVNImportBindersPass(here, there).run({});
        QVERIFY(again.errors.isEmpty());
        QCOMPARE(mergeImportRead(here + QStringLiteral("/Downloads/UBS/CH1/st1.xml")), QByteArray("ours"));
    }

    // Bills that cannot be copied (larger than the bound) stop nothing: the bills after them come, a
    // name taken here is still seen, so the imported payment gets the other package's bill under a new
    // name and never this package's unrelated bill of that name; every failure is listed.
    void unreadableBillsStopNothing()
    {
        mergeImportTwoBinders();
        mergeImportManager().closeAllDocuments();
        const QString here = currentDatabasePath();
        const QString there = QDir(zvtest::isolatedRoot()).filePath(QStringLiteral("BadBills.ZVdc"));
        QDir(there).removeRecursively();
        // Listed first: two sparse files over the bound, then the name taken here, then a new bill.
        for (const char* name : {"A-huge.pdf", "B-huge.pdf"}) {
            QDir().mkpath(there + QStringLiteral("/Bills-PDF"));
            QFile huge(there + QStringLiteral("/Bills-PDF/") + QString::fromLatin1(name));
            QVERIFY(huge.open(QIODevice::WriteOnly));
            // Setting the size writes no content, so one byte over the bound costs hardly any disk
            // space where the file system supports sparse files.
            QVERIFY(huge.resize(ZVNImportBindersPass::maximumFileBytes + 1));
        }
        mergeImportWrite(here + QStringLiteral("/Bills-PDF/C-taken.pdf"), "bill here");
        mergeImportWrite(there + QStringLiteral("/Bills-PDF/C-taken.pdf"), "bill there");
        mergeImportWrite(there + QStringLiteral("/Bills-PDF/D-new.pdf"), "new bill");
        ZVNData other;
        other.setAllPayments({mergeImportPayment(QStringLiteral("O1"), 31)});
        // The payment refers to the bill whose name is taken here; if the failures ended the
        // search for taken names, it would end up with this package's bill.
        mergeImportIndexBill(other, 31, QStringLiteral("C-taken.pdf"));
        QVERIFY(other.writeToFile(there + QStringLiteral("/Travel.ZVda")));

        const ZVNImportBindersPass::Result result =
            ZVNImportBindersPass(here, there).run(ZVNImportBindersPass::bindersInPackage(there));
        QStringList failed;
        for (const ZVNError& error : result.errors) {
            QCOMPARE(error.code(), qint64(ZVNImportBindersPass::FileNotCopiedError));
            // The path is the second word of the message, so this works only while the test's
            // folder has no space in its path and the message keeps its wording order.
            failed << QFileInfo(error.localizedDescription().section(QLatin1Char(' '), 1, 1)).fileName();
        }
        QCOMPARE(failed, (QStringList{QStringLiteral("A-huge.pdf"), QStringLiteral("B-huge.pdf")}));
        // Not even a shortened copy may stand under the final name.
        QVERIFY(!QFileInfo::exists(here + QStringLiteral("/Bills-PDF/A-huge.pdf")));
        QCOMPARE(mergeImportRead(here + QStringLiteral("/Bills-PDF/D-new.pdf")), QByteArray("new bill"));
        QCOMPARE(mergeImportRead(here + QStringLiteral("/Bills-PDF/C-taken.pdf")), QByteArray("bill here"));
        QCOMPARE(result.importedBinders, QStringList{QStringLiteral("Travel")});
        const auto imported = ZVNData::zvnDataWithContentsOfFile(here + QStringLiteral("/Travel.ZVda"));
        QVERIFY(imported);
        const QString bill = mergeImportBillOf(*imported, 31);
        QVERIFY(bill != QLatin1String("C-taken.pdf"));
        QCOMPARE(mergeImportRead(here + QStringLiteral("/Bills-PDF/") + bill), QByteArray("bill there"));
    }

    // The other package's e-documents join the store given: one this store lacks comes in with its PDF,
    // under a free name when a different PDF has its name here (that file kept); one it holds stays as it
    // is; one whose PDF is missing is listed as an error. The store is saved with them, and a second pass
    // adds and copies nothing.
    void importListsTheOtherPackagesEDocuments()
    {
        mergeImportTwoBinders();
        mergeImportManager().closeAllDocuments();
        const QString here = currentDatabasePath();
        const QString there = QDir(zvtest::isolatedRoot()).filePath(QStringLiteral("Docs.ZVdc"));
        QDir(there).removeRecursively();
        QDir().mkpath(there + QStringLiteral("/Bills-PDF"));
        ZVNData other;
        QVERIFY(other.writeToFile(there + QStringLiteral("/Travel.ZVda")));
        const QString iban = QStringLiteral("CH9300762011623852957");
        // Relative to a package and with slashes at both ends, so the same text serves for the
        // folder here and the one in the other package.
        const QString folder = QStringLiteral("/EDocuments/UBS/") + iban + QLatin1Char('/');
        // The id given by the bank is what the stores are compared by; the file name is only where
        // the PDF lies and may change during the import.
        const auto record = [&](const QString& id, const QString& file) {
            auto made = std::make_shared<ZVNEDocument>();
            made->setBank(QStringLiteral("UBS"));
            made->setAccountForBankConnectionAsDirectory(iban);
            made->setFile(file);
            made->setDate(QDateTime(QDate(2024, 2, 29), QTime(9, 0)));
            made->setUniqueIDFromBank(id);
            return made;
        };
        {
            ZVNEDocumentsManager theirs;
            theirs.setPath(there + QStringLiteral("/SharedEDocuments"));
            // One document for each case: NEW is unknown here, the name of CLASH is taken, HELD is
            // in both stores and LOST has an entry but no PDF.
            for (const auto& [id, file] : {std::pair{"NEW", "new.pdf"}, std::pair{"CLASH", "clash.pdf"},
                                           std::pair{"HELD", "held.pdf"}, std::pair{"LOST", "lost.pdf"}}) {
                theirs.addEDocument(record(QString::fromLatin1(id), QString::fromLatin1(file)));
                // Converted to a byte array so that the text is compared and not the address of
                // the literal.
                if (QByteArray(id) != "LOST")
                    mergeImportWrite(there + folder + QString::fromLatin1(file), QByteArray("theirs ") + id);
            }
            // The pass sees only what is on disk, so the other store has to be saved before the
            // run.
            QVERIFY(theirs.save());
        }
        ZVNEDocumentsManager store;
        store.setPath(here + QStringLiteral("/SharedEDocuments"));
        const ZVNEDocumentPtr held = record(QStringLiteral("HELD"), QStringLiteral("held.pdf"));
        QVERIFY(store.addEDocumentPdfData(held, "ours HELD"));
        // A file with no entry in the store: the name counts as taken because of the file alone,
        // even though the store does not know it.
        mergeImportWrite(here + folder + QStringLiteral("clash.pdf"), "ours, another document");

        ZVNImportBindersPass::SharedStores stores;
        // Passed by address, so the pass changes this very object; it has to outlive both runs
        // below.
        stores.eDocuments = &store;
        const ZVNImportBindersPass::Result result =
            ZVNImportBindersPass(here, there).run(ZVNImportBindersPass::bindersInPackage(there), stores);
        QCOMPARE(result.errors.size(), 1);
        QCOMPARE(result.errors.first().code(), qint64(ZVNImportBindersPass::SharedStoreNotMergedError));
        QVERIFY(result.errors.first().localizedDescription().contains(QStringLiteral("lost.pdf")));
        // Compares the pointers: the entry must be the same object as before, not an equal one
        // that came in from the other package.
        QCOMPARE(store.eDocumentForUniqueID(QStringLiteral("HELD")), held);
        QCOMPARE(mergeImportRead(held->pdfPath()), QByteArray("ours HELD"));
        QCOMPARE(mergeImportRead(store.eDocumentForUniqueID(QStringLiteral("NEW"))->pdfPath()),
                 QByteArray("theirs NEW"));
        const ZVNEDocumentPtr clash = store.eDocumentForUniqueID(QStringLiteral("CLASH"));
        QVERIFY(clash && clash->file() != QLatin1String("clash.pdf"));
        QCOMPARE(mergeImportRead(clash->pdfPath()), QByteArray("theirs CLASH"));
        QCOMPARE(mergeImportRead(here + folder + QStringLiteral("clash.pdf")),
                 QByteArray("ours, another document"));
        // Without its PDF the document is not entered at all; an entry would point to a file that
        // does not exist.
        QVERIFY(!store.eDocumentForUniqueID(QStringLiteral("LOST")));
        // Loaded again from the path, so the check is about the saved file and not about the
        // object in memory.
        const auto saved = ZVNEDocumentsManager::loadedEDocumentsManager(store.path());
        QVERIFY(saved && saved->eDocumentForUniqueID(QStringLiteral("NEW")) &&
                saved->eDocumentForUniqueID(QStringLiteral("CLASH")));

        // Counted before the second pass, because a document wrongly copied again would land under
        // a fresh free name and overwrite nothing that the other checks look at.
        const int files = int(QDir(here + folder).entryList(QDir::Files).size());
        const ZVNImportBindersPass::Result again =
            ZVNImportBindersPass(here, there).run(ZVNImportBindersPass::bindersInPackage(there), stores);
        QCOMPARE(again.errors.size(), 1); // the missing PDF, again
        // HELD, NEW and CLASH. CLASH is recognized by its id although its file has another name
        // here.
        QCOMPARE(int(store.eDocuments().size()), 3);
        QCOMPARE(int(QDir(here + folder).entryList(QDir::Files).size()), files);
    }

    // A pass killed at any moment leaves no file under its final name that is shorter than its source.
    void killedImportLeavesNoHalfWrittenFile()
    {
        const QString there = QDir(zvtest::isolatedRoot()).filePath(QStringLiteral("Killed.ZVdc"));
        const QString root = QDir(zvtest::isolatedRoot()).filePath(QStringLiteral("KilledTargets"));
        QDir(there).removeRecursively();
        QDir(root).removeRecursively();
        QDir().mkpath(root);
        // 24 MiB, large enough that a kill has a fair chance to fall in the middle of a copy.
        QByteArray large(24 * 1024 * 1024, '\0');
        // Sets one byte in each block of 4096 so that the blocks are not all alike; the value
        // wraps round after 256 blocks.
        for (qsizetype i = 0; i < large.size(); i += 4096)
            large[i] = char(i / 4096);
        mergeImportWrite(there + QStringLiteral("/Bills-PDF/Bill-large.pdf"), large);
        mergeImportWrite(there + QStringLiteral("/Downloads/UBS/CH1/statement.xml"),
                         large.left(6 * 1024 * 1024));
        ZVNData other;
        PaymentList many;
        for (int i = 0; i < 300; ++i)
            many.append(mergeImportPayment(QStringLiteral("K%1").arg(i), 1000 + i));
        other.setAllPayments(many);
        QVERIFY(other.writeToFile(there + QStringLiteral("/Travel.ZVda")));
        // Taken as the expected size of an imported binder under whatever name it gets. That
        // requires the import to leave its content alone, which holds here because no payment
        // refers to a bill.
        const qint64 binderSize = QFileInfo(there + QStringLiteral("/Travel.ZVda")).size();

        constexpr int kills = 12; // bounded here; the tool under tools/ runs hundreds
        qint64 passMs = 0;
        for (int round = 0; round < kills; ++round) {
            QProcess child;
            // The child takes the source first and the target second, the reverse of the pass's
            // constructor. It repeats the import until it is killed.
            child.start(QStringLiteral(ZV_LOCK_CONTENDER), {QStringLiteral("importLoop"), there, root});
            QVERIFY(child.waitForStarted(mergeImportWait));
            // The kills fall at moments spread over the child's first pass, whose length the first round
            // measures (that round's kill falls at the start of its second pass).
            QCOMPARE(mergeImportReadLine(child), QByteArray("ready"));
            // True in the first round only. The measured time is raised to at least 1, so a very
            // short pass is not taken for one not yet measured.
            if (passMs == 0) {
                QElapsedTimer pass;
                pass.start();
                QCOMPARE(mergeImportReadLine(child), QByteArray("pass 0"));
                passMs = std::max<qint64>(pass.elapsed(), 1);
            }
            // Waits for the chosen moment and notices a child that ends by itself, which would be
            // an error. With a pass of 600 ms, round 0 waits 0 ms, round 3 waits 150 ms and round
            // 11 waits 550 ms.
            if (child.waitForFinished(int(passMs * round / kills)))
                QFAIL(child.readAllStandardError().constData());
            // The child gets no chance to tidy up. Waiting for its end makes sure that nothing is
            // still being written while the files are examined.
            child.kill();
            QVERIFY(child.waitForFinished(mergeImportWait));
            QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                const QFileInfo info(path);
                if (info.fileName().startsWith(QLatin1Char('.')))
                    continue; // a temporary left by the kill: never under a final name
                // The large bill is the default case; statement and binder are told apart by name
                // and extension, so a further kind of file in the source needs a branch here.
                qint64 expected = large.size();
                if (info.fileName() == QLatin1String("statement.xml"))
                    expected = 6 * 1024 * 1024;
                else if (info.suffix() == QLatin1String("ZVda"))
                    expected = binderSize;
                QVERIFY2(info.size() == expected, qPrintable(path));
            }
            // Starts the next round with an empty target, so its first pass copies everything
            // again and does not find finished files.
            QDir(root).removeRecursively();
            QDir().mkpath(root);
        }
    }

    void missingBillsFolderIsListedAndBindersStillCome()
    {
        mergeImportTwoBinders();
        mergeImportManager().closeAllDocuments();
        const QString here = currentDatabasePath();
        const QString there = QDir(zvtest::isolatedRoot()).filePath(QStringLiteral("NoBills.ZVdc"));
        QDir(there).removeRecursively();
        ZVNData other;
        other.setAllPayments({mergeImportPayment(QStringLiteral("O1"), 31)});
        // The folder is made without a bills folder inside, which is the first of the two faults.
        QDir().mkpath(there);
        QVERIFY(other.writeToFile(there + QStringLiteral("/Travel.ZVda")));
        // Whichever is there goes, folder or file, so that a plain file can take the name. This is
        // the second fault: the statements have nowhere to go.
        QDir(here + QStringLiteral("/Downloads")).removeRecursively();
        QFile::remove(here + QStringLiteral("/Downloads"));
        mergeImportWrite(here + QStringLiteral("/Downloads"), "a file where a folder belongs");
        mergeImportWrite(there + QStringLiteral("/Downloads/UBS/CH1/st1.xml"), "statement");

        const ZVNImportBindersPass::Result result =
            ZVNImportBindersPass(here, there).run(ZVNImportBindersPass::bindersInPackage(there));
        QList<qint64> codes;
        for (const ZVNError& error : result.errors)
            codes << error.code();
        // The order is fixed as well: the bills are handled before the downloads, and neither
        // error keeps the binder from coming in.
        QCOMPARE(codes, (QList<qint64>{ZVNImportBindersPass::DirectoryNotListedError,
                                       ZVNImportBindersPass::NotADirectoryError}));
        QCOMPARE(result.importedBinders, QStringList{QStringLiteral("Travel")});
        QVERIFY(ZVNData::zvnDataWithContentsOfFile(here + QStringLiteral("/Travel.ZVda")));
        // The file in the way is left as it is and not replaced by a folder.
        QCOMPARE(mergeImportRead(here + QStringLiteral("/Downloads")),
                 QByteArray("a file where a folder belongs"));

        // The error file names the program and every error.
        const QString desktop = QDir(zvtest::isolatedRoot()).filePath(QStringLiteral("ErrorsDesktop"));
        QDir().mkpath(desktop);
        QVERIFY(ZVNImportBindersPass::saveErrorsToDesktop(result.errors, desktop));
        const QString text =
            QString::fromUtf8(mergeImportRead(desktop + QStringLiteral("/ZolvanImportingErrors.txt")));
        // The entries are set apart by blank lines. The two texts looked for next belong to the
        // two errors, so both have to be in the file and not only the first.
        QVERIFY(text.contains(QStringLiteral("\n\n\n")));
        QVERIFY(text.contains(QStringLiteral("is not a directory")));
        QVERIFY(text.contains(QStringLiteral("could not be retrieved")));
    }
};

ZV_TEST_CLASS(BinderMergeAndImport)
#include "tst_BinderMergeAndImport.moc"
