// The FINNOVA downloads against the local peer (tests/peers/finnova_data.py, handler "downloads"): the
// e-documents of the contract's accounts, fetched after the login and filed at logoff by the id printed on
// each PDF (or its content when none is printed), and the MT940 statements stored by the account they name
// and read back with the bank's statement reader. What the bank answers wrongly is written to the bank log,
// the next account follows, and nothing that was not stored moves the next request's period.
#include "ConnectorSheetRecorder.h"
#include "ConnectorsPeerRun.h"
#include "HttpsPeer.h"
#include "PdfTestFiles.h"
#include "StatementTexts.h"
#include "TestMain.h"
#include "ZeroFilledZip.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "connection/ZVNConnectionClock.h"
#include "connection/ZVNDatesForRequests.h"
#include "connectors/finnova/ZVNConnectorFINNOVA.h"
#include "database/ZVNDatesForRequestsForEDocuments.h"
#include "database/ZVNDocumentsManager.h"
#include "database/ZVNEDocumentsManager.h"
#include "foundation/AccountRulesProvider.h"
#include "foundation/DataTreePaths.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"
#include "model/MyAccount.h"
#include "model/MyAccountBankTables.h"
#include "platform/Archive.h"
#include "rules/AccountRules.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

namespace {

const QString findocs_bank = QStringLiteral("CBO");
const QString findocs_contract = QStringLiteral("4711");
// Own accounts of the contract, by IBAN and by the number the bank knows them by.
// A comes before B in the order of the statement requests (by IBAN) as in the contract's order.
const QString findocs_ibanA = QStringLiteral("CH5604835012345678009");
const QString findocs_ibanB = QStringLiteral("CH9300762011623852957");
const QString findocs_numberA = QStringLiteral("6935-1001.01");
const QString findocs_numberB = QStringLiteral("6935-1001.02");
const QString findocs_foreign = QStringLiteral("CH4431999123000889012");

class findocs_AccountRules : public AccountRulesProvider
{
public:
    bool isSwissIBAN(const QString& text) const override { return ::isSwissIBAN(text); }
};

// A sheet that wants the balances and an upload: the connection then waits on the balances pane, and the
// test ends it.
class findocs_Sheet : public zvtest::ConnectorSheetRecorder
{
public:
    bool balances = true;
    bool upload = true;
    bool wantsAccountsBalances() const override { return balances; }
    bool wantsPaymentsDataUpload() const override { return upload; }
    QString argumentOf(const QString& name) const
    {
        for (const QString& call : calls) {
            if (call.startsWith(name + QLatin1Char(':')))
                return call.mid(name.size() + 1);
        }
        return QString();
    }
};

class findocs_Connector : public ZVNConnectorFINNOVA
{
public:
    bool camt = false;
    using ZVNConnectorFINNOVA::ZVNConnectorFINNOVA;
    bool wantsCamt053Downloads() const override { return camt; }
    double timeoutInterval() const override { return 10.0; }
};

const ZVNFINNOVABank& findocs_row(const QString& code = findocs_bank)
{
    return *ZVNFINNOVABanks::bankForCode(code);
}

// A one-page PDF of `size` points with the text drawn with its baseline `fromBottom` points above the
// lower edge at x = 256 (inside the band the bank prints its document id in), and a line of body text.
QByteArray findocs_pdf(const QString& idText, double fromBottom = 9.0, const QSizeF& size = QSizeF(595, 842),
                       const QString& body = QStringLiteral("Kontoauszug"))
{
    return pdftest::drawnPdf({[=](QPainter& painter) {
                                 QFont font(QStringLiteral("DejaVu Sans"));
                                 font.setPointSizeF(7);
                                 painter.setFont(font);
                                 painter.drawText(QPointF(60, 100), body);
                                 if (!idText.isEmpty())
                                     painter.drawText(QPointF(256, size.height() - fromBottom), idText);
                             }},
                             size);
}

QString findocs_base64(const QByteArray& data)
{
    return QString::fromLatin1(data.toBase64());
}

QString findocs_sha256(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

QString findocs_logLabel(int type)
{
    return localizedMiscString(QStringLiteral("logType%1").arg(type));
}

qint64 findocs_interfaceOf(const QString& code)
{
    for (qint64 id = 0; id < 200; ++id)
        if (MyAccountBankTables::shortNameOfConnectionInterfaceID(id) == code)
            return id;
    return -1;
}

} // namespace

class TestFINNOVADownloads : public QObject
{
    Q_OBJECT

    zvtest::HttpsPeer peer_;
    findocs_AccountRules rules_;
    findocs_Sheet sheet_;
    zvtest::ConnectorsPeerRun run_;
    std::unique_ptr<findocs_Connector> connector_;

    ZVNEDocumentsManager& store() { return ZVNEDocumentsManager::sharedEDocumentsManager(); }

    static std::shared_ptr<MyAccount> ownAccount(const QString& iban, const QString& number, bool statements)
    {
        auto account = MyAccount::create();
        account->setMyAccountName(iban.right(4));
        account->setMyClearing(QStringLiteral("6935"));
        account->setConnectionInterfaceIdentifier(findocs_interfaceOf(findocs_bank));
        account->setMyIBAN(iban);
        account->setMyAccount(number);
        account->setMyAccountForBankConnection(number);
        account->setMyTelebankingContract(findocs_contract);
        account->setWantsDownload(statements);
        return account;
    }

    // A fresh binder with the accounts A and B of the contract, no statement and no e-document request
    // made for them before.
    void binderWithAccounts(bool statements)
    {
        auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
        manager.closeAllDocuments();
        QDir(currentDatabasePath()).removeRecursively();
        QVERIFY(manager.createEmptyDatabase(QStringLiteral("FINNOVA")));
        ZVNData& data = manager.currentDocument()->zvnData();
        data.allMyAccounts() = {ownAccount(findocs_ibanA, findocs_numberA, statements),
                                ownAccount(findocs_ibanB, findocs_numberB, statements)};
        data.indexMyAccounts(data.allMyAccounts());
        for (const QString& iban : {findocs_ibanA, findocs_ibanB})
            store().removeDatesForBankAccount(findocs_bank, iban);
    }

    findocs_Connector& newConnector(bool downloadOnly, const QString& code = findocs_bank)
    {
        connector_ = std::make_unique<findocs_Connector>(findocs_row(code));
        sheet_ = findocs_Sheet();
        connector_->setConnectorDelegatesManager(&sheet_);
        ZVNData& data = ZVNDocumentsManager::sharedDocumentsManager().currentDocument()->zvnData();
        connector_->setupWithMyAccount(data.allMyAccounts().first(), downloadOnly);
        return *connector_;
    }

    // The function address's route: the downloads handler with its answers by account.
    QJsonObject functionRoute(const QJsonObject& edocuments, const QJsonObject& statements = {})
    {
        QJsonObject route{{QStringLiteral("path"), QUrl(connector_->functionURLString()).path()},
                          {QStringLiteral("method"), QStringLiteral("POST")},
                          {QStringLiteral("handler"), QStringLiteral("finnova_data:downloads")},
                          {QStringLiteral("edocuments"), edocuments}};
        if (!statements.isEmpty())
            route.insert(QStringLiteral("statements"), statements);
        return route;
    }

    // The next request's answer breaks off after its first bytes (an answer that starts is not sent again).
    QJsonObject cutAnswerRoute() const
    {
        return {{QStringLiteral("path"), QUrl(connector_->functionURLString()).path()},
                {QStringLiteral("times"), 1},
                {QStringLiteral("truncateAfter"), 8},
                {QStringLiteral("body"), QStringLiteral("<STATUS>I0000</STATUS><FILE>:20:STARTUMS</FILE>")}};
    }

    // The work after the login, up to the balances.
    bool runAfterLogin()
    {
        connector_->downloadsAfterLogin();
        return QTest::qWaitFor(
            [this] {
                return sheet_.called(QStringLiteral("displayAccountsBalances")) ||
                       sheet_.called(QStringLiteral("displayFileUploadInProgress"));
            },
            20000);
    }

    // The logoff's filing: the result shown.
    bool fileEDocuments()
    {
        connector_->finalizeEDocuments();
        return QTest::qWaitFor(
            [this] { return sheet_.called(QStringLiteral("displayEDocumentsDownloadResultMessage")); }, 5000);
    }

    // The form fields of the requests of a function, in order.
    QList<QUrlQuery> requestsOf(const QString& function)
    {
        QList<QUrlQuery> found;
        for (const zvtest::RecordedRequest& request : peer_.requests()) {
            const QUrlQuery form(QString::fromLatin1(request.body));
            if (form.queryItemValue(QStringLiteral("FUNCTION")) == function)
                found << form;
        }
        return found;
    }

    QString downloadsFolderOf(const QString& iban) const
    {
        return downloadsFolderPath() + QLatin1Char('/') + findocs_bank + QLatin1Char('/') + iban;
    }

    QStringList statementsIn(const QString& iban) const
    {
        return QDir(downloadsFolderOf(iban)).entryList(QDir::Files, QDir::Name);
    }

    // What the temporary downloads folder holds of the e-documents' unpacking.
    static QStringList unpackingLeftovers()
    {
        return QDir(temporaryDownloadsFolderPath())
            .entryList({QStringLiteral("edocuments-*")}, QDir::AllEntries);
    }

private slots:
    void initTestCase()
    {
        AccountRulesProvider::install(&rules_);
        zvtest::ConnectorsPeerRun::startPeer(peer_, {findocs_row().defaultHost});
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
    }

    void cleanup()
    {
        connector_.reset();
        ZVNConnectionClock::install({});
        run_.endLog();
    }

    // Where the bank prints the document id: the band 99.2 by 12 points whose lower left corner stands at
    // (253.58, 6.03) from the page's lower left corner, whatever the page's height.
    void documentIdInTheBand_data()
    {
        QTest::addColumn<QByteArray>("pdf");
        QTest::addColumn<QString>("id");
        QTest::newRow("A4, in the band")
            << findocs_pdf(QStringLiteral("DOC-4711")) << QStringLiteral("DOC-4711");
        QTest::newRow("Letter, in the band")
            << findocs_pdf(QStringLiteral("DOC-612"), 9.0, QSizeF(612, 792)) << QStringLiteral("DOC-612");
        QTest::newRow("above the band") << findocs_pdf(QStringLiteral("DOC-HIGH"), 30.0) << QString();
        QTest::newRow("near the top, where an upside-down band would be")
            << findocs_pdf(QStringLiteral("DOC-TOP"), 830.0) << QString();
        QTest::newRow("no text") << findocs_pdf(QString()) << QString();
        QTest::newRow("not a PDF") << QByteArray("%PDF-1.4 broken") << QString();
        QTest::newRow("no data") << QByteArray() << QString();
    }
    void documentIdInTheBand()
    {
        QFETCH(QByteArray, pdf);
        QFETCH(QString, id);
        QCOMPARE(ZVNConnectorFINNOVA::eDocumentsUniqueIdInPdfData(pdf), id);
    }

    // The band as poppler's own command-line reader cuts it (-x -y -W -H count from the top left corner):
    // the test PDFs carry the id where the bank prints it.
    void documentIdPlacementSeenByPdftotext()
    {
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (tool.isEmpty())
            QSKIP("pdftotext is not installed");
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("id.pdf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(findocs_pdf(QStringLiteral("DOC-4711")));
        file.close();
        QProcess process;
        // 842 - 6.03 - 12 = 823.97: the band's top from the top.
        process.start(tool, {QStringLiteral("-x"), QStringLiteral("253"), QStringLiteral("-y"),
                             QStringLiteral("823"), QStringLiteral("-W"), QStringLiteral("100"),
                             QStringLiteral("-H"), QStringLiteral("13"), path, QStringLiteral("-")});
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()).simplified(), QStringLiteral("DOC-4711"));
    }

    // Date and title of a document from its file name, counted from the first character: year 1-4, month
    // 6-7, day 9-10; title from the 14th character of the name without extension (BCVS: its own rule).
    void fileNameValues_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("title");
        QTest::newRow("platform") << findocs_bank << QStringLiteral("2024-03-05_1_Kontoauszug März.pdf")
                                  << QDate(2024, 3, 5) << QStringLiteral("Kontoauszug März");
        QTest::newRow("13 characters without extension")
            << findocs_bank << QStringLiteral("2024-03-05_01.pdf") << QDate(2024, 3, 5) << QString();
        QTest::newRow("9 characters") << findocs_bank << QStringLiteral("2024-03-0") << QDate() << QString();
        QTest::newRow("a day the month lacks") << findocs_bank << QStringLiteral("2024-02-30_1_Zinsen.pdf")
                                               << QDate() << QStringLiteral("Zinsen");
        QTest::newRow("BCVS") << QStringLiteral("BCVS")
                              << QStringLiteral("2024-03-05-1234-Avis de crédit.pdf") << QDate(2024, 3, 5)
                              << QStringLiteral("Avis de crédit");
    }
    void fileNameValues()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QDate, date);
        QFETCH(QString, title);
        const ZVNConnectorFINNOVA connector(findocs_row(code));
        QCOMPARE(ZVNConnectorFINNOVA::dateWithFileName(name).date(), date);
        QCOMPARE(connector.titleWithFileName(name), title);
    }

    // A download-only connection: each account of the contract asked once from the store's initial date to
    // yesterday by the number the bank knows it by; at logoff the documents filed under the account's IBAN
    // by the id printed on them, one already in the store skipped, two without a printed id told apart by
    // their content; the period recorded, so that the same day asks nothing more; nothing left unpacked.
    void eDocumentsOfTwoAccounts()
    {
        binderWithAccounts(false);
        newConnector(true);
        const QString yesterday = ZVNDatesForRequestsForEDocuments::yesterday();
        const QString initial = ZVNDatesForRequestsForEDocuments::initialDate();
        // A's document KNOWN-7 is in the store already.
        auto known = std::make_shared<ZVNEDocument>();
        known->setBank(findocs_bank);
        known->setAccountForBankConnectionAsDirectory(findocs_ibanA);
        known->setTitle(QStringLiteral("kept"));
        known->setFile(QStringLiteral("known.pdf"));
        known->setDate(QDateTime(QDate(2024, 1, 2), QTime(9, 0)));
        known->setUniqueIDFromBank(findocs_ibanA + QStringLiteral("-KNOWN-7"));
        QVERIFY(store().eDocumentForUniqueID(known->uniqueIDFromBank()) ||
                store().addEDocumentPdfData(known, findocs_pdf(QStringLiteral("KNOWN-7"))));

        const QByteArray statement = findocs_pdf(QStringLiteral("A-100"));
        const QByteArray noIdOne =
            findocs_pdf(QString(), 9.0, QSizeF(595, 842), QStringLiteral("Depotauszug"));
        const QByteArray noIdTwo =
            findocs_pdf(QString(), 9.0, QSizeF(595, 842), QStringLiteral("Zinsausweis"));
        const QJsonObject answerA{
            {QStringLiteral("zip"),
             QJsonObject{{QStringLiteral("2024-03-05_1_Kontoauszug März.pdf"), findocs_base64(statement)},
                         {QStringLiteral("2024-03-06_1_Bekannt.pdf"),
                          findocs_base64(findocs_pdf(QStringLiteral("KNOWN-7")))}}},
            {QStringLiteral("fileName"), QStringLiteral("A.zip")},
            {QStringLiteral("toDate"), yesterday},
            {QStringLiteral("account"), findocs_numberA}};
        // B's answer names neither its account nor its last day: the request's stand.
        const QJsonObject answerB{
            {QStringLiteral("zip"),
             QJsonObject{{QStringLiteral("2024-02-29_1_Depotauszug.pdf"), findocs_base64(noIdOne)},
                         {QStringLiteral("2024-02-29_2_Zinsausweis.pdf"), findocs_base64(noIdTwo)}}},
            {QStringLiteral("fileName"), QStringLiteral("B.zip")}};
        QVERIFY(peer_.setRoutes({functionRoute({{findocs_numberA, answerA}, {findocs_numberB, answerB}})}));
        QVERIFY(runAfterLogin());
        const QList<QUrlQuery> asked = requestsOf(QStringLiteral("EDOCGET"));
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked[0].queryItemValue(QStringLiteral("KONTO")), findocs_numberA);
        QCOMPARE(asked[1].queryItemValue(QStringLiteral("KONTO")), findocs_numberB);
        for (const QUrlQuery& form : asked) {
            QCOMPARE(form.queryItemValue(QStringLiteral("VON_DAT")), initial);
            QCOMPARE(form.queryItemValue(QStringLiteral("BIS_DAT")), yesterday);
            QCOMPARE(form.queryItemValue(QStringLiteral("WITH_OLD")), QStringLiteral("1"));
        }
        QCOMPARE(sheet_.argumentOf(QStringLiteral("updateGetBalancesInProgressWithMessage")),
                 localizedMiscString(QStringLiteral("getEDocumentsInProgressMessage")));
        QCOMPARE(connector_->eDocumentsToParse().size(), 2);

        QVERIFY(fileEDocuments());
        QCOMPARE(sheet_.argumentOf(QStringLiteral("displayEDocumentsDownloadResultMessage")),
                 localizedMiscString(QStringLiteral("eDocumentsDownloadResultMessageSeveral")).arg(3).arg(3));
        const qsizetype disabled = sheet_.calls.indexOf(QStringLiteral("disablePaneBalanceResultOKButton"));
        QVERIFY(disabled >= 0 &&
                sheet_.calls.lastIndexOf(QStringLiteral("enablePaneBalanceResultOKButton")) > disabled);
        const ZVNEDocumentPtr filed = store().eDocumentForUniqueID(findocs_ibanA + QStringLiteral("-A-100"));
        QVERIFY(filed);
        QCOMPARE(filed->bank(), findocs_bank);
        QCOMPARE(filed->accountForBankConnectionAsDirectory(), findocs_ibanA);
        QCOMPARE(filed->file(), QStringLiteral("2024-03-05_1_Kontoauszug März.pdf"));
        QCOMPARE(filed->storedTitle(), QStringLiteral("Kontoauszug März"));
        QCOMPARE(filed->date().date(), QDate(2024, 3, 5));
        QCOMPARE(filed->type(), 0);
        QVERIFY(QFile::exists(eDocumentsAccountFolderPath(findocs_bank, findocs_ibanA) + QLatin1Char('/') +
                              filed->file()));
        QCOMPARE(store().eDocumentForUniqueID(known->uniqueIDFromBank())->storedTitle(),
                 QStringLiteral("kept"));
        for (const QByteArray& pdf : {noIdOne, noIdTwo}) {
            const ZVNEDocumentPtr byContent =
                store().eDocumentForUniqueID(findocs_ibanB + QLatin1Char('-') + findocs_sha256(pdf));
            QVERIFY(byContent);
            QCOMPARE(byContent->accountForBankConnectionAsDirectory(), findocs_ibanB);
        }
        QCOMPARE(store().latestToDateForBankAccount(findocs_bank, findocs_ibanA), yesterday);
        QCOMPARE(store().latestToDateForBankAccount(findocs_bank, findocs_ibanB), yesterday);
        QVERIFY(connector_->eDocumentsToParse().isEmpty());
        QCOMPARE(unpackingLeftovers(), QStringList());

        // The same day: nothing is asked again.
        peer_.clearRequests();
        newConnector(true);
        QVERIFY(runAfterLogin());
        QVERIFY(requestsOf(QStringLiteral("EDOCGET")).isEmpty());
    }

    // A whole download-only connection through the bank's login: after step 2 the e-documents of both
    // accounts in the login's session, the balances, then (no upload) the logoff, whose end files them.
    void wholeConnectionFilesAtLogoff()
    {
        binderWithAccounts(false);
        newConnector(true);
        sheet_.upload = false;
        const QJsonObject login{{QStringLiteral("path"), QUrl(connector_->loginURLString()).path()},
                                {QStringLiteral("method"), QStringLiteral("POST")},
                                {QStringLiteral("handler"), QStringLiteral("finnova_login:login")}};
        QJsonObject data =
            functionRoute({{findocs_numberA,
                            QJsonObject{{QStringLiteral("zip"),
                                         QJsonObject{{QStringLiteral("2024-05-02_1_Gutschrift.pdf"),
                                                      findocs_base64(findocs_pdf(QStringLiteral("W-1")))}}},
                                        {QStringLiteral("fileName"), QStringLiteral("W.zip")}}}});
        data.insert(QStringLiteral("requireSession"), true);
        QVERIFY(peer_.setRoutes({login, data}));
        connector_->setLoginID(findocs_contract);
        connector_->setPassword(QStringLiteral("secret"));
        connector_->authRequest();
        QVERIFY2(QTest::qWaitFor([this] { return sheet_.called(QStringLiteral("goPaneSecureSMS")); }, 10000),
                 qPrintable(sheet_.calls.join(QLatin1Char(' '))));
        connector_->setSecure(QStringLiteral("123456"));
        connector_->login();
        QVERIFY2(
            QTest::qWaitFor(
                [this] { return sheet_.called(QStringLiteral("displayEDocumentsDownloadResultMessage")); },
                10000),
            qPrintable(sheet_.calls.join(QLatin1Char(' '))));
        QStringList functions;
        for (const zvtest::RecordedRequest& request : peer_.requests())
            functions
                << QUrlQuery(QString::fromLatin1(request.body)).queryItemValue(QStringLiteral("FUNCTION"));
        QCOMPARE(functions.mid(functions.indexOf(QStringLiteral("EDOCGET"))),
                 (QStringList{"EDOCGET", "EDOCGET", "LOGOFF"}));
        const qsizetype balances = sheet_.calls.indexOf(QStringLiteral("displayAccountsBalances"));
        QVERIFY(
            balances >= 0 &&
            balances <
                sheet_.calls.indexOf(
                    QStringLiteral("displayEDocumentsDownloadResultMessage:") +
                    localizedMiscString(QStringLiteral("eDocumentsDownloadResultMessage")).arg(1).arg(1)));
        QVERIFY(store().eDocumentForUniqueID(findocs_ibanA + QStringLiteral("-W-1")));
        QVERIFY(!run_.logText().contains(QStringLiteral("secret")));
    }

    // What follows the login: e-documents only in a download-only connection, then the statements when
    // the sheet wants balances, else the upload it wants.
    void afterTheLogin_data()
    {
        QTest::addColumn<bool>("downloadOnly");
        QTest::addColumn<bool>("balances");
        QTest::addColumn<QStringList>("functions");
        QTest::addColumn<QString>("sheetCall");
        QTest::newRow("download-only")
            << true << true << QStringList{"EDOCGET", "EDOCGET", "MT940GET", "MT940GET"}
            << QStringLiteral("displayAccountsBalances");
        QTest::newRow("with upload, balances first") << false << true << QStringList{"MT940GET", "MT940GET"}
                                                     << QStringLiteral("displayAccountsBalances");
        QTest::newRow("with upload, no balances")
            << false << false << QStringList() << QStringLiteral("displayFileUploadInProgress");
    }
    void afterTheLogin()
    {
        QFETCH(bool, downloadOnly);
        QFETCH(bool, balances);
        QFETCH(QStringList, functions);
        QFETCH(QString, sheetCall);
        binderWithAccounts(true);
        newConnector(downloadOnly);
        sheet_.balances = balances;
        QVERIFY(peer_.setRoutes({functionRoute({})}));
        QVERIFY(runAfterLogin());
        QVERIFY2(sheet_.called(sheetCall), qPrintable(sheet_.calls.join(QLatin1Char(' '))));
        QStringList sent;
        for (const zvtest::RecordedRequest& request : peer_.requests())
            sent << QUrlQuery(QString::fromLatin1(request.body)).queryItemValue(QStringLiteral("FUNCTION"));
        QCOMPARE(sent, functions);
    }

    // One EDOCGET answer of A: whatever it is, B's request follows; only an answer with a file and its
    // name is kept for the logoff; each other outcome is in the bank log.
    void eDocumentAnswers_data()
    {
        QTest::addColumn<QJsonObject>("answer"); // "cut": the answer breaks off after its first bytes
        QTest::addColumn<int>("kept");
        QTest::addColumn<QStringList>("logged"); // texts in the bank log (localized keys, or as they stand)
        const QJsonObject zip{
            {QStringLiteral("2024-03-05_1_Beleg.pdf"), findocs_base64(findocs_pdf(QStringLiteral("P-1")))}};
        QTest::newRow("file without its name")
            << QJsonObject{{QStringLiteral("zip"), zip}} << 0 << QStringList{"errorDownloadingEDocuments"};
        QTest::newRow("partial delivery")
            << QJsonObject{{QStringLiteral("status"), QStringLiteral("I1001")},
                           {QStringLiteral("zip"), zip},
                           {QStringLiteral("fileName"), QStringLiteral("p.zip")}}
            << 1 << QStringList{"partialDownloadOfEDocuments"};
        QTest::newRow("nothing to deliver")
            << QJsonObject{{QStringLiteral("status"), QStringLiteral("I1002")}} << 0
            << QStringList{"errorNoUnzippedFileFound"};
        QTest::newRow("refused with the bank's text")
            << QJsonObject{{QStringLiteral("status"), QStringLiteral("E0001")},
                           {QStringLiteral("errMsg"), QStringLiteral("Konto gesperrt")}}
            << 0 << QStringList{"errorDownloadingEDocuments", "=Konto gesperrt"};
        QTest::newRow("no status") << QJsonObject{{QStringLiteral("raw"),
                                                   QStringLiteral("<html>Wartung</html>")}}
                                   << 0 << QStringList{"errorDownloadingEDocuments"};
        QTest::newRow("answer cut short")
            << QJsonObject{{QStringLiteral("cut"), true}} << 0
            << QStringList{QLatin1Char('=') +
                           localizedMiscString(QStringLiteral("errorDownloadingEDocuments")) +
                           QStringLiteral("\n\n")};
    }
    void eDocumentAnswers()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(int, kept);
        QFETCH(QStringList, logged);
        binderWithAccounts(false);
        newConnector(true);
        QJsonArray routes;
        if (answer.value(QStringLiteral("cut")).toBool())
            routes << cutAnswerRoute();
        routes << functionRoute({{findocs_numberA, answer}});
        QVERIFY(peer_.setRoutes(routes));
        QVERIFY(runAfterLogin());
        const QList<QUrlQuery> asked = requestsOf(QStringLiteral("EDOCGET"));
        QCOMPARE(asked.first().queryItemValue(QStringLiteral("KONTO")), findocs_numberA);
        QCOMPARE(asked.last().queryItemValue(QStringLiteral("KONTO")), findocs_numberB);
        QCOMPARE(connector_->eDocumentsToParse().size(), kept);
        QVERIFY(QTest::qWaitFor([this] { return run_.logText().contains(findocs_logLabel(17)); }, 2000));
        for (const QString& text : logged) {
            const QString expected =
                text.startsWith(QLatin1Char('=')) ? text.mid(1) : localizedMiscString(text);
            QVERIFY2(run_.logText().contains(expected), qPrintable(run_.logText()));
        }
    }

    // One archive at logoff, as the bank's FILE held it: what is filed, what the bank log says, and that
    // nothing stays unpacked; the period is recorded only when every document of it was filed.
    void archivesAtLogoff_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("logged");    // localized key in the bank log
        QTest::addColumn<QString>("filedName"); // the one document filed; empty for none
        QTest::addColumn<QDate>("filedDate");
        QTest::addColumn<QString>("account"); // the entry's account
        const auto zipOf = [](const QByteArray& data, const QString& member) {
            return QString::fromLatin1(Archive::zipData(data, member).value_or(QByteArray()).toBase64());
        };
        QTest::newRow("not Base64") << QStringLiteral("@@ kein Archiv @@") << QStringLiteral("a.zip")
                                    << QStringLiteral("errorSavingZipFile") << QString() << QDate()
                                    << findocs_numberB;
        QTest::newRow("not a zip") << findocs_base64("Kein Archiv") << QStringLiteral("a.zip")
                                   << QStringLiteral("errorUnzippingFile") << QString() << QDate()
                                   << findocs_numberB;
        QTest::newRow("empty zip") << findocs_base64(QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'))
                                   << QStringLiteral("a.zip") << QStringLiteral("errorNoUnzippedFileFound")
                                   << QString() << QDate() << findocs_numberB;
        QTest::newRow("a member larger than any PDF read")
            << findocs_base64(ZeroFilledZip::make(1, 65)) << QStringLiteral("a.zip")
            << QStringLiteral("errorUnzippingFile") << QString() << QDate() << findocs_numberB;
        QTest::newRow("a member climbing out")
            << zipOf(findocs_pdf(QStringLiteral("UP-1")), QStringLiteral("../../2024-03-05_1_Oben.pdf"))
            << QStringLiteral("a.zip") << QStringLiteral("errorUnzippingFile") << QString() << QDate()
            << findocs_numberB;
        QTest::newRow("Base64 in lines, archive name with a folder")
            << QString::fromLatin1(Archive::zipData(findocs_pdf(QStringLiteral("L-1")),
                                                    QStringLiteral("2024-03-05_1_Zeilen.pdf"))
                                       .value_or(QByteArray())
                                       .toBase64()
                                       .replace("AAAA", "AA\r\nAA"))
            << QStringLiteral("../../x/../a.zip") << QStringLiteral("eDocumentsDownloadResultMessage")
            << QStringLiteral("2024-03-05_1_Zeilen.pdf") << QDate(2024, 3, 5) << findocs_numberB;
        QTest::newRow("a broken PDF, known by its content")
            << zipOf("%PDF-1.4 kaputt", QStringLiteral("2024-03-07_1_Kaputt.pdf")) << QStringLiteral("a.zip")
            << QStringLiteral("eDocumentsDownloadResultMessage") << QStringLiteral("2024-03-07_1_Kaputt.pdf")
            << QDate(2024, 3, 7) << findocs_numberB;
        QTest::newRow("a name without a date: the period's last day")
            << zipOf(findocs_pdf(QStringLiteral("S-1")), QStringLiteral("Beleg.pdf"))
            << QStringLiteral("a.zip") << QStringLiteral("eDocumentsDownloadResultMessage")
            << QStringLiteral("Beleg.pdf") << QDate(2024, 4, 30) << findocs_numberB;
        QTest::newRow("an account that is none of yours")
            << zipOf(findocs_pdf(QStringLiteral("X-1")), QStringLiteral("2024-03-08_1_Fremd.pdf"))
            << QStringLiteral("a.zip") << QStringLiteral("errorSavingEDocument") << QString() << QDate()
            << QStringLiteral("6935-9999.99");
    }
    void archivesAtLogoff()
    {
        QFETCH(QString, file);
        QFETCH(QString, fileName);
        QFETCH(QString, logged);
        QFETCH(QString, filedName);
        QFETCH(QDate, filedDate);
        QFETCH(QString, account);
        binderWithAccounts(false);
        newConnector(true);
        connector_->eDocumentsToParse() = {
            QVariantMap{{QStringLiteral("file"), file},
                        {QStringLiteral("fileName"), fileName},
                        {QStringLiteral("account"), account},
                        {QStringLiteral("toDate"), QStringLiteral("30.04.2024")}}};
        const qsizetype before =
            store()
                .eDocumentsForBankAccountYearQuarterType(findocs_bank, findocs_ibanB, QStringLiteral("all"),
                                                         QStringLiteral("all"), 100)
                .size();
        QVERIFY(fileEDocuments());
        const QString expected = localizedMiscString(logged).section(QLatin1Char('%'), 0, 0);
        QVERIFY2(QTest::qWaitFor([&] { return run_.logText().contains(findocs_logLabel(16)); }, 2000) &&
                     run_.logText().contains(expected),
                 qPrintable(run_.logText()));
        const ZVNEDocumentsManager::EDocumentList after = store().eDocumentsForBankAccountYearQuarterType(
            findocs_bank, findocs_ibanB, QStringLiteral("all"), QStringLiteral("all"), 100);
        QCOMPARE(after.size(), before + (filedName.isEmpty() ? 0 : 1));
        if (!filedName.isEmpty()) {
            ZVNEDocumentPtr found;
            for (const ZVNEDocumentPtr& record : after)
                if (record->file() == filedName)
                    found = record;
            QVERIFY(found);
            QCOMPARE(found->date().date(), filedDate);
            QCOMPARE(store().latestToDateForBankAccount(findocs_bank, findocs_ibanB),
                     QStringLiteral("30.04.2024"));
        } else {
            // A document that could not be filed is counted as such; an archive that gave none is nothing
            // new.
            const QString result =
                logged == QLatin1String("errorSavingEDocument")
                    ? localizedMiscString(QStringLiteral("eDocumentsDownloadResultMessage")).arg(0).arg(1)
                    : localizedMiscString(QStringLiteral("eDocumentsDownloadResultMessageNone"));
            QCOMPARE(sheet_.argumentOf(QStringLiteral("displayEDocumentsDownloadResultMessage")), result);
            QCOMPARE(store().latestToDateForBankAccount(findocs_bank, findocs_ibanB),
                     ZVNDatesForRequestsForEDocuments::initialDate());
        }
        QCOMPARE(unpackingLeftovers(), QStringList());
    }

    // MT940GET for the account due, answered with statements of the shared samples (their ":25:" set to
    // fixture IBANs): stored in the Downloads folder of the account the statement names, under the request's
    // name, and read back by the bank's reader to the entries of the text the bank sent; a statement of
    // another customer's account is stored nowhere and named as failed.
    void statementsStoredByTheirAccount_data()
    {
        QTest::addColumn<QString>("sample");
        QTest::addColumn<QString>("encoding");
        QTest::addColumn<QString>("account"); // the ":25:" of every statement of the answer
        QTest::addColumn<int>("entries");
        QTest::addColumn<QString>("lastBalance");
        QTest::newRow("statements of the account asked")
            << "data/samples/mt940/wolph/self-provided__raphaelm.sta"
            << "utf-8" << findocs_ibanA << 9 << QStringLiteral("95000.00");
        QTest::newRow("another own account's statement")
            << "data/samples/mt940/wolph/self-provided__raphaelm.sta"
            << "utf-8" << findocs_ibanB << 9 << QStringLiteral("95000.00");
        QTest::newRow("another customer's account") << "data/samples/mt940/wolph/self-provided__raphaelm.sta"
                                                    << "utf-8" << findocs_foreign << 0 << QString();
    }
    void statementsStoredByTheirAccount()
    {
        QFETCH(QString, sample);
        QFETCH(QString, encoding);
        QFETCH(QString, account);
        QFETCH(int, entries);
        QFETCH(QString, lastBalance);
        ZV_REQUIRE_SHARED(path, sample);
        const QDateTime now(QDate(2026, 3, 10), QTime(12, 0));
        ZVNConnectionClock::install([now] { return now; });
        binderWithAccounts(true);
        // B is up to date: only A is asked.
        QVERIFY(QDir().mkpath(downloadsFolderOf(findocs_ibanB)));
        QFile upToDate(downloadsFolderOf(findocs_ibanB) + QStringLiteral("/2026030920260101-1.STA"));
        QVERIFY(upToDate.open(QIODevice::WriteOnly));
        upToDate.close();
        newConnector(false);
        QFile raw(path);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        const QByteArray bytes = raw.readAll();
        const int statements = QString::fromLatin1(bytes).count(QStringLiteral(":25:"));
        const QStringList accounts(statements, account);
        const QJsonObject answer{{QStringLiteral("statementFile"), path},
                                 {QStringLiteral("encoding"), encoding},
                                 {QStringLiteral("accounts"), QJsonArray::fromStringList(accounts)}};
        QVERIFY(peer_.setRoutes({functionRoute({}, {{findocs_ibanA, answer}})}));
        QVERIFY(runAfterLogin());
        const QList<QUrlQuery> asked = requestsOf(QStringLiteral("MT940GET"));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].queryItemValue(QStringLiteral("KONTO")), findocs_ibanA);
        QCOMPARE(asked[0].queryItemValue(QStringLiteral("VON_DAT")),
                 now.addSecs(-96000000).toString(QStringLiteral("dd.MM.yyyy")));
        QCOMPARE(asked[0].queryItemValue(QStringLiteral("BIS_DAT")), QStringLiteral("09.03.2026"));
        QCOMPARE(asked[0].queryItemValue(QStringLiteral("WITH_OLD")), QStringLiteral("1"));

        QStringList stored = statementsIn(account);
        stored.removeAll(QStringLiteral("2026030920260101-1.STA"));
        if (entries == 0) {
            QVERIFY(stored.isEmpty());
            QVERIFY(!QDir(downloadsFolderOf(findocs_foreign)).exists());
            QVERIFY(sheet_.lastSuccess.isEmpty());
            QCOMPARE(sheet_.lastFailure.size(), 1);
            QVERIFY(sheet_.lastFailure.values().first().startsWith(findocs_foreign + QLatin1Char('/')));
            return;
        }
        QCOMPARE(stored.size(), 1);
        QVERIFY2(stored.first().startsWith(QStringLiteral("20260309") +
                                           now.addSecs(-96000000).toString(QStringLiteral("yyyyMMdd")) +
                                           QLatin1Char('-')) &&
                     stored.first().endsWith(QLatin1String(".STA")),
                 qPrintable(stored.first()));
        const QString storedPath = downloadsFolderOf(account) + QLatin1Char('/') + stored.first();
        QCOMPARE(sheet_.lastSuccess, QSet<QString>{storedPath});
        QVERIFY(sheet_.lastFailure.isEmpty());
        const QStringList read = zvtest::statementEntries(storedPath, findocs_bank);
        QCOMPARE(read.size(), entries);
        QVERIFY2(read.last().endsWith(QLatin1Char(' ') + lastBalance), qPrintable(read.last()));
        // The text the bank sent, read whole by the same reader, gives the same entries.
        const QString text =
            encoding == QLatin1String("latin-1") ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes);
        QCOMPARE(read,
                 zvtest::statementEntriesOfText(zvtest::withMT940Accounts(text, accounts), findocs_bank));
    }

    // One MT940GET answer of A: B's request follows whatever it was; what A's answer did not store is named
    // as A's failure and leaves A's period where it was, so the next connection asks for it again.
    void statementAnswers_data()
    {
        QTest::addColumn<QJsonObject>("answer"); // "cut": the answer breaks off after its first bytes
        QTest::addColumn<bool>("failure");
        QTest::addColumn<int>("logType");
        QTest::addColumn<QString>("logged"); // a text the bank log holds; empty for none
        QTest::newRow("nothing new") << QJsonObject{{QStringLiteral("status"), QStringLiteral("I1002")}}
                                     << false << 9 << QString();
        QTest::newRow("success without a file")
            << QJsonObject{{QStringLiteral("status"), QStringLiteral("I0000")}} << false << 9 << QString();
        QTest::newRow("refused with the bank's text")
            << QJsonObject{{QStringLiteral("status"), QStringLiteral("E0002")},
                           {QStringLiteral("errMsg"), QStringLiteral("Konto+gesperrt%2C+bitte+anrufen")}}
            << true << 4 << QStringLiteral("Konto gesperrt, bitte anrufen");
        QTest::newRow("no status") << QJsonObject{{QStringLiteral("raw"),
                                                   QStringLiteral("<html>Wartung</html>")}}
                                   << true << 4 << QString();
        QTest::newRow("a file naming no account")
            << QJsonObject{{QStringLiteral("file"),
                            QStringLiteral(":20:STARTUMS\r\n:60F:C260301CHF1,00\r\n-")}}
            << true << 4 << QString();
        QTest::newRow("answer cut short")
            << QJsonObject{{QStringLiteral("cut"), true}} << true << 4 << QString();
    }
    void statementAnswers()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(bool, failure);
        QFETCH(int, logType);
        QFETCH(QString, logged);
        const QDateTime now(QDate(2026, 3, 10), QTime(12, 0));
        ZVNConnectionClock::install([now] { return now; });
        binderWithAccounts(true);
        newConnector(false);
        QJsonArray routes;
        if (answer.value(QStringLiteral("cut")).toBool())
            routes << cutAnswerRoute();
        routes << functionRoute({}, {{findocs_ibanA, answer}});
        QVERIFY(peer_.setRoutes(routes));
        QVERIFY(runAfterLogin());
        QStringList accounts;
        for (const QUrlQuery& form : requestsOf(QStringLiteral("MT940GET")))
            accounts << form.queryItemValue(QStringLiteral("KONTO"));
        QCOMPARE(accounts.first(), findocs_ibanA);
        QCOMPARE(accounts.last(), findocs_ibanB);
        QCOMPARE(QSet<QString>(accounts.begin(), accounts.end()),
                 (QSet<QString>{findocs_ibanA, findocs_ibanB}));
        QCOMPARE(statementsIn(findocs_ibanA), QStringList());
        QCOMPARE(statementsIn(findocs_ibanB).size(), 1);
        QCOMPARE(sheet_.lastSuccess.size(), 1);
        QCOMPARE(sheet_.lastFailure.size(), failure ? 1 : 0);
        if (failure)
            QVERIFY(sheet_.lastFailure.values().first().startsWith(findocs_ibanA + QLatin1Char('/')));
        QVERIFY2(run_.logText().contains(findocs_logLabel(logType)), qPrintable(run_.logText()));
        if (!logged.isEmpty())
            QVERIFY2(run_.logText().contains(logged), qPrintable(run_.logText()));
        ZVNDatesForRequests next(findocs_bank, {}, findocs_contract);
        next.setupFromDatesForRequestIsForEDocuments(false);
        QCOMPARE(next.fromDateForRequestForAccount(findocs_ibanA),
                 now.addSecs(-96000000).toString(QStringLiteral("dd.MM.yyyy")));
    }

    // A bank that delivers camt.053 (none of the family does: the path stays behind its flag): CAMT053GETD
    // for the account, the statement stored as the XML it is under the account its IBAN names, read back to
    // the entries of the sample, then CAMT053CONFIRM before the next account.
    void camt053BehindItsFlag()
    {
        ZV_REQUIRE_SHARED(path, "data/samples/camt053/sepa_file_parser/valid_example_v4.xml");
        binderWithAccounts(true);
        newConnector(false).camt = true;
        QFile sample(path);
        QVERIFY(sample.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(sample.readAll());
        const qsizetype open = text.indexOf(QLatin1String("<IBAN>")) + 6;
        text.replace(open, text.indexOf(QLatin1String("</IBAN>"), open) - open, findocs_ibanA);
        QVERIFY(peer_.setRoutes({functionRoute(
            {}, {{findocs_ibanA, QJsonObject{{QStringLiteral("file"), text}}},
                 {findocs_ibanB, QJsonObject{{QStringLiteral("status"), QStringLiteral("I1002")}}}})}));
        QVERIFY(runAfterLogin());
        QStringList functions;
        for (const zvtest::RecordedRequest& request : peer_.requests())
            functions
                << QUrlQuery(QString::fromLatin1(request.body)).queryItemValue(QStringLiteral("FUNCTION"));
        QCOMPARE(functions, (QStringList{"CAMT053GETD", "CAMT053CONFIRM", "CAMT053GETD", "CAMT053CONFIRM"}));
        const QStringList stored = statementsIn(findocs_ibanA);
        QCOMPARE(stored.size(), 1);
        QVERIFY2(stored.first().endsWith(QLatin1String(".xml")), qPrintable(stored.first()));
        const QStringList entries = zvtest::statementEntries(
            downloadsFolderOf(findocs_ibanA) + QLatin1Char('/') + stored.first(), findocs_bank);
        QVERIFY(entries.size() > 1);
        QCOMPARE(entries, zvtest::statementEntries(path, findocs_bank));
        QVERIFY(statementsIn(findocs_ibanB).isEmpty());
    }
};

ZV_TEST_CLASS(TestFINNOVADownloads)
#include "tst_FINNOVADownloads.moc"
