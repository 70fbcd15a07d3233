#include "model/kinds/PaymentMP.h"

#include "model/CreditTransferElement.h"
#include "model/kinds/PaymentKindSupport.h"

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

void PaymentMP::archiveValuesInto(KindArchive::Values& values) const
{
    Payment::archiveValuesInto(values);
    KindArchive::putText(values, "benComplement", benComplement_);
    KindArchive::putText(values, "benAdress", benAdress_);
    KindArchive::putText(values, "benCommunications", benCommunications_);
    KindArchive::putText(values, "finalBenName", finalBenName_);
    KindArchive::putText(values, "finalBenComplement", finalBenComplement_);
    KindArchive::putText(values, "finalBenAdress", finalBenAdress_);
    KindArchive::putText(values, "finalBenZip", finalBenZip_);
    KindArchive::putText(values, "finalBenCity", finalBenCity_);
    KindArchive::insert(values, "isHanded", isHanded_);
}

void PaymentMP::initWithArchiveValues(const QVariantMap& values)
{
    Payment::initWithArchiveValues(values);
    setBenComplement(KindArchive::text(values, "benComplement"));
    // The stored street and number come with the archive; the line is not split again.
    benAdress_ = KindArchive::text(values, "benAdress");
    setBenCommunications(KindArchive::text(values, "benCommunications"));
    setFinalBenName(KindArchive::text(values, "finalBenName"));
    setFinalBenComplement(KindArchive::text(values, "finalBenComplement"));
    setFinalBenAdress(KindArchive::text(values, "finalBenAdress"));
    setFinalBenZip(KindArchive::text(values, "finalBenZip"));
    setFinalBenCity(KindArchive::text(values, "finalBenCity"));
    setIsHanded(KindArchive::read<bool>(values, "isHanded"));
}

void PaymentMP::setBenAdress(const QString& value)
{
    benAdress_ = value;
    CreditTransferElement::resetBenStreetAndBenStreetNumberFromBenAdress(*this);
}

QList<QStringList> PaymentMP::oneLineForPrinting() const
{
    using namespace KindPrinting;
    return {row(printedDateString(), beneficiary(), post(), QString(), printedAmountString())};
}

QList<QStringList> PaymentMP::linesForPrinting(bool withSerial) const
{
    using namespace KindPrinting;
    Lines lines = oneLineForPrinting();
    lines.append(detailRow(printedBenZipCityString()));
    if (withSerial)
        putSerial(lines, *this);
    finish(lines, *this, communicationsLineForPrinting());
    return lines;
}

// Here the ordinary list shows the serial and the VAT list does not.
QList<QStringList> PaymentMP::severalLinesForPrinting() const
{
    return linesForPrinting(true);
}

QList<QStringList> PaymentMP::severalLinesForPrintingForVAT() const
{
    return linesForPrinting(false);
}

std::optional<QStringList> PaymentMP::communicationsLineForPrinting() const
{
    return KindPrinting::communicationsLine(benCommunications_);
}
