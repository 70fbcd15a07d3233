#include "model/kinds/PaymentVP.h"

#include "model/CreditTransferElement.h"
#include "model/PaymentStatus.h"
#include "model/kinds/PaymentKindSupport.h"

const AttributeTable& PaymentVP::classAttributeTable()
{
    using K = PaymentVP;
    static const AttributeTable table(
        &Payment::classAttributeTable(),
        {
            attribute<&K::benComplement, &K::setBenComplement>("benComplement"),
            attribute<&K::benAdress, &K::setBenAdress>("benAdress"),
            attribute<&K::benCommunications, &K::setBenCommunications>("benCommunications"),
        },
        QStringList{QStringLiteral("beneficiary"), QStringLiteral("benName"), QStringLiteral("benAccount"),
                    QStringLiteral("benZip"), QStringLiteral("benCity"), QStringLiteral("amount"),
                    QStringLiteral("myAccountName")});
    return table;
}

void PaymentVP::init()
{
    Payment::init();
    setDtaPaymentType(QStringLiteral("827"));
    setEzagPaymentType(QStringLiteral("22"));
}

void PaymentVP::archiveValuesInto(KindArchive::Values& values) const
{
    Payment::archiveValuesInto(values);
    KindArchive::putText(values, "benComplement", benComplement_);
    KindArchive::putText(values, "benAdress", benAdress_);
    KindArchive::putText(values, "benCommunications", benCommunications_);
}

void PaymentVP::initWithArchiveValues(const QVariantMap& values)
{
    Payment::initWithArchiveValues(values);
    setBenComplement(KindArchive::text(values, "benComplement"));
    setBenAdress(KindArchive::text(values, "benAdress"));
    setBenCommunications(KindArchive::text(values, "benCommunications"));
}

void PaymentVP::setBenAdress(const QString& value)
{
    benAdress_ = value;
    CreditTransferElement::resetBenStreetAndBenStreetNumberFromBenAdress(*this);
}

void PaymentVP::flagAsSalary(bool salary)
{
    const int old = status().value_or(0);
    // Only the current states 0-2 and 6-8 move; others stay.
    const bool movable = (old >= 0 && old <= 2) || (old >= 6 && old <= 8);
    const int mapped = movable ? PaymentStatus::salaryMapped(old, salary) : old;
    setStatus(mapped);
    indexWithOldValue(QVariant(qlonglong(old)), QVariant(qlonglong(mapped)), QStringLiteral("status"));
    setIsSalary(salary);
}

std::optional<XmlElement> PaymentVP::rmtInf()
{
    return CreditTransferElement::unstructuredRemittance(
        CreditTransferElement::pain01FilteredCommunications(*this));
}

std::optional<QStringList> PaymentVP::communicationsLineForPrinting() const
{
    return KindPrinting::communicationsLine(benCommunications_);
}

QList<QStringList> PaymentVP::oneLineForPrinting() const
{
    using namespace KindPrinting;
    return {row(printedDateString(), beneficiary(), post(), QString(), printedAmountString())};
}

QList<QStringList> PaymentVP::severalLinesForPrinting() const
{
    using namespace KindPrinting;
    Lines lines{row(printedDateString(), beneficiary(), post(), QString(), printedAmountString())};
    lines.append(detailRow(printedBenZipCityString()));
    lines.append(detailRow(printedAccountString()));
    finish(lines, *this, communicationsLineForPrinting());
    return lines;
}

QList<QStringList> PaymentVP::severalLinesForPrintingForVAT() const
{
    KindPrinting::Lines lines = severalLinesForPrinting();
    KindPrinting::putSerial(lines, *this);
    return lines;
}
