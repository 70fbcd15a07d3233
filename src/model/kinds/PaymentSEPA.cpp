#include "model/kinds/PaymentSEPA.h"

#include "model/CreditTransferElement.h"
#include "model/kinds/PaymentKindSupport.h"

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

void PaymentSEPA::archiveValuesInto(KindArchive::Values& values) const
{
    Payment::archiveValuesInto(values);
    KindArchive::putText(values, "reference", reference_);
    KindArchive::putText(values, "bankName", bankName_);
    KindArchive::putText(values, "conversionRate", conversionRate_);
}

void PaymentSEPA::initWithArchiveValues(const QVariantMap& values)
{
    Payment::initWithArchiveValues(values);
    setReference(KindArchive::text(values, "reference"));
    setBankName(KindArchive::text(values, "bankName"));
    setConversionRate(KindArchive::text(values, "conversionRate"));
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

QList<QStringList> PaymentSEPA::oneLineForPrinting() const
{
    using namespace KindPrinting;
    return {row(printedDateString(), beneficiary(), bankName_, currency(), printedAmountString())};
}

QList<QStringList> PaymentSEPA::linesForPrinting(bool forVAT) const
{
    using namespace KindPrinting;
    Lines lines = oneLineForPrinting();
    lines.append(detailRow(printedAccountString()));
    lines.append(detailRow(reference_));
    if (forVAT)
        putSerial(lines, *this);
    finish(lines, *this);
    return lines;
}

QList<QStringList> PaymentSEPA::severalLinesForPrinting() const
{
    return linesForPrinting(false);
}

QList<QStringList> PaymentSEPA::severalLinesForPrintingForVAT() const
{
    return linesForPrinting(true);
}
