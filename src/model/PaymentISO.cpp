#include "model/PaymentISO.h"

#include "model/CreditTransferElement.h"
#include "rules/AccountRules.h"

namespace {

using P = PaymentISO;

std::vector<AttributeSpec> ownAttributes()
{
    return {
        attribute<&P::conversionRate, &P::setConversionRate>("conversionRate"),
        attribute<&P::bankInstructions, &P::setBankInstructions>("bankInstructions"),
        attribute<&P::isIban, &P::setIsIban>("isIban"),
        attribute<&P::isBic, &P::setIsBic>("isBic"),
    };
}

QStringList fields(std::initializer_list<const char*> names)
{
    QStringList list;
    for (const char* name : names)
        list.append(QString::fromLatin1(name));
    return list;
}

// Bank by name and address, account an IBAN.
const AttributeTable& ibanTable()
{
    static const AttributeTable table(
        &PaymentCH::classAttributeTable(), ownAttributes(),
        fields({"beneficiary", "benName", "benAccount", "amount", "myAccountName", "currency", "bankName",
                "bankZip", "bankCity", "bankCountryISO"}));
    return table;
}

// Bank by name and address, a plain account number.
const AttributeTable& accountTable()
{
    static const AttributeTable table(
        &PaymentCH::classAttributeTable(), ownAttributes(),
        fields({"beneficiary", "benName", "benAccount", "amount", "myAccountName", "currency", "benStreet",
                "benStreetNumber", "benZip", "benCity", "benCountryISO", "bankName", "bankZip", "bankCity",
                "bankCountryISO"}));
    return table;
}

} // namespace

const AttributeTable& PaymentISO::classAttributeTable()
{
    static const AttributeTable table(
        &PaymentCH::classAttributeTable(), ownAttributes(),
        fields({"beneficiary", "benName", "benAccount", "amount", "myAccountName", "benBIC", "currency"}));
    return table;
}

const AttributeTable& PaymentISO::attributeTable() const
{
    if (isBic_)
        return classAttributeTable();
    return isIban_ ? ibanTable() : accountTable();
}

void PaymentISO::init()
{
    PaymentCH::init();
    setIsIban(true);
    setIsBic(true);
}

QVariantMap PaymentISO::archiveValues() const
{
    QVariantMap values = PaymentCH::archiveValues();
    if (!conversionRate_.isNull())
        values.insert(QStringLiteral("conversionRate"), conversionRate_);
    if (!bankInstructions_.isNull())
        values.insert(QStringLiteral("bankInstructions"), bankInstructions_);
    values.insert(QStringLiteral("isIban"), isIban_);
    values.insert(QStringLiteral("isBic"), isBic_);
    return values;
}

void PaymentISO::initWithArchiveValues(const QVariantMap& values)
{
    PaymentCH::initWithArchiveValues(values);
    QString text;
    AttributeValue::to(values.value(QStringLiteral("conversionRate")), text);
    setConversionRate(text);
    AttributeValue::to(values.value(QStringLiteral("bankInstructions")), text);
    setBankInstructions(text);
    // A missing flag reads as NO, as the archives of earlier versions expect.
    bool flag = false;
    AttributeValue::to(values.value(QStringLiteral("isIban")), flag);
    setIsIban(flag);
    AttributeValue::to(values.value(QStringLiteral("isBic")), flag);
    setIsBic(flag);
}

QString PaymentISO::bankInstructions() const
{
    if (bankInstructions_.isNull())
        bankInstructions_ = QStringLiteral("SHAR");
    return bankInstructions_;
}

void PaymentISO::checkPastedPaymentsIntegrity()
{
    if (isIban_ && !isValidIBAN(benAccount()))
        setBenAccount(QString());
    if (isBic_ && !isValidBIC(benBIC()))
        setBenBIC(QString());
}

std::optional<XmlElement> PaymentISO::cdtrAgt()
{
    if (isBic_)
        return cdtrAgtBIC();
    if (!isIban_)
        return cdtrAgtAdr();
    const QString account = benAccount();
    if (benCountryISO().isNull() && account.size() >= 3)
        setBenCountryISO(account.left(2));
    return CreditTransferElement::cdtrAgtWithClearingCode(
        account, CreditTransferElement::clearingCodeForCountryISO(benCountryISO()), bankName(),
        bankPstlAdr());
}

std::optional<XmlElement> PaymentISO::cdtrAgtAdr()
{
    const QString name = CreditTransferElement::filtered(bankName());
    if (name.isEmpty())
        return std::nullopt;
    XmlElement agent(QStringLiteral("CdtrAgt"));
    XmlElement& institution = agent.addElement(QStringLiteral("FinInstnId"));
    institution.add(QStringLiteral("Nm"), name.left(70));
    institution.append(bankPstlAdr());
    return agent;
}

std::optional<XmlElement> PaymentISO::benPstlAdr()
{
    return CreditTransferElement::unstructuredPstlAdrWithZipCityCountry(benZip(), benCity(), benCountryISO());
}

std::optional<XmlElement> PaymentISO::bankPstlAdr()
{
    return CreditTransferElement::unstructuredPstlAdrWithZipCityCountry(bankZip(), bankCity(),
                                                                        bankCountryISO());
}

std::optional<XmlElement> PaymentISO::rmtInf()
{
    return CreditTransferElement::unstructuredRemittance(
        CreditTransferElement::filtered(benCommunications()));
}
