#include "slips/SlipControllerEUROVB.h"

#include "rules/EzagSpecsForForeignPayments.h"

QStringList SlipControllerEUROVB::identifiers() const
{
    return SlipControllerVB::identifiers() + QStringList{currency()};
}

QString SlipControllerEUROVB::typeKey() const
{
    const QString mine = paymentValue(QStringLiteral("myCurrency")).toString();
    return mine.isEmpty() || mine == QLatin1String("CHF") ? QStringLiteral("swiss")
                                                          : QStringLiteral("foreign");
}

QStringList SlipControllerEUROVB::populateCurrencyPopUp()
{
    QStringList currencies =
        EzagSpecsForForeignPayments::sharedEzagSpecs().currenciesISOForProductKeyTypeKeyCountryISO(
            productKey(), typeKey(), QStringLiteral("CH"));
    if (!currencies.contains(QLatin1String("CHF"))) {
        currencies.append(QStringLiteral("CHF"));
        currencies.sort();
    }
    view().setChoices(currency(), currencies);
    return currencies;
}

void SlipControllerEUROVB::pseudoSetCurrencyField(const QString& value)
{
    const QStringList currencies = populateCurrencyPopUp();
    if (value.isEmpty()) {
        view().setFieldText(currency(), QStringLiteral("CHF"));
    } else if (!currencies.contains(value)) {
        view().beep();
        view().setFieldText(currency(), QStringLiteral("CHF"));
    } else {
        view().setFieldText(currency(), value);
    }
}

void SlipControllerEUROVB::updateFields()
{
    SlipControllerVB::updateFields();
    if (row() >= 0)
        pseudoSetCurrencyField(paymentValue(currency()).toString());
}

bool SlipControllerEUROVB::validateField(const QString& identifier)
{
    if (identifier == currency())
        return writeValue(currency(), view().fieldText(currency()));
    return SlipControllerVB::validateField(identifier);
}

void SlipControllerEUROVB::storeCurrency()
{
    validateField(currency());
}
