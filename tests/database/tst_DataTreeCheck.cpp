// The data-tree check and repair on fixture trees made here: each broken shape the check knows (wrong letter
// case, replaced bank codes, account-number folders, account folders directly below Downloads, stray files,
// folders of no bank) is repaired to the sound tree, and every file is still there afterwards: at its
// place, or set aside in the folder of unplaced files (only byte-identical copies are dropped).
#include "QuietDocumentHostFake.h"
#include "TestMain.h"
#include "binder/ZVNDocumentHost.h"
#include "database/ZVNDataTreeCheck.h"
#include "database/ZVNSharedBankEntries.h"
#include "foundation/AccountRulesProvider.h"
#include "foundation/DataTreePaths.h"
#include "foundation/DatabaseServicesProvider.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"
#include "foundation/ZVNErrorsReporting.h"
#include "model/MyAccountBankTables.h"
#include "platform/NotificationCenter.h"
#include "rules/AccountRules.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The expected trees below place this IBAN under UBS and the next one under ZKB whenever the
// account alone decides the bank.
const QString treeTestUbs = QStringLiteral("CH7600230230123456789");
const QString treeTestZkb = QStringLiteral("CH6900700110001234567");

// Knows exactly one account number of the user. For others it returns a null string, so the repair
// has to find the account in the folder's files or set the folder aside.
class TreeTestRegistry : public DatabaseServicesProvider
{
public:
    QString myIBANForAccountWithAnyRepresentation(const QString& account, const QString&) const override
    {
        return account == QLatin1String("230-123456.01") ? treeTestUbs : QString();
    }
};

// The rules the account folders and the cache of discarded downloads need.
class TreeTestRules : public AccountRulesProvider
{
public:
    // The leading :: selects the free function. Without it the name would resolve to this member,
    // which would call itself without end.
    bool isSwissIBAN(const QString& text) const override { return ::isSwissIBAN(text); }
    QString bankShortForIBAN(const QString& iban) const override
    {
        return MyAccountBankTables::bankShortForIBAN(iban);
    }
};

// Records the alerts shown to the user.
class TreeTestHost : public QuietDocumentHostFake
{
public:
    // Kept in the order shown as title and message, so a test can check both the texts and how
    // often the user was disturbed.
    QList<std::pair<QString, QString>> alerts;
    void showAlert(const QString& title, const QString& message) override { alerts.append({title, message}); }
};

using TreeTestFiles = QList<std::pair<QString, QByteArray>>;

// Builds an MT940 statement whose :25: field carries the given text unchanged, so a test can also
// pass something that is no account. The figures agree: opening balance 100,00 plus a credit of
// 10,00 gives the closing balance 110,00.
QByteArray treeTestStatement(const QString& account)
{
    return (QStringLiteral(":20:STMT\r\n:25:") + account +
            QStringLiteral("\r\n:28C:1/1\r\n:60F:C240101CHF100,00\r\n:61:2401020102C10,00NTRFNONREF\r\n"
                           ":86:Test\r\n:62F:C240102CHF110,00\r\n-\r\n"))
        .toUtf8();
}

// Makes a real PDF with the IBAN as drawn text, so the account can be found only by extracting
// text from the page. At 72 dots per inch one unit is one point, which puts the position 50, 100
// well inside an A4 page.
QByteArray treeTestPdfWithIban(const QString& iban)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(10);
    painter.setFont(font);
    painter.drawText(QPointF(50, 100), QStringLiteral("IBAN ") + iban);
    // Ending the painter finishes the document. Before this call the byte array does not yet hold
    // a complete PDF.
    painter.end();
    return bytes;
}

// Files (relative to the database) with their contents; a path ending in "/" is an empty folder.
void treeTestMake(const TreeTestFiles& files)
{
    const QString root = currentDatabasePath();
    for (const auto& [relative, content] : files) {
        const QString path = root + QLatin1Char('/') + relative;
        if (relative.endsWith(QLatin1Char('/'))) {
            QVERIFY(QDir().mkpath(path));
            continue;
        }
        // Parent folders are made on demand, so a row need only name its files. A failing QVERIFY
        // leaves this helper but not the calling test.
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
}

// Every file of the database except the error log, relative to the database, sorted.
QStringList treeTestFiles()
{
    const QString root = currentDatabasePath();
    QStringList files;
    // Hidden files count as well, so a leftover with a leading dot is noticed. Folders are not
    // listed, so an empty one stays invisible here, and linked folders are not entered because
    // FollowSymlinks is not set.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = QDir(root).relativeFilePath(it.next());
        // The error log and its guard lie beside the trees, written by the repair's reports.
        if (relative != QLatin1String("ErrorsReporting") &&
            relative != QLatin1String("ErrorsReporting.guard"))
            files << relative;
    }
    // The iterator promises no order, so the list is sorted before it is compared.
    files.sort();
    return files;
}

QStringList treeTestKinds(const QList<DataTreeProblem>& problems)
{
    QStringList kinds;
    for (const DataTreeProblem& problem : problems)
        kinds << problem.kind;
    // Reduces the problems to their distinct kinds. A tree with two wrongly spelled bank folders,
    // ubs and bcv, therefore gives one entry, and the expected lists say nothing about how many
    // items are affected.
    kinds.removeDuplicates();
    kinds.sort();
    return kinds;
}

// Every item below `folder` with its contents ("->" and the target for a link, "/" for a folder), so a test
// sees any change outside the database.
QStringList treeTestSnapshot(const QString& folder)
{
    QStringList items;
    // QDir::System is needed to list links whose target is gone. Without it a link broken by the
    // repair would vanish from the snapshot unexplained.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        QString item = QDir(folder).relativeFilePath(path);
        // The link test comes first because isDir() follows links, and a link to a folder would
        // otherwise be recorded as a folder.
        if (info.isSymLink()) {
            item += QStringLiteral(" -> ") + info.symLinkTarget();
        } else if (info.isDir()) {
            item += QLatin1Char('/');
        } else {
            QFile file(path);
            // The contents are part of the item, so a file overwritten under its old name also
            // changes the snapshot. A file that cannot be opened is recorded as "?".
            item +=
                QLatin1Char('=') + QString::fromLatin1(file.open(QIODevice::ReadOnly) ? file.readAll() : "?");
        }
        items << item;
    }
    items.sort();
    return items;
}

// The links below the folder, without entering any.
QStringList treeTestLinks(const QString& folder)
{
    QStringList links;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The result is relative to the database, not to the folder passed in, so it can be
        // compared with names such as Unplaced_Files/Downloads/UBS.
        if (QFileInfo(path).isSymLink())
            links << QDir(currentDatabasePath()).relativeFilePath(path);
    }
    links.sort();
    return links;
}

} // namespace

// Most tests follow one path: build a tree, let databaseFolderProblems() list its problems, hand
// that list to repairDatabaseFolders() or rebuildDatabaseFolders(), then check again and compare
// the files. The registry is a member because only its address is installed, so it must outlive
// each test.
class TestDataTreeCheck : public QObject
{
    Q_OBJECT
    TreeTestRegistry registry;

private slots:
    // The folder is also cleared before a test, not only in cleanup(), so files already lying in
    // the database cannot affect the first one.
    void init()
    {
        QDir(currentDatabasePath()).removeRecursively();
        QVERIFY(QDir().mkpath(currentDatabasePath()));
        DatabaseServicesProvider::install(&registry);
    }
    // Qt Test calls this after a failed test as well, so what a test left installed on an early
    // return is undone here.
    void cleanup()
    {
        DatabaseServicesProvider::install(nullptr);
        // The wait-panel starter set by rebuildPostsNotification() refers to a local variable of
        // that test and must not be called once the test has ended.
        setDataTreeWaitPanelStarter({});
        QDir(currentDatabasePath()).removeRecursively();
    }

    void soundTreeHasNoProblems()
    {
        // Besides two regular account folders the tree has an empty bank folder and a .DS_Store
        // file directly below Downloads. Neither may be reported.
        treeTestMake({{"Downloads/UBS/" + treeTestUbs + "/a.sta", treeTestStatement(treeTestUbs)},
                      {"Downloads/PF/", {}},
                      {"Downloads/.DS_Store", "x"},
                      {"EDocuments/ZKB/" + treeTestZkb + "/d.pdf", "pdf"}});
        // The list starts with an old entry to show that the check replaces its contents. If it
        // only appended, the entry would remain and the list would not be empty.
        QList<DataTreeProblem> problems{{QStringLiteral("stale"), QString(), ZVNError()}};
        QVERIFY(databaseFolderProblems(&problems));
        QVERIFY(problems.isEmpty());
    }

    // A bank's folder of answers kept aside as no statement belongs beside its account folders in
    // Downloads; the same name elsewhere, or as a file, is what it always was.
    void keptAnswersFolder_data()
    {
        QTest::addColumn<TreeTestFiles>("files");
        QTest::addColumn<QStringList>("kinds");
        // The folder named by a date inside CorruptedDownloads is no account folder either, so
        // this row also shows that the check does not apply the account rules further down.
        QTest::newRow("in Downloads")
            << TreeTestFiles{{"Downloads/UBS/CorruptedDownloads/2024-01-31 14:05:09 +0000/STA", "<html/>"},
                             {"Downloads/UBS/" + treeTestUbs + "/a.sta", treeTestStatement(treeTestUbs)}}
            << QStringList();
        QTest::newRow("in EDocuments")
            << TreeTestFiles{{"EDocuments/UBS/CorruptedDownloads/x.pdf", "pdf"}}
            << QStringList{DataTreeProblemKind::accountDirectoryIsNotIban()};
        QTest::newRow("a file of that name")
            << TreeTestFiles{{"Downloads/UBS/CorruptedDownloads", "x"}}
            << QStringList{DataTreeProblemKind::accountDirectoryIsNotADirectory()};
    }
    void keptAnswersFolder()
    {
        QFETCH(TreeTestFiles, files);
        QFETCH(QStringList, kinds);
        // Both top folders are made first because a missing Downloads is a problem of its own and
        // would add a kind the rows do not expect.
        treeTestMake({{"Downloads/", {}}, {"EDocuments/", {}}});
        treeTestMake(files);
        QList<DataTreeProblem> problems;
        // The return value and the list have to agree: true exactly when no problem was found.
        QCOMPARE(databaseFolderProblems(&problems), kinds.isEmpty());
        QCOMPARE(treeTestKinds(problems), kinds);
    }

    // Each row gives a tree, the distinct kinds of problem in sorted order, the complete list of
    // files after the repair including those set aside, and the number of files that may disappear
    // as identical copies.
    void repairsToSoundTree_data()
    {
        QTest::addColumn<TreeTestFiles>("before");
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("copiesDropped");

        const QString u = treeTestUbs;
        const QString z = treeTestZkb;
        const QByteArray ubsStatement = treeTestStatement(u);
        const QByteArray zkbStatement = treeTestStatement(z);

        QTest::newRow("Downloads in lower case")
            << TreeTestFiles{{"downloads/UBS/" + u + "/a.sta", ubsStatement}}
            << QStringList{"downloads_directory_is_wrong_case"}
            << QStringList{"Downloads/UBS/" + u + "/a.sta"} << 0;
        // Downloads is created as an empty folder so that the spelling of EDocuments is the only
        // thing wrong.
        QTest::newRow("EDocuments in other case")
            << TreeTestFiles{{"Downloads/", {}}, {"eDOCUMENTS/UBS/" + u + "/d.pdf", "pdf"}}
            << QStringList{"edocuments_directory_is_wrong_case"}
            << QStringList{"EDocuments/UBS/" + u + "/d.pdf"} << 0;
        // The list of files is the same before and after. That Downloads was created shows only in
        // the second check, which would otherwise report it as missing again.
        QTest::newRow("Downloads missing") << TreeTestFiles{{"EDocuments/UBS/" + u + "/d.pdf", "pdf"}}
                                           << QStringList{"downloads_directory_does_not_exist"}
                                           << QStringList{"EDocuments/UBS/" + u + "/d.pdf"} << 0;
        // Only the spelling of the bank folder is corrected. The bcv folder contains the UBS
        // account, yet its file stays under BCV, so an account in an existing bank folder is not
        // moved to the bank of its IBAN.
        QTest::newRow("bank folder in lower case")
            << TreeTestFiles{{"Downloads/ubs/" + u + "/a.sta", ubsStatement},
                             {"EDocuments/bcv/" + u + "/d.pdf", "pdf"}}
            << QStringList{"bank_directory_is_wrong_case"}
            << QStringList{"Downloads/UBS/" + u + "/a.sta", "EDocuments/BCV/" + u + "/d.pdf"} << 0;
        // Both spellings exist at once, which needs a file system that distinguishes case.
        // Renaming is then impossible, so the two account folders have to be merged, with a.sta
        // joining b.sta.
        QTest::newRow("bank folder in lower case beside the right one")
            << TreeTestFiles{{"Downloads/ubs/" + u + "/a.sta", ubsStatement},
                             {"Downloads/UBS/" + u + "/b.sta", "b"}}
            << QStringList{"bank_directory_is_wrong_case"}
            << QStringList{"Downloads/UBS/" + u + "/a.sta", "Downloads/UBS/" + u + "/b.sta"} << 0;
        // Replaced codes are mapped to their successors, GKB to GRKB and TKB to KBTG. The IBANs
        // inside belong to other banks and play no part in it.
        QTest::newRow("old bank code alone")
            << TreeTestFiles{{"Downloads/GKB/" + u + "/a.sta", "a"}, {"Downloads/TKB/" + z + "/b.sta", "b"}}
            << QStringList{"bank_directory_is_deprecated"}
            << QStringList{"Downloads/GRKB/" + u + "/a.sta", "Downloads/KBTG/" + z + "/b.sta"} << 0;
        // Six files become five. The identical same.sta is dropped once, new.sta and c.sta move
        // over, and the two versions of differs.sta are both kept: the one under the current code
        // stays in place and the one under the old code is set aside with its former path.
        QTest::newRow("old bank code beside the current one")
            << TreeTestFiles{{"Downloads/GKB/" + u + "/same.sta", "same"},
                             {"Downloads/GKB/" + u + "/new.sta", "new"},
                             {"Downloads/GKB/" + u + "/differs.sta", "old text"},
                             {"Downloads/GKB/" + z + "/c.sta", "c"},
                             {"Downloads/GRKB/" + u + "/same.sta", "same"},
                             {"Downloads/GRKB/" + u + "/differs.sta", "new text"}}
            << QStringList{"bank_directory_is_deprecated"}
            << QStringList{"Downloads/GRKB/" + u + "/differs.sta", "Downloads/GRKB/" + u + "/new.sta",
                           "Downloads/GRKB/" + u + "/same.sta", "Downloads/GRKB/" + z + "/c.sta",
                           "Unplaced_Files/Downloads/GKB/" + u + "/differs.sta"}
            << 1;
        // The file holds no account, so the IBAN can come only from the registry, which knows
        // 230-123456.01.
        QTest::newRow("account-number folder of an own account")
            << TreeTestFiles{{"Downloads/UBS/230-123456.01/a.sta", "a"}}
            << QStringList{"account_directory_is_not_iban"} << QStringList{"Downloads/UBS/" + u + "/a.sta"}
            << 0;
        // The registry does not know this number, so the IBAN is taken from the :25: field of
        // s1.sta. A folder for that IBAN already exists, so the file has to be merged in beside
        // s0.sta.
        QTest::newRow("account-number folder named by its files")
            << TreeTestFiles{{"Downloads/ZKB/1100-1234.567/s1.sta", zkbStatement},
                             {"Downloads/ZKB/" + z + "/s0.sta", "older"}}
            << QStringList{"account_directory_is_not_iban"}
            << QStringList{"Downloads/ZKB/" + z + "/s0.sta", "Downloads/ZKB/" + z + "/s1.sta"} << 0;
        // Neither the registry nor the files name an account. The whole folder is set aside with
        // its inner structure, so sub/b.txt can still be traced to where it was.
        QTest::newRow("account-number folder of no account")
            << TreeTestFiles{{"Downloads/UBS/999/a.txt", "a"}, {"Downloads/UBS/999/sub/b.txt", "b"}}
            << QStringList{"account_directory_is_not_iban"}
            << QStringList{"Unplaced_Files/Downloads/UBS/999/a.txt",
                           "Unplaced_Files/Downloads/UBS/999/sub/b.txt"}
            << 0;
        QTest::newRow("IBAN in lower case") << TreeTestFiles{{"Downloads/UBS/" + u.toLower() + "/a.sta", "a"}}
                                            << QStringList{"account_directory_iban_is_not_uppercase"}
                                            << QStringList{"Downloads/UBS/" + u + "/a.sta"} << 0;
        // An account folder without a bank folder gets its bank from the IBAN, also when written
        // in lower case or with a space, as in "CH76 0023...". That third folder is empty and
        // leaves no file behind. No bank folder is found for the German IBAN, so its file is set
        // aside.
        QTest::newRow("account folders directly below Downloads")
            << TreeTestFiles{{"Downloads/" + u + "/a.sta", "a"},
                             {"Downloads/" + z.toLower() + "/b.sta", "b"},
                             {"Downloads/" + u.left(4) + " " + u.mid(4) + "/", {}},
                             {"Downloads/DE89370400440532013000/c.sta", "c"}}
            << QStringList{"account_directory_is_not_not_a_directory", "bank_directory_is_accountDirectory"}
            << QStringList{"Downloads/UBS/" + u + "/a.sta", "Downloads/ZKB/" + z + "/b.sta",
                           "Unplaced_Files/Downloads/DE89370400440532013000/c.sta"}
            << 0;
        // For a loose file the account inside decides, not the folder it lies in: z.sta moves from
        // UBS to ZKB, and doc.pdf does the same through its text. The loose keep.sta meets a
        // different file of that name in its account folder, so the existing one stays and the
        // loose one is set aside.
        QTest::newRow("stray files in bank folders")
            << TreeTestFiles{{"Downloads/ZKB/s.sta", zkbStatement},
                             {"Downloads/UBS/z.sta", zkbStatement},
                             {"Downloads/UBS/readme.txt", "notes"},
                             {"Downloads/UBS/" + u + "/keep.sta", "keep"},
                             {"Downloads/UBS/keep.sta", ubsStatement},
                             {"EDocuments/UBS/doc.pdf", treeTestPdfWithIban(z)}}
            << QStringList{"account_directory_is_not_not_a_directory"}
            << QStringList{"Downloads/UBS/" + u + "/keep.sta",      "Downloads/ZKB/" + z + "/s.sta",
                           "Downloads/ZKB/" + z + "/z.sta",         "EDocuments/ZKB/" + z + "/doc.pdf",
                           "Unplaced_Files/Downloads/UBS/keep.sta", "Unplaced_Files/Downloads/UBS/readme.txt"}
            << 0;
        // The last file has the very name of the bank folder it belongs in. It must be moved out
        // of the way before Downloads/UBS can become a folder, and it ends up inside that folder
        // as Downloads/UBS/<IBAN>/UBS.
        QTest::newRow("stray files directly below Downloads")
            << TreeTestFiles{{"Downloads/s.sta", zkbStatement},
                             {"Downloads/notes.txt", "notes"},
                             {"Downloads/UBS", ubsStatement}}
            << QStringList{"account_directories_is_not_found_with_error",
                           "bank_directory_is_not_found_in_zolvan"}
            << QStringList{"Downloads/UBS/" + u + "/UBS", "Downloads/ZKB/" + z + "/s.sta",
                           "Unplaced_Files/Downloads/notes.txt"}
            << 0;
        // With no valid bank code to go by, the IBAN of each account folder selects the bank, so
        // one folder is split between UBS and ZKB. What names no account is set aside below its
        // old path.
        QTest::newRow("folder of no bank")
            << TreeTestFiles{{"Downloads/Old/" + u + "/a.sta", "a"},
                             {"Downloads/Old/" + z + "/b.sta", "b"},
                             {"Downloads/Old/misc.txt", "misc"},
                             {"Downloads/Old/other/c.txt", "c"}}
            << QStringList{"account_directory_is_not_iban", "account_directory_is_not_not_a_directory",
                           "bank_directory_is_not_found_in_zolvan"}
            << QStringList{"Downloads/UBS/" + u + "/a.sta", "Downloads/ZKB/" + z + "/b.sta",
                           "Unplaced_Files/Downloads/Old/misc.txt",
                           "Unplaced_Files/Downloads/Old/other/c.txt"}
            << 0;
        // The :25: fields contain "../../../etc" and "UBS/../.." in place of an account. Neither
        // text may become part of a target path, so both files are set aside under their own
        // names.
        QTest::newRow("names from files are never paths")
            << TreeTestFiles{{"Downloads/UBS/evil.sta", treeTestStatement(QStringLiteral("../../../etc"))},
                             {"Downloads/UBS/evil2.sta", treeTestStatement(QStringLiteral("UBS/../.."))}}
            << QStringList{"account_directory_is_not_not_a_directory"}
            << QStringList{"Unplaced_Files/Downloads/UBS/evil.sta", "Unplaced_Files/Downloads/UBS/evil2.sta"}
            << 0;
    }

    void repairsToSoundTree()
    {
        QFETCH(TreeTestFiles, before);
        QFETCH(QStringList, kinds);
        QFETCH(QStringList, after);
        QFETCH(int, copiesDropped);
        // The rows are written in an order that is easy to read, while treeTestFiles() returns a
        // sorted list.
        after.sort();
        treeTestMake(before);
        // Counted before the repair for the balance at the end. Comparing names alone would not
        // show whether a file missing from a row's list was lost by mistake.
        const qsizetype filesBefore = treeTestFiles().size();

        QList<DataTreeProblem> problems;
        QVERIFY(!databaseFolderProblems(&problems));
        QCOMPARE(treeTestKinds(problems), kinds);

        // An empty result means that no step failed. It does not prove the tree is in order, so
        // the full check is run once more below.
        const DataTreeRepairErrors errors = repairDatabaseFolders(problems);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.keys().join(", ")));
        QList<DataTreeProblem> remaining;
        QVERIFY2(databaseFolderProblems(&remaining), qPrintable(treeTestKinds(remaining).join(", ")));

        const QStringList filesAfter = treeTestFiles();
        QCOMPARE(filesAfter, after);
        // Files left plus identical copies dropped must equal the files at the start. For the row
        // with the old bank code beside the current one that is 5 + 1 = 6.
        QCOMPARE(filesAfter.size() + copiesDropped, filesBefore);
        // Nothing was left outside the trees either (a temporary name, a stray copy).
        const QStringList topLevel =
            QDir(currentDatabasePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        // Folders are included here, so an empty one left at the top level is noticed too, which
        // the list of files cannot show.
        for (const QString& name : topLevel)
            QVERIFY2(QStringList({"Downloads", "EDocuments", "Unplaced_Files", "ErrorsReporting",
                                  "ErrorsReporting.guard", "Last_Five_Payments_Uploads"})
                         .contains(name),
                     qPrintable(name));
    }

    void unplacedItemsAreListedInTheErrorLog()
    {
        treeTestMake({{"Downloads/UBS/readme-unplaced.txt", "notes"}});
        QList<DataTreeProblem> problems;
        QVERIFY(!databaseFolderProblems(&problems));
        QVERIFY(repairDatabaseFolders(problems).isEmpty());
        // The entry must name the new place below Unplaced_Files, so the user can find the item
        // again from the log.
        const QString log = ZVNErrorsReporting::sharedErrorsReporting().allReportsForHelpDesk();
        QVERIFY2(log.contains(QStringLiteral("Unplaced_Files/Downloads/UBS/readme-unplaced.txt")),
                 qPrintable(log.right(600)));
    }

    void oldUploadFoldersAreCleanedUp()
    {
        TreeTestFiles files{{"Downloads/", {}}, {"DTA_EZAG_Uploads/x.dta", "x"}, {"PAIN001/other.xml", "o"}};
        for (int i = 1; i <= 7; ++i)
            files.append({QStringLiteral("PAIN001/LastFivePain001Files/A-%1.xml").arg(i), QByteArray("p")});
        files.append({QStringLiteral("PAIN001/LastFivePain001Files/B-1.xml"), QByteArray("p")});
        treeTestMake(files);
        // The clean-up is part of the check itself and needs no repair. It does not count as a
        // problem, so the result is true, and the list may be left out by passing a null pointer.
        QVERIFY(databaseFolderProblems(nullptr));
        QVERIFY(!QFileInfo::exists(currentDatabasePath() + QStringLiteral("/PAIN001")));
        QVERIFY(!QFileInfo::exists(currentDatabasePath() + QStringLiteral("/DTA_EZAG_Uploads")));
        // Eight files were in the old folder. The first five in name order are kept, A-1 to A-5,
        // while A-6, A-7 and B-1 go with the folder.
        QCOMPARE(QDir(lastFivePaymentsUploadsFolderPath()).entryList(QDir::Files),
                 (QStringList{"A-1.xml", "A-2.xml", "A-3.xml", "A-4.xml", "A-5.xml"}));
    }

    // An old upload folder's name that is a link to a folder outside the database: the link goes, and
    // nothing outside is moved or deleted.
    void oldUploadFoldersAsLinksLeaveTheOutsideAlone_data()
    {
        QTest::addColumn<QString>("link");
        QTest::newRow("PAIN001") << "PAIN001";
        QTest::newRow("its last five") << "PAIN001/LastFivePain001Files";
        QTest::newRow("DTA_EZAG_Uploads") << "DTA_EZAG_Uploads";
    }
    void oldUploadFoldersAsLinksLeaveTheOutsideAlone()
    {
        QFETCH(QString, link);
        QTemporaryDir outside;
        // A-1.xml looks just like an upload copy, so it would be carried into the database if the
        // link were followed.
        const QStringList outsideFiles{QStringLiteral("A-1.xml"), QStringLiteral("x.dta")};
        for (const QString& name : outsideFiles) {
            QFile file(outside.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("keep") == 4);
        }
        TreeTestFiles files{{"Downloads/", {}}};
        // For the row with a slash, PAIN001 has to exist as a real folder before a link can be
        // made inside it.
        if (link.contains(u'/'))
            files.append({QStringLiteral("PAIN001/other.xml"), QByteArray("o")});
        treeTestMake(files);
        const QString linkPath = currentDatabasePath() + QLatin1Char('/') + link;
        QVERIFY(QFile::link(outside.path(), linkPath));
        QVERIFY(databaseFolderProblems(nullptr));
        // This asks about the link itself. QFileInfo::exists() follows links and would instead
        // answer for the folder outside.
        QVERIFY(!QFileInfo(linkPath).isSymLink());
        QCOMPARE(QDir(outside.path()).entryList(QDir::Files), outsideFiles);
        QVERIFY(QDir(lastFivePaymentsUploadsFolderPath()).entryList(QDir::Files).isEmpty());
    }

    // Links in the trees are never entered by the check or the repair: a link where a folder belongs is set
    // aside as a link (kept in the folder of unplaced files), a file behind a link is not read to find its
    // account, nothing is made, moved or renamed outside the database, and no link is left in the trees.
    void linksInTheTreesLeaveTheOutsideAlone_data()
    {
        QTest::addColumn<TreeTestFiles>("before");
        QTest::addColumn<TreeTestFiles>("outsideFiles");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("after");

        const QString u = treeTestUbs;
        const QString z = treeTestZkb;
        // The repair has to put s.sta into Downloads/UBS, but that name is taken by a link. The
        // link must be moved away and a real folder made in its place, or the statement would land
        // outside.
        QTest::newRow("bank folder is a link, a statement of that bank beside it")
            << TreeTestFiles{{"Downloads/s.sta", treeTestStatement(u)}} << TreeTestFiles{{"x.sta", "outside"}}
            << "Downloads/UBS"
            << "" << QStringList{"Downloads/UBS/" + u + "/s.sta"};
        // The folder outside contains "ubs" in lower case, which the repair would rename if it
        // went through the link. The snapshot would show that change.
        QTest::newRow("Downloads is a link")
            << TreeTestFiles{{"EDocuments/", {}}}
            << TreeTestFiles{{"ubs/" + u + "/a.sta", treeTestStatement(u)}} << "Downloads"
            << "" << QStringList();
        // The PDF outside names a ZKB account, so a repair that entered the link would find a
        // loose document and move it.
        QTest::newRow("EDocuments is a link")
            << TreeTestFiles{{"Downloads/", {}}} << TreeTestFiles{{"doc.pdf", treeTestPdfWithIban(z)}}
            << "EDocuments"
            << "" << QStringList();
        // Here the link leads to a file. Read through the link, the statement would send it to
        // ZKB, so finding it in the folder of unplaced files shows that its contents were not
        // used.
        QTest::newRow("statement behind a link in a bank folder")
            << TreeTestFiles{{"Downloads/UBS/" + u + "/a.sta", "a"}}
            << TreeTestFiles{{"z.sta", treeTestStatement(z)}} << "Downloads/UBS/linked.sta"
            << "z.sta"
            << QStringList{"Downloads/UBS/" + u + "/a.sta", "Unplaced_Files/Downloads/UBS/linked.sta"};
    }
    void linksInTheTreesLeaveTheOutsideAlone()
    {
        QFETCH(TreeTestFiles, before);
        QFETCH(TreeTestFiles, outsideFiles);
        QFETCH(QString, link);
        QFETCH(QString, target);
        QFETCH(QStringList, after);
        QTemporaryDir outside;
        for (const auto& [relative, content] : outsideFiles) {
            QVERIFY(QDir().mkpath(QFileInfo(outside.filePath(relative)).path()));
            QFile file(outside.filePath(relative));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
        }
        // Taken before the link exists, so what happens through the link later appears as a
        // difference.
        const QStringList outsideBefore = treeTestSnapshot(outside.path());
        treeTestMake(before);
        const QString linkPath = currentDatabasePath() + QLatin1Char('/') + link;
        QVERIFY(QDir().mkpath(QFileInfo(linkPath).path()));
        QVERIFY(QFile::link(outside.filePath(target), linkPath));

        QList<DataTreeProblem> problems;
        QVERIFY(!databaseFolderProblems(&problems));
        const DataTreeRepairErrors errors = repairDatabaseFolders(problems);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.keys().join(", ")));
        QList<DataTreeProblem> remaining;
        QVERIFY2(databaseFolderProblems(&remaining), qPrintable(treeTestKinds(remaining).join(", ")));

        QCOMPARE(treeTestSnapshot(outside.path()), outsideBefore);
        // The link itself is kept aside, pointing where it did; none is left where folders belong.
        const QString relative = QStringLiteral("Unplaced_Files/") + link;
        QCOMPARE(treeTestLinks(currentDatabasePath()), QStringList{relative});
        QCOMPARE(QFileInfo(currentDatabasePath() + QLatin1Char('/') + relative).symLinkTarget(),
                 QFileInfo(outside.filePath(target)).absoluteFilePath());
        QStringList files = treeTestFiles();
        // treeTestFiles() lists a link to a file but not a link to a folder. The link has been
        // checked just above, so it is removed from both lists and the comparison holds for both
        // sorts.
        files.removeAll(QStringLiteral("Unplaced_Files/") + link);
        after.removeAll(QStringLiteral("Unplaced_Files/") + link);
        QCOMPARE(files, after);
    }

    // The folders the program writes into are made inside the database only: a link on the way (the
    // bank's folder, "Downloads", a top folder) gives no folder, and nothing is made or removed where it
    // points.
    void foldersAreMadeInsideTheDatabaseOnly_data()
    {
        // The second column selects the branch in the test below, that is, which function is asked
        // for a folder while the link is in its way.
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("folder");
        QTest::newRow("bank folder") << "Downloads/UBS"
                                     << "account downloads";
        QTest::newRow("Downloads") << "Downloads"
                                   << "account downloads";
        QTest::newRow("e-documents bank folder") << "EDocuments/ZKB"
                                                 << "account e-documents";
        QTest::newRow("Temporary_Downloads") << "Temporary_Downloads"
                                             << "temporary downloads";
        QTest::newRow("Last_Five_Payments_Uploads") << "Last_Five_Payments_Uploads"
                                                    << "last five";
        QTest::newRow("cache of discarded downloads") << "Downloads_cached/UBS"
                                                      << "cache";
    }
    void foldersAreMadeInsideTheDatabaseOnly()
    {
        QFETCH(QString, link);
        QFETCH(QString, folder);
        TreeTestRules rules;
        AccountRulesProvider::install(&rules);
        // Runs on each return, including one from a failed QVERIFY. It is declared after the rules
        // and so runs before they are destroyed, which leaves no pointer to a dead object
        // installed.
        const auto uninstall = qScopeGuard([] { AccountRulesProvider::install(nullptr); });
        QTemporaryDir outside;
        // The second file makes a folder named like the UBS account exist behind the link. Code
        // that followed the link would find that folder ready to use or to delete.
        for (const QString& name : {QStringLiteral("keep.txt"), treeTestUbs + QStringLiteral("/keep.txt")}) {
            QVERIFY(QDir().mkpath(QFileInfo(outside.filePath(name)).path()));
            QFile file(outside.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("keep") == 4);
        }
        const QStringList outsideBefore = treeTestSnapshot(outside.path());
        const QString linkPath = currentDatabasePath() + QLatin1Char('/') + link;
        QVERIFY(QDir().mkpath(QFileInfo(linkPath).path()));
        QVERIFY(QFile::link(outside.path(), linkPath));

        // Stays null in the cache branch, which asks for no folder. In the other branches a null
        // string means that none was given out.
        QString made;
        if (folder == QLatin1String("account downloads")) {
            made = accountDownloadsFolderPath(QStringLiteral("UBS"), QStringLiteral("230-123456.01"));
            QVERIFY(bankDownloadsFolderPath(QStringLiteral("UBS"), true).isNull());
        } else if (folder == QLatin1String("account e-documents")) {
            made = eDocumentsAccountFolderPath(QStringLiteral("ZKB"), treeTestZkb);
        } else if (folder == QLatin1String("temporary downloads")) {
            made = temporaryDownloadsFolderPath();
            // Removal must delete the link and not the contents of its target. The final snapshot
            // shows that the files outside are still there.
            removeTemporaryDownloadsFolder();
            QVERIFY(!QFileInfo(linkPath).isSymLink()); // the link went, as a link
        } else if (folder == QLatin1String("cache")) {
            // Dropping the account's cached copy deletes nothing where the link points.
            ZVNError error;
            // The account folder to be dropped does exist behind the link, so the false result
            // comes from refusing the link and not from finding nothing.
            QVERIFY(!ZVNSharedBankEntries::removeFromCacheFilesForBankAccount(QStringLiteral("UBS"),
                                                                              treeTestUbs, &error));
            QVERIFY(!ZVNSharedBankEntries::areAbstractsCachedForAccount(treeTestUbs));
        } else {
            made = lastFivePaymentsUploadsFolderPath();
        }
        QVERIFY2(made.isNull(), qPrintable(made));
        QCOMPARE(treeTestSnapshot(outside.path()), outsideBefore);
    }

    // The last files of the old upload folder: an item that is a link is no upload copy and is not moved
    // in; when their new folder cannot be had inside the database, the old folder stays for a later start.
    void oldUploadLinksStayOutOfTheDatabase()
    {
        QTemporaryDir outside;
        {
            QFile file(outside.filePath(QStringLiteral("A-2.xml")));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("outside") == 7);
        }
        const QStringList outsideBefore = treeTestSnapshot(outside.path());
        treeTestMake({{"Downloads/", {}},
                      {"PAIN001/LastFivePain001Files/A-1.xml", "1"},
                      {"PAIN001/LastFivePain001Files/A-3.xml", "3"}});
        // The link lies between two real copies in name order, so the move has to pass over it and
        // still take A-3.xml afterwards.
        QVERIFY(QFile::link(outside.filePath(QStringLiteral("A-2.xml")),
                            currentDatabasePath() + QStringLiteral("/PAIN001/LastFivePain001Files/A-2.xml")));
        QVERIFY(databaseFolderProblems(nullptr));
        // AllEntries is used so that a link or folder carried in by mistake would be listed beside
        // the two files.
        QCOMPARE(QDir(lastFivePaymentsUploadsFolderPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 (QStringList{"A-1.xml", "A-3.xml"}));
        QCOMPARE(treeTestLinks(currentDatabasePath()), QStringList());
        QCOMPARE(treeTestSnapshot(outside.path()), outsideBefore);

        // Their new folder is a link: nothing goes out, and the old folder keeps them.
        QDir(lastFivePaymentsUploadsFolderPath()).removeRecursively();
        // The first check removed the old upload folder, so it is made again with one new file for
        // the second half of the test.
        treeTestMake({{"PAIN001/LastFivePain001Files/A-4.xml", "4"}});
        QVERIFY(QFile::link(outside.path(),
                            currentDatabasePath() + QStringLiteral("/Last_Five_Payments_Uploads")));
        // Having no place for the copies is not reported as a problem of the trees. The result is
        // still true, and only the old folder staying behind shows that nothing was moved.
        QVERIFY(databaseFolderProblems(nullptr));
        QCOMPARE(treeTestSnapshot(outside.path()), outsideBefore);
        QVERIFY(QFileInfo::exists(currentDatabasePath() +
                                  QStringLiteral("/PAIN001/LastFivePain001Files/A-4.xml")));
    }

    // Where unplaced items go is a link: the item stays where it is (reported), nothing goes outside.
    void unplacedItemsAreNotSetAsideThroughALink()
    {
        QTemporaryDir outside;
        const QStringList outsideBefore = treeTestSnapshot(outside.path());
        treeTestMake({{"Downloads/UBS/readme.txt", "notes"}});
        QVERIFY(QFile::link(outside.path(), currentDatabasePath() + QStringLiteral("/Unplaced_Files")));
        QList<DataTreeProblem> problems;
        QVERIFY(!databaseFolderProblems(&problems));
        // The repair has to return an error here. An empty result would tell the caller that
        // readme.txt had been dealt with.
        QVERIFY(!repairDatabaseFolders(problems).isEmpty());
        QCOMPARE(treeTestSnapshot(outside.path()), outsideBefore);
        QVERIFY(QFileInfo::exists(currentDatabasePath() + QStringLiteral("/Downloads/UBS/readme.txt")));
    }

    void repairSteps()
    {
        const QString downloads = currentDatabasePath() + QStringLiteral("/Downloads");
        QVERIFY(QDir().mkpath(downloads + QStringLiteral("/ubs")));
        // The names differ only in case. A file system that ignores case treats them as the same
        // entry, so the rename goes through a third name. The single entry found below shows that
        // this name is gone again.
        QVERIFY(
            renameViaTemporaryName(downloads + QStringLiteral("/ubs"), downloads + QStringLiteral("/UBS")));
        QCOMPARE(QDir(downloads).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"UBS"});

        ZVNError error;
        // The two refusals have different codes: 1004 when no folder is given, 1005 when the
        // folder's name, here UBS, is not a replaced bank code.
        QVERIFY(!mergeDeprecatedBankFolder(QString(), &error));
        QCOMPARE(error.code(), 1004);
        QVERIFY(!mergeDeprecatedBankFolder(downloads + QStringLiteral("/UBS"), &error));
        QCOMPARE(error.code(), 1005);

        DataTreeRepairErrors errors;
        fixFolderNameCase(downloads, QString(), QStringLiteral("downloads_directory_is_wrong_case"), &errors);
        // The error is stored under the kind passed in, so a caller can tell from the key which
        // sort of repair failed.
        QCOMPARE(errors.value(QStringLiteral("downloads_directory_is_wrong_case")).code(), 1000);

        // The path need not exist, since UBS/x was not created. DownloadsX begins with the same
        // letters as Downloads, so the comparison has to end at a separator.
        QVERIFY(isInDownloadsFolder(downloads + QStringLiteral("/UBS/x")));
        QVERIFY(!isInDownloadsFolder(currentDatabasePath() + QStringLiteral("/DownloadsX/UBS")));
        // A bank code for a folder is one of the codes the check accepts, nothing else.
        QVERIFY(
            !mergeFolderIntoSibling(downloads + QStringLiteral("/UBS"), QStringLiteral(".."), {treeTestUbs}));
        QVERIFY(!mergeFolderIntoSibling(downloads + QStringLiteral("/UBS"), QStringLiteral("NOBANK"),
                                        {treeTestUbs}));
    }

    // The repair runs on a worker behind the wait panel and announces its end on the main thread.
    void rebuildPostsNotification()
    {
        // Three levels are wrong at once: the top folder, the bank folder and the IBAN are all in
        // lower case. The repair has to follow each renamed folder to reach the next one.
        treeTestMake({{"downloads/ubs/" + treeTestUbs.toLower() + "/a.sta", "a"}});
        QStringList panelMessages;
        setDataTreeWaitPanelStarter([&panelMessages](const QString& message) { panelMessages << message; });
        QList<Notification> received;
        QObject context;
        NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("ZVNDatabaseHasBeenRebuiltNotification"), nullptr, &context,
            [&received](const Notification& n) { received << n; });
        QList<DataTreeProblem> problems;
        QVERIFY(!databaseFolderProblems(&problems));
        rebuildDatabaseFolders(problems);
        // Checked before the event loop runs again, so the panel must have been started within the
        // call and not later from the worker.
        QCOMPARE(panelMessages.size(), 1);
        QVERIFY(!panelMessages.first().isEmpty());
        // The text must be the translated message. Getting the key itself back would mean that it
        // was not found in the string table.
        QVERIFY(panelMessages.first() != QLatin1String("rebuildingDatabaseMessage"));
        // The macro keeps the event loop running while it waits. Without that the notification
        // could not be delivered on this thread, and blocking here would wait in vain.
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 20000);
        QVERIFY(received.first().userInfo.value(dataTreeRebuiltErrorsKey()).toMap().isEmpty());
        QVERIFY(databaseFolderProblems(nullptr));
        QCOMPARE(treeTestFiles(), QStringList{"Downloads/UBS/" + treeTestUbs + "/a.sta"});
    }

    // A tree the repair cannot set right (the folder of unplaced files is blocked by a file, so an account
    // folder of no known account can be put nowhere) stays broken after the second repair: the user is
    // told, and the errors are written to the desktop file, before start-up goes on.
    void repairFailingTwiceTellsTheUser()
    {
        // The folder's name, its file and the registry give no account, so it can only be set
        // aside. The plain file named Unplaced_Files prevents that folder from being created, and
        // a second attempt meets the same obstacle.
        treeTestMake({{"Downloads/UBS/not-an-account/note.txt", "no account in here"},
                      {"Unplaced_Files", "a file where the folder belongs"}});
        const QString report = desktopPathForFileName(QStringLiteral("DatabaseRebuildingErrors.txt"));
        // A report from an earlier run would make the later checks pass without a new one having
        // been written.
        QFile::remove(report);
        TreeTestHost host;
        ZVNDocumentHost::install(&host);
        // Removes the host on each way out and before it is destroyed, because only its address
        // was installed.
        const auto uninstall = qScopeGuard([] { ZVNDocumentHost::install(nullptr); });
        QList<Notification> received;
        bool reportWrittenFirst = false;
        QObject context;
        NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("ZVNDatabaseHasBeenRebuiltNotification"), nullptr, &context,
            [&received, &reportWrittenFirst, &report](const Notification& n) {
                // The file is looked for inside the handler because the order matters. Checked
                // after the wait, it would exist even if it had been written too late.
                received << n;
                // The errors are on the desktop by the time start-up goes on.
                reportWrittenFirst = QFileInfo::exists(report);
            });
        QList<DataTreeProblem> problems;
        QVERIFY(!databaseFolderProblems(&problems));
        rebuildDatabaseFolders(problems);
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 20000);
        // Gives a further notification time to arrive. The repair runs twice, but its end must be
        // announced only once.
        QTest::qWait(50);
        QCOMPARE(received.size(), 1);
        // The errors are keyed by kind of problem, the same names the check reports.
        const QVariantMap errors = received.first().userInfo.value(dataTreeRebuiltErrorsKey()).toMap();
        QVERIFY(errors.contains(QStringLiteral("account_directory_is_not_iban")));
        QVERIFY(reportWrittenFirst);

        QFile file(report);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(report));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY(text.startsWith(QStringLiteral("Errors rebuilding the Zolvan+ database | ")));
        QVERIFY(text.contains(QStringLiteral("account_directory_is_not_iban\n\n")));
        QVERIFY(text.contains(QStringLiteral("\n---\n\n")));
        // Two failed repairs lead to a single alert, so the user is told once about the final
        // result.
        QCOMPARE(host.alerts.size(), 1);
        QCOMPARE(host.alerts.first().first, localizedAlertString(QStringLiteral("354a")));
        QVERIFY(host.alerts.first().first != QLatin1String("354a"));
        // The message contains a placeholder that is filled with the path of the report, so the
        // user learns where to find it.
        QCOMPARE(host.alerts.first().second, localizedAlertString(QStringLiteral("354b")).arg(report));
        // Nothing of the user's was lost on the way.
        QVERIFY(QFileInfo::exists(currentDatabasePath() +
                                  QStringLiteral("/Downloads/UBS/not-an-account/note.txt")));
        // The report lies on the desktop, while cleanup() clears only the database folder, so it
        // has to be deleted here.
        QFile::remove(report);
    }
};

ZV_TEST_CLASS(TestDataTreeCheck)
#include "tst_DataTreeCheck.moc"
