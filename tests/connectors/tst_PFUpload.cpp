// The PostFinance payment upload against the local peer (tests/peers/pf_upload.py): the form as the bank
// decodes it (seven parts in order, the file under its plain name with the writer's bytes, valid against
// the Swiss schema), every answer of the bank with what the user sees, the success flag, the bank-log type
// and the orders finalised only for "FILE_ACCEPTED"; the private copy of the file gone after every answer;
// two uploads of one day.
#include "ConnectorSheetRecorder.h"
#include "ConnectorsPeerRun.h"
#include "HttpsPeer.h"
#include "PFTestBank.h"
#include "PaymentsUploadFixture.h"
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "foundation/DateHelpers.h"
#include "foundation/Localization.h"
#include "model/MyAccount.h"
#include "paymentfiles/ZVNPain001.h"
#include "paymentfiles/ZVNPaymentsParser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTest>

namespace {

const QString pfupload_session = QStringLiteral("S-4711-geheim-0815");
const QString pfupload_iban = QStringLiteral("CH5609000000123456789");

// The product's connector with a session of its own instead of a login.
class UploadPFBank : public zvtest::PFTestBank
{
public:
    QString session = pfupload_session;

private:
    QString uploadSessionID() const override { return session; }
};

QString pfupload_misc(const char* key)
{
    return localizedMiscString(QString::fromLatin1(key));
}

QString pfupload_uploadPath()
{
    return zvtest::PFTestBank::routePath(QStringLiteral("appl/upload/xmlfile"));
}

} // namespace

class TestPFUpload : public zvtest::PaymentsUploadTest
{
    Q_OBJECT


    std::unique_ptr<UploadPFBank> newConnector()
    {
        auto connector = std::make_unique<UploadPFBank>();
        connector->setConnectorDelegatesManager(&sheet_);
        auto account = MyAccount::create();
        account->setMyIBAN(pfupload_iban);
        account->setMyClearing(QStringLiteral("9000"));
        account->setMyTelebankingContract(QStringLiteral("PF1"));
        connector->setupWithMyAccount(account, false);
        return connector;
    }

    // The upload route answered by pf_upload.py with these keys; "plain" routes answer by the peer's keys.
    bool setUploadRoute(QJsonObject keys)
    {
        keys.insert(QStringLiteral("path"), pfupload_uploadPath());
        keys.insert(QStringLiteral("method"), QStringLiteral("POST"));
        if (!keys.take(QStringLiteral("plain")).toBool())
            keys.insert(QStringLiteral("handler"), QStringLiteral("pf_upload:upload"));
        return peer_.setRoutes(QJsonArray{keys});
    }

    QList<zvtest::RecordedRequest> uploadRequests()
    {
        QList<zvtest::RecordedRequest> found;
        for (const auto& request : peer_.requests())
            if (request.path == pfupload_uploadPath().toLatin1())
                found << request;
        return found;
    }

    // Waits until the connector ended the upload: a result on the pane or the login pane.
    bool waitForOutcome()
    {
        return QTest::qWaitFor(
            [&] {
                return sheet_.called(QStringLiteral("displayPaymentsUploadResultMessageSuccess")) ||
                       sheet_.called(QStringLiteral("goPaneLoginAndPassword"));
            },
            20000);
    }

    QString paneResult() const
    {
        const QString call = QStringLiteral("displayPaymentsUploadResultMessageSuccess:");
        for (const QString& entry : sheet_.calls)
            if (entry.startsWith(call))
                return entry.mid(call.size());
        return QString();
    }

    // The files in the connection's private copy folder.
    static QStringList savedCopies(const ZVNConnector& connector)
    {
        return QDir(connector.privateTemporaryDirectoryPath() + QStringLiteral("/PaymentsUploads"))
            .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    static QByteArray partContent(const zvtest::RecordedRequest& request, const QString& name)
    {
        for (const auto& part : request.parts)
            if (part.name == name)
                return part.content;
        return QByteArray();
    }

private slots:
    void initTestCase()
    {
        setUp(QStringLiteral("9000"), pfupload_iban, QStringLiteral("PF1"), zvtest::PFTestBank::hostNames());
    }

    void cleanupTestCase() { tearDown(); }

    void init() { beginTest(); }

    void cleanup() { endTest(); }

    // The form as the bank decodes it: the seven parts in order, none with a content type of its own, the
    // file under its plain name (no folder, no user name) with the writer's bytes unchanged and valid
    // against the Swiss schema, the day's reference, the session, the fixed fields.
    void formAsTheBankReadsIt()
    {
        ZV_REQUIRE_SHARED(schema, "data/samples/xsd/pain.001.001.03.ch.02.xsd");
        const QByteArray written = orders_.bytes;
        const auto restore = qScopeGuard([this, written] { orders_.bytes = written; });
        QVERIFY(orders_.spellBeneficiaryBeyondAscii());
        QVERIFY(setUploadRoute({{QStringLiteral("session"), pfupload_session}}));
        auto connector = newConnector();
        connector->uploadPaymentsFileImmediately();
        QVERIFY(waitForOutcome());
        QCOMPARE(paneResult(), pfupload_misc("successfullFileUploadMessage") + QStringLiteral("/YES"));

        const QList<zvtest::RecordedRequest> uploads = uploadRequests();
        QCOMPARE(uploads.size(), 1);
        const zvtest::RecordedRequest& upload = uploads.first();
        QCOMPARE(upload.method, QByteArray("POST"));
        QCOMPARE(upload.header("Content-Type"), "multipart/form-data; boundary=" + ZVNConnector::boundary().toLatin1());
        QStringList names;
        for (const auto& part : upload.parts)
            names << part.name;
        QCOMPARE(names, (QStringList{"p_kd_file_name", "p_file_ref", "p_sess_id", "p_file_format", "p_ursprung",
                                     "p_ursprung_vers", "p_sess_exit"}));
        QVERIFY(!upload.body.contains("Content-Type"));
        const QString sentName = upload.parts[0].fileName;
        QCOMPARE(sentName, QFileInfo(orders_.file->fileName()).fileName());
        QVERIFY(!sentName.contains(QLatin1Char('/')));
        QVERIFY(!sentName.contains(QDir::homePath()));
        QCOMPARE(upload.parts[0].content, orders_.bytes);
        QCOMPARE(partContent(upload, QStringLiteral("p_file_ref")), (QStringLiteral("Zolvan ") + todayDottedString()).toUtf8());
        QCOMPARE(partContent(upload, QStringLiteral("p_sess_id")), pfupload_session.toUtf8());
        QCOMPARE(partContent(upload, QStringLiteral("p_file_format")), QByteArray("5"));
        QCOMPARE(partContent(upload, QStringLiteral("p_ursprung")), QByteArray("502"));
        QCOMPARE(partContent(upload, QStringLiteral("p_ursprung_vers")), QByteArray("5.0"));
        QCOMPARE(partContent(upload, QStringLiteral("p_sess_exit")), QByteArray("0"));
        const QByteArray boundary = "--" + ZVNConnector::boundary().toLatin1();
        QVERIFY(upload.body.endsWith(boundary + "--\r\n"));

        const QString problem = zvtest::uploadSchemaProblem(upload.parts[0].content, schema);
        QVERIFY2(problem.isNull(), qPrintable(problem));
    }

    // Every answer: what the user sees (the upload pane's text, or an alert and the login pane), success,
    // the bank-log type, the orders finalised only for "FILE_ACCEPTED". After every answer the private copy
    // is gone, and the session identifier is in no log or alert.
    void answers_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("title");   // the alert's title; null: the result shows on the upload pane
        QTest::addColumn<QString>("text");    // the pane's or alert's text; for an alert, null: no text of the bank
        QTest::addColumn<bool>("checkFirst"); // the text ends with the advice to look in e-banking first
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("logType");
        const QString dta = localizedAlertString(QStringLiteral("89a"));
        const QString transport = QStringLiteral("Pain.001 upload");
        QTest::newRow("accepted") << QJsonObject{} << QString() << pfupload_misc("successfullFileUploadMessage")
                                  << false << true << 5;
        QTest::newRow("refused with a text")
            << QJsonObject{{QStringLiteral("verdict"), QStringLiteral("FILE_REJECTED Formatfehler")}} << QString()
            << pfupload_misc("unSuccessfullFileUploadMessage") << false << false << 6;
        QTest::newRow("accepted in lower case")
            << QJsonObject{{QStringLiteral("verdict"), QStringLiteral("file_accepted")}} << QString()
            << pfupload_misc("unSuccessfullFileUploadMessage") << false << false << 6;
        QTest::newRow("no DATA, no ERROR_NUMB")
            << QJsonObject{{QStringLiteral("noData"), true}, {QStringLiteral("errorNumb"), QJsonValue::Null}} << dta
            << QString() << false << false << 6;
        QTest::newRow("no DATA, ERROR_NUMB and ERROR_MSG")
            << QJsonObject{{QStringLiteral("noData"), true}, {QStringLiteral("errorNumb"), 12},
                           {QStringLiteral("errorMsg"), QStringLiteral("Sitzung abgelaufen")}}
            << dta << QString() << false << false << 6;
        QTest::newRow("an HTML page") << QJsonObject{{QStringLiteral("plain"), true},
                                                     {QStringLiteral("body"), QStringLiteral("<html><h1>Wartung</h1></html>")},
                                                     {QStringLiteral("contentType"), QStringLiteral("text/html")}}
                                      << dta << QString() << false << false << 6;
        QTest::newRow("error number with the bank's text")
            << QJsonObject{{QStringLiteral("errorNumb"), 7},
                           {QStringLiteral("errorMsg"), QStringLiteral("Datei &amp; Auftrag &lt;gesperrt&gt;")}}
            << dta << QStringLiteral("Datei & Auftrag <gesperrt>") << false << false << 6;
        QTest::newRow("error number without text")
            << QJsonObject{{QStringLiteral("errorNumb"), 7}} << dta << QStringLiteral("Error message is missing") << false
            << false << 6;
        QTest::newRow("session the bank does not know")
            << QJsonObject{{QStringLiteral("session"), QStringLiteral("another")}} << dta << QString() << false
            << false << 6;
        QTest::newRow("error status without answer")
            << QJsonObject{{QStringLiteral("plain"), true}, {QStringLiteral("status"), 503}, {QStringLiteral("body"), QString()}}
            << transport << QString() << true << false << 6;
        QTest::newRow("connection lost after sending")
            << QJsonObject{{QStringLiteral("drop"), true}} << transport << QString() << true << false << 6;
        QTest::newRow("time-out after sending")
            << QJsonObject{{QStringLiteral("delay"), 3}} << transport << QString() << true << false << 6;
    }
    void answers()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(bool, checkFirst);
        QFETCH(bool, accepted);
        QFETCH(int, logType);
        QVERIFY(setUploadRoute(answer));
        auto connector = newConnector();
        // Only the row about a silent bank waits less than the product's time-out.
        if (answer.contains(QStringLiteral("delay")))
            connector->timeout = 1.0;
        connector->uploadPaymentsFileImmediately();
        QVERIFY2(waitForOutcome(), qPrintable(sheet_.calls.join(QLatin1Char(' '))));
        QCoreApplication::processEvents();
        // Qt's HTTP layer sends a request again when the server closes the connection without a byte of
        // answer: the count of a lost connection is the transport's, not the connector's.
        if (!answer.contains(QStringLiteral("drop")))
            QCOMPARE(uploadRequests().size(), 1);
        else
            QVERIFY(!uploadRequests().isEmpty());

        if (title.isNull()) {
            QCOMPARE(paneResult(), text + (accepted ? QStringLiteral("/YES") : QStringLiteral("/NO")));
            QVERIFY(!sheet_.called(QStringLiteral("goPaneLoginAndPassword")));
            QVERIFY(sheet_.alerts.isEmpty());
        } else {
            QVERIFY(sheet_.called(QStringLiteral("goPaneLoginAndPassword")));
            QVERIFY(paneResult().isNull());
            QTRY_COMPARE_WITH_TIMEOUT(sheet_.alerts.size(), 1, 5000);
            const auto& alert = sheet_.alerts.first();
            QCOMPARE(alert.title, title);
            if (!text.isNull())
                QCOMPARE(alert.text, text);
            else if (!checkFirst)
                // No message of the bank: none of its texts is shown.
                QVERIFY2(!alert.text.contains(QStringLiteral("Sitzung")) && !alert.text.contains(QStringLiteral("Wartung")),
                         qPrintable(alert.text));
            if (checkFirst) {
                QVERIFY2(alert.text.endsWith(QStringLiteral("\n\n") + pfupload_misc("clxPain001UploadCheckEBankingFirst")),
                         qPrintable(alert.text));
                QVERIFY(alert.text.size() > pfupload_misc("clxPain001UploadCheckEBankingFirst").size() + 2);
            }
        }
        QCOMPARE(connector->paymentsUploadSucceeded(), accepted);
        QCOMPARE(orders_.finalized, accepted ? 1 : 0);
        QTRY_VERIFY_WITH_TIMEOUT(run_.logText().contains(localizedMiscString(QStringLiteral("logType%1").arg(logType))),
                                 5000);
        QVERIFY(run_.logText().contains(localizedMiscString(QStringLiteral("logType30"))));
        QVERIFY(savedCopies(*connector).isEmpty());
        QVERIFY(!run_.logText().contains(pfupload_session));
        for (const auto& alert : sheet_.alerts)
            QVERIFY(!alert.text.contains(pfupload_session));
    }

    // While the file travels its copy lies in the connection's private folder, readable by the user
    // alone, with the writer's bytes; the answer removes it.
    void savedCopyIsPrivateAndGoes()
    {
        QVERIFY(setUploadRoute({{QStringLiteral("delay"), 2}}));
        auto connector = newConnector();
        connector->uploadPaymentsFileImmediately();
        QTRY_COMPARE_WITH_TIMEOUT(savedCopies(*connector).size(), 1, 5000);
        const QString folder = connector->privateTemporaryDirectoryPath();
        const QString copy = folder + QStringLiteral("/PaymentsUploads/") + savedCopies(*connector).first();
        QCOMPARE(QFileInfo(copy).fileName(), QFileInfo(orders_.file->fileName()).fileName());
        QFile file(copy);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), orders_.bytes);
        file.close();
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ReadOther | QFileDevice::WriteOther;
        QCOMPARE(QFileInfo(copy).permissions() & others, QFileDevice::Permissions());
        QCOMPARE(QFile(folder).permissions() & (others | QFileDevice::ExeGroup | QFileDevice::ExeOther),
                 QFileDevice::Permissions());
        QVERIFY(waitForOutcome());
        QCOMPARE(paneResult(), pfupload_misc("successfullFileUploadMessage") + QStringLiteral("/YES"));
        QVERIFY(!QFile::exists(copy));
    }

    // Two uploads of one day with one connection: the same day's reference and the plain name both times,
    // each file complete, each accepted upload finalising its orders.
    void twoUploadsSameDay()
    {
        QVERIFY(setUploadRoute({}));
        auto connector = newConnector();
        for (int round = 1; round <= 2; ++round) {
            sheet_.calls.clear();
            connector->uploadPaymentsFileImmediately();
            QVERIFY(waitForOutcome());
            QCOMPARE(paneResult(), pfupload_misc("successfullFileUploadMessage") + QStringLiteral("/YES"));
            QCOMPARE(orders_.finalized, round);
        }
        const QList<zvtest::RecordedRequest> uploads = uploadRequests();
        QCOMPARE(uploads.size(), 2);
        const QByteArray reference = (QStringLiteral("Zolvan ") + todayDottedString()).toUtf8();
        for (const auto& upload : uploads) {
            QCOMPARE(partContent(upload, QStringLiteral("p_file_ref")), reference);
            QCOMPARE(upload.parts.value(0).fileName, QFileInfo(orders_.file->fileName()).fileName());
            QCOMPARE(upload.parts.value(0).content, orders_.bytes);
        }
        QVERIFY(savedCopies(*connector).isEmpty());
    }

    // Without a file to send nothing goes to the bank: the pane says the upload failed, the orders stay.
    void nothingToSendSendsNothing()
    {
        QVERIFY(setUploadRoute({}));
        const QByteArray written = orders_.bytes;
        const auto restore = qScopeGuard([this, written] { orders_.bytes = written; });
        orders_.bytes.clear();
        auto connector = newConnector();
        connector->uploadPaymentsFileImmediately();
        QVERIFY(waitForOutcome());
        QCOMPARE(paneResult(), pfupload_misc("unSuccessfullFileUploadMessage") + QStringLiteral("/NO"));
        QVERIFY(!connector->paymentsUploadSucceeded());
        QCOMPARE(orders_.finalized, 0);
        QCOMPARE(uploadRequests().size(), 0);
    }
};

ZV_TEST_CLASS(TestPFUpload)
#include "tst_PFUpload.moc"
