// The FINNOVA payments upload against the local peer (tests/peers/finnova_data.py, upload block): the
// multipart body as the bank decodes it (the writer's pain.001 bytes, valid against the Swiss schema), and
// every verdict of the bank with its text on the upload pane, its bank-log entry, the logoff, the
// signature the bank may ask for, the pain.002 report filed in the account's Downloads folder, and the
// orders finalised only when the bank took the file.
#include "ConnectorSheetRecorder.h"
#include "ConnectorsPeerRun.h"
#include "HttpsPeer.h"
#include "PaymentsUploadFixture.h"
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "connectors/finnova/ZVNConnectorFINNOVA.h"
#include "database/ZVNDocumentsManager.h"
#include "foundation/AccountRulesProvider.h"
#include "foundation/DataTreePaths.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"
#include "model/MyAccount.h"
#include "model/kinds/PaymentCH.h"
#include "paymentfiles/ZVNOrdersListSource.h"
#include "paymentfiles/ZVNPain001.h"
#include "paymentfiles/ZVNPaymentsParser.h"
#include "platform/Decimal.h"
#include "rules/AccountRules.h"
#include "statements/iso20022/ZVNPain002Parser.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

namespace {

const QString finupload_host = QStringLiteral("ebanking.finnova-upload.test");
const QString finupload_functionPath = QStringLiteral("/ebanking/extInterface.file");
const QString finupload_iban = QStringLiteral("CH5604835012345678009");
const QString finupload_contract = QStringLiteral("40711");

// The account rules the Downloads tree needs to name an account's folder.
class FinuploadAccountRules : public AccountRulesProvider
{
public:
    bool isSwissIBAN(const QString& text) const override { return ::isSwissIBAN(text); }
};

// A bank of the platform at the peer's host name, counting its logoffs.
class FinuploadBank : public ZVNConnectorFINNOVA
{
public:
    double timeout = 10.0;
    int logoffs = 0;
    using ZVNConnectorFINNOVA::ZVNConnectorFINNOVA;
    QString baseURLString() const override { return QStringLiteral("https://") + finupload_host; }
    double timeoutInterval() const override { return timeout; }
    void logoff() override
    {
        ++logoffs;
        ZVNConnectorFINNOVA::logoff();
    }
};

QString finupload_misc(const char* key)
{
    return localizedMiscString(QString::fromLatin1(key));
}

QByteArray finupload_read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestFINNOVAUpload : public zvtest::PaymentsUploadTest
{
    Q_OBJECT

    FinuploadAccountRules rules_;
    std::unique_ptr<FinuploadBank> connector_;

    static ZVNFINNOVABank bankRow()
    {
        ZVNFINNOVABank row;
        row.code = QStringLiteral("BCN");
        row.bankName = QStringLiteral("BCN");
        row.clearing = QStringLiteral("766");
        return row;
    }

    // A fresh binder with one own account at the bank and one payment to a beneficiary in Zürich, and its
    // pain.001 file.
    void makeBinderAndFile()
    {
        auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
        manager.closeAllDocuments();
        QDir(currentDatabasePath()).removeRecursively();
        QVERIFY(manager.createEmptyDatabase(QStringLiteral("Upload")));
        ZVNData& data = manager.currentDocument()->zvnData();
        data.allMyAccounts().clear();
        makeFileIn(data, QStringLiteral("766"), finupload_iban, finupload_contract);
    }

    FinuploadBank& newConnector()
    {
        connector_ = std::make_unique<FinuploadBank>(bankRow());
        connector_->setConnectorDelegatesManager(&sheet_);
        ZVNData& data = ZVNDocumentsManager::sharedDocumentsManager().currentDocument()->zvnData();
        connector_->setupWithMyAccount(data.allMyAccounts().first(), false);
        return *connector_;
    }

    // The function address answered by tests/peers/finnova_data.py with these keys; "delay" holds back
    // only the upload's own answer.
    static QJsonArray routes(QJsonObject keys)
    {
        keys.insert(QStringLiteral("path"), finupload_functionPath);
        keys.insert(QStringLiteral("method"), QStringLiteral("POST"));
        keys.insert(QStringLiteral("handler"), QStringLiteral("finnova_data:upload"));
        QJsonArray all;
        if (keys.contains(QStringLiteral("delay"))) {
            QJsonObject first = keys;
            first.insert(QStringLiteral("times"), 1);
            all.append(first);
            keys.remove(QStringLiteral("delay"));
        }
        all.append(keys);
        return all;
    }

    // The pane's rich text and flag, once the result is shown.
    QString waitForResult()
    {
        const QString call = QStringLiteral("displayPaymentsUploadResultRichMessageSuccess:");
        if (!QTest::qWaitFor([&] { return sheet_.called(call.chopped(1)); }, 20000))
            return sheet_.calls.join(QLatin1Char(' '));
        QCoreApplication::processEvents();
        for (const QString& entry : sheet_.calls)
            if (entry.startsWith(call))
                return entry.mid(call.size());
        return QString();
    }

    // The requests of one function, as the bank received them.
    QList<zvtest::RecordedRequest> requestsOf(const QString& function)
    {
        QList<zvtest::RecordedRequest> found;
        for (const auto& request : peer_.requests()) {
            const bool multipart = !request.parts.isEmpty() && request.parts.first().content == function.toLatin1();
            bool form = false;
            for (const auto& [name, value] : request.formFields())
                form = form || (name == QLatin1String("FUNCTION") && value == function);
            if (multipart || form)
                found << request;
        }
        return found;
    }

    QStringList signatures()
    {
        QStringList found;
        for (const auto& request : requestsOf(QStringLiteral("DTASIGN")))
            for (const auto& [name, value] : request.formFields())
                if (name == QLatin1String("SIGNATUR"))
                    found << value;
        return found;
    }

    QString downloadsFolder() const { return downloadsFolderPath() + QStringLiteral("/BCN/") + finupload_iban; }

    // Uploads with the peer's answers and checks the verdict as the user and the orders see it: the pane's
    // text (title, then detail; a null detail: only that it ends telling to look in e-banking first), the
    // flag, the orders finalised only on acceptance, one logoff, the bank-log type.
    void uploadAndCheck(const QJsonObject& answer, const QString& title, const QString& detail, bool accepted,
                        int logType)
    {
        QVERIFY(peer_.setRoutes(routes(answer)));
        FinuploadBank& connector = newConnector();
        connector.timeout = answer.contains(QStringLiteral("delay")) ? 1.0 : 10.0;
        connector.uploadPaymentsFileImmediately();
        const QString result = waitForResult();
        QVERIFY2(result.endsWith(accepted ? QStringLiteral("/YES") : QStringLiteral("/NO")), qPrintable(result));
        const QString shown = zvtest::uploadShown(result.section(QLatin1Char('/'), 0, -2));
        if (detail.isNull()) {
            QVERIFY2(shown.startsWith(title + QLatin1Char('\n')), qPrintable(shown));
            QVERIFY2(shown.endsWith(QStringLiteral("\n\n") + finupload_misc("clxPain001UploadCheckEBankingFirst")),
                     qPrintable(shown));
        } else {
            QCOMPARE(shown, detail.isEmpty() ? title : title + QLatin1Char('\n') + detail);
        }
        QCOMPARE(connector.paymentsUploadSucceeded(), accepted);
        QCOMPARE(orders_.finalized, accepted ? 1 : 0);
        QCOMPARE(connector.logoffs, 1);
        QTRY_COMPARE_WITH_TIMEOUT(requestsOf(QStringLiteral("LOGOFF")).size(), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(run_.logText().contains(localizedMiscString(QStringLiteral("logType%1").arg(logType))),
                                 5000);
    }

private slots:
    void initTestCase()
    {
        AccountRulesProvider::install(&rules_);
        ZVNPain001::installAsPain001Writer();
        makeBinderAndFile();
        zvtest::ConnectorsPeerRun::startPeer(peer_, {finupload_host});
    }

    void cleanupTestCase()
    {
        connector_.reset();
        ZVNDocumentsManager::sharedDocumentsManager().closeAllDocuments();
        tearDown();
        AccountRulesProvider::install(nullptr);
    }

    void init()
    {
        beginTest();
        QDir(downloadsFolder()).removeRecursively();
    }

    void cleanup()
    {
        connector_.reset();
        endTest();
    }

    // The body as the bank decodes it (Python's email parser): FUNCTION, BANK, LANGUAGE, CONTRACT and FILE
    // in this order, written line by line as the platform reads them; the FILE part carries the writer's
    // pain.001 bytes unchanged (UTF-8 letters beyond ASCII, not converted to the bank's code page) and
    // the file is valid against the Swiss schema.
    void bodyAsTheBankReadsIt()
    {
        ZV_REQUIRE_SHARED(schema, "data/samples/xsd/pain.001.001.03.ch.02.xsd");
        const QByteArray written = orders_.bytes;
        const auto restore = qScopeGuard([this, written] { orders_.bytes = written; });
        QVERIFY(orders_.spellBeneficiaryBeyondAscii());
        uploadAndCheck({}, finupload_misc("successfullPain001UploadTitle"), finupload_misc("FINNOVADtaResultTitleNoMessage"),
                       true, 5);
        if (QTest::currentTestFailed())
            return;

        const QList<zvtest::RecordedRequest> uploads = requestsOf(QStringLiteral("SENDPAIN001"));
        QCOMPARE(uploads.size(), 1);
        const zvtest::RecordedRequest& upload = uploads.first();
        QCOMPARE(upload.method, QByteArray("POST"));
        QCOMPARE(upload.path, finupload_functionPath.toLatin1());
        const QByteArray boundary = ZVNConnector::boundary().toLatin1();
        QCOMPARE(upload.header("Content-Type"), "multipart/form-data; boundary=" + boundary);
        QStringList names;
        for (const auto& part : upload.parts)
            names << part.name;
        QCOMPARE(names, (QStringList{"FUNCTION", "BANK", "LANGUAGE", "CONTRACT", "FILE"}));
        QCOMPARE(upload.parts[4].fileName, orders_.file->fileName());
        QCOMPARE(upload.parts[4].contentType, QStringLiteral("application/octet-stream"));
        QCOMPARE(upload.parts[4].content, orders_.bytes);

        // The lines of the form, each ended by CR LF.
        const QByteArray line = "--" + boundary + "\r\n";
        const auto field = [&](const char* name, const QByteArray& value) {
            return line + "Content-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
        };
        const QByteArray expected = field("FUNCTION", "SENDPAIN001") + field("BANK", "BCN") +
                                    field("LANGUAGE", connector_->language().toLatin1()) +
                                    field("CONTRACT", finupload_contract.toLatin1()) + line +
                                    "Content-Disposition: form-data; name=\"FILE\"; filename=\"" +
                                    orders_.file->fileName().toUtf8() +
                                    "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + orders_.bytes + "\r\n--" +
                                    boundary + "--\r\n";
        QCOMPARE(upload.body, expected);

        const QString problem = zvtest::uploadSchemaProblem(upload.parts[4].content, schema);
        QVERIFY2(problem.isNull(), qPrintable(problem));
    }

    // Every verdict of the bank without a report: success only on I0000 and I1002 (and on I0000 to the
    // signature the bank asked for with I0001); a refusal keeps the orders; a status this connector does
    // not know, an error page or silence keeps them and says to look in e-banking first.
    void answers_data()
    {
        QTest::addColumn<QJsonObject>("answer"); // the route's keys for finnova_data:upload
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("detail"); // null: the failure's text, then "look in e-banking first"
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("logType");
        QTest::addColumn<QStringList>("signatures");
        const QString ok = finupload_misc("successfullPain001UploadTitle");
        const QString refused = finupload_misc("unsuccessfullPain001UploadTitle");
        const QString awaiting = finupload_misc("FINNOVAPain001AwaitingSignature");
        const QString checkFirst = finupload_misc("clxPain001UploadCheckEBankingFirst");
        const QString noMessage = finupload_misc("FINNOVADtaResultTitleNoMessage");
        const auto tags = [](const QJsonObject& answer, const QJsonObject& sign = {}) {
            QJsonObject keys{{QStringLiteral("answer"), answer}};
            if (!sign.isEmpty())
                keys.insert(QStringLiteral("sign"), sign);
            return keys;
        };
        const QString errorTitle = finupload_misc("FINNOVADtaResultTitleError") + QLatin1Char('\n');
        QTest::newRow("I1002 with the bank's information")
            << tags({{"STATUS", "I1002"}, {"INFO_MSG", "Datei bereits übermittelt"}}) << ok
            << finupload_misc("FINNOVADtaResultTitleInfo") + QStringLiteral("\nDatei bereits übermittelt") << true << 5
            << QStringList();
        QTest::newRow("E0004 with refused payments")
            << tags({{"STATUS", "E0004"},
                     {"ERR_MSG", "Zahlungen <b>abgelehnt</b> & zurück"},
                     {"ERRZLGLIST", "1;IBAN ungültig\n\n3;Betrag fehlt\nohne Nummer"}})
            << refused
            << errorTitle + QStringLiteral("Zahlungen <b>abgelehnt</b> & zurück\n\n") +
                   finupload_misc("FINNOVADtaResultTitleStatus") + QStringLiteral("\n1: IBAN ungültig\n3: Betrag fehlt")
            << false << 8 << QStringList();
        QTest::newRow("E0001") << tags({{"STATUS", "E0001"}}) << refused << noMessage << false << 6 << QStringList();
        QTest::newRow("unknown status E0002")
            << tags({{"STATUS", "E0002"}}) << finupload_misc("FINNOVAPain001UploadUnknownStatus").arg(QStringLiteral("E0002"))
            << checkFirst << false << 5 << QStringList();
        QTest::newRow("an HTML page")
            << QJsonObject{{QStringLiteral("page"), QStringLiteral("<html><body><h1>Wartung</h1></body></html>")}}
            << finupload_misc("unsuccessfullPain001UploadParsingError") << checkFirst << false << 5 << QStringList();
        QTest::newRow("silence") << QJsonObject{{QStringLiteral("delay"), 3}}
                                 << finupload_misc("unsuccessfullPain001UploadUnknownPayments") << QString() << false << 5
                                 << QStringList();
        QTest::newRow("I0001, signature accepted")
            << tags({{"STATUS", "I0001"}}, {{"STATUS", "I0000"}}) << ok << noMessage << true << 5 << QStringList{"?"};
        QTest::newRow("I0001, signature refused")
            << tags({{"STATUS", "I0001"}}, {{"STATUS", "E0001"}, {"ERR_MSG", "Unterschrift fehlt"}}) << awaiting
            << errorTitle + QStringLiteral("Unterschrift fehlt") << false << 6 << QStringList{"?"};
        QTest::newRow("I0001, signature answered I1002")
            << tags({{"STATUS", "I0001"}}, {{"STATUS", "I1002"}}) << awaiting << noMessage << false << 5
            << QStringList{"?"};
    }
    void answers()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(QString, title);
        QFETCH(QString, detail);
        QFETCH(bool, accepted);
        QFETCH(int, logType);
        QFETCH(QStringList, signatures);
        uploadAndCheck(answer, title, detail, accepted, logType);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(this->signatures(), signatures);
        QCOMPARE(requestsOf(QStringLiteral("SENDPAIN001")).size(), 1);
    }

    // An upload that cannot be made as the bank must read it is not sent at all: no file to send, or a
    // contract the bank's code page cannot write (it would reach the bank altered). The pane says so and
    // the orders stay current.
    void nothingSent_data()
    {
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<QString>("contract");
        QTest::newRow("no payments file") << false << finupload_contract;
        QTest::newRow("contract beyond the code page") << true << QStringLiteral("Ł40711");
    }
    void nothingSent()
    {
        QFETCH(bool, withFile);
        QFETCH(QString, contract);
        QVERIFY(peer_.setRoutes(routes({})));
        const QByteArray written = orders_.bytes;
        const auto restore = qScopeGuard([this, written] { orders_.bytes = written; });
        if (!withFile)
            orders_.bytes.clear();
        FinuploadBank& connector = newConnector();
        auto account = MyAccount::create();
        account->setMyIBAN(finupload_iban);
        account->setMyTelebankingContract(contract);
        connector.setMyAccount(account);
        connector.uploadPaymentsFileImmediately();
        const QString result = waitForResult();
        QVERIFY2(result.endsWith(QStringLiteral("/NO")), qPrintable(result));
        QVERIFY(zvtest::uploadShown(result).startsWith(finupload_misc("unsuccessfullPain001UploadTitle")));
        QCOMPARE(orders_.finalized, 0);
        QVERIFY(!connector.paymentsUploadSucceeded());
        QCoreApplication::processEvents();
        QCOMPARE(requestsOf(QStringLiteral("SENDPAIN001")).size(), 0);
        QCOMPARE(peer_.requests().size(), 0);
    }

    // A pain.002 report in the answer's FILE: its last group status decides (a rejected file is refused
    // under I0000), its sentence is the title, and the report is filed in the account's Downloads folder,
    // where the status reader finds what it says.
    void pain002Verdicts_data()
    {
        QTest::addColumn<QString>("groupStatus"); // the last GrpSts of the sample's copy
        QTest::addColumn<QString>("refusedList"); // ERRZLGLIST
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("ACTC") << QStringLiteral("ACTC") << QString()
                              << finupload_misc("FINNOVAPain001TechnicallyAcceptedAndBeingProcessed") << QString() << true;
        QTest::newRow("PART with refused payments")
            << QStringLiteral("PART") << QStringLiteral("2;Konto saldiert")
            << finupload_misc("FINNOVAPain001PartiallyAcceptedAndBeingProcessed")
            << finupload_misc("FINNOVADtaResultTitleStatus") + QStringLiteral("\n2: Konto saldiert") << true;
        QTest::newRow("RJCT under I0000") << QStringLiteral("RJCT") << QString()
                                          << finupload_misc("FINNOVAPain001RejectedAndBeingProcessed") << QString()
                                          << false;
    }
    void pain002Verdicts()
    {
        QFETCH(QString, groupStatus);
        QFETCH(QString, refusedList);
        QFETCH(QString, title);
        QFETCH(QString, detail);
        QFETCH(bool, accepted);
        ZV_REQUIRE_SHARED(sample, "data/samples/pain002/sepa_file_parser/valid_example_001.03.xml");
        QString report = QString::fromUtf8(finupload_read(sample));
        QVERIFY(report.contains(QLatin1String("<GrpSts>ACTC</GrpSts>")));
        report.replace(QLatin1String("<GrpSts>ACTC</GrpSts>"), QStringLiteral("<GrpSts>%1</GrpSts>").arg(groupStatus));
        QJsonObject tags{{QStringLiteral("STATUS"), QStringLiteral("I0000")}, {QStringLiteral("FILE"), report}};
        if (!refusedList.isEmpty())
            tags.insert(QStringLiteral("ERRZLGLIST"), refusedList);
        uploadAndCheck({{QStringLiteral("answer"), tags}}, title, detail.isNull() ? QStringLiteral("") : detail, accepted, 5);
        if (QTest::currentTestFailed())
            return;

        const QStringList filed = QDir(downloadsFolder()).entryList(QDir::Files);
        QVERIFY2(filed.size() == 1, qPrintable(run_.logText()));
        const QString path = downloadsFolder() + QLatin1Char('/') + filed.first();
        QCOMPARE(finupload_read(path), report.toUtf8());
        ZVNPain002Parser reader(ZVNISO20022Parser::Source::xmlFilePath(path, QStringLiteral("BCN")));
        QVERIFY(reader.parse());
        QString msgId;
        QVariantList reasons;
        QCOMPARE(reader.levelA_Status_GetOrnglLevelA_IDGetReasonCodesAndInfosGetError(&msgId, &reasons),
                 ZVNPain002Parser::painStatusForString(groupStatus));
    }
};

ZV_TEST_CLASS(TestFINNOVAUpload)
#include "tst_FINNOVAUpload.moc"
