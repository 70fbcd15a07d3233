#include "foundation/StringExtensions.h"

#include "platform/PropertyList.h"
#include "platform/TextEncoding.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QMutex>
#include <QVarLengthArray>

#include <algorithm>
#include <atomic>

namespace {

const QChar ellipsis(0x2026);

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

bool isAsciiLetterOrDigit(QChar c)
{
    const char16_t u = c.unicode();
    return isAsciiDigit(c) || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

template <typename Keep> QString kept(const QString& text, Keep keep)
{
    if (text.isNull())
        return QString();
    QString result;
    result.reserve(text.size());
    for (QChar c : text) {
        if (keep(c))
            result += c;
    }
    return result;
}

bool isLineEnd(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

QString pathExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == name.size() - 1 || name.indexOf(QLatin1Char('/'), dot) >= 0)
        return QString();
    return name.mid(dot + 1);
}

// A property list of text keys and text values, or nullopt when it cannot be read.
std::optional<QList<std::pair<QString, QString>>> readConversionTable(const QString& path)
{
    const auto root = PropertyList::readFile(path);
    if (!root || !root->isDictionary())
        return std::nullopt;
    QList<std::pair<QString, QString>> entries;
    for (const auto& [key, value] : root->entries()) {
        if (value.isString())
            entries.append({key, value.toString()});
    }
    return entries;
}

QString withoutExtension(const QString& name)
{
    const QString extension = pathExtension(name);
    return extension.isEmpty() ? name : name.left(name.size() - extension.size() - 1);
}

} // namespace

CharacterSet::CharacterSet(QStringView asciiMembers, bool inverted) : inverted_(inverted)
{
    for (QChar c : asciiMembers) {
        if (c.unicode() < 128)
            ascii_[c.unicode()] = true;
    }
}

bool CharacterSet::contains(QChar c) const
{
    const bool member = c.unicode() < 128 && ascii_[c.unicode()];
    return member != inverted_;
}

CharacterSet CharacterSet::invertedSet() const
{
    CharacterSet copy = *this;
    copy.inverted_ = !inverted_;
    return copy;
}

// --- Cleaning -----------------------------------------------------------------------------------------

QString stringWithoutCarriageReturns(const QString& text)
{
    return kept(text, [](QChar c) { return c != QLatin1Char('\n') && c != QLatin1Char('\r'); });
}

QString stringByRemovingCR(const QString& text)
{
    return stringWithoutCarriageReturns(text);
}

QString stringByRemovingCRAndSpaces(const QString& text)
{
    return kept(text, [](QChar c) {
        return c != QLatin1Char('\n') && c != QLatin1Char('\r') && c != QLatin1Char(' ');
    });
}

QString stringByReplacingDoubleSpacesWithSpaces(const QString& text)
{
    if (text.isNull())
        return QString();
    QString result;
    result.reserve(text.size());
    for (QChar c : text) {
        if (c == QLatin1Char(' ') && result.endsWith(QLatin1Char(' ')))
            continue;
        result += c;
    }
    return result;
}

QString stringByReplacingOccurencesOfStringWithString(const QString& text, const QString& target,
                                                      const QString& replacement)
{
    if (text.isNull())
        return QString();
    if (target.isEmpty())
        return text;
    QString result = text;
    return result.replace(target, replacement.isNull() ? QStringLiteral("") : replacement);
}

QString stringByRemovingOccurencesOfString(const QString& text, const QString& target)
{
    return stringByReplacingOccurencesOfStringWithString(text, target, QString());
}

QString stringByRemovingCharactersInString(const QString& text, const QString& characters)
{
    if (characters.isEmpty())
        return text;
    return kept(text, [&](QChar c) { return !characters.contains(c); });
}

QString stringByRemovingCharactersNotInString(const QString& text, const QString& characters)
{
    return kept(text, [&](QChar c) { return characters.contains(c); });
}

QString stringWithoutLeadingZeros(const QString& text)
{
    if (text.isNull())
        return QString();
    qsizetype first = 0;
    while (first < text.size() && text.at(first) == QLatin1Char('0'))
        ++first;
    return text.mid(first);
}

QString emptyStringToNil(const QString& text)
{
    return text.isEmpty() ? QString() : text;
}

QString pathSavyString(const QString& text)
{
    if (text.isNull())
        return QString();
    QString result = kept(text, [](QChar c) { return !c.isNull(); });
    result.replace(QLatin1Char('/'), QLatin1Char('|')).replace(QLatin1Char('\\'), QLatin1Char('|'));
    for (qsizetype i = 0; i < result.size() && result.at(i) == QLatin1Char('.'); ++i)
        result[i] = QLatin1Char('_');
    return result;
}

// --- Character filters ------------------------------------------------------------------------------

QString justIntsFromString(const QString& text)
{
    return kept(text, isAsciiDigit);
}

QString justIntsFromStringGetOthers(const QString& text, QStringList* others)
{
    if (others)
        others->clear();
    return kept(text, [&](QChar c) {
        if (isAsciiDigit(c))
            return true;
        if (others)
            others->append(QString(c));
        return false;
    });
}

QString justIntsFromStringLeavingDotPlusMinus(const QString& text)
{
    return kept(text, [](QChar c) {
        return isAsciiDigit(c) || c == QLatin1Char('.') || c == QLatin1Char('+') || c == QLatin1Char('-');
    });
}

QString floatFromString(const QString& text)
{
    return kept(text, [](QChar c) { return isAsciiDigit(c) || c == QLatin1Char('.'); });
}

QString IBANSavyString(const QString& text)
{
    return kept(text, isAsciiLetterOrDigit);
}

QString stringWithPostAccountAllowedCharacters(const QString& text)
{
    return kept(text, [](QChar c) { return isAsciiDigit(c) || c == QLatin1Char('-'); });
}

namespace {

// The conversion table with the first characters of its keys: a text holding none of them needs no
// replacement, which spares the search for every key in the many short texts of a payment file.
struct SwiftConversion
{
    SwiftConversionTable table;
    std::vector<bool> startsKey = std::vector<bool>(0x10000, false);
};

// Null while the table cannot be read; once read it never changes, so it is used without the lock.
const SwiftConversion* swiftConversion()
{
    static QMutex mutex;
    static std::optional<SwiftConversion> conversion;
    static std::atomic<const SwiftConversion*> loaded{nullptr};
    if (const SwiftConversion* ready = loaded.load(std::memory_order_acquire))
        return ready;
    // A missing resource is tried again at the next use.
    QMutexLocker lock(&mutex);
    if (!conversion) {
        const auto entries = readConversionTable(QStringLiteral(":/SWIFTConversionTable.plist"));
        if (!entries)
            return nullptr;
        SwiftConversion made;
        made.table = SwiftConversionTable(entries->cbegin(), entries->cend());
        std::sort(made.table.begin(), made.table.end(), [](const auto& a, const auto& b) {
            return a.first.size() != b.first.size() ? a.first.size() > b.first.size() : a.first < b.first;
        });
        for (const auto& entry : std::as_const(made.table)) {
            if (!entry.first.isEmpty())
                made.startsKey[entry.first.at(0).unicode()] = true;
        }
        conversion = std::move(made);
        loaded.store(&*conversion, std::memory_order_release);
    }
    return &*conversion;
}

QString swiftFilteredStringWithTable(const QString& text, const SwiftConversionTable* table)
{
    if (text.isNull())
        return QString();
    QString result = text;
    if (table) {
        // The text is searched for a key only when it holds the key's first character. The characters a key
        // starts with are nearly all outside the SWIFT set, and a text holds few of those: they are gathered
        // once (again after each replacement) instead of searching the text for every key.
        const CharacterSet& plain = swiftCharacterSet();
        QVarLengthArray<char16_t, 16> unusual;
        const auto gather = [&unusual, &plain](const QString& from) {
            unusual.clear();
            for (const QChar c : from) {
                if (!plain.contains(c) &&
                    std::find(unusual.cbegin(), unusual.cend(), c.unicode()) == unusual.cend())
                    unusual.append(c.unicode());
            }
        };
        gather(result);
        for (const auto& [key, value] : *table) {
            if (key.isEmpty())
                continue;
            if (!plain.contains(key.at(0)) &&
                std::find(unusual.cbegin(), unusual.cend(), key.at(0).unicode()) == unusual.cend())
                continue;
            if (result.contains(key)) {
                result.replace(key, value);
                gather(result);
            }
        }
    }
    const CharacterSet& forbidden = swiftForbiddenCharacterSet();
    for (QChar& c : result) {
        if (forbidden.contains(c))
            c = QLatin1Char('.');
    }
    return result;
}

} // namespace

std::optional<SwiftConversionTable> swiftConversionTable()
{
    const SwiftConversion* conversion = swiftConversion();
    return conversion ? std::optional<SwiftConversionTable>(conversion->table) : std::nullopt;
}

const CharacterSet& swiftCharacterSet()
{
    static const CharacterSet set(
        u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,:'+-/() ?");
    return set;
}

const CharacterSet& swiftForbiddenCharacterSet()
{
    static const CharacterSet set = swiftCharacterSet().invertedSet();
    return set;
}

QString swiftFilteredString(const QString& text, const std::optional<SwiftConversionTable>& table)
{
    return swiftFilteredStringWithTable(text, table ? &*table : nullptr);
}

QString swiftFilteredString(const QString& text)
{
    if (text.isNull())
        return QString();
    const SwiftConversion* conversion = swiftConversion();
    bool mayMatch = false;
    for (const QChar c : text) {
        if (conversion && conversion->startsKey[c.unicode()]) {
            mayMatch = true;
            break;
        }
    }
    return swiftFilteredStringWithTable(text, mayMatch ? &conversion->table : nullptr);
}

QString swiftFilteredStringNoSpaceNoCRNoDot(const QString& text)
{
    return kept(swiftFilteredString(text), [](QChar c) {
        return c != QLatin1Char(' ') && c != QLatin1Char('.') && c != QLatin1Char('\n') &&
               c != QLatin1Char('\r');
    });
}

const CharacterSet& dtaCharacterSet()
{
    static const CharacterSet set(u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .(+&!$*);-/,%?:'=\"");
    return set;
}

QString dtaSavyString(const QString& text)
{
    if (text.isNull())
        return QString();
    const QString source = text == QStringLiteral("§") ? QStringLiteral(" ") : text;
    QString result = QString::fromLatin1(TextEncoding::lossyASCII(source)).toUpper();
    const CharacterSet& allowed = dtaCharacterSet();
    for (QChar& c : result) {
        if (!allowed.contains(c))
            c = QLatin1Char(' ');
    }
    if (result.size() != source.size()) {
        result = result.trimmed();
        if (result.size() > source.size())
            result.truncate(source.size());
    }
    return result;
}

// --- Tests and counts --------------------------------------------------------------------------------

bool containsString(const QString& text, const QString& part)
{
    return !text.isEmpty() && !part.isEmpty() && text.contains(part);
}

bool isInteger(const QString& text)
{
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), isAsciiDigit);
}

bool isMT940String(const QString& text)
{
    // A view: a statement file can be large, and trimming a copy of it would only be thrown away.
    const QStringView trimmed = QStringView(text).trimmed();
    return trimmed.size() > 4 && trimmed.contains(QLatin1String(":20:"));
}

qsizetype numberOfOccurencesOfString(const QString& text, const QString& part)
{
    if (part.isEmpty() || part.size() > text.size())
        return 0;
    qsizetype count = 0;
    for (qsizetype at = text.indexOf(part); at >= 0; at = text.indexOf(part, at + 1))
        ++count;
    return count;
}

QStringList stringAsArray(const QString& text)
{
    QStringList characters;
    characters.reserve(text.size());
    for (QChar c : text)
        characters << QString(c);
    return characters;
}

QStringList linesInString(const QString& text)
{
    if (text.isNull())
        return {};
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isLineEnd(text.at(i))) {
            lines << text.mid(start, i - start);
            start = i + 1;
        }
    }
    lines << text.mid(start);
    return lines;
}

// --- Numbers -----------------------------------------------------------------------------------------

QString doubleRepresentationFromString(const QString& text)
{
    if (text.isNull())
        return QString();
    QStringList others;
    const QString digits = justIntsFromStringGetOthers(text, &others);
    if (digits.isEmpty())
        return QStringLiteral("0.0");
    if (others.isEmpty())
        return text;
    int dots = 0;
    int commas = 0;
    for (const QString& other : others) {
        if (other == QLatin1String("."))
            ++dots;
        else if (other == QLatin1String(","))
            ++commas;
        else if (other != QLatin1String("'") && other != QLatin1String(" "))
            return QStringLiteral("0.0");
    }
    if (dots > 1)
        return QStringLiteral("0.0");
    QString result = text;
    if (commas >= 2 || (commas == 1 && dots == 1))
        result.remove(QLatin1Char(','));
    else if (commas == 1)
        result.replace(QLatin1Char(','), QLatin1Char('.'));
    result.remove(QLatin1Char(' '));
    result.remove(QLatin1Char('\''));
    return result;
}

QString postAccountDashlessFormat(const QString& text)
{
    if (text.isNull())
        return QString();
    const QString digits = justIntsFromString(text);
    if (digits.size() <= 2)
        return QStringLiteral("");
    return digits.left(2) +
           stuffStringWithStringLengthAtBeginning(digits.mid(2), QStringLiteral("0"), 7, true);
}

// --- Display formats ---------------------------------------------------------------------------------

QString ibanFormattedString(const QString& text)
{
    QString compact = IBANSavyString(text.isNull() ? QStringLiteral("") : text).toUpper();
    // Only a label in front is dropped: "IBAN" inside the number (as in a QR-IBAN's check letters) stays.
    if (compact.startsWith(QLatin1String("IBAN")))
        compact.remove(0, 4);
    QString result;
    while (compact.size() > 4) {
        result += compact.left(4) + QLatin1Char(' ');
        compact.remove(0, 4);
    }
    result += compact;
    return result.trimmed();
}

QString referenceFormattedString(const QString& text)
{
    if (text.isEmpty())
        return text;
    const QString compact = QString(text).remove(QLatin1Char(' '));
    if (compact.size() <= 5)
        return text;
    QString result;
    const qsizetype head = compact.size() % 5;
    if (head > 0)
        result = compact.left(head);
    for (qsizetype at = head; at < compact.size(); at += 5)
        result += QLatin1Char(' ') + compact.mid(at, 5);
    return result.trimmed();
}

QString stuffStringWithStringLengthAtBeginning(const QString& text, const QString& fill, qsizetype length,
                                               bool atBeginning)
{
    if (text.isNull())
        return QString();
    const QString clean = dtaSavyString(text);
    if (length < 1)
        return QStringLiteral("");
    if (clean.size() >= length)
        return clean.left(length);
    const QChar pad = fill.isEmpty() ? QLatin1Char(' ') : fill.at(0);
    const QString padding(length - clean.size(), pad);
    return atBeginning ? padding + clean : clean + padding;
}

QString stringClippedToLength(const QString& text, qsizetype length)
{
    if (length < 0 || length >= text.size())
        return text;
    return text.left(length);
}

QString stringTruncatedToLength(const QString& text, qsizetype length)
{
    if (text.isNull() || length < 0)
        return text;
    if (length == 0)
        return QStringLiteral("");
    if (length <= 2)
        return text.size() < length ? text : text.left(length);
    if (text.size() <= length)
        return text;
    const QString plain = QString(text).remove(ellipsis);
    if (plain.size() <= length)
        return plain;
    const qsizetype head = length / 2;
    const qsizetype tail = length - head - 1;
    return plain.left(head) + ellipsis + plain.right(tail);
}

QString stringByTruncatingToWidthWithFont(const QString& text, qreal width, const QFont* font)
{
    if (!font || text.isNull())
        return text;
    const QFontMetricsF metrics(*font);
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    const qreal available = width - metrics.horizontalAdvance(QString(ellipsis));
    QString rest = text;
    while (!rest.isEmpty() && metrics.horizontalAdvance(rest) > available)
        rest.chop(1);
    if (rest.isEmpty())
        return QString(ellipsis);
    rest[rest.size() - 1] = ellipsis;
    return rest;
}

// --- Names -------------------------------------------------------------------------------------------

QString stringWithoutIncrementGetLastIncrement(const QString& name, qint64* increment)
{
    const qsizetype dash = name.lastIndexOf(QLatin1Char('-'));
    if (dash < 0)
        return name;
    const QString digits = justIntsFromString(name.mid(dash + 1));
    bool ok = false;
    const qint64 number = digits.toLongLong(&ok);
    if (!ok)
        return name;
    if (increment)
        *increment = number;
    return name.left(dash);
}

QString incrementedStringForStringsInArray(const QString& name, const QStringList& names)
{
    if (name.isNull() || !names.contains(name))
        return name;
    const QString extension = pathExtension(name);
    qint64 number = 2;
    const QString stem = stringWithoutIncrementGetLastIncrement(withoutExtension(name), &number);
    auto candidate = [&](qint64 n) {
        const QString base = QStringLiteral("%1-%2").arg(stem).arg(n);
        return extension.isEmpty() ? base : base + QLatin1Char('.') + extension;
    };
    QString next = candidate(number);
    for (qint64 n = 2; names.contains(next); ++n)
        next = candidate(n);
    return next;
}
