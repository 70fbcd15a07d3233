// The bank-information look-up of the beneficiaries manager against a local HTTPS peer: what is sent (and
// what is never sent), which answers count, and that a refused answer leaves the stored beneficiary as it
// was with a reason to show.
#include "HttpsPeer.h"
#include "PanesTestSupport.h"
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNBankInfoClient.h"
#include "panes/ZVNBeneficiariesManager.h"
#include "platform/HttpSession.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace panestest;

namespace {

// Runs the look-up client over a real session against a peer on this machine and judges it by the
// result handed back and by the requests the peer logged. One peer and one session, made in
// initTestCase, serve all the tests. Before a look-up a test calls answerWith, which sets the
// route and empties the log; then it asks through lookUp or through the manager. The path below is
// the one address given an answer and the one the logged requests are compared with.
const QString kLookUpPath = QStringLiteral("/pay/v1/bank-info/iban/16238529.57/762");

// The status here is the StatusCode inside the body, separate from the HTTP status given to
// answerWith. StatusMessage stays "OK" whatever the code, so a refused code is refused for its
// number.
QJsonObject lookUpAnswer(const QJsonValue& iban, const QJsonValue& bic, const QJsonValue& status = 100)
{
    return QJsonObject{{QStringLiteral("StatusCode"), status},
                       {QStringLiteral("StatusMessage"), QStringLiteral("OK")},
                       {QStringLiteral("Iban"), iban},
                       {QStringLiteral("BankBranch"),
                        QJsonObject{{QStringLiteral("Bic"), bic},
                                    {QStringLiteral("Iid"), 762},
                                    {QStringLiteral("ShortName"), QStringLiteral("BEKB / BCBE")},
                                    {QStringLiteral("Address"),
                                     QJsonObject{{QStringLiteral("Street"), QStringLiteral("Bundesplatz")},
                                                 {QStringLiteral("BuildingNumber"), QStringLiteral("8")},
                                                 {QStringLiteral("Zip"), QStringLiteral("3011")},
                                                 {QStringLiteral("Town"), QStringLiteral("Bern")},
                                                 {QStringLiteral("CountryCode"), QStringLiteral("CH")}}}}}};
}

QString lookUpJson(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

class BankInfoLookUp : public QObject
{
    Q_OBJECT

private:
    // Declared before the session, so it is destroyed after it: the peer outlives the connections
    // made to it.
    zvtest::HttpsPeer peer_;
    std::unique_ptr<HttpSession> session_;

    // The client gets a bare pointer; this class keeps the session, which is null until
    // initTestCase has run. The base address is just the root, so the rest of the path is the
    // client's own work.
    ZVNBankInfoClient client() const
    {
        return ZVNBankInfoClient(session_.get(), peer_.url(QStringLiteral("/")));
    }

    // Turns the callback into a plain return value by running the event loop until the answer is
    // in, for at most 20 seconds.
    ZVNBankInfoClient::Result lookUp(const QString& account, const QString& clearing)
    {
        ZVNBankInfoClient::Result result;
        bool done = false;
        // The client is a temporary, gone at the end of this statement and so before the wait
        // starts; a pending look-up has to finish without it.
        client().lookUp(account, clearing, [&](const ZVNBankInfoClient::Result& answer) {
            result = answer;
            done = true;
        });
        // An answer given before lookUp returns, as a refusal of the input may be, has already set
        // the flag and ends the wait at once.
        if (!QTest::qWaitFor([&] { return done; }, 20000))
            result.reason = QStringLiteral("no completion");
        return result;
    }

    // Clearing the log last means that requests() afterwards holds only what the next look-up
    // sent. The body goes out as raw text labelled as JSON, which lets a row send something that
    // isn't JSON. False if either step fails, so callers wrap it in QVERIFY.
    bool answerWith(int status, const QString& body)
    {
        return peer_.setRoutes(QJsonArray{
                   QJsonObject{{QStringLiteral("path"), kLookUpPath},
                               {QStringLiteral("status"), status},
                               {QStringLiteral("body"), body},
                               {QStringLiteral("contentType"), QStringLiteral("application/json")}}}) &&
               peer_.clearRequests();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(peer_.start(), qPrintable(peer_.errorString()));
        session_ = std::make_unique<HttpSession>();
        // The peer's certificate comes from its own authority, which the session must know before
        // the first request or the TLS handshake fails.
        session_->addCertificateAuthority(peer_.certificateAuthority());
    }

    // Nothing that could change the address asked ever leaves: such input is refused before sending.
    void hostileInputIsNeverSent_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("clearing");
        QTest::newRow("parent folder") << "../../admin"
                                       << "762";
        QTest::newRow("query") << "1234?x=1"
                               << "762";
        QTest::newRow("fragment") << "1234#top"
                                  << "762";
        QTest::newRow("slash") << "12/34"
                               << "762";
        QTest::newRow("percent") << "12%2F34"
                                 << "762";
        // Plain digits throughout, so only the length of 35 can be the ground for refusal.
        QTest::newRow("over-long account") << QString(35, QLatin1Char('1')) << "762";
        QTest::newRow("clearing with letters") << "16238529.57"
                                               << "76a";
        // Six digits are refused here, while the five of "00762" are accepted in the answers test.
        QTest::newRow("clearing too long") << "16238529.57"
                                           << "123456";
        QTest::newRow("no clearing") << "16238529.57"
                                     << "";
        QTest::newRow("no account") << ""
                                    << "762";
    }
    void hostileInputIsNeverSent()
    {
        QFETCH(QString, account);
        QFETCH(QString, clearing);
        QVERIFY(answerWith(200, lookUpJson(lookUpAnswer("CH9300762011623852957", "KBBECH22XXX"))));
        const auto result = lookUp(account, clearing);
        QVERIFY(!result.ok);
        QVERIFY(!result.reason.isEmpty());
        // The empty log is what shows that the input was stopped before sending: a refusal after a
        // reply would also give a false ok and a reason.
        QVERIFY(peer_.requests().isEmpty());
    }

    void answersAreCheckedBeforeTheyCount_data()
    {
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("reasonHolds");
        // The IBAN arrives in groups with spaces and is expected back without them.
        QTest::newRow("sound answer")
            << 200 << lookUpJson(lookUpAnswer("CH93 0076 2011 6238 5295 7", "KBBECH22XXX")) << true << "";
        // Differs from the valid IBAN only in its last digit, 8 for 7. That shifts the remainder
        // modulo 97 by one, so the check digits no longer fit.
        QTest::newRow("invalid IBAN")
            << 200 << lookUpJson(lookUpAnswer("CH9300762011623852958", "KBBECH22XXX")) << false
            << "CH9300762011623852958";
        QTest::newRow("invalid BIC") << 200 << lookUpJson(lookUpAnswer("CH9300762011623852957", "KB/BE"))
                                     << false << "KB/BE";
        QTest::newRow("not JSON") << 200 << "<html>maintenance</html>" << false << "";
        // IBAN, BIC and HTTP status are all good; the 200 that is refused is the StatusCode in the
        // body.
        QTest::newRow("status outside 100 to 102")
            << 200 << lookUpJson(lookUpAnswer("CH9300762011623852957", "KBBECH22XXX", 200)) << false << "200";
        QTest::newRow("server error without JSON") << 500 << "Internal error" << false << "";
    }
    void answersAreCheckedBeforeTheyCount()
    {
        QFETCH(int, httpStatus);
        QFETCH(QString, body);
        QFETCH(bool, ok);
        QFETCH(QString, reasonHolds);
        QVERIFY(answerWith(httpStatus, body));
        // Written loosely on purpose: "16 238529.57" must lose its space and "00762" its leading
        // zeros to give the path ending in 16238529.57/762.
        const auto result = lookUp(QStringLiteral("16 238529.57"), QStringLiteral("00762"));
        const auto requests = peer_.requests();
        // One request even after the HTTP 500, so a failure isn't retried. It also guards first()
        // below against an empty list.
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().path, kLookUpPath.toUtf8());
        QCOMPARE(result.ok, ok);
        if (ok) {
            QCOMPARE(result.info.iban, QStringLiteral("CH9300762011623852957"));
            QCOMPARE(result.info.bic, QStringLiteral("KBBECH22XXX"));
            QCOMPARE(result.info.clearing, QStringLiteral("762"));
            QCOMPARE(result.info.bankStreet, QStringLiteral("Bundesplatz"));
            QCOMPARE(result.info.bankZip, QStringLiteral("3011"));
        } else {
            QVERIFY(!result.reason.isEmpty());
            QVERIFY2(result.reason.contains(reasonHolds), qPrintable(result.reason));
        }
    }

    // Through the manager: a sound answer puts the IBAN into the stored bank beneficiary; a refused one
    // changes nothing and gives the reason the alert shows.
    void managerStoresOnlyACheckedAnswer()
    {
        ZVNData data;
        ZVNBeneficiariesManager manager([&] { return &data; });
        auto bank = beneficiary(QStringLiteral("PaymentVB"), QStringLiteral("Bank"));
        bank->setBenAccount(QStringLiteral("16 238529.57"));
        bank->setBenClearing(QStringLiteral("762"));
        data.addToBeneficiaries(bank);
        manager.setupDatasource();
        // True only if the completion came in time and reported success.
        const auto convert = [&](QString* reason) {
            bool done = false;
            bool converted = false;
            manager.convertWithLookUpAtRow(0, ZVNBeneficiaryConversions::Action::ConvertToIBAN, client(),
                                           [&](bool ok, const QString& why) {
                                               converted = ok;
                                               *reason = why;
                                               done = true;
                                           });
            return QTest::qWaitFor([&] { return done; }, 20000) && converted;
        };
        // Starts empty and is written only by the completion, so the check for a reason after the
        // refusal also rules out a mere timeout.
        QString reason;
        // The refused answer has to come first: the second conversion needs the old account number
        // still in place to ask for the same path.
        QVERIFY(answerWith(200, lookUpJson(lookUpAnswer("CH9300762011623852958", "KBBECH22XXX"))));
        QVERIFY(!convert(&reason));
        QVERIFY(!reason.isEmpty());
        // Read back from the binder by name, so the check is on what is stored there.
        QCOMPARE(data.beneficiaryWithName(QStringLiteral("Bank"))->benAccount(),
                 QStringLiteral("16 238529.57"));

        QVERIFY(answerWith(200, lookUpJson(lookUpAnswer("CH9300762011623852957", "KBBECH22XXX"))));
        QVERIFY(convert(&reason));
        QCOMPARE(data.beneficiaryWithName(QStringLiteral("Bank"))->benAccount(),
                 QStringLiteral("CH9300762011623852957"));
        QCOMPARE(peer_.requests().first().path, kLookUpPath.toUtf8());
    }
};

ZV_TEST_CLASS(BankInfoLookUp)
#include "tst_BankInfoLookUp.moc"
