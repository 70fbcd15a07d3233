// The UBS account list and statements: the one statement answer split into one OFX file per own account
// (read back by the OFX statement reader and by libofx), statements with only a balance, someone else's
// account, answers that are no statements kept aside, and the camt.053 and e-document paths that the
// product leaves off. The whole run goes against the local peer (tests/peers/ubs_statements.py), which
// checks every request as the service would; the answer rows are handed to the connector directly.
#include "ConnectorSheetRecorder.h"
#include "ConnectorsOwnAccounts.h"
#include "ConnectorsPeerRun.h"
#include "HttpsPeer.h"
#include "PdfTestFiles.h"
#include "TestMain.h"
#include "UBSTestBank.h"
#include "connection/ZVNConnectionClock.h"
#include "connection/ZVNDatesForRequests2.h"
#include "connectors/ubs/UBSStatementsAnswer.h"
#include "connectors/ubs/ZVNXMLParserUBS.h"
#include "database/ZVNEDocumentsManager.h"
#include "database/ZVNSharedMyAccountsManager.h"
#include "foundation/AccountRulesProvider.h"
#include "foundation/DataTreePaths.h"
#include "foundation/Localization.h"
#include "model/ZVNAppAccountRules.h"
#include "platform/Archive.h"
#include "platform/HttpSession.h"
#include "platform/XmlDocument.h"
#include "statements/ofx/MT940SwiftFileParserUBS.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace {

// Shared by the three own accounts that account() builds, so all of them belong to the contract of
// the test connector.
const QString ubst_contract = zvtest::UBSTestBank::contract();
// Three own accounts of the contract (IBAN and the bank's number) and an account of someone else.
const QString ubst_ibanA = QStringLiteral("CH1300230001234560100");
// initTestCase() runs each of these through isSwissIBAN(), so an edited value must still pass that
// check. The IBAN also names the account's downloads folder, which is how the tests tell where a
// statement was stored.
const QString ubst_ibanB = QStringLiteral("CH2900230001234560200");
const QString ubst_ibanC = QStringLiteral("CH4500230001234560300");
// The bank's numbers differ only after the point. They are the ACCTID of requests and answers,
// while stored files are found by IBAN, so every test that follows a statement to its folder
// crosses from one to the other.
const QString ubst_numberA = QStringLiteral("0230-00123456.01");
const QString ubst_numberB = QStringLiteral("0230-00123456.02");
const QString ubst_numberC = QStringLiteral("0230-00123456.03");
// freshDatabase() never registers this number, so a statement or document that carries it has no
// own account to go to.
const QString ubst_numberForeign = QStringLiteral("0230-99999999.01");

// Records what the connector calls on its sheet and answers its two questions the same way in
// every test. newConnector() replaces the recorded state by assigning a new object, so the calls
// seen belong to the current connector.
class ubst_Sheet : public zvtest::ConnectorSheetRecorder
{
public:
    bool wantsAccountsBalances() const override { return true; }
    bool wantsPaymentsDataUpload() const override { return false; }
};

// A file that can't be opened gives the same empty array as an empty file. The callers therefore
// compare with content that is not empty, so a missing file fails them too.
QByteArray ubst_read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One statement of an answer: the account's number, a balance and the transactions given.
QByteArray ubst_statement(const QString& account, const QString& balance, int transactions,
                          const QString& trnuid = QStringLiteral("1"))
{
    // The account goes into the XML as it is, without escaping: a caller that wants an ampersand
    // passes it already written as an entity, as answerReading_data() does. The currency is CHF
    // and the status is a success.
    QByteArray text = "<STMTTRNRS><TRNUID>" + trnuid.toUtf8() +
                      "</TRNUID><STATUS><CODE>0</CODE><SEVERITY>INFO</SEVERITY></STATUS><STMTRS>"
                      "<CURDEF>CHF</CURDEF><BANKACCTFROM><BANKID>230</BANKID><ACCTID>" +
                      account.toUtf8() + "</ACCTID><ACCTTYPE>CHECKING</ACCTTYPE></BANKACCTFROM>";
    // With zero transactions the whole BANKTRANLIST is left out instead of being written empty,
    // which gives a statement with at most a balance.
    if (transactions > 0) {
        text += "<BANKTRANLIST><DTSTART>20240101</DTSTART><DTEND>20240131</DTEND>";
        // The index stands between the 1 and the decimals, so that each entry has an amount and a
        // FITID of its own: index 0 gives 10.05 and F0, index 1 gives 11.05 and F1, index 2 gives
        // 12.05 and F2. The name carries an entity that a reader has to decode.
        for (int i = 0; i < transactions; ++i)
            text += "<STMTTRN><TRNTYPE>CREDIT</TRNTYPE><DTPOSTED>20240115</DTPOSTED><TRNAMT>1" +
                    QByteArray::number(i) + ".05</TRNAMT><FITID>F" + QByteArray::number(i) +
                    "</FITID><NAME>Muster &amp; Co</NAME></STMTTRN>";
        text += "</BANKTRANLIST>";
    }
    // Only a null string leaves the balance out. QString() gives no LEDGERBAL at all, while "0.00"
    // still writes one, and a zero balance counts as a balance in the split tests.
    if (!balance.isNull())
        text += "<LEDGERBAL><BALAMT>" + balance.toUtf8() + "</BALAMT><DTASOF>20240131</DTASOF></LEDGERBAL>";
    return text + "</STMTRS></STMTTRNRS>";
}

// Wraps the statements into a whole answer with one successful sign-on. The sign-on's status is
// followed by DTSERVER and a statement's status by STMTRS; answersThatAreNoStatements_data()
// relies on that difference to change only the statement's status.
QByteArray ubst_answer(const QByteArray& statements)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" "
           "standalone=\"no\"?>\n<OFX><SIGNONMSGSRSV1><SONRS><STATUS>"
           "<CODE>0</CODE><SEVERITY>INFO</SEVERITY></STATUS><DTSERVER>20240201</DTSERVER><LANGUAGE>GER"
           "</LANGUAGE></SONRS></SIGNONMSGSRSV1><BANKMSGSRSV1>" +
           statements + "</BANKMSGSRSV1></OFX>";
}

// Only the status and the body are filled in, the picture of a successful exchange. A test of a
// failed one sets the status and the error kind itself.
HttpResponse ubst_response(const QByteArray& body)
{
    HttpResponse response;
    response.status = 200;
    response.body = body;
    return response;
}

// Paths are relative to the folder and sorted, because the iterator promises no order. A folder
// that does not exist gives an empty list.
QStringList ubst_filesBelow(const QString& folder)
{
    QStringList files;
    // Hidden files and subfolders are included, so a leftover the connector should not have made
    // shows up in the comparison as well.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

} // namespace

// Each test runs against a newly made binder with three own accounts and, where it needs one, a
// connector of its own. Tests either go through a whole connection with UBST_CONNECT, hand an
// answer straight to the connector, or call its request builders. The peer is started once and
// shared, so init() clears its recorded requests and cleanup() ends any session still open;
// without both, one test would see another's traffic.
class TestUBSStatements : public QObject
{
    Q_OBJECT

    zvtest::HttpsPeer peer_;
    // Installed by address in initTestCase() and withdrawn in cleanupTestCase(), so it has to live
    // as long as the whole run.
    ZVNAppAccountRules rules_;
    ubst_Sheet sheet_;
    zvtest::ConnectorsPeerRun run_;
    // Declared after sheet_ and peer_, so it is destroyed before them: the connector holds the
    // address of sheet_.
    std::unique_ptr<zvtest::UBSTestBank> connector_;
    // The paths the product leaves off, turned on for the next connection.
    bool camt053_ = false;
    // init() clears both switches before every test and data row. A test sets one before
    // UBST_CONNECT, and connectToPeer() copies it to the connector; a connector taken straight
    // from newConnector() does not get them.
    bool eDocuments_ = false;

    static std::shared_ptr<MyAccount> account(const QString& iban, const QString& number)
    {
        auto own =
            zvtest::ownAccountAtBank(QStringLiteral("UBS"), QStringLiteral("230"), iban, ubst_contract);
        // Set apart from the IBAN because the bank's answers name the account by this number.
        own->setMyAccountForBankConnection(number);
        return own;
    }

    // The accounts are registered twice: in the binder's database and in the shared accounts
    // manager. The same objects go to both, so the two views can't drift apart during a test.
    void freshDatabase()
    {
        const QList<std::shared_ptr<MyAccount>> accounts{account(ubst_ibanA, ubst_numberA),
                                                         account(ubst_ibanB, ubst_numberB),
                                                         account(ubst_ibanC, ubst_numberC)};
        QVERIFY(zvtest::freshBinderWithAccounts(QStringLiteral("UBSStatements"), accounts));
        // The binder name in each row repeats the name of the binder just created, which ties the
        // manager's accounts to that binder.
        QList<ZVNSharedMyAccountsManager::BinderAccount> rows;
        for (const auto& own : accounts)
            rows << ZVNSharedMyAccountsManager::BinderAccount(QStringLiteral("UBSStatements"), own);
        ZVNSharedMyAccountsManager::sharedMyAccountsManager().resetWithAllMyAccounts(rows);
    }

    // The connection always belongs to account A; the others come in through the database. The
    // reference stays valid until the next call or cleanup(), since connector_ owns the object.
    zvtest::UBSTestBank& newConnector(bool downloadOnly = false)
    {
        connector_ = std::make_unique<zvtest::UBSTestBank>();
        // The old connector is already destroyed by the assignment above, so none of its calls can
        // land in the cleared record. The sheet is overwritten in place, which keeps its address
        // the same for the new connector.
        sheet_ = ubst_Sheet();
        connector_->setConnectorDelegatesManager(&sheet_);
        connector_->setupWithMyAccount(account(ubst_ibanA, ubst_numberA), downloadOnly);
        return *connector_;
    }

    // Only builds the path and creates nothing, so a test can use it to look for a folder without
    // bringing it into being.
    static QString downloadsOf(const QString& iban)
    {
        return downloadsFolderPath() + QStringLiteral("/UBS/") + iban;
    }
    // Lies beside the account folders. The check of folder names in splitByStatement() therefore
    // also fails when an answer was put aside there, as this name is none of the three IBANs.
    static QString keptFolder() { return downloadsFolderPath() + QStringLiteral("/UBS/CorruptedDownloads"); }

    // The name the dates give a new statement of an account with an empty folder.
    QString newStatementName() const
    {
        // Asks for account A whichever account is being checked, so it fits B and C only as long
        // as their folders start out like A's. It needs a connector, whose dates manager gives the
        // name.
        return connector_->datesForRequestsManager()->filenameForRequestForAccount(ubst_ibanA);
    }

    // The routes of a whole connection: the login, then the OFX requests answered by the statements peer
    // with the route's keys.
    static QJsonArray routes(const QJsonObject& keys)
    {
        // Starts from the login's routes and changes the last one to be used once. toObject()
        // returns a copy, so the edited session has to be put back with replace(); changing the
        // copy alone would leave the array as it was.
        QJsonArray all = zvtest::UBSTestBank::loginRoutes();
        QJsonObject session = all.last().toObject();
        session.insert(QStringLiteral("times"), 1);
        all.replace(all.size() - 1, session);
        // The caller's keys are copied first and the path, method and handler inserted after them,
        // so a caller's key with one of these three names would be overwritten.
        QJsonObject ofx = keys;
        ofx.insert(QStringLiteral("path"), zvtest::UBSTestBank::ofxPath());
        ofx.insert(QStringLiteral("method"), QStringLiteral("POST"));
        ofx.insert(QStringLiteral("handler"), QStringLiteral("ubs_statements:ofx"));
        all.append(ofx);
        // The own accounts want ISO 20022, which picks the service's other first address.
        all.append(zvtest::UBSTestBank::loginRoutes(QJsonObject(), true).first());
        return all;
    }

    // Logs in against the peer and waits for the sheet's balances or its login pane: Connected, Failed, or
    // NoLogin when this build holds no login that sends anything (the run then needs the login steps).
    enum Run { Connected, Failed, NoLogin };
    // Connected means only that the connection came to an end the sheet can see. A return to the
    // login pane counts too, because accountList() tests exactly that outcome; a test that wants a
    // real success has to rule the pane out itself.
    Run connectToPeer(const QJsonObject& keys, bool downloadOnly)
    {
        // The routes must stand before the login starts, since the login itself is answered by
        // them.
        if (!peer_.setRoutes(routes(keys)))
            return Failed;
        newConnector(downloadOnly);
        // Copied after the connector is made and before the login, so that the whole connection
        // runs with the chosen paths.
        connector_->camt053 = camt053_;
        connector_->eDocuments = eDocuments_;
        // When the login fails, an empty request list tells a build that sends nothing from a
        // login that was tried and went wrong. This works because init() cleared the list;
        // requests left from an earlier test would turn NoLogin into Failed.
        if (!connector_->loginAgainstPeer(sheet_))
            return peer_.requests().isEmpty() ? NoLogin : Failed;
        // The connection goes on through the event loop, so the test polls for either call for up
        // to 30 seconds. Running out of time is reported as Failed.
        return QTest::qWaitFor(
                   [this] {
                       return sheet_.called(QStringLiteral("displayAccountsBalances")) ||
                              sheet_.called(QStringLiteral("goPaneLoginAndPassword"));
                   },
                   30000)
                   ? Connected
                   : Failed;
    }
// A macro and not a function, because QSKIP and QVERIFY2 return from the function they stand in:
// inside a helper they would leave only the helper and the test would run on. Keys with commas
// between braces need parentheses of their own, or the preprocessor would split them into several
// arguments.
#define UBST_CONNECT(keys, downloadOnly)                                                                     \
    do {                                                                                                     \
        const Run run = connectToPeer(keys, downloadOnly);                                                   \
        if (run == NoLogin)                                                                                  \
            QSKIP("the login sends no request in this build: the whole run needs the login steps");          \
        QVERIFY2(run == Connected, qPrintable(sheet_.calls.join(QLatin1Char(' '))));                         \
    } while (false)

    // The login's form posts go to the same path, so the body's first characters are used to leave
    // them out. What remains is in order of arrival: the account list at index 0, then the
    // requests that follow it.
    QList<QByteArray> ofxBodies()
    {
        QList<QByteArray> bodies;
        for (const zvtest::RecordedRequest& request : peer_.requests())
            if (request.path == zvtest::UBSTestBank::ofxPath().toUtf8() &&
                (request.body.startsWith("<?xml") || request.body.startsWith("<OFX")))
                bodies << request.body;
        return bodies;
    }

    static QJsonObject accountJson(const QString& number, const QString& iban)
    {
        return {{QStringLiteral("acctid"), number}, {QStringLiteral("iban"), iban}};
    }

private slots:
    // Checking the IBANs here reports a mistyped constant as what it is, before it could surface
    // as a statement stored in the wrong place. The peer is started once for all tests; each
    // connection replaces its routes.
    void initTestCase()
    {
        AccountRulesProvider::install(&rules_);
        for (const QString& iban : {ubst_ibanA, ubst_ibanB, ubst_ibanC})
            QVERIFY2(isSwissIBAN(iban), qPrintable(iban));
        zvtest::ConnectorsPeerRun::startPeer(peer_, zvtest::UBSTestBank::hostNames());
    }

    // The connector goes first, while the network, the documents and the rules are still in place.
    // The rules are withdrawn last, so they are still installed while the documents close.
    void cleanupTestCase()
    {
        connector_.reset();
        zvtest::ConnectorsPeerRun::leaveNetwork();
        ZVNDocumentsManager::sharedDocumentsManager().closeAllDocuments();
        AccountRulesProvider::install(nullptr);
    }

    // Runs before every data row as well as every plain test. The log is started first, so
    // messages from building the database already belong to this test.
    void init()
    {
        run_.startLog(QString::fromLatin1(QTest::currentTestFunction()));
        camt053_ = eDocuments_ = false;
        // connectToPeer() and ofxBodies() take the recorded requests to be those of the current
        // test, which holds only after this call.
        peer_.clearRequests();
        freshDatabase();
    }

    void cleanup()
    {
        // A connection still open is logged off here and its logoff waited for: one reaching the peer
        // later would end the next test's session.
        if (connector_) {
            // Counts the requests to the OFX path that contain a text. Both the login's answer and
            // the logoff arrive at that path, so one counter serves for the two.
            const auto count = [this](const QByteArray& what) {
                int n = 0;
                for (const zvtest::RecordedRequest& request : peer_.requests())
                    n += request.path == zvtest::UBSTestBank::ofxPath().toLatin1() && request.body.contains(what);
                return n;
            };
            // Called whether or not a login took place. The wait below asks for at least as many
            // logoffs as logins: without a login it is 0 >= 0 and passes at once, after a
            // download-only run 1 >= 1 holds already, and an extra logoff does no harm.
            connector_->logoff();
            QVERIFY(QTest::qWaitFor([&] { return count("<LOGOUT>Y</LOGOUT>") >= count("response1="); }, 10000));
        }
        // The connector is destroyed before the log ends, so anything it writes on its way out
        // still falls into this test's log.
        connector_.reset();
        run_.endLog();
    }

    // A whole connection against the peer: the account list (its IBANs name the own accounts), one request
    // for the three accounts, one file per statement in the account's folder. The OFX reader finds in
    // each file the source statement's transactions, currency and ledger balance; so does libofx when it
    // is installed. A download-only connection then logs off once.
    void statementsStoredAndRead()
    {
        // The samples folder is used twice: its path goes to the peer with the route, and the same
        // files are opened below as the expected result.
        ZV_REQUIRE_SHARED(samples, QStringLiteral("data/samples/ofx"));
        struct Source
        {
            // The index is the statement's position within its sample file. It goes to the peer
            // and also picks the statement to compare with, so both sides speak of the same one.
            QString iban, number, sample;
            int index;
        };
        // C's statement holds a balance and no transaction.
        const QList<Source> sources{
            {ubst_ibanA, ubst_numberA, QStringLiteral("ofxparse_suncorp"), 0},
            {ubst_ibanB, ubst_numberB, QStringLiteral("ofxparse_anzcc"), 0},
            {ubst_ibanC, ubst_numberC, QStringLiteral("ofxparse_multiple_accounts2"), 0}};
        QJsonArray accounts;
        QJsonObject statements;
        for (const Source& source : sources) {
            // The IBAN is sent with a blank after four characters, "CH13 00230001234560100" for A.
            // The connector has to match it to the own account although that one is stored without
            // a blank.
            accounts.append(
                accountJson(source.number, source.iban.left(4) + QLatin1Char(' ') + source.iban.mid(4)));
            // Keyed by the bank's number, the same text the statement request carries as ACCTID.
            statements.insert(source.number, QJsonObject{{QStringLiteral("sample"), source.sample},
                                                         {QStringLiteral("index"), source.index}});
        }
        UBST_CONNECT((QJsonObject{{QStringLiteral("samples"), samples},
                                  {QStringLiteral("accounts"), accounts},
                                  {QStringLiteral("statements"), statements}}),
                     true);
        // UBST_CONNECT also accepts a return to the login pane, so that outcome is ruled out
        // first. The message shows the alert's text when there is one, which says more than the
        // list of calls.
        QVERIFY2(!sheet_.called(QStringLiteral("goPaneLoginAndPassword")),
                 qPrintable(sheet_.alerts.isEmpty() ? sheet_.calls.join(' ') : sheet_.alerts.first().text));
        QVERIFY2(sheet_.lastFailure.isEmpty(),
                 qPrintable(QStringList(sheet_.lastFailure.values()).join(' ')));
        QCOMPARE(sheet_.lastSuccess.size(), sources.size());

        // The requests: the account list, then one statement request naming the three accounts in order.
        const QList<QByteArray> bodies = ofxBodies();
        // At least two and not exactly two, because the logoff of a download-only connection is an
        // OFX body as well and may already have arrived.
        QVERIFY(bodies.size() >= 2);
        const std::optional<XmlDocument> request = XmlDocument::parse(bodies[1]);
        QVERIFY(request);
        QCOMPARE(request->texts(QStringLiteral("//STMTRQ/BANKACCTFROM/ACCTID")),
                 (QStringList{ubst_numberA, ubst_numberB, ubst_numberC}));

        // Empty when the tool is not installed; the loop then skips only the libofx part and the
        // other comparisons still run.
        const QString ofxdump = QStandardPaths::findExecutable(QStringLiteral("ofxdump"));
        for (const Source& source : sources) {
            const QStringList files = QDir(downloadsOf(source.iban)).entryList(QDir::Files);
            // Comparing the whole listing proves both the name and that the folder holds this one
            // file. All three accounts started with empty folders, so one name fits them all.
            QCOMPARE(files, QStringList{newStatementName()});
            const QString path = downloadsOf(source.iban) + QLatin1Char('/') + files.first();
            QVERIFY(sheet_.lastSuccess.contains(path));
            // One sign-on answer and exactly this account's statement.
            const std::optional<XmlDocument> stored = XmlDocument::parseFile(path);
            QVERIFY(stored);
            // The parser can mend broken input, so a successful parse alone would not prove that
            // the split wrote well-formed XML.
            QVERIFY(!stored->wasRepaired());
            // The two children of the root are the sign-on answer and the bank messages. Anything
            // carried over from another statement at this level would raise the count.
            QCOMPARE(stored->texts(QStringLiteral("/OFX/*")).size(), 2);
            QCOMPARE(stored->texts(QStringLiteral("/OFX/BANKMSGSRSV1/STMTTRNRS//ACCTID")),
                     QStringList{source.number});

            // The expected values come from the untouched sample, read by the same reader. The
            // comparison therefore shows what splitting and storing changed and needs no figures
            // written into the test.
            MT940SwiftFileParserUBS original(samples + QLatin1Char('/') + source.sample +
                                                 QStringLiteral(".ofx"),
                                             QStringLiteral("german"));
            original.setReportsToErrorLog(false);
            QVERIFY(original.parse());
            MT940SwiftFileParserUBS reader(path, QStringLiteral("german"));
            reader.setReportsToErrorLog(false);
            QVERIFY(reader.parse());
            QCOMPARE(reader.statements().size(), 1);
            const StatementSummary& ours = reader.statements().first();
            const StatementSummary& theirs = original.statements().at(source.index);
            QCOMPARE(ours.account, source.number);
            QCOMPARE(ours.currency, theirs.currency);
            // Both balances are optional and are dereferenced in the next comparison, so they have
            // to be checked first.
            QVERIFY(ours.closingBalance && theirs.closingBalance);
            QCOMPARE(ours.closingBalance->toString(), theirs.closingBalance->toString());
            QCOMPARE(ours.entries, theirs.entries);
            // Each entry becomes its date and amount as one text, so a wrong order or a mix-up
            // between entries shows, which the count alone would not reveal.
            QStringList ourAmounts, theirAmounts;
            for (const BankEntryRecord& entry : reader.bankEntries())
                ourAmounts << entry.date.date().toString(Qt::ISODate) + QLatin1Char(' ') +
                                  entry.amount->toString();
            // The original's entries are not grouped by statement here, so they are narrowed to
            // the statement's currency and taken only when the number of stored entries is right.
            // If it is not, the list stays empty and the comparison fails for a statement that has
            // entries.
            for (const BankEntryRecord& entry : original.bankEntries())
                if (entry.currency == theirs.currency && reader.bankEntries().size() == theirs.entries)
                    theirAmounts << entry.date.date().toString(Qt::ISODate) + QLatin1Char(' ') +
                                        entry.amount->toString();
            // Cutting to our length leaves out entries of later statements in the sample. That
            // works for statements at index 0, as all the sources are. For C both lists are empty.
            QCOMPARE(ourAmounts, theirAmounts.mid(0, ourAmounts.size()));

            if (ofxdump.isEmpty())
                continue;
            QProcess process;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            // libofx turns dates into local times, so the zone is set to keep the machine's own
            // zone out of the result.
            environment.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
            process.setProcessEnvironment(environment);
            process.start(ofxdump, {path});
            QVERIFY(process.waitForFinished(60000));
            const QString dump = QString::fromUtf8(process.readAllStandardOutput());
            // The tool prints this text once per transaction it handles. Both sides are cast to
            // int because QCOMPARE wants operands of the same type.
            QCOMPARE(int(dump.count(QStringLiteral("ofx_proc_transaction("))), int(theirs.entries));
            QVERIFY2(dump.contains(QStringLiteral("Default Currency: ") + theirs.currency), qPrintable(dump));
            // The balance is rounded to two decimals to have the form in which the tool prints it.
            QVERIFY2(dump.contains(QStringLiteral("Ledger balance: ") +
                                   theirs.closingBalance->toString(2, Decimal::RoundingMode::Bankers)),
                     qPrintable(dump));
        }
        // A note and not a skip: everything else in the test has been checked by now, and a skip
        // would hide that.
        if (ofxdump.isEmpty())
            qInfo("ofxdump not installed (Debian package \"ofx\"): stored files not compared with libofx");
        // Download only: the connection ends with one logoff.
        QVERIFY(QTest::qWaitFor(
            [this] {
                // Counted anew at each poll, since the logoff may arrive after the sheet has shown
                // its balances.
                int logoffs = 0;
                for (const QByteArray& body : ofxBodies())
                    logoffs += body.contains("<LOGOUT>Y</LOGOUT>");
                return logoffs == 1;
            },
            10000));
    }

    // What the account list gives: an error status or a page sends the sheet back to its login pane with
    // the download error; a list without accounts asks for no statement and hands the sheet an empty
    // record.
    void accountList_data()
    {
        // These keys are merged into the OFX route and decide how the peer answers the account
        // list.
        QTest::addColumn<QJsonObject>("keys");
        QTest::addColumn<bool>("backToLogin");
        QTest::newRow("error status")
            << QJsonObject{{QStringLiteral("accountList"),
                            QJsonObject{{QStringLiteral("status"),
                                         QJsonObject{{QStringLiteral("code"), 15500},
                                                     {QStringLiteral("message"),
                                                      QStringLiteral("<b>Gesperrt</b>")}}}}}}
            << true;
        QTest::newRow("a page") << QJsonObject{{QStringLiteral("accountList"),
                                                QJsonObject{
                                                    {QStringLiteral("raw"),
                                                     QStringLiteral("<html><body>Wartung</body></html>")}}}}
                                << true;
        QTest::newRow("no accounts") << QJsonObject{{QStringLiteral("accounts"), QJsonArray()}} << false;
    }
    void accountList()
    {
        QFETCH(QJsonObject, keys);
        QFETCH(bool, backToLogin);
        // Passes for both expected outcomes; the comparisons below then tell them apart.
        UBST_CONNECT(keys, false);
        // The login pane and the balances exclude each other, and an alert comes exactly with the
        // pane. Checking all three against one flag also catches a connection that does both.
        QCOMPARE(sheet_.called(QStringLiteral("goPaneLoginAndPassword")), backToLogin);
        QCOMPARE(!sheet_.alerts.isEmpty(), backToLogin);
        QCOMPARE(sheet_.called(QStringLiteral("displayAccountsBalances")), !backToLogin);
        QVERIFY(sheet_.lastSuccess.isEmpty() && sheet_.lastFailure.isEmpty());
        QCOMPARE(ofxBodies().size(), 1); // the list alone
        // Setting an answer aside is for statement answers. Even when the list is answered with a
        // page, no such folder may appear.
        QVERIFY(!QFileInfo::exists(keptFolder()));
    }

    // How one answer is split: each statement by what it holds itself (transactions, or at least a
    // balance, wherever it stands in the answer), never for an account that is not one of the user's own
    // (not even a folder is made), not without an account, and not when the account's newest file is too
    // recent to name a new one.
    void splitByStatement_data()
    {
        QTest::addColumn<QByteArray>("statements");
        // When true, account B gets a file dated yesterday before the connector is made.
        QTest::addColumn<bool>("recentFileOfB");
        QTest::addColumn<QStringList>("stored"); // IBANs, in any order
        // The accounts as the answer writes them, which may be a number or an IBAN, unlike the
        // stored column with its IBANs.
        QTest::addColumn<QStringList>("failures");
        QTest::newRow("two accounts") << ubst_statement(ubst_numberA, QStringLiteral("100.00"), 2) +
                                             ubst_statement(ubst_numberB, QStringLiteral("-5.10"), 1)
                                      << false << QStringList{ubst_ibanA, ubst_ibanB} << QStringList();
        // The statement without transactions stands before one that has some. Judging the answer
        // as a whole, or by its first statement, would lose one of the two.
        QTest::newRow("a balance alone first")
            << ubst_statement(ubst_numberA, QStringLiteral("100.00"), 0) +
                   ubst_statement(ubst_numberB, QStringLiteral("-5.10"), 1)
            << false << QStringList{ubst_ibanA, ubst_ibanB} << QStringList();
        QTest::newRow("a balance alone last")
            << ubst_statement(ubst_numberA, QStringLiteral("100.00"), 3) +
                   ubst_statement(ubst_numberB, QStringLiteral("0.00"), 0)
            << false << QStringList{ubst_ibanA, ubst_ibanB} << QStringList();
        // The null balance and the zero count leave A's statement without anything to store. It is
        // passed over without being reported as a failure, and B after it is still stored.
        QTest::newRow("neither transactions nor balance")
            << ubst_statement(ubst_numberA, QString(), 0) +
                   ubst_statement(ubst_numberB, QStringLiteral("1"), 1)
            << false << QStringList{ubst_ibanB} << QStringList();
        // The foreign account appears once by number and once by IBAN, to show that neither form
        // gets past the check of ownership. Both come first, so A also proves that the split goes
        // on after a refusal.
        QTest::newRow("someone else's account")
            << ubst_statement(ubst_numberForeign, QStringLiteral("9.99"), 1) +
                   ubst_statement(QStringLiteral("CH0900230999999990100"), QStringLiteral("9.99"), 1) +
                   ubst_statement(ubst_numberA, QStringLiteral("1.00"), 1)
            << false << QStringList{ubst_ibanA}
            << QStringList{ubst_numberForeign, QStringLiteral("CH0900230999999990100")};
        // The id consists of blanks only. There is no account to name, so the statement is dropped
        // and no failure is listed.
        QTest::newRow("no account id") << ubst_statement(QStringLiteral("  "), QStringLiteral("9.99"), 1) +
                                              ubst_statement(ubst_numberA, QStringLiteral("1.00"), 1)
                                       << false << QStringList{ubst_ibanA} << QStringList();
        // B has something to store but gets no file name, which is not counted as a failure
        // either.
        QTest::newRow("recent newest file") << ubst_statement(ubst_numberA, QStringLiteral("1.00"), 1) +
                                                   ubst_statement(ubst_numberB, QStringLiteral("2.00"), 1)
                                            << true << QStringList{ubst_ibanA} << QStringList();
    }
    void splitByStatement()
    {
        QFETCH(QByteArray, statements);
        QFETCH(bool, recentFileOfB);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, failures);
        QString recent;
        // The file is put in place before the connector exists, so the connector can't have looked
        // at the folder without it. The file object ends with this block, which closes it and
        // brings its content to disk.
        if (recentFileOfB) {
            // Written yesterday: too recent for a new file name.
            const QString yesterday =
                ZVNConnectionClock::now().addDays(-1).toString(QStringLiteral("yyyyMMdd"));
            // The name joins two dates: with the connection clock at 1 February 2024 it is
            // 2024013120230101.STA. Taking the day from that clock and not from the system keeps
            // the test and the connector on the same date.
            recent = accountDownloadsFolderPath(QStringLiteral("UBS"), ubst_ibanB) + QLatin1Char('/') +
                     yesterday + QStringLiteral("20230101.STA");
            QFile file(recent);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("kept") == 4);
        }
        zvtest::UBSTestBank& connector = newConnector();
        // The answer is handed over without a login or a request. The sheet's call is checked
        // right afterwards without waiting, so the answer has to be dealt with entirely inside
        // this call.
        connector.dealMT940DownloadFileResponsePacked(ubst_response(ubst_answer(statements)));
        QVERIFY(sheet_.called(QStringLiteral("displayAccountsBalances")));

        QStringList storedIbans;
        for (const QString& path : std::as_const(sheet_.lastSuccess)) {
            // The success list holds paths, and the folder a file lies in is named by the
            // account's IBAN.
            storedIbans << QFileInfo(path).dir().dirName();
            // Each stored file must still name an account. A path that was reported but can't be
            // read gives empty text and fails here as well.
            QCOMPARE(MT940SwiftFileParserUBS::accountInMT940(QString::fromUtf8(ubst_read(path))).isEmpty(),
                     false);
        }
        // Both sides are sorted because the test makes no statement about the order in which the
        // files are reported.
        storedIbans.sort();
        stored.sort();
        QCOMPARE(storedIbans, stored);
        // Only the values of the failure record are compared, not its keys.
        QStringList failed(sheet_.lastFailure.begin(), sheet_.lastFailure.end());
        failed.sort();
        failures.sort();
        QCOMPARE(failed, failures);
        // The log is polled for up to five seconds, since its text may appear later than the
        // sheet's call. Rows without failures do not wait at all.
        for (const QString& account : std::as_const(failures))
            QVERIFY2(QTest::qWaitFor([&] { return run_.logText().contains(account); }, 5000),
                     qPrintable(run_.logText()));
        // Folders only for own accounts; the recent file untouched.
        for (const QString& folder : QDir(downloadsFolderPath() + QStringLiteral("/UBS"))
                                         .entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            QVERIFY2(folder == ubst_ibanA || folder == ubst_ibanB || folder == ubst_ibanC,
                     qPrintable(folder));
        // The path is empty in rows that wrote no such file, and there is nothing to compare then.
        if (!recent.isEmpty())
            QCOMPARE(ubst_read(recent), QByteArray("kept"));
    }

    // Answers that are no statements: kept whole for inspection under CorruptedDownloads/<date and
    // time>/STA, named under "failure" and in the bank log with the reason, nothing stored as a statement
    // and the statement stored before untouched. An exchange that brought nothing is "Connection error".
    void answersThatAreNoStatements_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<bool>("kept");
        // A piece of text that the bank log must contain, enough to tell one reason from another.
        QTest::addColumn<QString>("logged");
        const QByteArray good = ubst_answer(ubst_statement(ubst_numberA, QStringLiteral("1.00"), 2));
        QByteArray errorStatus = good;
        // The searched text ends with STMTRS, so it hits the statement's status and leaves the
        // sign-on's success alone. The answer thus stays well formed and signed on while the
        // statement itself reports an error.
        errorStatus.replace(
            "<CODE>0</CODE><SEVERITY>INFO</SEVERITY></STATUS><STMTRS>",
            "<CODE>2000</CODE><SEVERITY>ERROR</SEVERITY><MESSAGE>General Server Error</MESSAGE>"
            "</STATUS><STMTRS>");
        // The reader's status lines, as the bank log gets them.
        QString statusLines;
        // The expected text comes from the product's own reader, so the test need not repeat its
        // wording. If the reader gives no lines, the general message for an unreadable answer is
        // expected instead.
        ZVNXMLParserUBS(errorStatus).ofxStatusCodeGetMessage(&statusLines);
        QTest::newRow("error status")
            << errorStatus << 200 << true
            << (statusLines.isEmpty()
                    ? localizedMiscString(QStringLiteral("ubsStatementAnswerUnreadableMessage"))
                    : statusLines);
        QTest::newRow("a page") << QByteArray("<!DOCTYPE html><html><body><p>Wartung</p></body></html>")
                                << 200 << true << QStringLiteral("document type");
        // Cut just before the closing tag of STMTTRNRS. STMTRS inside it is already closed, so
        // STMTTRNRS is the innermost element left open, and that is the name the log has to give.
        QTest::newRow("cut") << good.left(good.indexOf("</STMTTRNRS>")) << 200 << true
                             << QStringLiteral("ends inside STMTTRNRS");
        // Well-formed XML, so only the name of the root shows that it is no OFX.
        QTest::newRow("another root") << QByteArray("<?xml version=\"1.0\"?><Gui name=\"Login\"/>") << 200
                                      << true << QStringLiteral("root Gui");
        // The length is given because the text begins with a zero byte: read as a C string it
        // would be empty and the row would repeat the last one. Two control bytes and seven
        // letters make nine.
        QTest::newRow("not XML") << QByteArray("\x00\x01garbage", 9) << 200 << true
                                 << QStringLiteral("outside");
        QTest::newRow("status 500") << QByteArray("<html>oops</html>") << 500 << false
                                    << QStringLiteral("Connection error");
        QTest::newRow("empty") << QByteArray() << 200 << false << QStringLiteral("Connection error");
    }
    void answersThatAreNoStatements()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, httpStatus);
        QFETCH(bool, kept);
        QFETCH(QString, logged);
        zvtest::UBSTestBank& connector = newConnector();
        // An earlier statement of the same account, to show that a bad answer neither replaces nor
        // removes what is there. QFile makes no folders, so opening it also needs A's folder to
        // exist by now.
        const QString before = downloadsOf(ubst_ibanA) + QStringLiteral("/2023123120230101.STA");
        QFile file(before);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("earlier statement") == 17);
        // Closed by hand because the object lives on to the end of the test; otherwise the text
        // could still sit in its buffer while the connector works.
        file.close();

        HttpResponse response = ubst_response(body);
        response.status = httpStatus;
        // The helper describes a success, so a failing status needs its error kind set as well to
        // give the connector a consistent response.
        if (httpStatus >= 400)
            response.error = HttpErrorKind::HttpStatus;
        connector.dealMT940DownloadFileResponsePacked(response);
        // A failed download still leads to the balances, where the failure is shown, and not back
        // to the login pane.
        QVERIFY(sheet_.called(QStringLiteral("displayAccountsBalances")));
        QVERIFY(sheet_.lastSuccess.isEmpty());
        // One entry for the answer as a whole, since it could not be divided among accounts.
        QCOMPARE(sheet_.lastFailure.size(), 1);
        // The listing includes hidden files and subfolders, so a half-written statement would be
        // noticed too.
        QCOMPARE(ubst_filesBelow(downloadsOf(ubst_ibanA)), QStringList{QFileInfo(before).fileName()});
        QCOMPARE(ubst_read(before), QByteArray("earlier statement"));
        QVERIFY(QTest::qWaitFor([&] { return run_.logText().contains(logged); }, 5000));
        // Nothing usable arrived in these rows, so there is nothing to put aside, and the checks
        // of the kept file do not apply.
        if (!kept) {
            QCOMPARE(*sheet_.lastFailure.begin(), QStringLiteral("Connection error"));
            QVERIFY(!QFileInfo::exists(keptFolder()));
            return;
        }
        const QStringList keptFiles = ubst_filesBelow(keptFolder());
        QCOMPARE(keptFiles.size(), 1);
        // The folder is named by date, time and offset from UTC, as in "2024-02-01 10:00:00
        // +0100", and the file in it is plainly STA without an ending.
        QVERIFY2(
            QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d [+-]\\d{4}/STA$"))
                .match(keptFiles.first())
                .hasMatch(),
            qPrintable(keptFiles.first()));
        const QString keptPath = keptFolder() + QLatin1Char('/') + keptFiles.first();
        // Compared byte for byte: the kept answer must be what the service sent, including the
        // zero byte of the row that is not XML.
        QCOMPARE(ubst_read(keptPath), body);
        // For a kept answer the failure's text is the path of the file, so the user can find it.
        QCOMPARE(*sheet_.lastFailure.begin(), keptPath);
        QVERIFY(run_.logText().contains(QStringLiteral("CorruptedDownloads")));
    }

    // The statement request: OFX 2.1.1 order, a TRNUID of its own per statement, the from-date the dates
    // give each account and yesterday as the to-date; every account named is flagged as exported.
    void statementRequest()
    {
        // Nothing is sent: the request is only built and then read back as XML.
        zvtest::UBSTestBank& connector = newConnector();
        // The two accounts have different from-dates, so a request that used one date for all
        // would be noticed.
        const QVariantList accounts{QVariantMap{{QStringLiteral("account"), ubst_numberA},
                                                {QStringLiteral("clearing"), QStringLiteral("230")},
                                                {QStringLiteral("type"), QStringLiteral("CHECKING")},
                                                {QStringLiteral("date"), QStringLiteral("20230101")}},
                                    QVariantMap{{QStringLiteral("account"), ubst_numberB},
                                                {QStringLiteral("clearing"), QStringLiteral("230")},
                                                {QStringLiteral("type"), QStringLiteral("CHECKING")},
                                                {QStringLiteral("date"), QStringLiteral("20230202")}}};
        const std::optional<XmlDocument> request =
            XmlDocument::parse(connector.downloadFileRequestPostDataForAccounts(accounts));
        QVERIFY(request);
        QCOMPARE(request->rootElement().name(), QStringLiteral("OFX"));
        QStringList top;
        for (const XmlNode& child : request->rootElement().children())
            top << child.name();
        QCOMPARE(top, (QStringList{QStringLiteral("SIGNONMSGSRQV1"), QStringLiteral("BANKMSGSRQV1")}));
        const QList<XmlNode> transactions = request->nodes(QStringLiteral("//BANKMSGSRQV1/STMTTRNRQ"));
        QCOMPARE(transactions.size(), 2);
        QSet<QString> ids;
        for (const XmlNode& transaction : transactions) {
            QStringList order;
            // Takes all elements below the statement request in document order. The flat list of
            // names shows a missing, additional or misplaced element at once.
            for (const XmlNode& node : transaction.nodes(QStringLiteral(".//*")))
                order << node.name();
            QCOMPARE(order, (QStringList{"TRNUID", "STMTRQ", "BANKACCTFROM", "BANKID", "ACCTID", "ACCTTYPE",
                                         "INCTRAN", "DTSTART", "DTEND", "INCLUDE"}));
            const QString id = transaction.firstText(QStringLiteral("TRNUID"));
            // OFX limits a TRNUID to 36 characters, the length of a UUID without braces; with
            // braces it would be 38 and too long.
            QVERIFY(!id.isEmpty() && id.size() <= 36);
            // Equal ids collapse in the set, so the size of two checked after the loop proves that
            // they differ.
            ids.insert(id);
            QCOMPARE(transaction.firstText(QStringLiteral(".//DTEND")),
                     ZVNConnectionClock::now().addDays(-1).toString(QStringLiteral("yyyyMMdd")));
        }
        QCOMPARE(ids.size(), 2);
        // The dates come back in the order in which the accounts were given, each passed through
        // as it was.
        QCOMPARE(request->texts(QStringLiteral("//DTSTART")), (QStringList{"20230101", "20230202"}));
    }

    // The one-pass reading of an answer: the statements and their accounts as a tree reader sees them, the
    // file of each holding the sign-on answer, and every way an answer can be no document refused.
    void answerReading_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("wellFormed");
        QTest::addColumn<QStringList>("accounts");
        // The first id arrives as an entity and must be decoded to "A&B". The second is in a CDATA
        // section with blanks around it, which are trimmed to leave "X1".
        QTest::newRow("entities and CDATA")
            << ubst_answer(ubst_statement(QStringLiteral("A&amp;B"), "1", 1) +
                           "<STMTTRNRS><STMTRS><BANKACCTFROM><ACCTID><![CDATA[ X1 ]]>"
                           "</ACCTID></BANKACCTFROM></STMTRS></STMTTRNRS>")
            << true << QStringList{"A&B", "X1"};
        // A quoted value with a closing bracket and a tag name inside a comment would mislead a
        // plain search for tags. This answer has no sign-on either, so the file made from it must
        // not have one.
        QTest::newRow("comment and attributes")
            << QByteArray("<OFX a=\"x>y\"><!-- <STMTTRNRS> --><BANKMSGSRSV1>") + ubst_statement("Z", "1", 1) +
                   "</BANKMSGSRSV1></OFX>"
            << true << QStringList{"Z"};
        // OFX in its older SGML form leaves value elements unclosed. The one-pass reader takes
        // only XML and refuses it.
        QTest::newRow("unclosed value elements")
            << QByteArray("<OFX><STMTTRNRS><ACCTID>1</STMTTRNRS></OFX>") << false << QStringList();
        QTest::newRow("two roots") << QByteArray("<OFX/><OFX/>") << false << QStringList();
        QTest::newRow("text after the root") << QByteArray("<OFX/>tail") << false << QStringList();
        // Legal XML in itself, yet a document that declares entities of its own is refused.
        QTest::newRow("declared entity")
            << QByteArray("<!DOCTYPE OFX [<!ENTITY e \"x\">]><OFX>&e;</OFX>") << false << QStringList();
        QTest::newRow("empty") << QByteArray() << false << QStringList();
    }
    void answerReading()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, wellFormed);
        QFETCH(QStringList, accounts);
        const UBSStatementsAnswer read(answer);
        QCOMPARE(read.isWellFormed(), wellFormed);
        QStringList found;
        for (const UBSStatementsAnswer::Statement& statement : read.statements())
            found << statement.account;
        // For a refused answer only the refusal counts; the accounts column is not compared.
        if (!wellFormed)
            return;
        QCOMPARE(found, accounts);
        // A second, independent reading of the same answer. It guards against the one-pass reader
        // missing a statement that a tree reader finds.
        const std::optional<XmlDocument> tree = XmlDocument::parse(answer);
        QVERIFY(tree && !tree->wasRepaired());
        QCOMPARE(found.size(), tree->nodes(QStringLiteral("//STMTTRNRS")).size());
        for (const UBSStatementsAnswer::Statement& statement : read.statements()) {
            // Each statement's file is parsed by itself, so it has to be a complete document and
            // not just a piece of the answer.
            const std::optional<XmlDocument> file = XmlDocument::parse(read.statementFile(statement));
            QVERIFY(file && !file->wasRepaired());
            QCOMPARE(file->nodes(QStringLiteral("/OFX/BANKMSGSRSV1/STMTTRNRS")).size(), 1);
            // The sign-on is carried into every file when the answer has one and must not be made
            // up when it has none.
            QCOMPARE(file->nodes(QStringLiteral("/OFX/SIGNONMSGSRSV1")).size(),
                     tree->nodes(QStringLiteral("//SIGNONMSGSRSV1")).isEmpty() ? 0 : 1);
        }
    }

    // The e-document object of an account: clearing to 4 digits, the number before the point to 8, the
    // part after it to 3 ("000" without a point).
    void eDocumentObject_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("clearing");
        QTest::addColumn<QString>("object");
        // Zeros are added on the left in all three parts: 230 becomes 0230, 12345 becomes
        // 00012345, and 67 becomes 067, not 670.
        QTest::newRow("five digits and two") << "12345.67"
                                             << "230"
                                             << "0230-00012345.067";
        QTest::newRow("no point") << "1234567"
                                  << "230"
                                  << "0230-01234567.000";
        // Every part has its full width already and must come through unchanged.
        QTest::newRow("full") << "12345678.123"
                              << "0230"
                              << "0230-12345678.123";
    }
    void eDocumentObject()
    {
        QFETCH(QString, account);
        QFETCH(QString, clearing);
        QFETCH(QString, object);
        QCOMPARE(ZVNConnectorUBS::eDocObjectWithAccountClearing(account, clearing), object);
    }

    // The requests of the camt.053 and e-document paths, element by element in their order.
    void otherPathsRequests_data()
    {
        // Picks the request builder in otherPathsRequests(): 0 and 1 for the camt.053 list and
        // files, 2 and 3 for the e-document list and download.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("elements");
        const QStringList head{"SIGNONMSGSRQV1", "SONRQ"};
        QTest::newRow("camt.053 list") << 0
                                       << QStringList{"UBS.CAMTMSGSRQV1",
                                                      "UBS.CAMTLISTTRNRQ",
                                                      "TRNUID",
                                                      "UBS.CAMTLISTRQ",
                                                      "BANKACCTFROM",
                                                      "BANKID",
                                                      "ACCTID",
                                                      "ACCTTYPE",
                                                      "UBS.CAMTORDERTYPE",
                                                      "UBS.CAMTDATE",
                                                      "UBS.CAMTUP",
                                                      "UBS.CAMTTO",
                                                      "UBS.INCLUDEUNREAD",
                                                      "UBS.INCLUDEREAD"};
        // UBS.CAMTID stands twice because the test asks for two files, C1 and C2: one element per
        // file within a single request.
        QTest::newRow("camt.053 files")
            << 1 << QStringList{"UBS.CAMTMSGSRQV1",  "UBS.CAMTDLTRNRQ", "TRNUID",    "UBS.CAMTDLRQ",
                                "BANKACCTFROM",      "BANKID",          "ACCTID",    "ACCTTYPE",
                                "UBS.CAMTORDERTYPE", "UBS.CAMTID",      "UBS.CAMTID"};
        QTest::newRow("e-document list") << 2 << QStringList{"UBS.EDOCMSGSRQV1",
                                                             "UBS.EDOCLISTTRNRQ",
                                                             "TRNUID",
                                                             "UBS.EDOCLISTRQ",
                                                             "UBS.EDOCSTATUS",
                                                             "DTUP",
                                                             "DTTO",
                                                             "UBS.EDOCGROUP",
                                                             "UBS.EDOCTYPE",
                                                             "UBS.EDOCOBJECT"};
        QTest::newRow("e-document") << 3 << QStringList{"UBS.EDOCMSGSRQV1", "UBS.EDOCDLTRNRQ",
                                                        "TRNUID",           "UBS.EDOCDLRQ",
                                                        "UBS.EDOCLIST",     "UBS.EDOCRETAINEDID"};
    }
    void otherPathsRequests()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, elements);
        zvtest::UBSTestBank& connector = newConnector();
        const QVariantMap account{
            {"account", "123456.01"}, {"clearing", "230"}, {"type", "CHECKING"}, {"date", "20230101"}};
        // The file ids are the keys of the inner map, and their values are left empty.
        const QVariantMap info{{"bankid", "230"},
                               {"acctid", ubst_numberA},
                               {"ubscamtids", QVariantMap{{"C1", QVariantMap()}, {"C2", QVariantMap()}}}};
        const QByteArray body = kind == 0   ? connector.downloadCamtFileListRequestPostDataForAccount(account)
                                : kind == 1 ? connector.downloadCamt053FileRequestPostDataForInfo(info)
                                : kind == 2 ? connector.getEDocumentsListRequestPostDataForAccount(account)
                                            : connector.getEDocumentsRequestPostDataWithDocumentID("D-7");
        const std::optional<XmlDocument> request = XmlDocument::parse(body);
        QVERIFY(request);
        QCOMPARE(request->rootElement().children().first().name(), QStringLiteral("SIGNONMSGSRQV1"));
        QStringList found;
        // The path takes the second child of the root with everything below it, in document order.
        // The sign-on before it is checked separately above.
        for (const XmlNode& node : request->nodes(QStringLiteral("/OFX/*[2]/descendant-or-self::*")))
            found << node.name();
        QCOMPARE(found, elements);
        if (kind == 0)
            QCOMPARE(request->firstText("//UBS.CAMTTO"),
                     ZVNConnectionClock::now().addDays(-1).toString(QStringLiteral("yyyyMMdd")));
        // Traced from the account "123456.01" with clearing 230: the clearing becomes 0230, 123456
        // becomes 00123456 and 01 becomes 001.
        if (kind == 2)
            QCOMPARE(request->firstText("//UBS.EDOCOBJECT"), QStringLiteral("0230-00123456.001"));
        if (kind == 3)
            QCOMPARE(request->firstText("//UBS.EDOCRETAINEDID"), QStringLiteral("D-7"));
    }

    // With its setting turned on, the camt.053 path against the peer: the list of the connection's own
    // account, its files, the statement of the zip filed in the account's folder and read.
    void camt053Path()
    {
        // A small statement that adds up: 100.00 at the opening and one credit of 5.00 give 105.00
        // at the close. It carries A's IBAN, so it belongs in A's folder.
        const QByteArray camt =
            "<?xml version=\"1.0\"?>\n<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001.04\">"
            "<BkToCstmrStmt><GrpHdr><MsgId>M1</MsgId><CreDtTm>2024-04-01T10:00:00</CreDtTm></GrpHdr><Stmt>"
            "<Id>S1</Id><ElctrncSeqNb>7</ElctrncSeqNb><CreDtTm>2024-04-01T10:00:00</"
            "CreDtTm><Acct><Id><IBAN>" +
            ubst_ibanA.toLatin1() +
            "</IBAN></Id></Acct><Bal><Tp><CdOrPrtry><Cd>OPBD</Cd></CdOrPrtry></Tp><Amt "
            "Ccy=\"CHF\">100.00</Amt>"
            "<CdtDbtInd>CRDT</CdtDbtInd><Dt><Dt>2024-03-01</Dt></Dt></Bal><Bal><Tp><CdOrPrtry><Cd>CLBD</Cd>"
            "</CdOrPrtry></Tp><Amt "
            "Ccy=\"CHF\">105.00</Amt><CdtDbtInd>CRDT</CdtDbtInd><Dt><Dt>2024-03-31</Dt></Dt>"
            "</Bal><Ntry><Amt Ccy=\"CHF\">5.00</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts><BookgDt><Dt>"
            "2024-03-15</Dt></BookgDt><ValDt><Dt>2024-03-15</Dt></ValDt><AcctSvcrRef>R-1</AcctSvcrRef></Ntry>"
            "</Stmt></BkToCstmrStmt></Document>\n";
        const std::optional<QByteArray> zip = Archive::zipData(camt, QStringLiteral("stmt.xml"));
        QVERIFY(zip);
        // The zip is carried as Base64 because JSON has no way to hold raw bytes.
        const QJsonObject file{{"id", "C1"},
                               {"name", "stmt.xml"},
                               {"dtstart", "20240301"},
                               {"dtend", "20240331"},
                               {"zip", QString::fromLatin1(zip->toBase64())}};
        // Set before UBST_CONNECT, which copies the switch to the connector it makes.
        camt053_ = true;
        UBST_CONNECT((QJsonObject{{"accounts", QJsonArray{accountJson(ubst_numberA, ubst_ibanA)}},
                                  {"camt", QJsonObject{{ubst_numberA, QJsonArray{file}}}}}),
                     true);
        QVERIFY(sheet_.called(QStringLiteral("displayAccountsBalances")));
        QVERIFY(sheet_.called(QStringLiteral("disablePaneBalanceResultOKButton")));
        QVERIFY2(sheet_.lastFailure.isEmpty(),
                 qPrintable(QStringList(sheet_.lastFailure.values()).join(' ')));
        // One zip with one statement gives one file. A zip stored beside its content would make it
        // two.
        QCOMPARE(sheet_.lastSuccess.size(), 1);
        const QString path = *sheet_.lastSuccess.begin();
        QCOMPARE(QFileInfo(path).dir().dirName(), ubst_ibanA);
        // Parsing the stored file as XML shows that the statement was unpacked and not filed as
        // the zip.
        const std::optional<XmlDocument> filed = XmlDocument::parseFile(path);
        QVERIFY(filed);
        QCOMPARE(filed->firstText(QStringLiteral("//Acct/Id/IBAN")), ubst_ibanA);
        QCOMPARE(filed->texts(QStringLiteral("//Ntry/Amt")), QStringList{QStringLiteral("5.00")});
        // The camt.053 files take the place of the OFX statements, so no ordinary statement
        // request may be sent in the same connection.
        int statementRequests = 0;
        for (const QByteArray& body : ofxBodies())
            statementRequests += body.contains("<BANKMSGSRQV1>");
        QCOMPARE(statementRequests, 0);
    }

    // With its setting turned on, the e-document path against the peer: one list per account, one
    // download per new document, each filed in the store under its own account; a document listed for an
    // account that is no own account is not fetched.
    void eDocumentsPath()
    {
        const QByteArray pdf = pdftest::drawnPdf(
            {[](QPainter& painter) { painter.drawText(QPointF(60, 120), QStringLiteral("Kontoauszug")); }});
        // The name holds a letter outside ASCII, to follow its encoding from the list to the
        // store.
        const QJsonObject document{{"id", "D-1"},
                                   {"name", "Kontoauszug März.pdf"},
                                   {"date", "20240331"},
                                   {"content", QString::fromLatin1(pdf.toBase64())}};
        const QJsonObject stranger{{"id", "D-2"},
                                   {"name", "other.pdf"},
                                   {"date", "20240331"},
                                   {"content", QString::fromLatin1(pdf.toBase64())}};
        // The peer's documents are keyed by the object the connector is to ask for, so both sides
        // use the same conversion of number and clearing.
        const QString objectA = ZVNConnectorUBS::eDocObjectWithAccountClearing(ubst_numberA, "230");
        const QString objectForeign =
            ZVNConnectorUBS::eDocObjectWithAccountClearing(ubst_numberForeign, "230");
        eDocuments_ = true;
        // The bank lists the foreign account next to A, with an empty IBAN. It is not among the
        // accounts of freshDatabase(), which makes it a stranger for the connector.
        UBST_CONNECT((QJsonObject{{"accounts", QJsonArray{accountJson(ubst_numberA, ubst_ibanA),
                                                          accountJson(ubst_numberForeign, QString())}},
                                  {"edocs", QJsonObject{{objectA, QJsonArray{document}},
                                                        {objectForeign, QJsonArray{stranger}}}}}),
                     false);
        QVERIFY(sheet_.called(QStringLiteral("displayAccountsBalances")));
        // Called before the store is examined, so that the documents of this connection are filed
        // by then.
        connector_->finalizeEDocuments();
        ZVNEDocumentsManager& store = ZVNEDocumentsManager::sharedEDocumentsManager();
        QVERIFY(!store.eDocumentForUniqueID(QStringLiteral("D-2")));
        // The missing D-2 alone would not show whether it was fetched and then dropped. Counting
        // the download requests proves that only D-1 was asked for.
        int downloads = 0;
        for (const QByteArray& body : ofxBodies())
            downloads += body.contains("<UBS.EDOCDLTRNRQ>");
        QCOMPARE(downloads, 1);
        const ZVNEDocumentPtr filed = store.eDocumentForUniqueID(QStringLiteral("D-1"));
        QVERIFY(filed);
        // The document was listed under the bank's object number, yet it is filed under the IBAN
        // like A's statements.
        QCOMPARE(filed->accountForBankConnectionAsDirectory(), ubst_ibanA);
        QCOMPARE(filed->file(), QStringLiteral("Kontoauszug März.pdf"));
    }
};

#undef UBST_CONNECT

ZV_TEST_CLASS(TestUBSStatements)
#include "tst_UBSStatements.moc"
