#include "statements/ofx/MT940SwiftFileParserUBS.h"

#include "foundation/DataTreePaths.h"
#include "foundation/DatabaseServicesProvider.h"
#include "foundation/DateHelpers.h"
#include "foundation/Localization.h"
#include "foundation/StringExtensions.h"
#include "platform/FileReading.h"
#include "platform/TextEncoding.h"
#include "platform/XmlDocument.h"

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

// Markup at a "<" that holds nothing of the statement: a comment, a processing instruction or a
// declaration. `end` receives the position after it; `end` is -1 when it is never closed.
enum class OFXMarkup { None, Skipped, CData };
OFXMarkup ofxMarkupAt(QStringView text, qsizetype at, qsizetype& end)
{
    const QStringView rest = text.mid(at);
    if (rest.startsWith(ofxCommentStart)) {
        const qsizetype close = text.indexOf(ofxCommentEnd, at + ofxCommentStart.size());
        end = close < 0 ? -1 : close + ofxCommentEnd.size();
        return OFXMarkup::Skipped;
    }
    if (rest.startsWith(ofxCdataStart)) {
        const qsizetype close = text.indexOf(ofxCdataEnd, at + ofxCdataStart.size());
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
    QString name;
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
        tag.name = text.mid(nameStart, i - nameStart).toString();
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

// Lines of the entry's texts from the bank's own detail elements.
void ofxAppendDetailLines(const XmlNode& transaction, const QString& currency, QStringList& lines,
                          BankEntryRecord& entry)
{
    static const QString endToEndMarker = QStringLiteral("/ROC/ENDTOENDID");
    for (const XmlNode& detail : transaction.children(QStringLiteral("UBS.STMTTRNDETAIL"))) {
        const QString type = ofxValue(detail, "UBS.TYPE");
        const QString description = ofxValue(detail, "UBS.DESC");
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
            const QString detailCurrency = ofxValue(detail, "UBS.CURDEF");
            const QString amount = ofxValue(detail, "UBS.AMT");
            lines << QStringLiteral("%1 %2").arg(detailCurrency.isEmpty() ? currency : detailCurrency,
                                                 amount.isNull() ? QString(QLatin1String("")) : amount);
        } else {
            for (const XmlNode& child : detail.children()) {
                const QString value = child.text().trimmed();
                if (!value.isEmpty())
                    lines << value;
            }
        }
    }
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
    if (!saysOther) {
        if (auto text = TextEncoding::decode(bytes, TextEncoding::Encoding::UTF8))
            return *text;
    }
    // Windows-1252 reads every byte, and ISO-8859-1 text reads the same but for control characters.
    return TextEncoding::decode(bytes, TextEncoding::Encoding::Windows1252)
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
            closedNames.insert(tag.name);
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
            const qsizetype index = open.lastIndexOf(tag.name);
            if (index < 0)
                continue; // a close of nothing open: dropped
            while (open.size() > index)
                out += QStringLiteral("</%1>").arg(open.takeLast());
            continue;
        }
        out += QLatin1Char('<') + tag.name + QLatin1Char('>');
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
        if (!closedNames.contains(tag.name)) {
            out += QStringLiteral("</%1>").arg(tag.name);
            continue;
        }
        open << tag.name;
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
    QString markupError;
    const auto document = ofxDocument(text, &markupError);
    if (!markupError.isEmpty()) {
        report(QStringLiteral("The OFX file %1 cannot be read: %2").arg(fileName(), markupError),
               ofxReaderContext);
        return false;
    }
    if (!document)
        return false;
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime dateOfExtract = dateInString(document->lastText(QStringLiteral("//DTSERVER")).trimmed());
    const QString name = fileName();
    QString error;
    const QList<XmlNode> statements =
        document->nodes(QStringLiteral("//STMTRS | //CCSTMTRS | //INVSTMTRS"), &error);
    if (!error.isNull())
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
    for (const XmlNode& statement : statements) {
        const QString currency = ofxValue(statement, "CURDEF");
        const QString balanceText = statement.firstText(QStringLiteral("./LEDGERBAL/BALAMT"));
        std::optional<Decimal> closing;
        if (!balanceText.isNull() && !balanceText.trimmed().isEmpty()) {
            closing = statementAmountFromText(balanceText);
            if (!closing)
                report(QStringLiteral("Unreadable closing balance \"%1\" in %2, line %3: no running balances "
                                      "for this statement")
                           .arg(balanceText.trimmed(), name)
                           .arg(statement.firstNode(QStringLiteral("./LEDGERBAL/BALAMT")).line()),
                       ofxReaderContext);
        }
        const QString accountId = statement.firstText(QStringLiteral(".//ACCTID")).trimmed();
        const QString iban =
            DatabaseServicesProvider::current().myIBANForAccountWithAnyRepresentation(accountId, QString());
        const QString account = iban.isEmpty() ? accountId : iban;

        const QList<XmlNode> transactions = statement.nodes(QStringLiteral(".//STMTTRN"));
        std::vector<OFXBooking> bookings;
        bookings.reserve(size_t(transactions.size()));
        bool refusedOutOfPlace = false;
        for (const XmlNode& transaction : transactions) {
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
                const QString dateText = ofxValue(transaction, element);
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
            const QString amountText = ofxValue(transaction, "TRNAMT");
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
                           .arg(name, QString::number(transaction.line()), refusal),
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
            const QString memo = ofxValue(transaction, "MEMO");
            if (!memo.isEmpty())
                lines << memo;
            ofxAppendDetailLines(transaction, currency, lines, entry);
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
            const QString transactionId = ofxValue(transaction, "FITID");
            if (!transactionId.isEmpty())
                entry.ntryRef = transactionId;
            bookings.push_back(std::move(booking));
        }
        std::stable_sort(bookings.begin(), bookings.end(), [](const OFXBooking& a, const OFXBooking& b) {
            return ofxEntryComesFirst(a.record, b.record);
        });
        // Each entry carries the balance after its own booking; the last one the closing balance. An
        // entry without amount, or a refused one, ends what can be counted back.
        std::optional<Decimal> running = refusedOutOfPlace ? std::nullopt : closing;
        BankEntryRecords entries;
        entries.reserve(qsizetype(bookings.size()));
        for (auto booking = bookings.rbegin(); booking != bookings.rend(); ++booking) {
            booking->record.balance = running;
            if (running && booking->record.amount)
                running = *running - *booking->record.amount;
            else
                running.reset();
        }
        for (OFXBooking& booking : bookings)
            if (!booking.refused)
                entries.append(std::move(booking.record));
        statements_.append({account, currency, std::nullopt, closing, entries.size()});
        bankEntries_.append(std::move(entries));
    }
    // Numbered where they stand: gathering equal entries would take them out of booking order.
    numberDuplicatedBankEntries(bankEntries_);
    return true;
}
