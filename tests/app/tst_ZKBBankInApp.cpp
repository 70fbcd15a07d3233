// ZKB through the real main window off-screen, with the connectors the application registers for itself,
// against the local scripted bank's SOAP service (tests/peers/zkb_common.py with zkb_login.py,
// zkb_files.py and zkb_upload.py), a binder with two own ZKB accounts:
// - "Send to Bank": two devices of the contract in their groups, the SMS one chosen, a new SMS asked for,
//   its code typed; each account's MT940 statements (one zip of one message, one of several) filed in
//   Downloads/ZKB/<IBAN>/ and the statement store (as a restart reads it), the balances, the order's
//   pain.001 uploaded, the bank's photoTAN image shown and its code typed, the bank's verdict, the orders
//   done, one logout;
// - the balances pane's refresh arrow (download only): the bank's PDFs of both accounts filed (as a restart
//   reads the store) and counted in the result;
// - a confirmation code the bank refuses: its words shown, the orders stay current.
// None leaves the contract number, the password, a code or a session id in an alert or in any file under
// HOME. ZV_SCREENSHOT_DIR keeps the sheet at each step as zkb-*.png.
#include "BankInAppRun.h"
#include "MemoryKeychain.h"
#include "PdfTestFiles.h"
#include "../connectors/StatementTexts.h"
#include "../connectors/ZKBTestBank.h"
#include "connection/ui/ZVNQRCodeView.h"
#include "connection/ui/ZVNSecureTextField.h"
#include "foundation/Localization.h"
#include "panes/ui/ZVNAccountsBalancesView5Controller.h"
#include "panes/ui/ZVNSplitViewController.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QRegularExpression>
#include <QToolButton>

namespace Panes = ZVNConnectionPanes;

namespace {

// The contract the accounts are entered under in the binder.
const QString zkbapp_accountsContract = QStringLiteral("5500-1200");
// What the user types (the contract number is the login): none of it may be kept anywhere.
const QString zkbapp_contract = QStringLiteral("8071-4493");
const QString zkbapp_password = QStringLiteral("Zürich&<See7");
const QString zkbapp_smsCode = QStringLiteral("640218");
const QString zkbapp_confirmCode = QStringLiteral("93157426");
const char* const zkbapp_oneMessage = "data/samples/mt940/wolph/jejik__ing.sta";
const char* const zkbapp_severalMessages = "data/samples/mt940/wolph/ASNB__mt940.txt";
const char* const zkbapp_photoTan = "data/samples/qrbill/sprain_qrcodes/qr-full-set.png";

// The fixture's two accounts at the bank (clearing 700): A with one message, B with several.
QString zkbapp_iban(char which)
{
    return ibanWithClearingAndAccount(which == 'A' ? QStringLiteral("1100-9876.543") : QStringLiteral("1100-3141.592"),
                                      QStringLiteral("700"));
}

// An own account matched to the bank's number for it (its IBAN), as after an earlier connection's matching:
// only a matched account shows its balance before the upload.
std::shared_ptr<MyAccount> zkbapp_account(const QString& name, const QString& iban)
{
    auto account = zvtest::BankInAppRun::downloadingAccount(name, QStringLiteral("700"), iban, zkbapp_accountsContract,
                                                            QStringLiteral("ZKB"));
    account->setMyAccountForBankConnection(iban);
    return account;
}

// The bank's service with the contract, password and login code above, answering from these modules
// (the upload's first, so that it hands out the order numbers it then checks); `settings` go into the route.
QJsonArray zkbapp_routes(QJsonObject settings)
{
    settings.insert(QStringLiteral("vertragnummer"), zkbapp_contract);
    settings.insert(QStringLiteral("passwort"), zkbapp_password);
    settings.insert(QStringLiteral("tan"), zkbapp_smsCode);
    settings.insert(QStringLiteral("modules"), QJsonArray{QStringLiteral("zkb_login"), QStringLiteral("zkb_upload"),
                                                          QStringLiteral("zkb_files")});
    return QJsonArray{zvtest::ZKBTestBank::serviceRoute(settings)};
}

// A device list of one device is built by append: a braced copy of one array would flatten it.
QJsonArray zkbapp_devices(const QList<QJsonArray>& devices)
{
    QJsonArray list;
    for (const QJsonArray& device : devices)
        list.append(device);
    return list;
}

} // namespace

class ZKBBankInApp : public QObject, protected zvtest::BankInAppRun
{
    Q_OBJECT

public:
    ZKBBankInApp() : BankInAppRun(QStringLiteral("zkb-")) {}

private:
    // The shared MT940 sample with each of its statements naming the account.
    QString mt940Sample(const QString& source, const QString& iban)
    {
        QString text = QString::fromLatin1(fileBytes(source));
        text = zvtest::withMT940Accounts(text, QStringList(text.count(QLatin1String(":25:")), iban));
        return writeSample(QFileInfo(source).fileName(), text.toLatin1());
    }
    static QJsonObject zipOf(const QString& path)
    {
        QJsonArray members;
        members.append(QJsonArray{QStringLiteral("statement.sta"), path});
        return {{QStringLiteral("zip"), members}};
    }

    // The SOAP actions the peer received, in order.
    QStringList actions()
    {
        QStringList found;
        for (const zvtest::RecordedRequest& request : peer_.requests())
            found << QString::fromLatin1(request.header("SOAPAction"));
        return found;
    }
    QString requestSummary()
    {
        return actions().join(QLatin1Char(' ')) + QLatin1Char('\n') + alerts_.join(QLatin1Char('|')) +
               QStringLiteral("\npane: ") + (sheet() ? sheet()->currentPaneIdentifier() : QString());
    }
    // The one field of the last request of that action.
    QString lastField(const QString& action, const QString& field)
    {
        QString value;
        const QRegularExpression element(QLatin1Char('<') + field + QStringLiteral(">([^<]*)</") + field + QLatin1Char('>'));
        for (const zvtest::RecordedRequest& request : peer_.requests())
            if (QString::fromLatin1(request.header("SOAPAction")) == action)
                value = element.match(QString::fromUtf8(request.body)).captured(1);
        return value;
    }

    // The contract number and password typed on the login pane, then Return.
    void logIn(const QString& shotName)
    {
        QTRY_VERIFY_WITH_TIMEOUT(paneIs(Panes::loginPassword), 20000);
        control<QLineEdit>("loginField")->clear();
        QTest::keyClicks(control<QLineEdit>("loginField"), zkbapp_contract);
        control<ZVNSecureTextField>("passwordField")->secureField()->insert(zkbapp_password);
        shot(shotName);
        QTest::keyClick(control<ZVNSecureTextField>("passwordField")->secureField(), Qt::Key_Return);
    }
    // The SMS pane of the login: the code typed, then OK.
    void typeSmsCode(const QString& shotName)
    {
        QTRY_VERIFY2_WITH_TIMEOUT(paneIs(Panes::secureSms), qPrintable(requestSummary()), 20000);
        QTest::keyClicks(control<QLineEdit>("secureSMSField"), zkbapp_smsCode);
        shot(shotName);
        QTest::mouseClick(control<QPushButton>("paneSecureSmsOKButton"), Qt::LeftButton);
    }
    // The upload's result pane, once its OK is on.
    void waitForUploadResult(const QString& shotName)
    {
        QTRY_VERIFY2_WITH_TIMEOUT(paneIs(Panes::uploadResult), qPrintable(requestSummary()), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(control<QPushButton>("paneDtaExportResultOKButton")->isEnabled(), 20000);
        shot(shotName);
    }

    void checkNoSecretKept(QStringList secrets)
    {
        // The password also as the request's XML text writes it.
        secrets << zkbapp_contract << zkbapp_password << zkbapp_password.toHtmlEscaped() << zkbapp_smsCode;
        // Every session id the bank handed out.
        static const QRegularExpression session(QStringLiteral("<sessionId>([^<]+)</sessionId>"));
        for (const zvtest::RecordedRequest& request : peer_.requests()) {
            const QString id = session.match(QString::fromUtf8(request.body)).captured(1);
            if (!id.isEmpty() && !secrets.contains(id))
                secrets << id;
        }
        QVERIFY(secrets.size() > 4);
        checkSecretsAbsent(secrets);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(samples_.isValid());
        startServices(zvtest::ZKBTestBank::hostNames());
    }
    void cleanupTestCase() { stopServices(); }
    void cleanup() { endWindow(); }

    void sendingWithDeviceChoiceStatementsAndPhotoTanUpload()
    {
        ZV_REQUIRE_SHARED(one, zkbapp_oneMessage);
        ZV_REQUIRE_SHARED(several, zkbapp_severalMessages);
        ZV_REQUIRE_SHARED(photoTan, zkbapp_photoTan);
        const QString ibanA = zkbapp_iban('A');
        const QString ibanB = zkbapp_iban('B');
        MemoryKeychain keyring;
        document_ = bankBinder(QStringLiteral("Upload"), {zkbapp_account(QStringLiteral("Privat"), ibanA),
                                                          zkbapp_account(QStringLiteral("Geschäft"), ibanB)});
        QVERIFY(document_);
        ZVNData& data = document_->zvnData();
        data.myAccountWithName(QStringLiteral("Geschäft"))->setWantsUpload(true);
        const auto rent = exporttest::swissTransfer(QStringLiteral("Régie du Bourg & Fils"), QStringLiteral("1650.00"));
        const auto garage = exporttest::swissTransfer(QStringLiteral("Garage Müller"), QStringLiteral("980.10"));
        addOrders(data, QStringLiteral("Geschäft"), {rent, garage});

        const QString sourceA = mt940Sample(one, ibanA);
        const QString sourceB = mt940Sample(several, ibanB);
        QVERIFY(!sourceA.isNull() && !sourceB.isNull());
        const QString received = samples_.filePath(QStringLiteral("received.xml"));
        QJsonObject settings{
            {QStringLiteral("devices"),
             zkbapp_devices({QJsonArray{"LM-7", "ZKB Key 0815", "ZTAN"}, QJsonArray{"LM-3", "+41 79 *** 12 34", "MTAN"}})},
            {QStringLiteral("downloads"), QJsonObject{{ibanA + QStringLiteral("|false"), zipOf(sourceA)},
                                                      {ibanB + QStringLiteral("|false"), zipOf(sourceB)}}},
            {QStringLiteral("upload"), QStringLiteral("confirm")},
            {QStringLiteral("device"), QStringLiteral("PHOTOTAN")},
            {QStringLiteral("image"), photoTan},
            {QStringLiteral("saveTo"), received}};
        QVERIFY(peer_.setRoutes(zkbapp_routes(settings)));
        QVERIFY(peer_.clearRequests());
        openWindow();

        sendToBankWithBalances(true);
        QVERIFY(sheet());
        logIn(QStringLiteral("send-login"));

        // The two devices under their groups' title rows; OK only once a device is selected.
        QTRY_VERIFY2_WITH_TIMEOUT(paneIs(Panes::secureChoice), qPrintable(requestSummary()), 20000);
        auto* table = control<QTableWidget>("paneSecureTokenChoiceTableView");
        QVERIFY(table);
        QStringList rows;
        for (int row = 0; row < table->rowCount(); ++row)
            rows << table->item(row, 0)->text();
        QCOMPARE(rows, (QStringList{QStringLiteral("Telefonnummer"), QStringLiteral("+41 79 *** 12 34"),
                                    QStringLiteral("ZKB Identity Key"), QStringLiteral("ZKB Key 0815")}));
        QVERIFY(!control<QPushButton>("paneSecureTokenChoiceOKButton")->isEnabled());
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(1, 0)).center());
        QVERIFY(control<QPushButton>("paneSecureTokenChoiceOKButton")->isEnabled());
        shot(QStringLiteral("send-devices"));
        QTest::mouseClick(control<QPushButton>("paneSecureTokenChoiceOKButton"), Qt::LeftButton);

        // The SMS device's pane: a new SMS asked for first, the pane stays for its code.
        QTRY_VERIFY2_WITH_TIMEOUT(paneIs(Panes::secureSms), qPrintable(requestSummary()), 20000);
        QCOMPARE(lastField(QStringLiteral("auswaehlenLegitimationsmittel"), QStringLiteral("legitimationsmittelId")),
                 QStringLiteral("LM-3"));
        QTest::mouseClick(control<QPushButton>("paneSecureSMSResendButton"), Qt::LeftButton);
        QTRY_VERIFY(actions().contains(QStringLiteral("anfordernMtanNeuversandLogon")));
        QVERIFY(paneIs(Panes::secureSms));
        typeSmsCode(QStringLiteral("send-sms"));

        QTRY_VERIFY2_WITH_TIMEOUT(paneIs(Panes::accountsBeforeUpload), qPrintable(requestSummary()), 30000);
        QTRY_VERIFY2_WITH_TIMEOUT(control<QPushButton>("accountsStateContinueButton")->isEnabled(),
                                  qPrintable(requestSummary()), 20000);
        shot(QStringLiteral("send-balances"));
        // The sending account's row: its orders' total and the closing balance of its latest statement.
        QCOMPARE(accountsStateRows(), QStringList{QStringLiteral("Geschäft|2'630.10|501.23|")});
        QVERIFY(!actions().contains(QStringLiteral("uploadZahlungen")));

        // Each account's statements under its IBAN: A's one message as it came, B's messages each once, so
        // that the folder reads into exactly the entries of the bank's file; all of them in the store.
        for (const auto& [iban, source] : {std::pair{ibanA, sourceA}, std::pair{ibanB, sourceB}}) {
            const QDir folder(downloadsFolderPath() + QStringLiteral("/ZKB/") + iban);
            QStringList filed;
            for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden))
                filed << zvtest::statementEntries(folder.filePath(name), QStringLiteral("ZKB"));
            QStringList expected = zvtest::statementEntries(source, QStringLiteral("ZKB"));
            QVERIFY2(!expected.isEmpty(), qPrintable(source));
            filed.sort();
            expected.sort();
            QCOMPARE(filed, expected);
            for (const QString& name : folder.entryList(QDir::Files))
                for (const ZVNBankEntryPtr& entry : ZVNSharedBankEntries::parsedEntriesAtPathNoIndex(folder.filePath(name)))
                    QTRY_VERIFY(ZVNSharedBankEntries::sharedBankEntries().containsBankEntry(entry));
        }
        QCOMPARE(QDir(downloadsFolderPath() + QStringLiteral("/ZKB/") + ibanA).entryList(QDir::Files).size(), 1);
        QVERIFY(QDir(downloadsFolderPath() + QStringLiteral("/ZKB/") + ibanB).entryList(QDir::Files).size() > 1);

        // The upload asks for the photoTAN: the bank's image shown as it sent it, the code typed.
        QTest::mouseClick(control<QPushButton>("accountsStateContinueButton"), Qt::LeftButton);
        QTRY_VERIFY2_WITH_TIMEOUT(paneIs(Panes::confirmPhototan), qPrintable(requestSummary()), 20000);
        QCOMPARE(control<ZVNQRCodeView>("confirmPaymentsWithPhototanImageView")->image().convertToFormat(QImage::Format_RGB32),
                 QImage(photoTan).convertToFormat(QImage::Format_RGB32));
        QVERIFY(!actions().contains(QStringLiteral("bestaetigeZahlungen")));
        QTest::keyClicks(control<QLineEdit>("confirmPaymentsWithPhototanField"), zkbapp_confirmCode);
        shot(QStringLiteral("send-phototan"));
        QTest::mouseClick(control<QPushButton>("paneConfirmPaymentsWithPhototanOKButton"), Qt::LeftButton);

        waitForUploadResult(QStringLiteral("send-result"));
        const QString result = sheet()->controlText(QStringLiteral("paneDtaExportResultMessageView"));
        QVERIFY2(result.contains(QStringLiteral("Die Zahlungen wurden erfolgreich übermittelt")), qPrintable(result));
        checkVerdictPicture(true);
        QCOMPARE(lastField(QStringLiteral("bestaetigeZahlungen"), QStringLiteral("tan")), zkbapp_confirmCode);
        // The bank read the order's pain.001 with both payments.
        const QByteArray sent = fileBytes(received);
        QVERIFY(sent.contains(ibanB.toLatin1()));
        QVERIFY(sent.contains(">1650.00<") && sent.contains(">980.10<"));
        QTRY_COMPARE_WITH_TIMEOUT(actions().count(QStringLiteral("logout")), 1, 20000);

        QTest::mouseClick(control<QPushButton>("paneDtaExportResultOKButton"), Qt::LeftButton);
        QTRY_VERIFY(!sheet());
        for (const auto& payment : {rent, garage})
            QCOMPARE(payment->status().value_or(0), 12);
        QCOMPARE(actions().count(QStringLiteral("logout")), 1);
        QCOMPARE(actions().count(QStringLiteral("uploadZahlungen")), 1);
        checkStatementsReread(QStringLiteral("ZKB"), {ibanA, ibanB});
        checkNoSecretKept({zkbapp_confirmCode});
    }

    void downloadOnlyFilesEDocuments()
    {
        const QString ibanA = zkbapp_iban('A');
        const QString ibanB = zkbapp_iban('B');
        MemoryKeychain keyring;
        document_ = bankBinder(QStringLiteral("Household"), {zkbapp_account(QStringLiteral("Privat"), ibanA),
                                                            zkbapp_account(QStringLiteral("Sparen"), ibanB)});
        QVERIFY(document_);
        const auto pdf = [](const char* keywords) { return pdftest::rawPdfWithInfo(QByteArray("<< /Keywords (") + keywords + ") >>"); };
        const auto document = [](const QString& id, const QString& betreff, const QByteArray& content) {
            return QJsonObject{{QStringLiteral("dokumentId"), id},
                               {QStringLiteral("betreff"), betreff},
                               {QStringLiteral("status"), QStringLiteral("NEU")},
                               {QStringLiteral("pdfBase64"), QString::fromLatin1(content.toBase64())}};
        };
        // A debit advice of A and a statement of B; one line of an account of another bank is not fetched.
        const QJsonArray documents{
            document(QStringLiteral("Z-1"), QStringLiteral("Belastungsanzeige ") + ibanA,
                     pdf("BelegTitel:Belastungsanzeige;Belegkategorie:30;Valuta:2026-11-30")),
            document(QStringLiteral("Z-2"), QStringLiteral("Gutschrift DE89 3704 0044 0532 0130 00"),
                     pdf("BelegTitel:Gutschrift;Belegkategorie:30")),
            document(QStringLiteral("Z-3"), QStringLiteral("Kontoauszug ") + ibanB,
                     pdf("BelegTitel:Kontoauszug;Belegkategorie:10;BelegDatum:2026-11-30"))};
        // One device: its pane without a choice.
        QVERIFY(peer_.setRoutes(zkbapp_routes({{QStringLiteral("documents"), documents},
                                                {QStringLiteral("devices"),
                                                 zkbapp_devices({QJsonArray{"LM-3", "+41 79 *** 12 34", "MTAN"}})}})));
        QVERIFY(peer_.clearRequests());
        openWindow();
        ZVNAccountsBalancesView5Controller& list =
            controller().balancesSplitViewController()->accountsBalancesViewController();
        QTRY_COMPARE(list.accountsTableView().rowCount(), 2);
        list.refreshButtonOfRow(0)->click();
        QVERIFY(sheet());
        QVERIFY(QTest::qWaitForWindowExposed(sheet()));
        logIn(QStringLiteral("download-login"));
        typeSmsCode(QStringLiteral("download-sms"));

        QTRY_VERIFY2_WITH_TIMEOUT(paneIs(Panes::downloadResult), qPrintable(requestSummary()), 30000);
        const QString filed = localizedMiscString(QStringLiteral("eDocumentsDownloadResultMessageSeveral")).arg(2).arg(2);
        const auto resultText = [this] { return sheet()->controlText(QStringLiteral("paneBalanceResultMessageView")); };
        QTRY_VERIFY2_WITH_TIMEOUT(resultText().contains(filed), qPrintable(resultText() + QLatin1Char('\n') + requestSummary()),
                                  20000);
        QTRY_VERIFY_WITH_TIMEOUT(control<QPushButton>("paneBalanceResultOKButton")->isEnabled(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(actions().count(QStringLiteral("logout")), 1, 20000);
        QCOMPARE(actions().count(QStringLiteral("downloadDokument")), 2);
        shot(QStringLiteral("download-result"));
        QTest::mouseClick(control<QPushButton>("paneBalanceResultOKButton"), Qt::LeftButton);
        QTRY_VERIFY(!ZVNGetAccountBalanceSheetController2::shownOn(controller()));

        // What a restart reads: each document under the account, with the date and kind its keywords give.
        const std::shared_ptr<ZVNEDocumentsManager> reread = eDocumentsRereadHolding({QStringLiteral("Z-1"), QStringLiteral("Z-3")});
        QVERIFY(reread);
        for (const auto& [id, iban, type] : {std::tuple{"Z-1", ibanA, 1}, std::tuple{"Z-3", ibanB, 3}}) {
            checkEDocumentFiled(*reread, QLatin1String(id), QStringLiteral("ZKB"), iban, type, QDate(2026, 11, 30));
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY(!reread->eDocumentForUniqueID(QStringLiteral("Z-2")));
        checkNoSecretKept({});
    }

    // The bank refuses the SMS code of the confirmation: its words on the result pane with the refusal's
    // picture, the orders stay current (sending them again is right), one logout.
    void refusedConfirmationCodeLeavesOrdersCurrent()
    {
        const QString ibanB = zkbapp_iban('B');
        MemoryKeychain keyring;
        document_ = bankBinder(QStringLiteral("Refused"), {zkbapp_account(QStringLiteral("Geschäft"), ibanB)});
        QVERIFY(document_);
        ZVNData& data = document_->zvnData();
        data.myAccountWithName(QStringLiteral("Geschäft"))->setWantsUpload(true);
        const auto rent = exporttest::swissTransfer(QStringLiteral("Hausverwaltung Alpen"), QStringLiteral("1850.00"));
        addOrders(data, QStringLiteral("Geschäft"), {rent});
        const auto statusBefore = rent->status();
        QVERIFY(peer_.setRoutes(zkbapp_routes({{QStringLiteral("devices"),
                                                 zkbapp_devices({QJsonArray{"LM-3", "+41 79 *** 12 34", "MTAN"}})},
                                                {QStringLiteral("upload"), QStringLiteral("confirm")},
                                                {QStringLiteral("device"), QStringLiteral("MTAN")},
                                                {QStringLiteral("confirm"), QStringLiteral("refused")}})));
        QVERIFY(peer_.clearRequests());
        openWindow();

        sendToBankWithBalances(false);
        QVERIFY(sheet());
        logIn(QStringLiteral("refused-login"));
        typeSmsCode(QStringLiteral("refused-sms"));
        QTRY_VERIFY2_WITH_TIMEOUT(paneIs(Panes::accountsBeforeUpload), qPrintable(requestSummary()), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(control<QPushButton>("accountsStateContinueButton")->isEnabled(), 20000);
        QTest::mouseClick(control<QPushButton>("accountsStateContinueButton"), Qt::LeftButton);

        QTRY_VERIFY2_WITH_TIMEOUT(paneIs(Panes::confirmSms), qPrintable(requestSummary()), 20000);
        QTest::keyClicks(control<QLineEdit>("confirmPaymentsWithSMSField"), zkbapp_confirmCode);
        shot(QStringLiteral("refused-confirm-sms"));
        QTest::mouseClick(control<QPushButton>("paneConfirmPaymentsWithMtanOKButton"), Qt::LeftButton);

        waitForUploadResult(QStringLiteral("refused-result"));
        const QString result = sheet()->controlText(QStringLiteral("paneDtaExportResultMessageView"));
        QVERIFY2(result.contains(QStringLiteral("TAN ungültig")), qPrintable(result));
        checkVerdictPicture(false);
        QCOMPARE(actions().count(QStringLiteral("bestaetigeZahlungen")), 1);
        QTRY_COMPARE_WITH_TIMEOUT(actions().count(QStringLiteral("logout")), 1, 20000);
        QTest::mouseClick(control<QPushButton>("paneDtaExportResultOKButton"), Qt::LeftButton);
        QTRY_VERIFY(!sheet());
        QCOMPARE(rent->status(), statusBefore);
        QVERIFY(rent->status().value_or(0) != 12);
        QCOMPARE(actions().count(QStringLiteral("logout")), 1);
        checkNoSecretKept({zkbapp_confirmCode});
    }
};

ZV_TEST_CLASS(ZKBBankInApp)
#include "tst_ZKBBankInApp.moc"
