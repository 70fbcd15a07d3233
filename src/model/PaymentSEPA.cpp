#include "model/PaymentSEPA.h"

#include "model/CreditTransferElement.h"

const AttributeTable& PaymentSEPA::classAttributeTable()
{
    using P = PaymentSEPA;
    static const AttributeTable table(
        &Payment::classAttributeTable(),
        {
            attribute<&P::reference, &P::setReference>("reference"),
            attribute<&P::bankName, &P::setBankName>("bankName"),
            attribute<&P::conversionRate, &P::setConversionRate>("conversionRate", Listed::No),
            attribute<&P::benComplement>("benComplement", Listed::No),
            attribute<&P::bankAdress>("bankAdress", Listed::No),
            attribute<&P::bankComplement>("bankComplement", Listed::No),
        },
        QStringList{QStringLiteral("beneficiary"), QStringLiteral("benName"), QStringLiteral("benAccount"),
                    QStringLiteral("amount"), QStringLiteral("myAccountName"), QStringLiteral("reference"),
                    QStringLiteral("bankName")});
    return table;
}

void PaymentSEPA::init()
{
    Payment::init();
    Entry::setCurrency(QStringLiteral("EUR"));
    setEzagPaymentType(QStringLiteral("37"));
    setDtaPaymentType(QStringLiteral("836"));
}

QVariantMap PaymentSEPA::archiveValues() const
{
    QVariantMap values = Payment::archiveValues();
    const auto put = [&values](const char* key, const QString& value) {
        if (!value.isNull())
            values.insert(QString::fromLatin1(key), value);
    };
    put("reference", reference_);
    put("bankName", bankName_);
    put("conversionRate", conversionRate_);
    return values;
}

void PaymentSEPA::initWithArchiveValues(const QVariantMap& values)
{
    Payment::initWithArchiveValues(values);
    const auto text = [&values](const char* key) {
        QString out;
        AttributeValue::to(values.value(QString::fromLatin1(key)), out);
        return out;
    };
    setReference(text("reference"));
    setBankName(text("bankName"));
    setConversionRate(text("conversionRate"));
}

void PaymentSEPA::setBenAccount(const QString& value)
{
    Payment::setBenAccount(value);
    if (value.size() > 2)
        setBenCountryISO(value.left(2).toUpper());
}

std::optional<XmlElement> PaymentSEPA::cdtrAgt()
{
    return CreditTransferElement::cdtrAgtBICWithBIC(CreditTransferElement::filteredBICOrIBAN(bankName_));
}

std::optional<XmlElement> PaymentSEPA::benPstlAdr()
{
    return CreditTransferElement::benPstlAdrWithStreetStreetNumberZipCityCountry(
        QString(), QString(), QString(), QString(), CreditTransferElement::filtered(benCountryISO()));
}

std::optional<XmlElement> PaymentSEPA::rmtInf()
{
    return CreditTransferElement::unstructuredRemittance(CreditTransferElement::filtered(reference_));
}
