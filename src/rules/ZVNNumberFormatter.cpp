#include "rules/ZVNNumberFormatter.h"

#include "foundation/AmountHelpers.h"
#include "foundation/Localization.h"
#include "rules/RulesText.h"

namespace {

using rulestext::isAsciiDigit;

// A payment file carries at most 18 digits, two of them decimals.
constexpr qsizetype kMaxIntegerDigits = 16;

// The marks people put between thousands: the Swiss apostrophe (also its typographic form, which text
// editors substitute) and spaces, including the no-break spaces that pasted amounts bring.
bool isThousandsMark(QChar c)
{
    return c == u'\'' || c == QChar(0x2019) || c == u' ' || c == QChar(0x00A0) || c == QChar(0x202F);
}

bool isSign(QChar c)
{
    return c == u'-' || c == u'+' || c == QChar(0x2212);
}

std::optional<Decimal> refuse(QString* refusalKey, const char* key)
{
    if (refusalKey)
        *refusalKey = QString::fromLatin1(key);
    return std::nullopt;
}

// The digits of the integer part when its thousands marks sit between groups of three; null otherwise.
QString integerDigits(QStringView part)
{
    QString digits;
    qsizetype groupLength = 0;
    bool grouped = false;
    for (QChar c : part) {
        if (isAsciiDigit(c)) {
            digits.append(c);
            ++groupLength;
            continue;
        }
        // A mark (a thousands mark, or a comma beside a decimal stop) must close a group: of 1 to 3 digits
        // for the first, of exactly 3 for the others.
        if (groupLength == 0 || groupLength > 3 || (grouped && groupLength != 3))
            return QString();
        grouped = true;
        groupLength = 0;
    }
    if (grouped && groupLength != 3)
        return QString();
    return digits.isNull() ? QStringLiteral("") : digits;
}

} // namespace

std::optional<Decimal> ZVNNumberFormatter::amountFromTypedString(const QString& text, QString* refusalKey)
{
    if (refusalKey)
        *refusalKey = QString();
    const QString trimmed = text.trimmed();
    bool hasDigit = false;
    qsizetype dots = 0;
    qsizetype commas = 0;
    for (QChar c : trimmed) {
        if (isSign(c))
            return refuse(refusalKey, "amountWithSignMessage");
        if (c == u'.')
            ++dots;
        else if (c == u',')
            ++commas;
        else if (isAsciiDigit(c))
            hasDigit = true;
        else if (!isThousandsMark(c))
            return refuse(refusalKey, "amountWithOtherCharactersMessage");
    }
    if (!hasDigit)
        return refuse(refusalKey, "amountWithOtherCharactersMessage");
    if (dots > 1)
        return refuse(refusalKey, "amountGroupingMessage");

    // The marks are read as the typed-amount normalisation reads them: a lone comma without a full stop is
    // the decimal mark ("1 234,5"); beside a full stop, or when there are several, commas stand between
    // thousands ("1,234.50"). Every mark between thousands must close a group of three, so that a comma
    // or stop in the decimals ("1.000,50") is refused rather than read as another amount.
    const QChar decimalMark = (commas == 1 && dots == 0) ? QChar(u',') : QChar(u'.');
    const qsizetype mark = trimmed.indexOf(decimalMark);
    const QStringView integerPart = mark < 0 ? QStringView(trimmed) : QStringView(trimmed).left(mark);
    const QStringView fractionPart = mark < 0 ? QStringView() : QStringView(trimmed).mid(mark + 1);
    const QString digits = integerDigits(integerPart);
    if (digits.isNull())
        return refuse(refusalKey, "amountGroupingMessage");
    for (QChar c : fractionPart)
        if (!isAsciiDigit(c))
            return refuse(refusalKey, "amountGroupingMessage");
    for (qsizetype i = 2; i < fractionPart.size(); ++i)
        if (fractionPart[i] != u'0')
            return refuse(refusalKey, "amountTooManyDecimalsMessage");

    qsizetype firstSignificant = 0;
    while (firstSignificant < digits.size() && digits.at(firstSignificant) == u'0')
        ++firstSignificant;
    if (digits.size() - firstSignificant > kMaxIntegerDigits)
        return refuse(refusalKey, "amountTooLargeMessage");

    QString plain = digits.isEmpty() ? QStringLiteral("0") : digits.mid(firstSignificant);
    if (plain.isEmpty())
        plain = QStringLiteral("0");
    const QStringView cents = fractionPart.left(2);
    if (!cents.isEmpty())
        plain += QLatin1Char('.') + cents.toString();
    const std::optional<Decimal> amount = Decimal::fromString(plain);
    if (!amount)
        return refuse(refusalKey, "amountWithOtherCharactersMessage");
    if (amount->isZero())
        return refuse(refusalKey, "amountNotAboveZeroMessage");
    return amount;
}

bool ZVNNumberFormatter::getObjectValueForStringErrorDescription(QVariant* object, const QString& string,
                                                                 QString* errorDescription) const
{
    setErrorDescription(errorDescription, QString());
    if (isDefaultTitle(string)) {
        *object = QStringLiteral("");
        return true;
    }
    if (string.isEmpty()) {
        *object = QVariant();
        return true;
    }
    QString refusalKey;
    const std::optional<Decimal> amount = amountFromTypedString(string, &refusalKey);
    if (!amount) {
        setErrorDescription(errorDescription, localizedMiscString(refusalKey));
        return false;
    }
    *object = formattedAmountString(*amount);
    return true;
}

QString ZVNNumberFormatter::stringForObjectValue(const QVariant& object) const
{
    if (object.typeId() == QMetaType::QString) {
        const QString text = object.toString();
        return text.isEmpty() ? defaultTitle() : text;
    }
    std::optional<Decimal> number;
    if (object.typeId() == QMetaType::fromType<Decimal>().id())
        number = object.value<Decimal>();
    else if (object.typeId() == QMetaType::Double || object.typeId() == QMetaType::Float)
        number = Decimal::fromDouble(object.toDouble());
    else if (object.typeId() == QMetaType::Int || object.typeId() == QMetaType::LongLong ||
             object.typeId() == QMetaType::UInt || object.typeId() == QMetaType::Long)
        number = Decimal(static_cast<int64_t>(object.toLongLong()));
    if (number) {
        if (number->isZero())
            return defaultTitle();
        return formattedAmountString(*number);
    }
    QString text;
    return stringValueOfObject(object, &text) ? text : QString();
}
