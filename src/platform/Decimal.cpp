/*
 * Computes, compares, rounds and converts decimal numbers held as a 128-bit mantissa and a power
 * of ten. Sums, products, parsed texts and cuts to a scale pass through a 256-bit Wide, and
 * normalize() brings that back into range: it drops low digits, lets roundsAway() settle the last
 * kept one and gives no value when the exponent stays too high. One value can have several forms
 * (15e-1 and 150e-2), so comparison aligns the exponents, while hash() and toInt64() start from
 * compacted(). A zero may carry a set sign flag, which isNegative() hides.
 */
#include "platform/Decimal.h"

#include <QtEndian>
#include <array>
#include <charconv>
#include <cmath>

namespace {

using u128 = Decimal::Mantissa;

// A 256-bit unsigned intermediate, wide enough for the exact product of two mantissas and for aligning the
// operands of a sum; only what the arithmetic below needs.
struct Wide
{
    std::array<uint64_t, 4> w{}; // little-endian limbs

    static Wide from(u128 v)
    {
        Wide r;
        r.w[0] = uint64_t(v);
        r.w[1] = uint64_t(v >> 64);
        return r;
    }
    bool isZero() const { return (w[0] | w[1] | w[2] | w[3]) == 0; }
    bool fits128() const { return (w[2] | w[3]) == 0; }
    u128 low128() const { return (u128(w[1]) << 64) | w[0]; }
    bool isOdd() const { return w[0] & 1; }

    // Multiplies in place; false (and the value unchanged) when the product would not fit.
    bool mulSmall(uint64_t k)
    {
        Wide r;
        u128 carry = 0;
        for (int i = 0; i < 4; ++i) {
            // Cannot overflow: the largest product of two 64-bit numbers plus a 64-bit carry stays
            // below 2^128.
            const u128 p = u128(w[i]) * k + carry;
            r.w[i] = uint64_t(p);
            carry = p >> 64;
        }
        if (carry != 0)
            return false;
        *this = r;
        return true;
    }
    // Long division in place from the top limb down, returning the remainder. With k = 10 that is
    // the last decimal digit, which is how digits are dropped one at a time. k must not be 0.
    uint64_t divSmall(uint64_t k)
    {
        u128 rem = 0;
        for (int i = 3; i >= 0; --i) {
            // rem is below k, so each quotient fits one limb and the narrowing loses nothing.
            const u128 cur = (rem << 64) | w[i];
            w[i] = uint64_t(cur / k);
            rem = cur % k;
        }
        return uint64_t(rem);
    }
    void add(const Wide& o) // callers keep headroom, so no carry leaves the top limb
    {
        u128 carry = 0;
        for (int i = 0; i < 4; ++i) {
            const u128 s = u128(w[i]) + o.w[i] + carry;
            w[i] = uint64_t(s);
            carry = s >> 64;
        }
    }
    void sub(const Wide& o) // requires *this >= o
    {
        uint64_t borrow = 0;
        for (int i = 0; i < 4; ++i) {
            const uint64_t a = w[i];
            const uint64_t d = a - o.w[i] - borrow;
            // With equal limbs, a borrow from below still makes this limb wrap, so it has to be
            // passed on as well.
            borrow = (a < o.w[i] || (a == o.w[i] && borrow)) ? 1 : 0;
            w[i] = d;
        }
    }
    int compare(const Wide& o) const
    {
        for (int i = 3; i >= 0; --i)
            if (w[i] != o.w[i])
                return w[i] < o.w[i] ? -1 : 1;
        return 0;
    }
    // Schoolbook multiplication by 64-bit halves; two 128-bit factors always fit in the 256 bits.
    static Wide product(u128 a, u128 b)
    {
        const uint64_t x[2] = {uint64_t(a), uint64_t(a >> 64)};
        const uint64_t y[2] = {uint64_t(b), uint64_t(b >> 64)};
        Wide r;
        for (int i = 0; i < 2; ++i) {
            u128 carry = 0;
            for (int j = 0; j < 2; ++j) {
                // At its largest this is (2^64-1)^2 + 2(2^64-1) = 2^128-1, so it just fits.
                const u128 p = u128(x[i]) * y[j] + r.w[i + j] + carry;
                r.w[i + j] = uint64_t(p);
                carry = p >> 64;
            }
            // No earlier row has reached this limb, so the carry is stored rather than added.
            r.w[i + 2] = uint64_t(carry);
        }
        return r;
    }
};

// Whether dropping digits whose most significant is `roundDigit` (and `sticky` for any non-zero digit
// below it) increases the kept magnitude by one unit.
bool roundsAway(Decimal::RoundingMode mode, bool negative, int roundDigit, bool sticky, bool keptIsOdd)
{
    const bool inexact = roundDigit != 0 || sticky;
    switch (mode) {
    case Decimal::RoundingMode::Plain:
        // The digits below cannot change this choice: from 5 up it is at least half, below 5 it is
        // less than half.
        return roundDigit >= 5;
    case Decimal::RoundingMode::Bankers:
        // An exact half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4, but 2.51 has
        // sticky set and gives 3.
        return roundDigit > 5 || (roundDigit == 5 && (sticky || keptIsOdd));
    case Decimal::RoundingMode::Down:
        // The decision is about the magnitude, so moving toward negative infinity enlarges only
        // negative values; Up mirrors this.
        return negative && inexact;
    case Decimal::RoundingMode::Up:
        return !negative && inexact;
    }
    return false;
}

// Brings an exact (or sticky-marked) intermediate into the mantissa's width and the exponent's range,
// dropping digits below `wantedMinExponent` too. No value on overflow.
std::optional<Decimal> normalize(Wide value, int exponent, bool sticky, bool negative,
                                 Decimal::RoundingMode mode, int wantedMinExponent = Decimal::minExponent)
{
    int roundDigit = 0;
    bool dropped = sticky;
    while (!value.fits128() || exponent < wantedMinExponent) {
        if (value.isZero()) {
            exponent = wantedMinExponent;
            break;
        }
        // The previous round digit now lies below the new one and may only count as sticky.
        // Cutting 12345e-4 to exponent -2 drops 5, then 4, leaving 123 with round digit 4 and
        // sticky set.
        sticky = sticky || roundDigit != 0;
        roundDigit = int(value.divSmall(10));
        dropped = true;
        ++exponent;
    }
    if (dropped && roundsAway(mode, negative, roundDigit, sticky, value.isOdd())) {
        value.add(Wide::from(1));
        if (!value.fits128()) { // 2^128 itself: one more digit goes, it ends in 6 and so rounds up
            value.divSmall(10);
            value.add(Wide::from(1));
            ++exponent;
        }
    }
    // Too high an exponent can be traded for mantissa digits: 5e128 becomes 50e127. Once the
    // mantissa has no room for another digit, the value is an overflow.
    while (exponent > Decimal::maxExponent && !value.isZero()) {
        Wide scaled = value;
        if (!scaled.mulSmall(10) || !scaled.fits128())
            return std::nullopt;
        value = scaled;
        --exponent;
    }
    // Zero is the same at any exponent, so it is clamped instead of being reported as overflow.
    if (value.isZero() && exponent > Decimal::maxExponent)
        exponent = Decimal::maxExponent;
    return Decimal::fromParts(value.low128(), exponent, negative);
}

QString mantissaDigits(u128 value)
{
    if (value == 0)
        return QStringLiteral("0");
    char buf[48];
    // Digits come out lowest first, so the buffer is filled from its end; a 128-bit value has at
    // most 39.
    int pos = sizeof buf;
    while (value != 0) {
        buf[--pos] = char('0' + int(value % 10));
        value /= 10;
    }
    return QString::fromLatin1(buf + pos, int(sizeof buf) - pos);
}

} // namespace

// Negating in unsigned arithmetic also works for INT64_MIN, whose magnitude 2^63 does not fit in
// int64_t.
Decimal::Decimal(int64_t value)
    : mantissa_(value < 0 ? u128(0) - u128(value) : u128(value)), negative_(value < 0)
{}

// Stores the parts as given, without compacting: trailing zeros survive, and a zero keeps its
// exponent and sign flag.
std::optional<Decimal> Decimal::fromParts(Mantissa mantissa, int exponent, bool negative)
{
    if (exponent < minExponent || exponent > maxExponent)
        return std::nullopt;
    Decimal d;
    d.mantissa_ = mantissa;
    d.exponent_ = exponent;
    d.negative_ = negative;
    return d;
}

Decimal Decimal::notANumber()
{
    Decimal d;
    d.nan_ = true;
    return d;
}

std::optional<Decimal> Decimal::fromString(const QString& text)
{
    const int n = int(text.size());
    int i = 0;
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    u128 mantissa = 0;
    int digitsKept = 0;
    int64_t exponent = 0;
    int roundDigit = 0;
    bool sticky = false;
    bool sawDigit = false;
    bool afterPoint = false;
    // Every 38-digit number fits in 128 bits, but not every 39-digit one (2^128 is about 3.4e38).
    constexpr int kMaxDigits = 38;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'.' && !afterPoint) {
            afterPoint = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            break;
        sawDigit = true;
        const int digit = c.unicode() - u'0';
        // Leading zeros do not use up the 38 digits, yet after the point they still move the
        // exponent: "0.05" gives mantissa 5 and exponent -2.
        if (digitsKept == 0 && digit == 0) { // leading zeros carry no digit
            if (afterPoint)
                --exponent;
            continue;
        }
        if (digitsKept < kMaxDigits) {
            mantissa = mantissa * 10 + u128(digit);
            ++digitsKept;
            if (afterPoint)
                --exponent;
        } else {
            // Runs before digitsKept changes, so the 39th digit becomes roundDigit and only later
            // non-zero digits set sticky.
            sticky = sticky || (digitsKept > kMaxDigits && digit != 0);
            if (digitsKept == kMaxDigits)
                roundDigit = digit;
            digitsKept = kMaxDigits + 1;
            // A whole-number digit that is left out still counts as a factor of ten; a left-out
            // decimal does not.
            if (!afterPoint)
                ++exponent;
        }
    }
    // Refuses "", "-" and "." while "5." and ".5" pass.
    if (!sawDigit)
        return std::nullopt;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool expNegative = false;
        if (i < n && (text[i] == u'-' || text[i] == u'+'))
            expNegative = text[i++] == u'-';
        if (i >= n)
            return std::nullopt;
        int64_t value = 0;
        for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
            value = value * 10 + (text[i].unicode() - u'0');
            // Checked after every digit, so a long exponent text cannot overflow value.
            if (value > 100000)
                return std::nullopt;
        }
        exponent += expNegative ? -value : value;
    }
    if (i != n)
        return std::nullopt;
    // Any zero text ends here with exponent 0, so "0.00" loses its decimals and "0e500" is not out
    // of range.
    if (mantissa == 0)
        return Decimal::fromParts(0, 0, negative);
    Wide wide = Wide::from(mantissa);
    if (roundsAway(RoundingMode::Bankers, negative, roundDigit, sticky, mantissa & 1))
        wide.add(Wide::from(1));
    // Bring very small or large exponents into range: only digits that carry no value can move.
    if (exponent > 100000 || exponent < -100000)
        return std::nullopt;
    return normalize(wide, int(exponent), false, negative, RoundingMode::Bankers);
}

Decimal Decimal::fromDouble(double value)
{
    if (!std::isfinite(value))
        return notANumber();
    char buf[64];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    // The exponent forms to_chars may choose, such as "1e+22", are read by fromString(). A finite
    // double too large for the range, such as 1e300, becomes not-a-number.
    return fromString(QString::fromLatin1(buf, int(result.ptr - buf))).value_or(notANumber());
}

QString Decimal::toString() const
{
    if (nan_)
        return QStringLiteral("NaN");
    QString digits = mantissaDigits(mantissa_);
    QString out;
    // Zero shows its stored decimals but no sign: exponent -2 gives "0.00", a positive exponent
    // just "0".
    if (mantissa_ == 0) {
        out = QStringLiteral("0");
        if (exponent_ < 0)
            out += u'.' + QString(-exponent_, u'0');
        return out;
    }
    if (exponent_ >= 0) {
        out = digits + QString(exponent_, u'0');
    } else {
        const int fraction = -exponent_;
        // 12345 with exponent -2 is split into "123.45"; 5 with exponent -3 has too few digits and
        // is filled up to "0.005".
        if (digits.size() > fraction)
            out = digits.left(digits.size() - fraction) + u'.' + digits.right(fraction);
        else
            out = QStringLiteral("0.") + QString(fraction - digits.size(), u'0') + digits;
    }
    return isNegative() ? u'-' + out : out;
}

QString Decimal::toString(int scale, RoundingMode mode) const
{
    if (nan_ || scale < 0)
        return QStringLiteral("NaN");
    const std::optional<Decimal> r = rounded(scale, mode);
    if (!r)
        return QStringLiteral("NaN");
    Decimal padded = *r;
    // Pad with zeros to the scale; a longer mantissa is exact because rounding left no digit below it.
    while (-padded.exponent_ < scale) {
        // Another factor of ten would overflow the mantissa. The check after the loop then gives
        // "NaN" rather than a text with fewer decimals than asked for.
        if (padded.mantissa_ > (~u128(0)) / 10)
            break;
        // Changes only the form, not the value: 15e-1 at scale 3 becomes 1500e-3, written "1.500".
        // The exponent of this local copy may pass minExponent, since it is only turned into text.
        padded.mantissa_ *= 10;
        --padded.exponent_;
    }
    if (-padded.exponent_ < scale)
        return QStringLiteral("NaN");
    return padded.toString();
}

double Decimal::toDouble() const
{
    if (nan_)
        return std::nan("");
    // Digits and a power of ten that are both exact doubles give the correctly rounded quotient or product
    // in one operation, the same double as reading the text: amounts take this way, not the text.
    static constexpr double kDecimalPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                     1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                     1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // Zero is left to the text path, which drops its sign; here a zero with negative_ set would
    // give -0.0.
    if (mantissa_ != 0 && mantissa_ <= (Mantissa(1) << 53) && exponent_ >= -22 && exponent_ <= 22) {
        const double digits = double(uint64_t(mantissa_));
        const double value = exponent_ < 0 ? digits / kDecimalPowersOfTen[-exponent_]
                                           : digits * kDecimalPowersOfTen[exponent_];
        return negative_ ? -value : value;
    }
    return toString().toDouble();
}

std::optional<int64_t> Decimal::toInt64() const
{
    if (nan_)
        return std::nullopt;
    // Without compacting, 1500e-2 would look like a fraction although it is 15. An exponent still
    // negative afterwards means real decimals.
    const Decimal c = compacted();
    if (c.exponent_ < 0 && c.mantissa_ != 0)
        return std::nullopt;
    u128 m = c.mantissa_;
    for (int i = 0; i < c.exponent_ && m != 0; ++i) {
        // Testing before each multiplication keeps m small enough that the 128-bit product cannot
        // wrap.
        if (m > u128(INT64_MAX) + 1)
            return std::nullopt;
        m *= 10;
    }
    if (c.isNegative()) {
        // The negative side reaches one further, to 2^63; the unsigned subtraction below turns
        // that magnitude into INT64_MIN.
        if (m > u128(INT64_MAX) + 1)
            return std::nullopt;
        return int64_t(uint64_t(0) - uint64_t(m));
    }
    if (m > u128(INT64_MAX))
        return std::nullopt;
    return int64_t(m);
}

namespace {

// Magnitude comparison of two values with different exponents.
int compareMagnitude(u128 a, int ea, u128 b, int eb)
{
    if (a == 0 || b == 0)
        return a == b ? 0 : (a == 0 ? -1 : 1);
    // The value with the larger exponent is scaled up, so no digit is lost. For 15e-1 against 2e0
    // the two swap, 2 becomes 20, 20 against 15 gives 1, and the sign is turned back to -1.
    const bool swapped = ea < eb;
    if (swapped) {
        std::swap(a, b);
        std::swap(ea, eb);
    }
    Wide scaled = Wide::from(a);
    int result = 1; // when the scaling overflows, the larger-exponent value is the larger one
    bool fits = true;
    for (int i = 0; i < ea - eb; ++i)
        if (!scaled.mulSmall(10)) {
            fits = false;
            break;
        }
    if (fits)
        result = scaled.compare(Wide::from(b));
    return swapped ? -result : result;
}

} // namespace

std::partial_ordering Decimal::operator<=>(const Decimal& other) const
{
    if (nan_ || other.nan_)
        return std::partial_ordering::unordered;
    // isNegative() rather than the flag, so a zero with the flag set equals a plain zero.
    const bool aNeg = isNegative();
    const bool bNeg = other.isNegative();
    if (aNeg != bNeg)
        return aNeg ? std::partial_ordering::less : std::partial_ordering::greater;
    int c = compareMagnitude(mantissa_, exponent_, other.mantissa_, other.exponent_);
    // Of two negative values the one with the larger magnitude is the smaller.
    if (aNeg)
        c = -c;
    return c < 0 ? std::partial_ordering::less
                 : (c > 0 ? std::partial_ordering::greater : std::partial_ordering::equivalent);
}

size_t Decimal::hash() const
{
    if (nan_)
        return 0x9e3779b9u;
    if (isZero())
        return 0;
    // Equal values must hash alike whatever their form, so trailing zeros go first; zeros were
    // already caught above.
    const Decimal c = compacted();
    const size_t h = std::hash<uint64_t>()(uint64_t(c.mantissa_)) ^
                     (std::hash<uint64_t>()(uint64_t(c.mantissa_ >> 64)) << 1);
    return h ^ (size_t(c.exponent_ + 1000) * 0x100000001b3ull) ^ (c.negative_ ? 0x5bd1e995u : 0u);
}

Decimal Decimal::negated() const
{
    Decimal d = *this;
    if (!nan_)
        d.negative_ = !negative_;
    return d;
}

Decimal Decimal::compacted() const
{
    Decimal d = *this;
    if (nan_)
        return d;
    // Zero needs its own exit: it divides by ten forever, so the loop below would push its
    // exponent to the maximum.
    if (d.mantissa_ == 0) {
        d.exponent_ = 0;
        d.negative_ = false;
        return d;
    }
    // 1500e-2 becomes 15e0. At maxExponent the remaining zeros stay in the mantissa.
    while (d.mantissa_ % 10 == 0 && d.exponent_ < maxExponent) {
        d.mantissa_ /= 10;
        ++d.exponent_;
    }
    return d;
}

std::optional<Decimal> Decimal::plus(const Decimal& other) const
{
    if (nan_ || other.nan_)
        return std::nullopt;
    const Decimal* big = this; // the operand with the larger exponent
    const Decimal* small = &other;
    if (big->exponent_ < small->exponent_)
        std::swap(big, small);
    // Exact alignment when the wide intermediate has room; otherwise the smaller operand only decides
    // the rounding of digits far below the 38 that are kept, so it is cut with a sticky mark.
    Wide a = Wide::from(big->mantissa_);
    const int diff = big->exponent_ - small->exponent_;
    int steps = 0;
    // Scaling stops once the top limb reaches 2^58. One step from below that stays under 2^62,
    // which leaves add() its headroom.
    while (steps < diff && a.w[3] < (uint64_t(1) << 58) && a.mulSmall(10))
        ++steps;
    Wide b = Wide::from(small->mantissa_);
    bool sticky = false;
    // Runs only when a had no room for the whole shift; a is then at least 2^250, far above
    // anything b can hold.
    for (int i = steps; i < diff && !b.isZero(); ++i)
        sticky = b.divSmall(10) != 0 || sticky;
    const int exponent = big->exponent_ - steps;
    const bool aNeg = big->isNegative();
    const bool bNeg = small->isNegative();
    if (aNeg == bNeg) {
        a.add(b);
        return normalize(a, exponent, sticky, aNeg, RoundingMode::Bankers);
    }
    // Opposite signs: subtract the smaller magnitude. A sticky remainder belongs to b (the cut operand):
    // a - (b + f) = (a - b - 1) + (1 - f), still inexact.
    if (sticky)
        b.add(Wide::from(1));
    if (a.compare(b) >= 0) {
        a.sub(b);
        return normalize(a, exponent, sticky, aNeg, RoundingMode::Bankers);
    }
    // Reached only with an exact b: after a cut, a is always the larger. The result takes the sign
    // of the larger magnitude.
    b.sub(a);
    return normalize(b, exponent, sticky, bNeg, RoundingMode::Bankers);
}

std::optional<Decimal> Decimal::minus(const Decimal& other) const
{
    if (nan_ || other.nan_)
        return std::nullopt;
    return plus(other.negated());
}

std::optional<Decimal> Decimal::times(const Decimal& other) const
{
    if (nan_ || other.nan_)
        return std::nullopt;
    // The product is exact and the exponents add up: 1.5 * 0.25 is 15 * 25 = 375 with exponent -3.
    // Rounding happens only in normalize().
    const Wide product = Wide::product(mantissa_, other.mantissa_);
    return normalize(product, exponent_ + other.exponent_, false, isNegative() != other.isNegative(),
                     RoundingMode::Bankers);
}

std::optional<Decimal> Decimal::rounded(int scale, RoundingMode mode) const
{
    if (nan_ || -scale > maxExponent)
        return std::nullopt;
    // Nothing lies below the wanted scale, so the value keeps its form; toString(scale, mode) does
    // the padding itself.
    if (exponent_ >= -scale)
        return *this;
    return normalize(Wide::from(mantissa_), exponent_, false, isNegative(), mode, -scale);
}

QByteArray Decimal::archiveMantissa() const
{
    QByteArray bytes(16, '\0');
    const u128 m = nan_ ? 0 : mantissa_;
    // Shifting gives the same bytes on any machine: 258 is stored as 2, 1 and then zeros.
    for (int i = 0; i < 16; ++i)
        bytes[i] = char(uint8_t(m >> (8 * i)));
    return bytes;
}

int Decimal::archiveLength() const
{
    if (nan_)
        return 0;
    int length = 0;
    for (int i = 0; i < 8; ++i)
        if (uint16_t(mantissa_ >> (16 * i)) != 0)
            length = i + 1;
    // Counts up to the highest non-zero word, so 65536 needs 2. A zero gives 0, just like
    // not-a-number.
    return length;
}

std::optional<Decimal> Decimal::fromArchive(const QByteArray& mantissa, int exponent, int length,
                                            bool negative, bool littleEndian)
{
    // The size check guards the reads below; bytes beyond the stated length are ignored.
    if (length < 0 || length > 8 || mantissa.size() < 2 * length)
        return std::nullopt;
    // Length 0 stands for both zero and not-a-number, and the sign tells them apart. A zero comes
    // back with exponent 0, whatever was passed.
    if (length == 0)
        return negative ? notANumber() : fromParts(0, 0, false);
    u128 m = 0;
    for (int i = 0; i < length; ++i) {
        const uint8_t b0 = uint8_t(mantissa[2 * i]);
        const uint8_t b1 = uint8_t(mantissa[2 * i + 1]);
        // The byte order applies within a word only; the words run from lowest to highest either
        // way. Bytes 1, 2 give 513 as little-endian and 258 as big-endian.
        const uint16_t word = littleEndian ? uint16_t(b0 | (b1 << 8)) : uint16_t((b0 << 8) | b1);
        m |= u128(word) << (16 * i);
    }
    return fromParts(m, exponent, negative);
}
