// Amounts as the whole program shows and prints them, in one fixed Swiss form that does not follow the
// user's locale: "'" between groups of three digits, "." before exactly two decimals, rounded half to even
// (1'234'567.80, 0.12 for 0.125, -1'500.00). Every amount goes through Decimal, never through binary
// floating point. Also the reading of a typed amount and the debit/credit mark of a statement line.
#pragma once

#include "platform/Decimal.h"

#include <QString>
#include <QVariant>

// "0.00" for anything that is not a number (texts, null, invalid values, not-a-number); numbers may be
// integers, doubles or Decimal values.
QString formattedAmountString(const QVariant& object);
QString formattedAmountString(const Decimal& amount);
QString formattedNumberString(const Decimal& amount);
// Two decimals, "." and no thousands separator (1234567.80): the form of payment files.
QString plainAmountString(const Decimal& amount);
// A typed amount ("1'000,5") read through doubleRepresentationFromString, then formatted.
QString formattedAmountStringFromString(const QString& typed);
// For values kept in binary floating point by design: the shortest decimal that reads back as the double.
QString formattedAmountStringFromDouble(double value);
// The shared formatter of printed amounts: the pattern "#,##0.00" (groups of three, at least one whole
// digit, exactly two decimals rounded half to even) written with "'" between groups and "." before the
// decimals. Made once, never changed: safe to use from any thread.
class PatternAmountFormatter
{
public:
    QString formatPattern() const { return QStringLiteral("#,##0.00"); }
    QString groupingSeparator() const { return QStringLiteral("'"); }
    QString decimalSeparator() const { return QStringLiteral("."); }
    // "0.00" for a value that is not a number.
    QString stringFromNumber(const Decimal& amount) const;
};
const PatternAmountFormatter& patternAmountFormatter();
// The printed form: the amount written by patternAmountFormatter (the same text as formattedAmountString).
QString patternFormattedAmountString(const Decimal& amount);
// The amount a text holds after justIntsFromStringLeavingDotPlusMinus: optional sign, digits, "." as
// decimal separator; zero when nothing can be read. Lenient by design: amounts from other programs' files
// go through importedAmount (ImportedValues.h), which refuses what this would guess.
Decimal amountWithString(const QString& text);

// The first debit/credit mark of an MT940 statement line (field 61): "C", "D", "RC" or "RD", whichever
// comes first. `location` is -1 when there is none. Both out-values are written only when both are given:
// the position after the mark and whether it is a debit ("D" and "RC").
struct TextRange
{
    qsizetype location = -1;
    qsizetype length = 0;
    bool operator==(const TextRange&) const = default;
};
TextRange debitCreditMarkRange(const QString& line, qsizetype* positionAfterMark, bool* isDebit);
