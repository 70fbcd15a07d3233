// An exact decimal number for amounts: an unsigned 128-bit mantissa (up to 38 full significant digits), a
// base-10 exponent from -128 to 127 and a sign, the same range as the platform's decimal numbers whose keyed
// archive form it also reads and writes. Values are plain copyable objects without shared state.
//
// Arithmetic is exact whenever the result fits in 38 digits; a result with more digits is rounded half to
// even to the mantissa's width (the loss is only below the 38th digit). A result whose exponent would leave
// the range is an overflow: the checked operations (plus, minus, times, rounded) return no value, the
// operators return notANumber(). Nothing ever wraps silently. Not-a-number propagates through every
// operation and compares unequal to every number.
#pragma once

#include <QByteArray>
#include <QString>
#include <compare>
#include <cstdint>
#include <optional>

class Decimal
{
public:
    // The platform's rounding modes with their stored numbers. Down rounds toward negative infinity, Up
    // toward positive infinity, Plain half away from zero, Bankers half to even.
    enum class RoundingMode { Plain = 0, Down = 1, Up = 2, Bankers = 3 };

    using Mantissa = unsigned __int128;
    static constexpr int minExponent = -128;
    static constexpr int maxExponent = 127;

    Decimal() = default;    // zero
    Decimal(int64_t value); // NOLINT(google-explicit-constructor): whole numbers convert freely
    // mantissa * 10^exponent, negated when negative; no value when the exponent leaves the range.
    static std::optional<Decimal> fromParts(Mantissa mantissa, int exponent, bool negative);
    static Decimal notANumber();
    static Decimal zero() { return Decimal(); }

    // Text with an optional sign, digits with an optional "." and an optional exponent ("e-3"); no blanks
    // and no thousands separators. Digits past the 38th are rounded half to even. No value for anything
    // else or when the exponent leaves the range.
    static std::optional<Decimal> fromString(const QString& text);
    // Only for values that are stored as binary floating point by design: takes the shortest decimal text
    // that reads back as the same double. NaN and infinities give notANumber().
    static Decimal fromDouble(double value);

    // Plain notation without exponent ("-1234.50" keeps the stored trailing zero; "NaN" for not-a-number).
    QString toString() const;
    // Text with exactly `scale` decimals (>= 0), rounded with the mode; "NaN" for not-a-number.
    QString toString(int scale, RoundingMode mode) const;
    double toDouble() const;
    // The whole-number value when it is one and fits in 64 bits.
    std::optional<int64_t> toInt64() const;

    bool isNaN() const { return nan_; }
    bool isZero() const { return !nan_ && mantissa_ == 0; }
    bool isNegative() const { return negative_ && !isZero(); }
    Mantissa mantissa() const { return mantissa_; }
    int exponent() const { return exponent_; }

    // Checked arithmetic: no value on overflow or when an operand is not a number.
    std::optional<Decimal> plus(const Decimal& other) const;
    std::optional<Decimal> minus(const Decimal& other) const;
    std::optional<Decimal> times(const Decimal& other) const;
    // Rounded to `scale` decimals (negative scales round to tens, hundreds, ...).
    std::optional<Decimal> rounded(int scale, RoundingMode mode) const;
    Decimal negated() const;
    // The same value without trailing zeros in the mantissa (the form the archive stores).
    Decimal compacted() const;

    Decimal operator+(const Decimal& other) const { return plus(other).value_or(notANumber()); }
    Decimal operator-(const Decimal& other) const { return minus(other).value_or(notANumber()); }
    Decimal operator*(const Decimal& other) const { return times(other).value_or(notANumber()); }
    Decimal operator-() const { return negated(); }

    // Numeric order; not-a-number is unordered with everything (also with itself).
    std::partial_ordering operator<=>(const Decimal& other) const;
    bool operator==(const Decimal& other) const
    {
        return (*this <=> other) == std::partial_ordering::equivalent;
    }
    // A hash that follows the value (1.50 and 1.5 hash alike).
    size_t hash() const;

    // Keyed-archive form of the platform's decimal number: the mantissa as 8 little-endian 16-bit words,
    // the number of words in use ("NS.length", 0 for not-a-number) and exponent and sign as they stand.
    QByteArray archiveMantissa() const;
    int archiveLength() const;
    // Builds a value from the archive's fields; `littleEndian` follows "NS.mantissa.bo" (1 = little).
    // No value when the fields do not describe a decimal (too long a mantissa, exponent out of range).
    static std::optional<Decimal> fromArchive(const QByteArray& mantissa, int exponent, int length,
                                              bool negative, bool littleEndian);

private:
    Mantissa mantissa_ = 0;
    int exponent_ = 0;
    bool negative_ = false;
    bool nan_ = false;
};

inline size_t qHash(const Decimal& value, size_t seed = 0)
{
    return value.hash() ^ seed;
}
