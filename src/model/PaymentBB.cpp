/*
 * Extends the postal slip of PaymentBP with the beneficiary's account and the bank's name, zip and
 * city. The attribute table, the archive map and the restore step each start from the parent's and
 * add the same four keys, so a key changed in one place must be changed in the others. Printing
 * swaps the bank in for the post office.
 */
#include "model/PaymentBB.h"

#include "model/PaymentKindSupport.h"

const AttributeTable& PaymentBB::classAttributeTable()
{
    using K = PaymentBB;
    static const AttributeTable table(
        &PaymentBP::classAttributeTable(),
        {
            attribute<&K::benBankAccount, &K::setBenBankAccount>("benBankAccount"),
            attribute<&K::bankName, &K::setBankName>("bankName"),
            attribute<&K::bankZip, &K::setBankZip>("bankZip"),
            attribute<&K::bankCity, &K::setBankCity>("bankCity"),
        });
    return table;
}

QVariantMap PaymentBB::archiveValues() const
{
    QVariantMap values = PaymentBP::archiveValues();
    KindArchive::putText(values, "benBankAccount", benBankAccount_);
    KindArchive::putText(values, "bankName", bankName_);
    KindArchive::putText(values, "bankZip", bankZip_);
    KindArchive::putText(values, "bankCity", bankCity_);
    return values;
}

void PaymentBB::initWithArchiveValues(const QVariantMap& values)
{
    PaymentBP::initWithArchiveValues(values);
    setBenBankAccount(KindArchive::text(values, "benBankAccount"));
    setBankName(KindArchive::text(values, "bankName"));
    setBankZip(KindArchive::text(values, "bankZip"));
    setBankCity(KindArchive::text(values, "bankCity"));
}

QList<QStringList> PaymentBB::oneLineForPrinting() const
{
    using namespace KindPrinting;
    // The bank's name fills the third column, where PaymentBP prints post().
    return {row(printedDateString(*this), beneficiary(), bankName_, QString(), printedAmountString(*this))};
}

QList<QStringList> PaymentBB::severalLinesForPrinting() const
{
    using namespace KindPrinting;
    Lines lines = oneLineForPrinting();
    const QString benZipCity = printedBenZipCityString();
    const QString bankZipCity = printedBankZipCityString();
    // One row carries both places, so it is added as soon as either is known; with only the bank's
    // city given, the beneficiary's half stays empty.
    if (!benZipCity.isEmpty() || !bankZipCity.isEmpty())
        lines.append(detailRow(benZipCity, bankZipCity));
    lines.append(detailRow(benReference(), benAccount()));
    finish(lines, *this);
    return lines;
}
