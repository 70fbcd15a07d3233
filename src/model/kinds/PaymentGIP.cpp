#include "model/kinds/PaymentGIP.h"

const AttributeTable& PaymentGIP::classAttributeTable()
{
    // The beneficiary's clearing is requested, but the postal order kinds never answer one: such a
    // payment is never complete, which is harmless since it is deprecated.
    static const AttributeTable table(
        &PaymentEPB::classAttributeTable(), {},
        QStringList{QStringLiteral("beneficiary"), QStringLiteral("benName"), QStringLiteral("benZip"),
                    QStringLiteral("benCity"), QStringLiteral("amount"), QStringLiteral("myAccountName"),
                    QStringLiteral("benCountryISO"), QStringLiteral("currency"), QStringLiteral("benAccount"),
                    QStringLiteral("benClearing"), QStringLiteral("bankName"), QStringLiteral("bankZip"),
                    QStringLiteral("bankCity")});
    return table;
}

void PaymentGIP::init()
{
    PaymentEPB::init();
    setEzagPaymentType(QStringLiteral("38"));
    setCurrency(QStringLiteral("EUR"));
}
