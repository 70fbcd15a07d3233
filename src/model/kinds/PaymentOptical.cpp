#include "model/kinds/PaymentOptical.h"

#include "foundation/Localization.h"
#include "model/kinds/PaymentKindSupport.h"

const AttributeTable& PaymentOptical::classAttributeTable()
{
    using K = PaymentOptical;
    static const AttributeTable table(
        &Payment::classAttributeTable(),
        {
            attribute<&K::lineType, &K::setLineType>("lineType"),
            attribute<&K::codingLine, &K::setCodingLine>("codingLine"),
            attribute<&K::codingLineType, &K::setCodingLineType>("codingLineType"),
            attribute<&K::foundBeneficiariesValue, &K::setFoundBeneficiariesValue>("foundBeneficiaries"),
            attribute<&K::foundBanksValue, &K::setFoundBanksValue>("foundBanks"),
        },
        QStringList());
    return table;
}

void PaymentOptical::init()
{
    Payment::init();
    setStatus(3);
}

void PaymentOptical::setStatus(const std::optional<int>& value)
{
    Q_UNUSED(value);
    Payment::setStatus(3);
}

void PaymentOptical::archiveValuesInto(KindArchive::Values& values) const
{
    Payment::archiveValuesInto(values);
    KindArchive::putText(values, "lineType", lineType_);
    KindArchive::putText(values, "codingLine", codingLine_);
    if (codingLineType_)
        KindArchive::insert(values, "codingLineType", qlonglong(*codingLineType_));
    KindArchive::insert(values, "foundBeneficiaries", QVariant::fromValue(foundBeneficiaries_));
    KindArchive::insert(values, "foundBanks", foundBanks_);
}

void PaymentOptical::initWithArchiveValues(const QVariantMap& values)
{
    Payment::initWithArchiveValues(values);
    setLineType(KindArchive::text(values, "lineType"));
    setCodingLine(KindArchive::text(values, "codingLine"));
    setCodingLineType(KindArchive::read<std::optional<int>>(values, "codingLineType"));
    setFoundBeneficiariesValue(KindArchive::value(values, "foundBeneficiaries"));
    setFoundBanksValue(KindArchive::value(values, "foundBanks"));
}

QVariant PaymentOptical::foundBeneficiariesValue() const
{
    return QVariant::fromValue(foundBeneficiaries_);
}

void PaymentOptical::setFoundBeneficiariesValue(const QVariant& value)
{
    setFoundBeneficiaries(value.value<PaymentList>());
}

QVariant PaymentOptical::foundBanksValue() const
{
    return foundBanks_;
}

void PaymentOptical::setFoundBanksValue(const QVariant& value)
{
    QVariantList banks;
    for (const QVariant& item : value.toList()) {
        if (item.metaType().id() == QMetaType::QVariantMap)
            banks.append(item);
    }
    setFoundBanks(banks);
}

QList<QStringList> PaymentOptical::opticalLine(const QString& institution) const
{
    using namespace KindPrinting;
    return {row(QString(), localizedMiscString(QStringLiteral("opticalBeneficiaryNameForPrint")), institution,
                QString(), printedAmountString())};
}
