// The KBTG bank (an AVALOQ platform) through the real main window off-screen, with the connectors the
// application registers for itself, against the local scripted bank (tests/peers/avaloq_login.py and
// avaloq_data.py):
// - the balances pane's refresh arrow on a binder of two KBTG accounts: login, the Cronto picture shown and
//   its code typed; the bank's e-documents (a zip of PDFs) and each account's camt.053 statements (a zip)
//   filed under Downloads/KBTG/<IBAN>/, in the statement store and in the e-documents store, both as a
//   restart reads their files; the logoff (DELETE) the bank sees.
// - "Send to Bank" from the export sheet: the SMS code, the balances, the upload of the orders' pain.001 and
//   the bank's counts; the orders are done only when the bank counted them, and stay current when it
//   refused the file.
// - a download the user cancels while it arrives leaves no partial file and no private folder.
// None leaves the password, the code, the session cookie or the XSRF token in an alert or in any file under
// HOME. ZV_SCREENSHOT_DIR keeps the sheet at each step as kbtg-*.png.
#include "BankInAppRun.h"
#include "MemoryKeychain.h"
#include "PdfTestFiles.h"
#include "connection/ZVNEDocumentRules.h"
#include "connection/sheet/ZVNConnectionPaneState.h"
#include "connection/ui/ZVNQRCodeView.h"
#include "connection/ui/ZVNSecureTextField.h"
#include "connectors/avaloq/ZVNConnectorAVALOQ.h"
#include "database/ZVNSharedBankEntries.h"
#include "foundation/DataTreePaths.h"
#include "foundation/Localization.h"
#include "panes/ui/ZVNAccountsBalancesView5Controller.h"
#include "panes/ui/ZVNSplitViewController.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QTextDocument>
#include <QToolButton>

#include <tuple>
#include <utility>

namespace Panes = ZVNConnectionPanes;

namespace {

// Two own accounts at KBTG (clearing 784: the orders' account finds its bank by its IBAN) on one
// e-banking contract; their statements are the shared v4 sample's under their IBANs.
const QString kbtgIbanA = QStringLiteral("CH1900784000012345678");
const QString kbtgIbanB = QStringLiteral("CH5800784000087654321");
const QByteArray kbtgSampleIban = "CH0309000000250090342";
const QString kbtgContract = QStringLiteral("4711");
// What the user types and the bank accepts: none of it may be kept anywhere.
const QString kbtgPassword = QStringLiteral("Thur&See \"71\"");
const QString kbtgCode = QStringLiteral("583920");
const QString kbtgAuth = QStringLiteral("/auth/rest/public/authentication");
const QString kbtgRest = QStringLiteral("/app-afp/com.avaloq.afs.rest.services/rest");

// The bank's login routes, each with the credentials and code above and the given second step.
QJsonArray kbtgLoginRoutes(const QString& secondStep, const QString& image = QString())
{
    const QList<std::tuple<QString, const char*, const char*>> routes = {
        {QStringLiteral("/applications/tkb-offline-tool/access/"), "POST", "access"},
        {QStringLiteral("/password/check/"), "POST", "password"},
        {QStringLiteral("/cronto/challenge/retrieve/"), "POST", "cronto"},
        {QStringLiteral("/cronto/otp/check/"), "POST", "otp"},
        {QStringLiteral("/mtan/otp/check/"), "POST", "otp"},
        {QStringLiteral("/"), "DELETE", "logout"}};
    QJsonArray array;
    for (const auto& [path, method, handler] : routes) {
        QJsonObject route{{QStringLiteral("path"), kbtgAuth + path},
                          {QStringLiteral("method"), QString::fromLatin1(method)},
                          {QStringLiteral("handler"), QStringLiteral("avaloq_login:") + QLatin1String(handler)},
                          {QStringLiteral("username"), kbtgContract},
                          {QStringLiteral("password"), kbtgPassword},
                          {QStringLiteral("otp"), kbtgCode},
                          {QStringLiteral("secondStep"), secondStep}};
        if (!image.isEmpty())
            route[QStringLiteral("image")] = image;
        array.append(route);
    }
    return array;
}

// A download route of the REST service with its answers by IBAN ("*" for the e-documents).
QJsonObject kbtgDownloadRoute(const QString& kind, const QJsonObject& answers, int holdAfter = -1)
{
    QJsonObject route{{QStringLiteral("path"), kbtgRest + QStringLiteral("/offlinetool/download/") + kind},
                      {QStringLiteral("method"), QStringLiteral("GET")},
                      {QStringLiteral("handler"), QStringLiteral("avaloq_data:download")},
                      {QStringLiteral("answers"), answers}};
    if (holdAfter >= 0)
        route[QStringLiteral("holdAfter")] = holdAfter;
    return route;
}

// The Cronto picture as the platform sends it: PNG bytes as Base64 text.
QString kbtgCronto()
{
    QImage image(120, 120, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 15; ++x)
            if ((x * 5 + y * 7) % 4 < 2)
                painter.fillRect(x * 8, y * 8, 8, 8, QColor(220 - x * 12, 30 + y * 10, 60));
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(png.toBase64());
}

QJsonObject kbtgMember(const QString& name, const QByteArray& bytes)
{
    return {{QStringLiteral("name"), name}, {QStringLiteral("base64"), QString::fromLatin1(bytes.toBase64())}};
}

std::shared_ptr<MyAccount> kbtgAccount(const QString& name, const QString& iban)
{
    return zvtest::BankInAppRun::downloadingAccount(name, QStringLiteral("784"), iban, kbtgContract,
                                                    QStringLiteral("KBTG"));
}

} // namespace

class KBTGBankInApp : public QObject, protected zvtest::BankInAppRun
{
    Q_OBJECT

public:
    KBTGBankInApp() : BankInAppRun(QStringLiteral("kbtg-")) {}

private:
    // The shared sample statement as the statement of this account.
    static QByteArray kbtgStatement(const QString& sample, const QString& iban)
    {
        return fileBytes(sample).replace(kbtgSampleIban, iban.toLatin1());
    }

    // The balances pane's refresh arrow of the first account, then login and password typed and Return.
    void refreshAndLogIn(const QString& shotName)
    {
        ZVNAccountsBalancesView5Controller& list =
            controller().balancesSplitViewController()->accountsBalancesViewController();
        QTRY_COMPARE(list.accountsTableView().rowCount(), 2);
        list.refreshButtonOfRow(0)->click();
        QVERIFY(sheet());
        QVERIFY(QTest::qWaitForWindowExposed(sheet()));
        logIn(shotName);
    }
    void logIn(const QString& shotName)
    {
        QTRY_VERIFY2(paneIs(Panes::loginPassword),
                     qPrintable((sheet() ? sheet()->currentPaneIdentifier() : QStringLiteral("no sheet")) +
                                QLatin1Char(' ') + alerts_.join(QLatin1Char('|'))));
        control<QLineEdit>("loginField")->clear();
        QTest::keyClicks(control<QLineEdit>("loginField"), kbtgContract);
        QTest::keyClicks(control<ZVNSecureTextField>("passwordField")->secureField(), kbtgPassword);
        if (!shotName.isEmpty())
            shot(shotName);
        QTest::keyClick(control<ZVNSecureTextField>("passwordField")->secureField(), Qt::Key_Return);
    }
    // The Cronto pane with the bank's picture; the code typed.
    void crontoCode(const QString& shotName)
    {
        QTRY_VERIFY_WITH_TIMEOUT(paneIs(Panes::secureQrCode), 20000);
        QCOMPARE(control<ZVNQRCodeView>("qrCodeView")->image().size(), QSize(120, 120));
        QTest::keyClicks(control<QLineEdit>("secureQRCodeField"), kbtgCode);
        if (!shotName.isEmpty())
            shot(shotName);
        QTest::keyClick(control<QLineEdit>("secureQRCodeField"), Qt::Key_Return);
    }

    // The session cookie and every XSRF token the bank gave during the connection.
    QStringList sessionSecrets()
    {
        QStringList found;
        for (const zvtest::RecordedRequest& request : peer_.requests())
            for (const char* name : {"SESSION", "XSRF-TOKEN"}) {
                const QString value = QString::fromLatin1(request.cookies().value(name));
                if (!value.isEmpty() && !found.contains(value))
                    found << value;
            }
        return found;
    }

    // No secret of the connection in an alert shown or in any file under HOME.
    void checkNoSecretKept()
    {
        QStringList secrets{kbtgPassword, kbtgCode};
        const QStringList session = sessionSecrets();
        QVERIFY(session.size() >= 2);
        secrets << session;
        checkSecretsAbsent(secrets);
    }

    int requestsTo(const char* method, const char* part)
    {
        int count = 0;
        for (const zvtest::RecordedRequest& request : peer_.requests())
            count += request.method == method && request.path.contains(part);
        return count;
    }
    int logoffs() { return requestsTo("DELETE", "/public/authentication/"); }

private slots:
    void initTestCase()
    {
        // The bank's placeholder host until configured: the peer answers under it.
        startServices({ZVNConnectorKBTG::defaultHost()});
    }
    void cleanupTestCase() { stopServices(); }
    void cleanup() { endWindow(); }

    void downloadOnlyWithCrontoFilesStatementsAndEDocuments()
    {
        ZV_REQUIRE_SHARED(v4, "data/samples/camt053/sepa_file_parser/valid_example_v4.xml");
        MemoryKeychain keyring;
        document_ =
            bankBinder(QStringLiteral("Household"), {kbtgAccount(QStringLiteral("Privat"), kbtgIbanA),
                                                     kbtgAccount(QStringLiteral("Sparen"), kbtgIbanB)});
        QVERIFY(document_);
        // Each account's statement zipped.
        const QByteArray statementA = kbtgStatement(v4, kbtgIbanA);
        const QByteArray statementB = kbtgStatement(v4, kbtgIbanB);
        QVERIFY(statementA.contains(kbtgIbanA.toLatin1()) && statementB.contains(kbtgIbanB.toLatin1()));
        const QJsonObject camt{
            {kbtgIbanA, QJsonObject{{QStringLiteral("members"), QJsonArray{kbtgMember(QStringLiteral("camt053_A.xml"), statementA)}},
                                    {QStringLiteral("name"), QStringLiteral("camt053.zip")}}},
            {kbtgIbanB, QJsonObject{{QStringLiteral("members"), QJsonArray{kbtgMember(QStringLiteral("camt053_B.xml"), statementB)}},
                                    {QStringLiteral("name"), QStringLiteral("camt053.zip")}}}};
        // The e-documents: one names account B, the other no account (it goes to the connection's).
        const QByteArray pdf = pdftest::rawPdfWithInfo("<< /Title (Kontoauszug) >>");
        const QString nameA = QStringLiteral("Kontoauszug_Privatkonto_CHF_Q1_2026_20260131_AVQ1_A.pdf");
        const QString nameB = QStringLiteral("Kontoauszug_%1_CHF_Q1_2026_20260228_AVQ2_B.pdf").arg(kbtgIbanB);
        const QJsonObject edoc{{QStringLiteral("*"), QJsonObject{{QStringLiteral("members"),
                                                                  QJsonArray{kbtgMember(nameA, pdf), kbtgMember(nameB, pdf)}},
                                                                 {QStringLiteral("name"), QStringLiteral("edoc.zip")}}}};
        QJsonArray routes = kbtgLoginRoutes(QStringLiteral("CRONTO_OTP_REQUIRED"), kbtgCronto());
        routes.append(kbtgDownloadRoute(QStringLiteral("CAMT053"), camt));
        routes.append(kbtgDownloadRoute(QStringLiteral("EDOC"), edoc));
        QVERIFY(peer_.setRoutes(routes));
        QVERIFY(peer_.clearRequests());
        openWindow();

        refreshAndLogIn(QStringLiteral("download-login"));
        crontoCode(QStringLiteral("download-cronto"));
        QTRY_VERIFY_WITH_TIMEOUT(paneIs(Panes::downloadResult), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(control<QPushButton>("paneBalanceResultOKButton")->isEnabled(), 20000);
        const auto resultText = [this] { return sheet()->controlText(QStringLiteral("paneBalanceResultMessageView")); };
        QTRY_VERIFY_WITH_TIMEOUT(resultText().contains(QStringLiteral("Privat")) &&
                                     resultText().contains(QStringLiteral("Sparen")),
                                 20000);
        // The documents filed are told beside the statements, as for the other banks.
        QVERIFY2(resultText().contains(ZVNConnector::eDocumentsFiledText(2, 2)), qPrintable(resultText()));
        QTRY_COMPARE_WITH_TIMEOUT(logoffs(), 1, 20000);
        shot(QStringLiteral("download-result"));
        QCOMPARE(requestsTo("GET", "/offlinetool/download/CAMT053"), 2);
        QCOMPARE(requestsTo("GET", "/offlinetool/download/EDOC"), 1);

        // Each account's statement under the bank and its IBAN, with the entries the sample gives read
        // directly, in the statement store.
        const qsizetype sampleEntries = ZVNSharedBankEntries::parsedEntriesAtPathNoIndex(v4).size();
        QVERIFY(sampleEntries > 0);
        checkStatementsFiled(QStringLiteral("KBTG"), {kbtgIbanA, kbtgIbanB}, sampleEntries,
                             QByteArrayLiteral("<IBAN>"));

        QTest::mouseClick(control<QPushButton>("paneBalanceResultOKButton"), Qt::LeftButton);
        QTRY_VERIFY(!ZVNGetAccountBalanceSheetController2::shownOn(controller()));

        // What a restart reads: the statement store's file (saved as at the binder's close) and the
        // e-documents store's file, each into a fresh store.
        checkStatementsReread(QStringLiteral("KBTG"), {kbtgIbanA, kbtgIbanB});
        const ZVNEDocumentRules& rules = ZVNEDocumentRulesKBTG::rules();
        const QString idA = rules.uniqueIDFromBankInEDocumentsFileName(nameA);
        const QString idB = rules.uniqueIDFromBankInEDocumentsFileName(nameB);
        QVERIFY(!idA.isEmpty() && idA != idB);
        const std::shared_ptr<ZVNEDocumentsManager> rereadDocuments = eDocumentsRereadHolding({idA, idB});
        QVERIFY(rereadDocuments);
        for (const auto& [id, iban] : {std::pair{idA, kbtgIbanA}, std::pair{idB, kbtgIbanB}}) {
            const ZVNEDocumentPtr document = rereadDocuments->eDocumentForUniqueID(id);
            QCOMPARE(document->bank(), QStringLiteral("KBTG"));
            QCOMPARE(document->accountForBankConnectionAsDirectory(), iban);
            QVERIFY(QFileInfo(eDocumentsAccountFolderPath(QStringLiteral("KBTG"), iban) + QLatin1Char('/') +
                              document->file())
                        .isFile());
        }
        // Nothing of the connection stays in its private folder.
        QTRY_VERIFY(filesBelow(temporaryDownloadsFolderPath()).isEmpty());

        checkNoSecretKept();
    }

    // The bank's answer to the upload: only payments it counted make the orders done.
    void uploadWithSMS_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<bool>("finalised");
        QTest::newRow("counted") << QJsonObject() << true;
        QTest::newRow("refused (500)") << QJsonObject{{QStringLiteral("status"), 500},
                                                      {QStringLiteral("body"), QStringLiteral("Server kaputt")},
                                                      {QStringLiteral("contentType"), QStringLiteral("text/plain")}}
                                       << false;
    }
    void uploadWithSMS()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(bool, finalised);
        ZV_REQUIRE_SHARED(v4, "data/samples/camt053/sepa_file_parser/valid_example_v4.xml");
        const bool shots = finalised;
        MemoryKeychain keyring;
        document_ =
            bankBinder(QStringLiteral("Upload"), {kbtgAccount(QStringLiteral("Household"), kbtgIbanA)});
        QVERIFY(document_);
        ZVNData& data = document_->zvnData();
        data.myAccountWithName(QStringLiteral("Household"))->setWantsUpload(true);
        const auto rent = exporttest::swissTransfer(QStringLiteral("Hausverwaltung Thur"), QStringLiteral("1620.00"));
        const auto garage = exporttest::swissTransfer(QStringLiteral("Garage Bösch"), QStringLiteral("455.35"));
        addOrders(data, QStringLiteral("Household"), {rent, garage});
        QJsonArray routes = kbtgLoginRoutes(QStringLiteral("MTAN_OTP_REQUIRED"));
        routes.append(kbtgDownloadRoute(
            QStringLiteral("CAMT053"),
            {{kbtgIbanA, QJsonObject{{QStringLiteral("members"), QJsonArray{kbtgMember(QStringLiteral("camt053.xml"), kbtgStatement(v4, kbtgIbanA))}},
                                     {QStringLiteral("name"), QStringLiteral("camt053.zip")}}}}));
        routes.append(kbtgDownloadRoute(QStringLiteral("EDOC"), {}));
        QJsonObject upload = answer;
        upload[QStringLiteral("path")] = kbtgRest + QStringLiteral("/offlinetool/upload");
        upload[QStringLiteral("method")] = QStringLiteral("POST");
        upload[QStringLiteral("handler")] = QStringLiteral("avaloq_data:upload");
        routes.append(upload);
        QVERIFY(peer_.setRoutes(routes));
        QVERIFY(peer_.clearRequests());
        openWindow();

        sendToBankWithBalances(shots);
        QVERIFY(sheet());
        logIn(shots ? QStringLiteral("upload-login") : QString());

        QTRY_VERIFY_WITH_TIMEOUT(paneIs(Panes::secureSms), 20000);
        QTest::keyClicks(control<QLineEdit>("secureSMSField"), kbtgCode);
        if (shots)
            shot(QStringLiteral("upload-sms"));
        QTest::keyClick(control<QLineEdit>("secureSMSField"), Qt::Key_Return);

        QTRY_VERIFY_WITH_TIMEOUT(paneIs(Panes::accountsBeforeUpload), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(control<QPushButton>("accountsStateContinueButton")->isEnabled(), 20000);
        if (shots)
            shot(QStringLiteral("upload-balances"));
        QCOMPARE(requestsTo("GET", "/offlinetool/download/CAMT053"), 1);
        QCOMPARE(requestsTo("POST", "/offlinetool/upload"), 0);
        QTest::mouseClick(control<QPushButton>("accountsStateContinueButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(paneIs(Panes::uploadResult), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(control<QPushButton>("paneDtaExportResultOKButton")->isEnabled(), 20000);
        QTextDocument shown;
        shown.setHtml(sheet()->controlText(QStringLiteral("paneDtaExportResultMessageView")));
        const QString result = shown.toPlainText();
        shot(shots ? QStringLiteral("upload-result") : QStringLiteral("upload-result-refused"));
        QCOMPARE(requestsTo("POST", "/offlinetool/upload"), 1);
        // The file sent is the orders' pain.001: both payments of the account.
        const QByteArray sent = sentPart(QStringLiteral("data")).content;
        QVERIFY(sent.contains(kbtgIbanA.toLatin1()));
        QVERIFY(sent.contains(">1620.00<") && sent.contains(">455.35<"));
        // The bank's count as the user reads it, or the bank's refusal.
        const QString counted = localizedMiscString(QStringLiteral("AVALOQ_paymentsCount")) + QLatin1Char('2');
        QVERIFY2(result.contains(counted) == finalised, qPrintable(result));
        QVERIFY2(finalised || result.contains(QStringLiteral("Server kaputt")), qPrintable(result));

        QTest::mouseClick(control<QPushButton>("paneDtaExportResultOKButton"), Qt::LeftButton);
        QTRY_VERIFY(!sheet());
        for (const auto& payment : {rent, garage})
            QCOMPARE(payment->status().value_or(0) == 12, finalised);
        QTRY_COMPARE_WITH_TIMEOUT(logoffs(), 1, 20000);
        // A's statement is not asked for once the user gave up.
        QCOMPARE(requestsTo("GET", "/offlinetool/download/CAMT053"), 1);
        checkNoSecretKept();
    }

    // A statement the user cancels while it arrives: nothing of it is filed, the connection's private
    // folder goes with its partial file, and the next account's statement is not asked for.
    void cancelledDownloadLeavesNothing()
    {
        MemoryKeychain keyring;
        document_ = bankBinder(QStringLiteral("Cancel"), {kbtgAccount(QStringLiteral("Privat"), kbtgIbanA),
                                                          kbtgAccount(QStringLiteral("Sparen"), kbtgIbanB)});
        QVERIFY(document_);
        // A large statement zip of which only the start arrives before the user gives up.
        QByteArray large;
        large.reserve(400000);
        while (large.size() < 400000)
            large += QByteArray::number(qHash(large.size())) + ' ';
        const QJsonObject held{{QStringLiteral("members"), QJsonArray{kbtgMember(QStringLiteral("camt053.xml"), large)}},
                               {QStringLiteral("name"), QStringLiteral("camt053.zip")}};
        QJsonArray routes = kbtgLoginRoutes(QStringLiteral("CRONTO_OTP_REQUIRED"), kbtgCronto());
        routes.append(kbtgDownloadRoute(QStringLiteral("CAMT053"), {{QStringLiteral("*"), held}}, 4096));
        routes.append(kbtgDownloadRoute(QStringLiteral("EDOC"), {}));
        QVERIFY(peer_.setRoutes(routes));
        QVERIFY(peer_.clearRequests());
        openWindow();

        refreshAndLogIn(QString());
        crontoCode(QString());
        QTRY_VERIFY_WITH_TIMEOUT(paneIs(Panes::downloadResult), 20000);
        // B's statement is under way (its file, still unnamed, in the connection's private folder).
        const QString temporary = temporaryDownloadsFolderPath();
        QTRY_VERIFY_WITH_TIMEOUT(requestsTo("GET", "/offlinetool/download/CAMT053") == 1, 20000);
        QCOMPARE(QDir(temporary).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
        auto* cancel = control<QPushButton>("paneBalanceResultCancelButton");
        QVERIFY(cancel && cancel->isVisible() && cancel->isEnabled());
        shot(QStringLiteral("download-under-way"));
        QTest::mouseClick(cancel, Qt::LeftButton);

        QTRY_VERIFY_WITH_TIMEOUT(!ZVNGetAccountBalanceSheetController2::shownOn(controller()), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(QDir(temporary).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                                           QDir::System)
                                     .isEmpty(),
                                 10000);
        QVERIFY(filesBelow(downloadsFolderPath() + QStringLiteral("/KBTG")).isEmpty());
        // A's statement is not asked for once the user gave up; the bank still sees the logoff, though the
        // sheet let its connector go at once.
        QCOMPARE(requestsTo("GET", "/offlinetool/download/CAMT053"), 1);
        QTRY_COMPARE_WITH_TIMEOUT(logoffs(), 1, 10000);
        checkNoSecretKept();
    }
};

ZV_TEST_CLASS(KBTGBankInApp)
#include "tst_KBTGBankInApp.moc"
