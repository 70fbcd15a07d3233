// Operations on texts that nearly every other part uses: cleaning what users type and banks send, reducing
// texts to the character sets payment files accept, reading typed amounts, grouping IBANs and references,
// cutting texts to a length, and making names unique. Each returns a new value and leaves its argument as
// it was; a null (absent) text gives the absent result: a null text, false or 0. Positions and lengths count
// UTF-16 units, as QString does. Escaping, entities and byte encodings are in StringEncodingExtensions.h.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <utility>

class QFont;

// A set of ASCII characters; with `inverted` every character outside them (non-ASCII included).
class CharacterSet
{
public:
    explicit CharacterSet(QStringView asciiMembers, bool inverted = false);
    bool contains(QChar c) const;
    CharacterSet invertedSet() const;

private:
    std::array<bool, 128> ascii_{};
    bool inverted_ = false;
};

// --- Cleaning -----------------------------------------------------------------------------------------
QString stringWithoutCarriageReturns(const QString& text);
QString stringByRemovingCR(const QString& text);
QString stringByRemovingCRAndSpaces(const QString& text);
// Every run of two or more spaces becomes one.
QString stringByReplacingDoubleSpacesWithSpaces(const QString& text);
// Literal replacement; a null argument counts as ""; an empty target changes nothing.
QString stringByReplacingOccurencesOfStringWithString(const QString& text, const QString& target,
                                                      const QString& replacement);
QString stringByRemovingOccurencesOfString(const QString& text, const QString& target);
QString stringByRemovingCharactersInString(const QString& text, const QString& characters);
QString stringByRemovingCharactersNotInString(const QString& text, const QString& characters);
// "000" gives "".
QString stringWithoutLeadingZeros(const QString& text);
// A null text for "", else the text.
QString emptyStringToNil(const QString& text);
// The text as one file-name component: "/" and "\" become "|", NUL characters are dropped and leading dots
// become "_", so that an outside name can never climb out of, or hide in, the folder it is put in.
QString pathSavyString(const QString& text);

// --- Character filters (only ASCII counts as digit, dot, plus or minus) ----------------------------------
QString justIntsFromString(const QString& text);
// The digits; `others` receives every other character, one text each, in order.
QString justIntsFromStringGetOthers(const QString& text, QStringList* others);
QString justIntsFromStringLeavingDotPlusMinus(const QString& text);
QString floatFromString(const QString& text);
QString IBANSavyString(const QString& text);
QString stringWithPostAccountAllowedCharacters(const QString& text);

// Replacements towards the SWIFT set, longest keys first; nullopt while the resource cannot be read.
using SwiftConversionTable = QList<std::pair<QString, QString>>;
std::optional<SwiftConversionTable> swiftConversionTable();
// The SWIFT set of payment files: a-z A-Z 0-9 . , : ' + - / ( ) ? and space; and its inverse.
const CharacterSet& swiftCharacterSet();
const CharacterSet& swiftForbiddenCharacterSet();
// The text in the SWIFT set: the conversion table's replacements, then every other character as ".".
QString swiftFilteredString(const QString& text);
QString swiftFilteredString(const QString& text, const std::optional<SwiftConversionTable>& table);
// swiftFilteredString without spaces, dots and line ends (IBANs and BICs).
QString swiftFilteredStringNoSpaceNoCRNoDot(const QString& text);
// The record set of fixed-width records: A-Z 0-9 space . ( + & ! $ * ) ; - / , % ? : ' = and '"'.
const CharacterSet& dtaCharacterSet();
QString dtaSavyString(const QString& text);

// --- Tests and counts -------------------------------------------------------------------------------
// False for a null or empty argument.
bool containsString(const QString& text, const QString& part);
// Not empty and ASCII digits only.
bool isInteger(const QString& text);
bool isMT940String(const QString& text);
// Overlapping occurrences count ("aaa" holds "aa" twice); 0 for an empty part.
qsizetype numberOfOccurencesOfString(const QString& text, const QString& part);
QStringList stringAsArray(const QString& text);
// Split at every line end character (LF, CR, VT, FF, NEL, LS, PS); CR LF leaves an empty line between.
QStringList linesInString(const QString& text);

// --- Numbers -------------------------------------------------------------------------------------------
// A typed amount ("1'234.50", "1 234,5", "1,234.50") as a plain decimal text with "."; "0.0" when the text
// cannot be read as an amount (letters, signs, more than one dot).
QString doubleRepresentationFromString(const QString& text);
// A postal account as 9 digits (01-12345-6 gives 010123456); "" with 2 digits or fewer.
QString postAccountDashlessFormat(const QString& text);

// --- Display formats ---------------------------------------------------------------------------------
// Groups of 4 from the left; a leading "IBAN" label is dropped.
QString ibanFormattedString(const QString& text);
// Groups of 5 counted from the right.
QString referenceFormattedString(const QString& text);
// The text in the record set, cut or filled with the first character of `fill` (space when empty) to
// `length`, at the front when `atBeginning`.
QString stuffStringWithStringLengthAtBeginning(const QString& text, const QString& fill, qsizetype length,
                                               bool atBeginning);
QString stringClippedToLength(const QString& text, qsizetype length);
// Shortened to `length` with "…" in the middle.
QString stringTruncatedToLength(const QString& text, qsizetype length);
// Cut at the end with "…" to fit `width` when drawn in `font`; the text itself without a font.
QString stringByTruncatingToWidthWithFont(const QString& text, qreal width, const QFont* font);

// --- Names -------------------------------------------------------------------------------------------
// A name that `names` does not hold: the name itself, else "stem-N" (with the extension kept).
QString incrementedStringForStringsInArray(const QString& name, const QStringList& names);
// "Binder-3" gives "Binder" and 3; a name without "-" and digits after it comes back unchanged and
// `increment` is left alone.
QString stringWithoutIncrementGetLastIncrement(const QString& name, qint64* increment);
