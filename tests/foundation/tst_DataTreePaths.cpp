#include "FreshPreferencesFake.h"
#include "TestMain.h"
#include "foundation/AccountRulesProvider.h"
#include "foundation/AppPreferencesProvider.h"
#include "foundation/DataTreeLinks.h"
#include "foundation/DataTreePaths.h"
#include "foundation/DatabaseServicesProvider.h"
#include "foundation/DateHelpers.h"
#include "foundation/PathUtilities.h"
#include "foundation/ZVNErrorsReporting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>
#include <sys/stat.h>

namespace {

const QString swissIban = QStringLiteral("CH9300762011623852957");

uint dataTreeModeOf(const QString& path)
{
    struct stat info = {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? uint(info.st_mode & 07777) : 0;
}

bool dataTreeChmod(const QString& path, uint mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}

class TestPreferences : public FreshPreferencesFake
{
public:
    QString database;
    mutable QString exportFolder;
    QString customDatabaseLocation() const override { return database; }
    QString paymentsExportDirectory() const override { return exportFolder; }
    void setPaymentsExportDirectory(const QString& path) const override { exportFolder = path; }
};

class TestDatabase : public DatabaseServicesProvider
{
public:
    mutable std::atomic<int> lookUps{0};
    QString myIBANForAccountInCurrentBinder(const QString& account) const override
    {
        ++lookUps;
        return account == QLatin1String("Binder account") ? QStringLiteral("ch56 0483 5012 3456 7800 9")
                                                          : QString();
    }
    QString myIBANForAccountWithAnyRepresentation(const QString& account, const QString&) const override
    {
        ++lookUps;
        return account == QLatin1String("Shared account") ? QStringLiteral("CH4431999123000889012")
                                                          : QString();
    }
    QString currentDocumentNameDefinedInMainWindowWithoutExtension() const override
    {
        return QStringLiteral("Home");
    }
};

class TestRules : public AccountRulesProvider
{
public:
    bool isSwissIBAN(const QString& text) const override
    {
        const QString compact = QString(text).remove(' ').toUpper();
        return compact.size() == 21 && (compact.startsWith("CH") || compact.startsWith("LI"));
    }
    QString ibanForPostalAccount(const QString& account) const override
    {
        return account == QLatin1String("30-38151-5") ? QStringLiteral("CH73 0900 0000 3003 8151 5")
                                                      : QString();
    }
    QString bankShortForIBAN(const QString& iban) const override
    {
        return iban.startsWith(QLatin1String("CH9300762")) ? QStringLiteral("PF") : QString();
    }
};

} // namespace

class TestDataTreePaths : public QObject
{
    Q_OBJECT
    QTemporaryDir work;
    TestPreferences preferences;
    TestDatabase database;
    TestRules rules;
    QString root;

private slots:
    void initTestCase()
    {
        root = work.filePath(QStringLiteral("Test_DB.ZVdc"));
        preferences.database = root;
        AppPreferencesProvider::install(&preferences);
        DatabaseServicesProvider::install(&database);
        AccountRulesProvider::install(&rules);
        QCOMPARE(currentDatabasePath(), root);
    }
    void cleanupTestCase()
    {
        AppPreferencesProvider::install(nullptr);
        DatabaseServicesProvider::install(nullptr);
        AccountRulesProvider::install(nullptr);
    }

    void namedEntries_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("created");
        const QList<std::tuple<const char*, const char*, bool>> rows{
            {"downloadsFolderPath", "Downloads", false},
            {"downloadsCachePath", "Downloads_cached", false},
            {"eDocumentsFolderPath", "EDocuments", true},
            {"eDocumentsCacheFolderPath", "EDocuments_cached", true},
            {"sharedEDocumentsPath", "SharedEDocuments", false},
            {"sharedBankLogsPath", "SharedBankLogs.plist", false},
            {"passwordManagerPath", "PWM", false},
            {"datesForRequestsIncrementPath", "DatesForRequestsIncrement", false},
            {"locksFolderPath", "Locks", false},
            {"hiddenBindersFolderPath", "Hidden Binders", false},
            {"pdfReferenceClipboardPath", "PDFRefClipboard", false},
            {"transferredPaymentsFolderPath", "Transferred_Payments", false},
            {"billsPDFFolderPath", "Bills-PDF", true},
            {"temporaryBillsFolderPath", "Temporary_Bills", true},
            {"deletedEBillsFolderPath", "Deleted_EBills", false},
            {"temporaryPaymentsUploadsFolderPath", "Temporary_Payments_Uploads", true},
            {"paymentsUploadedNotValidatedFolderPath", "Payments_Uploaded_Not_Validated", true},
            {"failedPain001ValidationUploadsFolderPath", "Failed_Payments_Pain001_Schema_Validation_Uploads",
             true},
            {"pain002FilesFolderPath", "Pain002_Files", true},
            {"rejectedPaymentsFilesFolderPath", "Rejected_Payments_Files", true},
            {"temporaryDownloadsFolderPath", "Temporary_Downloads", true},
            {"pain002IndexFolderPath", "PAIN002_Index", false},
            {"camtPDFFolderPath", "CAMT-PDF", true},
            {"lastFivePaymentsUploadsFolderPath", "Last_Five_Payments_Uploads", true},
        };
        for (const auto& [function, entry, created] : rows)
            QTest::newRow(function) << function << entry << created;
    }
    void namedEntries()
    {
        QFETCH(QString, function);
        QFETCH(QString, entry);
        QFETCH(bool, created);
        static const QHash<QString, QString (*)()> functions{
            {"downloadsFolderPath", downloadsFolderPath},
            {"downloadsCachePath", downloadsCachePath},
            {"eDocumentsFolderPath", eDocumentsFolderPath},
            {"eDocumentsCacheFolderPath", eDocumentsCacheFolderPath},
            {"sharedEDocumentsPath", sharedEDocumentsPath},
            {"sharedBankLogsPath", sharedBankLogsPath},
            {"passwordManagerPath", passwordManagerPath},
            {"datesForRequestsIncrementPath", datesForRequestsIncrementPath},
            {"locksFolderPath", locksFolderPath},
            {"hiddenBindersFolderPath", hiddenBindersFolderPath},
            {"pdfReferenceClipboardPath", pdfReferenceClipboardPath},
            {"transferredPaymentsFolderPath", transferredPaymentsFolderPath},
            {"billsPDFFolderPath", billsPDFFolderPath},
            {"temporaryBillsFolderPath", temporaryBillsFolderPath},
            {"deletedEBillsFolderPath", deletedEBillsFolderPath},
            {"temporaryPaymentsUploadsFolderPath", temporaryPaymentsUploadsFolderPath},
            {"paymentsUploadedNotValidatedFolderPath", paymentsUploadedNotValidatedFolderPath},
            {"failedPain001ValidationUploadsFolderPath", failedPain001ValidationUploadsFolderPath},
            {"pain002FilesFolderPath", pain002FilesFolderPath},
            {"rejectedPaymentsFilesFolderPath", rejectedPaymentsFilesFolderPath},
            {"temporaryDownloadsFolderPath", temporaryDownloadsFolderPath},
            {"pain002IndexFolderPath", pain002IndexFolderPath},
            {"camtPDFFolderPath", camtPDFFolderPath},
            {"lastFivePaymentsUploadsFolderPath", lastFivePaymentsUploadsFolderPath},
        };
        QVERIFY(functions.contains(function));
        const QString path = functions.value(function)();
        QCOMPARE(path, root + QLatin1Char('/') + entry);
        QCOMPARE(QFileInfo(path).isDir(), created);
    }

    void otherNames()
    {
        QCOMPARE(sharedBankEntriesURL(), QUrl::fromLocalFile(root + "/SharedBankEntries"));
        QCOMPARE(billsPDFFolderURL(), QUrl::fromLocalFile(root + "/Bills-PDF/"));
        QCOMPARE(eBillsFolderName(), QStringLiteral("EBills"));
        QCOMPARE(deletedEBillsFolderName(), QStringLiteral("Deleted_EBills"));
        QCOMPARE(temporaryBillsFolderName(), QStringLiteral("Temporary_Bills"));
        QCOMPARE(billsPDFFolderName(), QStringLiteral("Bills-PDF"));
        QCOMPARE(eDocumentsFolderName(), QStringLiteral("EDocuments"));
        temporaryDownloadsFolderPath();
        removeTemporaryDownloadsFolder();
        QVERIFY(!QFileInfo::exists(root + "/Temporary_Downloads"));
        QCOMPARE(currentBankCode("GKB"), QStringLiteral("GRKB"));
        QCOMPARE(currentBankCode("TKB"), QStringLiteral("KBTG"));
        QCOMPARE(currentBankCode("UBS"), QStringLiteral("UBS"));
        QCOMPARE(deprecatedBankCodes().size(), 2);
    }

    void bankAndAccountFolders()
    {
        QCOMPARE(bankDownloadsFolderPath("UBS", false), root + "/Downloads/UBS");
        QVERIFY(!QFileInfo::exists(root + "/Downloads/UBS"));
        QCOMPARE(bankDownloadsFolderPath("UBS", true), root + "/Downloads/UBS");
        QVERIFY(QFileInfo(root + "/Downloads/UBS").isDir());
        QCOMPARE(accountDownloadsFolderPath("UBS", "ch93 0076 2011 6238 5295 7"),
                 root + "/Downloads/UBS/" + swissIban);
        QCOMPARE(accountDownloadsFolderPath("ZKB", "Binder account"),
                 root + "/Downloads/ZKB/CH5604835012345678009");
        QCOMPARE(accountDownloadsFolderPath("PF", "30-38151-5"),
                 root + "/Downloads/PF/CH7309000000300381515");
        QCOMPARE(eDocumentsAccountFolderPath("UBS", swissIban), root + "/EDocuments/UBS/" + swissIban);
        QVERIFY(QFileInfo(root + "/EDocuments/UBS/" + swissIban).isDir());
    }

    // Names from outside become one component inside the tree, never a way out of it.
    void outsideNamesStayInside_data()
    {
        QTest::addColumn<QString>("bank");
        QTest::addColumn<QString>("expected");
        QTest::newRow("climbing") << "../../x"
                                  << "__|..|x";
        QTest::newRow("absolute") << "/etc"
                                  << "|etc";
        QTest::newRow("dot dot") << ".."
                                 << "__";
        QTest::newRow("empty") << ""
                               << "";
    }
    void outsideNamesStayInside()
    {
        QFETCH(QString, bank);
        QFETCH(QString, expected);
        const QString bankFolder = bankDownloadsFolderPath(bank, true);
        const QString eDocuments = eDocumentsAccountFolderPath(bank, bank);
        if (expected.isEmpty()) {
            QVERIFY(bankFolder.isNull());
            QVERIFY(eDocuments.isNull());
            return;
        }
        QCOMPARE(bankFolder, root + "/Downloads/" + expected);
        QCOMPARE(eDocuments, root + "/EDocuments/" + expected + "/" + expected);
        QVERIFY(QFileInfo(bankFolder).absolutePath() == root + "/Downloads");
    }

    void accountFolderNames()
    {
        QCOMPARE(accountFolderNameForAccountInBank("CH93 0076 2011 6238 5295 7", "UBS"), swissIban);
        QCOMPARE(accountFolderNameForAccount("Binder account"), QStringLiteral("CH5604835012345678009"));
        QCOMPARE(accountFolderNameForAccount("Shared account"), QStringLiteral("CH4431999123000889012"));
        QCOMPARE(uppercaseIBANForAccount("Shared account"), QStringLiteral("CH4431999123000889012"));
        QVERIFY(uppercaseIBANForAccount("Binder account").isNull()); // asks only the shared registry
        // A miss is reported and marked; later calls give nothing without asking again.
        database.lookUps = 0;
        ZVNErrorsReporting& log = ZVNErrorsReporting::sharedErrorsReporting();
        log.lastReportForHelpDesk();
        QVERIFY(accountFolderNameForAccountInBank("Unknown", "UBS").isNull());
        QCOMPARE(database.lookUps.load(), 2);
        QVERIFY(log.lastReportForHelpDesk().contains("no IBAN found for account Unknown"));
        QVERIFY(log.hasMissingIbanForAccountAlreadyBeenReported("Unknown"));
        QVERIFY(accountFolderNameForAccountInBank("Unknown", "UBS").isNull());
        QCOMPARE(database.lookUps.load(), 2);
        QVERIFY(!log.lastReportForHelpDesk().contains("Unknown"));
        QVERIFY(accountDownloadsFolderPath("UBS", "Unknown").isNull());
        QCOMPARE(bankShortForIBANFolder(swissIban), QStringLiteral("PF"));
        QVERIFY(bankShortForIBANFolder("Statements").isNull());
    }

    void ownIbanOffTheMainThread()
    {
        // The current binder is asked on the main thread only.
        const QString onMain = myIBANForAccount("Binder account", "ZKB");
        const QString offMain =
            QtConcurrent::run([] { return myIBANForAccount("Binder account", "ZKB"); }).result();
        QVERIFY(!onMain.isNull());
        QVERIFY(offMain.isNull());
    }

    void positionsBelowDownloads()
    {
        const QString file = root + "/Downloads/UBS/" + swissIban + "/x.xml";
        QCOMPARE(folderNameBelow(file, "Downloads"), QStringLiteral("UBS"));
        QCOMPARE(bankFolderNameOfDownloadedFile(file), QStringLiteral("UBS"));
        QCOMPARE(accountFolderNameOfDownloadedFile(file), swissIban);
        QVERIFY(accountFolderNameOfDownloadedFile(root + "/Downloads/UBS").isNull());
        QVERIFY(folderNameBelow("/a/b", "Downloads").isNull());

        QDir().mkpath(root + "/Downloads/PF/" + swissIban);
        QFile statement(root + "/Downloads/PF/" + swissIban + "/camt.XML");
        QVERIFY(statement.open(QIODevice::WriteOnly));
        statement.close();
        QCOMPARE(downloadsFolderContainingFile("camt.XML"), "PF/" + swissIban);
        QVERIFY(downloadsFolderContainingFile("none.xml").isNull());
        QCOMPARE(statementFileForDownloadPath(root + "/Downloads/PF/" + swissIban),
                 root + "/Downloads/PF/" + swissIban + "/camt.XML");
        QCOMPARE(statementFileForDownloadPath(root + "/Downloads/UBS/x"), root + "/Downloads/UBS/x");
    }

    void xmlFiles()
    {
        const QString folder = work.filePath("xml");
        QDir().mkpath(folder + "/sub");
        for (const char* name :
             {"digitalSignature.xml", ".hidden.xml", "a.XML", "b.txt", "sub/digitalSignature.xml"}) {
            QFile f(folder + "/" + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QCOMPARE(xmlFilesInFolder(folder), QStringList({".hidden.xml", "a.XML", "sub/digitalSignature.xml"}));
        QCOMPARE(statementXMLFileInFolder(folder), folder + "/a.XML");
        QCOMPARE(statementXMLFileInFolder(folder + "/sub"), folder + "/sub");
        QVERIFY(folderHasVisibleContents(folder));
        QDir().mkpath(work.filePath("hidden-only"));
        QFile hidden(work.filePath("hidden-only/.x"));
        QVERIFY(hidden.open(QIODevice::WriteOnly));
        QVERIFY(!folderHasVisibleContents(work.filePath("hidden-only")));
        QVERIFY(!folderHasVisibleContents(work.filePath("absent")));
    }

    void bills()
    {
        const QString first = newBillFilePath();
        QVERIFY(first.startsWith(root + "/Bills-PDF/Bill-"));
        QVERIFY(first.endsWith(".pdf"));
        const QString name = QFileInfo(first).fileName();
        QCOMPARE(dateStampOfBillFileName(name), compactDateString(QDateTime::currentDateTime()));
        for (const QString& taken : {first, root + "/Bills-PDF/statement.pdf"}) {
            QFile f(taken);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QCOMPARE(uniqueFileNameInFolder("statement.pdf", root + "/Bills-PDF"),
                 QStringLiteral("statement-2.pdf"));
        QCOMPARE(uniqueFileNameInFolder("other.pdf", root + "/Bills-PDF"), QStringLiteral("other.pdf"));
        QVERIFY(uniqueFileNameInFolder(QString(), root).isNull());
    }

    void billStamps_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stamp");
        const QString nextYear = QString::number(QDate::currentDate().year() + 1);
        QTest::newRow("bill name") << "Bill-20260315093000123.pdf"
                                   << "20260315";
        QTest::newRow("year 2003") << "2003 statement.pdf"
                                   << "2003";
        QTest::newRow("next year") << nextYear + "0101.pdf" << nextYear;
        QTest::newRow("year 2002") << "2002 statement.pdf" << QString();
        QTest::newRow("Bill.pdf") << "Bill.pdf" << QString();
        QTest::newRow("short") << "2010.pdf"
                               << "2010";
        QTest::newRow("too short") << "2010.pd" << QString();
    }
    void billStamps()
    {
        QFETCH(QString, name);
        QFETCH(QString, stamp);
        QCOMPARE(dateStampOfBillFileName(name), stamp);
    }

    void smallNameFunctions()
    {
        QCOMPARE(textAfterSlash("  123/456 "), QStringLiteral("456"));
        QCOMPARE(textAfterSlash(" 123 \n"), QStringLiteral("123"));
        QCOMPARE(fileNameSafeString("a/b:c.d"), QStringLiteral("a-b-c-d"));
        QVERIFY(fileNameSafeString(QString()).isNull());
        QVERIFY(isVisibleFileName("a"));
        QVERIFY(!isVisibleFileName(".a"));
        QVERIFY(!isVisibleFileName(""));
    }

    void foldersAndDatabaseLocation()
    {
        QCOMPARE(ensureDirectoryAtPath(work.filePath("a/b/c")), work.filePath("a/b/c"));
        QVERIFY(directoryExists(work.filePath("a/b")));
        QFile blocker(work.filePath("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(ensureDirectoryAtPath(work.filePath("blocker")).isNull());
        QVERIFY(ensureDirectoryAtPath(work.filePath("blocker/x")).isNull());
        QVERIFY(fileExists(work.filePath("blocker")));
        QVERIFY(!directoryExists(work.filePath("blocker")));
        QCOMPARE(databasePathInFolder(work.path()), work.path() + "/" + databasePackageName());
        QCOMPARE(databasePathInFolder(work.filePath(databasePackageName())),
                 work.filePath(databasePackageName()));
        QVERIFY(databasePathInFolder(work.filePath("absent")).isNull());
    }

    // The database and the folders made in it are its owner's alone, whatever the umask.
    void databaseFoldersAreMadePrivate()
    {
        QDir(root).removeRecursively();
        const mode_t previous = ::umask(022);
        const QString made = ensureDirectoryInDatabase(root + QStringLiteral("/Downloads/BCV"));
        ::umask(previous);
        QCOMPARE(made, root + QStringLiteral("/Downloads/BCV"));
        QCOMPARE(dataTreeModeOf(root), 0700u);
        QCOMPARE(dataTreeModeOf(root + QStringLiteral("/Downloads")), 0700u);
        QCOMPARE(dataTreeModeOf(made), 0700u);
    }

    // At start a database found open to others is closed with what it holds, and the error log says so
    // once; one its owner shared with a group at a chosen place keeps the modes it was given.
    void openDatabaseIsClosedAtStart_data()
    {
        QTest::addColumn<bool>("chosenPlace");
        QTest::addColumn<uint>("folderBefore");
        QTest::addColumn<uint>("fileBefore");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<uint>("folderAfter");
        QTest::addColumn<uint>("fileAfter");
        QTest::newRow("default place, umask 022") << false << 0755u << 0644u << true << 0700u << 0600u;
        QTest::newRow("default place, group-writable") << false << 0775u << 0664u << true << 0700u << 0600u;
        QTest::newRow("chosen place, umask 022") << true << 0755u << 0644u << true << 0700u << 0600u;
        QTest::newRow("chosen place, group may read") << true << 0750u << 0640u << true << 0700u << 0600u;
        QTest::newRow("chosen place, shared with its group") << true << 02770u << 0660u << false << 02770u << 0660u;
        QTest::newRow("chosen place, private") << true << 0700u << 0600u << false << 0700u << 0600u;
    }
    void openDatabaseIsClosedAtStart()
    {
        QFETCH(bool, chosenPlace);
        QFETCH(uint, folderBefore);
        QFETCH(uint, fileBefore);
        QFETCH(bool, closed);
        QFETCH(uint, folderAfter);
        QFETCH(uint, fileAfter);
        preferences.database = chosenPlace ? root : QString();
        const QString database = currentDatabasePath();
        QDir(database).removeRecursively();
        QVERIFY(QDir().mkpath(database + QStringLiteral("/Downloads")));
        QFile logins(database + QStringLiteral("/PWM"));
        QVERIFY(logins.open(QIODevice::WriteOnly));
        logins.close();
        QVERIFY(dataTreeChmod(database, folderBefore));
        QVERIFY(dataTreeChmod(database + QStringLiteral("/Downloads"), folderBefore & 0777));
        QVERIFY(dataTreeChmod(logins.fileName(), fileBefore));
        const QString line = QStringLiteral("(%1) could be read by other users").arg(database);
        ZVNErrorsReporting& log = ZVNErrorsReporting::sharedErrorsReporting();
        const qsizetype linesBefore = log.allReportsForHelpDesk().count(line);

        QCOMPARE(closeDatabaseFolderToOthers(), closed);
        QVERIFY(!closeDatabaseFolderToOthers());
        preferences.database = root;

        QCOMPARE(dataTreeModeOf(database), folderAfter);
        QCOMPARE(dataTreeModeOf(database + QStringLiteral("/Downloads")), folderAfter & 0777);
        QCOMPARE(dataTreeModeOf(logins.fileName()), fileAfter);
        QCOMPARE(log.allReportsForHelpDesk().count(line), linesBefore + (closed ? 1 : 0));
    }

    void exportAndDocumentsFolders()
    {
        preferences.exportFolder = work.filePath("exports/new");
        QCOMPARE(paymentsExportDirectory(), work.filePath("exports/new"));
        QVERIFY(directoryExists(work.filePath("exports/new")));
        preferences.exportFolder = work.filePath("blocker/x");
        QCOMPARE(paymentsExportDirectory(), desktopPath());
        QCOMPARE(preferences.exportFolder, desktopPath());
        QCOMPARE(defaultBinderDocumentsPath(), zvtest::isolatedRoot() + "/Documents/Downloads/Home");
    }
};

ZV_TEST_CLASS(TestDataTreePaths)
#include "tst_DataTreePaths.moc"
