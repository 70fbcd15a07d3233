// A CLX bank (KBSG) through the real main window off-screen, with the connectors the application registers
// for itself, against the local scripted bank (tests/peers/clx_*.py):
// - the balances pane's refresh arrow: login, the lone photoTAN method chosen at once and its picture shown,
//   the code typed; the bank's messages (one already filed) and the statements of the two own accounts at
//   the bank; logoff and filing. The statements land in Downloads/KBSG/<IBAN>/ and in the statement store,
//   the messages under their IBAN, both as a restart reads the stores' files.
// - "Send to Bank" from the export sheet: the token choice (SMS chosen), the SMS code, the balances, the
//   upload of the order's pain.001 and the bank's counts; the orders are done only when the bank took the
//   file (FileStatus 0), and stay current when it rejected it (FileStatus 1).
// Neither leaves the password, the code or the session cookie in an alert or in any file under HOME.
// ZV_SCREENSHOT_DIR keeps the sheet at each step as clx-*.png.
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
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace Panes = ZVNConnectionPanes;

namespace {

// Two own accounts at KBSG on one e-banking contract.
const QString clxIbanA = QStringLiteral("CH5300781000000012345");
const QString clxIbanB = QStringLiteral("CH5500781000000067890");
const QString clxContract = QStringLiteral("4711");
// What the user types and the bank accepts: none of it may be kept anywhere.
const QString clxPassword = QStringLiteral("Kuckuck&Ruf 24");
const QString clxTan = QStringLiteral("917364");

// KBSG's paths as its table has them.
QJsonObject clxRoute(const QString& path, const char* method, const char* handler)
{
    return {{QStringLiteral("path"), path},
            {QStringLiteral("method"), QString::fromLatin1(method)},
            {QStringLiteral("handler"), QString::fromLatin1(handler)}};
}

// The login server: the given methods offered after the password, the code and the password above.
QJsonObject clxLoginRoute(const QJsonArray& options, const QString& photoTAN = QString())
{
    QJsonObject login = clxRoute(QStringLiteral("/login/offlinetool/"), "POST", "clx_login:login");
    login[QStringLiteral("login")] = clxContract;
    login[QStringLiteral("password")] = clxPassword;
    login[QStringLiteral("tan")] = clxTan;
    login[QStringLiteral("options")] = options;
    if (!photoTAN.isEmpty())
        login[QStringLiteral("photoTAN")] = photoTAN;
    return login;
}

QJsonObject clxLogoutRoute()
{
    return clxRoute(QStringLiteral("/sgkbClientCustomer/ibf/root/extras/logout"), "POST", "clx_login:logout");
}

// Without answers the peer sends each account one statement for its period.
QJsonObject clxStatementsRoute()
{
    return clxRoute(QStringLiteral("/sgkbClientCustomer/ibf/root/datatransfer/mt940download"), "GET",
                    "clx_statements:mt940download");
}

// The bank's picture of the photoTAN, as Base64 of a PNG.
QString clxPhotoTAN()
{
    QImage image(96, 96, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            if ((x * 7 + y * 3) % 5 < 2)
                painter.fillRect(x * 8, y * 8, 8, 8, QColor(x * 20, 40, 200 - y * 15));
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(png.toBase64());
}

std::shared_ptr<MyAccount> clxAccount(const QString& name, const QString& iban)
{
    return zvtest::BankInAppRun::downloadingAccount(name, QStringLiteral("781"), iban, clxContract,
                                                    QStringLiteral("KBSG"));
}

} // namespace

class CLXBankInApp : public QObject, protected zvtest::BankInAppRun
{
    Q_OBJECT

public:
    CLXBankInApp() : BankInAppRun(QStringLiteral("clx-")) {}

private:
    // Login and password typed on the login pane, then Return.
    void logIn(const QString& shotName)
    {
        QTRY_VERIFY(paneIs(Panes::loginPassword));
        control<QLineEdit>("loginField")->clear();
        QTest::keyClicks(control<QLineEdit>("loginField"), clxContract);
        QTest::keyClicks(control<ZVNSecureTextField>("passwordField")->secureField(), clxPassword);
        if (!shotName.isEmpty())
            shot(shotName);
        QTest::keyClick(control<ZVNSecureTextField>("passwordField")->secureField(), Qt::Key_Return);
    }

    // The session cookies the bank set during the connection.
    QStringList sessionCookies()
    {
        QStringList cookies;
        for (const zvtest::RecordedRequest& request : peer_.requests()) {
            const QByteArray value = request.cookies().value("CLXSESSION");
            if (!value.isEmpty() && !cookies.contains(QString::fromLatin1(value)))
                cookies << QString::fromLatin1(value);
        }
        return cookies;
    }

    // No secret of the connection in an alert shown or in any file under HOME.
    void checkNoSecretKept()
    {
        QStringList secrets{clxPassword, QString::fromLatin1(QUrl::toPercentEncoding(clxPassword)), clxTan};
        const QStringList cookies = sessionCookies();
        QVERIFY(!cookies.isEmpty());
        secrets << cookies;
        checkSecretsAbsent(secrets);
    }

    int requestsTo(const char* part)
    {
        int count = 0;
        for (const zvtest::RecordedRequest& request : peer_.requests())
            count += request.path.contains(part);
        return count;
    }

private slots:
    void initTestCase()
    {
        // The bank's placeholder host until configured: the peer answers under it.
        startServices({QStringLiteral("kbsg.ebanking.invalid")});
    }
    void cleanupTestCase() { stopServices(); }
    void cleanup() { endWindow(); }

    void downloadOnlyWithPhotoTANFilesStatementsAndMessages()
    {
        MemoryKeychain keyring;
        document_ = bankBinder(QStringLiteral("Household"), {clxAccount(QStringLiteral("Giro"), clxIbanA),
                                                            clxAccount(QStringLiteral("Sparen"), clxIbanB)});
        QVERIFY(document_);
        // One of the bank's three messages was filed by an earlier connection.
        ZVNEDocumentsManager& eDocuments = ZVNEDocumentsManager::sharedEDocumentsManager();
        auto known = std::make_shared<ZVNEDocument>();
        known->setBank(QStringLiteral("KBSG"));
        known->setAccountForBankConnectionAsDirectory(clxIbanA);
        known->setTitle(QStringLiteral("Kontoauszug März"));
        known->setFile(QStringLiteral("CLX-B-3.pdf"));
        known->setDate(QDateTime(QDate(2024, 4, 1), QTime(9, 0)));
        known->setUniqueIDFromBank(QStringLiteral("CLX-B-3"));
        QVERIFY(eDocuments.addEDocumentPdfData(known, pdftest::drawnPdf({[](QPainter& painter) {
                                                   painter.drawText(QPointF(60, 100), QStringLiteral("März"));
                                               }})));
        QJsonObject messages =
            clxRoute(QStringLiteral("/sgkbClientCustomer/ibf/root/datatransfer/messagedownload"), "GET", "clx_edocuments:messages");
        messages[QStringLiteral("requireSession")] = true;
        messages[QStringLiteral("iban")] = clxIbanB;
        // One method offered (an array of one array is built by append: a braced copy would flatten it).
        QJsonArray photoTANOnly;
        photoTANOnly.append(QJsonArray{QStringLiteral("photoTAN"), QStringLiteral("10000000"), QStringLiteral("photoTAN-App")});
        QVERIFY(peer_.setRoutes({clxLoginRoute(photoTANOnly, clxPhotoTAN()),
                                 clxLogoutRoute(), messages, clxStatementsRoute()}));
        QVERIFY(peer_.clearRequests());
        openWindow();
        ZVNAccountsBalancesView5Controller& list =
            controller().balancesSplitViewController()->accountsBalancesViewController();
        QTRY_COMPARE(list.accountsTableView().rowCount(), 2);

        list.refreshButtonOfRow(0)->click();
        QVERIFY(sheet());
        QVERIFY(QTest::qWaitForWindowExposed(sheet()));
        logIn(QStringLiteral("download-login"));
        // The lone photoTAN method is chosen without asking; its picture is shown with the code field.
        QTRY_VERIFY_WITH_TIMEOUT(paneIs(Panes::secureQrCode), 20000);
        const QImage picture = control<ZVNQRCodeView>("qrCodeView")->image();
        QCOMPARE(picture.size(), QSize(96, 96));
        QTest::keyClicks(control<QLineEdit>("secureQRCodeField"), clxTan);
        shot(QStringLiteral("download-phototan"));
        QTest::keyClick(control<QLineEdit>("secureQRCodeField"), Qt::Key_Return);

        QTRY_VERIFY_WITH_TIMEOUT(paneIs(Panes::downloadResult), 20000);
        // After the logoff the filing of the messages is told beside the statements' result, which the
        // user still sees (the accounts whose statements arrived).
        const QString filed =
            localizedMiscString(QStringLiteral("eDocumentsDownloadResultMessageSeveral")).arg(2).arg(2);
        const auto resultText = [this] { return sheet()->controlText(QStringLiteral("paneBalanceResultMessageView")); };
        QTRY_VERIFY_WITH_TIMEOUT(resultText().contains(filed), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(control<QPushButton>("paneBalanceResultOKButton")->isEnabled(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(resultText().contains(QStringLiteral("Giro")) &&
                                     resultText().contains(QStringLiteral("Sparen")),
                                 20000);
        QCOMPARE(requestsTo("/root/extras/logout"), 1);
        shot(QStringLiteral("download-result"));
        // The known message was not asked for again.
        QCOMPARE(requestsTo("PemeId=CLX-B-3"), 0);
        QCOMPARE(requestsTo("PemeId=CLX-B-1"), 1);
        QCOMPARE(requestsTo("PemeId=CLX-M-2"), 1);
        QCOMPARE(requestsTo("mt940download"), 2);

        checkStatementsFiled(QStringLiteral("KBSG"), {clxIbanA, clxIbanB});

        QTest::mouseClick(control<QPushButton>("paneBalanceResultOKButton"), Qt::LeftButton);
        QTRY_VERIFY(!ZVNGetAccountBalanceSheetController2::shownOn(controller()));

        // What a restart reads: the statement store's file and the e-documents store's file, each into a
        // fresh store.
        checkStatementsReread(QStringLiteral("KBSG"), {clxIbanA, clxIbanB});
        std::shared_ptr<ZVNEDocumentsManager> rereadDocuments;
        QVERIFY(QTest::qWaitFor(
            [&] {
                rereadDocuments = ZVNEDocumentsManager::loadedEDocumentsManager(eDocuments.path());
                return rereadDocuments && rereadDocuments->eDocumentForUniqueID(QStringLiteral("CLX-B-1")) &&
                       rereadDocuments->eDocumentForUniqueID(QStringLiteral("CLX-M-2"));
            },
            5000));
        // The credit advice names account B; the message names none and goes to the connection's account.
        const ZVNEDocumentPtr advice = rereadDocuments->eDocumentForUniqueID(QStringLiteral("CLX-B-1"));
        QCOMPARE(advice->bank(), QStringLiteral("KBSG"));
        QCOMPARE(advice->accountForBankConnectionAsDirectory(), clxIbanB);
        QVERIFY(QFileInfo(eDocumentsAccountFolderPath(QStringLiteral("KBSG"), clxIbanB) + QLatin1Char('/') +
                          advice->file())
                    .isFile());
        const ZVNEDocumentPtr message = rereadDocuments->eDocumentForUniqueID(QStringLiteral("CLX-M-2"));
        QCOMPARE(message->accountForBankConnectionAsDirectory(), clxIbanA);
        QVERIFY(QFileInfo(eDocumentsAccountFolderPath(QStringLiteral("KBSG"), clxIbanA) + QLatin1Char('/') +
                          message->file())
                    .isFile());
        QVERIFY(rereadDocuments->eDocumentForUniqueID(QStringLiteral("CLX-B-3")));

        checkNoSecretKept();
    }

    // The bank's file status after the upload: only an accepted file makes the orders done.
    void uploadWithTokenChoiceAndSMS_data()
    {
        QTest::addColumn<int>("fileStatus");
        QTest::addColumn<bool>("finalised");
        QTest::newRow("accepted") << 0 << true;
        QTest::newRow("rejected (FileStatus 1)") << 1 << false;
    }
    void uploadWithTokenChoiceAndSMS()
    {
        QFETCH(int, fileStatus);
        QFETCH(bool, finalised);
        const bool shots = fileStatus == 0;
        MemoryKeychain keyring;
        document_ = bankBinder(QStringLiteral("Upload"), {clxAccount(QStringLiteral("Household"), clxIbanA)});
        QVERIFY(document_);
        ZVNData& data = document_->zvnData();
        data.myAccountWithName(QStringLiteral("Household"))->setWantsUpload(true);
        const auto rent = exporttest::swissTransfer(QStringLiteral("Hausverwaltung Alpen"), QStringLiteral("1850.00"));
        const auto garage = exporttest::swissTransfer(QStringLiteral("Garage Müller"), QStringLiteral("980.10"));
        addOrders(data, QStringLiteral("Household"), {rent, garage});
        QJsonObject upload = clxRoute(QStringLiteral("/sgkbClientCustomer/ibf/root/datatransfer/iso20022pain001upload"), "POST",
                                      "clx_upload:upload");
        upload[QStringLiteral("fileStatus")] = fileStatus;
        if (fileStatus != 0)
            upload[QStringLiteral("rejectCode")] = 3;
        const QJsonArray options{
            QJsonArray{QStringLiteral("SMS"), QStringLiteral("4"), QStringLiteral("+41 79 *** 12 34")},
            QJsonArray{QStringLiteral("photoTAN"), QStringLiteral("10000000"), QStringLiteral("photoTAN-App")}};
        QVERIFY(peer_.setRoutes({clxLoginRoute(options), clxLogoutRoute(), clxStatementsRoute(), upload}));
        QVERIFY(peer_.clearRequests());
        openWindow();

        sendToBankWithBalances(shots);
        QVERIFY(sheet());
        logIn(shots ? QStringLiteral("upload-login") : QString());

        // Several methods: the user chooses SMS in the bank's list.
        QDialog* choice = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((choice = sheet()->findChild<QDialog*>(QStringLiteral("tokenChoiceSheet"))) &&
                                     choice->isVisible(),
                                 20000);
        auto* popup = choice->findChild<QComboBox*>(QStringLiteral("tokenChoicePopup"));
        QVERIFY(popup);
        QCOMPARE(popup->count(), 2);
        QCOMPARE(popup->itemText(0), QStringLiteral("SMS +41 79 *** 12 34"));
        QCOMPARE(popup->itemText(1), QStringLiteral("photoTAN photoTAN-App"));
        popup->setCurrentIndex(0);
        if (shots) {
            QTest::qWait(150);
            const QString folder = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
            if (!folder.isEmpty())
                choice->grab().save(QDir(folder).filePath(QStringLiteral("clx-upload-token-choice.png")));
        }
        choice->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        QTRY_VERIFY_WITH_TIMEOUT(paneIs(Panes::secureSms), 20000);
        QTest::keyClicks(control<QLineEdit>("secureSMSField"), clxTan);
        if (shots)
            shot(QStringLiteral("upload-sms"));
        QTest::keyClick(control<QLineEdit>("secureSMSField"), Qt::Key_Return);

        QTRY_VERIFY_WITH_TIMEOUT(paneIs(Panes::accountsBeforeUpload), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(control<QPushButton>("accountsStateContinueButton")->isEnabled(), 20000);
        if (shots)
            shot(QStringLiteral("upload-balances"));
        QCOMPARE(requestsTo("iso20022pain001upload"), 0);
        QTest::mouseClick(control<QPushButton>("accountsStateContinueButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(paneIs(Panes::uploadResult), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(control<QPushButton>("paneDtaExportResultOKButton")->isEnabled(), 20000);
        const QString result = sheet()->controlText(QStringLiteral("paneDtaExportResultMessageView"));
        shot(shots ? QStringLiteral("upload-result") : QStringLiteral("upload-result-rejected"));
        // The pane's picture tells a file the bank took from one it did not, not only the text.
        checkVerdictPicture(finalised);
        QCOMPARE(requestsTo("iso20022pain001upload"), 1);
        // The file part the bank decoded is the order's pain.001: both payments of the account.
        const QByteArray sent = sentPart(QStringLiteral("PaymentFileName")).content;
        QVERIFY(sent.contains(clxIbanA.toLatin1()));
        QVERIFY(sent.contains(">1850.00<") && sent.contains(">980.10<"));
        // The bank's counts, word for word: both payments of the file valid.
        const QString counts = localizedMiscString(QStringLiteral("successfullPain001UploadSeveralPayments")).arg(2).arg(2);
        QVERIFY2(result.contains(counts) == finalised, qPrintable(result));
        QVERIFY(!result.isEmpty());

        QTest::mouseClick(control<QPushButton>("paneDtaExportResultOKButton"), Qt::LeftButton);
        QTRY_VERIFY(!sheet());
        for (const auto& payment : {rent, garage})
            QCOMPARE(payment->status().value_or(0) == 12, finalised);
        checkNoSecretKept();
    }
};

ZV_TEST_CLASS(CLXBankInApp)
#include "tst_CLXBankInApp.moc"
