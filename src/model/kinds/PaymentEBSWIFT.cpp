#include "model/kinds/PaymentEBSWIFT.h"

#include "foundation/StringExtensions.h"
#include "model/CreditTransferElement.h"
#include "model/kinds/PaymentKindSupport.h"
#include "rules/AccountRules.h"

const AttributeTable& PaymentEBSWIFT::classAttributeTable()
{
    using K = PaymentEBSWIFT;
    static const AttributeTable table(
        &PaymentCC::classAttributeTable(),
        {
            attribute<&K::conversionRate, &K::setConversionRate>("conversionRate"),
            attribute<&K::bankInstructions, &K::setBankInstructions>("bankInstructions"),
        },
        QStringList{QStringLiteral("beneficiary"), QStringLiteral("benName"), QStringLiteral("benAccount"),
                    QStringLiteral("amount"), QStringLiteral("currency"), QStringLiteral("bankName"),
                    QStringLiteral("myAccountName"), QStringLiteral("benCity")});
    return table;
}

void PaymentEBSWIFT::init()
{
    PaymentCC::init();
    setBankInstructions(QStringLiteral(""));
    setDtaPaymentType(QStringLiteral("830"));
}

void PaymentEBSWIFT::archiveValuesInto(KindArchive::Values& values) const
{
    PaymentCC::archiveValuesInto(values);
    KindArchive::putText(values, "conversionRate", conversionRate_);
    KindArchive::putText(values, "bankInstructions", bankInstructions_);
}

void PaymentEBSWIFT::initWithArchiveValues(const QVariantMap& values)
{
    PaymentCC::initWithArchiveValues(values);
    setConversionRate(KindArchive::text(values, "conversionRate"));
    setBankInstructions(KindArchive::text(values, "bankInstructions"));
}

QString PaymentEBSWIFT::benZip() const
{
    const QString stored = PaymentCC::benZip();
    if (!stored.isNull())
        return stored;
    QString zip;
    const QString town = CreditTransferElement::cityInAddressGetZip(benCity(), &zip);
    if (zip.isNull())
        return stored;
    // Reading completes the record, as the forms of earlier versions expect.
    auto* self = const_cast<PaymentEBSWIFT*>(this);
    self->setBenZip(zip);
    self->setBenCity(town);
    return zip;
}

QString PaymentEBSWIFT::benBIC() const
{
    const QString stored = PaymentCC::benBIC();
    if (!stored.isNull())
        return stored;
    const_cast<PaymentEBSWIFT*>(this)->setBenBIC(bankName());
    return bankName();
}

QString PaymentEBSWIFT::bicAsBankName() const
{
    return CreditTransferElement::filtered(bankName());
}

QString PaymentEBSWIFT::chrgBr()
{
    if (bankInstructions_ == QLatin1String("CHG/OUR"))
        return QStringLiteral("DEBT");
    if (bankInstructions_ == QLatin1String("CHG/BEN"))
        return QStringLiteral("CRED");
    return QStringLiteral("SHAR");
}

std::optional<XmlElement> PaymentEBSWIFT::cdtrAgt()
{
    const QString code = CreditTransferElement::clearingCodeForCountryISO(benCountryISO());
    const QString name = swiftFilteredStringNoSpaceNoCRNoDot(bankName());
    if (!name.isEmpty()) {
        QString cleaned;
        if (isValidBIC(name, &cleaned)) {
            setBenBIC(cleaned);
            return cdtrAgtBIC();
        }
        return CreditTransferElement::cdtrAgtWithClearingCode(name, code, bankName(), bankPstlAdr());
    }
    if (!benClearing().isEmpty())
        return CreditTransferElement::cdtrAgtWithClearingCode(benClearing(), code, bankName(), bankPstlAdr());
    return cdtrAgtAdr();
}

std::optional<XmlElement> PaymentEBSWIFT::benPstlAdr()
{
    using CTE = CreditTransferElement;
    return CTE::benPstlAdrWithStreetStreetNumberZipCityCountry(
        CTE::filtered(benAdress()), CTE::filtered(benStreetNumber()), CTE::filtered(benZip()),
        CTE::filtered(benCity()), CTE::filtered(benComplement()));
}

QList<QStringList> PaymentEBSWIFT::oneLineForPrinting() const
{
    using namespace KindPrinting;
    return {row(printedDateString(), beneficiary(), bankName(), currency(), printedAmountString())};
}

QList<QStringList> PaymentEBSWIFT::severalLinesForPrinting() const
{
    using namespace KindPrinting;
    Lines lines = oneLineForPrinting();
    lines.append(detailRow(benCity(), townLineInstitution()));
    lines.append(detailRow(benComplement(), complementLineInstitution()));
    lines.append(detailRow(printedAccountString()));
    finish(lines, *this, communicationsLineForPrinting());
    return lines;
}

QList<QStringList> PaymentEBSWIFT::severalLinesForPrintingForVAT() const
{
    KindPrinting::Lines lines = severalLinesForPrinting();
    KindPrinting::putSerial(lines, *this);
    return lines;
}
