// The e-documents as the running application serves them: own accounts ask the application whether their
// bank's PDFs can be imported (the tab's import follows), and the e-documents that binders of edition 4 kept
// come into the shared store once, at the start that finds their PDFs, behind the wait message; a binder
// that cannot be read leaves the store as it was and the flag unset, so the next start tries again.
#include "AppRun.h"
#include "PdfTestFiles.h"
#include "TestMain.h"
#include "app/ApplicationShell.h"
#include "app/ZVNAppController.h"
#include "app/ZVNAppServices.h"
#include "app/ZVNEdition4EDocuments.h"
#include "app/ui/ZVNAppWindows.h"
#include "app/ui/ZVNBinderManagementWindows.h"
#include "binder/RetainedArchiveRecord.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "binder/ui/ZVNWindowWaitController.h"
#include "database/ZVNDocumentsManager.h"
#include "database/ZVNEDocumentsManager.h"
#include "foundation/DataTreePaths.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"
#include "mainwindow/ui/ZVNEDocumentsView.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/MyAccount.h"
#include "panes/ZVNEDocumentsVC.h"
#include "platform/ArchiveValue.h"
#include "platform/KeyedArchiver.h"
#include "preferences/ZVNAppsPreferences.h"

#include "connection/ZVNEDocumentsImport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

namespace {

const QString appEDocsBcvIBAN = QStringLiteral("CH7500767000123456789");
const QString appEDocsZkbIBAN = QStringLiteral("CH9300700110000123456");


struct AppEDocsRun : AppRun
{
    // The wait panels of the run that showed the message (the run's windows delete theirs when it ends).
    static int waitPanelsSaying(const QString& message)
    {
        int count = 0;
        for (QWidget* widget : QApplication::allWidgets())
            if (const auto* panel = qobject_cast<ZVNWindowWaitController*>(widget))
                count += panel->message() == message;
        return count;
    }
};

std::shared_ptr<MyAccount> appEDocsAccount(const QString& name, const QString& clearing, const QString& iban)
{
    auto account = MyAccount::create();
    account->setMyAccountName(name);
    account->setMyClearing(clearing);
    account->setMyAccount(iban);
    account->setMyIBAN(iban);
    account->setMyName(QStringLiteral("Muster"));
    return account;
}

void appEDocsSetAccounts(ZVNData& data, const QList<std::shared_ptr<MyAccount>>& accounts)
{
    data.allMyAccounts() = accounts;
    data.indexMyAccounts(data.allMyAccounts());
    QStringList names;
    for (const auto& account : accounts)
        names << account->myAccountName();
    data.setAllMyAccountsMenuItems(ZVNData::menuItemsForMenuItemsTitles(names));
}

// A record as an edition-4 binder kept it.
ArchiveValue appEDocsEdition4Record(const QString& id, bool seen)
{
    auto record = RetainedEDocument::makeNew();
    record->setValue(QStringLiteral("bank"), ArchiveValue(QStringLiteral("BCV")));
    record->setValue(QStringLiteral("accountForBankConnectionAsDirectory"), ArchiveValue(appEDocsBcvIBAN));
    record->setValue(QStringLiteral("title"), ArchiveValue(QStringLiteral("Statement")));
    record->setValue(QStringLiteral("file"), ArchiveValue(id + QStringLiteral(".pdf")));
    record->setValue(QStringLiteral("date"),
                     ArchiveValue::fromDateTime(QDateTime(QDate(2019, 3, 31), QTime(12, 0))));
    record->setValue(QStringLiteral("type"), ArchiveValue(3), true);
    record->setValue(QStringLiteral("uniqueIDFromBank"), ArchiveValue(id));
    record->setValue(QStringLiteral("seen"), ArchiveValue(seen), true);
    return ArchiveValue(record);
}

// A binder as edition 4 wrote it: with its own e-documents store, which this edition reads but never writes.
class AppEDocsEdition4Binder : public ZVNData
{
public:
    void encodeWithCoder(KeyedArchiver& coder) const override
    {
        ZVNData::encodeWithCoder(coder);
        coder.encodeObjectForKey(ArchiveValue(eDocumentsManager4()), "eDocumentsManager");
    }
};

// The binder file with an edition-4 e-documents store of these records (ids; "*" at the end: seen) and the
// BCV account.
bool appEDocsWriteEdition4Binder(const QString& path, const QStringList& ids)
{
    auto data = std::make_shared<AppEDocsEdition4Binder>();
    auto manager = RetainedEDocumentsManager::makeNew();
    std::vector<ArchiveValue> records;
    for (const QString& id : ids)
        records.push_back(appEDocsEdition4Record(QString(id).remove(QLatin1Char('*')), id.endsWith(QLatin1Char('*'))));
    manager->setValue(QStringLiteral("eDocuments"), ArchiveValue(ArchiveArray::make(std::move(records))));
    data->setEDocumentsManager(manager);
    appEDocsSetAccounts(*data, {appEDocsAccount(QStringLiteral("Compte courant"), QStringLiteral("767"),
                                                appEDocsBcvIBAN)});
    if (!KeyedArchiver::archiveRootObjectToFile(ArchiveValue(std::shared_ptr<ZVNData>(data)), path))
        return false;
    // Read back as the program reads a binder: the store must be there.
    const auto read = ZVNData::zvnDataWithContentsOfFile(path);
    return read && read->eDocumentsManager4();
}

bool appEDocsWriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A one-page PDF with the line of text.
QByteArray appEDocsPdf(const QString& line)
{
    return pdftest::drawnPdf({[line](QPainter& painter) { painter.drawText(QPointF(60, 100), line); }});
}

// The store's file as the next start of the application reads it.
std::shared_ptr<ZVNEDocumentsManager> appEDocsStoreOnDisk()
{
    return ZVNEDocumentsManager::loadedEDocumentsManager(sharedEDocumentsPath());
}

} // namespace

class AppEDocuments : public QObject
{
    Q_OBJECT

private slots:
    void init() { appRunRemoveEverything(); }
    void cleanupTestCase() { appRunRemoveEverything(); }

    // Through the running application: an account of a bank whose PDFs the import reads says yes, another
    // no, and the tab offers its import only while the binder has an account that says yes.
    void accountsAskTheApplicationWhetherTheirBankIsRead()
    {
        AppEDocsRun run;
        ZVNDocument* document = run.startWithFirstBinder(QStringLiteral("Banks"));
        QVERIFY(document);
        const auto bcv = appEDocsAccount(QStringLiteral("Compte courant"), QStringLiteral("767"), appEDocsBcvIBAN);
        const auto zkb = appEDocsAccount(QStringLiteral("Privatkonto"), QStringLiteral("700"), appEDocsZkbIBAN);
        QCOMPARE(bcv->myBank(), QStringLiteral("BCV"));
        QCOMPARE(zkb->myBank(), QStringLiteral("ZKB"));

        ZVNWindowController* window = run.windowController();
        QVERIFY(window);
        auto* view = qobject_cast<ZVNEDocumentsView*>(window->eDocumentsVC());
        QVERIFY(view && view->controller().store());

        appEDocsSetAccounts(document->zvnData(), {zkb});
        QVERIFY(!zkb->supportsImportedEDocuments()); // ZKB only with Ctrl held
        QVERIFY(!view->controller().store()->acceptsImports());

        appEDocsSetAccounts(document->zvnData(), {bcv, zkb});
        QVERIFY(bcv->supportsImportedEDocuments());
        QVERIFY(!zkb->supportsImportedEDocuments());
        QCOMPARE(document->zvnData().allMyIBANsAcceptingEDocumentsImport(), QStringList{appEDocsBcvIBAN});
        QVERIFY(view->controller().store()->acceptsImports());
        // An inactive account of an accepted bank says no.
        bcv->setIsInactive(true);
        QVERIFY(!bcv->supportsImportedEDocuments());
        QVERIFY(!view->controller().store()->acceptsImports());
        bcv->setIsInactive(false);

        QVERIFY(run.quit());
    }

    // Through the running application: an e-document imported in the tab is in the store's file soon after
    // (its source is in the Trash by then), and a seen mark, a filing and a deletion made in the tab are
    // in it when the application quits; the next start reads the file.
    void eDocumentChangesSurviveARestart()
    {
        QTemporaryDir inbox;
        const int year = QDate::currentDate().year();
        const auto sourceOf = [&](const char* id) {
            return inbox.filePath(
                QStringLiteral("0012345678_%1-03-31_Releve_%2.pdf").arg(year).arg(QLatin1String(id)));
        };
        for (const char* id : {"BCV7001", "BCV7002"})
            QVERIFY(appEDocsWriteFile(sourceOf(id),
                                      appEDocsPdf(QStringLiteral("Relevé IBAN CH75 0076 7000 1234 5678 9"))));
        // Whatever happens, the shared store keeps nothing of this test for the next ones.
        const auto forget = qScopeGuard([] {
            ZVNEDocumentsManager& shared = ZVNEDocumentsManager::sharedEDocumentsManager();
            for (const char* id : {"BCV7001", "BCV7002"})
                if (const ZVNEDocumentPtr record = shared.eDocumentForUniqueID(QString::fromLatin1(id)))
                    shared.deleteEDocuments({record});
        });
        {
            AppEDocsRun run;
            ZVNDocument* document = run.startWithFirstBinder(QStringLiteral("Letters"));
            QVERIFY(document);
            appEDocsSetAccounts(
                document->zvnData(),
                {appEDocsAccount(QStringLiteral("Compte courant"), QStringLiteral("767"), appEDocsBcvIBAN)});
            ZVNWindowController* window = run.windowController();
            QVERIFY(window);
            auto* view = qobject_cast<ZVNEDocumentsView*>(window->eDocumentsVC());
            QVERIFY(view && view->controller().store());
            ZVNEDocumentsStoreAccess& tab = *view->controller().store();
            for (const char* id : {"BCV7001", "BCV7002"}) {
                QVERIFY2(tab.importEDocumentAtPath(sourceOf(id)).imported, id);
                QVERIFY(!QFileInfo::exists(sourceOf(id)));
            }
            QTRY_VERIFY(appEDocsStoreOnDisk() &&
                        appEDocsStoreOnDisk()->eDocumentForUniqueID(QStringLiteral("BCV7002")));

            QVERIFY(tab.setSeen(QStringLiteral("BCV7001"), true));
            QVERIFY(tab.fileIntoType(QStringLiteral("BCV7001"), ZVNEDocumentTypeTax));
            const QString deletedPdf = tab.pdfPathForEDocument(QStringLiteral("BCV7002"));
            QVERIFY(QFileInfo::exists(deletedPdf));
            QString error;
            QVERIFY(tab.deleteEDocuments({QStringLiteral("BCV7002")}, &error));
            QVERIFY(!QFileInfo::exists(deletedPdf));
            QVERIFY(run.quit());
        }
        const auto reread = appEDocsStoreOnDisk();
        QVERIFY(reread);
        const ZVNEDocumentPtr kept = reread->eDocumentForUniqueID(QStringLiteral("BCV7001"));
        QVERIFY(kept);
        QVERIFY(kept->seen());
        QCOMPARE(kept->type(), int(ZVNEDocumentTypeTax));
        QVERIFY(QFileInfo::exists(kept->pdfPath()));
        QVERIFY(!reread->eDocumentForUniqueID(QStringLiteral("BCV7002")));
    }

    // PDFs of the postal bank and ZKB whose date cannot be read are refused with their source kept (the
    // tab counts them as not imported) and nothing of them in the store or its file; with a date they
    // come in.
    void eDocumentsWithoutDateAreRefused_data()
    {
        QTest::addColumn<QString>("bank");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("imported");
        const QString iban = QStringLiteral("CH9300762011623852957");
        QTest::newRow("PF without date") << "PF"
                                         << "deb_x_" + iban + "_y.pdf"
                                         << "Belastung"
                                         << "deb_x_" + iban + "_y" << false;
        QTest::newRow("PF with date") << "PF"
                                      << "rep_20240131_" + iban + ".pdf"
                                      << "Auszug"
                                      << "rep_20240131_" + iban << true;
        QTest::newRow("ZKB without date") << "ZKB"
                                          << "Kontoauszug-2024-77X.pdf"
                                          << "Auszug"
                                          << "77X" << false;
        QTest::newRow("ZKB with date") << "ZKB"
                                       << "Kontoauszug-2024-78X.pdf"
                                       << "Zürich, 3. März 2024"
                                       << "78X" << true;
    }
    void eDocumentsWithoutDateAreRefused()
    {
        QFETCH(QString, bank);
        QFETCH(QString, file);
        QFETCH(QString, text);
        QFETCH(QString, id);
        QFETCH(bool, imported);
        QTemporaryDir inbox;
        QVERIFY(QDir().mkpath(QFileInfo(sharedEDocumentsPath()).absolutePath()));
        const QString source = inbox.filePath(file);
        QVERIFY(appEDocsWriteFile(source, appEDocsPdf(text)));
        ZVNEDocumentsManager& store = ZVNEDocumentsManager::sharedEDocumentsManager();
        ZVNEDocumentsImport import(store);
        QCOMPARE(import.addEDocumentFromPDFDataAtPathIbanBank(source, QStringLiteral("CH9300762011623852957"),
                                                              bank),
                 imported);
        QCOMPARE(QFileInfo::exists(source), !imported);
        const ZVNEDocumentPtr record = store.eDocumentForUniqueID(id);
        QCOMPARE(bool(record), imported);
        QVERIFY(store.save());
        QCOMPARE(bool(appEDocsStoreOnDisk()->eDocumentForUniqueID(id)), imported);
        if (record)
            store.deleteEDocuments({record});
    }

    // Three starts of the application: the first finds no PDFs (nothing to do); the second finds the PDFs
    // and the edition-4 records in the binder and takes them in behind the wait message (the tab's badge
    // follows); the third, with one of them deleted meanwhile, does not take them in again.
    void edition4EDocumentsComeInOnceAtStart()
    {
        ZVNAppsPreferences& preferences = ZVNAppsPreferences::sharedAppsPreferences();
        ZVNEDocumentsManager& store = ZVNEDocumentsManager::sharedEDocumentsManager();
        const QString binder = QDir(defaultDatabasePath()).filePath(QStringLiteral("Household.ZVda"));
        const QString waitMessage = localizedMiscString(QStringLiteral("rebuildingEDocuments"));
        QVERIFY(waitMessage != QStringLiteral("rebuildingEDocuments"));
        {
            AppEDocsRun run;
            QVERIFY(run.startWithFirstBinder(QStringLiteral("Household")));
            QCOMPARE(run.waitPanelsSaying(waitMessage), 0);
            QVERIFY(run.quit());
        }
        QVERIFY(!preferences.eDocumentsOfEdition4Imported());
        QVERIFY(QFileInfo(binder).isFile());
        QVERIFY(!store.eDocumentForUniqueID(QStringLiteral("V4-1")));

        // What a database of edition 4 brings: the records in the binder, the PDFs in the folder.
        QVERIFY(appEDocsWriteEdition4Binder(binder, {QStringLiteral("V4-1"), QStringLiteral("V4-2"), QStringLiteral("V4-3*")}));
        const QString folder = eDocumentsAccountFolderPath(QStringLiteral("BCV"), appEDocsBcvIBAN);
        for (const char* id : {"V4-1", "V4-2", "V4-3"})
            QVERIFY(appEDocsWriteFile(QDir(folder).filePath(QString::fromLatin1(id) + QStringLiteral(".pdf")),
                                      QByteArrayLiteral("%PDF-1.4\n%%EOF\n")));

        {
            AppEDocsRun run;
            QSignalSpy opened(&run.controller, &ZVNAppController::binderOpened);
            run.controller.applicationDidFinishLaunching();
            QTRY_COMPARE(opened.size(), 1);
            QTRY_VERIFY(preferences.eDocumentsOfEdition4Imported());
            QCOMPARE(run.waitPanelsSaying(waitMessage), 1);
            QVERIFY(!run.windows.isWaitPanelVisible());
            for (const char* id : {"V4-1", "V4-2", "V4-3"})
                QVERIFY2(store.eDocumentForUniqueID(QString::fromLatin1(id)), id);
            QVERIFY(store.eDocumentForUniqueID(QStringLiteral("V4-3"))->seen());
            // In place: the tab's badge counts the two unseen ones of the binder's account.
            ZVNWindowController* window = run.windowController();
            QVERIFY(window);
            QTRY_COMPARE(window->unseenEDocumentsCount(), 2);
            // The flag is in the preferences' file.
            ZVNAppsPreferences reread{QFileInfo(preferences.preferencesFilePath()).absolutePath()};
            reread.loadPreferences();
            QVERIFY(reread.eDocumentsOfEdition4Imported());
            // The user deletes one; the next start must not bring it back.
            store.deleteEDocuments({store.eDocumentForUniqueID(QStringLiteral("V4-2"))});
            QVERIFY(run.quit());
        }
        QVERIFY(QFileInfo(binder).isFile());

        {
            AppEDocsRun run;
            QSignalSpy opened(&run.controller, &ZVNAppController::binderOpened);
            run.controller.applicationDidFinishLaunching();
            QTRY_COMPARE(opened.size(), 1);
            QTest::qWait(200);
            QCOMPARE(run.waitPanelsSaying(waitMessage), 0);
            QVERIFY(!store.eDocumentForUniqueID(QStringLiteral("V4-2")));
            QVERIFY(store.eDocumentForUniqueID(QStringLiteral("V4-1")));
            // Another edition-4 database taken in: its binders' e-documents are due at the next start.
            QVERIFY(preferences.eDocumentsOfEdition4Imported());
            emit ZVNDocumentsManager::sharedDocumentsManager().packageOperationFinished(
                ZVNDocumentsManager::PackageOperation::Backup, true, QString());
            QVERIFY(preferences.eDocumentsOfEdition4Imported());
            emit ZVNDocumentsManager::sharedDocumentsManager().packageOperationFinished(
                ZVNDocumentsManager::PackageOperation::ImportEdition4, true, QString());
            QVERIFY(!preferences.eDocumentsOfEdition4Imported());
            QVERIFY(run.quit());
        }
        store.deleteEDocuments(store.allEDocuments());
        preferences.setEDocumentsOfEdition4Imported(false);
    }

    // When it is due: only without the flag, and only with a visible file somewhere in the EDocuments folder.
    void edition4ImportIsDue_data()
    {
        QTest::addColumn<bool>("flag");
        QTest::addColumn<QString>("file"); // relative to the package; empty: none
        QTest::addColumn<bool>("due");
        QTest::newRow("no folder") << false << QString() << false;
        QTest::newRow("a PDF") << false << QStringLiteral("EDocuments/BCV/CH1/a.pdf") << true;
        QTest::newRow("a PDF, done before") << true << QStringLiteral("EDocuments/BCV/CH1/a.pdf") << false;
        QTest::newRow("a hidden file only") << false << QStringLiteral("EDocuments/.keep") << false;
        QTest::newRow("beside the folder") << false << QStringLiteral("Other/a.pdf") << false;
    }
    void edition4ImportIsDue()
    {
        QFETCH(bool, flag);
        QFETCH(QString, file);
        QFETCH(bool, due);
        QTemporaryDir package;
        QTemporaryDir settings;
        ZVNAppsPreferences preferences{settings.path()};
        preferences.setEDocumentsOfEdition4Imported(flag);
        QVERIFY(QDir(package.path()).mkpath(QStringLiteral("EDocuments/BCV")));
        if (!file.isEmpty())
            QVERIFY(appEDocsWriteFile(QDir(package.path()).filePath(file), "x"));
        QCOMPARE(ZVNEdition4EDocuments::isDue(preferences, package.path()), due);
    }

    // Headless: an import with a binder that cannot be read takes in the others' records, names the binder
    // and leaves the flag unset; one whose store cannot be written leaves it unset too; a whole one sets and
    // writes it. Run again, it adds nothing twice and a record the store holds keeps its marks.
    void edition4ImportSetsTheFlagOnlyWhenWhole()
    {
        QTemporaryDir folder;
        QTemporaryDir settings;
        const QString good = folder.filePath(QStringLiteral("Good.ZVda"));
        const QString other = folder.filePath(QStringLiteral("Other.ZVda"));
        const QString broken = folder.filePath(QStringLiteral("Broken.ZVda"));
        QVERIFY(appEDocsWriteEdition4Binder(good, {QStringLiteral("E1"), QStringLiteral("E2*")}));
        QVERIFY(appEDocsWriteEdition4Binder(other, {QStringLiteral("E2"), QStringLiteral("E3")}));
        QVERIFY(appEDocsWriteFile(broken, "not a binder"));

        ZVNEDocumentsManager store;
        const QString path = folder.filePath(QStringLiteral("SharedEDocuments"));
        store.setPath(path);
        ZVNAppsPreferences preferences{settings.path()};
        const auto importOnce = [&](const QStringList& binders) {
            std::optional<ZVNEDocumentsImport::Edition4Outcome> told;
            ZVNEdition4EDocuments::run(store, preferences, binders,
                                       [&told](const ZVNEDocumentsImport::Edition4Outcome& outcome) { told = outcome; });
            (void)QTest::qWaitFor([&told] { return told.has_value(); }, 60000);
            return told.value_or(ZVNEDocumentsImport::Edition4Outcome{{}, {QStringLiteral("no answer")}, {}});
        };

        // One binder cannot be read: the others' records come in, the binder is named, the flag stays unset.
        ZVNEDocumentsImport::Edition4Outcome outcome = importOnce({good, broken, other});
        QVERIFY(!outcome.whole());
        QCOMPARE(outcome.unreadBinders.size(), 1);
        QVERIFY2(outcome.unreadBinders.first().startsWith(QStringLiteral("Broken.ZVda: ")),
                 qPrintable(outcome.unreadBinders.first()));
        QVERIFY(ZVNEdition4EDocuments::failureText(outcome).contains(QStringLiteral("Broken.ZVda")));
        QCOMPARE(outcome.added, 3);
        QVERIFY(store.eDocumentForUniqueID(QStringLiteral("E2"))->seen()); // the first binder's record
        QVERIFY(!store.eDocumentForUniqueID(QStringLiteral("E3"))->seen());
        QVERIFY(!preferences.eDocumentsOfEdition4Imported());
        QVERIFY(QFileInfo::exists(broken) && QFileInfo::exists(good) && QFileInfo::exists(other));

        // The store cannot be written (its folder is a file): the flag stays unset.
        store.setPath(broken + QStringLiteral("/SharedEDocuments"));
        outcome = importOnce({good, other});
        QVERIFY(!outcome.whole());
        QVERIFY(!outcome.saveError.isEmpty());
        QCOMPARE(outcome.added, 0);
        QVERIFY(!preferences.eDocumentsOfEdition4Imported());

        // Whole: written, the flag set and saved; nothing twice, the user's mark kept.
        store.setPath(path);
        store.eDocumentForUniqueID(QStringLiteral("E1"))->setSeen(true);
        outcome = importOnce({good, other});
        QVERIFY(outcome.whole());
        QCOMPARE(outcome.added, 0);
        QCOMPARE(int(store.eDocuments().size()), 3);
        QVERIFY(store.eDocumentForUniqueID(QStringLiteral("E1"))->seen());
        QVERIFY(preferences.eDocumentsOfEdition4Imported());
        ZVNAppsPreferences reread{settings.path()};
        reread.loadPreferences();
        QVERIFY(reread.eDocumentsOfEdition4Imported());
        const auto saved = ZVNEDocumentsManager::loadedEDocumentsManager(path);
        QVERIFY(saved);
        QCOMPARE(int(saved->eDocuments().size()), 3);
    }
};

ZV_TEST_CLASS(AppEDocuments)
#include "tst_AppEDocuments.moc"
