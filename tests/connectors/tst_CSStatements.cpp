// The Credit Suisse statements against the local peer (tests/peers/cs_files.py): an MT940 file served as
// the bank serves it (Windows-1252, carriage returns as character references) stored as it was written and
// read into the same entries; an archive of a statement and two camt.053 files filed byte for byte under
// each account; a file served again stored once; other bytes under a stored name kept beside it; a refused
// list reported, not taken for "no files"; hostile or broken answers ending their step with its message
// while nothing stored is lost.
#include "CSServiceRoutes.h"
#include "CSTestBank.h"
#include "ConnectorSheetRecorder.h"
#include "ConnectorsOwnAccounts.h"
#include "ConnectorsPeerRun.h"
#include "HttpsPeer.h"
#include "StatementTexts.h"
#include "TestMain.h"
#include "database/ZVNSharedMyAccountsManager.h"
#include "foundation/AccountRulesProvider.h"
#include "foundation/DataTreePaths.h"
#include "model/ZVNAppAccountRules.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString csst_contract = QStringLiteral("0835-1234567");
// The own accounts of the shared samples: the MT940 file's and the v8 camt.053 file's foreign accounts become
// the bank's accounts of the fixture (the samples are served so); the v4 file names a Swiss IBAN of its own.
const QString csst_ibanMT940 = QStringLiteral("CH0804835012345678000");
const QString csst_ibanCamt4 = QStringLiteral("CH0309000000250090342");
const QString csst_ibanCamt8 = QStringLiteral("CH7804835012345678001");
// The v8 file's statement account, an "other" identification.
const QString csst_sampleAccountCamt8 = QStringLiteral("NL26VAYB8060476890");
const char* const csst_mt940 = "data/samples/mt940/wolph/ASNB__mt940.txt";
const char* const csst_camt4 = "data/samples/camt053/sepa_file_parser/valid_example_v4.xml";
const char* const csst_camt8 = "data/samples/camt053/genkgo/camt053.v8.xml";

class csst_Sheet : public zvtest::ConnectorSheetRecorder
{
public:
    bool wantsAccountsBalances() const override { return true; }
    bool wantsPaymentsDataUpload() const override { return false; }
    void displayAccountsBalances(const QSet<QString>& success, const QSet<QString>& failure) override
    {
        if (!shownSuccess)
            shownSuccess = success, shownFailure = failure;
        ConnectorSheetRecorder::displayAccountsBalances(success, failure);
    }
    std::optional<QSet<QString>> shownSuccess, shownFailure;
};

QByteArray csst_read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QJsonObject csst_entry(const QString& name, const QString& account,
                       const QString& status = QStringLiteral("new"),
                       const QString& date = QStringLiteral("2024-03-05 07:12:00"))
{
    return {{QStringLiteral("accountNumber"), account},    {QStringLiteral("fileName"), name},
            {QStringLiteral("fileStatus"), status},        {QStringLiteral("date"), date},
            {QStringLiteral("size"), QStringLiteral("1")}, {QStringLiteral("fileId"), name.left(4)}};
}

} // namespace

class TestCSStatements : public QObject
{
    Q_OBJECT

    zvtest::HttpsPeer peer_;
    ZVNAppAccountRules rules_;
    csst_Sheet sheet_;
    zvtest::ConnectorsPeerRun run_;
    std::unique_ptr<zvtest::CSTestBank> connector_;
    QTemporaryDir samples_;

    // The MT940 sample with each statement of the fixture account, as the bank would serve it.
    QString mt940Sample(const QString& source)
    {
        QString text = QString::fromLatin1(csst_read(source));
        text =
            zvtest::withMT940Accounts(text, QStringList(text.count(QLatin1String(":25:")), csst_ibanMT940));
        return writeSample(QStringLiteral("statement.sta"), text.toLatin1());
    }

    // The v8 camt.053 sample with its statement account named by the fixture account's IBAN.
    QString camt8Sample(const QString& source)
    {
        QString text = QString::fromUtf8(csst_read(source));
        const QRegularExpression other(QStringLiteral("<Othr>\\s*<Id>") + csst_sampleAccountCamt8 +
                                       QStringLiteral("</Id>\\s*</Othr>"));
        if (text.count(other) != 1)
            return QString();
        text.replace(other, QStringLiteral("<IBAN>") + csst_ibanCamt8 + QStringLiteral("</IBAN>"));
        return writeSample(QStringLiteral("v8.xml"), text.toUtf8());
    }

    QString writeSample(const QString& name, const QByteArray& bytes)
    {
        QFile file(samples_.filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? file.fileName()
                                                                                    : QString();
    }

    static QString folderOf(const QString& iban)
    {
        return downloadsFolderPath() + QStringLiteral("/CS/") + iban;
    }

    static QStringList filesIn(const QString& iban)
    {
        QStringList names = QDir(folderOf(iban)).entryList(QDir::Files | QDir::Hidden);
        names.sort();
        return names;
    }

    bool routes(const QJsonObject& keys) { return zvtest::setCSServiceRoutes(peer_, keys); }
    int logoutRequests() { return zvtest::csLogoutRequests(peer_); }

    // One statement list with its downloads, up to the finalised logout.
    bool runList()
    {
        connector_ = std::make_unique<zvtest::CSTestBank>();
        sheet_ = csst_Sheet();
        connector_->setConnectorDelegatesManager(&sheet_);
        auto own = zvtest::ownAccountAtBank(QStringLiteral("CS"), QStringLiteral("4835"), csst_ibanMT940,
                                            csst_contract);
        connector_->setupWithMyAccount(own, false);
        if (!connector_->loginAtPeer())
            return false;
        connector_->dealGetFileListRequestAfterContractsChoice();
        return QTest::qWaitFor(
            [this] { return sheet_.called(QStringLiteral("enablePaneBalanceResultOKButton")); }, 20000);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(samples_.isValid());
        AccountRulesProvider::install(&rules_);
        zvtest::ConnectorsPeerRun::startPeer(peer_, zvtest::CSTestBank::hostNames());
    }

    void cleanupTestCase()
    {
        connector_.reset();
        zvtest::ConnectorsPeerRun::leaveNetwork();
        ZVNDocumentsManager::sharedDocumentsManager().closeAllDocuments();
        AccountRulesProvider::install(nullptr);
    }

    void init()
    {
        run_.startLog(QString::fromLatin1(QTest::currentTestFunction()));
        peer_.clearRequests();
        QList<std::shared_ptr<MyAccount>> accounts;
        for (const QString& iban : {csst_ibanMT940, csst_ibanCamt4, csst_ibanCamt8})
            accounts << zvtest::ownAccountAtBank(QStringLiteral("CS"), QStringLiteral("4835"), iban,
                                                 csst_contract);
        QVERIFY(zvtest::freshBinderWithAccounts(QStringLiteral("CSStatements"), accounts));
    }

    void cleanup()
    {
        connector_.reset();
        run_.endLog();
    }

    // The bank's MT940 file (31 statements of one account) arrives in Windows-1252 with its carriage
    // returns as character references: it is stored under the day and the bank's name as it was written
    // (line ends aside), reads into the same entries, and the connection ends with the logout.
    void mt940StoredAsWritten()
    {
        ZV_REQUIRE_SHARED(sample, csst_mt940);
        const QString source = mt940Sample(sample);
        QVERIFY(!source.isNull());
        QVERIFY(routes(
            {{QStringLiteral("list"), QJsonArray{csst_entry(QStringLiteral("ASNB.STA"), csst_ibanMT940)}},
             {QStringLiteral("files"),
              QJsonObject{{QStringLiteral("ASNB.STA"), QJsonObject{{QStringLiteral("mt940"), source}}}}}}));
        QVERIFY(runList());
        const QString stored = folderOf(csst_ibanMT940) + QStringLiteral("/20240305-ASNB.STA");
        QCOMPARE(*sheet_.shownSuccess, QSet<QString>{stored});
        QVERIFY(sheet_.shownFailure->isEmpty());
        QByteArray expected = csst_read(source);
        expected.replace("\r\n", "\n");
        QCOMPARE(csst_read(stored), expected);
        const QStringList entries = zvtest::statementEntries(stored, QStringLiteral("CS"));
        QVERIFY(!entries.isEmpty());
        QCOMPARE(entries, zvtest::statementEntries(source, QStringLiteral("CS")));
        QCOMPARE(logoutRequests(), 1);
    }

    // An archive of a statement and two camt.053 files: each file under its account, byte for byte; served
    // again, nothing new is stored and nothing is counted as new.
    void archiveFiledPerAccountOnce()
    {
        ZV_REQUIRE_SHARED(sample, csst_mt940);
        ZV_REQUIRE_SHARED(camt4, csst_camt4);
        ZV_REQUIRE_SHARED(sampleCamt8, csst_camt8);
        const QString source = mt940Sample(sample);
        const QString camt8 = camt8Sample(sampleCamt8);
        QVERIFY(!source.isNull() && !camt8.isNull());
        const QJsonArray members{QJsonArray{QStringLiteral("statement.sta"), source},
                                 QJsonArray{QStringLiteral("v4.xml"), camt4},
                                 QJsonArray{QStringLiteral("v8.xml"), camt8}};
        QVERIFY(routes(
            {{QStringLiteral("list"), QJsonArray{csst_entry(QStringLiteral("pack.zip"), csst_ibanMT940)}},
             {QStringLiteral("files"),
              QJsonObject{{QStringLiteral("pack.zip"), QJsonObject{{QStringLiteral("zip"), members}}}}}}));
        QVERIFY(runList());
        const QString statement = folderOf(csst_ibanMT940) + QStringLiteral("/20240305-pack.sta");
        const QString v4 = folderOf(csst_ibanCamt4) + QStringLiteral("/v4.xml");
        const QString v8 = folderOf(csst_ibanCamt8) + QStringLiteral("/v8.xml");
        QCOMPARE(*sheet_.shownSuccess, (QSet<QString>{statement, v4, v8}));
        QCOMPARE(csst_read(statement), csst_read(source));
        QCOMPARE(csst_read(v4), csst_read(camt4));
        QCOMPARE(csst_read(v8), csst_read(camt8));
        // Nothing of the archive is left in the shared temporary folder or the connection's own.
        QVERIFY(QDir(temporaryDownloadsFolderPath()).entryList(QDir::Files).isEmpty());

        QVERIFY(runList());
        QVERIFY2(sheet_.shownSuccess->isEmpty(), qPrintable(sheet_.shownSuccess->values().join(' ')));
        QVERIFY(sheet_.shownFailure->isEmpty());
        QCOMPARE(filesIn(csst_ibanMT940), QStringList{QStringLiteral("20240305-pack.sta")});
        QCOMPARE(filesIn(csst_ibanCamt4), QStringList{QStringLiteral("v4.xml")});
        QCOMPARE(filesIn(csst_ibanCamt8), QStringList{QStringLiteral("v8.xml")});
    }

    // Which names the entries are filed under, and what a name in use does: a new file with other bytes
    // goes beside the stored one, which keeps its bytes; a file not new whose name is stored is not fetched;
    // an entry without a full date goes under the bank's name; two statements of one archive never share one.
    void namesOfTheStoredFiles_data()
    {
        QTest::addColumn<QJsonObject>("entry");
        QTest::addColumn<QJsonObject>("served");
        QTest::addColumn<QStringList>("files"); // in the MT940 account's folder afterwards, sorted
        QTest::addColumn<int>("downloads");
        const QJsonObject text{
            {QStringLiteral("text"), QStringLiteral(":20:1\n:25:CH0804835012345678000\n:28C:1\n")}};
        QTest::newRow("new, other bytes") << csst_entry(QStringLiteral("A.STA"), csst_ibanMT940) << text
                                          << QStringList{"20240305-A-2.STA", "20240305-A.STA"} << 1;
        QTest::newRow("not new, stored")
            << csst_entry(QStringLiteral("A.STA"), csst_ibanMT940, QStringLiteral("downloaded")) << text
            << QStringList{"20240305-A.STA"} << 0;
        QTest::newRow("short date") << csst_entry(QStringLiteral("B.STA"), csst_ibanMT940,
                                                  QStringLiteral("new"), QStringLiteral("2024"))
                                    << text << QStringList{"20240305-A.STA", "B.STA"} << 1;
        const QJsonArray two{
            QJsonArray{QStringLiteral("one.sta"), QStringLiteral("text::20:1\n:25:CH0804835012345678000\n")},
            QJsonArray{QStringLiteral("two.sta"), QStringLiteral("text::20:2\n:25:CH0804835012345678000\n")}};
        QTest::newRow("two statements of one archive")
            << csst_entry(QStringLiteral("C.zip"), csst_ibanMT940)
            << QJsonObject{{QStringLiteral("zip"), two}}
            << QStringList{"20240305-A.STA", "20240305-C-2.sta", "20240305-C.sta"} << 1;
    }
    void namesOfTheStoredFiles()
    {
        QFETCH(QJsonObject, entry);
        QFETCH(QJsonObject, served);
        QFETCH(QStringList, files);
        QFETCH(int, downloads);
        QVERIFY(QDir().mkpath(folderOf(csst_ibanMT940)));
        const QString stored = folderOf(csst_ibanMT940) + QStringLiteral("/20240305-A.STA");
        QFile file(stored);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("x") == 1);
        file.close();
        QVERIFY(routes({{QStringLiteral("list"), QJsonArray{entry}},
                        {QStringLiteral("files"),
                         QJsonObject{{entry.value(QStringLiteral("fileName")).toString(), served}}}}));
        QVERIFY(runList());
        QCOMPARE(filesIn(csst_ibanMT940), files);
        QCOMPARE(csst_read(stored), QByteArray("x"));
        int fetched = 0;
        for (const auto& request : peer_.requests())
            fetched += request.body.contains("MT940DownloadFileRequest") ? 1 : 0;
        QCOMPARE(fetched, downloads);
        QCOMPARE(logoutRequests(), 1);
    }

    // A list the bank refused is no empty list: its code and text are reported under "failure" and the
    // connection goes on to its end, with the logout.
    void refusedListIsReported()
    {
        QVERIFY(routes({{QStringLiteral("listCode"), QStringLiteral("12")},
                        {QStringLiteral("listDescription"), QStringLiteral("Vertrag <gesperrt> & Co")}}));
        QVERIFY(runList());
        QCOMPARE(*sheet_.shownFailure,
                 QSet<QString>{QStringLiteral("CS error (12 | Vertrag <gesperrt> & Co)")});
        QVERIFY(!sheet_.called(QStringLiteral("goPaneLoginAndPassword")));
        QCOMPARE(logoutRequests(), 1);
    }

    // Bad answers end their step with its message: a list that is no XML sends the user back to the login
    // after the logout; a broken download is a failure of that file while the others are still fetched.
    // What was stored before stays as it was.
    void badAnswersEndTheirStep_data()
    {
        QTest::addColumn<QJsonObject>("keys");
        QTest::addColumn<QString>("failure"); // null: the list failed
        const QJsonArray list{csst_entry(QStringLiteral("bad.zip"), csst_ibanMT940)};
        auto download = [&](const QJsonObject& served) {
            return QJsonObject{{QStringLiteral("list"), list},
                               {QStringLiteral("files"), QJsonObject{{QStringLiteral("bad.zip"), served}}}};
        };
        QTest::newRow("list as HTML")
            << QJsonObject{{QStringLiteral("listBody"), QStringLiteral("<html><body>Wartung</body>")}}
            << QString();
        QTest::newRow("list not XML")
            << QJsonObject{{QStringLiteral("listBody"), QStringLiteral("Service unavailable")}} << QString();
        QTest::newRow("download as HTML")
            << download({{QStringLiteral("body"), QStringLiteral("<html><p>x</html>")}})
            << "No file path found";
        QTest::newRow("bad Base64") << download({{QStringLiteral("base64"), QStringLiteral("UEsDB%%%==")}})
                                    << "Data withBase64Data was nil";
        QTest::newRow("no archive") << download(
                                           {{QStringLiteral("base64"), QStringLiteral("aGVsbG8gd29ybGQ=")}})
                                    << "File could not be unzipped";
        QTest::newRow("archive beyond the limits")
            << download({{QStringLiteral("zeros"), 300}}) << "File could not be unzipped";
        QTest::newRow("statement without account")
            << QJsonObject{{QStringLiteral("list"),
                            QJsonArray{csst_entry(QStringLiteral("bad.STA"), csst_ibanMT940)}},
                           {QStringLiteral("files"),
                            QJsonObject{{QStringLiteral("bad.STA"),
                                         QJsonObject{{QStringLiteral("text"), QStringLiteral(":20:1\n")}}}}}}
            << "No account found in MT940";
    }
    void badAnswersEndTheirStep()
    {
        QFETCH(QJsonObject, keys);
        QFETCH(QString, failure);
        QVERIFY(QDir().mkpath(folderOf(csst_ibanMT940)));
        const QString kept = folderOf(csst_ibanMT940) + QStringLiteral("/20240305-bad.STA");
        QFile file(kept);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("kept") == 4);
        file.close();
        QVERIFY(routes(keys));
        QVERIFY(runList());
        if (failure.isNull()) {
            QVERIFY(sheet_.called(QStringLiteral("displayMessageForInfo:ZVNFileDownloadError")));
            QVERIFY(sheet_.called(QStringLiteral("goPaneLoginAndPassword")));
            QVERIFY(!sheet_.called(QStringLiteral("displayAccountsBalances")));
        } else {
            QCOMPARE(*sheet_.shownFailure, QSet<QString>{failure});
            QVERIFY(sheet_.shownSuccess->isEmpty());
        }
        QCOMPARE(filesIn(csst_ibanMT940), QStringList{QStringLiteral("20240305-bad.STA")});
        QCOMPARE(csst_read(kept), QByteArray("kept"));
        QCOMPARE(logoutRequests(), 1);
    }
};

ZV_TEST_CLASS(TestCSStatements)
#include "tst_CSStatements.moc"
