/*
 * Looks up a currency's decimals in ICU, settling on 2 for a wrong length, an error or an answer
 * outside 0 to 4.
 */
#include "platform/CurrencyUnits.h"

#include <string>
#include <unicode/ucurr.h>

int currencyMinorUnitDigits(const QString& code)
{
    if (code.size() != 3)
        return 2;
    const std::u16string text = code.toUpper().toStdU16String();
    UErrorCode status = U_ZERO_ERROR;
    const int32_t digits = ucurr_getDefaultFractionDigits(text.c_str(), &status);
    return U_SUCCESS(status) && digits >= 0 && digits <= 4 ? int(digits) : 2;
}
