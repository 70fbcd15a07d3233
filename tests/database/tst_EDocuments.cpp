// The shared e-documents store: records kept once per bank document id, the index and its queries, known
// ids, the archive "SharedEDocuments" (re-read with python3's plistlib), an unreadable file kept aside,
// PDFs written byte for byte without overwriting another document, and saving from another thread.
#include "TestMain.h"

#include "binder/ZVNData.h"
#include "database/ZVNEDocumentsManager.h"
#include "foundation/DataTreePaths.h"
#include "foundation/DateHelpers.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"
#include "foundation/ZVNErrorsReporting.h"
#include "model/MyAccount.h"
#include "platform/NotificationCenter.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTest>
#include <QtConcurrent>

namespace {

const QString edocTestIban = QStringLiteral("CH9300762011623852957");
const QString edocTestOtherIban = QStringLiteral("CH5604835012345678009");
const QString edocTestInactiveIban = QStringLiteral("CH3908704016075473007");

QByteArray edocTestPdf(const QString& text)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    QPainter painter(&writer);
    painter.drawText(QPointF(500, 500), text);
    painter.end();
    return bytes;
}

ZVNEDocumentPtr edocTestRecord(const QString& id, int type, const QDateTime& date,
                               const QString& account = edocTestIban, const QString& bank = QStringLiteral("UBS"))
{
    auto record = std::make_shared<ZVNEDocument>();
    record->setBank(bank);
    record->setAccountForBankConnectionAsDirectory(account);
    record->setFile(id + QStringLiteral(".pdf"));
    record->setDate(date);
    record->setType(type);
    record->setUniqueIDFromBank(id);
    return record;
}

QDateTime edocTestDay(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(12, 0));
}

QStringList edocTestIds(const ZVNEDocumentsManager::EDocumentList& list)
{
    QStringList ids;
    for (const auto& record : list)
        ids << record->uniqueIDFromBank();
    ids.sort();
    return ids;
}

// A binder with two active own accounts (UBS, ZKB by their bank codes) and an inactive one.
std::shared_ptr<ZVNData> edocTestBinder()
{
    auto data = std::make_shared<ZVNData>();
    QList<std::shared_ptr<MyAccount>> accounts;
    for (const auto& [name, iban, clearing, inactive] :
         {std::tuple{"Main", edocTestIban, "762", false}, std::tuple{"Savings", edocTestOtherIban, "4835", false},
          std::tuple{"Old", edocTestInactiveIban, "8704", true}}) {
        auto account = MyAccount::create();
        account->setMyAccountName(QString::fromLatin1(name));
        account->setMyClearing(QString::fromLatin1(clearing));
        account->setMyIBAN(iban);
        account->setIsInactive(inactive);
        accounts << account;
    }
    data->allMyAccounts() = accounts;
    data->indexMyAccounts(data->allMyAccounts());
    return data;
}

QString edocTestPython(const QString& script, const QStringList& arguments)
{
    QProcess python;
    python.start(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), script} + arguments);
    if (!python.waitForFinished(30000))
        return QStringLiteral("python3 did not finish");
    return QString::fromUtf8(python.readAllStandardOutput() + python.readAllStandardError()).trimmed();
}

} // namespace

class tst_EDocuments : public QObject
{
    Q_OBJECT

private:
    std::shared_ptr<ZVNData> binder_;

private slots:
    void init()
    {
        QDir(currentDatabasePath()).removeRecursively();
        QVERIFY(QDir().mkpath(currentDatabasePath()));
        binder_ = edocTestBinder();
        auto data = binder_;
        ZVNEDocumentsManager::setCurrentDataProvider([data] { return data.get(); });
    }
    void cleanup() { ZVNEDocumentsManager::setCurrentDataProvider({}); }

    void recordTitleDescriptionAndIdentity()
    {
        ZVNEDocument record;
        record.setAccountForBankConnectionAsDirectory(QStringLiteral(" CH93 0076\r\n2011 6238 5295 7"));
        QCOMPARE(record.accountForBankConnectionAsDirectory(), edocTestIban);
        record.setType(ZVNEDocumentTypeMessage);
        QCOMPARE(record.title(), localizedMiscString(QStringLiteral("eDocumentTypeNone")));
        QCOMPARE(ZVNEDocument::localizedEDocumentTitleForType(4), localizedMiscString(QStringLiteral("eDocumentTypeMessage")));
        QVERIFY(localizedMiscString(QStringLiteral("eDocumentTypeMessage")) != QLatin1String("eDocumentTypeMessage"));
        record.setType(ZVNEDocumentTypeExtract);
        QCOMPARE(record.title(), localizedMiscString(QStringLiteral("eDocumentTypeExtract")));
        record.setTitle(QStringLiteral("Quarterly statement"));
        QCOMPARE(record.title(), QStringLiteral("Quarterly statement"));
        record.setDate(edocTestDay(2024, 3, 5));
        QCOMPARE(record.dateString(), QStringLiteral("20240305"));
        record.setUniqueIDFromBank(QStringLiteral("ID-1"));
        const QString description = record.description();
        QVERIFY(description.contains(QStringLiteral("Date:           05.03.2024\n")));
        QVERIFY(description.contains(QStringLiteral("Title computed: Quarterly statement\n")));
        QVERIFY(description.contains(QStringLiteral("Seen:           NO\n")));

        ZVNEDocument same;
        same.setUniqueIDFromBank(QStringLiteral("ID-1"));
        QVERIFY(record.isEqual(same));
        QCOMPARE(record.hash(), same.hash());
        same.setUniqueIDFromBank(QStringLiteral("ID-2"));
        QVERIFY(!record.isEqual(same));
    }

    void pathPartsStayInsideTheAccountFolder_data()
    {
        QTest::addColumn<QString>("bank");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("hasPath");
        QTest::newRow("plain") << "UBS" << edocTestIban << "a.pdf" << true;
        QTest::newRow("file climbs") << "UBS" << edocTestIban << "../../SharedEDocuments" << false;
        QTest::newRow("file with slash") << "UBS" << edocTestIban << "x/a.pdf" << false;
        QTest::newRow("bank climbs") << ".." << edocTestIban << "a.pdf" << false;
        QTest::newRow("account dot-dot") << "UBS" << ".." << "a.pdf" << false;
        QTest::newRow("empty file") << "UBS" << edocTestIban << "" << false;
    }
    void pathPartsStayInsideTheAccountFolder()
    {
        QFETCH(QString, bank);
        QFETCH(QString, account);
        QFETCH(QString, file);
        QFETCH(bool, hasPath);
        auto record = edocTestRecord(QStringLiteral("P1"), 3, edocTestDay(2024, 1, 1), account, bank);
        record->setFile(file);
        const QString path = record->pdfPath();
        QCOMPARE(!path.isNull(), hasPath);
        if (hasPath)
            QCOMPARE(path, currentDatabasePath() + QStringLiteral("/EDocuments/UBS/") + edocTestIban + "/a.pdf");
        ZVNEDocumentsManager store;
        QCOMPARE(store.addEDocumentPdfData(record, edocTestPdf(QStringLiteral("x"))), hasPath);
        QCOMPARE(store.hasEDocuments(), hasPath);
        QVERIFY(!QFileInfo::exists(currentDatabasePath() + QStringLiteral("/SharedEDocuments")));
    }

    void addingTwiceKeepsOneRecordAndTheSameFileIsWrittenOver()
    {
        ZVNEDocumentsManager store;
        int unseenPosts = 0;
        QObject context;
        NotificationCenter::defaultCenter().addObserver(QStringLiteral("ZVNUnseenEDocumentsCountChangedNotification"),
                                                        nullptr, &context, [&](auto&&...) { ++unseenPosts; });
        auto first = edocTestRecord(QStringLiteral("A1"), 3, edocTestDay(2024, 1, 10));
        QVERIFY(store.addEDocumentPdfData(first, edocTestPdf(QStringLiteral("first"))));
        auto second = edocTestRecord(QStringLiteral("A1"), 1, edocTestDay(2024, 1, 10));
        const QByteArray secondPdf = edocTestPdf(QStringLiteral("second"));
        QVERIFY(store.addEDocumentPdfData(second, secondPdf));
        QCOMPARE(store.eDocuments().size(), size_t(1));
        QCOMPARE(store.eDocumentForUniqueID(QStringLiteral("A1")), first);
        QCOMPARE(store.eDocumentsForBankAccountYearQuarterType("UBS", edocTestIban, "all", "all", 100).size(), 1);
        QCOMPARE(second->file(), first->file());
        QFile written(first->pdfPath());
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), secondPdf); // byte for byte
        QCoreApplication::processEvents();
        QCOMPARE(unseenPosts, 2);
    }

    void anotherDocumentOfTheSameFileNameGetsANameOfItsOwn()
    {
        ZVNEDocumentsManager store;
        auto first = edocTestRecord(QStringLiteral("B1"), 3, edocTestDay(2024, 1, 10));
        first->setFile(QStringLiteral("statement.pdf"));
        const QByteArray firstPdf = edocTestPdf(QStringLiteral("first"));
        QVERIFY(store.addEDocumentPdfData(first, firstPdf));
        auto other = edocTestRecord(QStringLiteral("B2"), 3, edocTestDay(2024, 2, 10));
        other->setFile(QStringLiteral("statement.pdf"));
        QVERIFY(store.addEDocumentPdfData(other, edocTestPdf(QStringLiteral("other"))));
        QVERIFY(other->file() != QLatin1String("statement.pdf"));
        QFile kept(first->pdfPath());
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), firstPdf);
        QVERIFY(QFileInfo::exists(other->pdfPath()));
    }

    void knownIdsAndDocumentsNotToDownload()
    {
        ZVNEDocumentsManager store;
        QVERIFY(!store.doesEDocumentExistForBankID(QString()));
        QVERIFY(!store.doesEDocumentExistForBankID(QStringLiteral("NEW")));
        QVERIFY(store.doesEDocumentExistForBankID(QStringLiteral("NEW")));
        store.toEDocumentsNotToDownloadAddIBANForBankID(edocTestIban, QStringLiteral("UNWANTED"));
        QVERIFY(store.doesEDocumentExistForBankID(QStringLiteral("UNWANTED")));
        QCOMPARE(store.allEDocumentsNotToDownload(), QStringList{QStringLiteral("UNWANTED")});
        store.fromEDocumentsNotToDownloadRemoveIBAN(edocTestIban);
        QVERIFY(store.allEDocumentsNotToDownload().isEmpty());

        // An id only asked about is known for the rest of the run, not in the file: a failed download is
        // asked for again next time.
        const QString path = currentDatabasePath() + QStringLiteral("/SharedEDocuments");
        store.setPath(path);
        store.addEDocument(edocTestRecord(QStringLiteral("STORED"), 3, edocTestDay(2024, 1, 1)));
        QVERIFY(store.save());
        auto reread = ZVNEDocumentsManager::loadedEDocumentsManager(path);
        QVERIFY(reread);
        QVERIFY(reread->doesEDocumentExistForBankID(QStringLiteral("STORED")));
        QVERIFY(!reread->doesEDocumentExistForBankID(QStringLiteral("NEW")));
    }

    void selectionsByYearQuarterAndType()
    {
        ZVNEDocumentsManager store;
        const struct
        {
            const char* id;
            int type;
            QDateTime date;
            QString account;
        } rows[] = {{"other", 0, edocTestDay(2023, 5, 1), edocTestIban},
                    {"message", 4, edocTestDay(2023, 5, 2), edocTestIban},
                    {"tax", 5, edocTestDay(2024, 5, 3), edocTestIban},
                    {"debit", 1, edocTestDay(2024, 4, 3), edocTestIban},
                    {"st-2023-q4", 3, edocTestDay(2023, 11, 30), edocTestIban},
                    {"st-2024-q1", 3, edocTestDay(2024, 1, 31), edocTestIban},
                    {"st-2024-q2", 3, edocTestDay(2024, 4, 30), edocTestIban},
                    {"savings", 3, edocTestDay(2024, 1, 5), edocTestOtherIban},
                    {"inactive", 3, edocTestDay(2024, 1, 6), edocTestInactiveIban}};
        for (const auto& row : rows) {
            const QString bank = binder_->myAccountWithAnyAccountRepresentation(row.account)->myBank();
            QVERIFY2(!bank.isEmpty(), qPrintable(row.account));
            store.addEDocument(edocTestRecord(QString::fromLatin1(row.id), row.type, row.date, row.account, bank));
        }
        const QString bank = store.bankForAccount(edocTestIban);
        const auto ids = [&](const QString& year, const QString& quarter, int type) {
            return edocTestIds(store.eDocumentsForBankAccountYearQuarterType(bank, edocTestIban, year, quarter, type))
                .join(QLatin1Char(','));
        };
        QCOMPARE(ids("all", "all", 0), QStringLiteral("message,other,tax"));
        QCOMPARE(ids("all", "all", 4), QStringLiteral("message"));
        QCOMPARE(ids(QString(), "Q2", 100), QStringLiteral("debit,message,other,st-2024-q2,tax"));
        QCOMPARE(ids("2024", "Q2", 100), QStringLiteral("debit,st-2024-q2,tax"));
        QCOMPARE(ids("2022", "all", 100), QString());

        // A message filed as a debit advice leaves the "other" folder.
        auto message = store.eDocumentForUniqueID(QStringLiteral("message"));
        message->setType(1);
        store.reIndexEDocumentOldType(message, 4);
        QCOMPARE(ids("all", "all", 0), QStringLiteral("other,tax"));
        QCOMPARE(ids("all", "all", 1), QStringLiteral("debit,message"));
        QCOMPARE(ids("all", "all", 100).count(QLatin1Char(',')), 6);

        const auto extracts = store.extractsForBankAccountYearQuarter(bank, edocTestIban, "2023", "Q4");
        QCOMPARE(extracts.size(), 2);
        QCOMPARE(extracts.at(0)->uniqueIDFromBank(), QStringLiteral("st-2023-q4"));
        QCOMPARE(extracts.at(1)->uniqueIDFromBank(), QStringLiteral("st-2024-q1"));
        QVERIFY(store.extractsForBankAccountYearQuarter(bank, edocTestIban, "all", "Q4").isEmpty());

        // Without a bank, "all" unites the current binder's active own accounts only.
        QCOMPARE(edocTestIds(store.eDocumentsForBankAccountYearQuarterType(QString(), "all", "2024", "Q1", 3)),
                 (QStringList{QStringLiteral("savings"), QStringLiteral("st-2024-q1")}));
        QVERIFY(store.eDocumentsForBankAccountYearQuarterType(QString(), edocTestIban, "all", "all", 100).isEmpty());
        QVERIFY(store.eDocumentsForBankAccountYearQuarterType(bank, QString(), "all", "all", 100).isEmpty());

        QCOMPARE(store.allYearsInEDocuments(), (QStringList{QStringLiteral("2023"), QStringLiteral("2024")}));
        QCOMPARE(store.eDocumentsInCurrentDocument().size(), 9); // inactive accounts included
        store.eDocumentForUniqueID(QStringLiteral("tax"))->setSeen(true);
        QCOMPARE(store.unseenEDocumentsCount(), 8);
    }

    void recordsThatCannotBeIndexedAreDropped()
    {
        ZVNEDocumentsManager store;
        auto noDate = edocTestRecord(QStringLiteral("ND"), 3, QDateTime());
        store.addEDocument(noDate);
        QVERIFY(store.isUniqueIDKnown(QStringLiteral("ND")));
        QVERIFY(store.eDocumentsForBankAccountYearQuarterType("UBS", edocTestIban, "all", "all", 100).isEmpty());
        QVERIFY(ZVNErrorsReporting::sharedErrorsReporting().lastReportForHelpDesk().contains(
            QStringLiteral("Could not index an e-document because of a nil attribute")));
        store.indexEDocuments();
        QVERIFY(!store.hasEDocuments());
    }

    void archiveReadsBackAndPlistlibSeesItsKeys()
    {
        const QString path = currentDatabasePath() + QStringLiteral("/SharedEDocuments");
        {
            ZVNEDocumentsManager store;
            store.setPath(path);
            auto record = edocTestRecord(QStringLiteral("R1"), 3, edocTestDay(2024, 2, 29));
            record->setTitle(QStringLiteral("Statement"));
            record->setSeen(true);
            store.addEDocument(record);
            auto noId = edocTestRecord(QString(), 3, edocTestDay(2024, 2, 1));
            store.addEDocument(noId);
            store.toEDocumentsNotToDownloadAddIBANForBankID(edocTestIban, QStringLiteral("NO-1"));
            QVERIFY(store.save());
            store.setSkipSaving(true);
            store.addEDocument(edocTestRecord(QStringLiteral("R2"), 3, edocTestDay(2024, 3, 1)));
            const QDateTime before = QFileInfo(path).lastModified();
            QVERIFY(!store.save());
            QCOMPARE(QFileInfo(path).lastModified(), before);
        }
        auto reread = ZVNEDocumentsManager::loadedEDocumentsManager(path);
        QVERIFY(reread);
        QCOMPARE(reread->eDocuments().size(), size_t(1)); // the record without id is gone
        const auto record = reread->eDocumentForUniqueID(QStringLiteral("R1"));
        QVERIFY(record);
        QCOMPARE(record->title(), QStringLiteral("Statement"));
        QCOMPARE(record->dateString(), QStringLiteral("20240229"));
        QVERIFY(record->seen());
        QCOMPARE(reread->allEDocumentsNotToDownload(), QStringList{QStringLiteral("NO-1")});
        QCOMPARE(reread->eDocumentsForBankAccountYearQuarterType("UBS", edocTestIban, "2024", "Q1", 3).size(), 1);

        const QString script = QStringLiteral(R"(
import plistlib, sys
a = plistlib.load(open(sys.argv[1], 'rb'))
o = a['$objects']
def obj(u): return o[u.data]
root = obj(a['$top']['root'])
print(obj(root['$class'])['$classname'], a['$archiver'])
print(','.join(sorted(k for k in root if k != '$class')))
docs = obj(root['eDocuments'])
print(obj(docs['$class'])['$classname'], len(docs['NS.objects']))
d = [obj(u) for u in docs['NS.objects'] if 'uniqueIDFromBank' in obj(u)][0]
print(obj(d['$class'])['$classname'], ','.join(sorted(k for k in d if k != '$class')))
print(obj(d['uniqueIDFromBank']), d['type'], d['seen'], obj(d['bank']))
)");
        const QString out = edocTestPython(script, {path});
        const QStringList lines = out.split(QLatin1Char('\n'));
        QVERIFY2(lines.size() == 5, qPrintable(out));
        QCOMPARE(lines.at(0), QStringLiteral("ZVNEDocumentsManager NSKeyedArchiver"));
        QCOMPARE(lines.at(1), QStringLiteral("allEdocumentsUniqueIDs,allEdocumentsUniqueIDsCached,eDocuments,"
                                             "eDocumentsCached,eDocumentsNotToDownload,version"));
        // The record without id is written as it stands and dropped when read (above).
        QVERIFY2(lines.at(2).endsWith(QLatin1String(" 2")) && lines.at(2).contains(QLatin1String("Set")),
                 qPrintable(lines.at(2)));
        QCOMPARE(lines.at(3), QStringLiteral("ZVNEDocument accountForBankConnectionAsDirectory,bank,date,file,seen,"
                                             "title,type,uniqueIDFromBank"));
        QCOMPARE(lines.at(4), QStringLiteral("R1 3 True UBS"));
    }

    void unreadableStoreIsKeptAsideAndNeverOverwritten()
    {
        const QString path = currentDatabasePath() + QStringLiteral("/SharedEDocuments");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("bplist00 this is no archive");
        file.close();
        QString aside;
        auto store = ZVNEDocumentsManager::loadedOrNewEDocumentsManager(path, &aside);
        QVERIFY(store);
        QVERIFY(!store->hasEDocuments());
        QVERIFY2(aside.startsWith(path + QStringLiteral(".unreadable-")), qPrintable(aside));
        QFile kept(aside);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("bplist00 this is no archive"));
        store->addEDocument(edocTestRecord(QStringLiteral("N1"), 3, edocTestDay(2024, 1, 1)));
        QVERIFY(store->save());
        QVERIFY(ZVNEDocumentsManager::loadedEDocumentsManager(path));
        QVERIFY(QFileInfo::exists(aside));
    }

    void savingFromAnotherThreadArchivesACopyMadeOnTheMainThread()
    {
        const QString path = currentDatabasePath() + QStringLiteral("/SharedEDocuments");
        ZVNEDocumentsManager store;
        store.setPath(path);
        for (int i = 0; i < 200; ++i)
            store.addEDocument(edocTestRecord(QStringLiteral("T%1").arg(i), 3, edocTestDay(2024, 1, 1 + i % 28)));
        QFuture<bool> saved = QtConcurrent::run([&store] { return store.save(); });
        // The main thread goes on changing the store while the worker writes.
        int added = 200;
        while (!saved.isFinished()) {
            QCoreApplication::processEvents();
            store.addEDocument(edocTestRecord(QStringLiteral("T%1").arg(added++), 3, edocTestDay(2024, 2, 1)));
        }
        QVERIFY(saved.result());
        auto reread = ZVNEDocumentsManager::loadedEDocumentsManager(path);
        QVERIFY(reread);
        QVERIFY(reread->eDocuments().size() >= 200);
        QVERIFY(reread->eDocuments().size() <= size_t(added));
    }
};

ZV_TEST_CLASS(tst_EDocuments)
#include "tst_EDocuments.moc"
