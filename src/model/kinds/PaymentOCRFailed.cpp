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

void PaymentOCRFailed::archiveValuesInto(KindArchive::Values& values) const
{
    Payment::archiveValuesInto(values);
    KindArchive::putText(values, "codingLine", codingLine_);
}

void PaymentOCRFailed::initWithArchiveValues(const QVariantMap& values)
{
    Payment::initWithArchiveValues(values);
    setCodingLine(KindArchive::text(values, "codingLine"));
}
