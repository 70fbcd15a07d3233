// Credit Suisse through the real main window off-screen, with the connectors the application registers for
// itself, against the local scripted bank (tests/peers/cs_login.py, cs_files.py, cs_edocuments.py):
// - "Send to Bank" from the export sheet: three tokens offered and the remembered one preselected, the
//   securesign picture shown and answered, the contract's collection chosen; the MT940 file and an archive
//   with a camt.053 filed in Downloads/CS/<IBAN>/ and the statement store (as a restart reads it), the
//   balances, the upload of the order's pain.001 with the bank's acceptance, and the bank's logout;
// - the balances pane's refresh arrow: one token and its text challenge, the contract's collection chosen
//   (the id reaches the household's and another), the new e-documents of both own accounts of that
//   contract filed (as a restart reads the store) and counted in the result.
// Neither leaves the login id, the password, the challenge answer or the session cookie in an alert or in
// any file under HOME. ZV_SCREENSHOT_DIR keeps the sheet at each step as cs-*.png.
#include "BankInAppRun.h"
#include "MemoryKeychain.h"
#include "PdfTestFiles.h"
#include "../connectors/CSServiceRoutes.h"
#include "../connectors/StatementTexts.h"
#include "binder/ZVNDocPrefs.h"
#include "connection/ui/ZVNQRCodeView.h"
#include "connection/ui/ZVNSecureTextField.h"
#include "foundation/Localization.h"
#include "panes/ui/ZVNAccountsBalancesView5Controller.h"
#include "panes/ui/ZVNSplitViewController.h"

#include <QBuffer>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

namespace Panes = ZVNConnectionPanes;
using zvtest::CSTestBank;

namespace {

const QString csapp_contract = QStringLiteral("4711-22");
// What the user types: none of it may be kept anywhere.
const QString csapp_identID = QStringLiteral("qz8k3wv");
const QString csapp_password = QStringLiteral("Pässwörd+&Zug");
const QString csapp_secret = QStringLiteral("582913");
// The bank's accounts of the fixture: the MT940 file's, and the one the archive's camt.053 is served for
// (the shared v4 sample names an account of another bank, rewritten to this one).
const QString csapp_ibanMT940 = QStringLiteral("CH0804835012345678000");
const QString csapp_ibanCamt = QStringLiteral("CH7804835012345678001");
const QString csapp_sampleIbanCamt = QStringLiteral("CH0309000000250090342");
const char* const csapp_mt940 = "data/samples/mt940/wolph/ASNB__mt940.txt";
const char* const csapp_camt4 = "data/samples/camt053/sepa_file_parser/valid_example_v4.xml";

std::shared_ptr<MyAccount> csapp_account(const QString& name, const QString& iban)
{
    return zvtest::BankInAppRun::downloadingAccount(name, QStringLiteral("4835"), iban, csapp_contract,
                                                    QStringLiteral("CS"));
}

// An own account matched to the bank's number for it (the file list's accountNumber, here its IBAN), as after
// an earlier connection's matching: only a matched account shows its balance before the upload.
std::shared_ptr<MyAccount> csapp_matchedAccount(const QString& name, const QString& iban)
{
    auto account = csapp_account(name, iban);
    account->setMyAccountForBankConnection(iban);
    return account;
}

// The bank's securesign picture, as Base64 of a PNG in lines as the bank breaks them.
QImage csapp_picture()
{
    QImage image(80, 80, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            if ((x * 5 + y * 3) % 4 < 2)
                painter.fillRect(x * 8, y * 8, 8, 8, QColor(30, x * 20, 180 - y * 12));
    return image;
}
QString csapp_base64Lines(const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    const QByteArray base64 = png.toBase64();
    QStringList lines;
    for (qsizetype from = 0; from < base64.size(); from += 76)
        lines << QString::fromLatin1(base64.mid(from, 76));
    return lines.join(QLatin1Char('\n'));
}

// The bank's routes: its login with these settings (id, password and answer above), the service answering
// statements, upload and e-documents from `service` within the session, and its logout.
bool csapp_routes(zvtest::HttpsPeer& peer, QJsonObject login, const QJsonObject& service)
{
    login.insert(QStringLiteral("identID"), csapp_identID);
    login.insert(QStringLiteral("password"), csapp_password);
    login.insert(QStringLiteral("secret"), csapp_secret);
    QJsonObject keys = service;
    keys.insert(QStringLiteral("path"), CSTestBank::servicePath());
    keys.insert(QStringLiteral("method"), QStringLiteral("POST"));
    keys.insert(QStringLiteral("handler"), QStringLiteral("cs_files:service"));
    keys.insert(QStringLiteral("session"), true);
    return peer.setRoutes(QJsonArray{CSTestBank::loginRoute(login), keys, CSTestBank::logoutRoute()});
}

QJsonObject csapp_entry(const QString& name, const QString& account)
{
    return {{QStringLiteral("accountNumber"), account},         {QStringLiteral("fileName"), name},
            {QStringLiteral("fileStatus"), QStringLiteral("new")}, {QStringLiteral("date"), QStringLiteral("2026-11-30 07:12:00")},
            {QStringLiteral("size"), QStringLiteral("1")},      {QStringLiteral("fileId"), name.left(4)}};
}

// One e-document of the list, the bank writing its account with a four-character prefix.
QJsonObject csapp_document(const QString& id, const QString& iban, const QString& fileName, const QString& text)
{
    const QByteArray pdf = pdftest::drawnPdf({[text](QPainter& painter) { painter.drawText(QPointF(60, 100), text); }});
    return {{QStringLiteral("AccountNumber"), QStringLiteral("0835") + iban},
            {QStringLiteral("DocumentID"), id},
            {QStringLiteral("RecipientCif"), QStringLiteral("CIF-") + id},
            {QStringLiteral("DocIdChar"), QStringLiteral("C-") + id},
            {QStringLiteral("ModifyTicket"), QStringLiteral("T-") + id},
            {QStringLiteral("Filename"), fileName},
            {QStringLiteral("DocumentType"), text},
            {QStringLiteral("DateofIssue"), QStringLiteral("2026-11-30")},
            {QStringLiteral("pdfBase64"), QString::fromLatin1(pdf.toBase64())}};
}

} // namespace

class CSBankInApp : public QObject, protected zvtest::BankInAppRun
{
    Q_OBJECT

public:
    CSBankInApp() : BankInAppRun(QStringLiteral("cs-")) {}

private:
    // The request documents the peer received at the login address, as the bank's form decoder reads them.
    QList<QByteArray> loginDocuments()
    {
        QList<QByteArray> documents;
        for (const zvtest::RecordedRequest& request : peer_.requests())
            if (request.path == CSTestBank::loginPath().toLatin1())
                documents << QByteArray::fromPercentEncoding(QByteArray(request.body).replace('+', ' '));
        return documents;
    }
    QString requestSummary()
    {
        QStringList lines;
        for (const zvtest::RecordedRequest& request : peer_.requests())
            lines << QString::fromLatin1(request.method + ' ' + request.path);
        return lines.join(QLatin1Char('\n'));
    }

    // The id and password typed on the login pane, then Return.
    void logIn(const QString& shotName)
    {
        QTRY_VERIFY_WITH_TIMEOUT(paneIs(Panes::loginPassword), 20000);
        control<QLineEdit>("loginField")->clear();
        QTest::keyClicks(control<QLineEdit>("loginField"), csapp_identID);
        // Typed as an input method would: key events carry Latin-1 letters only, the umlauts come as text.
        control<ZVNSecureTextField>("passwordField")->secureField()->insert(csapp_password);
        shot(shotName);
        QTest::keyClick(control<ZVNSecureTextField>("passwordField")->secureField(), Qt::Key_Return);
    }

    void checkNoSecretKept()
    {
        QStringList secrets{csapp_identID, csapp_password, QString::fromLatin1(csapp_password.toUtf8().toBase64()),
                            QString::fromLatin1(QUrl::toPercentEncoding(csapp_password)), csapp_secret};
        for (const zvtest::RecordedRequest& request : peer_.requests()) {
            const QString session = QString::fromLatin1(request.cookies().value("DNSESSION"));
            if (!session.isEmpty() && !secrets.contains(session))
                secrets << session;
        }
        QVERIFY(secrets.size() > 5);
        checkSecretsAbsent(secrets);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(samples_.isValid());
        startServices(CSTestBank::hostNames());
    }
    void cleanupTestCase() { stopServices(); }
    void cleanup() { endWindow(); }

    void sendingWithTokenChoicePictureStatementsAndUpload()
    {
        ZV_REQUIRE_SHARED(mt940, csapp_mt940);
        ZV_REQUIRE_SHARED(camt4, csapp_camt4);
        MemoryKeychain keyring;
        document_ = bankBinder(QStringLiteral("Upload"), {csapp_matchedAccount(QStringLiteral("Geschäft"), csapp_ibanMT940),
                                                          csapp_matchedAccount(QStringLiteral("Reserve"), csapp_ibanCamt)});
        QVERIFY(document_);
        ZVNData& data = document_->zvnData();
        data.docPrefs()->setChosenCSToken(QStringLiteral("Karte B"));
        data.myAccountWithName(QStringLiteral("Geschäft"))->setWantsUpload(true);
        const auto rent = exporttest::swissTransfer(QStringLiteral("Régie du Bourg & Fils"), QStringLiteral("1650.00"));
        const auto garage = exporttest::swissTransfer(QStringLiteral("Garage Müller"), QStringLiteral("980.10"));
        addOrders(data, QStringLiteral("Geschäft"), {rent, garage});

        // The bank's MT940 file: the sample's statements all of the own account.
        QString text = QString::fromLatin1(fileBytes(mt940));
        text = zvtest::withMT940Accounts(text, QStringList(text.count(QLatin1String(":25:")), csapp_ibanMT940));
        const QString statement = writeSample(QStringLiteral("statement.sta"), text.toLatin1());
        QVERIFY(!statement.isNull());
        // The camt.053 sample's statement account named by the fixture account's IBAN.
        QString camtText = QString::fromUtf8(fileBytes(camt4));
        const QString sampleAccount = QStringLiteral("<IBAN>") + csapp_sampleIbanCamt + QStringLiteral("</IBAN>");
        QCOMPARE(camtText.count(sampleAccount), 1);
        camtText.replace(sampleAccount, QStringLiteral("<IBAN>") + csapp_ibanCamt + QStringLiteral("</IBAN>"));
        const QString camt = writeSample(QStringLiteral("v4.xml"), camtText.toUtf8());
        QVERIFY(!camt.isNull());
        const QString record = samples_.filePath(QStringLiteral("uploads.txt"));
        const QImage picture = csapp_picture();
        const QJsonObject login{
            {QStringLiteral("tokens"), QJsonArray{QJsonArray{"1", "tan", "Karte A"}, QJsonArray{"2", "tan", "Karte B"},
                                                  QJsonArray{"7", "securesign", "Telefon"}}},
            {QStringLiteral("challengeImage"), csapp_base64Lines(picture)},
            {QStringLiteral("collections"), QJsonArray{QJsonArray{"1", "Privat", "Kollektiv 1200-11"},
                                                       QJsonArray{"5", "", "Firma 4711-22 AG"}}}};
        // The archive of one member (a list of one list is built by append: a braced copy would flatten it).
        QJsonArray archiveMembers;
        archiveMembers.append(QJsonArray{QStringLiteral("v4.xml"), camt});
        const QJsonObject service{
            {QStringLiteral("list"), QJsonArray{csapp_entry(QStringLiteral("ASNB.STA"), csapp_ibanMT940),
                                                csapp_entry(QStringLiteral("camt.zip"), csapp_ibanCamt)}},
            {QStringLiteral("files"),
             QJsonObject{{QStringLiteral("ASNB.STA"), QJsonObject{{QStringLiteral("mt940"), statement}}},
                         {QStringLiteral("camt.zip"),
                          QJsonObject{{QStringLiteral("zip"), archiveMembers}}}}},
            {QStringLiteral("record"), record}};
        QVERIFY(csapp_routes(peer_, login, service));
        QVERIFY(peer_.clearRequests());
        openWindow();

        sendToBankWithBalances(true);
        QVERIFY(sheet());
        logIn(QStringLiteral("send-login"));

        // Three tokens: the remembered one preselected, the securesign phone chosen and remembered.
        QDialog* choice = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((choice = sheet()->findChild<QDialog*>(QStringLiteral("tokenChoiceSheet"))) &&
                                     choice->isVisible(),
                                 20000);
        auto* popup = choice->findChild<QComboBox*>(QStringLiteral("tokenChoicePopup"));
        QVERIFY(popup);
        QCOMPARE(popup->count(), 3);
        QCOMPARE(popup->itemText(2), QStringLiteral("Telefon"));
        QCOMPARE(popup->currentIndex(), 1);
        if (const QString folder = qEnvironmentVariable("ZV_SCREENSHOT_DIR"); !folder.isEmpty()) {
            QTest::qWait(150);
            choice->grab().save(QDir(folder).filePath(QStringLiteral("cs-send-token-choice.png")));
        }
        popup->setCurrentIndex(2);
        choice->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        QTRY_COMPARE(data.docPrefs()->chosenCSToken(), QStringLiteral("Telefon"));

        // The bank's picture shown as it sent it, the answer typed.
        QTRY_VERIFY_WITH_TIMEOUT(paneIs(Panes::secureQrCode), 20000);
        QCOMPARE(control<ZVNQRCodeView>("qrCodeView")->image().convertToFormat(QImage::Format_RGB32), picture);
        QTest::keyClicks(control<QLineEdit>("secureQRCodeField"), csapp_secret);
        shot(QStringLiteral("send-securesign"));
        QTest::keyClick(control<QLineEdit>("secureQRCodeField"), Qt::Key_Return);

        QTRY_VERIFY_WITH_TIMEOUT(paneIs(Panes::accountsBeforeUpload), 30000);
        QTRY_VERIFY2_WITH_TIMEOUT(control<QPushButton>("accountsStateContinueButton")->isEnabled(),
                                  qPrintable(requestSummary()), 20000);
        shot(QStringLiteral("send-balances"));
        // The sending account's row alone (the other has no orders to send), with its orders' total and the
        // closing balance of the latest MT940 statement just read.
        QCOMPARE(accountsStateRows(), QStringList{QStringLiteral("Geschäft|2'630.10|501.23|")});
        // The token and the contract's collection went to the bank.
        const QList<QByteArray> steps = loginDocuments();
        QCOMPARE(steps.size(), 4);
        QVERIFY2(steps.at(1).contains("<TokenIndex>7</TokenIndex>"), steps.at(1).constData());
        QVERIFY2(steps.at(3).contains("<ContractCollectionIndex>5</ContractCollectionIndex>"), steps.at(3).constData());
        QVERIFY(!QFile::exists(record));

        // The MT940 file and the archive's camt.053 under their accounts and in the statement store.
        const qsizetype mt940Entries = zvtest::statementEntries(statement, QStringLiteral("CS")).size();
        const qsizetype camtEntries = ZVNSharedBankEntries::parsedEntriesAtPathNoIndex(camt).size();
        QVERIFY(mt940Entries > 0 && camtEntries > 0);
        const auto filedSoFar = [this] {
            QStringList files;
            QDirIterator it(downloadsFolderPath(), QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                files << it.next();
            return files.join(QLatin1Char('\n')) + QLatin1Char('\n') + requestSummary();
        };
        QTRY_VERIFY2_WITH_TIMEOUT(QFileInfo::exists(downloadsFolderPath() + QStringLiteral("/CS/") + csapp_ibanCamt +
                                                    QStringLiteral("/v4.xml")),
                                  qPrintable(filedSoFar()), 10000);
        checkStatementsFiled(QStringLiteral("CS"), {csapp_ibanMT940}, mt940Entries);
        checkStatementsFiled(QStringLiteral("CS"), {csapp_ibanCamt}, camtEntries, QByteArrayLiteral("<IBAN>"));
        QVERIFY(QFileInfo::exists(downloadsFolderPath() + QStringLiteral("/CS/") + csapp_ibanMT940 +
                                  QStringLiteral("/20261130-ASNB.STA")));
        QCOMPARE(fileBytes(downloadsFolderPath() + QStringLiteral("/CS/") + csapp_ibanCamt + QStringLiteral("/v4.xml")),
                 fileBytes(camt));

        QTest::mouseClick(control<QPushButton>("accountsStateContinueButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(paneIs(Panes::uploadResult), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(control<QPushButton>("paneDtaExportResultOKButton")->isEnabled(), 20000);
        shot(QStringLiteral("send-result"));
        const QString result = sheet()->controlText(QStringLiteral("paneDtaExportResultMessageView"));
        QVERIFY2(result.contains(localizedMiscString(QStringLiteral("DTAUploadEndedSuccessfullyMessage"))),
                 qPrintable(result));
        checkVerdictPicture(true);
        // The bank read the order's pain.001 with both payments; the "+" the payment file writes for a name's
        // "&" arrived as a "+", not as the space an unencoded form field makes of it.
        const QList<QByteArray> uploads = fileBytes(record).split('\n');
        QCOMPARE(uploads.size(), 3);
        const QByteArray sent = QByteArray::fromBase64(uploads.at(1));
        QVERIFY(sent.contains(csapp_ibanMT940.toLatin1()));
        QVERIFY(sent.contains(">1650.00<") && sent.contains(">980.10<"));
        QVERIFY2(sent.contains("<Nm>Regie du Bourg + Fils</Nm>"), sent.mid(sent.indexOf("Bourg") - 40, 120).constData());
        // The session ended by the bank's logout.
        QTRY_COMPARE_WITH_TIMEOUT(zvtest::csLogoutRequests(peer_), 1, 20000);

        QTest::mouseClick(control<QPushButton>("paneDtaExportResultOKButton"), Qt::LeftButton);
        QTRY_VERIFY(!sheet());
        for (const auto& payment : {rent, garage})
            QCOMPARE(payment->status().value_or(0), 12);
        QCOMPARE(zvtest::csLogoutRequests(peer_), 1);
        checkStatementsReread(QStringLiteral("CS"), {csapp_ibanMT940, csapp_ibanCamt});
        checkNoSecretKept();
    }

    void downloadOnlyFilesEDocuments()
    {
        MemoryKeychain keyring;
        document_ = bankBinder(QStringLiteral("Household"), {csapp_account(QStringLiteral("Privat"), csapp_ibanMT940),
                                                            csapp_account(QStringLiteral("Sparen"), csapp_ibanCamt)});
        QVERIFY(document_);
        // One token (an array of one array is built by append: a braced copy would flatten it).
        QJsonArray oneToken;
        oneToken.append(QJsonArray{"4", "tan", "Karte 4711"});
        // The id reaches two contracts: the accounts' one is chosen after the answer.
        const QJsonObject login{{QStringLiteral("tokens"), oneToken},
                                {QStringLiteral("challenge"), QStringLiteral("Code <b>81 12</b>")},
                                {QStringLiteral("collections"), QJsonArray{QJsonArray{"2", "Haushalt", "Haushalt 4711-22"},
                                                                           QJsonArray{"9", "", "Verein 5120-01"}}}};
        const QJsonObject service{
            {QStringLiteral("documents"),
             QJsonArray{csapp_document(QStringLiteral("D-1"), csapp_ibanMT940,
                                       QStringLiteral("2026_statement_of_account_A.pdf"), QStringLiteral("Account statement")),
                        csapp_document(QStringLiteral("D-2"), csapp_ibanCamt, QStringLiteral("2026_Credit_advice_B.pdf"),
                                       QStringLiteral("Credit advice"))}}};
        QVERIFY(csapp_routes(peer_, login, service));
        QVERIFY(peer_.clearRequests());
        openWindow();
        ZVNAccountsBalancesView5Controller& list =
            controller().balancesSplitViewController()->accountsBalancesViewController();
        QTRY_COMPARE(list.accountsTableView().rowCount(), 2);
        list.refreshButtonOfRow(0)->click();
        QVERIFY(sheet());
        QVERIFY(QTest::qWaitForWindowExposed(sheet()));
        logIn(QStringLiteral("download-login"));

        // The lone token goes without asking; its challenge is shown as the bank's plain text.
        QTRY_VERIFY2_WITH_TIMEOUT(paneIs(Panes::secureChallenge),
                                  qPrintable(sheet()->currentPaneIdentifier() + QLatin1Char('\n') + requestSummary() +
                                             QLatin1Char('\n') + alerts_.join(QLatin1Char('\n'))),
                                  20000);
        const QString shown = sheet()->controlText(QStringLiteral("secureChallengeMessageField"));
        QVERIFY2(shown.contains(QStringLiteral("Code <b>81 12</b>")), qPrintable(shown));
        QTest::keyClicks(control<QLineEdit>("secureWithChallengeField"), csapp_secret);
        shot(QStringLiteral("download-challenge"));
        QTest::keyClick(control<QLineEdit>("secureWithChallengeField"), Qt::Key_Return);

        QTRY_VERIFY_WITH_TIMEOUT(paneIs(Panes::downloadResult), 30000);
        const QString filed = localizedMiscString(QStringLiteral("eDocumentsDownloadResultMessageSeveral")).arg(2).arg(2);
        const auto resultText = [this] { return sheet()->controlText(QStringLiteral("paneBalanceResultMessageView")); };
        QTRY_VERIFY2_WITH_TIMEOUT(resultText().contains(filed), qPrintable(resultText() + QLatin1Char('\n') + requestSummary()),
                                  20000);
        QTRY_VERIFY_WITH_TIMEOUT(control<QPushButton>("paneBalanceResultOKButton")->isEnabled(), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(zvtest::csLogoutRequests(peer_), 1, 20000);
        const QList<QByteArray> steps = loginDocuments();
        QVERIFY(!steps.isEmpty());
        QVERIFY2(steps.last().contains("<ContractCollectionIndex>2</ContractCollectionIndex>"), steps.last().constData());
        shot(QStringLiteral("download-result"));
        QTest::mouseClick(control<QPushButton>("paneBalanceResultOKButton"), Qt::LeftButton);
        QTRY_VERIFY(!ZVNGetAccountBalanceSheetController2::shownOn(controller()));

        // What a restart reads: each document under the account its entry names, with its kind.
        const std::shared_ptr<ZVNEDocumentsManager> reread = eDocumentsRereadHolding({QStringLiteral("D-1"), QStringLiteral("D-2")});
        QVERIFY(reread);
        for (const auto& [id, iban, type] : {std::tuple{"D-1", csapp_ibanMT940, 3}, std::tuple{"D-2", csapp_ibanCamt, 2}}) {
            checkEDocumentFiled(*reread, QLatin1String(id), QStringLiteral("CS"), iban, type, QDate(2026, 11, 30));
            if (QTest::currentTestFailed())
                return;
        }
        checkNoSecretKept();
    }
};

ZV_TEST_CLASS(CSBankInApp)
#include "tst_CSBankInApp.moc"
