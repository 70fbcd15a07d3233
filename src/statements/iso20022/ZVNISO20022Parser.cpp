/*
 * Turns ISO 20022 XML into dates, exact amounts, integers and texts, and answers XPath look-ups on
 * the one document a reader holds. A Source carries a path, bytes or a finished document into the
 * constructor: a path is parsed there, while bytes wait for parse(). The instance look-ups go
 * through lookUp, which turns empty text into a null string, and the date, number, indicator and
 * account look-ups build on that null. Without a document they answer as if the element were
 * absent, so a reader made from bytes needs parse() first.
 */
#include "statements/iso20022/ZVNISO20022Parser.h"

#include "foundation/DatabaseServicesProvider.h"
#include "statements/mt940/MT940Utilities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The value of the leading digits of a text (after white space), as the platform's integer value of a
// text reads it; 0 when it starts with none. Sign characters are skipped: ISO amounts and dates have none.
qint64 isoLeadingInteger(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    qint64 value = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        // The bound is (9223372036854775807 - 9) / 10 = 922337203685477579. A value up to it can
        // take one more digit and still fit; beyond it the next step could overflow a signed
        // integer, which is undefined in C++.
        if (value > (std::numeric_limits<qint64>::max() - 9) / 10)
            return std::numeric_limits<qint64>::max(); // saturates like the platform's conversion
        value = value * 10 + (text[i].unicode() - '0');
    }
    return value;
}

// The leading digits of a text (after white space and a sign) as a decimal of any length.
Decimal isoLeadingDigits(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    const qsizetype start = i;
    while (i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'))
        ++i;
    if (i == start)
        return Decimal();
    return Decimal::fromString(text.mid(start, i - start).toString()).value_or(Decimal());
}

} // namespace

// --- Sources

ZVNISO20022Parser::Source ZVNISO20022Parser::Source::xmlFilePath(const QString& path, const QString& bank)
{
    Source source;
    source.path = path;
    source.fileName = QFileInfo(path).fileName();
    source.bank = bank;
    source.parseFileNow = true;
    return source;
}

ZVNISO20022Parser::Source ZVNISO20022Parser::Source::contentsOfFile(const QString& path,
                                                                    const QString& language)
{
    Source source = xmlFilePath(path);
    source.language = language;
    return source;
}

ZVNISO20022Parser::Source ZVNISO20022Parser::Source::xmlData(const QByteArray& data, const QString& fileName)
{
    Source source;
    source.data = data;
    source.fileName = fileName;
    return source;
}

ZVNISO20022Parser::Source ZVNISO20022Parser::Source::xmlDocument(const XmlDocument& document,
                                                                 const QString& fileName)
{
    Source source;
    source.document = document;
    source.fileName = fileName;
    return source;
}

ZVNISO20022Parser::ZVNISO20022Parser(Source source)
    : dataToParse_(std::move(source.data)), fileName_(std::move(source.fileName)),
      xmlDocument_(std::move(source.document)), language_(std::move(source.language)),
      bank_(std::move(source.bank))
{
    if (source.parseFileNow) {
        // The path is kept as given, with its ~, and expanded just for reading. No error string is
        // passed along, so a failed read shows as an empty xmlDocument_.
        toParsePath_ = source.path;
        xmlDocument_ = documentFromFile(expandedPath(source.path));
    }
}

QString ZVNISO20022Parser::expandedPath(const QString& path)
{
    return path.startsWith(QLatin1Char('~')) ? QDir::homePath() + path.mid(1) : path;
}

// --- Class operations

QString ZVNISO20022Parser::stringToParseAtPath(const QString& path)
{
    return MT940Utilities::stringToParseAtPath(expandedPath(path));
}

int ZVNISO20022Parser::isoTypeInDocumentAtPath(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // A root element's start tag fits in this easily, whatever comments or declarations come before it.
    return isoTypeInDocumentData(file.read(64 * 1024));
}

int ZVNISO20022Parser::isoTypeInDocumentData(const QByteArray& head)
{
    qsizetype at = 0;
    // Steps over the XML declaration, processing instructions, comments and a DOCTYPE until a <
    // opens the root element. Each step leaves the position on the closing marker, which holds no
    // <, so the next search moves forward.
    while (true) {
        at = head.indexOf('<', at);
        if (at < 0 || at + 1 >= head.size())
            return -1;
        const char next = head.at(at + 1);
        if (next == '?') {
            at = head.indexOf("?>", at);
        } else if (head.mid(at, 4) == "<!--") {
            // Tested before the general ! case, because a comment may contain a > before its end.
            at = head.indexOf("-->", at);
        } else if (next == '!') {
            at = head.indexOf('>', at);
        } else {
            break;
        }
        if (at < 0)
            return -1;
    }
    // The root tag has to be complete within the bytes given; if they end before its >, the type
    // stays unknown.
    const qsizetype end = head.indexOf('>', at);
    if (end < 0)
        return -1;
    const QByteArray tag = head.mid(at, end - at);
    // The index of a name is the number returned, so the order here is part of the result.
    static const char* const messages[] = {"pain.001", "pain.002", "camt.053", "camt.054"};
    for (int type = 0; type < 4; ++type) {
        // "urn:iso:std:iso:20022:tech:xsd:camt.053.001.04",
        // "http://www.six-interbank-clearing.com/de/pain.002.001.03.ch.02.xsd"
        const QByteArray name = QByteArray(messages[type]) + '.';
        // The name must follow a : or / and be followed by a dot, so a longer word that merely
        // ends in camt.053 does not match.
        if (tag.contains(':' + name) || tag.contains('/' + name))
            return type;
    }
    return -1;
}

QDateTime ZVNISO20022Parser::dateWithISOString(const QString& text)
{
    if (text.size() < 8)
        return QDateTime();
    const QStringView view(text);
    qint64 year = 0, month = 0, day = 0;
    // A hyphen selects the dashed layout: in 2024-03-15 the year starts at 0, the month at 5 and
    // the day at 8. The separators themselves are not checked.
    if (text.contains(QLatin1Char('-'))) {
        if (text.size() < 10)
            return QDateTime();
        year = isoLeadingInteger(view.mid(0, 4));
        month = isoLeadingInteger(view.mid(5, 2));
        day = isoLeadingInteger(view.mid(8, 2));
    } else {
        year = isoLeadingInteger(view.mid(0, 4));
        month = isoLeadingInteger(view.mid(4, 2));
        day = isoLeadingInteger(view.mid(6, 2));
    }
    // A text that names no real day (month 13, day 0) gives no date rather than a neighbouring one.
    const QDate date{int(year), int(month), int(day)};
    if (!date.isValid())
        return QDateTime();
    // Midnight in UTC, not local time, so the calendar day does not depend on the time zone of the
    // machine.
    return QDateTime(date, QTime(0, 0), Qt::UTC);
}

Decimal ZVNISO20022Parser::amountWithISOString(const QString& text)
{
    if (text.isEmpty())
        return *Decimal::fromParts(0, -2, false);
    const QStringView view(text);
    const qsizetype dot = view.indexOf(QLatin1Char('.'));
    const Decimal units = isoLeadingDigits(dot < 0 ? view : view.left(dot));
    // The fraction's leading digits, without trailing zeros past the second: "12.5" is 12.50 and stays so
    // when written, "1.005" stays 1.005 (cutting it to 1.00 would change the booking without a word).
    QStringView fraction = dot < 0 ? QStringView() : view.mid(dot + 1);
    qsizetype digits = 0;
    while (digits < fraction.size() && fraction[digits] >= QLatin1Char('0') &&
           fraction[digits] <= QLatin1Char('9'))
        ++digits;
    // At most 30 fraction digits are taken, which bounds the scale and the power of ten built
    // below.
    fraction = fraction.left(std::min<qsizetype>(digits, 30));
    while (fraction.size() > 2 && fraction.back() == QLatin1Char('0'))
        fraction.chop(1);
    const int scale = int(std::max<qsizetype>(2, fraction.size()));
    Decimal factor(1);
    for (int i = 0; i < scale; ++i)
        factor = factor * Decimal(10);
    // Padding on the right keeps the place value: the 5 of "12.5" becomes 50, so the value is 12 *
    // 100 + 50 = 1250 and exponent -2 makes it 12.50. Without the padding it would be 12.05. For
    // "7.999" the scale is 3 and the value 7999.
    const Decimal minor = isoLeadingDigits(fraction.toString().leftJustified(scale, QLatin1Char('0')));
    // units * 10^scale + the fraction's digits, exponent -scale.
    const Decimal value = units * factor + minor;
    return Decimal::fromParts(value.mantissa(), -scale, false).value_or(Decimal());
}

qint64 ZVNISO20022Parser::integerWithISOString(const QString& text)
{
    return isoLeadingInteger(text);
}

QString ZVNISO20022Parser::textWithDetailedText(const QString& text)
{
    if (text.isNull())
        return QStringLiteral("");
    const qsizetype first = text.indexOf(QLatin1Char('\n'));
    if (first < 0)
        return text;
    // The cut falls before the second line break, so the result has no trailing break from it; a
    // text with fewer than two breaks is returned whole.
    const qsizetype second = text.indexOf(QLatin1Char('\n'), first + 1);
    return second < 0 ? text : text.left(second);
}

QString ZVNISO20022Parser::detailedTextWithString(const QString& text)
{
    constexpr qsizetype kWidth = 30;
    QString result;
    QString line;
    const QStringView view(text);
    qsizetype i = 0;
    while (i < view.size()) {
        while (i < view.size() && view[i].isSpace())
            ++i;
        const qsizetype start = i;
        while (i < view.size() && !view[i].isSpace())
            ++i;
        if (i == start)
            continue;
        const QStringView word = view.mid(start, i - start);
        // The 1 stands for the joining space: a line of 14 characters and a word of 15 make
        // exactly 30 and fit, while a word of 16 starts a new line. A word of 30 or more comes
        // here even when the line is empty; adding that empty line to the empty result changes
        // nothing.
        if (word.size() + line.size() + 1 > kWidth) {
            if (!result.isEmpty())
                result += QLatin1Char('\n');
            result += line;
            line = word.toString();
        } else {
            if (!line.isEmpty())
                line += QLatin1Char(' ');
            line += word;
        }
    }
    if (!line.isEmpty()) {
        result += QLatin1Char('\n');
        QStringView rest(line);
        // A line longer than 30 here is a single word that ends the text; 70 characters give
        // pieces of 30, 30 and 10. Long words earlier in the text went into the result whole.
        while (rest.size() > kWidth) {
            result += rest.left(kWidth);
            rest = rest.mid(kWidth);
            if (!rest.isEmpty())
                result += QLatin1Char('\n');
        }
        result += rest;
    }
    // If no line was moved to the result in the loop, the break added above leads the text;
    // trimming removes it.
    return result.trimmed();
}

std::optional<XmlDocument> ZVNISO20022Parser::documentFromData(const QByteArray& data, QString* error)
{
    return XmlDocument::parse(data, error);
}

std::optional<XmlDocument> ZVNISO20022Parser::documentFromFile(const QString& path, QString* error)
{
    return XmlDocument::parseFile(path, error);
}

QString ZVNISO20022Parser::ibanInAbstactsFile(const XmlDocument& document, DocumentAccount debitedIban,
                                              DocumentAccount debitedAccount)
{
    // Either function pointer may be null, and its step is then left out. An IBAN found in the
    // document wins over the registry.
    if (debitedIban) {
        const QString iban = debitedIban(document);
        if (!iban.isEmpty())
            return iban;
    }
    if (debitedAccount) {
        const QString account = debitedAccount(document);
        if (!account.isEmpty())
            return DatabaseServicesProvider::current().myIBANForAccountWithAnyRepresentation(account,
                                                                                             QString());
    }
    return QString();
}

QString ZVNISO20022Parser::ibanInAbstactsFile(const QByteArray& content, DocumentAccount debitedIban,
                                              DocumentAccount debitedAccount)
{
    if (content.isNull())
        return QString();
    const std::optional<XmlDocument> document = documentFromData(content);
    return document ? ibanInAbstactsFile(*document, debitedIban, debitedAccount) : QString();
}

QString ZVNISO20022Parser::lookUp(const XmlNode& from, const QString& xpath, QString* error)
{
    // Bank files are indented: an element's text is taken without the white space around it, so that the
    // text of a date element holding a date element is the date.
    const QString text = from.firstText(xpath, error).trimmed();
    // An element holding nothing but white space counts as absent. Callers test isNull, so an
    // empty but non-null string would pass for a found value.
    return text.isEmpty() ? QString() : text;
}

BankEntryRecords ZVNISO20022Parser::fixedDuplicatedBankEntries(const BankEntryRecords& entries)
{
    BankEntryRecords marked = entries;
    markDuplicatedBankEntries(marked);
    return marked;
}

// --- Instance

bool ZVNISO20022Parser::parse()
{
    // Without bytes the document came from a file or was handed over, so the answer is whether
    // there is one. A reader given empty bytes ends here too, with false and no message.
    if (dataToParse_.isEmpty())
        return xmlDocument_.has_value();
    QString error;
    xmlDocument_ = documentFromData(dataToParse_, &error);
    xmlParserError_ = xmlDocument_ ? QString() : error;
    return xmlDocument_.has_value();
}

QString ZVNISO20022Parser::targetNamespace() const
{
    return xmlDocument_ ? xmlDocument_->rootElement().attribute(QStringLiteral("targetNamespace"))
                        : QString();
}

QString ZVNISO20022Parser::lookUp(const QString& xpath, QString* error) const
{
    // Clearing the error makes a missing document look like an absent element, not like a failed
    // query.
    if (!xmlDocument_) {
        if (error)
            *error = QString();
        return QString();
    }
    return lookUp(xmlDocument_->documentNode(), xpath, error);
}

QDateTime ZVNISO20022Parser::dateOfItemForXPath(const QString& xpath, QString* error) const
{
    const QString text = lookUp(xpath, error);
    return text.isNull() ? QDateTime() : dateWithISOString(text);
}

qint64 ZVNISO20022Parser::electronicSequenceNumberForXpath(const QString& xpath, QString* error) const
{
    const QString text = lookUp(xpath, error);
    // The null may come from an absent node or a failed query. Which value is returned depends on
    // whether the caller passed an error pointer, not on whether an error occurred. Without the
    // pointer the 0 cannot be told from a real sequence number 0.
    if (text.isNull())
        return error ? std::numeric_limits<qint64>::max() : 0;
    return isoLeadingInteger(text);
}

int ZVNISO20022Parser::isItemCopyDuplicateForXPath(const QString& xpath, QString* indicator,
                                                   QString* error) const
{
    // Kept locally because the choice between 0 and -1 below needs the query's error even when the
    // caller passed no pointer. The indicator is left untouched unless a text is found.
    QString queryError;
    const QString text = lookUp(xpath, &queryError);
    if (error)
        *error = queryError;
    if (!text.isNull()) {
        if (indicator)
            *indicator = text;
        return 1;
    }
    return queryError.isNull() ? 0 : -1;
}

QString ZVNISO20022Parser::itemAccountForXPath(const QString& xpath, bool* isIBAN, QString* error) const
{
    if (!xmlDocument_) {
        if (isIBAN)
            *isIBAN = false;
        if (error)
            *error = QString();
        return QString();
    }
    return itemAccountInXMLDocument(*xmlDocument_, xpath, isIBAN, error);
}

QString ZVNISO20022Parser::itemAccountInXMLDocument(const XmlDocument& document, const QString& xpath,
                                                    bool* isIBAN, QString* error)
{
    if (isIBAN)
        *isIBAN = false;
    QString queryError;
    const XmlNode root = document.documentNode();
    const QString found = lookUp(root, xpath, &queryError);
    if (error)
        *error = queryError;
    // The flag says that the given query found something; the text itself is not checked to be an
    // IBAN.
    if (!found.isNull()) {
        if (isIBAN)
            *isIBAN = true;
        return found;
    }
    // A failed query ends here with its message; going on would let the second look-up overwrite
    // it.
    if (!queryError.isNull())
        return QString();
    return lookUp(root, QStringLiteral("/Document[1]/BkToCstmrStmt[1]/Stmt[1]/Acct[1]/Id[1]/Other[1]/Id[1]"),
                  error);
}
