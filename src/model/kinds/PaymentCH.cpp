#include "model/kinds/PaymentCH.h"

#include "model/CreditTransferElement.h"
#include "model/PaymentStatus.h"
#include "model/kinds/PaymentKindSupport.h"

const AttributeTable& PaymentCH::classAttributeTable()
{
    using P = PaymentCH;
    static const AttributeTable table(
        &Payment::classAttributeTable(),
        {
            attribute<&P::benCommunications, &P::setBenCommunications>("benCommunications"),
            attribute<&P::benBIC, &P::setBenBIC>("benBIC"),
            attribute<&P::bankName, &P::setBankName>("bankName"),
            attribute<&P::bankZip, &P::setBankZip>("bankZip"),
            attribute<&P::bankCity, &P::setBankCity>("bankCity"),
            attribute<&P::bankCountryISO, &P::setBankCountryISO>("bankCountryISO"),
            attribute<&P::currencyIsCHF>("currencyIsCHF", Listed::No),
        },
        QStringList{QStringLiteral("beneficiary"), QStringLiteral("benName"), QStringLiteral("benAccount"),
                    QStringLiteral("benClearing"), QStringLiteral("benZip"), QStringLiteral("benCity"),
                    QStringLiteral("amount"), QStringLiteral("myAccountName"), QStringLiteral("bankName"),
                    QStringLiteral("bankZip"), QStringLiteral("bankCity")});
    return table;
}

void PaymentCH::archiveValuesInto(KindArchive::Values& values) const
{
    Payment::archiveValuesInto(values);
    KindArchive::putText(values, "benCommunications", benCommunications_);
    bank_.putInto(values);
    KindArchive::putText(values, "bankCountryISO", bankCountryISO_);
}

void PaymentCH::initWithArchiveValues(const QVariantMap& values)
{
    Payment::initWithArchiveValues(values);
    setBenCommunications(KindArchive::text(values, "benCommunications"));
    bank_.readFrom(values);
    setBankCountryISO(KindArchive::text(values, "bankCountryISO"));
}

QString PaymentCH::bankCountryISO() const
{
    return bankCountryOrSwitzerland(bankCountryISO_);
}

void PaymentCH::flagAsSalary(bool salary)
{
    const std::optional<int> old = status();
    const int mapped = PaymentStatus::salaryMapped(old.value_or(0), salary);
    setStatus(mapped);
    indexWithOldValue(AttributeValue::from(old), QVariant(qlonglong(mapped)), QStringLiteral("status"));
    setIsSalary(salary);
}

std::optional<XmlElement> PaymentCH::cdtrAgt()
{
    if (std::optional<XmlElement> byBIC = KindAgent::byBICForSwissIBAN(*this))
        return byBIC;
    return cdtrAgtClr();
}

std::optional<XmlElement> PaymentCH::cdtrAgtClr() const
{
    return KindAgent::bySwissClearing(benClearing());
}

std::optional<XmlElement> PaymentCH::rmtInf()
{
    return CreditTransferElement::unstructuredRemittance(benCommunications_);
}

std::optional<QStringList> PaymentCH::communicationsLineForPrinting() const
{
    return KindPrinting::communicationsLine(benCommunications_);
}

QList<QStringList> PaymentCH::oneLineForPrinting() const
{
    using namespace KindPrinting;
    return {row(printedDateString(), beneficiary(), bankName(), QString(), printedAmountString())};
}

QList<QStringList> PaymentCH::linesForPrinting(bool forVAT) const
{
    using namespace KindPrinting;
    Lines lines = oneLineForPrinting();
    lines.append(detailRow(printedBenZipCityString(), printedBankZipCityString()));
    lines.append(detailRow(printedAccountString()));
    if (forVAT)
        putSerial(lines, *this);
    finish(lines, *this, communicationsLineForPrinting());
    return lines;
}

QList<QStringList> PaymentCH::severalLinesForPrinting() const
{
    return linesForPrinting(false);
}

QList<QStringList> PaymentCH::severalLinesForPrintingForVAT() const
{
    return linesForPrinting(true);
}
