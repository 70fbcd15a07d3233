// Banks of the FINNOVA platform through the real main window off-screen, with the connectors the
// application registers for itself, against the local scripted bank (tests/peers/finnova_*.py):
// - a CLIENTIS bank (SSB) from the balances pane's refresh arrow: the bank's notice stops the first login
//   once, the grid card's position shown and the code typed; the e-documents of the contract's two
//   accounts and their statements; logoff and filing. The statements land in Downloads/SSB/<IBAN>/ and in
//   the statement store, the e-documents under their IBAN, both as a restart reads the stores' files.
// - BCF from "Send to Bank": the optical challenge's picture, the balances, the upload of the order's
//   pain.001 and the bank's verdict with the payments it refused; the orders are done only when the bank
//   took the file.
// None leaves the password, the code, the session id or the session cookie in an alert or in any file
// under HOME. ZV_SCREENSHOT_DIR keeps the sheet at each step as fin-*.png.
#include "BankInAppRun.h"
#include "MemoryKeychain.h"
#include "PdfTestFiles.h"
#include "connection/sheet/ZVNConnectionPaneState.h"
#include "connection/sheet/ZVNSheetCourse.h"
#include "connection/ui/ZVNQRCodeView.h"
#include "connection/ui/ZVNSecureTextField.h"
#include "database/ZVNSharedBankEntries.h"
#include "foundation/DataTreePaths.h"
#include "foundation/Localization.h"
#include "panes/ui/ZVNAccountsBalancesView5Controller.h"
#include "panes/ui/ZVNSplitViewController.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>

#include <algorithm>
#include <tuple>

namespace Panes = ZVNConnectionPanes;

namespace {

// Two own accounts at SSB on one contract, by IBAN and by the number the bank knows them by.
const QString finapp_ssbIbanA = QStringLiteral("CH8806186000001001010");
const QString finapp_ssbIbanB = QStringLiteral("CH1206186000001001020");
const QString finapp_ssbNumberA = QStringLiteral("6186-1001.01");
const QString finapp_ssbNumberB = QStringLiteral("6186-1001.02");
const QString finapp_bcfIban = QStringLiteral("CH6800768000002002001");
const QString finapp_bcfNumber = QStringLiteral("768-2002.001");
const QString finapp_mbIban = QStringLiteral("CH3508401000003003001");
const QString finapp_mbNumber = QStringLiteral("8401-3003.001");
const QString finapp_contract = QStringLiteral("4711");
// What the user types and the bank sends for the session: none of it may be kept anywhere.
const QString finapp_password = QStringLiteral("Sense&Ruf 24");
const QString finapp_code = QStringLiteral("739184");
const QString finapp_sid = QStringLiteral("S1D-7f3a9c21e5b4");
const QString finapp_newPassword = QStringLiteral("Neu&Sicher 2027");

// The login address answered by the platform's login module with these settings, the function address by
// the data module (downloads, upload and logoff) with its own.
QJsonArray finapp_routes(QJsonObject login, QJsonObject functions)
{
    login[QStringLiteral("path")] = QStringLiteral("/authen/autologin.eval");
    login[QStringLiteral("method")] = QStringLiteral("POST");
    login[QStringLiteral("handler")] = QStringLiteral("finnova_login:login");
    login[QStringLiteral("contract")] = finapp_contract;
    if (!login.contains(QStringLiteral("password")))
        login[QStringLiteral("password")] = finapp_password;
    login[QStringLiteral("code")] = finapp_code;
    login[QStringLiteral("sid")] = finapp_sid;
    functions[QStringLiteral("path")] = QStringLiteral("/ebanking/extInterface.file");
    functions[QStringLiteral("method")] = QStringLiteral("POST");
    functions[QStringLiteral("handler")] = QStringLiteral("finnova_data:downloads");
    functions[QStringLiteral("requireSession")] = true;
    return {login, functions};
}

// A page with a line of text and the document id where the bank prints it (the band near the lower edge).
QByteArray finapp_pdf(const QString& id, const QString& body)
{
    return pdftest::drawnPdf({[=](QPainter& painter) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(7);
        painter.setFont(font);
        painter.drawText(QPointF(60, 100), body);
        painter.drawText(QPointF(256, 842 - 9), id);
    }});
}

// The bank's picture of the optical challenge, as Base64 of a PNG.
QString finapp_challengePicture()
{
    QImage image(120, 120, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 15; ++x)
            if ((x * 5 + y * 7) % 6 < 3)
                painter.fillRect(x * 8, y * 8, 8, 8, QColor(20 + x * 10, 30, 160 - y * 8));
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(png.toBase64());
}

// A status report on the sent file whose group status is the one given.
QString finapp_pain002(const QString& groupStatus)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                          "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:pain.002.001.03\"><CstmrPmtStsRpt>"
                          "<GrpHdr><MsgId>FR-4711-1</MsgId><CreDtTm>2026-12-17T10:15:00</CreDtTm></GrpHdr>"
                          "<OrgnlGrpInfAndSts><OrgnlMsgId>ZV-1</OrgnlMsgId><OrgnlMsgNmId>pain.001.001.03</OrgnlMsgNmId>"
                          "<GrpSts>%1</GrpSts></OrgnlGrpInfAndSts></CstmrPmtStsRpt></Document>")
        .arg(groupStatus);
}

std::shared_ptr<MyAccount> finapp_account(const QString& name, const QString& clearing, const QString& iban,
                                          const QString& number, const QString& bank)
{
    auto account = exporttest::account(name, clearing, iban, finapp_contract, bank);
    account->setMyAccountForBankConnection(number);
    account->setupConnectionInterfaceIdentifier();
    account->setMyCurrency(QStringLiteral("CHF"));
    account->setWantsDownload(true);
    return account;
}

} // namespace

class FINNOVABankInApp : public QObject, protected zvtest::BankInAppRun
{
    Q_OBJECT

public:
    FINNOVABankInApp() : BankInAppRun(QStringLiteral("fin-")) {}

private:
    // The bank answering by these routes, the window open on the binder, and the sheet of the first
    // account's refresh arrow shown.
    void openBalancesSheet(const QJsonArray& routes, int accounts)
    {
        QVERIFY(peer_.setRoutes(routes));
        QVERIFY(peer_.clearRequests());
        openWindow();
        ZVNAccountsBalancesView5Controller& list =
            controller().balancesSplitViewController()->accountsBalancesViewController();
        QTRY_COMPARE(list.accountsTableView().rowCount(), accounts);
        list.refreshButtonOfRow(0)->click();
        QVERIFY(sheet());
        QVERIFY(QTest::qWaitForWindowExposed(sheet()));
    }
    static ZVNDocument* migrosBinder(const QString& name)
    {
        return bankBinder(name, {finapp_account(QStringLiteral("Konto"), QStringLiteral("8401"), finapp_mbIban,
                                                finapp_mbNumber, QStringLiteral("MB"))});
    }
    // Contract and password typed on the login pane.
    void typeLogin()
    {
        QTRY_VERIFY(paneIs(Panes::loginPassword));
        control<QLineEdit>("loginField")->clear();
        QTest::keyClicks(control<QLineEdit>("loginField"), finapp_contract);
        QTest::keyClicks(control<ZVNSecureTextField>("passwordField")->secureField(), finapp_password);
    }
    // Contract and password typed, then Return.
    void logIn(const QString& shotName)
    {
        typeLogin();
        if (!shotName.isEmpty())
            shot(shotName);
        QTest::keyClick(control<ZVNSecureTextField>("passwordField")->secureField(), Qt::Key_Return);
    }

    // The FUNCTION of every post the peer received, in order.
    QStringList functions()
    {
        QStringList names;
        for (const zvtest::RecordedRequest& request : peer_.requests())
            for (const auto& field : request.formFields())
                if (field.first == QLatin1String("FUNCTION"))
                    names << field.second;
        return names;
    }

    // No secret of the connection in an alert shown or in any file under HOME.
    // `cookieSent`: a request after the login's first step carried the session cookie (a login refused at
    // its first step sends none, so there is none to look for).
    void checkNoSecretKept(const QStringList& more = {}, bool cookieSent = true)
    {
        QStringList secrets{finapp_password, QString::fromLatin1(QUrl::toPercentEncoding(finapp_password)), finapp_code,
                            finapp_sid};
        for (const QString& secret : more)
            secrets << secret << QString::fromLatin1(QUrl::toPercentEncoding(secret));
        for (const zvtest::RecordedRequest& request : peer_.requests()) {
            const QString cookie = QString::fromLatin1(request.cookies().value("FINSESSION"));
            if (!cookie.isEmpty() && !secrets.contains(cookie))
                secrets << cookie;
        }
        QVERIFY2(!cookieSent || secrets.size() > 4 + 2 * more.size(), "the bank set no session cookie");
        checkSecretsAbsent(secrets);
    }

private slots:
    void initTestCase()
    {
        // The banks' placeholder hosts until configured: the peer answers under them.
        startServices({QStringLiteral("ssb.ebanking.invalid"), QStringLiteral("bcf.ebanking.invalid"),
                       QStringLiteral("mb.ebanking.invalid")});
    }
    void cleanupTestCase() { stopServices(); }
    void cleanup() { endWindow(); }

    void clientisDownloadOnlyWithNoticeAndGridCard()
    {
        MemoryKeychain keyring;
        document_ = bankBinder(QStringLiteral("Household"),
                                  {finapp_account(QStringLiteral("Privat"), QStringLiteral("6186"), finapp_ssbIbanA,
                                                  finapp_ssbNumberA, QStringLiteral("SSB")),
                                   finapp_account(QStringLiteral("Sparen"), QStringLiteral("6186"), finapp_ssbIbanB,
                                                  finapp_ssbNumberB, QStringLiteral("SSB"))});
        QVERIFY(document_);
        // The notice carries markup that must reach the user as the bank wrote it.
        const QString notice = QStringLiteral("Wartung am 20.12. <b>ab 22 Uhr</b>: kein Zugang.");
        QJsonObject login{{QStringLiteral("notice"),
                           QJsonObject{{QStringLiteral("number"), QStringLiteral("17")}, {QStringLiteral("text"), notice}}},
                          {QStringLiteral("token"), QStringLiteral("GRIDCARD")},
                          {QStringLiteral("stlpos"), QStringLiteral("C7")}};
        // Each account's documents in a zip of its own, named by the number the bank knows it by.
        const auto zipOf = [](const QString& name, const QString& id, const QString& body) {
            return QJsonObject{{QStringLiteral("zip"),
                                QJsonObject{{name, QString::fromLatin1(finapp_pdf(id, body).toBase64())}}},
                               {QStringLiteral("fileName"), id + QStringLiteral(".zip")}};
        };
        const QJsonObject documents{
            {finapp_ssbNumberA, zipOf(QStringLiteral("2026-11-30_1_Kontoauszug November.pdf"), QStringLiteral("SSB-A-11"),
                                      QStringLiteral("Kontoauszug"))},
            {finapp_ssbNumberB, zipOf(QStringLiteral("2026-12-01_1_Zinsausweis.pdf"), QStringLiteral("SSB-B-12"),
                                      QStringLiteral("Zinsausweis"))}};
        openBalancesSheet(finapp_routes(login, {{QStringLiteral("edocuments"), documents}}), 2);
        QVERIFY(sheet());
        logIn(QStringLiteral("download-login"));
        // The notice stops the first login, word for word, and leads back to the login pane.
        QTRY_VERIFY_WITH_TIMEOUT(paneIs(Panes::info), 20000);
        QCOMPARE(control<QTextEdit>("infoMessageView")->toPlainText(), notice);
        shot(QStringLiteral("download-notice"));
        QTest::mouseClick(control<QPushButton>("paneInfosOKButton"), Qt::LeftButton);
        QTRY_VERIFY(paneIs(Panes::loginPassword));
        QVERIFY(functions().count(QStringLiteral("LOGON_STEPONE")) == 0);
        QTest::keyClick(control<ZVNSecureTextField>("passwordField")->secureField(), Qt::Key_Return);

        // Seen once, the notice does not stop the login again: the grid card's position is asked for.
        QTRY_VERIFY_WITH_TIMEOUT(paneIs(Panes::secureChallenge), 20000);
        QCOMPARE(functions().count(QStringLiteral("GETPRELOGINTXT")), 2);
        QCOMPARE(sheet()->controlText(QStringLiteral("secureChallengeMessageField")),
                 localizedMiscString(QStringLiteral("authentificationChallengeMessage2"))
                     .replace(QLatin1String("%@"), QLatin1String("C7")));
        QTest::keyClicks(control<QLineEdit>("secureWithChallengeField"), finapp_code);
        shot(QStringLiteral("download-gridcard"));
        QTest::keyClick(control<QLineEdit>("secureWithChallengeField"), Qt::Key_Return);

        QTRY_VERIFY_WITH_TIMEOUT(paneIs(Panes::downloadResult), 20000);
        const QString filed = localizedMiscString(QStringLiteral("eDocumentsDownloadResultMessageSeveral")).arg(2).arg(2);
        const auto resultText = [this] { return sheet()->controlText(QStringLiteral("paneBalanceResultMessageView")); };
        QTRY_VERIFY_WITH_TIMEOUT(resultText().contains(filed), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(control<QPushButton>("paneBalanceResultOKButton")->isEnabled(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(resultText().contains(QStringLiteral("Privat")) &&
                                     resultText().contains(QStringLiteral("Sparen")),
                                 20000);
        shot(QStringLiteral("download-result"));
        const QStringList asked = functions();
        QCOMPARE(asked.count(QStringLiteral("EDOCGET")), 2);
        QCOMPARE(asked.count(QStringLiteral("MT940GET")), 2);
        QCOMPARE(asked.count(QStringLiteral("LOGOFF")), 1);

        checkStatementsFiled(QStringLiteral("SSB"), {finapp_ssbIbanA, finapp_ssbIbanB});

        QTest::mouseClick(control<QPushButton>("paneBalanceResultOKButton"), Qt::LeftButton);
        QTRY_VERIFY(!ZVNGetAccountBalanceSheetController2::shownOn(controller()));

        // What a restart reads: each store's file into a fresh store.
        checkStatementsReread(QStringLiteral("SSB"), {finapp_ssbIbanA, finapp_ssbIbanB});
        const QString idA = finapp_ssbIbanA + QStringLiteral("-SSB-A-11");
        const QString idB = finapp_ssbIbanB + QStringLiteral("-SSB-B-12");
        ZVNEDocumentsManager& eDocuments = ZVNEDocumentsManager::sharedEDocumentsManager();
        std::shared_ptr<ZVNEDocumentsManager> rereadDocuments;
        QVERIFY(QTest::qWaitFor(
            [&] {
                rereadDocuments = ZVNEDocumentsManager::loadedEDocumentsManager(eDocuments.path());
                return rereadDocuments && rereadDocuments->eDocumentForUniqueID(idA) &&
                       rereadDocuments->eDocumentForUniqueID(idB);
            },
            5000));
        for (const auto& [id, iban, title] : {std::tuple{idA, finapp_ssbIbanA, QStringLiteral("Kontoauszug November")},
                                              std::tuple{idB, finapp_ssbIbanB, QStringLiteral("Zinsausweis")}}) {
            const ZVNEDocumentPtr document = rereadDocuments->eDocumentForUniqueID(id);
            QCOMPARE(document->bank(), QStringLiteral("SSB"));
            QCOMPARE(document->accountForBankConnectionAsDirectory(), iban);
            QCOMPARE(document->title(), title);
            QVERIFY(QFileInfo(eDocumentsAccountFolderPath(QStringLiteral("SSB"), iban) + QLatin1Char('/') +
                              document->file())
                        .isFile());
        }
        checkNoSecretKept();
    }

    // The bank's verdict on the uploaded file: a partly accepted file (its refused payments shown) is the
    // bank's, and its orders are done; a refused one leaves them current.
    void bcfUploadWithOpticalChallenge_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("finalised");
        QTest::newRow("PART with a refused payment")
            << QJsonObject{{QStringLiteral("STATUS"), QStringLiteral("I0000")},
                           {QStringLiteral("FILE"), finapp_pain002(QStringLiteral("PART"))},
                           {QStringLiteral("ERRZLGLIST"), QStringLiteral("2;Konto saldiert")}}
            << localizedMiscString(QStringLiteral("FINNOVAPain001PartiallyAcceptedAndBeingProcessed")) << true;
        QTest::newRow("E0004 refused")
            << QJsonObject{{QStringLiteral("STATUS"), QStringLiteral("E0004")},
                           {QStringLiteral("ERR_MSG"), QStringLiteral("Datei abgelehnt")},
                           {QStringLiteral("ERRZLGLIST"), QStringLiteral("2;Konto saldiert")}}
            << localizedMiscString(QStringLiteral("unsuccessfullPain001UploadTitle")) << false;
    }
    void bcfUploadWithOpticalChallenge()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(QString, title);
        QFETCH(bool, finalised);
        const bool shots = finalised;
        MemoryKeychain keyring;
        document_ = bankBinder(QStringLiteral("Upload"), {finapp_account(QStringLiteral("Geschäft"), QStringLiteral("768"),
                                                                            finapp_bcfIban, finapp_bcfNumber, QStringLiteral("BCF"))});
        QVERIFY(document_);
        ZVNData& data = document_->zvnData();
        data.myAccountWithName(QStringLiteral("Geschäft"))->setWantsUpload(true);
        const auto rent = exporttest::swissTransfer(QStringLiteral("Régie du Bourg"), QStringLiteral("1650.00"));
        const auto garage = exporttest::swissTransfer(QStringLiteral("Garage Müller"), QStringLiteral("980.10"));
        addOrders(data, QStringLiteral("Geschäft"), {rent, garage});
        const QJsonObject login{{QStringLiteral("token"), QStringLiteral("OPTICAL_CHALLENGE")},
                                {QStringLiteral("challenge"), finapp_challengePicture()}};
        QVERIFY(peer_.setRoutes(finapp_routes(login, {{QStringLiteral("answer"), answer}})));
        QVERIFY(peer_.clearRequests());
        openWindow();

        sendToBankWithBalances(shots);
        QVERIFY(sheet());
        logIn(shots ? QStringLiteral("upload-login") : QString());

        // The bank's picture beside the code field.
        QTRY_VERIFY_WITH_TIMEOUT(paneIs(Panes::secureQrCode), 20000);
        QCOMPARE(control<ZVNQRCodeView>("qrCodeView")->image().size(), QSize(120, 120));
        QTest::keyClicks(control<QLineEdit>("secureQRCodeField"), finapp_code);
        if (shots)
            shot(QStringLiteral("upload-optical"));
        QTest::keyClick(control<QLineEdit>("secureQRCodeField"), Qt::Key_Return);

        QTRY_VERIFY_WITH_TIMEOUT(paneIs(Panes::accountsBeforeUpload), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(control<QPushButton>("accountsStateContinueButton")->isEnabled(), 20000);
        if (shots)
            shot(QStringLiteral("upload-balances"));
        QCOMPARE(functions().count(QStringLiteral("SENDPAIN001")), 0);
        QTest::mouseClick(control<QPushButton>("accountsStateContinueButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(paneIs(Panes::uploadResult), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(control<QPushButton>("paneDtaExportResultOKButton")->isEnabled(), 20000);
        shot(shots ? QStringLiteral("upload-result") : QStringLiteral("upload-result-refused"));
        const QString result = sheet()->controlText(QStringLiteral("paneDtaExportResultMessageView"));
        QVERIFY2(result.contains(title), qPrintable(result));
        // The payment the bank refused, by its number and the bank's reason.
        QVERIFY2(result.contains(QStringLiteral("2: Konto saldiert")), qPrintable(result));
        checkVerdictPicture(finalised);
        // The file part the bank read is the order's pain.001: both payments of the account.
        const QByteArray sent = sentPart(QStringLiteral("FILE")).content;
        QVERIFY(sent.contains(finapp_bcfIban.toLatin1()));
        QVERIFY(sent.contains(">1650.00<") && sent.contains(">980.10<"));
        QTRY_COMPARE(functions().count(QStringLiteral("LOGOFF")), 1);

        QTest::mouseClick(control<QPushButton>("paneDtaExportResultOKButton"), Qt::LeftButton);
        QTRY_VERIFY(!sheet());
        for (const auto& payment : {rent, garage})
            QCOMPARE(payment->status().value_or(0) == 12, finalised);
        checkNoSecretKept();
    }

    // MB: the password changed from the login pane (its code first, then the new-password pane); the new
    // password stands in the password field for the next login, which the bank asks a one-time code for.
    void migrosPasswordChangeThenOneTimeCode()
    {
        MemoryKeychain keyring;
        document_ = migrosBinder(QStringLiteral("Migros"));
        QVERIFY(document_);
        // Step 2 of the changing login asks for the new password, which the bank takes only as typed.
        QJsonObject changing{{QStringLiteral("token"), QStringLiteral("M_TAN")},
                             {QStringLiteral("step2Status"), QStringLiteral("I0001")},
                             {QStringLiteral("newPassword"), finapp_newPassword}};
        openBalancesSheet(finapp_routes(changing, {}), 1);
        QVERIFY(sheet());
        typeLogin();
        auto* change = control<QPushButton>("paneLoginAndPasswordChangePasswordButton");
        QTRY_VERIFY(change->isVisible() && change->isEnabled());
        shot(QStringLiteral("password-login"));
        QTest::mouseClick(change, Qt::LeftButton);

        QTRY_VERIFY_WITH_TIMEOUT(paneIs(Panes::secureSms), 20000);
        QTest::keyClicks(control<QLineEdit>("secureSMSField"), finapp_code);
        QTest::keyClick(control<QLineEdit>("secureSMSField"), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(paneIs(Panes::newPassword), 20000);
        QTest::keyClicks(control<ZVNSecureTextField>("changedPasswordField")->secureField(), finapp_newPassword);
        QTest::keyClicks(control<ZVNSecureTextField>("changedPasswordField2")->secureField(), finapp_newPassword);
        shot(QStringLiteral("password-new"));
        QTest::mouseClick(control<QPushButton>("paneNewPasswordOKButton"), Qt::LeftButton);

        // The bank took it: back on the login pane with the new password in the password field.
        QTRY_COMPARE_WITH_TIMEOUT(functions().count(QStringLiteral("CHANGEPW")), 1, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(paneIs(Panes::loginPassword) &&
                                     sheet()->controlText(QStringLiteral("passwordField")) == finapp_newPassword,
                                 20000);
        QTRY_VERIFY(std::any_of(alerts_.cbegin(), alerts_.cend(), [](const QString& alert) {
            return alert.contains(localizedAlertString(QStringLiteral("539a")));
        }));
        shot(QStringLiteral("password-changed"));
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                box->accept();

        // The next login with the new password: the one-time code's pane.
        QJsonObject oneTime{{QStringLiteral("token"), QStringLiteral("OTP")}, {QStringLiteral("password"), finapp_newPassword}};
        QVERIFY(peer_.setRoutes(finapp_routes(oneTime, {})));
        QTest::keyClick(control<ZVNSecureTextField>("passwordField")->secureField(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(paneIs(Panes::secureIdentyCode), 20000);
        QCOMPARE(sheet()->controlText(QStringLiteral("paneSecureIdentyKeyLabel")), localizedMiscString(QStringLiteral("labelOTP")));
        // The pane waits for the user: no busy bar left over from the code sent on the SMS pane.
        QVERIFY(!control<QProgressBar>("paneSecureIdentyKeyProgress")->isVisibleTo(sheet()));
        QTest::keyClicks(control<QLineEdit>("secureIdentyKeyField"), finapp_code);
        shot(QStringLiteral("onetime-code"));
        QTest::keyClick(control<QLineEdit>("secureIdentyKeyField"), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(paneIs(Panes::downloadResult), 20000);
        QTRY_VERIFY2_WITH_TIMEOUT(control<QPushButton>("paneBalanceResultOKButton")->isEnabled(), qPrintable(functions().join(QLatin1Char(',')) + QLatin1Char('\n') + sheet()->controlText(QStringLiteral("paneBalanceResultMessageView")) + alerts_.join(QLatin1Char('|'))), 20000);
        shot(QStringLiteral("onetime-result"));
        QCOMPARE(QDir(downloadsFolderPath() + QStringLiteral("/MB/") + finapp_mbIban).entryList(QDir::Files).size(), 1);
        QTest::mouseClick(control<QPushButton>("paneBalanceResultOKButton"), Qt::LeftButton);
        QTRY_VERIFY(!ZVNGetAccountBalanceSheetController2::shownOn(controller()));
        checkNoSecretKept({finapp_newPassword});
    }

    // What the bank refuses during the login reaches the user as a message, and the sheet goes back to the
    // login pane for another try: the kind of second factor, the grid card's position, step 2's status,
    // the new password.
    void loginRefusalsShowTheirMessage_data()
    {
        QTest::addColumn<QJsonObject>("login");
        QTest::addColumn<QString>("answered"); // the panes the user answers: "", "sms" or "sms+change"
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown kind of second factor")
            << QJsonObject{{QStringLiteral("token"), QStringLiteral("FIDO2")}} << QString()
            << localizedMiscString(QStringLiteral("FINNOVAUnknownSecurityToken"));
        QTest::newRow("grid card without its position")
            << QJsonObject{{QStringLiteral("token"), QStringLiteral("GRIDCARD")}} << QString()
            << localizedMiscString(QStringLiteral("FINNOVACouldNotReadGridCard"));
        QTest::newRow("E9998 in step 2")
            << QJsonObject{{QStringLiteral("token"), QStringLiteral("M_TAN")}, {QStringLiteral("step2Status"), QStringLiteral("E9998")}}
            << QStringLiteral("sms") << localizedMiscString(QStringLiteral("FINNOVA_error_0_E9998"));
        QTest::newRow("E0001 for the new password")
            << QJsonObject{{QStringLiteral("token"), QStringLiteral("M_TAN")},
                           {QStringLiteral("step2Status"), QStringLiteral("I0001")},
                           {QStringLiteral("changeStatus"), QStringLiteral("E0001")},
                           {QStringLiteral("errMsg"), QStringLiteral("zu kurz")}}
            << QStringLiteral("sms+change")
            << localizedMiscString(QStringLiteral("FINNOVA_error_3_E0001")) + QStringLiteral("\nzu kurz");
    }
    void loginRefusalsShowTheirMessage()
    {
        QFETCH(QJsonObject, login);
        QFETCH(QString, answered);
        QFETCH(QString, message);
        MemoryKeychain keyring;
        document_ = migrosBinder(QStringLiteral("Refusals"));
        QVERIFY(document_);
        openBalancesSheet(finapp_routes(login, {}), 1);
        QVERIFY(sheet());
        typeLogin();
        if (answered.contains(QStringLiteral("change"))) {
            auto* change = control<QPushButton>("paneLoginAndPasswordChangePasswordButton");
            QTRY_VERIFY(change->isEnabled());
            QTest::mouseClick(change, Qt::LeftButton);
        } else {
            QTest::keyClick(control<ZVNSecureTextField>("passwordField")->secureField(), Qt::Key_Return);
        }
        if (answered.contains(QStringLiteral("sms"))) {
            QTRY_VERIFY_WITH_TIMEOUT(paneIs(Panes::secureSms), 20000);
            QTest::keyClicks(control<QLineEdit>("secureSMSField"), finapp_code);
            QTest::keyClick(control<QLineEdit>("secureSMSField"), Qt::Key_Return);
        }
        if (answered.contains(QStringLiteral("change"))) {
            QTRY_VERIFY_WITH_TIMEOUT(paneIs(Panes::newPassword), 20000);
            QTest::keyClicks(control<ZVNSecureTextField>("changedPasswordField")->secureField(), finapp_newPassword);
            QTest::keyClicks(control<ZVNSecureTextField>("changedPasswordField2")->secureField(), finapp_newPassword);
            QTest::mouseClick(control<QPushButton>("paneNewPasswordOKButton"), Qt::LeftButton);
        }
        const auto shown = [&] {
            return paneIs(Panes::loginPassword) &&
                   std::any_of(alerts_.cbegin(), alerts_.cend(), [&](const QString& alert) { return alert.contains(message); });
        };
        QTRY_VERIFY2_WITH_TIMEOUT(shown(), qPrintable(alerts_.join(QLatin1Char('|'))), 20000);
        const QString folder = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            // The message as the user reads it, over the sheet.
            const QString name = QStringLiteral("fin-refusal-") +
                                 QString::fromLatin1(QTest::currentDataTag()).section(QLatin1Char(' '), 0, 1).replace(QLatin1Char(' '), QLatin1Char('-'));
            QTest::qWait(150);
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                    box->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
        }
        // Nothing was fetched after the refusal.
        QCOMPARE(functions().count(QStringLiteral("EDOCGET")) + functions().count(QStringLiteral("MT940GET")), 0);
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                box->accept();
        checkNoSecretKept({finapp_newPassword}, !answered.isEmpty());
    }
};

ZV_TEST_CLASS(FINNOVABankInApp)
#include "tst_FINNOVABankInApp.moc"
