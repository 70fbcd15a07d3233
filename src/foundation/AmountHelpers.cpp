#include "foundation/AmountHelpers.h"

#include "foundation/StringExtensions.h"

#include <array>

namespace {

std::optional<Decimal> numberIn(const QVariant& object)
{
    if (object.metaType() == QMetaType::fromType<Decimal>())
        return object.value<Decimal>();
    switch (object.typeId()) {
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return Decimal(int64_t(object.toLongLong()));
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort: {
        const auto value = Decimal::fromString(QString::number(object.toULongLong()));
        return value ? *value : Decimal::notANumber();
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return Decimal::fromDouble(object.toDouble());
    default:
        return std::nullopt;
    }
}

// "-1234567.80" -> "-1'234'567.80" (with those separators).
QString grouped(const QString& plain, QChar groupingSeparator = QLatin1Char('\''),
                QChar decimalSeparator = QLatin1Char('.'))
{
    const bool negative = plain.startsWith(QLatin1Char('-'));
    const QString digits = negative ? plain.mid(1) : plain;
    const qsizetype dot = digits.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? digits : digits.left(dot);
    QString result;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0)
            result += groupingSeparator;
        result += whole.at(i);
    }
    if (dot >= 0)
        result += decimalSeparator + digits.mid(dot + 1);
    return negative ? QLatin1Char('-') + result : result;
}

// Two decimals, half to even; zero (also a negative amount that rounds to zero) is "0.00".
QString twoDecimals(const Decimal& amount)
{
    if (amount.isNaN())
        return QString();
    const auto rounded = amount.rounded(2, Decimal::RoundingMode::Bankers);
    if (!rounded)
        return QString();
    if (rounded->isZero())
        return QStringLiteral("0.00");
    return rounded->toString(2, Decimal::RoundingMode::Bankers);
}

} // namespace

QString formattedAmountString(const Decimal& amount)
{
    const QString plain = twoDecimals(amount);
    return plain.isEmpty() ? QStringLiteral("0.00") : grouped(plain);
}

QString formattedAmountString(const QVariant& object)
{
    const auto number = numberIn(object);
    return number ? formattedAmountString(*number) : QStringLiteral("0.00");
}

QString formattedNumberString(const Decimal& amount)
{
    return formattedAmountString(amount);
}

QString plainAmountString(const Decimal& amount)
{
    const QString plain = twoDecimals(amount);
    return plain.isEmpty() ? QStringLiteral("0.00") : plain;
}

QString formattedAmountStringFromString(const QString& typed)
{
    const auto amount = Decimal::fromString(doubleRepresentationFromString(typed));
    return amount ? formattedAmountString(*amount) : QStringLiteral("0.00");
}

QString formattedAmountStringFromDouble(double value)
{
    return formattedAmountString(Decimal::fromDouble(value));
}

QString PatternAmountFormatter::stringFromNumber(const Decimal& amount) const
{
    const QString plain = twoDecimals(amount);
    if (plain.isEmpty())
        return QStringLiteral("0.00");
    return grouped(plain, groupingSeparator().at(0), decimalSeparator().at(0));
}

const PatternAmountFormatter& patternAmountFormatter()
{
    static const PatternAmountFormatter formatter;
    return formatter;
}

QString patternFormattedAmountString(const Decimal& amount)
{
    return patternAmountFormatter().stringFromNumber(amount);
}

Decimal amountWithString(const QString& text)
{
    if (text.isNull())
        return Decimal();
    const auto amount = Decimal::fromString(justIntsFromStringLeavingDotPlusMinus(text));
    return amount && !amount->isNaN() ? *amount : Decimal();
}

TextRange debitCreditMarkRange(const QString& line, qsizetype* positionAfterMark, bool* isDebit)
{
    struct Mark
    {
        const char* text;
        bool debit;
    };
    // Tested in this order where two marks start at the same position.
    static constexpr std::array<Mark, 4> marks{{{"C", false}, {"D", true}, {"RC", true}, {"RD", false}}};
    TextRange best;
    bool debit = false;
    for (const Mark& mark : marks) {
        const qsizetype at = line.indexOf(QLatin1String(mark.text));
        if (at >= 0 && (best.location < 0 || at < best.location)) {
            best = {at, qsizetype(qstrlen(mark.text))};
            debit = mark.debit;
        }
    }
    if (positionAfterMark && isDebit) {
        *positionAfterMark = best.location < 0 ? -1 : best.location + best.length;
        *isDebit = best.location >= 0 && debit;
    }
    return best;
}
