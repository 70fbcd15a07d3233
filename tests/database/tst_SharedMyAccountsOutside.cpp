// The registry's last resort, the outside IBAN service, asked through a local peer: on the main thread the
// look-up answers nil at once and the answer fills the cache later (announced by a signal); a worker waits,
// bounded. Only the service's definite answers are remembered: an IBAN, or "NULL" for a refusal. A server
// error or a time-out is asked again later.
#include "HttpsPeer.h"
#include "TestMain.h"
#include "database/ZVNSharedMyAccountsManager.h"
#include "model/MyAccount.h"
#include "platform/HttpSession.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QtConcurrent>

namespace {

const QString outsideTestIban = QStringLiteral("CH9300762011623852957");
// The same text is part of the path in answerWith(), so the two have to be changed together.
const QString outsideTestAccount = QStringLiteral("4711.0815.9"); // an old number the rows do not know

// The IBAN is sent with spaces while the tests expect the compact form, so the registry has to
// normalize it before it stores or announces it.
QByteArray outsideTestFoundBody()
{
    return QJsonDocument(QJsonObject{{QStringLiteral("StatusCode"), 100},
                                     {QStringLiteral("StatusMessage"), QStringLiteral("IBAN converted")},
                                     {QStringLiteral("Iban"), QStringLiteral("CH93 0076 2011 6238 5295 7")}})
        .toJson(QJsonDocument::Compact);
}

// A refusal arrives as a normal HTTP 200; the body alone, with another StatusCode and no Iban,
// tells it from a success.
QByteArray outsideTestRefusedBody()
{
    return QJsonDocument(QJsonObject{{QStringLiteral("StatusCode"), 103},
                                     {QStringLiteral("StatusMessage"), QStringLiteral("Account unknown")}})
        .toJson(QJsonDocument::Compact);
}

} // namespace

// initTestCase() must run first: it starts the peer, makes the session accept the peer's
// certificate and fills bank_ by building a registry once. A test then sets the peer's answer with
// answerWith(), builds its own registry and counts the requests the peer has received.
class SharedMyAccountsOutsideLookUp : public QObject
{
    Q_OBJECT

    zvtest::HttpsPeer peer_;
    // The registries are given the bare pointer, so the session has to outlive them. They are
    // local to the tests, and the session is released in cleanupTestCase().
    std::unique_ptr<HttpSession> session_;
    // Set by makeRegistry() from the account's clearing, and passed to the look-ups as the bank to
    // ask about.
    QString bank_;

    // A registry that knows one account of the bank (so the bank's clearing is known), asking the peer.
    std::unique_ptr<ZVNSharedMyAccountsManager> makeRegistry(int timeoutMs = 10000)
    {
        auto registry = std::make_unique<ZVNSharedMyAccountsManager>();
        auto account = MyAccount::create();
        account->setMyAccountName(QStringLiteral("Haushalt"));
        account->setMyClearing(QStringLiteral("762"));
        account->setMyAccount(QStringLiteral("0116-238529-57"));
        account->setMyIBAN(outsideTestIban);
        // Rows are handed over directly, so these tests need no binder files.
        registry->resetWithAllMyAccounts({{QStringLiteral("Privat"), account}});
        registry->setIBANConverterService({session_.get(), peer_.url(QStringLiteral("/"))});
        registry->setOutsideLookUpTimeoutMs(timeoutMs);
        // With no delay a failed question may be repeated at once, as mainThreadNeverWaits() does.
        // failureIsNotAskedAgainAtOnce() sets its own value afterwards.
        registry->setOutsideLookUpRetryDelayMs(0);
        bank_ = account->myBank();
        return registry;
    }

    bool answerWith(int status, const QByteArray& body, double delaySeconds = 0)
    {
        // The path ends in the account number and clearing 762, so this answer is meant for a
        // registry that has turned the bank's name into that clearing. The delay is in seconds,
        // whereas the registry's time-outs are in milliseconds.
        return peer_.setRoutes(QJsonArray{
            QJsonObject{{QStringLiteral("path"), QStringLiteral("/pay/v1/bank-info/iban/4711.0815.9/762")},
                        {QStringLiteral("status"), status},
                        {QStringLiteral("body"), QString::fromUtf8(body)},
                        {QStringLiteral("contentType"), QStringLiteral("application/json")},
                        {QStringLiteral("delay"), delaySeconds}}});
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(peer_.start(), qPrintable(peer_.errorString()));
        session_ = std::make_unique<HttpSession>();
        session_->addCertificateAuthority(peer_.certificateAuthority());
        // Both session limits are longer than any time-out given to a registry here (500, 10000 or
        // 15000 ms), so in the slow cases it is the registry's own limit that ends the waiting.
        session_->setIdleTimeoutMs(20000);
        session_->setOverallTimeoutMs(20000);
        // The registry is dropped at once; the call is made to fill bank_, which the check below
        // and the tests need.
        makeRegistry();
        QVERIFY2(!bank_.isEmpty(), "the account of clearing 762 names no bank");
    }

    // Runs before each data row too, so the request counts start from zero every time.
    void init() { QVERIFY(peer_.clearRequests()); }

    void cleanupTestCase()
    {
        session_.reset();
        peer_.stop();
    }

    void mainThreadNeverWaits_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<double>("delay");
        QTest::addColumn<QString>("announced"); // the IBAN the signal carries
        QTest::addColumn<QString>("cached");    // null: nothing remembered
        QTest::addColumn<bool>("askedAgain");
        QTest::newRow("found") << 200 << outsideTestFoundBody() << 0.0 << outsideTestIban << outsideTestIban
                               << false;
        QTest::newRow("refused") << 200 << outsideTestRefusedBody() << 0.0 << QString() << "NULL" << false;
        // The body holds a valid IBAN on purpose: with status 500 it must be neither announced nor
        // stored.
        QTest::newRow("server error")
            << 500 << outsideTestFoundBody() << 0.0 << QString() << QString() << true;
        // The answer takes 3 s against a limit of 500 ms, so the registry gives up long before it
        // comes.
        QTest::newRow("time-out") << 200 << outsideTestFoundBody() << 3.0 << QString() << QString() << true;
    }

    void mainThreadNeverWaits()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(double, delay);
        QFETCH(QString, announced);
        QFETCH(QString, cached);
        QFETCH(bool, askedAgain);
        QVERIFY(answerWith(status, body, delay));
        auto registry = makeRegistry(delay > 0 ? 500 : 15000);
        // Connected before the question is asked, so no signal can be missed.
        QSignalSpy finished(registry.get(), &ZVNSharedMyAccountsManager::outsideIBANLookUpFinished);

        // Nil at once: the answer has not come yet.
        QVERIFY(registry->myIBANForAccountWithAnyRepresentationBank(outsideTestAccount, bank_).isNull());
        // The signal must not be sent from within the look-up call itself.
        QVERIFY(finished.isEmpty());
        // Asked again while the question runs: no second request.
        QVERIFY(registry->myIBANForAccountWithAnyRepresentationBank(outsideTestAccount, bank_).isNull());
        // Waiting here runs the event loop, which lets the answer reach the main thread.
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().at(0).toString(), outsideTestAccount);
        QCOMPARE(finished.first().at(1).toString(), announced);
        QCOMPARE(peer_.requests().size(), 1);

        const QHash<QString, QString> cache = registry->ibansForAccountsDatabase();
        QCOMPARE(cache.value(outsideTestAccount), cached);
        // For a missing key value() gives a null string, which compares equal to an empty one.
        // contains() settles whether an entry exists at all.
        QCOMPARE(cache.contains(outsideTestAccount), !cached.isNull());
        if (!announced.isNull()) {
            // The row of that IBAN learns the number the service knows it by.
            const auto rows = registry->myAccountsAsDictionariesForAnyRepresentation(outsideTestAccount);
            // The number was in none of the registry's rows before, so finding one row by it shows
            // that the answer was written into the row and not just into the cache.
            QCOMPARE(rows.size(), 1);
            QCOMPARE(rows.first().value(QStringLiteral("myIBAN")).toString(), outsideTestIban);
        }

        // The next look-up answers from the cache, or asks again after a passing failure.
        // The service works again: a passing failure is asked again and now found.
        if (askedAgain)
            QVERIFY(answerWith(200, outsideTestFoundBody()));
        const QString again = registry->myIBANForAccountWithAnyRepresentationBank(outsideTestAccount, bank_);
        // A cached "NULL" is not handed out as if it were an IBAN: the caller gets a null string.
        // After a passing failure the result is null as well, but a second question is now on its
        // way.
        QCOMPARE(again, announced);
        if (askedAgain) {
            QVERIFY(finished.wait(20000));
            QCOMPARE(finished.last().at(1).toString(), outsideTestIban);
            QCOMPARE(registry->ibansForAccountsDatabase().value(outsideTestAccount), outsideTestIban);
        }
        // One request where the answer was remembered, two where the failure had to be asked
        // again.
        QTRY_COMPARE_WITH_TIMEOUT(peer_.requests().size(), askedAgain ? 2 : 1, 5000);
    }

    void failureIsNotAskedAgainAtOnce()
    {
        QVERIFY(answerWith(500, QByteArray("busy")));
        auto registry = makeRegistry();
        // Replaces the delay of 0 from makeRegistry(); a minute is far longer than the test runs,
        // so the second look-up falls within it.
        registry->setOutsideLookUpRetryDelayMs(60000);
        QSignalSpy finished(registry.get(), &ZVNSharedMyAccountsManager::outsideIBANLookUpFinished);
        QVERIFY(registry->myIBANForAccountWithAnyRepresentationBank(outsideTestAccount, bank_).isNull());
        QVERIFY(finished.wait(20000));
        QVERIFY(registry->myIBANForAccountWithAnyRepresentationBank(outsideTestAccount, bank_).isNull());
        // Gives a second request, if one were sent by mistake, time to reach the peer before the
        // count.
        QTest::qWait(200);
        QCOMPARE(peer_.requests().size(), 1);
        // The second question was held back by the delay, then, and not by a remembered answer.
        QVERIFY(!registry->ibansForAccountsDatabase().contains(outsideTestAccount));
    }

    void workerWaitsBounded_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<double>("delay");
        QTest::addColumn<QString>("iban");
        QTest::newRow("found") << 200 << outsideTestFoundBody() << 0.0 << outsideTestIban;
        QTest::newRow("refused") << 200 << outsideTestRefusedBody() << 0.0 << QString();
        QTest::newRow("server error") << 500 << QByteArray("busy") << 0.0 << QString();
        // The delay of 5 s is above the 4 s bound checked in the test, so a worker that waited for
        // the answer would be noticed.
        QTest::newRow("time-out") << 200 << outsideTestFoundBody() << 5.0 << QString();
    }

    void workerWaitsBounded()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(double, delay);
        QFETCH(QString, iban);
        QVERIFY(answerWith(status, body, delay));
        auto registry = makeRegistry(delay > 0 ? 500 : 15000);
        // The unique_ptr cannot be copied into the lambda, so the worker gets a plain pointer and
        // the registry stays owned by this function.
        ZVNSharedMyAccountsManager* asked = registry.get();
        const QString bank = bank_;
        QElapsedTimer clock;
        clock.start();
        QFuture<QString> answer = QtConcurrent::run([asked, bank] {
            return asked->myIBANForAccountWithAnyRepresentationBank(outsideTestAccount, bank);
        });
        // Polls while the main thread's event loop keeps running. Blocking in waitForFinished()
        // would hold up any part of the request that needs this thread.
        QTRY_VERIFY_WITH_TIMEOUT(answer.isFinished(), 20000);
        QCOMPARE(answer.result(), iban);
        // The limit is 500 ms and the answer comes after 5000 ms; 4000 ms leaves a slow machine
        // room and still lies below the answer.
        if (delay > 0)
            QVERIFY2(clock.elapsed() < 4000, "the worker waited for the slow answer");
    }

    // An account read without IBAN waits aside; the service's answer for its number brings it in.
    void outsideAnswerCompletesAnAccountWithoutIBAN()
    {
        QVERIFY(answerWith(200, outsideTestFoundBody()));
        auto registry = makeRegistry();
        // The second reset drops the account Haushalt, so this one carries clearing 762 to keep
        // the bank's clearing known. Its IBAN differs from the service's, so the two can be told
        // apart at the end.
        auto known = MyAccount::create();
        known->setMyAccountName(QStringLiteral("Anderes"));
        known->setMyClearing(QStringLiteral("762"));
        known->setMyIBAN(QStringLiteral("CH5604835012345678009"));
        auto old = MyAccount::create();
        old->setMyAccountName(QStringLiteral("Altes Konto"));
        old->setMyClearing(QStringLiteral("762"));
        old->setMyAccount(outsideTestAccount);
        registry->resetWithAllMyAccounts(
            {{QStringLiteral("Privat"), known}, {QStringLiteral("Privat"), old}});
        // The account with just a number is not among the rows yet, although it was handed over
        // together with the other.
        QCOMPARE(registry->allAccountNamesForBinder(QStringLiteral("Privat")),
                 QStringList{QStringLiteral("Anderes")});
        QSignalSpy finished(registry.get(), &ZVNSharedMyAccountsManager::outsideIBANLookUpFinished);
        QVERIFY(registry->myIBANForAccountWithAnyRepresentationBank(outsideTestAccount, bank_).isNull());
        QVERIFY(finished.wait(20000));
        // Compared unsorted: the completed account comes after the row that was there before.
        QCOMPARE(registry->allIbansForBinder(QStringLiteral("Privat")),
                 (QStringList{QStringLiteral("CH5604835012345678009"), outsideTestIban}));
    }

    void nothingToAskWithIsNotRemembered()
    {
        QVERIFY(answerWith(200, outsideTestFoundBody()));
        auto registry = makeRegistry();
        // No bank: no clearing to ask with, nothing sent and nothing remembered.
        QVERIFY(registry->myIBANForAccountWithAnyRepresentation(outsideTestAccount).isNull());
        // A bank name that fits no account gives no clearing either, so it ends like the question
        // without a bank.
        QVERIFY(
            registry->myIBANForAccountWithAnyRepresentationBank(outsideTestAccount, QStringLiteral("NONE"))
                .isNull());
        // A request sent by mistake would need a moment to arrive, so the empty list is checked
        // after a short wait.
        QTest::qWait(100);
        QVERIFY(peer_.requests().isEmpty());
        QVERIFY(!registry->ibansForAccountsDatabase().contains(outsideTestAccount));
        // With the bank it is asked.
        QSignalSpy finished(registry.get(), &ZVNSharedMyAccountsManager::outsideIBANLookUpFinished);
        QVERIFY(registry->myIBANForAccountWithAnyRepresentationBank(outsideTestAccount, bank_).isNull());
        QVERIFY(finished.wait(20000));
        // The question that could not be sent without a bank above is now answered from what the
        // registry has learned.
        QCOMPARE(registry->myIBANForAccountWithAnyRepresentation(outsideTestAccount), outsideTestIban);
    }
};

ZV_TEST_CLASS(SharedMyAccountsOutsideLookUp)
#include "tst_SharedMyAccountsOutside.moc"
