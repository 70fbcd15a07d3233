#include "model/PaymentMP.h"

#include "model/CreditTransferElement.h"

const AttributeTable& PaymentMP::classAttributeTable()
{
    using P = PaymentMP;
    static const AttributeTable table(
        &Payment::classAttributeTable(),
        {
            attribute<&P::benComplement, &P::setBenComplement>("benComplement"),
            attribute<&P::benAdress, &P::setBenAdress>("benAdress"),
            attribute<&P::benCommunications, &P::setBenCommunications>("benCommunications"),
            attribute<&P::finalBenName, &P::setFinalBenName>("finalBenName"),
            attribute<&P::finalBenZip, &P::setFinalBenZip>("finalBenZip"),
            attribute<&P::finalBenCity, &P::setFinalBenCity>("finalBenCity"),
            attribute<&P::isHanded, &P::setIsHanded>("isHanded"),
            // Archived, but not carried into another kind.
            attribute<&P::finalBenComplement, &P::setFinalBenComplement>("finalBenComplement", Listed::No),
            attribute<&P::finalBenAdress, &P::setFinalBenAdress>("finalBenAdress", Listed::No),
        },
        QStringList{QStringLiteral("beneficiary"), QStringLiteral("benName"), QStringLiteral("benZip"),
                    QStringLiteral("benCity"), QStringLiteral("amount"), QStringLiteral("myAccountName")});
    return table;
}

void PaymentMP::init()
{
    Payment::init();
    setEzagPaymentType(QStringLiteral("24"));
    setIsHanded(false);
}

QVariantMap PaymentMP::archiveValues() const
{
    QVariantMap values = Payment::archiveValues();
    const auto put = [&values](const char* key, const QString& value) {
        if (!value.isNull())
            values.insert(QString::fromLatin1(key), value);
    };
    put("benComplement", benComplement_);
    put("benAdress", benAdress_);
    put("benCommunications", benCommunications_);
    put("finalBenName", finalBenName_);
    put("finalBenComplement", finalBenComplement_);
    put("finalBenAdress", finalBenAdress_);
    put("finalBenZip", finalBenZip_);
    put("finalBenCity", finalBenCity_);
    values.insert(QStringLiteral("isHanded"), isHanded_);
    return values;
}

void PaymentMP::initWithArchiveValues(const QVariantMap& values)
{
    Payment::initWithArchiveValues(values);
    const auto text = [&values](const char* key) {
        QString out;
        AttributeValue::to(values.value(QString::fromLatin1(key)), out);
        return out;
    };
    setBenComplement(text("benComplement"));
    // The stored street and number come with the archive; the line is not split again.
    benAdress_ = text("benAdress");
    setBenCommunications(text("benCommunications"));
    setFinalBenName(text("finalBenName"));
    setFinalBenComplement(text("finalBenComplement"));
    setFinalBenAdress(text("finalBenAdress"));
    setFinalBenZip(text("finalBenZip"));
    setFinalBenCity(text("finalBenCity"));
    bool handed = false;
    AttributeValue::to(values.value(QStringLiteral("isHanded")), handed);
    setIsHanded(handed);
}

void PaymentMP::setBenAdress(const QString& value)
{
    benAdress_ = value;
    CreditTransferElement::resetBenStreetAndBenStreetNumberFromBenAdress(*this);
}
