#include "model/kinds/PaymentOCRFailed.h"

#include "model/kinds/PaymentKindSupport.h"

const AttributeTable& PaymentOCRFailed::classAttributeTable()
{
    using K = PaymentOCRFailed;
    static const AttributeTable table(&Payment::classAttributeTable(),
                                      {attribute<&K::codingLine, &K::setCodingLine>("codingLine")},
                                      QStringList());
    return table;
}

QVariantMap PaymentOCRFailed::archiveValues() const
{
    QVariantMap values = Payment::archiveValues();
    KindArchive::putText(values, "codingLine", codingLine_);
    return values;
}

void PaymentOCRFailed::initWithArchiveValues(const QVariantMap& values)
{
    Payment::initWithArchiveValues(values);
    setCodingLine(KindArchive::text(values, "codingLine"));
}
