#include "model/kinds/PaymentEPSEPA.h"

const AttributeTable& PaymentEPSEPA::classAttributeTable()
{
    static const AttributeTable table(&PaymentEPB::classAttributeTable(), {});
    return table;
}
