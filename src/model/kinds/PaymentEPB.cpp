#include "model/kinds/PaymentEPB.h"

#include "foundation/StringExtensions.h"
#include "model/CreditTransferElement.h"
#include "model/kinds/PaymentKindSupport.h"
#include "rules/AccountRules.h"

const AttributeTable& PaymentEPB::classAttributeTable()
{
    using K = PaymentEPB;
    static const AttributeTable table(
        &PaymentEPM::classAttributeTable(),
        {
            attribute<&K::bankName, &K::setBankName>("bankName"),
            attribute<&K::bankComplement, &K::setBankComplement>("bankComplement"),
            attribute<&K::bankAdress, &K::setBankAdress>("bankAdress"),
            attribute<&K::bankStreet, &K::setBankStreet>("bankStreet"),
            attribute<&K::bankStreetNumber, &K::setBankStreetNumber>("bankStreetNumber"),
            attribute<&K::bankZip, &K::setBankZip>("bankZip"),
            attribute<&K::bankCity, &K::setBankCity>("bankCity"),
        },
        QStringList{QStringLiteral("beneficiary"), QStringLiteral("benName"), QStringLiteral("amount"),
                    QStringLiteral("myAccountName"), QStringLiteral("benCountryISO"),
                    QStringLiteral("currency"), QStringLiteral("benAccount"), QStringLiteral("bankName"),
                    QStringLiteral("bankAdress"), QStringLiteral("bankZip"), QStringLiteral("bankCity")});
    return table;
}

void PaymentEPB::init()
{
    PaymentEPM::init();
    setEzagPaymentType(QStringLiteral("37"));
}

void PaymentEPB::archiveValuesInto(KindArchive::Values& values) const
{
    PaymentEPM::archiveValuesInto(values);
    bank_.putInto(values);
}

void PaymentEPB::initWithArchiveValues(const QVariantMap& values)
{
    PaymentEPM::initWithArchiveValues(values);
    bank_.readFrom(values);
}

QString PaymentEPB::serviceLevelCode() const
{
    return isUrgent() ? QStringLiteral("SDVA") : QString();
}

std::optional<XmlElement> PaymentEPB::cdtrAgtAdr()
{
    return KindAgent::byNameAndAddress(bank_.name, *this);
}

std::optional<XmlElement> PaymentEPB::cdtrAgt()
{
    const QString typed = swiftFilteredStringNoSpaceNoCRNoDot(benBIC()).toUpper();
    if (typed.isEmpty())
        return cdtrAgtAdr();
    QString cleaned;
    if (isValidBIC(typed, &cleaned)) {
        setBenBIC(cleaned);
        return cdtrAgtBIC();
    }
    return CreditTransferElement::cdtrAgtWithClearingCode(
        typed, CreditTransferElement::clearingCodeForCountryISO(benCountryISO()), bank_.name, bankPstlAdr());
}

std::optional<XmlElement> PaymentEPB::cdtrAcct()
{
    const QString account = pain01FormattedBenAccount();
    XmlElement element(QStringLiteral("CdtrAcct"));
    if (isValidIBAN(account)) {
        const QString iban = CreditTransferElement::filteredBICOrIBAN(account).toUpper();
        if (startsWithTwoLetters(iban)) {
            element.add(QStringLiteral("Id/IBAN"), iban);
            return element;
        }
    }
    element.add(QStringLiteral("Id/Othr/Id"), account);
    return element;
}

std::optional<XmlElement> PaymentEPB::benPstlAdr()
{
    using CTE = CreditTransferElement;
    return CTE::benPstlAdrWithStreetStreetNumberZipCityCountry(
        CTE::filtered(benAdress()), CTE::filtered(benStreetNumber()), CTE::filtered(benZip()),
        CTE::filtered(benCity()), CTE::filtered(benCountryISO()));
}

std::optional<XmlElement> PaymentEPB::bankPstlAdr()
{
    using CTE = CreditTransferElement;
    QString number;
    const QString street = CTE::streetInAddressGetStreetNumber(CTE::filtered(bank_.adress), &number);
    return CTE::bankPstlAdrWithBankStreetBankStreetNumberBankZipBankCityBankCountry(
        street, number, CTE::filtered(bank_.zip), CTE::filtered(bank_.city), CTE::filtered(benCountryISO()));
}

QList<QStringList> PaymentEPB::detailLines() const
{
    using namespace KindPrinting;
    return {detailRow(printedBenZipCityString(), printedBankZipCityString()), detailRow(benCountryISO()),
            detailRow(printedAccountString())};
}
