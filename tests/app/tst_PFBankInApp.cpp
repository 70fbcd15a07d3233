// PostFinance through the real main window off-screen, with the connectors the application registers for
// itself, against the local scripted bank (tests/peers/pf_login.py, pf_files.py, pf_upload.py):
// - from the balances pane's refresh arrow, a login confirmed in the app (its key shown with the third
//   answer): the contract's two statements (one as a camt.053, one told apart by its content), a status
//   report and a document fetched and filed: the statements in Downloads/PF/<IBAN>/ and the statement
//   store, the document in the e-documents store, both as a restart reads the stores' files; the logoff;
// - from "Send to Bank", a login by the challenge's answer and one by mobile ID, the balances, the upload
//   of the order's pain.001 and the bank's verdict: the orders are done only when the bank took the file.
// None leaves the password, the passcode or a session id in an alert or in any file under HOME.
// ZV_SCREENSHOT_DIR keeps the sheet at each step as pf-*.png.
#include "BankInAppRun.h"
#include "MemoryKeychain.h"
#include "PdfTestFiles.h"
#include "connection/ui/ZVNSecureTextField.h"
#include "connectors/postfinance/ZVNConnectorPF.h"
#include "foundation/Localization.h"
#include "panes/ui/ZVNAccountsBalancesView5Controller.h"
#include "panes/ui/ZVNSplitViewController.h"
#include "statements/iso20022/ZVNISOManager.h"
#include "statements/iso20022/ZVNPain002Manager.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QUrlQuery>

namespace Panes = ZVNConnectionPanes;

namespace {

const QString pfapp_contract = QStringLiteral("87654321");
const QString pfapp_user = QStringLiteral("anna.keller");
// What the user types and the bank gives for the session: none of it may be kept anywhere.
const QString pfapp_password = QStringLiteral("Gelb&Post=24");
const QString pfapp_passcode = QStringLiteral("731-902");
const QString pfapp_sid = QStringLiteral("SID-pf-5e8a1c07");
const QString pfapp_tempId = QStringLiteral("TMP-pf-91d4b2");
const QString pfapp_key = QStringLiteral("K-4711");
// The shared camt.053 sample's account, and a second account of the contract.
const QString pfapp_ibanA = QStringLiteral("CH0309000000250090342");
const QString pfapp_ibanB = QStringLiteral("CH5009000000300123454");

QString pfapp_path(const char* procedure)
{
    return QStringLiteral("/ap/ba/ef/fsw/") + QLatin1String(procedure);
}

// The login, polls and logoff answered by the login module with these settings; the list, downloads and
// upload by their modules, all for the one session.
QJsonArray pfapp_routes(QJsonObject login, const QJsonArray& files, const QJsonObject& downloads,
                        QJsonObject upload = {})
{
    login[QStringLiteral("contract")] = pfapp_contract;
    login[QStringLiteral("userid")] = pfapp_user;
    login[QStringLiteral("password")] = pfapp_password;
    login[QStringLiteral("passcode")] = pfapp_passcode;
    login[QStringLiteral("sid")] = pfapp_sid;
    login[QStringLiteral("tempId")] = pfapp_tempId;
    QJsonArray routes;
    for (const auto& [procedure, handler] : {std::pair{"onl_kdl_sess.sw_login_a", "pf_login:login_a"},
                                             std::pair{"onl_kdl_sess.sw_login_b", "pf_login:login_b"},
                                             std::pair{"onl_kdl_sess.sw_sess_exit", "pf_login:logoff"}}) {
        QJsonObject route = login;
        route[QStringLiteral("path")] = pfapp_path(procedure);
        route[QStringLiteral("method")] = QStringLiteral("POST");
        route[QStringLiteral("handler")] = QLatin1String(handler);
        routes.append(route);
    }
    routes.append(QJsonObject{{QStringLiteral("path"), pfapp_path("onl_kdl_file.sw_file_list_get")},
                              {QStringLiteral("method"), QStringLiteral("POST")},
                              {QStringLiteral("handler"), QStringLiteral("pf_files:file_list")},
                              {QStringLiteral("session"), pfapp_sid},
                              {QStringLiteral("lists"), QJsonArray{QJsonObject{{QStringLiteral("files"), files}}}}});
    routes.append(QJsonObject{{QStringLiteral("path"), pfapp_path("appl/download/file")},
                              {QStringLiteral("method"), QStringLiteral("POST")},
                              {QStringLiteral("handler"), QStringLiteral("pf_files:download")},
                              {QStringLiteral("session"), pfapp_sid},
                              {QStringLiteral("files"), downloads}});
    upload[QStringLiteral("path")] = pfapp_path("appl/upload/xmlfile");
    upload[QStringLiteral("method")] = QStringLiteral("POST");
    upload[QStringLiteral("handler")] = QStringLiteral("pf_upload:upload");
    upload[QStringLiteral("session")] = pfapp_sid;
    routes.append(upload);
    return routes;
}

QJsonObject pfapp_entry(const QString& name, int format, int type)
{
    return {{QStringLiteral("FILE_NAME"), name},
            {QStringLiteral("FILETYP"), QString::number(type)},
            {QStringLiteral("FILE_FORMAT"), QString::number(format)},
            {QStringLiteral("AUNR"), QStringLiteral("A-") + name.left(8)},
            {QStringLiteral("ANZ_RECORDS"), QStringLiteral("1")},
            {QStringLiteral("FILE_STATUS"), QStringLiteral("0")},
            {QStringLiteral("ERSTELLDATUM"), QStringLiteral("30.11.2026 07:45:10")},
            {QStringLiteral("ABHOLDATUM"), QString()}};
}

QJsonObject pfapp_served(const QByteArray& bytes)
{
    return {{QStringLiteral("base64"), QString::fromLatin1(bytes.toBase64())}};
}

std::shared_ptr<MyAccount> pfapp_account(const QString& name, const QString& iban)
{
    return zvtest::BankInAppRun::downloadingAccount(name, QStringLiteral("9000"), iban, pfapp_contract,
                                                    QStringLiteral("PF"));
}

} // namespace

class PFBankInApp : public QObject, protected zvtest::BankInAppRun
{
    Q_OBJECT

public:
    PFBankInApp() : BankInAppRun(QStringLiteral("pf-")) {}

private:
    // The forms the peer received at that procedure, in order.
    QList<QUrlQuery> formsTo(const char* procedure)
    {
        QList<QUrlQuery> forms;
        for (const zvtest::RecordedRequest& request : peer_.requests())
            if (request.path == pfapp_path(procedure).toLatin1())
                forms << QUrlQuery(QString::fromLatin1(request.body));
        return forms;
    }
    // What the peer received, for a failure's message.
    QString requestSummary()
    {
        QStringList lines;
        for (const zvtest::RecordedRequest& request : peer_.requests())
            lines << QString::fromLatin1(request.path + ' ' + request.body.left(160));
        return lines.join(QLatin1Char('\n'));
    }
    int requestsTo(const char* procedure)
    {
        int count = 0;
        for (const zvtest::RecordedRequest& request : peer_.requests())
            count += request.path == pfapp_path(procedure).toLatin1() ? 1 : 0;
        return count;
    }

    // The method's radio (1 the challenge, 2 mobile ID, 3 the app), contract and password, then the pane
    // of the user identification.
    void logIn(int method, const QString& shotName)
    {
        QTRY_VERIFY_WITH_TIMEOUT(paneIs(Panes::loginPassword), 20000);
        auto* radio = sheet()->findChild<QRadioButton*>(QStringLiteral("mobileIdChoiceRadio%1").arg(method));
        QVERIFY(radio && radio->isVisibleTo(sheet()));
        QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
        QTRY_VERIFY(radio->isChecked());
        control<QLineEdit>("loginField")->clear();
        QTest::keyClicks(control<QLineEdit>("loginField"), pfapp_contract);
        QTest::keyClicks(control<ZVNSecureTextField>("passwordField")->secureField(), pfapp_password);
        if (!shotName.isEmpty())
            shot(shotName);
        QTest::keyClick(control<ZVNSecureTextField>("passwordField")->secureField(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(paneIs(Panes::loginPassword2), 20000);
        QTest::keyClicks(control<QLineEdit>("user2Field"), pfapp_user);
        if (!shotName.isEmpty())
            shot(shotName + QStringLiteral("-user"));
        QTest::mouseClick(control<QPushButton>("paneLoginAndPassword2OKButton"), Qt::LeftButton);
    }

    void checkNoSecretKept()
    {
        checkSecretsAbsent({pfapp_password, QString::fromLatin1(QUrl::toPercentEncoding(pfapp_password)),
                            pfapp_passcode, pfapp_sid, pfapp_tempId});
    }

private slots:
    void initTestCase()
    {
        startServices({ZVNConnectorPF::defaultHost(), ZVNConnectorPF::defaultEFinanceHost()});
    }
    void cleanupTestCase() { stopServices(); }
    void cleanup() { endWindow(); }

    void downloadOnlyConfirmedInTheApp()
    {
        ZV_REQUIRE_SHARED(v4, "data/samples/camt053/sepa_file_parser/valid_example_v4.xml");
        ZV_REQUIRE_SHARED(pain002, "data/samples/pain002/sepa_file_parser/valid_example_001.03.xml");
        MemoryKeychain keyring;
        document_ = bankBinder(QStringLiteral("Household"), {pfapp_account(QStringLiteral("Privat"), pfapp_ibanA),
                                                            pfapp_account(QStringLiteral("Sparen"), pfapp_ibanB)});
        QVERIFY(document_);
        const QByteArray statementA = fileBytes(v4);
        QVERIFY(statementA.contains(pfapp_ibanA.toLatin1()));
        const QByteArray statementB = QByteArray(statementA).replace(pfapp_ibanA.toLatin1(), pfapp_ibanB.toLatin1());
        const QString nameA = QStringLiteral("camt053_") + pfapp_ibanA + QStringLiteral("_1130.xml");
        const QString nameB = QStringLiteral("camt_") + pfapp_ibanB + QStringLiteral("_1130.xml");
        const QString nameReport = QStringLiteral("pain002_") + pfapp_ibanA + QStringLiteral("_1.xml");
        const QString namePdf = QStringLiteral("rep_") + pfapp_ibanB + QStringLiteral("_20261130.pdf");
        const QByteArray pdf = pdftest::drawnPdf({[](QPainter& painter) {
            painter.drawText(QPointF(60, 120), QStringLiteral("Zinsausweis 2026"));
        }});
        const QJsonArray files{pfapp_entry(nameA, 8, 2), pfapp_entry(nameB, 7, 2), pfapp_entry(nameReport, 7, 2),
                               pfapp_entry(namePdf, 3, 2)};
        const QJsonObject downloads{{nameA, pfapp_served(statementA)},
                                    {nameB, pfapp_served(statementB)},
                                    {nameReport, pfapp_served(fileBytes(pain002))},
                                    {namePdf, pfapp_served(pdf)}};
        // The key comes with the third answer; after it only the watchdog polls, and the fifth poll finds
        // the login confirmed.
        const QJsonObject login{{QStringLiteral("fidoFrom"), 3}, {QStringLiteral("fidoKey"), pfapp_key},
                                {QStringLiteral("sessionAfter"), 5}};
        QVERIFY(peer_.setRoutes(pfapp_routes(login, files, downloads)));
        QVERIFY(peer_.clearRequests());
        const qsizetype reportsBefore = ZVNISOManager::pain002Manager().msgIdsDateStamped().size();
        openWindow();
        ZVNAccountsBalancesView5Controller& list =
            controller().balancesSplitViewController()->accountsBalancesViewController();
        QTRY_COMPARE(list.accountsTableView().rowCount(), 2);
        list.refreshButtonOfRow(0)->click();
        QVERIFY(sheet());
        QVERIFY(QTest::qWaitForWindowExposed(sheet()));

        logIn(3, QStringLiteral("download-login"));
        QTRY_VERIFY_WITH_TIMEOUT(paneIs(Panes::secureApp), 20000);
        const auto appText = [this] { return sheet()->controlText(QStringLiteral("paneSecureAuthentificationAppMessageField")); };
        QTRY_VERIFY2_WITH_TIMEOUT(appText().contains(pfapp_key), qPrintable(appText()), 20000);
        shot(QStringLiteral("download-app-key"));
        const QUrlQuery first = formsTo("onl_kdl_sess.sw_login_a").value(0);
        QCOMPARE(first.queryItemValue(QStringLiteral("p_log_ver")), QStringLiteral("FIDO-Push"));
        QCOMPARE(first.queryItemValue(QStringLiteral("p_userid")), pfapp_user);

        QTRY_VERIFY_WITH_TIMEOUT(paneIs(Panes::downloadResult), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(control<QPushButton>("paneBalanceResultOKButton")->isEnabled(), 30000);
        const auto resultText = [this] { return sheet()->controlText(QStringLiteral("paneBalanceResultMessageView")); };
        QTRY_VERIFY2_WITH_TIMEOUT(resultText().contains(QStringLiteral("Privat")) && resultText().contains(QStringLiteral("Sparen")),
                                  qPrintable(resultText() + QLatin1Char('\n') + requestSummary()), 20000);
        shot(QStringLiteral("download-result"));
        // The polls: two answered at once before the key, then the watchdog's, five in all.
        QCOMPARE(requestsTo("onl_kdl_sess.sw_login_b"), 5);
        QCOMPARE(formsTo("onl_kdl_file.sw_file_list_get").value(0).queryItemValue(QStringLiteral("p_file_type")),
                 QStringLiteral("0011110000"));
        QCOMPARE(requestsTo("appl/download/file"), 4);
        QTRY_COMPARE_WITH_TIMEOUT(requestsTo("onl_kdl_sess.sw_sess_exit"), 1, 20000);
        QCOMPARE(formsTo("onl_kdl_sess.sw_sess_exit").first().queryItemValue(QStringLiteral("p_sess_id")), pfapp_sid);

        // Each account's statement under its IBAN with the sample's entries, in the statement store; the
        // status report applied; the document in the e-documents store under the account its name gives.
        const qsizetype sampleEntries = ZVNSharedBankEntries::parsedEntriesAtPathNoIndex(v4).size();
        QVERIFY(sampleEntries > 0);
        checkStatementsFiled(QStringLiteral("PF"), {pfapp_ibanA, pfapp_ibanB}, sampleEntries, QByteArrayLiteral("<IBAN>"));
        QCOMPARE(ZVNISOManager::pain002Manager().msgIdsDateStamped().size(), reportsBefore + 1);

        QTest::mouseClick(control<QPushButton>("paneBalanceResultOKButton"), Qt::LeftButton);
        QTRY_VERIFY(!ZVNGetAccountBalanceSheetController2::shownOn(controller()));

        // What a restart reads: the stores' files in fresh stores.
        checkStatementsReread(QStringLiteral("PF"), {pfapp_ibanA, pfapp_ibanB});
        const std::shared_ptr<ZVNEDocumentsManager> reread = eDocumentsRereadHolding({namePdf});
        QVERIFY(reread);
        const ZVNEDocumentPtr document = reread->eDocumentForUniqueID(namePdf);
        QCOMPARE(document->bank(), QStringLiteral("PF"));
        QCOMPARE(document->accountForBankConnectionAsDirectory(), pfapp_ibanB);
        QCOMPARE(document->date().date(), QDate(2026, 11, 30));
        QVERIFY(QFileInfo(eDocumentsAccountFolderPath(QStringLiteral("PF"), pfapp_ibanB) + QLatin1Char('/') +
                          document->file())
                    .isFile());
        checkNoSecretKept();
    }

    // The bank's verdict on the uploaded file: "FILE_ACCEPTED" makes the orders done; any other verdict
    // leaves them current. One login by the challenge's answer, one by mobile ID.
    void uploadWithItsVerdict_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("verdict");
        QTest::addColumn<bool>("finalised");
        QTest::newRow("challenge, accepted") << 1 << QStringLiteral("FILE_ACCEPTED") << true;
        QTest::newRow("mobile ID, refused") << 2 << QStringLiteral("FILE_REJECTED") << false;
    }
    void uploadWithItsVerdict()
    {
        QFETCH(int, method);
        QFETCH(QString, verdict);
        QFETCH(bool, finalised);
        const QString prefix = method == 1 ? QStringLiteral("upload-challenge") : QStringLiteral("upload-mobileid");
        MemoryKeychain keyring;
        document_ = bankBinder(QStringLiteral("Upload"), {pfapp_account(QStringLiteral("Geschäft"), pfapp_ibanA)});
        QVERIFY(document_);
        ZVNData& data = document_->zvnData();
        data.myAccountWithName(QStringLiteral("Geschäft"))->setWantsUpload(true);
        const auto rent = exporttest::swissTransfer(QStringLiteral("Régie du Bourg"), QStringLiteral("1650.00"));
        const auto garage = exporttest::swissTransfer(QStringLiteral("Garage Müller"), QStringLiteral("980.10"));
        addOrders(data, QStringLiteral("Geschäft"), {rent, garage});
        const QJsonObject login{{QStringLiteral("challenge"), QStringLiteral("88 12 34")},
                                {QStringLiteral("lastLogin"), QStringLiteral("20261201141500")},
                                {QStringLiteral("sessionAfter"), 2}};
        QVERIFY(peer_.setRoutes(pfapp_routes(login, {}, {}, {{QStringLiteral("verdict"), verdict}})));
        QVERIFY(peer_.clearRequests());
        openWindow();

        sendToBankWithBalances(finalised);
        QVERIFY(sheet());
        logIn(method, prefix + QStringLiteral("-login"));
        if (method == 1) {
            // The challenge with the last login, the answer typed.
            QTRY_VERIFY_WITH_TIMEOUT(paneIs(Panes::secureChallenge), 20000);
            const QString shown = sheet()->controlText(QStringLiteral("secureChallengeMessageField"));
            QVERIFY2(shown.contains(QStringLiteral("88 12 34")), qPrintable(shown));
            QTest::keyClicks(control<QLineEdit>("secureWithChallengeField"), pfapp_passcode);
            shot(prefix + QStringLiteral("-code"));
            QTest::keyClick(control<QLineEdit>("secureWithChallengeField"), Qt::Key_Return);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(paneIs(Panes::secureMobileId), 20000);
            shot(prefix + QStringLiteral("-wait"));
        }

        QTRY_VERIFY_WITH_TIMEOUT(paneIs(Panes::accountsBeforeUpload), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(control<QPushButton>("accountsStateContinueButton")->isEnabled(), 20000);
        shot(prefix + QStringLiteral("-balances"));
        // A connection that sends asks for no documents, and nothing is sent before the user goes on.
        QCOMPARE(formsTo("onl_kdl_file.sw_file_list_get").value(0).queryItemValue(QStringLiteral("p_file_type")),
                 QStringLiteral("0011000000"));
        QCOMPARE(requestsTo("appl/upload/xmlfile"), 0);
        QTest::mouseClick(control<QPushButton>("accountsStateContinueButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(paneIs(Panes::uploadResult), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(control<QPushButton>("paneDtaExportResultOKButton")->isEnabled(), 20000);
        shot(prefix + QStringLiteral("-result"));
        const QString result = sheet()->controlText(QStringLiteral("paneDtaExportResultMessageView"));
        const QString expected = localizedMiscString(finalised ? QStringLiteral("successfullFileUploadMessage")
                                                               : QStringLiteral("unSuccessfullFileUploadMessage"));
        QVERIFY2(result.contains(expected), qPrintable(result));
        checkVerdictPicture(finalised);
        // The file the bank read is the order's pain.001 with both payments, under its plain name.
        const zvtest::RecordedRequest::Part filePart = sentPart(QStringLiteral("p_kd_file_name"));
        const QByteArray& sent = filePart.content;
        const QString& sentName = filePart.fileName;
        QVERIFY(sent.contains(pfapp_ibanA.toLatin1()));
        QVERIFY(sent.contains(">1650.00<") && sent.contains(">980.10<"));
        QVERIFY2(!sentName.isEmpty() && !sentName.contains(QLatin1Char('/')), qPrintable(sentName));
        QCOMPARE(requestsTo("appl/upload/xmlfile"), 1);

        QTest::mouseClick(control<QPushButton>("paneDtaExportResultOKButton"), Qt::LeftButton);
        QTRY_VERIFY(!sheet());
        QTRY_COMPARE_WITH_TIMEOUT(requestsTo("onl_kdl_sess.sw_sess_exit"), 1, 20000);
        for (const auto& payment : {rent, garage})
            QCOMPARE(payment->status().value_or(0) == 12, finalised);
        checkNoSecretKept();
    }
};

ZV_TEST_CLASS(PFBankInApp)
#include "tst_PFBankInApp.moc"
