// The one reader of the amounts and dates that imports take from other programs' files. Both are strict: an
// amount is a whole decimal number in the file's convention, never its leading digits or its digits with the
// letters dropped; a date is a real calendar day in one of the forms the file uses. What they refuse comes
// back with its fault, so that the import can refuse the payment and say why instead of inventing a value.
#pragma once

#include "platform/Decimal.h"

#include <QDate>
#include <QString>
#include <initializer_list>
#include <optional>

// How a file writes the decimals of its amounts. Groups of three digits may be set apart by "'", "’" or a
// space in every convention ("1'234.50"); "." groups digits only where the comma is the decimal mark.
enum class DecimalMark {
    Point,        // 1234.50
    PointOrComma, // 1234.50 or 1234,50 (one comma and no point)
    Comma,        // 1234,50 and 1.234,50
};

enum class ImportedValueFault {
    None,
    Missing,     // an empty text where the file must give a value
    NotAnAmount, // not a decimal number in the file's convention
    Negative,    // a payment never has a negative amount
    NotADate,    // not a calendar day in one of the file's forms
};

struct ImportedAmount
{
    std::optional<Decimal> amount; // none when refused, and for an allowed empty text
    ImportedValueFault fault = ImportedValueFault::None;
    bool isRefused() const { return fault != ImportedValueFault::None; }
};

// The amount of the text (blanks at both ends ignored). An empty text is refused unless emptyAllowed, when
// it gives no amount and no fault. Zero is an amount; a negative one is refused.
ImportedAmount importedAmount(const QString& text, DecimalMark mark, bool emptyAllowed = false);

// The forms a date may take in a file.
enum class ImportedDateForm {
    DayMonthYear,      // 01.03.2025: two digits each for day and month, four for the year
    LooseDayMonthYear, // 1.3.2025 or 01.03.2025: a year of four digits
    DayMonthShortYear, // 01.03.25 or 1.3.25: the year within 80 years before and 20 after today
    SlashedDayMonthYear, // 01/03/2025
    IsoDate,           // 2025-03-01
    CompactDate,       // 20250301
    UtcStamp,          // 2025-02-28 23:00:00 +0000 (any offset): a moment, taken as the day it is here
};

struct ImportedDate
{
    QDate date; // null when refused, and for an allowed empty text
    ImportedValueFault fault = ImportedValueFault::None;
    bool isRefused() const { return fault != ImportedValueFault::None; }
    // Local midnight of the day; invalid for no date.
    QDateTime startOfDay() const;
};

ImportedDate importedDate(const QString& text, std::initializer_list<ImportedDateForm> forms,
                          bool emptyAllowed = false);
ImportedDate importedDate(const QString& text, std::initializer_list<ImportedDateForm> forms, bool emptyAllowed,
                          const QDate& today);

// The reason a refused payment is listed with: where it stands in the file ("Payment 3"), the field and
// its text, in the user's language. Empty for no fault.
QString importedValueRefusalText(ImportedValueFault fault, const QString& where, const QString& field,
                                 const QString& text);
