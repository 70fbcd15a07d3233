#include "model/kinds/PaymentISO.h"

#include "model/CreditTransferElement.h"
#include "model/kinds/PaymentKindSupport.h"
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

// Bank by name and address, account an IBAN. The beneficiary's postal code, town and country are asked for
// whatever the flags: the payment file names a beneficiary abroad by them.
const AttributeTable& ibanTable()
{
    static const AttributeTable table(
        &PaymentCH::classAttributeTable(), ownAttributes(),
        fields({"beneficiary", "benName", "benAccount", "amount", "myAccountName", "currency", "benZip",
                "benCity", "benCountryISO", "bankName", "bankZip", "bankCity", "bankCountryISO"}));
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
        fields({"beneficiary", "benName", "benAccount", "amount", "myAccountName", "benBIC", "currency",
                "benZip", "benCity", "benCountryISO"}));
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

void PaymentISO::archiveValuesInto(KindArchive::Values& values) const
{
    PaymentCH::archiveValuesInto(values);
    KindArchive::putText(values, "conversionRate", conversionRate_);
    KindArchive::putText(values, "bankInstructions", bankInstructions_);
    KindArchive::insert(values, "isIban", isIban_);
    KindArchive::insert(values, "isBic", isBic_);
}

void PaymentISO::initWithArchiveValues(const QVariantMap& values)
{
    PaymentCH::initWithArchiveValues(values);
    setConversionRate(KindArchive::text(values, "conversionRate"));
    setBankInstructions(KindArchive::text(values, "bankInstructions"));
    // A missing flag reads as NO, as the archives of earlier versions expect.
    setIsIban(KindArchive::read<bool>(values, "isIban"));
    setIsBic(KindArchive::read<bool>(values, "isBic"));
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
    return KindAgent::byNameAndAddress(bankName(), *this);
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

QList<QStringList> PaymentISO::oneLineForPrinting() const
{
    const QString bank = bankName().isEmpty() ? benBIC() : bankName();
    return {KindPrinting::row(printedDateString(), beneficiary(), bank, currency(), printedAmountString())};
}

QList<QStringList> PaymentISO::linesForPrinting(bool forVAT) const
{
    using namespace KindPrinting;
    Lines lines = oneLineForPrinting();
    const QString serial = forVAT ? serialAsString() : QString();
    if (!benCity().isEmpty() || !bankCity().isEmpty() || !serial.isEmpty())
        lines.append(row(serial, benCity(), bankCity(), QString(), QString()));
    if (!benCountryISO().isEmpty() || !bankCountryISO().isEmpty())
        lines.append(detailRow(benCountryISO(), bankCountryISO()));
    if (!printedAccountString().isEmpty())
        lines.append(detailRow(printedAccountString()));
    finish(lines, *this, communicationsLineForPrinting());
    return lines;
}

QList<QStringList> PaymentISO::severalLinesForPrinting() const
{
    return linesForPrinting(false);
}

QList<QStringList> PaymentISO::severalLinesForPrintingForVAT() const
{
    return linesForPrinting(true);
}
