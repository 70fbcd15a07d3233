// Deleting and rebuilding e-documents: single records to the Trash, an account's records and folder, refusals
// for unknown banks and accounts, the rebuild's cache and its restore; and the request dates with their
// property list (re-read with python3's plistlib).
#include "TestMain.h"

#include "binder/ZVNData.h"
#include "database/ZVNDatesForRequestsForEDocuments.h"
#include "database/ZVNEDocumentsManager.h"
#include "foundation/PathUtilities.h"
#include "foundation/ZVNError.h"
#include "foundation/ZVNErrorsReporting.h"
#include "model/MyAccount.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

namespace {

// Both values do double duty: as the IBAN of an account in the binder and as the account folder
// name in a record. The two must stay equal, or the calls that take an IBAN would not lead to the
// records filed here.
const QString edocDelIban = QStringLiteral("CH9300762011623852957");
const QString edocDelOtherIban = QStringLiteral("CH5604835012345678009");

// Gives the manager the accounts it may act on. An IBAN outside these two counts as unknown, which
// unknownBankOrAccountDeletesNothing relies on.
std::shared_ptr<ZVNData> edocDelBinder()
{
    auto data = std::make_shared<ZVNData>();
    QList<std::shared_ptr<MyAccount>> accounts;
    for (const auto& [iban, clearing] :
         {std::pair{edocDelIban, "762"}, std::pair{edocDelOtherIban, "4835"}}) {
        auto account = MyAccount::create();
        account->setMyAccountName(iban.right(4));
        account->setMyClearing(QString::fromLatin1(clearing));
        account->setMyIBAN(iban);
        accounts << account;
    }
    // The list is filled before it is indexed, because the index is built from that same list;
    // accounts put in afterwards would be missing from it.
    data->allMyAccounts() = accounts;
    data->indexMyAccounts(data->allMyAccounts());
    return data;
}

// A record with its PDF written into the store.
ZVNEDocumentPtr edocDelAdd(ZVNEDocumentsManager& store, const QString& id, const QString& account,
                           const QString& bank = QStringLiteral("UBS"))
{
    auto record = std::make_shared<ZVNEDocument>();
    record->setBank(bank);
    record->setAccountForBankConnectionAsDirectory(account);
    record->setFile(id + QStringLiteral(".pdf"));
    // 1 March 2024 puts every record made here in year "2024" and quarter "Q1"; together with type
    // 3 below, that is what the narrow queries in the tests ask for.
    record->setDate(QDateTime(QDate(2024, 3, 1), QTime(9, 0)));
    record->setType(3);
    record->setUniqueIDFromBank(id);
    // The id is part of the bytes, so records with different ids have different files. A refused
    // write gives null, which the callers check before they use the record.
    if (!store.addEDocumentPdfData(record, "%PDF-1.4 " + id.toUtf8()))
        return nullptr;
    // The caller gets the very object the store was given. Deletions need that object: an equal
    // copy is not accepted, as deletingOneRecordForgetsItsIdAndMovesItsPdf shows.
    return record;
}

// Spells the layout out by hand instead of asking a record, so the tests also notice a change of
// layout. File B1.pdf of an account lies at EDocuments/bank/account/B1.pdf below the database
// folder.
QString edocDelFolder(const QString& bank, const QString& account)
{
    return currentDatabasePath() + QStringLiteral("/EDocuments/") + bank + QLatin1Char('/') + account;
}

// Same bank and account levels as edocDelFolder, under the separate root where a rebuild keeps the
// PDFs until the restore.
QString edocDelCache(const QString& bank, const QString& account)
{
    return currentDatabasePath() + QStringLiteral("/EDocuments_cached/") + bank + QLatin1Char('/') + account;
}

} // namespace

// Each test builds its own store on an emptied database folder, then compares up to three things
// that must agree: the records in memory, the PDFs on disk, and the saved file as a new manager
// reads it.
class tst_EDocumentsDeletion : public QObject
{
    Q_OBJECT

private:
    std::shared_ptr<ZVNData> binder_;

private slots:
    // Qt Test runs this before every test function and every data row, so the five rows of
    // unknownBankOrAccountDeletesNothing each start from an empty folder too.
    void init()
    {
        QDir(currentDatabasePath()).removeRecursively();
        QVERIFY(QDir().mkpath(currentDatabasePath()));
        binder_ = edocDelBinder();
        // The lambda captures this local shared pointer by value, so the raw pointer it hands out
        // stays valid for as long as the provider is installed, even if binder_ is replaced.
        auto data = binder_;
        ZVNEDocumentsManager::setCurrentDataProvider([data] { return data.get(); });
    }
    // Runs after a failed test as well, so the next one does not start with this binder still
    // installed.
    void cleanup() { ZVNEDocumentsManager::setCurrentDataProvider({}); }

    void deletingOneRecordForgetsItsIdAndMovesItsPdf()
    {
        ZVNEDocumentsManager store;
        auto gone = edocDelAdd(store, QStringLiteral("D1"), edocDelIban);
        auto kept = edocDelAdd(store, QStringLiteral("D2"), edocDelIban);
        QVERIFY(gone && kept);
        // Taken while the record is still in the store, so the check after the deletion looks at
        // the place where the PDF really was.
        const QString path = gone->pdfPath();
        store.deleteEDocuments({gone});
        QVERIFY(!QFileInfo::exists(path));
        QVERIFY(QFileInfo::exists(kept->pdfPath()));
        QVERIFY(!store.doesEDocumentExistForBankID(QStringLiteral("D1")));
        // D1 and D2 share account, date and type, so both the wide query and the narrow one below
        // must drop from 2 to 1. A record left behind in one index would show here.
        QCOMPARE(store.eDocumentsForBankAccountYearQuarterType("UBS", edocDelIban, "all", "all", 100).size(),
                 1);
        QCOMPARE(store.eDocumentsForBankAccountYearQuarterType("UBS", edocDelIban, "2024", "Q1", 3).size(),
                 1);

        // A record the store does not hold (a copy of the same id) deletes nothing.
        auto copy = std::make_shared<ZVNEDocument>(*kept);
        store.deleteEDocument(copy);
        QVERIFY(store.eDocumentForUniqueID(QStringLiteral("D2")));
        QVERIFY(QFileInfo::exists(kept->pdfPath()));
    }

    // What a start right after a deletion finds (as after a kill there): the file no longer lists the
    // deleted records before their PDFs leave, for one record, several, and an account's whole folder;
    // every record still listed has its PDF. A save that fails keeps the PDF until one succeeds.
    void deletionSavesBeforeThePdfsGo()
    {
        ZVNEDocumentsManager store;
        const QString path = currentDatabasePath() + QStringLiteral("/SharedEDocuments");
        store.setPath(path);
        QList<ZVNEDocumentPtr> records;
        for (const char* id : {"S1", "S2", "S3", "S4", "S5"})
            records << edocDelAdd(store, QString::fromLatin1(id), edocDelIban);
        const auto other = edocDelAdd(store, QStringLiteral("O1"), edocDelOtherIban, QStringLiteral("ZKB"));
        // A failed edocDelAdd leaves a null in the list; this stops the test before the at() calls
        // below dereference it.
        QVERIFY(!records.contains(nullptr) && other);
        QVERIFY(store.save());
        // Plays a fresh start: a new manager reads the file at path, whatever path the store has
        // at that moment. An empty string means agreement; otherwise the text names the record
        // without a PDF or lists the ids found, so a failing QCOMPARE prints the reason. The
        // expected ids must be given sorted, because the found ones are.
        const auto startFinds = [&](const QStringList& ids) {
            const auto reread = ZVNEDocumentsManager::loadedEDocumentsManager(path);
            QStringList listed;
            for (const auto& [id, record] : reread->eDocuments()) {
                listed << id;
                if (!QFileInfo::exists(record->pdfPath()))
                    return QStringLiteral("%1 is listed without its PDF").arg(id);
            }
            listed.sort();
            return listed == ids ? QString() : listed.join(QLatin1Char(' '));
        };
        const QString firstPdf = records.at(0)->pdfPath();
        store.deleteEDocument(records.at(0));
        QCOMPARE(startFinds({"O1", "S2", "S3", "S4", "S5"}), QString());
        QVERIFY(!QFileInfo::exists(firstPdf));

        store.deleteEDocuments({records.at(1), records.at(2)});
        QCOMPARE(startFinds({"O1", "S4", "S5"}), QString());
        QVERIFY(!QFileInfo::exists(records.at(1)->pdfPath()));

        // The save fails (the store's folder is a file): the PDF stays until a save succeeds.
        const QString blocked = currentDatabasePath() + QStringLiteral("/blocked");
        // A plain file takes the name the folder would need, so nothing can be created beneath it.
        // Unlike withdrawn write permission, this also stops a test run as root.
        QFile file(blocked);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        store.setPath(blocked + QStringLiteral("/SharedEDocuments"));
        const QString fourthPdf = records.at(3)->pdfPath();
        // S4 leaves the records in memory, but the file at path still lists it. Removing its PDF
        // now would leave a listed record without one after a restart.
        store.deleteEDocuments({records.at(3)});
        QVERIFY(QFileInfo::exists(fourthPdf));
        store.setPath(path);
        // The pending removal outlives the change of path: this save writes O1 and S5, and the PDF
        // of S4 goes after it.
        QVERIFY(store.save());
        QVERIFY(!QFileInfo::exists(fourthPdf));
        QCOMPARE(startFinds({"O1", "S5"}), QString());

        // A whole account: its folder goes only with the file saved without its records.
        QVERIFY(store.deleteAllEDocumentsForAccount(edocDelIban));
        QCOMPARE(startFinds({"O1"}), QString());
        QVERIFY(!QFileInfo::exists(records.at(4)->pdfPath()));
    }

    void deletingAnAccountKeepsTheOthers()
    {
        ZVNEDocumentsManager store;
        QVERIFY(edocDelAdd(store, QStringLiteral("A1"), edocDelIban));
        QVERIFY(edocDelAdd(store, QStringLiteral("B1"), edocDelOtherIban, QStringLiteral("ZKB")));
        // Asks for an id the store does not have. The same question after the deletion must get
        // the same answer, so asking must not make an id count as present.
        QVERIFY(!store.doesEDocumentExistForBankID(QStringLiteral("ASKED")));
        // The ids not to download are kept per IBAN. Deleting the account takes NO-A with it and
        // must leave NO-B, which belongs to the other account.
        store.toEDocumentsNotToDownloadAddIBANForBankID(edocDelOtherIban, QStringLiteral("NO-B"));
        store.toEDocumentsNotToDownloadAddIBANForBankID(edocDelIban, QStringLiteral("NO-A"));
        QVERIFY(store.deleteAllEDocumentsForAccount(edocDelIban));
        QVERIFY(!store.eDocumentForUniqueID(QStringLiteral("A1")));
        // QDir::isEmpty is also true for a folder that does not exist, so this holds whether the
        // folder was emptied or removed.
        QVERIFY(QDir(edocDelFolder("UBS", edocDelIban)).isEmpty());
        QVERIFY(store.doesEDocumentExistForBankID(QStringLiteral("B1")));
        QVERIFY(!store.doesEDocumentExistForBankID(QStringLiteral("ASKED")));
        QCOMPARE(store.allEDocumentsNotToDownload(), QStringList{QStringLiteral("NO-B")});
        QVERIFY(QFileInfo::exists(edocDelFolder("ZKB", edocDelOtherIban) + QStringLiteral("/B1.pdf")));
    }

    void unknownBankOrAccountDeletesNothing_data()
    {
        QTest::addColumn<QString>("bank");
        QTest::addColumn<QString>("account");
        // False in every row: an empty bank must be refused here, not read as "every bank". The
        // true case has its own test, emptyingTheWholeStoreTakesItsOwnCommand.
        QTest::addColumn<bool>("everything");
        QTest::newRow("no bank") << QString() << QString() << false;
        QTest::newRow("no bank, an account") << QString() << edocDelIban << false;
        // Joined into a path, this would be EDocuments/../account, a folder outside the
        // e-documents.
        QTest::newRow("bank climbs") << QStringLiteral("..") << edocDelIban << false;
        // Here the path would resolve to EDocuments itself, so removing "the account's folder"
        // would take every bank's PDFs.
        QTest::newRow("account climbs") << QStringLiteral("UBS") << QStringLiteral("..") << false;
        // Starts like an ordinary name but ends in the same place: bank/x/../.. steps out of x,
        // then out of the bank, and arrives at EDocuments.
        QTest::newRow("account with slash") << QStringLiteral("UBS") << QStringLiteral("x/../..") << false;
    }
    void unknownBankOrAccountDeletesNothing()
    {
        QFETCH(QString, bank);
        QFETCH(QString, account);
        QFETCH(bool, everything);
        ZVNEDocumentsManager store;
        auto record = edocDelAdd(store, QStringLiteral("K1"), edocDelIban);
        QVERIFY(record);
        QVERIFY(!store.deleteEDocumentsForBankAccountRemovePDFs(bank, account, true, everything));
        QVERIFY(store.eDocumentForUniqueID(QStringLiteral("K1")));
        QVERIFY(QFileInfo::exists(record->pdfPath()));

        ZVNError error;
        // Well formed as a folder name but not in the binder, so the refusal comes from the
        // account lookup and must fill in the error.
        QVERIFY(!store.deleteAllEDocumentsForAccount(QStringLiteral("CH0000000000000000000"), &error));
        QVERIFY(!error.isNull());
        QVERIFY(!store.deleteAllEDocumentsForAccount(QString()));
        QVERIFY(!store.cacheAndDeleteEDocumentsForIBAN(QStringLiteral("unknown")));
        QVERIFY(store.eDocumentForUniqueID(QStringLiteral("K1")));
        QVERIFY(QFileInfo::exists(record->pdfPath()));
    }

    void emptyingTheWholeStoreTakesItsOwnCommand()
    {
        ZVNEDocumentsManager store;
        QVERIFY(edocDelAdd(store, QStringLiteral("W1"), edocDelIban));
        // The same empty bank and account as in the refused "no bank" row; the last argument alone
        // makes the difference.
        QVERIFY(store.deleteEDocumentsForBankAccountRemovePDFs(QString(), QString(), true, true));
        QVERIFY(!store.hasEDocuments());
        QVERIFY(QDir(currentDatabasePath() + QStringLiteral("/EDocuments")).isEmpty());
    }

    void bulkDeletionOfAMissingFolderReportsAndStillRemovesTheRecords()
    {
        ZVNEDocumentsManager store;
        QVERIFY(edocDelAdd(store, QStringLiteral("M1"), edocDelIban));
        // With the folder gone beforehand, its removal cannot succeed. The call must still return
        // true and drop the records, since keeping them would list documents that have no PDF.
        QVERIFY(QDir(edocDelFolder("UBS", edocDelIban)).removeRecursively());
        QVERIFY(store.deleteEDocumentsForBankAccountRemovePDFs(QStringLiteral("UBS"), edocDelIban, true));
        QVERIFY(!store.hasEDocuments());
        // Matches part of the report's wording, so a change to that message in the manager has to
        // be made here too.
        QVERIFY(ZVNErrorsReporting::sharedErrorsReporting().lastReportForHelpDesk().contains(
            QStringLiteral("could not remove e-documents directory for account ") + edocDelIban));
    }

    void rebuildPutsBackWhatTheDownloadDidNotDeliver()
    {
        ZVNEDocumentsManager store;
        store.setPath(currentDatabasePath() + QStringLiteral("/SharedEDocuments"));
        for (const char* id : {"R1", "R2", "R3"})
            QVERIFY(edocDelAdd(store, QString::fromLatin1(id), edocDelIban));
        QVERIFY(edocDelAdd(store, QStringLiteral("O1"), edocDelOtherIban, QStringLiteral("ZKB")));
        // Records a request date so that the later comparison with initialDate() means something:
        // without it the date would be the initial one anyway, and a rebuild that forgot to reset
        // it would pass.
        store.addToDateForBankAccountFile(QStringLiteral("01.03.2024"), QStringLiteral("UBS"), edocDelIban,
                                          QStringLiteral("R1.pdf"));
        // The other account has a rebuild of its own in progress.
        QVERIFY(store.cacheAndDeleteEDocumentsForIBAN(edocDelOtherIban));

        ZVNError error;
        QVERIFY(store.cacheAndDeleteEDocumentsForIBAN(edocDelIban, &error));
        QVERIFY(store.areEDocumentsCachedForAccount(edocDelIban));
        QCOMPARE(store.cachedEDocumentsForAccount(edocDelIban).size(), 3);
        QVERIFY(!store.eDocumentForUniqueID(QStringLiteral("R1")));
        QVERIFY(QDir(edocDelFolder("UBS", edocDelIban)).isEmpty());
        QCOMPARE(QDir(edocDelCache("UBS", edocDelIban)).entryList(QDir::Files).size(), 3);
        // With the date back at the start, the next request covers the whole period again instead
        // of only the days after 01.03.2024.
        QCOMPARE(store.latestToDateForBankAccount(QStringLiteral("UBS"), edocDelIban), store.initialDate());
        // Saved with the cache: a restart between the two steps finds the rebuild.
        auto reread = ZVNEDocumentsManager::loadedEDocumentsManager(store.path());
        QVERIFY(reread && reread->areEDocumentsCachedForAccount(edocDelIban));

        // The download delivers R1 and R2 again (R2 with other bytes).
        QVERIFY(!store.doesEDocumentExistForBankID(QStringLiteral("R1")));
        QVERIFY(edocDelAdd(store, QStringLiteral("R1"), edocDelIban));
        QVERIFY(edocDelAdd(store, QStringLiteral("R2"), edocDelIban));
        store.restoreCachedEdocumentsForAccount(edocDelIban);
        QVERIFY(store.eDocumentForUniqueID(QStringLiteral("R3")));
        // Three, not five: R1 and R2 came from the download and their cached records must not be
        // added a second time, so R3 is the one put back.
        QCOMPARE(store.eDocumentsForBankAccountYearQuarterType("UBS", edocDelIban, "all", "all", 100).size(),
                 3);
        QVERIFY(QFileInfo::exists(edocDelFolder("UBS", edocDelIban) + QStringLiteral("/R3.pdf")));
        QVERIFY(!store.areEDocumentsCachedForAccount(edocDelIban));
        QVERIFY(!QFileInfo::exists(edocDelCache("UBS", edocDelIban)));
        QCOMPARE(QDir(edocDelCache("ZKB", edocDelOtherIban)).entryList(QDir::Files).size(), 1);
    }

    void rebuildingAnAccountWithoutFolderSucceeds()
    {
        ZVNEDocumentsManager store;
        auto record = edocDelAdd(store, QStringLiteral("F1"), edocDelIban);
        QVERIFY(record);
        QVERIFY(QDir(edocDelFolder("UBS", edocDelIban)).removeRecursively());
        // There are no PDFs to move, yet the rebuild must go ahead: the record itself is still
        // cached, so the restore can put it back if the download does not bring it.
        QVERIFY(store.cacheAndDeleteEDocumentsForIBAN(edocDelIban));
        QCOMPARE(store.cachedEDocumentsForAccount(edocDelIban).size(), 1);
    }

    void requestDates()
    {
        const QString path = currentDatabasePath() + QStringLiteral("/DatesForRequestsForEDocuments");
        ZVNDatesForRequestsForEDocuments dates(path);
        const QString bank = QStringLiteral("CLX");
        QCOMPARE(dates.latestToDateForBankAccount(bank, edocDelIban),
                 ZVNDatesForRequestsForEDocuments::initialDate());
        QCOMPARE(dates.accountsToDownloadForBankAccounts(bank, {edocDelIban, edocDelOtherIban}),
                 (QStringList{edocDelIban, edocDelOtherIban}));
        // Once yesterday is covered there is nothing left to request, so this account drops out of
        // the list and the other one stays.
        dates.addToDateForBankAccountFile(ZVNDatesForRequestsForEDocuments::yesterday(), bank, edocDelIban,
                                          "a.pdf");
        QCOMPARE(dates.accountsToDownloadForBankAccounts(bank, {edocDelIban, edocDelOtherIban}),
                 QStringList{edocDelOtherIban});
        // An older date is stored for its own file but must not pull the account's latest date
        // back.
        dates.addToDateForBankAccountFile(QStringLiteral("01.01.2020"), bank, edocDelIban, "b.pdf");
        QCOMPARE(dates.latestToDateForBankAccount(bank, edocDelIban),
                 ZVNDatesForRequestsForEDocuments::yesterday());
        // The day has one digit instead of two, so the date is not accepted and the other account
        // stays at the initial date.
        dates.addToDateForBankAccountFile(QStringLiteral("1.01.2020"), bank, edocDelOtherIban, "c.pdf");
        QCOMPARE(dates.latestToDateForBankAccount(bank, edocDelOtherIban),
                 ZVNDatesForRequestsForEDocuments::initialDate());
        // Compared as text, "31.12.2023" would win because "3" sorts after "0"; the result shows
        // that the values are compared as dates.
        QCOMPARE(ZVNDatesForRequestsForEDocuments::latestDateOfDateAndDate("31.12.2023", "01.01.2024"),
                 QStringLiteral("01.01.2024"));
        QVERIFY(ZVNDatesForRequestsForEDocuments::latestDateOfDateAndDate("bad", "01.01.2024").isNull());

        // Under python3 -c, argv[1] is the file and argv[2] the IBAN. It prints the date of b.pdf,
        // whether the latest date is that of a.pdf, and the accounts of the bank. The single key
        // expected also shows that the malformed date left no entry for the other account.
        const QString script = QStringLiteral(R"(
import plistlib, sys
d = plistlib.load(open(sys.argv[1], 'rb'))
a = d['CLX'][sys.argv[2]]
print(a['b.pdf']['toDate'], a['latestToDate'] == a['a.pdf']['toDate'], sorted(d['CLX'].keys()))
)");
        QProcess python;
        python.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, path, edocDelIban});
        QVERIFY(python.waitForFinished(30000));
        // readAll takes standard output here, so a Python exception leaves it empty and fails the
        // comparison.
        QCOMPARE(QString::fromUtf8(python.readAll()).trimmed(),
                 QStringLiteral("01.01.2020 True ['%1']").arg(edocDelIban));

        ZVNDatesForRequestsForEDocuments reread(path);
        QCOMPARE(reread.latestToDateForBankAccount(bank, edocDelIban),
                 ZVNDatesForRequestsForEDocuments::yesterday());
        reread.removeDatesForBankAccount(bank, edocDelIban);
        // A third object on the same path, with no save call in between: the removal must already
        // be in the file.
        ZVNDatesForRequestsForEDocuments after(path);
        QCOMPARE(after.latestToDateForBankAccount(bank, edocDelIban),
                 ZVNDatesForRequestsForEDocuments::initialDate());
        // The account's key itself must be gone, not just its dates, which the initial date above
        // could not tell apart.
        QVERIFY(!after.datesForRequestsForEDocuments().value(bank).toMap().contains(edocDelIban));
    }
};

ZV_TEST_CLASS(tst_EDocumentsDeletion)
#include "tst_EDocumentsDeletion.moc"
