// Formatter of an amount field. What the user types is read as a positive amount: "'" or a space between
// groups of three digits, a full stop or a lone comma before at most two decimals ("1'250.50", "1 234,5";
// commas between thousands beside a full stop, "1,234.50", as the typed-amount normalisation reads them),
// and stored as its printed text ("1'250.50"). An amount that cannot be read exactly is refused with a
// message that says why, never read as another amount (a sign, letters, a misplaced mark, a third decimal
// that would be rounded away).
#pragma once

#include "platform/Decimal.h"
#include "rules/ZVNFormatter.h"

#include <optional>

class ZVNNumberFormatter : public ZVNFormatter
{
public:
    // The default title gives the empty text; the empty text is accepted without an object; an amount
    // above zero gives its printed text ("1'234.50").
    bool getObjectValueForStringErrorDescription(QVariant* object, const QString& string,
                                                 QString* errorDescription) const override;
    // The empty text and zero as the default title; a number (or a Decimal) in its printed form; another
    // text unchanged.
    QString stringForObjectValue(const QVariant& object) const override;

    // The exact amount a typed text stands for, or none with the key (string table "LocalizedMiscs") of
    // the reason in `refusalKey`. Zero and other amounts not above zero are refused too.
    static std::optional<Decimal> amountFromTypedString(const QString& text, QString* refusalKey = nullptr);
};
