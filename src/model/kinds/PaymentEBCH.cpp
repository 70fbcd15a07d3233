#include "model/kinds/PaymentEBCH.h"

namespace {
const QStringList& requested()
{
    static const QStringList names = {QStringLiteral("beneficiary"),   QStringLiteral("benName"),
                                      QStringLiteral("benAccount"),    QStringLiteral("amount"),
                                      QStringLiteral("myAccountName"), QStringLiteral("reference"),
                                      QStringLiteral("currency")};
    return names;
}
} // namespace

const AttributeTable& PaymentEBCH::classAttributeTable()
{
    static const AttributeTable table(&PaymentIPI::classAttributeTable(), {}, requested());
    return table;
}

QStringList PaymentEBCH::requestedFields() const
{
    return requested();
}
