// The Credit Suisse payment upload against the local peer (tests/peers/cs_files.py): the file the bank
// decodes from the form equals the writer's bytes (umlauts, "&", "<", "+") and is valid against the Swiss
// schema; every verdict of the bank with what the sheet shows, the success flag and the orders finalised;
// the logout GET at every end but an accepted file while another of the contract waits.
#include "CSServiceRoutes.h"
#include "CSTestBank.h"
#include "ConnectorSheetRecorder.h"
#include "ConnectorsPeerRun.h"
#include "HttpsPeer.h"
#include "PaymentsUploadFixture.h"
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "foundation/Localization.h"
#include "model/MyAccount.h"
#include "paymentfiles/ZVNPain001.h"
#include "paymentfiles/ZVNPaymentsParser.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString csup_iban = QStringLiteral("CH9304835012345678009");
const QString csup_contract = QStringLiteral("0835-1234567");

QString csup_misc(const char* key)
{
    return localizedMiscString(QString::fromLatin1(key));
}

} // namespace

class TestCSUpload : public zvtest::PaymentsUploadTest
{
    Q_OBJECT

    QTemporaryDir records_;

    std::unique_ptr<zvtest::CSTestBank> newConnector()
    {
        auto connector = std::make_unique<zvtest::CSTestBank>();
        connector->setConnectorDelegatesManager(&sheet_);
        auto account = MyAccount::create();
        account->setMyIBAN(csup_iban);
        account->setMyClearing(QStringLiteral("4835"));
        account->setMyTelebankingContract(csup_contract);
        connector->setupWithMyAccount(account, false);
        if (!connector->loginAtPeer())
            return nullptr;
        return connector;
    }

    QString recordPath() const { return records_.filePath(QStringLiteral("uploads.txt")); }

    bool routes(QJsonObject keys)
    {
        keys.insert(QStringLiteral("record"), recordPath());
        return zvtest::setCSServiceRoutes(peer_, keys);
    }
    int logoutRequests() { return zvtest::csLogoutRequests(peer_); }

    // The DtaContent of each upload as the bank decoded it.
    QList<QByteArray> received() const
    {
        QList<QByteArray> contents;
        QFile file(recordPath());
        if (!file.open(QIODevice::ReadOnly))
            return contents;
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (qsizetype i = 1; i < lines.size(); i += 2)
            contents << QByteArray::fromBase64(lines.at(i));
        return contents;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(records_.isValid());
        setUp(QStringLiteral("4835"), csup_iban, csup_contract, zvtest::CSTestBank::hostNames());
    }

    void cleanupTestCase() { tearDown(); }

    void init()
    {
        orders_.filesLeft.clear();
        QFile::remove(recordPath());
        beginTest();
    }

    void cleanup() { endTest(); }

    // The bank's form decoder gives back the writer's file unchanged, with the characters a raw form body
    // would break ("+" to a space, "&" cutting the field), and the file is valid against the Swiss schema.
    void fileArrivesAsWritten()
    {
        ZV_REQUIRE_SHARED(schema, "data/samples/xsd/pain.001.001.03.ch.02.xsd");
        const QByteArray written = orders_.bytes;
        const auto restore = qScopeGuard([this, written] { orders_.bytes = written; });
        QVERIFY(orders_.spellBeneficiaryBeyondAscii());
        orders_.bytes.replace("Soci\xc3\xa9t\xc3\xa9 G\xc3\xa9n\xc3\xa9rale",
                              "M\xc3\xbcller &amp; S\xc3\xb6hne &lt;+41&gt;");
        QVERIFY(orders_.bytes.contains("&amp; S"));
        QVERIFY(routes({}));
        auto connector = newConnector();
        QVERIFY(connector);
        connector->uploadPaymentsFileImmediately();
        QVERIFY(QTest::qWaitFor(
            [this] { return sheet_.called(QStringLiteral("enablePaneBalanceResultOKButton")); }, 20000));
        const QList<QByteArray> contents = received();
        QCOMPARE(contents.size(), 1);
        QCOMPARE(contents.first(), orders_.bytes);
        const QString problem = zvtest::uploadSchemaProblem(contents.first(), schema);
        QVERIFY2(problem.isNull(), qPrintable(problem));
        QCOMPARE(logoutRequests(), 1);
    }

    // What each verdict of the bank gives: the sheet's calls, the success flag, the orders finalised and the
    // logout; an accepted file while another of the contract waits keeps the session and still tells the
    // user; the bank's texts arrive as plain text.
    void verdicts_data()
    {
        QTest::addColumn<QJsonObject>("keys");
        QTest::addColumn<bool>("filesLeft");
        QTest::addColumn<QString>("shown"); // the call that tells the user
        QTest::addColumn<bool>("succeeded");
        QTest::addColumn<int>("logouts");
        const QString success = csup_misc("DTAUploadEndedSuccessfullyMessage");
        QTest::newRow("accepted") << QJsonObject() << false
                                  << "displayPaymentsUploadResultMessageSuccess:" + success + "/YES" << true
                                  << 1;
        QTest::newRow("accepted, another file waits")
            << QJsonObject() << true << "displayPaymentsUploadResultMessageSuccess:" + success + "/YES"
            << true << 0;
        QTest::newRow("refused with text")
            << QJsonObject{{QStringLiteral("uploadCode"), QStringLiteral("17")},
                           {QStringLiteral("uploadDescription"), QStringLiteral("<b>Datei</b> & abgelehnt")}}
            << false << "refreshPaneLoginAndPassword" << false << 1;
        QTest::newRow("refused without text")
            << QJsonObject{{QStringLiteral("uploadCode"), QStringLiteral("17")}} << false
            << "refreshPaneLoginAndPassword" << false << 1;
        QTest::newRow("answer unreadable")
            << QJsonObject{{QStringLiteral("uploadBody"), QStringLiteral("<<<")}} << false
            << "refreshPaneLoginAndPassword" << false << 1;
        QTest::newRow("empty answer") << QJsonObject{{QStringLiteral("body"), QString()}} << false
                                      << "refreshPaneLoginAndPassword" << false << 1;
    }
    void verdicts()
    {
        QFETCH(QJsonObject, keys);
        QFETCH(bool, filesLeft);
        QFETCH(QString, shown);
        QFETCH(bool, succeeded);
        QFETCH(int, logouts);
        if (filesLeft) {
            auto other = std::make_shared<PaymentsFile>();
            other->setFileName(QStringLiteral("second.xml"));
            other->setWantsUpload(true);
            orders_.filesLeft = {other};
        }
        QVERIFY(routes(keys));
        auto connector = newConnector();
        QVERIFY(connector);
        connector->uploadPaymentsFileImmediately();
        QVERIFY(QTest::qWaitFor([&] { return sheet_.called(shown.section(QLatin1Char(':'), 0, 0)); }, 20000));
        QVERIFY(QTest::qWaitFor([&] { return logoutRequests() == logouts; }, 5000));
        QVERIFY2(sheet_.calls.contains(shown) || shown.indexOf(QLatin1Char(':')) < 0,
                 qPrintable(sheet_.calls.join('\n')));
        QCOMPARE(connector->paymentsUploadSucceeded(), succeeded);
        QCOMPARE(orders_.finalized, succeeded ? 1 : 0);
        const QString description = keys.value(QStringLiteral("uploadDescription")).toString();
        if (!description.isEmpty()) {
            QCOMPARE(sheet_.alerts.size(), 1);
            QVERIFY2(sheet_.alerts.first().text.contains(QStringLiteral("CS error (17 | ") + description +
                                                         QLatin1Char(')')),
                     qPrintable(sheet_.alerts.first().text));
        }
        if (logouts == 0) {
            // The session stays for the next file; the sheet's closing logoff ends it at the bank.
            QVERIFY(connector->hasUrlSession());
            connector->logoff();
            QVERIFY(QTest::qWaitFor([&] { return logoutRequests() == 1; }, 5000));
        }
        QVERIFY(QTest::qWaitFor([&] { return !connector->hasUrlSession(); }, 10000));
    }
};

ZV_TEST_CLASS(TestCSUpload)
#include "tst_CSUpload.moc"
