// The fields few payments set live in a block made on their first value. Each of them, set alone on a
// payment of a kind that has it, must read back, survive a copy and an archive round trip, and leave every
// other field as it was: a field the block forgot to archive, read back or keep apart shows here.
#include "TestMain.h"
#include "model/AllPayments.h"
#include "model/Payment.h"
#include "model/kinds/PaymentQR.h"

#include <QTest>

namespace {

QDateTime rareFieldsMoment(int year, int month, int dayOfMonth)
{
    return QDateTime(QDate(year, month, dayOfMonth), QTime(10, 15), Qt::UTC);
}

QImage rareFieldsImage()
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    image.setPixel(1, 1, qRgb(200, 10, 10));
    return image;
}

// Every value the record answers by name, for comparing two records field by field. The serial and the
// creation date are a copy's own.
QVariantMap rareFieldsValuesByName(const Payment& payment)
{
    QVariantMap values;
    for (const QString& name : payment.attributeTable().allNames()) {
        if (name == QLatin1String("serial") || name == QLatin1String("creationDate") ||
            name == QLatin1String("createdRecently"))
            continue;
        values.insert(name, payment.valueForKey(name));
    }
    return values;
}

void compareRareFieldsByName(const Payment& actual, const Payment& expected, const char* what)
{
    const QVariantMap a = rareFieldsValuesByName(actual);
    const QVariantMap e = rareFieldsValuesByName(expected);
    QCOMPARE(a.keys(), e.keys());
    for (auto it = e.cbegin(); it != e.cend(); ++it)
        QVERIFY2(a.value(it.key()) == it.value(),
                 qPrintable(QStringLiteral("%1: %2 is %3, not %4")
                                .arg(QLatin1String(what), it.key(), a.value(it.key()).toString(),
                                     it.value().toString())));
}

std::shared_ptr<Payment> throughTheArchive(const Payment& payment)
{
    QString error;
    const QByteArray data = payment.archivedData(&error);
    if (data.isEmpty()) {
        qWarning("%s", qPrintable(error));
        return nullptr;
    }
    return std::dynamic_pointer_cast<Payment>(
        Entry::entryWithArchivedData(data, AllPayments::archiveClassSet(), &error));
}

} // namespace

class TestPaymentRareFields : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { zvtest::isolatedRoot(); }

    void eachRareFieldIsKeptApartCopiedAndArchived_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<QVariant>("value");
        const auto text = [](const char* value) { return QVariant(QString::fromUtf8(value)); };
        const QList<std::tuple<const char*, const char*, QVariant>> rows = {
            {"PaymentCH", "oReaderPostAccount", text("01-12345-6")},
            {"PaymentCH", "oReaderBankAccount", text("123456")},
            {"PaymentCH", "oReaderLine", text("0100000099950>210000000003139471430009017+ 010001628>")},
            {"PaymentSEPA", "eBillTransactionID", text("41100000000000000000000000012")},
            {"PaymentSEPA", "myBIC", text("POFICHBEXXX")},
            {"PaymentSEPA", "myComplement", text("c/o Muster")},
            {"PaymentSEPA", "benBIC", text("DEUTDEFFXXX")},
            {"PaymentSEPA", "isoReasons",
             QVariant(
                 QVariantList{QVariantMap{{QStringLiteral("reasonCode"), QStringLiteral("AC01")},
                                          {QStringLiteral("additionalInfo"), QStringLiteral("closed")}}})},
            {"PaymentQR", "eBillTransactionID", text("41100000000000000000000000013")},
            {"PaymentQR", "finalBenName", text("Endempfänger AG")},
            {"PaymentQR", "finalBenAdrLine1", text("Hauptweg 1")},
            {"PaymentQR", "finalBenAdrLine2", text("3000 Bern")},
            {"PaymentQR", "finalBenAdress", text("Hauptweg")},
            {"PaymentQR", "finalBenStreetNumber", text("12a")},
            {"PaymentQR", "finalBenZip", text("3011")},
            {"PaymentQR", "finalBenCity", text("Bern")},
            {"PaymentQR", "finalBenCountryISO", text("LI")},
            {"PaymentQR", "debtorName", text("Pia Rutschmann")},
            {"PaymentQR", "deptorAdrLine1", text("Marktgasse 28")},
            {"PaymentQR", "debtorAdrLine2", text("9400 Rorschach")},
            {"PaymentQR", "debtorAdress", text("Marktgasse")},
            {"PaymentQR", "debtorStreetNumber", text("28")},
            {"PaymentQR", "debtorZip", text("9400")},
            {"PaymentQR", "debtorCity", text("Rorschach")},
            {"PaymentQR", "debtorCountryISO", text("CH")},
            {"PaymentQR", "additionalInfosQr", text("Auftrag vom 15.06.2020")},
            {"PaymentQR", "alternateProcedureQr1", text("Name AV1: UV;UltraPay005;12345")},
            {"PaymentQR", "alternateProcedureQr2", text("Name AV2: XY;XYService;54321")},
            {"PaymentQR", "swicoVersion", text("S1")},
            {"PaymentQR", "swico10", text("10201409")},
            {"PaymentQR", "swico11", QVariant(rareFieldsMoment(2019, 5, 12))},
            {"PaymentQR", "swico20", text("1400.000-53")},
            {"PaymentQR", "swico30", text("106017086")},
            {"PaymentQR", "swico31", QVariant(rareFieldsMoment(2018, 5, 8))},
            {"PaymentQR", "swico31a", QVariant(rareFieldsMoment(2018, 5, 8))},
            {"PaymentQR", "swico31b", QVariant(rareFieldsMoment(2018, 5, 10))},
            {"PaymentQR", "swico32Flattened", text("7.7%")},
            {"PaymentQR", "swico33Flattened", text("7.7% on 185.65")},
            {"PaymentQR", "swico40Flattened", text("2% 10 days")},
            {"PaymentQR", "dateDue", QVariant(rareFieldsMoment(2020, 7, 31))},
            {"PaymentQRMANUAL", "debtorName", text("Hand Typed")},
            {"PaymentQRMANUAL", "swico31", QVariant(rareFieldsMoment(2021, 1, 4))},
        };
        for (const auto& [kind, attribute, value] : rows)
            QTest::newRow(
                qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(kind), QLatin1String(attribute))))
                << QString::fromLatin1(kind) << QString::fromLatin1(attribute) << value;
    }
    void eachRareFieldIsKeptApartCopiedAndArchived()
    {
        QFETCH(QString, kind);
        QFETCH(QString, attribute);
        QFETCH(QVariant, value);
        const auto blank = AllPayments::newPaymentOfClass(kind);
        const auto payment = AllPayments::newPaymentOfClass(kind);
        QVERIFY(blank && payment);
        payment->setCreationDate(blank->creationDate());
        QVERIFY(payment->setValueForKey(attribute, value));
        QCOMPARE(payment->valueForKey(attribute), value);
        // Every other stored field reads as on a payment that was never given the value (what is worked
        // out from the fields may follow it).
        QVariantMap expected = rareFieldsValuesByName(*blank);
        expected.insert(attribute, value);
        const QVariantMap actual = rareFieldsValuesByName(*payment);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            if (payment->respondsToSetter(it.key()))
                QVERIFY2(actual.value(it.key()) == it.value(), qPrintable(it.key()));
        }

        const auto copy = std::dynamic_pointer_cast<Payment>(payment->copy());
        QVERIFY(copy);
        QCOMPARE(copy->valueForKey(attribute), value);
        compareRareFieldsByName(*copy, *payment, "copy");

        const auto decoded = throughTheArchive(*payment);
        QVERIFY(decoded);
        QCOMPARE(decoded->className(), kind);
        QCOMPARE(decoded->valueForKey(attribute), value);
        compareRareFieldsByName(*decoded, *payment, "archive");

        // Cleared again, the field reads as absent and is not archived.
        QVERIFY(decoded->setValueForKey(attribute, QVariant()));
        const QVariant cleared = decoded->valueForKey(attribute);
        QVERIFY2(!cleared.isValid() || cleared.isNull(), qPrintable(cleared.toString()));
        const auto again = throughTheArchive(*decoded);
        QVERIFY(again);
        compareRareFieldsByName(*again, *blank, "cleared");
    }

    // The fields the table does not name: the matched beneficiaries, the bill information's lists, the
    // receipt's texts and the image of the code.
    void rareValuesWithoutNameSurviveCopyAndArchive()
    {
        auto payment = std::dynamic_pointer_cast<PaymentQR>(AllPayments::newPaymentOfClass("PaymentQR"));
        QVERIFY(payment);
        auto matched = AllPayments::newPaymentOfClass(QStringLiteral("PaymentCH"));
        matched->setBenName(QStringLiteral("Matched AG"));
        payment->setMatchedBeneficiaries({matched});
        payment->setSwico32(PaymentQR::SwicoRates{{7.7f, std::nullopt}});
        // The rates are kept by rate: in that order they come back.
        payment->setSwico33(PaymentQR::SwicoRates{{2.5f, 20.0f}, {8.0f, 100.0f}});
        payment->setSwico40(PaymentQR::SwicoConditions{{2.0f, 10}, {0.0f, 30}});
        const QRBillText receipt = QRBillText().label(QStringLiteral("Account")).body(QStringLiteral("CH44"));
        const QRBillText debtor =
            QRBillText().label(QStringLiteral("Payable by")).body(QStringLiteral("Pia"));
        payment->setAttributedBeneficiaryIbanRefAndFinalBeneficiaryFlattened(receipt);
        payment->setAttributedDebtorAndInfosFlattened(debtor);
        payment->setQrCode(rareFieldsImage());

        const auto check = [&](const std::shared_ptr<Entry>& entry, const char* what) {
            const auto other = std::dynamic_pointer_cast<PaymentQR>(entry);
            QVERIFY2(other, what);
            QCOMPARE(other->matchedBeneficiaries().size(), 1);
            QCOMPARE(other->matchedBeneficiaries().first()->benName(), QStringLiteral("Matched AG"));
            QCOMPARE(other->swico32(), payment->swico32());
            QCOMPARE(other->swico33(), payment->swico33());
            QCOMPARE(other->swico40(), payment->swico40());
            QCOMPARE(other->swico32Flattened(), payment->swico32Flattened());
            QVERIFY(!other->swico40Flattened().isEmpty());
            QCOMPARE(other->attributedBeneficiaryIbanRefAndFinalBeneficiaryFlattened(), receipt);
            QCOMPARE(other->attributedDebtorAndInfosFlattened(), debtor);
            QCOMPARE(other->qrCode().convertToFormat(QImage::Format_RGB32), rareFieldsImage());
            QVERIFY(!other->debtorName().isNull() == !payment->debtorName().isNull());
        };
        check(payment->copy(), "copy");
        check(throughTheArchive(*payment), "archive");
        // A blank payment of the kind has none of them.
        const auto blank = std::dynamic_pointer_cast<PaymentQR>(AllPayments::newPaymentOfClass("PaymentQR"));
        QVERIFY(blank->matchedBeneficiaries().isEmpty());
        QVERIFY(!blank->swico32() && !blank->swico33() && !blank->swico40());
        QVERIFY(!blank->attributedDebtorAndInfosFlattened());
        QVERIFY(blank->qrCode().isNull());
    }
};

ZV_TEST_CLASS(TestPaymentRareFields)
#include "tst_PaymentRareFields.moc"
