#include "model/kinds/PaymentBB.h"

#include "model/CreditTransferElement.h"
#include "model/kinds/PaymentKindSupport.h"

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

void PaymentBB::archiveValuesInto(KindArchive::Values& values) const
{
    PaymentBP::archiveValuesInto(values);
    KindArchive::putText(values, "benBankAccount", benBankAccount_);
    bank_.putInto(values);
}

void PaymentBB::initWithArchiveValues(const QVariantMap& values)
{
    PaymentBP::initWithArchiveValues(values);
    setBenBankAccount(KindArchive::text(values, "benBankAccount"));
    bank_.readFrom(values);
}

std::optional<XmlElement> PaymentBB::cdtr()
{
    if (myClearing() != QLatin1String("9000"))
        return PaymentBP::cdtr();
    const QString name = CreditTransferElement::filtered(bank_.name);
    if (name.isEmpty())
        return std::nullopt;
    XmlElement creditor(QStringLiteral("Cdtr"));
    creditor.add(QStringLiteral("Nm"), name.left(70));
    creditor.append(bankPstlAdr());
    return creditor;
}

std::optional<XmlElement> PaymentBB::bankPstlAdr()
{
    const QString zip = CreditTransferElement::filtered(bank_.zip);
    const QString city = CreditTransferElement::filtered(bank_.city);
    XmlElement address(QStringLiteral("PstlAdr"));
    if (!zip.isEmpty() || !city.isEmpty()) {
        const QString line =
            !zip.isEmpty() && !city.isEmpty() ? zip + QLatin1Char(' ') + city : (zip.isEmpty() ? city : zip);
        address.add(QStringLiteral("AdrLine"), line.left(70));
    }
    address.add(QStringLiteral("AdrLine"), QStringLiteral("CH"));
    return address;
}

QList<QStringList> PaymentBB::oneLineForPrinting() const
{
    using namespace KindPrinting;
    return {row(printedDateString(), beneficiary(), bank_.name, QString(), printedAmountString())};
}

QList<QStringList> PaymentBB::severalLinesForPrinting() const
{
    using namespace KindPrinting;
    Lines lines = oneLineForPrinting();
    const QString benZipCity = printedBenZipCityString();
    const QString bankZipCity = printedBankZipCityString();
    if (!benZipCity.isEmpty() || !bankZipCity.isEmpty())
        lines.append(detailRow(benZipCity, bankZipCity));
    lines.append(detailRow(benReference(), benAccount()));
    finish(lines, *this);
    return lines;
}
