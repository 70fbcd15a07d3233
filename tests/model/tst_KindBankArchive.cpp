// The bank's name and address as every payment kind archives it: the keys a kind writes are its own and
// no others (also when an archive holds more), a bank it was not given writes nothing, and what it wrote
// comes back through the keyed-archive form. Files of earlier editions are read by these keys, so a kind must
// neither drop one nor gain one.
#include "KindTestSupport.h"
#include "TestMain.h"
#include "model/AllPayments.h"

#include <QHash>
#include <QTest>

namespace {

const QStringList& bankAddressKeys()
{
    static const QStringList keys{QStringLiteral("bankName"),         QStringLiteral("bankZip"),
                                  QStringLiteral("bankCity"),         QStringLiteral("bankComplement"),
                                  QStringLiteral("bankAdress"),       QStringLiteral("bankStreet"),
                                  QStringLiteral("bankStreetNumber"), QStringLiteral("bankCountryISO")};
    return keys;
}

QStringList writtenBankKeys(const QVariantMap& values)
{
    QStringList written;
    for (const QString& key : bankAddressKeys()) {
        if (values.contains(key))
            written.append(key);
    }
    return written;
}

// A text of its own per key. The complement is a country code: the foreign bank kinds keep their bank's
// country there and drop any other complement that an earlier edition left.
QString sample(const QString& key)
{
    return key == QLatin1String("bankComplement") ? QStringLiteral("DE") : QStringLiteral("v-") + key;
}

} // namespace

class TestKindBankArchive : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { zvtest::isolatedRoot(); }

    void writesAndReadsItsOwnBankKeys_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("keys");
        const QStringList place{QStringLiteral("bankName"), QStringLiteral("bankZip"),
                                QStringLiteral("bankCity")};
        const QStringList domestic = place + QStringList{QStringLiteral("bankCountryISO")};
        const QStringList address =
            place + QStringList{QStringLiteral("bankComplement"), QStringLiteral("bankAdress"),
                                QStringLiteral("bankStreet"), QStringLiteral("bankStreetNumber")};
        const QStringList addressAndCountry = address + QStringList{QStringLiteral("bankCountryISO")};
        const QHash<QString, QStringList> expected{
            {QStringLiteral("PaymentBB"), place},
            {QStringLiteral("PaymentOpticalBB"), place},
            {QStringLiteral("PaymentOpticalVB"), place},
            {QStringLiteral("PaymentCH"), domestic},
            {QStringLiteral("PaymentISO"), domestic},
            {QStringLiteral("PaymentEPB"), address},
            {QStringLiteral("PaymentGIP"), address},
            {QStringLiteral("PaymentEPSEPA"), address},
            {QStringLiteral("PaymentCC"), addressAndCountry},
            {QStringLiteral("PaymentVB"), addressAndCountry},
            {QStringLiteral("PaymentEUROVB"), addressAndCountry},
            {QStringLiteral("PaymentEBSWIFT"), addressAndCountry},
            {QStringLiteral("PaymentEB"), addressAndCountry},
            {QStringLiteral("PaymentIPI"), addressAndCountry},
            {QStringLiteral("PaymentEBCH"), addressAndCountry},
            {QStringLiteral("PaymentSEPA"), {QStringLiteral("bankName")}},
        };
        // Every kind has a row: those without a bank must write none of its keys.
        for (const QString& kind : AllPayments::allPaymentsClasses())
            QTest::newRow(qPrintable(kind)) << kind << expected.value(kind);
    }

    void writesAndReadsItsOwnBankKeys()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, keys);
        const auto blank = AllPayments::newPaymentOfClass(kind);
        if (!blank)
            QSKIP("kind not part of this build");
        QCOMPARE(writtenBankKeys(blank->archiveValues()), QStringList());

        const auto payment = AllPayments::newPaymentOfClass(kind);
        for (const QString& key : keys)
            QVERIFY2(payment->setValueForKey(key, sample(key)), qPrintable(key));
        const QVariantMap values = payment->archiveValues();
        QCOMPARE(writtenBankKeys(values), keys);
        for (const QString& key : keys)
            QCOMPARE(values.value(key).toString(), sample(key));

        // An archive holding every bank key gives the kind its own keys only.
        QVariantMap everyKey = blank->archiveValues();
        for (const QString& key : bankAddressKeys())
            everyKey.insert(key, sample(key));
        const auto fromEveryKey = AllPayments::newPaymentOfClass(kind);
        fromEveryKey->initWithArchiveValues(everyKey);
        QCOMPARE(writtenBankKeys(fromEveryKey->archiveValues()), keys);

        QString error;
        const auto decoded = archiveRoundTrip(*payment, &error);
        QVERIFY2(decoded, qPrintable(error));
        const QVariantMap reread = decoded->archiveValues();
        QCOMPARE(writtenBankKeys(reread), keys);
        for (const QString& key : keys)
            QCOMPARE(reread.value(key).toString(), sample(key));
    }
};

ZV_TEST_CLASS(TestKindBankArchive)
#include "tst_KindBankArchive.moc"
