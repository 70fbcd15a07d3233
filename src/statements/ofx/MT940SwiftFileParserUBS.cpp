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
#include <vector>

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

// The first place of an ASCII text from `from` on, or -1, as QStringView::indexOf finds it (whose search
// for a Latin-1 text converts it at every call).
qsizetype ofxFind(QStringView text, QLatin1StringView what, qsizetype from)
{
    const QChar first = QLatin1Char(what[0]);
    for (qsizetype at = text.indexOf(first, from); at >= 0; at = text.indexOf(first, at + 1)) {
        if (text.size() - at < what.size())
            return -1;
        if (text.mid(at, what.size()) == what)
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
    const QStringView rest = text.mid(at);
    if (rest.startsWith(ofxCommentStart)) {
        const qsizetype close = ofxFind(text, ofxCommentEnd, at + ofxCommentStart.size());
        end = close < 0 ? -1 : close + ofxCommentEnd.size();
        return OFXMarkup::Skipped;
    }
    if (rest.startsWith(ofxCdataStart)) {
        const qsizetype close = ofxFind(text, ofxCdataEnd, at + ofxCdataStart.size());
        end = close < 0 ? -1 : close + ofxCdataEnd.size();
        return OFXMarkup::CData;
    }
    if (rest.size() > 1 && (rest[1] == QLatin1Char('?') || rest[1] == QLatin1Char('!'))) {
        const qsizetype close = text.indexOf(QLatin1Char('>'), at);
        end = close < 0 ? -1 : close + 1;
        return OFXMarkup::Skipped;
    }
    return OFXMarkup::None;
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
QString ofxValue(const XmlNode& parent, const char* name)
{
    const XmlNode node = parent.firstChild(QString::fromLatin1(name));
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

    static std::optional<OFXDirectTree> read(const QString& input);

    QString serverDate() const
    {
        Node last = -1;
        for (Node e = 0; e < Node(elements_.size()); ++e)
            if (named(e, "DTSERVER"))
                last = e;
        return last < 0 ? QString() : text(last);
    }
    std::optional<QList<Node>> statements() const
    {
        QList<Node> found;
        for (Node e = 0; e < Node(elements_.size()); ++e)
            if (named(e, "STMTRS") || named(e, "CCSTMTRS") || named(e, "INVSTMTRS"))
                found.append(e);
        return found;
    }
    QString value(Node parent, const char* name) const
    {
        const Node node = firstChild(parent, name);
        return node < 0 ? QString() : text(node).trimmed();
    }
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
        for (Node e = statement + 1; e < elements_[size_t(statement)].subtreeEnd; ++e)
            if (named(e, "ACCTID"))
                return text(e);
        return QString();
    }
    QList<Node> transactions(Node statement) const
    {
        QList<Node> found;
        for (Node e = statement + 1; e < elements_[size_t(statement)].subtreeEnd; ++e)
            if (named(e, "STMTTRN"))
                found.append(e);
        return found;
    }
    int line(Node node) const { return elements_[size_t(node)].line; }
    QList<Node> children(Node parent, const char* name = nullptr) const
    {
        QList<Node> found;
        for (Node c = elements_[size_t(parent)].firstChild; c >= 0; c = elements_[size_t(c)].next)
            if (!name || named(c, name))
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
    struct Element
    {
        QStringView name;
        Node firstChild = -1;
        Node lastChild = -1;
        Node next = -1;
        Node subtreeEnd = -1; // the first element after its descendants
        int line = 0;
        qsizetype textFrom = 0; // its text in the arena
        qsizetype textTo = 0;
    };

    bool named(Node node, const char* name) const
    {
        return elements_[size_t(node)].name == QLatin1StringView(name);
    }
    Node firstChild(Node parent, const char* name) const
    {
        for (Node c = elements_[size_t(parent)].firstChild; c >= 0; c = elements_[size_t(c)].next)
            if (named(c, name))
                return c;
        return -1;
    }
    Node balance(Node statement) const
    {
        for (Node c = elements_[size_t(statement)].firstChild; c >= 0; c = elements_[size_t(c)].next)
            if (named(c, "LEDGERBAL"))
                if (const Node amount = firstChild(c, "BALAMT"); amount >= 0)
                    return amount;
        return -1;
    }

    std::vector<Element> elements_;
    QString arena_; // the text of every element, in document order
};

// A name the XML reader keeps as it is: ASCII, no prefix, not starting with a digit, "." or "-".
bool ofxDirectPlainName(QStringView name)
{
    if (name.isEmpty() || name.size() > 1000)
        return false;
    const char16_t first = name[0].unicode();
    if (!((first >= u'A' && first <= u'Z') || (first >= u'a' && first <= u'z') || first == u'_'))
        return false;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        if (!((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_' ||
              u == u'.' || u == u'-'))
            return false;
    }
    return true;
}

// Whether every character from `from` on is one XML allows (surrogates only in pairs), and no carriage
// return stands alone.
bool ofxDirectCharactersAllowed(QStringView text, qsizetype from)
{
    const char16_t* const begin = text.utf16();
    const qsizetype size = text.size();
    for (qsizetype i = from; i < size; ++i) {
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
    return true;
}

// The text of a value as the XML reader gives back xmlTextOfOFX's writing of it (ofxAppendText): CDATA
// as it stands, comments and instructions as their line breaks, the predefined entities read, line ends
// as line feeds. False for any other reference.
bool ofxDirectAppendValue(QString& out, QStringView text)
{
    qsizetype plain = 0; // characters from here on not yet written
    const auto flush = [&](qsizetype to) {
        if (to > plain)
            out.append(text.mid(plain, to - plain));
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c != u'<' && c != u'&' && c != u'\r')
            continue;
        flush(i);
        plain = i + 1;
        if (c == u'\r')
            continue; // always before a line feed here
        if (c == u'<') {
            qsizetype end = 0;
            const OFXMarkup markup = ofxMarkupAt(text, i, end);
            if (markup == OFXMarkup::None || end <= 0) {
                out.append(QLatin1Char('<'));
                continue;
            }
            const QStringView inside = text.mid(i, end - i);
            if (markup == OFXMarkup::CData) {
                const QStringView data = inside.mid(
                    ofxCdataStart.size(), inside.size() - ofxCdataStart.size() - ofxCdataEnd.size());
                // Line ends as line feeds (a carriage return here is always before one).
                for (qsizetype from = 0; from < data.size();) {
                    qsizetype cr = data.indexOf(QLatin1Char('\r'), from);
                    if (cr < 0)
                        cr = data.size();
                    out.append(data.mid(from, cr - from));
                    from = cr + 1;
                }
            } else {
                out.append(QString(inside.count(QLatin1Char('\n')), QLatin1Char('\n')));
            }
            i = end - 1;
            plain = end;
            continue;
        }
        // "&"
        if (!ofxStartsReference(text, i)) {
            out.append(QLatin1Char('&'));
            continue;
        }
        const qsizetype semicolon = text.indexOf(QLatin1Char(';'), i);
        const QStringView name = text.mid(i + 1, semicolon - i - 1);
        if (name == QLatin1StringView("amp"))
            out.append(QLatin1Char('&'));
        else if (name == QLatin1StringView("lt"))
            out.append(QLatin1Char('<'));
        else if (name == QLatin1StringView("gt"))
            out.append(QLatin1Char('>'));
        else if (name == QLatin1StringView("quot"))
            out.append(QLatin1Char('"'));
        else if (name == QLatin1StringView("apos"))
            out.append(QLatin1Char('\''));
        else
            return false;
        i = semicolon;
        plain = semicolon + 1;
    }
    flush(text.size());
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
    // The tags from the root's on, found once: the XML writing looks one tag ahead of each and goes on
    // from there, which meets the same tags in the same order.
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
    std::vector<OFXTag> tags;
    tags.reserve(size_t(text.size() / 32));
    for (qsizetype from = tag.begin; ofxNextTag(text, from, tag); from = tag.end) {
        if (!ofxDirectPlainName(tag.name) ||
            text.mid(tag.begin, tag.end - tag.begin).contains(QLatin1Char('\n')))
            return std::nullopt;
        tags.push_back(tag);
    }
    if (tag.unclosedAt >= 0)
        return std::nullopt;
    // Most closing tags repeat the name of the one before.
    QSet<QStringView> closedNames;
    QStringView lastClosed;
    for (const OFXTag& t : tags) {
        if (t.closing && t.name != lastClosed) {
            closedNames.insert(t.name);
            lastClosed = t.name;
        }
    }

    OFXDirectTree tree;
    tree.elements_.reserve(tags.size() / 2 + 1);
    tree.arena_.reserve(text.size() / 2);
    std::vector<Node> open;
    bool rootClosed = false;
    qsizetype lineAt = 0; // lines are counted up to here
    int line = 1 + int(text.left(at).count(QLatin1Char('\n')));
    lineAt = at;
    qsizetype written = at;
    const auto appendNewlines = [&tree](QStringView skipped) {
        const qsizetype count = skipped.count(QLatin1Char('\n'));
        if (count > 0)
            tree.arena_.append(QString(count, QLatin1Char('\n')));
    };
    const auto close = [&tree, &open, &rootClosed] {
        Element& element = tree.elements_[size_t(open.back())];
        element.textTo = tree.arena_.size();
        element.subtreeEnd = Node(tree.elements_.size());
        open.pop_back();
        rootClosed = rootClosed || open.empty();
    };
    for (size_t i = 0; i < tags.size(); ++i) {
        const OFXTag& current = tags[i];
        appendNewlines(text.mid(written, current.begin - written));
        written = current.end;
        if (current.closing) {
            auto found = std::find_if(open.rbegin(), open.rend(),
                                      [&](Node e) { return tree.elements_[size_t(e)].name == current.name; });
            if (found == open.rend())
                continue;
            const size_t keep = size_t(open.rend() - found) - 1;
            while (open.size() > keep)
                close();
            continue;
        }
        if (rootClosed || qsizetype(open.size()) >= maxDepth)
            return std::nullopt;
        line += int(text.mid(lineAt, current.begin - lineAt).count(QLatin1Char('\n')));
        lineAt = current.begin;
        const Node node = Node(tree.elements_.size());
        Element element;
        element.name = current.name;
        element.line = line;
        element.textFrom = tree.arena_.size();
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
        const qsizetype valueEnd = hasNext ? tags[i + 1].begin : text.size();
        const QStringView value = text.mid(current.end, valueEnd - current.end);
        if (ofxHoldsText(value)) {
            if (value.size() > maxValue || !ofxDirectAppendValue(tree.arena_, value))
                return std::nullopt;
            close();
            written = valueEnd;
            if (hasNext && tags[i + 1].closing && tags[i + 1].name == current.name) {
                written = tags[i + 1].end;
                ++i;
            }
            continue;
        }
        if (!closedNames.contains(current.name))
            close();
    }
    appendNewlines(text.mid(written));
    while (!open.empty())
        close();
    if (tree.elements_.empty())
        return std::nullopt;
    return tree;
}

// The same questions asked of the XML reader's tree of xmlTextOfOFX's text.
class OFXXmlTree
{
public:
    using Node = XmlNode;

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
    static QString value(const Node& parent, const char* name) { return ofxValue(parent, name); }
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
    static QList<Node> children(const Node& parent, const char* name = nullptr)
    {
        return name ? parent.children(QString::fromLatin1(name)) : parent.children();
    }
    static QString text(const Node& node) { return node.text(); }

private:
    const XmlDocument& document_;
};

// Lines of the entry's texts from the bank's own detail elements.
template <typename Tree>
void ofxAppendDetailLines(const Tree& tree, const typename Tree::Node& transaction, const QString& currency,
                          QStringList& lines, BankEntryRecord& entry)
{
    static const QString endToEndMarker = QStringLiteral("/ROC/ENDTOENDID");
    for (const auto& detail : tree.children(transaction, "UBS.STMTTRNDETAIL")) {
        const QString type = tree.value(detail, "UBS.TYPE");
        const QString description = tree.value(detail, "UBS.DESC");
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
            const QString detailCurrency = tree.value(detail, "UBS.CURDEF");
            const QString amount = tree.value(detail, "UBS.AMT");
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
    // A statement of a year names a few hundred days for thousands of entries: each day is made once.
    QHash<QString, QDateTime> days;
    const auto dateOf = [&days](const QString& text) {
        const QString day = text.left(8);
        auto found = days.constFind(day);
        if (found == days.constEnd())
            found = days.insert(day, dateInString(day));
        return *found;
    };
    for (const auto& statement : *statements) {
        const QString currency = tree.value(statement, "CURDEF");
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
        std::vector<OFXBooking> bookings;
        bookings.reserve(size_t(transactions.size()));
        bool refusedOutOfPlace = false;
        for (const auto& transaction : transactions) {
            OFXBooking booking;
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
            for (const auto& [element, field] :
                 {std::pair{"DTPOSTED", &entry.date}, std::pair{"DTAVAIL", &entry.dateValue},
                  std::pair{"DTUSER", &entry.dateValue}}) {
                const QString dateText = tree.value(transaction, element);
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
            const QString amountText = tree.value(transaction, "TRNAMT");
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
                bookings.push_back(std::move(booking));
                continue;
            }
            QStringList lines;
            const QString memo = tree.value(transaction, "MEMO");
            if (!memo.isEmpty())
                lines << memo;
            ofxAppendDetailLines(tree, transaction, currency, lines, entry);
            entry.currency = currency;
            entry.dateOfUpdate = now;
            entry.text = lines.mid(0, 2).join(QLatin1Char('\n'));
            entry.detailedText = lines.join(QLatin1Char('\n'));
            entry.bank = QStringLiteral("UBS");
            entry.account = account;
            entry.fileName = name;
            entry.preserveLineBreaks = true;
            // The bank's own identifier of the transaction, which stays the same when a period is fetched
            // again; kept as the entry's reference and left out of the entry's equality.
            const QString transactionId = tree.value(transaction, "FITID");
            if (!transactionId.isEmpty())
                entry.ntryRef = transactionId;
            bookings.push_back(std::move(booking));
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
