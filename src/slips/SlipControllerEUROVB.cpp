/*
 * Gives the bank slip a currency pop-up whose items depend on the debit account's currency.
 * Whenever a currency is shown, the list is first read again from the table and only then is the
 * item selected, so the choice fits the account now on the slip. Only the view changes here: none
 * of these methods stores a currency in the payment.
 */
#include "slips/SlipControllerEUROVB.h"

#include "rules/EzagSpecsForForeignPayments.h"

SlipControllerEUROVB::SlipControllerEUROVB(QObject* parent) : SlipControllerVB(parent) {}

QList<int> SlipControllerEUROVB::readingOrder() const
{
    return SlipControllerVB::readingOrder() + QList<int>{TagCurrency};
}

QString SlipControllerEUROVB::typeKey()
{
    const QString mine = objectValueForIdentifier(QStringLiteral("myCurrency")).toString();
    return mine.isEmpty() || mine == QLatin1String("CHF") ? QStringLiteral("swiss")
                                                          : QStringLiteral("foreign");
}

QStringList SlipControllerEUROVB::populateCurrencyPopUp()
{
    QStringList currencies =
        EzagSpecsForForeignPayments::sharedEzagSpecs().currenciesISOForProductKeyTypeKeyCountryISO(
            productKey(), typeKey(), QStringLiteral("CH"));
    // Francs are added only when the table omits them, and only then is the list sorted: {EUR,
    // USD} becomes {CHF, EUR, USD}. An empty answer from the table still gives {CHF}.
    if (!currencies.contains(QLatin1String("CHF"))) {
        currencies.append(QStringLiteral("CHF"));
        currencies.sort();
    }
    if (SlipControllerView* view = slipView())
        view->setPopupItems(TagCurrency, QString(), currencies);
    return currencies;
}

void SlipControllerEUROVB::updateFields()
{
    if (getRow() < 0)
        return;
    SlipControllerVB::updateFields();
    // A payment without currency shows francs too.
    if (objectValueForIdentifier(QStringLiteral("currency")).toString().isEmpty()) {
        FillGuard guard(*this);
        pseudoSetFieldForIdentifier(QStringLiteral("currency"), QString());
    }
}

bool SlipControllerEUROVB::pseudoSetFieldForIdentifier(const QString& identifier, const QVariant& value)
{
    if (identifier != QLatin1String("currency") || !view())
        return SlipControllerVB::pseudoSetFieldForIdentifier(identifier, value);
    const QStringList currencies = populateCurrencyPopUp();
    const QString currency = value.toString();
    // An empty currency falls back to CHF silently, an unlisted one beeps first.
    if (!currency.isEmpty() && !currencies.contains(currency))
        view()->beep();
    view()->setFieldValue(TagCurrency, currencies.contains(currency) ? currency : QStringLiteral("CHF"));
    return true;
}
