// UBS through the real main window off-screen, with the connectors the application registers for itself,
// against the local scripted bank (tests/peers/ubs_login.py for the screens and the session's end,
// ubs_statements.py for the account list and statements, ubs_upload.py for the pain.001):
// - from "Send to Bank", the contract number, the challenge answered, the two own accounts' OFX statements
//   filed in Downloads/UBS/<IBAN>/ and the statement store (as a restart reads it), their balances, the
//   upload of the orders' pain.001, the bank's report with the one refused payment in red (the orders done:
//   a resend would pay the others twice), one logoff that ends the session and its cookies;
// - logins the bank refuses: the pane comes back with the reason, nothing of the session goes on.
// None leaves the challenge answer or the session cookie in an alert or in any file under HOME. ZV_SCREENSHOT_DIR keeps the sheet at each step as ubs-*.png.
#include "BankInAppRun.h"
#include "MemoryKeychain.h"
#include "connectors/ubs/ZVNConnectorUBS.h"
#include "foundation/Localization.h"
#include "panes/ui/ZVNAccountsBalancesView5Controller.h"
#include "panes/ui/ZVNSplitViewController.h"
#include "statements/ofx/MT940SwiftFileParserUBS.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>

namespace Panes = ZVNConnectionPanes;

namespace {

// The contract number the peer accepts (also the accounts' contract) and the challenge answer it expects:
// what the user types.
const QString ubsapp_contract = QStringLiteral("40917263");
// (Not the digits 12345678: the orders' fixture holds those, which would hide a leak.)
const QString ubsapp_answer = QStringLiteral("73 91 54 82");
// Two own accounts of the contract: IBAN and the bank's number for them (the OFX ACCTID).
const QString ubsapp_ibanA = QStringLiteral("CH1300230001234560100");
const QString ubsapp_ibanB = QStringLiteral("CH2900230001234560200");
const QString ubsapp_numberA = QStringLiteral("0230-00123456.01");
const QString ubsapp_numberB = QStringLiteral("0230-00123456.02");
const QString ubsapp_sessionPath = QStringLiteral("/ofx/session");

// An own account matched to the bank's number for it, as after an earlier connection's matching (only a
// matched account shows its balance before the upload).
std::shared_ptr<MyAccount> ubsapp_account(const QString& name, const QString& iban, const QString& number)
{
    auto account = zvtest::BankInAppRun::downloadingAccount(name, QStringLiteral("230"), iban, ubsapp_contract,
                                                            QStringLiteral("UBS"));
    account->setMyAccountForBankConnection(number);
    return account;
}

// The login screens of ubs_login.py on both first addresses (the service's plain and ISO one), every OFX
// request of the session answered by ubs_statements.py (which hands an upload to ubs_upload.py); `keys` go
// into each route.
QJsonArray ubsapp_routes(QJsonObject keys)
{
    keys.insert(QStringLiteral("contract"), ubsapp_contract);
    keys.insert(QStringLiteral("answer"), QString(ubsapp_answer).remove(QLatin1Char(' ')));
    keys.insert(QStringLiteral("challenge"), QJsonArray{QStringLiteral("53"), QStringLiteral("17"), QStringLiteral("90")});
    keys.insert(QStringLiteral("ofxHandler"), QStringLiteral("ubs_statements:ofx"));
    QJsonArray routes;
    for (const auto& [path, handler] : {std::pair{"/ofx/2_1_1/", "ubs_login:auth"},
                                        std::pair{"/ofx/2_1_1_iso/", "ubs_login:auth"},
                                        std::pair{"/ofx/login1", "ubs_login:login1"},
                                        std::pair{"/ofx/session", "ubs_login:session"}}) {
        QJsonObject route = keys;
        route.insert(QStringLiteral("path"), QLatin1String(path));
        route.insert(QStringLiteral("method"), QStringLiteral("POST"));
        route.insert(QStringLiteral("handler"), QLatin1String(handler));
        routes.append(route);
    }
    return routes;
}

// The lines of a rich text and the red ones among them.
QPair<QStringList, QStringList> ubsapp_lines(const QString& html)
{
    QTextDocument document;
    document.setHtml(html);
    QStringList lines, red;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        lines << block.text();
        const QTextCharFormat format = block.begin().fragment().charFormat();
        if (format.foreground().style() != Qt::NoBrush && format.foreground().color().red() > 150 &&
            format.foreground().color().green() < 80)
            red << block.text();
    }
    return {lines, red};
}

} // namespace

class UBSBankInApp : public QObject, protected zvtest::BankInAppRun
{
    Q_OBJECT

public:
    UBSBankInApp() : BankInAppRun(QStringLiteral("ubs-")) {}

private:
    // The requests of the session's address whose body holds this.
    int sessionRequestsWith(const QByteArray& part)
    {
        int count = 0;
        for (const zvtest::RecordedRequest& request : peer_.requests())
            count += request.path == ubsapp_sessionPath.toLatin1() && request.body.contains(part);
        return count;
    }
    QString requestSummary()
    {
        QStringList lines;
        for (const zvtest::RecordedRequest& request : peer_.requests())
            lines << QString::fromLatin1(request.path + ' ' + request.body.left(160));
        return lines.join(QLatin1Char('\n')) + QLatin1Char('\n') + alerts_.join(QLatin1Char('|')) +
               QStringLiteral("\npane: ") + (sheet() ? sheet()->currentPaneIdentifier() : QString());
    }
    // The session cookies the bank set during the connection.
    QStringList sessionCookies()
    {
        QStringList cookies;
        for (const zvtest::RecordedRequest& request : peer_.requests()) {
            const QString value = QString::fromLatin1(request.cookies().value("UBSSESSION"));
            if (!value.isEmpty() && !cookies.contains(value))
                cookies << value;
        }
        return cookies;
    }
    // The contract number on the login pane (no password: the challenge is the second factor).
    void typeContract(const QString& shotName, bool remember = false)
    {
        QTRY_VERIFY_WITH_TIMEOUT(paneIs(Panes::loginPassword), 20000);
        auto* login = control<QLineEdit>("loginField");
        QVERIFY(login);
        login->clear();
        QTest::keyClicks(login, ubsapp_contract);
        // What the box keeps: the contract number alone.
        auto* box = control<QCheckBox>("shouldRememberPasswordCheckBox");
        QVERIFY(box);
        QCOMPARE(box->text(), localizedMiscString(QStringLiteral("rememberLogin")));
        box->setChecked(remember);
        if (!shotName.isEmpty())
            shot(shotName);
        QTest::mouseClick(control<QPushButton>("paneLoginAndPasswordOKButton"), Qt::LeftButton);
    }
    // The challenge shown as the bank gave it, the answer typed.
    void answerChallenge(const QString& answer, const QString& shotName)
    {
        QTRY_VERIFY2_WITH_TIMEOUT(paneIs(Panes::secureChallenge), qPrintable(requestSummary()), 20000);
        const QString shown = sheet()->controlText(QStringLiteral("secureChallengeMessageField"));
        QVERIFY2(shown.contains(QStringLiteral("53 17 90")), qPrintable(shown));
        QTest::keyClicks(control<QLineEdit>("secureWithChallengeField"), answer);
        if (!shotName.isEmpty())
            shot(shotName);
        QTest::keyClick(control<QLineEdit>("secureWithChallengeField"), Qt::Key_Return);
    }

    void checkNoSecretKept()
    {
        // The contract number is the accounts' own field (binder, kept orders), so not one of them here.
        QStringList secrets{ubsapp_answer, QString(ubsapp_answer).remove(QLatin1Char(' '))};
        const QStringList cookies = sessionCookies();
        QVERIFY(!cookies.isEmpty());
        checkSecretsAbsent(secrets + cookies);
    }

private slots:
    void initTestCase()
    {
        startServices({ZVNConnectorUBS::defaultHost(), ZVNConnectorUBS::defaultSecondHost()});
    }
    void cleanupTestCase() { stopServices(); }
    void cleanup() { endWindow(); }

    void balancesAndUploadWithOneRefusedPayment()
    {
        ZV_REQUIRE_SHARED(samples, "data/samples/ofx");
        MemoryKeychain keyring;
        document_ = bankBinder(QStringLiteral("Firma"), {ubsapp_account(QStringLiteral("Betrieb"), ubsapp_ibanA, ubsapp_numberA),
                                                        ubsapp_account(QStringLiteral("Reserve"), ubsapp_ibanB, ubsapp_numberB)});
        QVERIFY(document_);
        ZVNData& data = document_->zvnData();
        data.myAccountWithName(QStringLiteral("Betrieb"))->setWantsUpload(true);
        const auto rent = exporttest::swissTransfer(QStringLiteral("Régie du Bourg & Fils"), QStringLiteral("1650.00"));
        const auto garage = exporttest::swissTransfer(QStringLiteral("Garage Müller"), QStringLiteral("980.10"));
        addOrders(data, QStringLiteral("Betrieb"), {rent, garage});

        QTemporaryDir kept;
        QVERIFY(kept.isValid());
        const QString sentFile = kept.filePath(QStringLiteral("pain001.xml"));
        const QJsonArray accounts{
            QJsonObject{{QStringLiteral("acctid"), ubsapp_numberA}, {QStringLiteral("iban"), ubsapp_ibanA}},
            QJsonObject{{QStringLiteral("acctid"), ubsapp_numberB}, {QStringLiteral("iban"), ubsapp_ibanB}}};
        const QJsonObject statements{
            // The account's own currency: its statement's ledger balance is the balance shown before sending.
            {ubsapp_numberA, QJsonObject{{QStringLiteral("sample"), QStringLiteral("ofxparse_suncorp")},
                                         {QStringLiteral("currency"), QStringLiteral("CHF")}}},
            {ubsapp_numberB, QJsonObject{{QStringLiteral("sample"), QStringLiteral("ofxparse_anzcc")}}}};
        // The bank takes one payment of the two and refuses the other.
        QVERIFY(peer_.setRoutes(ubsapp_routes({{QStringLiteral("samples"), samples},
                                               {QStringLiteral("accounts"), accounts},
                                               {QStringLiteral("statements"), statements},
                                               {QStringLiteral("ok"), 1},
                                               {QStringLiteral("bad"), 1},
                                               {QStringLiteral("total"), 2},
                                               {QStringLiteral("saveTo"), sentFile}})));
        QVERIFY(peer_.clearRequests());
        openWindow();

        sendToBankWithBalances(true);
        QVERIFY(sheet());
        typeContract(QStringLiteral("login"), true);
        answerChallenge(ubsapp_answer, QStringLiteral("challenge"));

        QTRY_VERIFY2_WITH_TIMEOUT(paneIs(Panes::accountsBeforeUpload), qPrintable(requestSummary()), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(control<QPushButton>("accountsStateContinueButton")->isEnabled(), 20000);
        shot(QStringLiteral("balances"));
        // The accounts' state before sending; nothing sent before the user goes on.
        // The sending account's row alone (the other has no orders to send), with its orders' total and the
        // ledger balance of the statement just read, which names the account by the bank's number only.
        QCOMPARE(accountsStateRows(), QStringList{QStringLiteral("Betrieb|2'630.10|1'234.12|")});
        QCOMPARE(sessionRequestsWith("UBS.PAINMSGSRQV1"), 0);

        // Each account's statement in its IBAN's folder (the OFX names the account by the bank's number),
        // with the sample's transactions, in the statement store as a restart reads it.
        for (const auto& [iban, number, sample] :
             {std::tuple{ubsapp_ibanA, ubsapp_numberA, "ofxparse_suncorp"},
              std::tuple{ubsapp_ibanB, ubsapp_numberB, "ofxparse_anzcc"}}) {
            MT940SwiftFileParserUBS source(samples + QLatin1Char('/') + QLatin1String(sample) + QStringLiteral(".ofx"),
                                           QStringLiteral("german"));
            source.setReportsToErrorLog(false);
            QVERIFY(source.parse());
            QVERIFY(source.statements().first().entries > 0);
            checkStatementsFiled(QStringLiteral("UBS"), {iban}, source.statements().first().entries,
                                 QByteArrayLiteral("<ACCTID>"), {number});
        }
        checkStatementsReread(QStringLiteral("UBS"), {ubsapp_ibanA, ubsapp_ibanB});

        QTest::mouseClick(control<QPushButton>("accountsStateContinueButton"), Qt::LeftButton);
        QTRY_VERIFY2_WITH_TIMEOUT(paneIs(Panes::uploadResult), qPrintable(requestSummary()), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(control<QPushButton>("paneDtaExportResultOKButton")->isEnabled(), 20000);
        shot(QStringLiteral("result"));
        // The report: the bank's counts, the refused payment the one red line.
        const auto [lines, red] = ubsapp_lines(control<QTextEdit>("paneDtaExportResultMessageView")->toHtml());
        const QString shownLines = lines.join(QLatin1Char('|'));
        QVERIFY2(lines.contains(localizedMiscString(QStringLiteral("ubsDtaMessage3a")).arg(1)), qPrintable(shownLines));
        QVERIFY2(lines.contains(localizedMiscString(QStringLiteral("ubsDtaRefusedPaymentsNote"))), qPrintable(shownLines));
        QCOMPARE(red, QStringList{localizedMiscString(QStringLiteral("ubsDtaMessage4a")).arg(1)});
        checkVerdictPicture(false);
        // The file the bank unpacked is the orders' pain.001 with both payments.
        QCOMPARE(sessionRequestsWith("UBS.PAINMSGSRQV1"), 1);
        const QByteArray sent = fileBytes(sentFile);
        QVERIFY2(sent.contains(ubsapp_ibanA.toLatin1()), sent.left(400).constData());
        QVERIFY(sent.contains(">1650.00<") && sent.contains(">980.10<"));

        QTest::mouseClick(control<QPushButton>("paneDtaExportResultOKButton"), Qt::LeftButton);
        QTRY_VERIFY(!sheet());
        // One logoff for the connection (the upload answer's and the pane's end are the same), with the
        // session's cookie, which no file keeps (checkNoSecretKept).
        QTRY_COMPARE_WITH_TIMEOUT(sessionRequestsWith("<LOGOUT>Y</LOGOUT>"), 1, 20000);
        QByteArray logoffCookie;
        for (const zvtest::RecordedRequest& request : peer_.requests())
            if (request.body.contains("<LOGOUT>Y</LOGOUT>"))
                logoffCookie = request.cookies().value("UBSSESSION");
        QCOMPARE(QStringList{QString::fromLatin1(logoffCookie)}, sessionCookies());
        QTest::qWait(200);
        QCOMPARE(sessionRequestsWith("<LOGOUT>Y</LOGOUT>"), 1);
        // One payment refused under a good status: both orders are done, the refused one is redone by hand.
        for (const auto& payment : {rent, garage})
            QCOMPARE(payment->status().value_or(0), 12);
        checkNoSecretKept();

        // The contract number the user chose to keep is offered by the next connection, the box ticked.
        ZVNAccountsBalancesView5Controller& list =
            controller().balancesSplitViewController()->accountsBalancesViewController();
        QTRY_VERIFY(list.accountsTableView().rowCount() > 0);
        list.refreshButtonOfRow(0)->click();
        QVERIFY(sheet());
        QVERIFY(QTest::qWaitForWindowExposed(sheet()));
        QTRY_VERIFY_WITH_TIMEOUT(paneIs(Panes::loginPassword), 20000);
        QTRY_COMPARE(control<QLineEdit>("loginField")->text(), ubsapp_contract);
        QVERIFY(control<QCheckBox>("shouldRememberPasswordCheckBox")->isChecked());
        shot(QStringLiteral("login-remembered"));
        QTest::mouseClick(control<QPushButton>("paneLoginAndPasswordCancelButton"), Qt::LeftButton);
        QTRY_VERIFY(!ZVNGetAccountBalanceSheetController2::shownOn(controller()));
    }

    // Logins the bank refuses, from the balances pane's refresh arrow: the login pane comes back with the
    // reason, no OFX request is sent and no statement is filed.
    void refusedLogin_data()
    {
        QTest::addColumn<QJsonObject>("keys");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("answersSent"); // challenge answers sent
        QTest::newRow("wrong answer: error code in answer 3")
            << QJsonObject{} << QStringLiteral("99 99 99 99") << QStringLiteral("Wrong answer") << 1;
        QTest::newRow("challenge target off the bank's hosts")
            << QJsonObject{{QStringLiteral("screens"),
                            QJsonObject{{QStringLiteral("login1"),
                                         QJsonObject{{QStringLiteral("target"),
                                                      QStringLiteral("https://elsewhere.invalid/ofx/session")}}}}}}
            << QString() << localizedMiscString(QStringLiteral("UBSLoginFailedUnknown")) << 0;
    }
    void refusedLogin()
    {
        QFETCH(QJsonObject, keys);
        QFETCH(QString, answer);
        QFETCH(QString, reason);
        QFETCH(int, answersSent);
        MemoryKeychain keyring;
        document_ = bankBinder(QStringLiteral("Privat"), {ubsapp_account(QStringLiteral("Konto"), ubsapp_ibanA, ubsapp_numberA)});
        QVERIFY(document_);
        QVERIFY(peer_.setRoutes(ubsapp_routes(keys)));
        QVERIFY(peer_.clearRequests());
        openWindow();
        ZVNAccountsBalancesView5Controller& list =
            controller().balancesSplitViewController()->accountsBalancesViewController();
        QTRY_COMPARE(list.accountsTableView().rowCount(), 1);
        list.refreshButtonOfRow(0)->click();
        QVERIFY(sheet());
        QVERIFY(QTest::qWaitForWindowExposed(sheet()));

        typeContract(QString());
        if (!answer.isEmpty())
            answerChallenge(answer, QString());
        QTRY_VERIFY2_WITH_TIMEOUT(paneIs(Panes::loginPassword) && alerts_.join(QLatin1Char('\n')).contains(reason),
                                  qPrintable(requestSummary()), 20000);
        shot(answer.isEmpty() ? QStringLiteral("refused-off-host") : QStringLiteral("refused-answer"));
        QCOMPARE(sessionRequestsWith("response1="), answersSent);
        QCOMPARE(sessionRequestsWith("SIGNUPMSGSRQV1") + sessionRequestsWith("BANKMSGSRQV1"), 0);
        QVERIFY(QDir(downloadsFolderPath() + QStringLiteral("/UBS/") + ubsapp_ibanA).entryList(QDir::Files).isEmpty());
        checkSecretsAbsent({QString(ubsapp_answer).remove(QLatin1Char(' ')), QStringLiteral("99999999")});
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget))
                box->close();
        QTest::mouseClick(control<QPushButton>("paneLoginAndPasswordCancelButton"), Qt::LeftButton);
        QTRY_VERIFY(!ZVNGetAccountBalanceSheetController2::shownOn(controller()));
    }
};

ZV_TEST_CLASS(UBSBankInApp)
#include "tst_UBSBankInApp.moc"
