#include "HttpsPeer.h"
#include "TestMain.h"
#include "foundation/Localization.h"
#include "foundation/ServiceHosts.h"
#include "platform/HttpSession.h"
#include "rules/ZVNIBANConverter.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QtConcurrent>
#include <optional>

Q_DECLARE_METATYPE(ZVNIBANConverter::Outcome)

namespace {

const QString account = QStringLiteral("1162385295");
const QString swissIban = QStringLiteral("CH9300762011623852957");

QByteArray successBody(int statusCode = 100,
                       const QString& iban = QStringLiteral("CH93 0076 2011 6238 5295 7"))
{
    const QJsonObject address{{QStringLiteral("Street"), QStringLiteral("Bahnhofstrasse")},
                              {QStringLiteral("BuildingNumber"), QStringLiteral("12a")},
                              {QStringLiteral("Zip"), QStringLiteral("8001")},
                              {QStringLiteral("Town"), QStringLiteral("Zürich")},
                              {QStringLiteral("CountryCode"), QStringLiteral("CH")}};
    const QJsonObject branch{{QStringLiteral("Bic"), QStringLiteral("POFICHBEXXX")},
                             {QStringLiteral("Iid"), 762},
                             {QStringLiteral("ShortName"), QStringLiteral("Example Bank")},
                             {QStringLiteral("Address"), address}};
    return QJsonDocument(QJsonObject{{QStringLiteral("StatusCode"), statusCode},
                                     {QStringLiteral("StatusMessage"), QStringLiteral("IBAN converted")},
                                     {QStringLiteral("Iban"), iban},
                                     {QStringLiteral("BankBranch"), branch}})
        .toJson(QJsonDocument::Compact);
}

QString couldNotConvert()
{
    return localizedMiscString(QStringLiteral("couldNotConvertIbanWithSixTool"));
}

} // namespace

class TestIbanConverter : public QObject
{
    Q_OBJECT

    zvtest::HttpsPeer peer_;
    zvtest::HttpsPeer otherPeer_; // its certificate comes from another authority
    std::unique_ptr<HttpSession> session_;

    ZVNIBANConverter::Service service(const QString& basePath = QStringLiteral("/")) const
    {
        return {session_.get(), peer_.url(basePath)};
    }

    QString servicePath(const QString& accountSegment, const QString& clearingSegment) const
    {
        return QStringLiteral("/pay/v1/bank-info/iban/") + accountSegment + u'/' + clearingSegment;
    }

    bool answer(const QString& path, const QByteArray& body, int status = 200)
    {
        return peer_.setRoutes(
            QJsonArray{QJsonObject{{QStringLiteral("path"), path},
                                   {QStringLiteral("status"), status},
                                   {QStringLiteral("body"), QString::fromUtf8(body)},
                                   {QStringLiteral("contentType"), QStringLiteral("application/json")}}});
    }

    // The asynchronous look-up, waited for (bounded); checks that the completion comes later, on this thread.
    ZVNIBANConverter::Answer lookUp(const QString& accountNumber, const QString& clearing,
                                    const ZVNIBANConverter::Service& where)
    {
        auto result = std::make_shared<std::optional<ZVNIBANConverter::Answer>>();
        QThread* caller = QThread::currentThread();
        ZVNIBANConverter::lookUp(
            accountNumber, clearing,
            [result, caller](const ZVNIBANConverter::Answer& answer) {
                if (QThread::currentThread() != caller)
                    qFatal("completion on another thread");
                *result = answer;
            },
            where);
        if (result->has_value())
            qFatal("completion inside the call");
        QElapsedTimer waited;
        waited.start();
        while (!result->has_value() && waited.elapsed() < 20000)
            QTest::qWait(10);
        return result->value_or(ZVNIBANConverter::Answer{});
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(peer_.start(), qPrintable(peer_.errorString()));
        QVERIFY2(otherPeer_.start(), qPrintable(otherPeer_.errorString()));
        session_ = std::make_unique<HttpSession>();
        session_->addCertificateAuthority(peer_.certificateAuthority());
        session_->setIdleTimeoutMs(10000);
        session_->setOverallTimeoutMs(20000);
        QVERIFY(couldNotConvert() != QStringLiteral("couldNotConvertIbanWithSixTool"));
    }

    void init() { QVERIFY(peer_.clearRequests()); }

    void cleanupTestCase()
    {
        session_.reset();
        peer_.stop();
        otherPeer_.stop();
    }

    void accountAndClearingCannotChangeTheRequest_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("clearing");
        QTest::addColumn<QString>("expectedPath"); // null: nothing is sent
        QTest::newRow("plain") << account << "762" << servicePath(account, "762");
        QTest::newRow("slash and dots") << "12/../../admin"
                                        << "762" << servicePath("12%2F..%2F..%2Fadmin", "762");
        QTest::newRow("query and fragment") << "123?x=1#f"
                                            << "762" << servicePath("123%3Fx%3D1%23f", "762");
        QTest::newRow("spaces and percent") << "12 34%2F"
                                            << "7 62" << servicePath("12%2034%252F", "7%2062");
        QTest::newRow("clearing with a slash")
            << account << "762/extra" << servicePath(account, "762%2Fextra");
        // A Swiss IBAN brings its own institution identifier, whatever clearing was given.
        QTest::newRow("Swiss IBAN as account")
            << "CH93 0076 2011 6238 5295 7"
            << "9000" << servicePath("CH93%200076%202011%206238%205295%207", "762");
        QTest::newRow("dot-dot account") << ".."
                                         << "762" << QString();
        QTest::newRow("empty account") << ""
                                       << "762" << QString();
        QTest::newRow("empty clearing") << account << "" << QString();
        QTest::newRow("null account") << QString() << "762" << QString();
    }

    void accountAndClearingCannotChangeTheRequest()
    {
        QFETCH(QString, account);
        QFETCH(QString, clearing);
        QFETCH(QString, expectedPath);
        QVERIFY(peer_.setRoutes(QJsonArray()));
        const ZVNIBANConverter::Answer answer = lookUp(account, clearing, service());
        QCOMPARE(answer.outcome, ZVNIBANConverter::Outcome::Failed);
        QCOMPARE(answer.statusMessage, couldNotConvert());
        const auto sent = peer_.requests();
        if (expectedPath.isNull()) {
            QVERIFY(sent.isEmpty());
            return;
        }
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, QByteArray("GET"));
        QCOMPARE(QString::fromLatin1(sent.first().path), expectedPath);
        QVERIFY(sent.first().body.isEmpty());
        QVERIFY(sent.first().header("authorization").isNull());
    }

    void answers_data()
    {
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<ZVNIBANConverter::Outcome>("outcome");
        QTest::addColumn<QString>("message");
        using Outcome = ZVNIBANConverter::Outcome;
        const QByteArray refused =
            QJsonDocument(QJsonObject{{QStringLiteral("StatusCode"), 103},
                                      {QStringLiteral("StatusMessage"), QStringLiteral("Account unknown")}})
                .toJson();
        QTest::newRow("100") << 200 << successBody(100) << Outcome::Found << "IBAN converted";
        QTest::newRow("101") << 200 << successBody(101) << Outcome::Found << "IBAN converted";
        QTest::newRow("102") << 200 << successBody(102) << Outcome::Found << "IBAN converted";
        QTest::newRow("lower-case IBAN") << 200 << successBody(100, QStringLiteral("ch9300762011623852957"))
                                         << Outcome::Found << "IBAN converted";
        QTest::newRow("103 is a refusal") << 200 << refused << Outcome::Refused << "Account unknown";
        QTest::newRow("99 is a refusal") << 200 << successBody(99) << Outcome::Refused << "IBAN converted";
        QTest::newRow("refusal without message")
            << 200 << QByteArray("{\"StatusCode\": 200}") << Outcome::Refused << couldNotConvert();
        QTest::newRow("IBAN of another country")
            << 200 << successBody(100, QStringLiteral("DE89370400440532013000")) << Outcome::Failed
            << couldNotConvert();
        QTest::newRow("IBAN with wrong check digits")
            << 200 << successBody(100, QStringLiteral("CH9400762011623852957")) << Outcome::Failed
            << couldNotConvert();
        QTest::newRow("IBAN missing")
            << 200 << QByteArray("{\"StatusCode\": 100}") << Outcome::Failed << couldNotConvert();
        QTest::newRow("status code as text")
            << 200 << QByteArray("{\"StatusCode\": \"100\", \"Iban\": \"CH9300762011623852957\"}")
            << Outcome::Failed << couldNotConvert();
        QTest::newRow("not JSON") << 200 << QByteArray("<html>busy</html>") << Outcome::Failed
                                  << couldNotConvert();
        QTest::newRow("JSON array") << 200 << QByteArray("[100]") << Outcome::Failed << couldNotConvert();
        QTest::newRow("empty") << 200 << QByteArray() << Outcome::Failed << couldNotConvert();
        QTest::newRow("server error") << 500 << successBody(100) << Outcome::Failed << couldNotConvert();
        QTest::newRow("not found") << 404 << refused << Outcome::Failed << couldNotConvert();
    }

    void answers()
    {
        QFETCH(int, httpStatus);
        QFETCH(QByteArray, body);
        QFETCH(ZVNIBANConverter::Outcome, outcome);
        QFETCH(QString, message);
        QVERIFY(answer(servicePath(account, QStringLiteral("762")), body, httpStatus));
        const ZVNIBANConverter::Answer result = lookUp(account, QStringLiteral("762"), service());
        QCOMPARE(result.outcome, outcome);
        QCOMPARE(result.statusMessage, message);
        QCOMPARE(result.iban.isEmpty(), outcome != ZVNIBANConverter::Outcome::Found);
        if (result.found())
            QCOMPARE(ZVNIBANConverter::normalizedIBAN(result.iban), swissIban);
    }

    void blockingLookUpFillsTheOutParameters()
    {
        QVERIFY(answer(servicePath(account, QStringLiteral("762")), successBody()));
        const ZVNIBANConverter::Service where = service();
        struct Values
        {
            bool found = false;
            QString iban, clearing, bic, name, street, number, zip, city, country, message;
        };
        QFuture<Values> future = QtConcurrent::run([where] {
            Values v;
            v.found = ZVNIBANConverter::
                foundForAccountClearingGetIbanGetClearingGetBICGetBankNameGetBankStreetGetBankStreetNumberGetBankZipGetBankCityGetBankCountryISOGetStatusMessage(
                    account, QStringLiteral("762"), &v.iban, &v.clearing, &v.bic, &v.name, &v.street,
                    &v.number, &v.zip, &v.city, &v.country, &v.message, where);
            return v;
        });
        QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 20000);
        const Values v = future.result();
        QVERIFY(v.found);
        QCOMPARE(v.iban, QStringLiteral("CH93 0076 2011 6238 5295 7"));
        QCOMPARE(v.clearing, QStringLiteral("762"));
        QCOMPARE(v.bic, QStringLiteral("POFICHBEXXX"));
        QCOMPARE(v.name, QStringLiteral("Example Bank"));
        QCOMPARE(v.street, QStringLiteral("Bahnhofstrasse"));
        QCOMPARE(v.number, QStringLiteral("12a"));
        QCOMPARE(v.zip, QStringLiteral("8001"));
        QCOMPARE(v.city, QStringLiteral("Zürich"));
        QCOMPARE(v.country, QStringLiteral("CH"));
        QCOMPARE(v.message, QStringLiteral("IBAN converted"));

        // A refusal sets only the message; the other out-parameters keep what they held.
        QVERIFY(answer(servicePath(account, QStringLiteral("762")),
                       "{\"StatusCode\": 103, \"StatusMessage\": \"Account unknown\"}"));
        QFuture<Values> refused = QtConcurrent::run([where] {
            Values v;
            v.iban = QStringLiteral("kept");
            v.found = ZVNIBANConverter::
                foundForAccountClearingGetIbanGetClearingGetBICGetBankNameGetBankStreetGetBankStreetNumberGetBankZipGetBankCityGetBankCountryISOGetStatusMessage(
                    account, QStringLiteral("762"), &v.iban, nullptr, nullptr, nullptr, nullptr, nullptr,
                    nullptr, nullptr, nullptr, &v.message, where);
            return v;
        });
        QTRY_VERIFY_WITH_TIMEOUT(refused.isFinished(), 20000);
        QVERIFY(!refused.result().found);
        QCOMPARE(refused.result().iban, QStringLiteral("kept"));
        QCOMPARE(refused.result().message, QStringLiteral("Account unknown"));
    }

    void sixIBAN()
    {
        QVERIFY(answer(servicePath(account, QStringLiteral("762")),
                       successBody(100, QStringLiteral("ch93 0076 2011 6238 5295 7"))));
        const ZVNIBANConverter::Service where = service();
        QFuture<QStringList> future = QtConcurrent::run([where] {
            return QStringList{
                ZVNIBANConverter::sixIBANForAccountClearing(account, QStringLiteral("762"), where),
                // Already a Swiss IBAN: back as given, spaces and all, without asking.
                ZVNIBANConverter::sixIBANForAccountClearing(QStringLiteral("CH93 0076 2011 6238 5295 7"),
                                                            QStringLiteral("1"), where),
                ZVNIBANConverter::sixIBANForAccountClearing(account, QString(), where)};
        });
        QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 20000);
        const QStringList results = future.result();
        QCOMPARE(results.at(0), swissIban);
        QCOMPARE(results.at(1), QStringLiteral("CH93 0076 2011 6238 5295 7"));
        QVERIFY(results.at(2).isNull());
        QCOMPARE(peer_.requests().size(), 1);

        // The same through the asynchronous form.
        std::optional<QString> iban;
        ZVNIBANConverter::sixIBANForAccountClearing(
            account, QStringLiteral("762"), [&iban](const QString& found) { iban = found; }, where);
        QVERIFY(!iban);
        QTRY_VERIFY_WITH_TIMEOUT(iban.has_value(), 20000);
        QCOMPARE(*iban, swissIban);
    }

    void timeOut()
    {
        QJsonObject slow{{QStringLiteral("path"), servicePath(account, QStringLiteral("762"))},
                         {QStringLiteral("delay"), 3},
                         {QStringLiteral("body"), QString::fromUtf8(successBody())}};
        QVERIFY(peer_.setRoutes(QJsonArray{slow}));
        HttpSession impatient;
        impatient.addCertificateAuthority(peer_.certificateAuthority());
        impatient.setIdleTimeoutMs(300);
        impatient.setOverallTimeoutMs(1000);
        QElapsedTimer elapsed;
        elapsed.start();
        const ZVNIBANConverter::Answer result =
            lookUp(account, QStringLiteral("762"), {&impatient, peer_.url(QStringLiteral("/"))});
        QCOMPARE(result.outcome, ZVNIBANConverter::Outcome::Failed);
        QCOMPARE(result.statusMessage, couldNotConvert());
        QVERIFY2(elapsed.elapsed() < 2500, qPrintable(QString::number(elapsed.elapsed())));
        // The look-ups of this class are bounded even without a session of the caller's.
        QVERIFY(ZVNIBANConverter::overallTimeoutMs > 0 && ZVNIBANConverter::overallTimeoutMs <= 60000);
    }

    void certificateOfAnotherAuthorityFails_data()
    {
        QTest::addColumn<bool>("ownSession");
        QTest::newRow("session trusting another authority") << false;
        QTest::newRow("session made for the look-up") << true;
    }

    void certificateOfAnotherAuthorityFails()
    {
        QFETCH(bool, ownSession);
        const QByteArray body = successBody();
        const QJsonArray routes{
            QJsonObject{{QStringLiteral("path"), servicePath(account, QStringLiteral("762"))},
                        {QStringLiteral("body"), QString::fromUtf8(body)}}};
        QVERIFY(otherPeer_.setRoutes(routes));
        QVERIFY(otherPeer_.clearRequests());
        // The shared session trusts peer_'s authority only; a session made here trusts only the system's.
        const ZVNIBANConverter::Service where{ownSession ? nullptr : session_.get(),
                                              otherPeer_.url(QStringLiteral("/"))};
        const ZVNIBANConverter::Answer result = lookUp(account, QStringLiteral("762"), where);
        QCOMPARE(result.outcome, ZVNIBANConverter::Outcome::Failed);
        QVERIFY(result.iban.isEmpty());
        QVERIFY(otherPeer_.requests().isEmpty());
    }

    void passingFailureIsNotRemembered()
    {
        const QString path = servicePath(account, QStringLiteral("762"));
        const QJsonArray routes{QJsonObject{{QStringLiteral("path"), path},
                                            {QStringLiteral("times"), 1},
                                            {QStringLiteral("status"), 503}},
                                QJsonObject{{QStringLiteral("path"), path},
                                            {QStringLiteral("body"), QString::fromUtf8(successBody())}}};
        QVERIFY(peer_.setRoutes(routes));
        const ZVNIBANConverter::Answer first = lookUp(account, QStringLiteral("762"), service());
        QCOMPARE(first.outcome, ZVNIBANConverter::Outcome::Failed);
        QVERIFY(first.outcome != ZVNIBANConverter::Outcome::Refused);
        const ZVNIBANConverter::Answer second = lookUp(account, QStringLiteral("762"), service());
        QCOMPARE(second.outcome, ZVNIBANConverter::Outcome::Found);
        QCOMPARE(peer_.requests().size(), 2);
    }

    void configuredBaseAddressIsUsed()
    {
        QString error;
        ServiceHosts hosts = ServiceHosts::load();
        QVERIFY2(hosts.setAddress(ServiceHosts::bankInformationServiceKey(),
                                  peer_.url(QStringLiteral("/svc")), &error),
                 qPrintable(error));
        QVERIFY2(hosts.save(&error), qPrintable(error));
        QVERIFY(answer(QStringLiteral("/svc") + servicePath(account, QStringLiteral("762")), successBody()));
        const ZVNIBANConverter::Answer result =
            lookUp(account, QStringLiteral("762"), {session_.get(), QUrl()});
        QCOMPARE(result.outcome, ZVNIBANConverter::Outcome::Found);
        QCOMPARE(result.bic, QStringLiteral("POFICHBEXXX"));
    }

    void blockingLookUpOnTheMainThreadIsRefused()
    {
#ifdef QT_NO_DEBUG
        QVERIFY(answer(servicePath(account, QStringLiteral("762")), successBody()));
        QVERIFY(
            ZVNIBANConverter::sixIBANForAccountClearing(account, QStringLiteral("762"), service()).isNull());
        QVERIFY(peer_.requests().isEmpty());
#else
        QSKIP("a debug build stops at the assertion instead");
#endif
    }
};

ZV_TEST_CLASS(TestIbanConverter)
#include "tst_IbanConverter.moc"
