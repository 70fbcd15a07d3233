#include "TestMain.h"
#include "connection/ZVNSecretMasker.h"

#include <QTest>
#include <QUrl>

class TestSecretMasker : public QObject
{
    Q_OBJECT
private slots:
    // Secrets found by where they stand: credential headers and fields whose names say "secret", in the
    // forms banks send (form bodies, queries, JSON, XML elements and attributes).
    void masksByNames_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("secret");
        QTest::newRow("cookie header") << "Cookie: JSESSIONID=a8f3k2Lq; lang=de"
                                       << "a8f3k2Lq";
        QTest::newRow("set-cookie header") << "Set-Cookie: SESS=zz91Xq; Path=/"
                                           << "zz91Xq";
        QTest::newRow("authorization") << "Authorization: Bearer eyJhbGciOi.x.y"
                                       << "eyJhbGciOi";
        QTest::newRow("xsrf header") << "X-XSRF-TOKEN: 7c1d2e3f"
                                     << "7c1d2e3f";
        QTest::newRow("form password") << "user=4711&password=Sommer%2024&lang=de"
                                       << "Sommer%2024";
        QTest::newRow("form PWD") << "PWD=geheim99&x=1"
                                  << "geheim99";
        QTest::newRow("form TAN") << "TAN=482913&step=2"
                                  << "482913";
        QTest::newRow("query otp") << "https://bank.example/check?otp=918273&lang=fr"
                                   << "918273";
        QTest::newRow("form PIN") << "PIN=5566&go=1"
                                  << "5566";
        QTest::newRow("SESS_ID") << "SESS_ID=QWERTY123&op=list"
                                 << "QWERTY123";
        QTest::newRow("json sessionId") << "{\"sessionId\": \"s-77-xx\", \"ok\": true}"
                                        << "s-77-xx";
        QTest::newRow("json nested secret") << "{\"auth\":{\"clientSecret\":\"cs_live_9\"}}"
                                            << "cs_live_9";
        QTest::newRow("json number pin") << "{\"pin\": 123456}"
                                         << "123456";
        QTest::newRow("xml element") << "<Login><Password>xml-Pw-1</Password></Login>"
                                     << "xml-Pw-1";
        QTest::newRow("xml prefixed") << "<ns:SessionToken>tok-ns-5</ns:SessionToken>"
                                      << "tok-ns-5";
        QTest::newRow("xml attribute") << "<login user=\"a\" password=\"attr-pw\"/>"
                                       << "attr-pw";
    }
    void masksByNames()
    {
        QFETCH(QString, text);
        QFETCH(QString, secret);
        const ZVNSecretMasker masker;
        const QString masked = masker.masked(text);
        QVERIFY2(!masked.contains(secret), qPrintable(masked));
        QVERIFY(masked.contains(ZVNSecretMasker::mask()));
        QCOMPARE(masker.masked(masked), masked); // masked parts stay masked
    }

    // A secret the session knows is found wherever it stands, in every encoding banks use.
    void masksRegisteredSecrets_data()
    {
        QTest::addColumn<QString>("text");
        const QString secret = QStringLiteral("Grüezi mit/+&=");
        QTest::newRow("raw") << QStringLiteral("the bank said: %1 is wrong").arg(secret);
        QTest::newRow("percent") << QStringLiteral("a=%1").arg(
            QString::fromLatin1(QUrl::toPercentEncoding(secret)));
        QTest::newRow("percent lower")
            << QStringLiteral("a=%1").arg(QString::fromLatin1(QUrl::toPercentEncoding(secret)).toLower());
        QTest::newRow("form plus") << QStringLiteral("a=%1").arg(
            QString::fromLatin1(QUrl::toPercentEncoding(secret, " ").replace(' ', '+')));
        QTest::newRow("base64")
            << QStringLiteral("X-Blob: %1").arg(QString::fromLatin1(secret.toUtf8().toBase64()));
        QTest::newRow("base64 url") << QStringLiteral("t=%1").arg(QString::fromLatin1(
            secret.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)));
        QTest::newRow("latin1 bytes") << QString::fromLatin1(secret.toLatin1());
    }
    void masksRegisteredSecrets()
    {
        QFETCH(QString, text);
        ZVNSecretMasker masker;
        masker.addSecret(QStringLiteral("Grüezi mit/+&="));
        const QString masked = masker.masked(text);
        QVERIFY2(!masked.contains(QStringLiteral("Grüezi")), qPrintable(masked));
        QVERIFY(!masked.contains(QString::fromLatin1(QStringLiteral("Grüezi mit/+&=").toUtf8().toBase64())));
        // The same on bytes.
        const QByteArray bytes = masker.masked(text.toUtf8());
        QVERIFY(!bytes.contains(QStringLiteral("Grüezi mit/+&=").toUtf8()));
    }

    // A bank's own secret fields: masked once the connector names them, whole names only, and still after
    // the session's secrets are cleared; another masker is not affected.
    void masksFieldNamesABankAdds()
    {
        const QString text = QStringLiteral("USERID=77001234&response1=12&isUserIdle=1&<IdentID>CS-4471</IdentID>");
        ZVNSecretMasker masker;
        QCOMPARE(masker.masked(text), text);
        masker.addSensitiveFieldName(QStringLiteral("userid"));
        masker.addSensitiveFieldName(QStringLiteral("RESPONSE1"));
        masker.addSensitiveFieldName(QStringLiteral("IdentID"));
        masker.clearSecrets();
        const QString masked = masker.masked(text);
        QVERIFY2(!masked.contains(QStringLiteral("77001234")), qPrintable(masked));
        QVERIFY2(!masked.contains(QStringLiteral("response1=12")), qPrintable(masked));
        QVERIFY2(!masked.contains(QStringLiteral("CS-4471")), qPrintable(masked));
        QVERIFY2(masked.contains(QStringLiteral("isUserIdle=1")), qPrintable(masked));
        QCOMPARE(ZVNSecretMasker().masked(text), text);
    }

    // Ordinary texts pass unchanged: a masker that blanks out everything would hide what support needs.
    void leavesOrdinaryTextsAlone_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("statement request") << "account=CH9300762011623852957&from=01.01.2024";
        QTest::newRow("content type") << "Content-Type: text/xml; charset=utf-8";
        QTest::newRow("xml") << "<Stmt><Id>4711</Id><Bal>12.50</Bal></Stmt>";
        QTest::newRow("bank message") << "Das Konto ist gesperrt.";
    }
    void leavesOrdinaryTextsAlone()
    {
        QFETCH(QString, text);
        ZVNSecretMasker masker;
        masker.addSecret(QStringLiteral("12")); // too short to search for
        QCOMPARE(masker.masked(text), text);
    }
};

ZV_TEST_CLASS(TestSecretMasker)
#include "tst_SecretMasker.moc"
