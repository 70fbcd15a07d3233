// What the platform's currency data says of a currency code, for readers that must tell whether an amount
// from outside is one of its currency.
#pragma once

#include <QString>

// The decimals of the currency's minor unit as ICU's currency data gives them ("CHF" and "EUR" 2, "JPY" 0,
// "BHD" 3); 2 for a code ICU does not know.
int currencyMinorUnitDigits(const QString& code);
