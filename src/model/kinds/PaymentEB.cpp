#include "model/kinds/PaymentEB.h"

#include "foundation/StringExtensions.h"
#include "model/CreditTransferElement.h"
#include "rules/ZVNISOCodes.h"

const AttributeTable& PaymentEB::classAttributeTable()
{
    static const AttributeTable table(&PaymentEBSWIFT::classAttributeTable(), {},
                                      PaymentEBSWIFT::classAttributeTable().requestedFields() +
                                          QStringList{QStringLiteral("bankComplement")});
    return table;
}

void PaymentEB::initWithArchiveValues(const QVariantMap& values)
{
    PaymentEBSWIFT::initWithArchiveValues(values);
    if (bankComplement().size() != 2)
        setBankComplement(QString());
}

QString PaymentEB::bankZip() const
{
    const QString stored = PaymentEBSWIFT::bankZip();
    if (!stored.isNull())
        return stored;
    const QString line = bankCity().isNull() ? bankAdress() : bankCity();
    QString zip;
    const QString town = CreditTransferElement::cityInAddressGetZip(line, &zip);
    if (zip.isNull())
        return stored;
    auto* self = const_cast<PaymentEB*>(this);
    self->setBankZip(zip);
    self->setBankCity(town);
    return zip;
}

QString PaymentEB::bankCountryCode() const
{
    const QString text = swiftFilteredStringNoSpaceNoCRNoDot(bankComplement());
    if (text.isEmpty())
        return QString();
    return CreditTransferElement::iso2CountryCodeForCountryOrIsoCountryCode3(text);
}

std::optional<XmlElement> PaymentEB::cdtrAgt()
{
    const QString code = CreditTransferElement::clearingCodeForCountryISO(bankCountryCode());
    const QString clearing = CreditTransferElement::filtered(benClearing());
    if (!code.isEmpty() && !clearing.isEmpty())
        return CreditTransferElement::cdtrAgtWithClearingCode(clearing, code, bankName(), bankPstlAdr());
    return cdtrAgtAdr();
}

std::optional<XmlElement> PaymentEB::bankPstlAdr()
{
    using CTE = CreditTransferElement;
    QString number, zip;
    const QString street = CTE::streetInAddressGetStreetNumber(CTE::filtered(bankAdress()), &number);
    const QString town = CTE::cityInAddressGetZip(CTE::filtered(bankCity()), &zip);
    const QString country = CTE::filtered(bankComplement());
    const QString code = bankCountryCode();
    XmlElement address(QStringLiteral("PstlAdr"));
    if (!code.isEmpty()) {
        if (!street.isEmpty())
            address.add(QStringLiteral("StrtNm"), street.left(70));
        if (!street.isEmpty() && !number.isEmpty())
            address.add(QStringLiteral("BldgNb"), number);
        if (!zip.isEmpty())
            address.add(QStringLiteral("PstCd"), zip);
        if (!town.isEmpty())
            address.add(QStringLiteral("TwnNm"), town.left(35));
        const QString iso2 = CTE::iso2CountryCodeForCountryOrIsoCountryCode3(country);
        if (!iso2.isEmpty())
            address.add(QStringLiteral("Ctry"), iso2);
        return address;
    }
    const QString streetLine = CTE::filtered(bankAdress());
    if (!streetLine.isEmpty())
        address.add(QStringLiteral("AdrLine"), streetLine.left(70));
    QString townLine = town;
    if (!country.isEmpty())
        townLine = townLine.isEmpty() ? country : townLine + QStringLiteral("; ") + country;
    if (!townLine.isEmpty())
        address.add(QStringLiteral("AdrLine"), townLine.left(70));
    return address;
}
