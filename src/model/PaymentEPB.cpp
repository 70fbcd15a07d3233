#include "model/PaymentEPB.h"

#include "foundation/StringExtensions.h"
#include "model/CreditTransferElement.h"
#include "model/PaymentKindSupport.h"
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

QVariantMap PaymentEPB::archiveValues() const
{
    QVariantMap values = PaymentEPM::archiveValues();
    KindArchive::putText(values, "bankName", bankName_);
    KindArchive::putText(values, "bankComplement", bankComplement_);
    KindArchive::putText(values, "bankAdress", bankAdress_);
    KindArchive::putText(values, "bankStreetNumber", bankStreetNumber_);
    KindArchive::putText(values, "bankStreet", bankStreet_);
    KindArchive::putText(values, "bankZip", bankZip_);
    KindArchive::putText(values, "bankCity", bankCity_);
    return values;
}

void PaymentEPB::initWithArchiveValues(const QVariantMap& values)
{
    PaymentEPM::initWithArchiveValues(values);
    setBankName(KindArchive::text(values, "bankName"));
    setBankComplement(KindArchive::text(values, "bankComplement"));
    setBankAdress(KindArchive::text(values, "bankAdress"));
    setBankStreetNumber(KindArchive::text(values, "bankStreetNumber"));
    setBankStreet(KindArchive::text(values, "bankStreet"));
    setBankZip(KindArchive::text(values, "bankZip"));
    setBankCity(KindArchive::text(values, "bankCity"));
}

QString PaymentEPB::serviceLevelCode() const
{
    return isUrgent() ? QStringLiteral("SDVA") : QString();
}

std::optional<XmlElement> PaymentEPB::cdtrAgtAdr()
{
    const QString name = CreditTransferElement::filtered(bankName_);
    if (name.isEmpty())
        return std::nullopt;
    XmlElement agent(QStringLiteral("CdtrAgt"));
    XmlElement& institution = agent.addElement(QStringLiteral("FinInstnId"));
    institution.add(QStringLiteral("Nm"), name.left(70));
    institution.append(bankPstlAdr());
    return agent;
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
        typed, CreditTransferElement::clearingCodeForCountryISO(benCountryISO()), bankName_, bankPstlAdr());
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
    const QString street = CTE::streetInAddressGetStreetNumber(CTE::filtered(bankAdress_), &number);
    return CTE::bankPstlAdrWithBankStreetBankStreetNumberBankZipBankCityBankCountry(
        street, number, CTE::filtered(bankZip_), CTE::filtered(bankCity_), CTE::filtered(benCountryISO()));
}

QList<QStringList> PaymentEPB::detailLines() const
{
    using namespace KindPrinting;
    return {detailRow(printedBenZipCityString(), printedBankZipCityString()), detailRow(benCountryISO()),
            detailRow(printedAccountString())};
}
