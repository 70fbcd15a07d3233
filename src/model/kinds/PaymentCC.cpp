#include "model/kinds/PaymentCC.h"

#include "model/CreditTransferElement.h"
#include "model/kinds/PaymentKindSupport.h"

const AttributeTable& PaymentCC::classAttributeTable()
{
    using P = PaymentCC;
    static const AttributeTable table(
        &PaymentVP::classAttributeTable(),
        {
            attribute<&P::bankName, &P::setBankName>("bankName"),
            attribute<&P::bankComplement, &P::setBankComplement>("bankComplement"),
            attribute<&P::bankAdress, &P::setBankAdress>("bankAdress"),
            attribute<&P::bankZip, &P::setBankZip>("bankZip"),
            attribute<&P::bankCity, &P::setBankCity>("bankCity"),
            attribute<&P::bankStreet, &P::setBankStreet>("bankStreet"),
            attribute<&P::bankStreetNumber, &P::setBankStreetNumber>("bankStreetNumber"),
            attribute<&P::bankCountryISO, &P::setBankCountryISO>("bankCountryISO"),
        },
        QStringList{QStringLiteral("beneficiary"), QStringLiteral("benName"), QStringLiteral("benAccount"),
                    QStringLiteral("benClearing"), QStringLiteral("amount"), QStringLiteral("bankName"),
                    QStringLiteral("myAccountName"), QStringLiteral("bankZip"), QStringLiteral("bankCity")});
    return table;
}

void PaymentCC::init()
{
    PaymentVP::init();
    setEzagPaymentType(QStringLiteral("27"));
}

void PaymentCC::archiveValuesInto(KindArchive::Values& values) const
{
    PaymentVP::archiveValuesInto(values);
    bank_.putInto(values);
    KindArchive::putText(values, "bankCountryISO", bankCountryISO_);
}

void PaymentCC::initWithArchiveValues(const QVariantMap& values)
{
    PaymentVP::initWithArchiveValues(values);
    bank_.readFrom(values);
    setBankCountryISO(KindArchive::text(values, "bankCountryISO"));
}

QString PaymentCC::bankCountryISO() const
{
    return bankCountryOrSwitzerland(bankCountryISO_);
}

std::optional<XmlElement> PaymentCC::cdtrAgt()
{
    if (std::optional<XmlElement> byBIC = KindAgent::byBICForSwissIBAN(*this))
        return byBIC;
    std::optional<XmlElement> byClearing = cdtrAgtClr();
    return byClearing ? byClearing : cdtrAgtAdr();
}

std::optional<XmlElement> PaymentCC::cdtrAgtClr() const
{
    return KindAgent::bySwissClearing(benClearing());
}

std::optional<XmlElement> PaymentCC::cdtrAgtAdr()
{
    return KindAgent::byNameAndAddress(bank_.name, *this);
}

std::optional<XmlElement> PaymentCC::bankPstlAdr()
{
    QString street = CreditTransferElement::filtered(bank_.adress);
    QString number = CreditTransferElement::filtered(bank_.streetNumber);
    if (number.isEmpty()) {
        street = CreditTransferElement::streetInAddressGetStreetNumber(street, &number);
        setBankStreetNumber(number);
        setBankAdress(street);
    }
    // In this family of kinds the bank's complement line holds its country.
    return CreditTransferElement::bankPstlAdrWithBankStreetBankStreetNumberBankZipBankCityBankCountry(
        street, number, CreditTransferElement::filtered(bank_.zip),
        CreditTransferElement::filtered(bank_.city), CreditTransferElement::filtered(bank_.complement));
}

std::optional<XmlElement> PaymentCC::rmtInf()
{
    return CreditTransferElement::unstructuredRemittance(benCommunications());
}
