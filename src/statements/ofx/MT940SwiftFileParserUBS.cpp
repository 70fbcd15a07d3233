#include "statements/ofx/MT940SwiftFileParserUBS.h"

#include "foundation/DataTreePaths.h"
#include "foundation/DatabaseServicesProvider.h"
#include "foundation/DateHelpers.h"
#include "foundation/Localization.h"
#include "foundation/StringExtensions.h"
#include "platform/FileReading.h"
#include "platform/TextEncoding.h"
#include "platform/XmlDocument.h"
#include "statements/mt940/MT940Utilities.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <tuple>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr char ofxReaderContext[] = "-[MT940SwiftFileParserUBS parse]";

// An OFX file is small beside what XmlDocument accepts, but a statement of years may pass 100 MB.
constexpr qsizetype ofxMaxFileBytes = qsizetype(256) * 1024 * 1024;

bool ofxIsNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('_') || c == QLatin1Char('-') ||
           c == QLatin1Char(':');
}

// A "&" that starts no entity or character reference is a plain character of SGML text.
bool ofxStartsReference(QStringView text, qsizetype at)
{
    qsizetype i = at + 1;
    if (i < text.size() && text[i] == QLatin1Char('#'))
        ++i;
    const qsizetype start = i;
    while (i < text.size() && i - start < 32 && text[i].isLetterOrNumber())
        ++i;
    return i > start && i < text.size() && text[i] == QLatin1Char(';');
}

constexpr QLatin1StringView ofxCdataStart("<![CDATA[");
constexpr QLatin1StringView ofxCdataEnd("]]>");
constexpr QLatin1StringView ofxCommentStart("<!--");
constexpr QLatin1StringView ofxCommentEnd("-->");

// Whether an ASCII text stands at `at`. Compared here, without a call for each: markup is met at every
// name and memo of some banks' files.
bool ofxAsciiAt(QStringView text, qsizetype at, QLatin1StringView what)
{
    if (text.size() - at < what.size())
        return false;
    const char16_t* const s = text.utf16() + at;
    for (qsizetype k = 0; k < what.size(); ++k)
        if (s[k] != what[k].unicode())
            return false;
    return true;
}

// The first place of a character from `from` on before `to`, or -1; eight at a time where SSE2 is there.
qsizetype ofxFindChar(const char16_t* s, qsizetype from, qsizetype to, char16_t c)
{
    qsizetype at = from;
#ifdef __SSE2__
    const __m128i wanted = _mm_set1_epi16(short(c));
    for (; to - at >= 8; at += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at));
        if (const unsigned found = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(v, wanted))))
            return at + std::countr_zero(found) / 2;
    }
#endif
    for (; at < to; ++at)
        if (s[at] == c)
            return at;
    return -1;
}

// How many line feeds stand from `from` up to `to`.
qsizetype ofxCountLineFeeds(const char16_t* s, qsizetype from, qsizetype to)
{
    qsizetype count = 0;
    for (qsizetype at = ofxFindChar(s, from, to, u'\n'); at >= 0; at = ofxFindChar(s, at + 1, to, u'\n'))
        ++count;
    return count;
}

// The first place of an ASCII text from `from` on, or -1.
qsizetype ofxFind(QStringView text, QLatin1StringView what, qsizetype from)
{
    const char16_t first = what[0].unicode();
    const char16_t* const s = text.utf16();
    const qsizetype last = text.size() - what.size(); // the last place it can start
    for (qsizetype at = from; at <= last; ++at) {
        at = ofxFindChar(s, at, last + 1, first);
        if (at < 0)
            return -1;
        if (ofxAsciiAt(text, at, what))
            return at;
    }
    return -1;
}

// Markup at a "<" that holds nothing of the statement: a comment, a processing instruction or a
// declaration. `end` receives the position after it; `end` is -1 when it is never closed.
enum class OFXMarkup { None, Skipped, CData };
OFXMarkup ofxMarkupAt(QStringView text, qsizetype at, qsizetype& end)
{
    // Every kind starts "<!" or "<?": a tag is told at its second character.
    if (at + 1 >= text.size() || (text[at + 1] != QLatin1Char('!') && text[at + 1] != QLatin1Char('?')))
        return OFXMarkup::None;
    if (ofxAsciiAt(text, at, ofxCommentStart)) {
        const qsizetype close = ofxFind(text, ofxCommentEnd, at + ofxCommentStart.size());
        end = close < 0 ? -1 : close + ofxCommentEnd.size();
        return OFXMarkup::Skipped;
    }
    if (ofxAsciiAt(text, at, ofxCdataStart)) {
        const qsizetype close = ofxFind(text, ofxCdataEnd, at + ofxCdataStart.size());
        end = close < 0 ? -1 : close + ofxCdataEnd.size();
        return OFXMarkup::CData;
    }
    const qsizetype close = text.indexOf(QLatin1Char('>'), at);
    end = close < 0 ? -1 : close + 1;
    return OFXMarkup::Skipped;
}

// What an unclosed markup at `at` is called in a report.
QString ofxMarkupName(QStringView text, qsizetype at)
{
    const QStringView rest = text.mid(at);
    if (rest.startsWith(ofxCommentStart))
        return QStringLiteral("comment");
    if (rest.startsWith(ofxCdataStart))
        return QStringLiteral("CDATA section");
    return rest.size() > 1 && rest[1] == QLatin1Char('?') ? QStringLiteral("processing instruction")
                                                          : QStringLiteral("declaration");
}

// Whether the text between two tags holds text of a value: comments and instructions in it do not count,
// a CDATA section does.
bool ofxHoldsText(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype end = 0;
        if (text[i] == QLatin1Char('<')) {
            const OFXMarkup markup = ofxMarkupAt(text, i, end);
            if (markup == OFXMarkup::Skipped && end > 0) {
                i = end - 1;
                continue;
            }
            return true;
        }
        if (!text[i].isSpace())
            return true;
    }
    return false;
}

void ofxAppendNewlines(QString& out, QStringView skipped)
{
    out += QString(skipped.count(QLatin1Char('\n')), QLatin1Char('\n'));
}

// Text of a value as XML text: a CDATA section goes through as it stands (some banks wrap names and memos
// in one), a comment or instruction is left out but for its line breaks, every other markup character is
// escaped.
void ofxAppendText(QString& out, QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        qsizetype end = 0;
        const OFXMarkup markup = c == QLatin1Char('<') ? ofxMarkupAt(text, i, end) : OFXMarkup::None;
        if (markup != OFXMarkup::None && end > 0) {
            if (markup == OFXMarkup::CData)
                out += text.mid(i, end - i);
            else
                ofxAppendNewlines(out, text.mid(i, end - i));
            i = end - 1;
            continue;
        }
        if (c == QLatin1Char('&') && !ofxStartsReference(text, i))
            out += QLatin1String("&amp;");
        else if (c == QLatin1Char('<'))
            out += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            out += QLatin1String("&gt;");
        else
            out += c;
    }
}

struct OFXTag
{
    qsizetype begin = 0; // position of "<"
    qsizetype end = 0;   // position after ">"
    QStringView name;
    bool closing = false;
    bool selfClosing = false;
    qsizetype unclosedAt = -1; // where a comment, CDATA section or declaration that never ends starts
};

// The next tag from `from`; false when there is none. Comments, processing instructions and declarations
// are skipped, and so is a CDATA section, which is text of its value whatever it holds ("]]>" ends it,
// not the first ">"). One of these that is never closed ends the search with `unclosedAt` set.
bool ofxNextTag(QStringView text, qsizetype from, OFXTag& tag)
{
    qsizetype at = from;
    tag.unclosedAt = -1;
    while (true) {
        at = text.indexOf(QLatin1Char('<'), at);
        if (at < 0)
            return false;
        qsizetype end = 0;
        if (ofxMarkupAt(text, at, end) != OFXMarkup::None) {
            if (end < 0) {
                tag.unclosedAt = at;
                return false;
            }
            at = end;
            continue;
        }
        const qsizetype close = text.indexOf(QLatin1Char('>'), at);
        if (close < 0)
            return false;
        tag.begin = at;
        tag.end = close + 1;
        qsizetype i = at + 1;
        tag.closing = i < close && text[i] == QLatin1Char('/');
        if (tag.closing)
            ++i;
        const qsizetype nameStart = i;
        while (i < close && ofxIsNameChar(text[i]))
            ++i;
        tag.name = text.mid(nameStart, i - nameStart);
        tag.selfClosing = !tag.closing && close > at + 1 && text[close - 1] == QLatin1Char('/');
        if (tag.name.isEmpty()) { // a stray "<" in text: not a tag
            at = at + 1;
            continue;
        }
        return true;
    }
}

// The text of a value element of `parent`, null when it is missing.
QString ofxValue(const XmlNode& parent, const QString& name)
{
    const XmlNode node = parent.firstChild(name);
    return node.isNull() ? QString() : node.text().trimmed();
}

// A transaction of a statement: an entry, or a refused one that only keeps its place in the order.
struct OFXBooking
{
    BankEntryRecord record;
    bool refused = false;
};

bool ofxEntryComesFirst(const BankEntryRecord& a, const BankEntryRecord& b)
{
    if (a.date != b.date)
        return a.date < b.date;
    if (a.dateValue != b.dateValue)
        return a.dateValue < b.dateValue;
    return a.dateOfExtract < b.dateOfExtract;
}

// The bookings' places in the order of ofxEntryComesFirst, equal ones in the order read. Local dates (all
// that the reader makes) are compared as one number each for their day and time, made once (two local
// dates of a file are equal or on different days, so their local times order them as their instants
// do): comparing QDateTime values at every step of the sort, and moving records, cost more than reading
// them. Any other date is left to ofxEntryComesFirst. The extraction date is the same for every booking
// of a file and orders none of them.
std::vector<qsizetype> ofxBookingOrder(const std::vector<OFXBooking>& bookings)
{
    std::vector<qsizetype> order(bookings.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = qsizetype(i);
    // Each of the two dates is either a local date in every booking, or absent in every one (absent
    // dates are equal and order nothing).
    const auto local = [](const QDateTime& date) {
        return date.isValid() && date.timeSpec() == Qt::LocalTime;
    };
    const auto numbered = [&bookings, &local](QDateTime BankEntryRecord::*field) {
        return std::all_of(bookings.begin(), bookings.end(),
                           [&](const OFXBooking& booking) { return local(booking.record.*field); }) ||
               std::none_of(bookings.begin(), bookings.end(),
                            [&](const OFXBooking& booking) { return (booking.record.*field).isValid(); });
    };
    if (!numbered(&BankEntryRecord::date) || !numbered(&BankEntryRecord::dateValue)) {
        std::stable_sort(order.begin(), order.end(), [&bookings](qsizetype a, qsizetype b) {
            return ofxEntryComesFirst(bookings[size_t(a)].record, bookings[size_t(b)].record);
        });
        return order;
    }
    struct Key
    {
        qint64 date;
        qint64 dateValue;
        qsizetype index;
    };
    const auto number = [](const QDateTime& date) {
        return date.isValid() ? date.date().toJulianDay() * 86400000 + date.time().msecsSinceStartOfDay() : 0;
    };
    std::vector<Key> keys;
    keys.reserve(bookings.size());
    bool sorted = true;
    for (size_t i = 0; i < bookings.size(); ++i) {
        keys.push_back({number(bookings[i].record.date), number(bookings[i].record.dateValue), qsizetype(i)});
        if (i > 0) {
            const Key& a = keys[i - 1];
            const Key& b = keys[i];
            sorted = sorted && (a.date < b.date || (a.date == b.date && a.dateValue <= b.dateValue));
        }
    }
    if (sorted)
        return order;
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        return a.date != b.date ? a.date < b.date : a.dateValue < b.dateValue;
    });
    for (size_t i = 0; i < keys.size(); ++i)
        order[i] = keys[i].index;
    return order;
}

} // namespace

MT940SwiftFileParserUBS::MT940SwiftFileParserUBS(const QString& path, const QString& language)
    : toParsePath_(path), language_(language)
{}

QString MT940SwiftFileParserUBS::fileName() const
{
    return QFileInfo(toParsePath_).fileName();
}

QString MT940SwiftFileParserUBS::decodeOFX(const QByteArray& bytes)
{
    const QByteArray head = bytes.left(1024).toUpper();
    const bool saysUtf8 = head.contains("ENCODING:UTF-8") || head.contains("CHARSET:UTF-8") ||
                          head.contains("ENCODING=\"UTF-8\"") || head.contains("ENCODING='UTF-8'");
    const bool saysOther = head.contains("CHARSET:") && !head.contains("CHARSET:NONE") && !saysUtf8;
    // ASCII reads the same in every encoding taken here (and holds no byte order mark).
    if (!bytes.isEmpty() && QtPrivate::isAscii(QLatin1StringView(bytes)))
        return QString::fromLatin1(bytes);
    // Decoded as TextEncoding::decode does, without a round through the general converter.
    if (!saysOther) {
        if (auto text = MT940Utilities::stringFromBytesInEncoding(bytes, TextEncoding::Encoding::UTF8))
            return *text;
    }
    // Windows-1252 reads every byte, and ISO-8859-1 text reads the same but for control characters.
    return MT940Utilities::stringFromBytesInEncoding(bytes, TextEncoding::Encoding::Windows1252)
        .value_or(QString::fromLatin1(bytes));
}

QString MT940SwiftFileParserUBS::xmlTextOfOFX(const QString& input, QString* error)
{
    const QStringView text(input);
    const auto unclosed = [&](qsizetype at) {
        if (error)
            *error = QStringLiteral("unterminated %1 from line %2")
                         .arg(ofxMarkupName(text, at))
                         .arg(lineNumberAt(text, at));
        return QString();
    };
    if (error)
        *error = QString();
    OFXTag tag;
    qsizetype at = 0;
    // Headers (SGML "KEY:VALUE" lines, the XML declaration, the OFX processing instruction) go before
    // the root element; they are kept as line breaks only.
    while (true) {
        if (!ofxNextTag(text, at, tag))
            return tag.unclosedAt < 0 ? QString() : unclosed(tag.unclosedAt);
        if (!tag.closing && tag.name.compare(QLatin1String("OFX"), Qt::CaseInsensitive) == 0)
            break;
        at = tag.end;
    }
    // Elements that are closed somewhere in the file are aggregates or closed values; an element that is
    // never closed and holds no text is an empty value element of the SGML form. A comment or section
    // that is never closed swallows the rest of the file: what is left would be a statement cut short.
    QSet<QString> closedNames;
    qsizetype from = tag.begin;
    for (; ofxNextTag(text, from, tag); from = tag.end)
        if (tag.closing)
            closedNames.insert(tag.name.toString());
    if (tag.unclosedAt >= 0)
        return unclosed(tag.unclosedAt);

    QString out;
    out.reserve(input.size() + input.size() / 4);
    ofxAppendNewlines(out, text.left(at));
    QStringList open;
    from = at;
    qsizetype written = at; // input up to here is in `out`
    while (ofxNextTag(text, from, tag)) {
        // Whatever lies between tags that is not text of a value (line breaks of skipped comments and
        // instructions, white space between aggregates) is kept for its lines only.
        ofxAppendNewlines(out, text.mid(written, tag.begin - written));
        from = written = tag.end;
        if (tag.closing) {
            const qsizetype index = open.lastIndexOf(tag.name.toString());
            if (index < 0)
                continue; // a close of nothing open: dropped
            while (open.size() > index)
                out += QStringLiteral("</%1>").arg(open.takeLast());
            continue;
        }
        out += QLatin1Char('<');
        out += tag.name;
        out += QLatin1Char('>');
        if (tag.selfClosing) {
            out += QStringLiteral("</%1>").arg(tag.name);
            continue;
        }
        OFXTag next;
        const bool hasNext = ofxNextTag(text, tag.end, next);
        const qsizetype valueEnd = hasNext ? next.begin : text.size();
        const QStringView value = text.mid(tag.end, valueEnd - tag.end);
        if (ofxHoldsText(value)) {
            // A value element: its text up to the next tag, closed there whether or not the file closes it.
            ofxAppendText(out, value);
            out += QStringLiteral("</%1>").arg(tag.name);
            from = written = valueEnd;
            if (hasNext && next.closing && next.name == tag.name)
                from = written = next.end;
            continue;
        }
        if (!closedNames.contains(tag.name.toString())) {
            out += QStringLiteral("</%1>").arg(tag.name);
            continue;
        }
        open << tag.name.toString();
    }
    ofxAppendNewlines(out, text.mid(written));
    while (!open.isEmpty())
        out += QStringLiteral("</%1>").arg(open.takeLast());
    return out;
}

QString MT940SwiftFileParserUBS::stringToParseAtPath(const QString& path)
{
    QByteArray bytes;
    if (FileReading::readAtMost(stringByExpandingTildeInPath(path), ofxMaxFileBytes, &bytes) !=
        FileReading::Outcome::Read)
        return QString();
    return xmlTextOfOFX(decodeOFX(bytes));
}

namespace {
std::optional<XmlDocument> ofxDocument(const QString& text, QString* error = nullptr)
{
    if (text.isNull())
        return std::nullopt;
    const QString xml = MT940SwiftFileParserUBS::xmlTextOfOFX(text, error);
    if (xml.isNull())
        return std::nullopt;
    return XmlDocument::parseText(xml);
}
} // namespace

namespace {

// The names of a file's tags, each kept once and known by its number: elements carry the number, and two
// names are compared as two numbers. The names stay in the file's text.
class OFXNameTable
{
public:
    // The number of a name, a new one for a name not seen before.
    int intern(const char16_t* name, qsizetype size)
    {
        const quint32 hash = hashOf(name, size);
        size_t slot = hash & (slots_.size() - 1);
        for (; slots_[slot] >= 0; slot = (slot + 1) & (slots_.size() - 1)) {
            const Entry& entry = entries_[size_t(slots_[slot])];
            if (entry.hash == hash && entry.size == size && sameChars(name, entry.name, size))
                return slots_[slot];
        }
        const int id = int(entries_.size());
        entries_.push_back({name, size, hash});
        slots_[slot] = id;
        if (entries_.size() * 2 > slots_.size()) {
            std::vector<int> grown(slots_.size() * 2, -1);
            for (size_t e = 0; e < entries_.size(); ++e) {
                size_t at = entries_[e].hash & (grown.size() - 1);
                while (grown[at] >= 0)
                    at = (at + 1) & (grown.size() - 1);
                grown[at] = int(e);
            }
            slots_.swap(grown);
        }
        return id;
    }
    // The number of an ASCII name, -1 when no tag has it.
    int find(QLatin1StringView latin1) const
    {
        const QString name = latin1;
        const char16_t* const chars = reinterpret_cast<const char16_t*>(name.constData());
        const quint32 hash = hashOf(chars, name.size());
        for (size_t slot = hash & (slots_.size() - 1); slots_[slot] >= 0;
             slot = (slot + 1) & (slots_.size() - 1)) {
            const Entry& entry = entries_[size_t(slots_[slot])];
            if (entry.hash == hash && entry.size == name.size() && sameChars(chars, entry.name, name.size()))
                return slots_[slot];
        }
        return -1;
    }
    int size() const { return int(entries_.size()); }

private:
    // From the first and last four characters and the length: names are short and few.
    static quint32 hashOf(const char16_t* name, qsizetype size)
    {
        quint64 head = 0;
        quint64 tail = 0;
        if (size >= 4) {
            std::memcpy(&head, name, sizeof head);
            std::memcpy(&tail, name + size - 4, sizeof tail);
        } else {
            for (qsizetype k = 0; k < size; ++k)
                head = head << 16 | name[k];
        }
        const quint64 mixed = (head * 0x9E3779B97F4A7C15ull) ^ (tail * 0xC2B2AE3D27D4EB4Full) ^ quint64(size);
        return quint32(mixed >> 32) ^ quint32(mixed);
    }
    static bool sameChars(const char16_t* a, const char16_t* b, qsizetype size)
    {
        qsizetype k = 0;
        for (; size - k >= 4; k += 4) {
            quint64 x = 0;
            quint64 y = 0;
            std::memcpy(&x, a + k, sizeof x);
            std::memcpy(&y, b + k, sizeof y);
            if (x != y)
                return false;
        }
        for (; k < size; ++k)
            if (a[k] != b[k])
                return false;
        return true;
    }

    struct Entry
    {
        const char16_t* name;
        qsizetype size;
        quint32 hash;
    };
    std::vector<Entry> entries_;
    std::vector<int> slots_ = std::vector<int>(64, -1);
};

// A tag as the direct reading keeps it, with what it needs of the text that follows it up to the next tag.
// Places as 32-bit numbers, as in the tree's elements: a file holds hundreds of thousands of tags.
struct OFXDirectTag
{
    qint32 begin = 0;    // position of "<"
    qint32 end = 0;      // position after ">"
    qint32 newlines = 0; // line breaks before it
    int name = -1;
    bool closing = false;
    bool selfClosing = false;
    bool textAfter = false; // the text up to the next tag holds text of a value (ofxHoldsText)
};

// The tree that XmlDocument would make of xmlTextOfOFX's text, made straight from the OFX text: the same
// tags cut and closed the same way, each value's text as the XML reader gives it back. It declines (and
// the file is then read through the XML text) wherever the XML reader could answer otherwise: a name
// that is no plain XML name or has a prefix, a reference other than the five predefined entities, a
// character XML does not allow, a line break inside a tag or alone as a carriage return (line numbers),
// elements after the root's end, nesting or values beyond the XML reader's own limits.
class OFXDirectTree
{
public:
    using Node = qsizetype; // an element's index, in document order; -1 for none
    using Name = int;       // a name's number; -1 for a name no element has

    static std::optional<OFXDirectTree> read(const QString& input);

    Name name(const char* name) const { return names_.find(QLatin1StringView(name)); }
    QString serverDate() const
    {
        const Name server = name("DTSERVER");
        Node last = -1;
        for (Node e = 0; server >= 0 && e < Node(elements_.size()); ++e)
            if (elements_[size_t(e)].name == server)
                last = e;
        return last < 0 ? QString() : text(last);
    }
    std::optional<QList<Node>> statements() const
    {
        const Name bank = name("STMTRS");
        const Name card = name("CCSTMTRS");
        const Name investment = name("INVSTMTRS");
        QList<Node> found;
        for (Node e = 0; e < Node(elements_.size()); ++e) {
            const Name n = elements_[size_t(e)].name;
            if (n >= 0 && (n == bank || n == card || n == investment))
                found.append(e);
        }
        return found;
    }
    // A value read at once and not kept: its text stays in the tree.
    QString transientValue(Node parent, Name name) const { return valueText(parent, name, false); }
    QString value(Node parent, Name name) const { return valueText(parent, name, true); }
    QString balanceText(Node statement) const
    {
        const Node node = balance(statement);
        return node < 0 ? QString() : text(node);
    }
    int balanceLine(Node statement) const
    {
        const Node node = balance(statement);
        return node < 0 ? 0 : elements_[size_t(node)].line;
    }
    QString accountText(Node statement) const
    {
        const Name account = name("ACCTID");
        for (Node e = statement + 1; account >= 0 && e < elements_[size_t(statement)].subtreeEnd; ++e)
            if (elements_[size_t(e)].name == account)
                return text(e);
        return QString();
    }
    QList<Node> transactions(Node statement) const
    {
        const Name transaction = name("STMTTRN");
        QList<Node> found;
        for (Node e = statement + 1; transaction >= 0 && e < elements_[size_t(statement)].subtreeEnd; ++e)
            if (elements_[size_t(e)].name == transaction)
                found.append(e);
        return found;
    }
    int line(Node node) const { return elements_[size_t(node)].line; }
    QList<Node> children(Node parent) const
    {
        QList<Node> found;
        for (Node c = elements_[size_t(parent)].firstChild; c >= 0; c = elements_[size_t(c)].next)
            found.append(c);
        return found;
    }
    QList<Node> children(Node parent, Name name) const
    {
        QList<Node> found;
        for (Node c = firstChild(parent, name); c >= 0; c = elements_[size_t(c)].next)
            if (elements_[size_t(c)].name == name)
                found.append(c);
        return found;
    }
    // All text below the element, as the XML reader joins it.
    QString text(Node node) const
    {
        const Element& element = elements_[size_t(node)];
        if (element.textTo == element.textFrom)
            return QString::fromUtf8("");
        return QString(arena_.constData() + element.textFrom, element.textTo - element.textFrom);
    }

private:
    // Indexes and places as 32-bit numbers: the reading declines texts of more than 80 million characters.
    struct Element
    {
        Name name = -1;
        qint32 firstChild = -1;
        qint32 lastChild = -1;
        qint32 next = -1;
        qint32 subtreeEnd = -1; // the first element after its descendants
        int line = 0;
        qint32 textFrom = 0; // its text in the arena
        qint32 textTo = 0;
    };

    // The trimmed text of a value element, null when it is missing; `kept` copies it out of the tree.
    QString valueText(Node parent, Name name, bool kept) const
    {
        const Node node = firstChild(parent, name);
        if (node < 0)
            return QString();
        const Element& element = elements_[size_t(node)];
        const QStringView trimmed =
            QStringView(arena_).mid(element.textFrom, element.textTo - element.textFrom).trimmed();
        if (trimmed.isEmpty())
            return text(node).trimmed();
        return kept ? trimmed.toString() : QString::fromRawData(trimmed.data(), trimmed.size());
    }
    Node firstChild(Node parent, Name name) const
    {
        if (name < 0)
            return -1;
        for (Node c = elements_[size_t(parent)].firstChild; c >= 0; c = elements_[size_t(c)].next)
            if (elements_[size_t(c)].name == name)
                return c;
        return -1;
    }
    Node balance(Node statement) const
    {
        const Name ledger = name("LEDGERBAL");
        const Name amount = name("BALAMT");
        for (Node c = firstChild(statement, ledger); c >= 0; c = elements_[size_t(c)].next)
            if (elements_[size_t(c)].name == ledger)
                if (const Node found = firstChild(c, amount); found >= 0)
                    return found;
        return -1;
    }

    std::vector<Element> elements_;
    QString arena_; // the text of every element, in document order
    OFXNameTable names_;
};

// Whether every character from `from` on is one XML allows (surrogates only in pairs), and no carriage
// return stands alone.
bool ofxDirectCharactersAllowed(QStringView text, qsizetype from)
{
    const char16_t* const begin = text.utf16();
    const qsizetype size = text.size();
    qsizetype i = from;
    // Blocks of characters from U+0020 to U+D7FF, which need no look at their neighbours, pass as a whole.
    constexpr qsizetype block = 8;
    while (i < size) {
#ifdef __SSE2__
        if (size - i >= block) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin + i));
            // Beyond the range after the shift by U+0020 where the saturating subtraction leaves anything;
            // line feeds and tabs are allowed too.
            const __m128i beyond = _mm_subs_epu16(_mm_sub_epi16(v, _mm_set1_epi16(0x20)),
                                                  _mm_set1_epi16(short(0xD800 - 0x20 - 1)));
            const unsigned inRange =
                unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(beyond, _mm_setzero_si128()))) |
                unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16('\n')),
                                                        _mm_cmpeq_epi16(v, _mm_set1_epi16('\t')))));
            // A carriage return before a line feed too (a block's last one is looked at one by one).
            const unsigned lineEnds =
                size - i > block
                    ? unsigned(_mm_movemask_epi8(_mm_and_si128(
                          _mm_cmpeq_epi16(v, _mm_set1_epi16('\r')),
                          _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(begin + i + 1)),
                                          _mm_set1_epi16('\n')))))
                    : 0u;
            if ((inRange | lineEnds) == 0xFFFF) {
                i += block;
                continue;
            }
        }
#endif
        const qsizetype stop = std::min(size, i + block);
        for (; i < stop; ++i) {
            const char16_t u = begin[i];
            if (u >= 0x20 && u < 0xD800)
                continue;
            if (u == u'\n' || u == u'\t')
                continue;
            if (u == u'\r') {
                if (i + 1 < size && begin[i + 1] == u'\n')
                    continue;
                return false;
            }
            if (u >= 0xD800 && u <= 0xDBFF) {
                if (i + 1 < size && begin[i + 1] >= 0xDC00 && begin[i + 1] <= 0xDFFF) {
                    ++i;
                    continue;
                }
                return false;
            }
            if (u >= 0xE000 && u != 0xFFFE && u != 0xFFFF)
                continue;
            return false;
        }
    }
    return true;
}

// The text of a value as the XML reader gives back xmlTextOfOFX's writing of it (ofxAppendText): CDATA
// as it stands, comments and instructions as their line breaks, the predefined entities read, line ends
// as line feeds; written at `out`, which moves past it. False for any other reference. What is written
// is never longer than the text.
bool ofxDirectAppendValue(char16_t*& out, QStringView text)
{
    const char16_t* const s = text.utf16();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
#ifdef __SSE2__
        // Eight characters at a time while none of them needs a look (writing never passes the reading).
        while (size - i >= 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            const __m128i marked = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16('<')),
                                                             _mm_cmpeq_epi16(v, _mm_set1_epi16('&'))),
                                                _mm_cmpeq_epi16(v, _mm_set1_epi16('\r')));
            if (_mm_movemask_epi8(marked) != 0)
                break;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
            out += 8;
            i += 8;
        }
        if (i >= size)
            break;
#endif
        const char16_t c = s[i];
        if (c != u'<' && c != u'&' && c != u'\r') {
            *out++ = c;
            continue;
        }
        if (c == u'\r')
            continue; // always before a line feed here
        if (c == u'<') {
            qsizetype end = 0;
            const OFXMarkup markup = ofxMarkupAt(text, i, end);
            if (markup == OFXMarkup::None || end <= 0) {
                *out++ = u'<';
                continue;
            }
            if (markup == OFXMarkup::CData) {
                // Line ends as line feeds (a carriage return here is always before one).
                const qsizetype dataEnd = end - ofxCdataEnd.size();
                for (qsizetype k = i + ofxCdataStart.size(); k < dataEnd;) {
                    qsizetype cr = ofxFindChar(s, k, dataEnd, u'\r');
                    if (cr < 0)
                        cr = dataEnd;
                    out = std::copy(s + k, s + cr, out);
                    k = cr + 1;
                }
            } else {
                for (qsizetype k = i; k < end; ++k)
                    if (s[k] == u'\n')
                        *out++ = u'\n';
            }
            i = end - 1;
            continue;
        }
        // "&"
        if (!ofxStartsReference(text, i)) {
            *out++ = u'&';
            continue;
        }
        const qsizetype semicolon = text.indexOf(QLatin1Char(';'), i);
        const QStringView name = text.mid(i + 1, semicolon - i - 1);
        if (name == QLatin1StringView("amp"))
            *out++ = u'&';
        else if (name == QLatin1StringView("lt"))
            *out++ = u'<';
        else if (name == QLatin1StringView("gt"))
            *out++ = u'>';
        else if (name == QLatin1StringView("quot"))
            *out++ = u'"';
        else if (name == QLatin1StringView("apos"))
            *out++ = u'\'';
        else
            return false;
        i = semicolon;
    }
    return true;
}

// The ASCII characters of names (ofxIsNameChar): letters, digits, ".", "_", "-" and ":".
constexpr std::array<bool, 128> ofxDirectNameChars = [] {
    std::array<bool, 128> chars{};
    for (int c = 0; c < 128; ++c)
        chars[size_t(c)] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '.' || c == '_' || c == '-' || c == ':';
    return chars;
}();

bool ofxDirectAsciiNameChar(char16_t c)
{
    return c < 128 && ofxDirectNameChars[c];
}

// The tags from the root's "<" at `from` on, as ofxNextTag finds them one after the other, each with the
// line breaks before it and whether the text after it holds text of a value; the line breaks of the
// whole text through `newlines`. False where the reading declines: a name that is not plain, a line break
// inside a tag, a comment, CDATA section or declaration never closed.
bool ofxDirectTags(QStringView text, qsizetype from, qsizetype newlinesBefore, OFXNameTable& names,
                   std::vector<OFXDirectTag>& tags, qsizetype& newlines)
{
    const char16_t* const s = text.utf16();
    const qsizetype size = text.size();
    const qsizetype lastClose = text.lastIndexOf(QLatin1Char('>'));
    qsizetype lines = newlinesBefore;
    bool holdsText = false; // of the text since the last tag
    bool ended = false;     // a "<" that no ">" follows: no tag from here on
    qsizetype i = from;
    while (i < size) {
#ifdef __SSE2__
        // Eight characters at a time up to the next "<" while they are ASCII (line feeds counted, any
        // character above the space is text: the other control characters were refused before).
        if (!ended && size - i >= 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            const unsigned ascii = unsigned(_mm_movemask_epi8(
                _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(short(0xFF80))), _mm_setzero_si128())));
            if (ascii == 0xFFFF) {
                const unsigned opens = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(v, _mm_set1_epi16('<'))));
                const unsigned before = opens ? (opens & (~opens + 1u)) - 1u : 0xFFFFu;
                const unsigned feeds = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(v, _mm_set1_epi16('\n'))));
                // Two bits for each line feed, and seldom more than one in a block.
                for (unsigned rest = feeds & before; rest; rest &= rest - 1, rest &= rest - 1)
                    ++lines;
                holdsText =
                    holdsText ||
                    (unsigned(_mm_movemask_epi8(_mm_cmpgt_epi16(v, _mm_set1_epi16(' ')))) & before) != 0;
                if (!opens) {
                    i += 8;
                    continue;
                }
                i += std::countr_zero(opens) / 2;
            }
        }
#endif
        const char16_t c = s[i];
        if (c != u'<' || ended) {
            if (c <= u' ') {
                if (c == u'\n')
                    ++lines;
                else if (c != u' ' && (c < u'\t' || c > u'\r'))
                    holdsText = true;
            } else if (c < 0x80 || !QChar::isSpace(c)) {
                holdsText = true;
            }
            ++i;
            continue;
        }
        const char16_t next = i + 1 < size ? s[i + 1] : u'\0';
        if (next == u'!' || next == u'?') {
            qsizetype end = 0;
            const OFXMarkup markup = ofxMarkupAt(text, i, end);
            if (end < 0)
                return false;
            holdsText = holdsText || markup == OFXMarkup::CData;
            lines += ofxCountLineFeeds(s, i, end);
            i = end;
            continue;
        }
        if (lastClose < i) { // the original search ends here: the rest is text
            ended = true;
            continue;
        }
        const bool closing = next == u'/';
        const qsizetype nameStart = i + (closing ? 2 : 1);
        qsizetype j = nameStart;
        bool prefixed = false;
#ifdef __SSE2__
        // Eight characters at a time: ASCII letters (told in either case), digits, ".", "_", "-", ":".
        while (size - j >= 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + j));
            const __m128i lower = _mm_or_si128(v, _mm_set1_epi16(0x20));
            const __m128i letter = _mm_and_si128(_mm_cmpgt_epi16(lower, _mm_set1_epi16('a' - 1)),
                                                 _mm_cmplt_epi16(lower, _mm_set1_epi16('z' + 1)));
            const __m128i digit = _mm_and_si128(_mm_cmpgt_epi16(v, _mm_set1_epi16('0' - 1)),
                                                _mm_cmplt_epi16(v, _mm_set1_epi16('9' + 1)));
            const __m128i colon = _mm_cmpeq_epi16(v, _mm_set1_epi16(':'));
            const __m128i other = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16('.')),
                                                            _mm_cmpeq_epi16(v, _mm_set1_epi16('_'))),
                                               _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16('-')), colon));
            const unsigned named =
                unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(letter, digit), other)));
            const unsigned stop = ~named & 0xFFFFu;
            const unsigned within = stop ? (stop & (~stop + 1u)) - 1u : 0xFFFFu;
            prefixed = prefixed || (unsigned(_mm_movemask_epi8(colon)) & within) != 0;
            if (stop) {
                j += std::countr_zero(stop) / 2;
                break;
            }
            j += 8;
        }
#endif
        for (; j < size && ofxDirectAsciiNameChar(s[j]); ++j)
            prefixed = prefixed || s[j] == u':';
        if (j < size && s[j] >= 0x80 && QChar(s[j]).isLetterOrNumber())
            return false;
        if (j == nameStart) { // a stray "<" in text: not a tag
            holdsText = true;
            ++i;
            continue;
        }
        const char16_t first = s[nameStart];
        if (prefixed || j - nameStart > 1000 ||
            !((first >= u'A' && first <= u'Z') || (first >= u'a' && first <= u'z') || first == u'_'))
            return false;
        qsizetype close = j;
        while (close < size && s[close] != u'>') {
            if (s[close] == u'\n')
                return false;
            ++close;
        }
        if (!tags.empty())
            tags.back().textAfter = holdsText;
        holdsText = false;
        OFXDirectTag tag;
        tag.begin = qint32(i);
        tag.end = qint32(close + 1);
        tag.newlines = qint32(lines);
        tag.name = names.intern(s + nameStart, j - nameStart);
        tag.closing = closing;
        tag.selfClosing = !closing && s[close - 1] == u'/';
        tags.push_back(tag);
        i = close + 1;
    }
    if (!tags.empty())
        tags.back().textAfter = holdsText;
    newlines = lines;
    return true;
}

std::optional<OFXDirectTree> OFXDirectTree::read(const QString& input)
{
    // The XML reader's own limits, with room: deeper or larger files go through it.
    constexpr qsizetype maxDepth = 200;
    constexpr qsizetype maxValue = 1000 * 1000;
    constexpr qsizetype maxCharacters = 80 * 1000 * 1000;
    const QStringView text(input);
    if (text.size() > maxCharacters)
        return std::nullopt;
    OFXTag tag;
    qsizetype at = 0;
    while (true) {
        if (!ofxNextTag(text, at, tag))
            return std::nullopt;
        if (!tag.closing && tag.name.compare(QLatin1String("OFX"), Qt::CaseInsensitive) == 0)
            break;
        at = tag.end;
    }
    if (!ofxDirectCharactersAllowed(text, at))
        return std::nullopt;
    OFXDirectTree tree;
    // The tags from the root's on, found once: the XML writing looks one tag ahead of each and goes on
    // from there, which meets the same tags in the same order.
    std::vector<OFXDirectTag> tags;
    tags.reserve(size_t(text.size() / 8));
    const qsizetype newlinesBeforeAt = text.left(at).count(QLatin1Char('\n'));
    qsizetype newlinesInText = 0;
    if (!ofxDirectTags(text, tag.begin,
                       newlinesBeforeAt + text.mid(at, tag.begin - at).count(QLatin1Char('\n')), tree.names_,
                       tags, newlinesInText))
        return std::nullopt;
    std::vector<bool> closedNames(size_t(tree.names_.size()), false);
    for (const OFXDirectTag& t : tags)
        if (t.closing)
            closedNames[size_t(t.name)] = true;

    tree.elements_.reserve(tags.size() / 2 + 1);
    // Every character written stands for one of the text's (values shrink as they are read): the text's
    // size is room enough, and what is not used is given back at the end.
    tree.arena_.resize(text.size());
    char16_t* const arena = reinterpret_cast<char16_t*>(tree.arena_.data());
    char16_t* out = arena;
    std::vector<qint32> open;
    bool rootClosed = false;
    qsizetype writtenNewlines = newlinesBeforeAt; // the line breaks before what the arena holds
    // Whatever lies between tags that is not text of a value is kept for its line breaks only.
    const auto appendNewlinesUpTo = [&](qsizetype newlines) {
        out = std::fill_n(out, newlines - writtenNewlines, u'\n');
    };
    const auto close = [&] {
        Element& element = tree.elements_[size_t(open.back())];
        element.textTo = qint32(out - arena);
        element.subtreeEnd = qint32(tree.elements_.size());
        open.pop_back();
        rootClosed = rootClosed || open.empty();
    };
    for (size_t i = 0; i < tags.size(); ++i) {
        const OFXDirectTag& current = tags[i];
        appendNewlinesUpTo(current.newlines);
        writtenNewlines = current.newlines;
        if (current.closing) {
            auto found = std::find_if(open.rbegin(), open.rend(), [&](qint32 e) {
                return tree.elements_[size_t(e)].name == current.name;
            });
            if (found == open.rend())
                continue;
            const size_t keep = size_t(open.rend() - found) - 1;
            while (open.size() > keep)
                close();
            continue;
        }
        if (rootClosed || qsizetype(open.size()) >= maxDepth)
            return std::nullopt;
        const qint32 node = qint32(tree.elements_.size());
        Element element;
        element.name = current.name;
        element.line = int(1 + current.newlines);
        element.textFrom = qint32(out - arena);
        tree.elements_.push_back(element);
        if (!open.empty()) {
            Element& parent = tree.elements_[size_t(open.back())];
            if (parent.lastChild >= 0)
                tree.elements_[size_t(parent.lastChild)].next = node;
            else
                parent.firstChild = node;
            parent.lastChild = node;
        }
        open.push_back(node);
        if (current.selfClosing) {
            close();
            continue;
        }
        const bool hasNext = i + 1 < tags.size();
        if (current.textAfter) {
            const qsizetype valueEnd = hasNext ? tags[i + 1].begin : text.size();
            if (valueEnd - current.end > maxValue ||
                !ofxDirectAppendValue(out, text.mid(current.end, valueEnd - current.end)))
                return std::nullopt;
            close();
            writtenNewlines = hasNext ? tags[i + 1].newlines : newlinesInText;
            if (hasNext && tags[i + 1].closing && tags[i + 1].name == current.name)
                ++i;
            continue;
        }
        if (!closedNames[size_t(current.name)])
            close();
    }
    appendNewlinesUpTo(newlinesInText);
    while (!open.empty())
        close();
    if (tree.elements_.empty())
        return std::nullopt;
    tree.arena_.resize(out - arena);
    return tree;
}

// The same questions asked of the XML reader's tree of xmlTextOfOFX's text.
class OFXXmlTree
{
public:
    using Node = XmlNode;
    using Name = QString;

    explicit OFXXmlTree(const XmlDocument& document) : document_(document) {}

    QString serverDate() const { return document_.lastText(QStringLiteral("//DTSERVER")); }
    std::optional<QList<Node>> statements() const
    {
        QString error;
        QList<Node> found = document_.nodes(QStringLiteral("//STMTRS | //CCSTMTRS | //INVSTMTRS"), &error);
        if (!error.isNull())
            return std::nullopt;
        return found;
    }
    static Name name(const char* name) { return QString::fromLatin1(name); }
    static QString value(const Node& parent, const Name& name) { return ofxValue(parent, name); }
    static QString transientValue(const Node& parent, const Name& name) { return ofxValue(parent, name); }
    static QString balanceText(const Node& statement)
    {
        return statement.firstText(QStringLiteral("./LEDGERBAL/BALAMT"));
    }
    static int balanceLine(const Node& statement)
    {
        return statement.firstNode(QStringLiteral("./LEDGERBAL/BALAMT")).line();
    }
    static QString accountText(const Node& statement)
    {
        return statement.firstText(QStringLiteral(".//ACCTID"));
    }
    static QList<Node> transactions(const Node& statement)
    {
        return statement.nodes(QStringLiteral(".//STMTTRN"));
    }
    static int line(const Node& node) { return node.line(); }
    static QList<Node> children(const Node& parent) { return parent.children(); }
    static QList<Node> children(const Node& parent, const Name& name) { return parent.children(name); }
    static QString text(const Node& node) { return node.text(); }

private:
    const XmlDocument& document_;
};

// The names the reader asks a tree for, looked up once per file.
template <typename Tree> struct OFXNames
{
    explicit OFXNames(const Tree& tree)
        : currency(tree.name("CURDEF")), posted(tree.name("DTPOSTED")), available(tree.name("DTAVAIL")),
          user(tree.name("DTUSER")), amount(tree.name("TRNAMT")), memo(tree.name("MEMO")),
          transactionId(tree.name("FITID")), detail(tree.name("UBS.STMTTRNDETAIL")),
          detailType(tree.name("UBS.TYPE")), detailDescription(tree.name("UBS.DESC")),
          detailCurrency(tree.name("UBS.CURDEF")), detailAmount(tree.name("UBS.AMT"))
    {}
    typename Tree::Name currency, posted, available, user, amount, memo, transactionId, detail, detailType,
        detailDescription, detailCurrency, detailAmount;
};

// Lines of the entry's texts from the bank's own detail elements.
template <typename Tree>
void ofxAppendDetailLines(const Tree& tree, const OFXNames<Tree>& names,
                          const typename Tree::Node& transaction, const QString& currency, QStringList& lines,
                          BankEntryRecord& entry)
{
    static const QString endToEndMarker = QStringLiteral("/ROC/ENDTOENDID");
    for (const auto& detail : tree.children(transaction, names.detail)) {
        const QString type = tree.value(detail, names.detailType);
        const QString description = tree.value(detail, names.detailDescription);
        if (type == QLatin1String("DETAIL")) {
            if (description.isEmpty())
                continue;
            if (description.startsWith(endToEndMarker)) {
                // The bank writes the identifier in capitals; the orders of this program carry it as
                // "EndToEndID" followed by a time stamp, and matching needs that form back.
                entry.endToEndId =
                    description.mid(5).replace(QStringLiteral("ENDTOENDID"), QStringLiteral("EndToEndID"));
                continue;
            }
            lines << description;
        } else if (type == QLatin1String("INSTRUCTION") || type == QLatin1String("INFORMATION")) {
            if (!description.isEmpty())
                lines << description;
            const QString detailCurrency = tree.value(detail, names.detailCurrency);
            const QString amount = tree.value(detail, names.detailAmount);
            lines << QStringLiteral("%1 %2").arg(detailCurrency.isEmpty() ? currency : detailCurrency,
                                                 amount.isNull() ? QString(QLatin1String("")) : amount);
        } else {
            for (const auto& child : tree.children(detail)) {
                const QString value = tree.text(child).trimmed();
                if (!value.isEmpty())
                    lines << value;
            }
        }
    }
}

} // namespace

QString MT940SwiftFileParserUBS::accountInMT940(const QString& text)
{
    const auto document = ofxDocument(text);
    if (!document)
        return QString();
    const QString account = document->lastText(QStringLiteral("//ACCTID"));
    return account.isNull() ? QString() : account.trimmed();
}

QDateTime MT940SwiftFileParserUBS::fileDateInMT940(const QString& text)
{
    const auto document = ofxDocument(text);
    return document ? dateInString(document->lastText(QStringLiteral("//DTSERVER")).trimmed()) : QDateTime();
}

QDateTime MT940SwiftFileParserUBS::dateInString(const QString& text)
{
    return statementDateFromLeadingDigits(text);
}

bool MT940SwiftFileParserUBS::parse()
{
    // Read without ever waiting: a FIFO or device under a statement's name is refused, not opened.
    QByteArray bytes;
    QString error;
    switch (FileReading::readAtMost(stringByExpandingTildeInPath(toParsePath_), ofxMaxFileBytes, &bytes,
                                    &error)) {
    case FileReading::Outcome::Read:
        return parseText(decodeOFX(bytes));
    case FileReading::Outcome::TooLarge:
        report(QStringLiteral("The OFX file %1 is too large to read").arg(fileName()), ofxReaderContext);
        return false;
    case FileReading::Outcome::Unreadable:
        report(QStringLiteral("The OFX file %1 cannot be read: %2").arg(fileName(), error), ofxReaderContext);
        return false;
    case FileReading::Outcome::Missing:
        break;
    }
    return false;
}

bool MT940SwiftFileParserUBS::parseText(const QString& text)
{
    bankEntries_.clear();
    statements_.clear();
    reports_.clear();
    clearRefusedEntries();
    // Most files are read straight into their tree; the others through their XML text, as before.
    if (!readsThroughXml_ && !text.isNull()) {
        if (const auto tree = OFXDirectTree::read(text))
            return readTree(*tree);
    }
    QString markupError;
    const auto document = ofxDocument(text, &markupError);
    if (!markupError.isEmpty()) {
        report(QStringLiteral("The OFX file %1 cannot be read: %2").arg(fileName(), markupError),
               ofxReaderContext);
        return false;
    }
    if (!document)
        return false;
    return readTree(OFXXmlTree(*document));
}

template <typename Tree> bool MT940SwiftFileParserUBS::readTree(const Tree& tree)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime dateOfExtract = dateInString(tree.serverDate().trimmed());
    const QString name = fileName();
    const auto statements = tree.statements();
    if (!statements)
        return false;
    const OFXNames<Tree> names(tree);
    // A statement of a year names a few hundred days for thousands of entries: each day is made once.
    // Most entries are of the same day as the one before.
    QHash<QString, QDateTime> days;
    QString lastDay;
    QDateTime lastDate;
    const auto dateOf = [&](const QString& text) {
        const QStringView day = QStringView(text).left(8);
        if (!lastDay.isNull() && day == lastDay)
            return lastDate;
        lastDay = day.toString();
        auto found = days.constFind(lastDay);
        if (found == days.constEnd())
            found = days.insert(lastDay, dateInString(lastDay));
        lastDate = *found;
        return lastDate;
    };
    for (const auto& statement : *statements) {
        const QString currency = tree.value(statement, names.currency);
        const QString balanceText = tree.balanceText(statement);
        std::optional<Decimal> closing;
        if (!balanceText.isNull() && !balanceText.trimmed().isEmpty()) {
            closing = statementAmountFromText(balanceText);
            if (!closing)
                report(QStringLiteral("Unreadable closing balance \"%1\" in %2, line %3: no running balances "
                                      "for this statement")
                           .arg(balanceText.trimmed(), name)
                           .arg(tree.balanceLine(statement)),
                       ofxReaderContext);
        }
        const QString accountId = tree.accountText(statement).trimmed();
        const QString iban =
            DatabaseServicesProvider::current().myIBANForAccountWithAnyRepresentation(accountId, QString());
        const QString account = iban.isEmpty() ? accountId : iban;

        const auto transactions = tree.transactions(statement);
        QStringList lines; // of each entry in turn, its room kept
        std::vector<OFXBooking> bookings;
        bookings.reserve(size_t(transactions.size()));
        bool refusedOutOfPlace = false;
        for (const auto& transaction : transactions) {
            // Every transaction keeps its place, refused or not: made where it stays (the room is reserved).
            OFXBooking& booking = bookings.emplace_back();
            BankEntryRecord& entry = booking.record;
            entry.creationDate = now;
            entry.dateOfExtract = dateOfExtract;
            // A value that is there but cannot be read refuses the entry: a zero amount or a missing date
            // would put a wrong booking into the books without a word.
            // Every date of the transaction is read the same way. The value date is the day the funds
            // are available; a bank that gives none gives the day of the transaction itself (DTUSER),
            // which stands in for it.
            QString dateRefusal;
            QString dateRefused; // the text, for the user
            for (const auto& [element, elementName, field] :
                 {std::tuple{"DTPOSTED", &names.posted, &entry.date},
                  std::tuple{"DTAVAIL", &names.available, &entry.dateValue},
                  std::tuple{"DTUSER", &names.user, &entry.dateValue}}) {
                const QString dateText = tree.transientValue(transaction, *elementName);
                if (dateText.isEmpty() || field->isValid())
                    continue;
                *field = dateOf(dateText);
                if (!field->isValid() && dateRefusal.isNull()) {
                    dateRefusal =
                        QStringLiteral("unreadable date %1 \"%2\"").arg(QLatin1String(element), dateText);
                    dateRefused = localizedMiscString(QStringLiteral("statementDateMalformed"))
                                      .arg(QLatin1Char('"') + dateText.left(40) + QLatin1Char('"'));
                }
            }
            QString refusal;
            QString refused;
            const QString amountText = tree.transientValue(transaction, names.amount);
            if (!amountText.isNull()) {
                entry.amount = statementAmountFromText(amountText);
                if (!entry.amount) {
                    refusal = QStringLiteral("unreadable amount \"%1\"").arg(amountText);
                    refused = localizedMiscString(QStringLiteral("statementAmountMalformed"))
                                  .arg(QLatin1Char('"') + amountText.left(40) + QLatin1Char('"'));
                }
            }
            if (refusal.isNull()) {
                refusal = dateRefusal;
                refused = dateRefused;
            }
            if (!refusal.isNull()) {
                report(QStringLiteral("Entry refused in %1, line %2: %3")
                           .arg(name, QString::number(tree.line(transaction)), refusal),
                       ofxReaderContext);
                noteRefusedEntries(1, refused);
                // The refused booking keeps its place among the others: the running balances cannot be
                // counted back over it. One whose day cannot be read could stand anywhere.
                refusedOutOfPlace = refusedOutOfPlace || !dateRefusal.isNull();
                booking.refused = true;
                entry.amount.reset();
                continue;
            }
            lines.clear();
            const QString memo = tree.value(transaction, names.memo);
            if (!memo.isEmpty())
                lines << memo;
            ofxAppendDetailLines(tree, names, transaction, currency, lines, entry);
            entry.currency = currency;
            entry.dateOfUpdate = now;
            // A single line (every line is non-empty) is its own join.
            entry.detailedText = lines.size() == 1 ? lines.first() : lines.join(QLatin1Char('\n'));
            entry.text = lines.size() <= 2 ? entry.detailedText : lines.mid(0, 2).join(QLatin1Char('\n'));
            entry.bank = QStringLiteral("UBS");
            entry.account = account;
            entry.fileName = name;
            entry.preserveLineBreaks = true;
            // The bank's own identifier of the transaction, which stays the same when a period is fetched
            // again; kept as the entry's reference and left out of the entry's equality.
            const QString transactionId = tree.value(transaction, names.transactionId);
            if (!transactionId.isEmpty())
                entry.ntryRef = transactionId;
        }
        const std::vector<qsizetype> order = ofxBookingOrder(bookings);
        // Each entry carries the balance after its own booking; the last one the closing balance. An
        // entry without amount, or a refused one, ends what can be counted back.
        std::optional<Decimal> running = refusedOutOfPlace ? std::nullopt : closing;
        qsizetype kept = 0;
        for (auto index = order.rbegin(); index != order.rend(); ++index) {
            OFXBooking& booking = bookings[size_t(*index)];
            booking.record.balance = running;
            if (running && booking.record.amount)
                running = *running - *booking.record.amount;
            else
                running.reset();
            kept += booking.refused ? 0 : 1;
        }
        // Each record is moved once, from where it was read to its place in the list.
        bankEntries_.reserve(bankEntries_.size() + kept);
        for (const qsizetype index : order)
            if (!bookings[size_t(index)].refused)
                bankEntries_.append(std::move(bookings[size_t(index)].record));
        statements_.append({account, currency, std::nullopt, closing, kept});
    }
    // Numbered where they stand: gathering equal entries would take them out of booking order.
    numberDuplicatedBankEntries(bankEntries_);
    return true;
}
