#include "statements/iso20022/ZVNCamt053Parser.h"

#include "foundation/DatabaseServicesProvider.h"
#include "foundation/Localization.h"
#include "platform/CurrencyUnits.h"
#include "platform/FileReading.h"
#include "rules/AccountRules.h"

#include <QFile>
#include <QSet>
#include <algorithm>
#include <cstring>
#include <limits>

namespace {

const QString camtStatement = QStringLiteral("/Document[1]/BkToCstmrStmt[1]/Stmt[1]");
const QString camtStatements = QStringLiteral("/Document[1]/BkToCstmrStmt[1]/Stmt");
const QString camtHeader = QStringLiteral("/Document[1]/BkToCstmrStmt[1]/GrpHdr[1]");

// A quoted text from outside for a report: only its beginning, the error log is no copy of statements.
QString camtQuoted(const QString& text)
{
    return QLatin1Char('"') + text.left(40) + QLatin1Char('"');
}

// Decimals of an amount in the schema's form, trailing zeros left out ("1.500" has one).
qsizetype camtDecimals(QStringView text)
{
    text = text.trimmed();
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point < 0)
        return 0;
    QStringView fraction = text.sliced(point + 1);
    while (!fraction.isEmpty() && fraction.back() == QLatin1Char('0'))
        fraction.chop(1);
    return fraction.size();
}

// Why an amount is refused that has more decimals than amounts of its currency have (the schema allows
// five, "1.005" CHF is no amount of the account): null when it has no more. At least two are taken, as
// every total is kept in cents; the currencies with more (three for the dinars) keep theirs.
QString camtInexactAmount(const QString& text, const QString& currency)
{
    const int allowed = std::max(2, currencyMinorUnitDigits(currency));
    if (camtDecimals(text) <= allowed)
        return QString();
    return localizedMiscString(QStringLiteral("statementAmountInexact"))
        .arg(text.trimmed().left(40), currency.isEmpty() ? QStringLiteral("?") : currency)
        .arg(allowed);
}

// The source with its file left unparsed: the reader reads it itself.
ZVNISO20022Parser::Source camtDeferredSource(ZVNISO20022Parser::Source source)
{
    source.parseFileNow = false;
    return source;
}

} // namespace

ZVNCamt053Parser::ZVNCamt053Parser(Source source) : ZVNCamt053Parser(std::move(source), QStringList()) {}

ZVNCamt053Parser::ZVNCamt053Parser(Source source, const QStringList& imagesNames)
    : ZVNISO20022Parser(camtDeferredSource(source)), imagesNames_(imagesNames)
{
    if (source.parseFileNow)
        readFilePiecewise(source.path);
}

void ZVNCamt053Parser::readFilePiecewise(const QString& path)
{
    setToParsePath(path);
    const XmlParseLimits limits;
    QByteArray bytes;
    if (FileReading::readAtMost(expandedPath(path), limits.maxBytes, &bytes) != FileReading::Outcome::Read)
        return;
    QList<std::pair<qsizetype, qsizetype>> ranges;
    QList<qsizetype> statements;
    if (!entryRangesInData(bytes, &ranges, &statements)) {
        setXmlDocument(documentFromData(bytes));
        return;
    }
    // The header: everything but the entries.
    QByteArray header;
    qsizetype from = 0;
    for (const auto& [start, end] : ranges) {
        header += QByteArrayView(bytes).sliced(from, start - from);
        from = end;
    }
    header += QByteArrayView(bytes).sliced(from);
    setXmlDocument(documentFromData(header));
    if (!xmlDocument())
        return;
    // Each entry is parsed with the file's declaration, so that it is read in the file's encoding.
    const QByteArrayView view(bytes);
    const qsizetype text = view.indexOf("<?xml");
    if (text >= 0 && text <= 3) { // after a byte-order mark at most
        const qsizetype end = view.indexOf("?>", text);
        if (end > 0)
            declaration_ = bytes.sliced(text, end + 2 - text);
    }
    fileBytes_ = std::move(bytes);
    for (qsizetype i = 0; i < ranges.size(); ++i) {
        const qsizetype statement = statements.at(i);
        if (entryRanges_.size() <= statement)
            entryRanges_.resize(statement + 1);
        entryRanges_[statement].append(ranges.at(i));
    }
    piecewise_ = true;
}

namespace {

struct CamtOpenElement
{
    QByteArrayView name;
    int children = 0; // elements of the name being tracked met below it so far
};

bool camtIsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

QByteArrayView camtLocalName(QByteArrayView name)
{
    qsizetype colon = name.size();
    while (colon > 0 && name[colon - 1] != ':')
        --colon;
    return name.sliced(colon);
}

// Whether the name is the literal; the scan below compares every tag it meets, so without a search.
template <qsizetype N>
bool camtIsName(QByteArrayView name, const char (&literal)[N])
{
    return name.size() == N - 1 && std::memcmp(name.data(), literal, N - 1) == 0;
}

// Where the statements of a camt.053 message and their entries lie in its bytes.
struct CamtLayout
{
    QList<std::pair<qsizetype, qsizetype>> entries;
    QList<qsizetype> entryStatements; // the statement of each entry, 0-based
    QList<std::pair<qsizetype, qsizetype>> statements;
};

// The layout of plain markup with one root; false for markup this does not follow.
bool camtLayoutInData(const QByteArray& data, CamtLayout* layout)
{
    QList<std::pair<qsizetype, qsizetype>>* ranges = &layout->entries;
    const QByteArrayView bytes(data);
    // Text in other encodings than the ASCII-compatible ones is left to the whole-document reading.
    if (bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xFF\xFE") ||
        bytes.first(std::min<qsizetype>(4, bytes.size())).contains('\0'))
        return false;
    const char* const text = bytes.data();
    const qsizetype size = bytes.size();
    QList<QByteArrayView> open;
    int roots = 0, statementsMessages = 0;
    qsizetype entryStart = -1, statementStart = -1;
    qsizetype i = 0;
    while (i < size) {
        const void* found = std::memchr(text + i, '<', size_t(size - i));
        if (!found)
            break;
        const qsizetype lt = static_cast<const char*>(found) - text;
        const QByteArrayView rest = bytes.sliced(lt);
        auto skipTo = [&](const char* end, qsizetype after) {
            const qsizetype at = bytes.indexOf(end, lt + after);
            return at < 0 ? qsizetype(-1) : at + qsizetype(strlen(end));
        };
        const char second = lt + 1 < size ? text[lt + 1] : '\0';
        qsizetype next = 0;
        if (second == '?') {
            next = skipTo("?>", 2);
        } else if (second == '!') {
            if (rest.startsWith("<!--")) {
                next = skipTo("-->", 4);
            } else if (rest.startsWith("<![CDATA[")) {
                next = skipTo("]]>", 9);
            } else {
                // A document type with declarations could define entities: not followed here.
                const qsizetype gt = bytes.indexOf('>', lt);
                if (gt < 0 || bytes.sliced(lt, gt - lt).contains('['))
                    return false;
                next = gt + 1;
            }
        }
        if (next < 0)
            return false;
        if (next > 0) {
            i = next;
            continue;
        }
        const bool closing = second == '/';
        qsizetype nameEnd = lt + 1 + (closing ? 1 : 0);
        const qsizetype nameStart = nameEnd;
        while (nameEnd < size && !camtIsSpace(text[nameEnd]) && text[nameEnd] != '/' && text[nameEnd] != '>' &&
               text[nameEnd] != '<')
            ++nameEnd;
        if (nameEnd == nameStart)
            return false;
        // The end of the tag, past quoted attribute values.
        qsizetype gt = nameEnd;
        char quote = 0;
        for (; gt < size; ++gt) {
            const char c = text[gt];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            } else if (c == '<') {
                return false;
            }
        }
        if (gt >= size)
            return false;
        const QByteArrayView name = bytes.sliced(nameStart, nameEnd - nameStart);
        if (closing) {
            if (open.isEmpty() || open.constLast() != name)
                return false;
            open.removeLast();
            if (entryStart >= 0 && open.size() == 3) {
                ranges->append({entryStart, gt + 1});
                layout->entryStatements.append(layout->statements.size());
                entryStart = -1;
            } else if (statementStart >= 0 && open.size() == 2) {
                layout->statements.append({statementStart, gt + 1});
                statementStart = -1;
            }
        } else {
            const bool selfClosing = text[gt - 1] == '/';
            // Only the first four levels name what is tracked: deeper tags are merely counted.
            if (open.size() < 4) {
                const QByteArrayView local = camtLocalName(name);
                if (open.isEmpty()) {
                    if (++roots > 1 || !camtIsName(local, "Document"))
                        return false;
                } else if (open.size() == 1 && camtIsName(local, "BkToCstmrStmt")) {
                    ++statementsMessages;
                } else if (open.size() == 2 && statementsMessages == 1 && camtIsName(local, "Stmt") &&
                           camtIsName(camtLocalName(open.constLast()), "BkToCstmrStmt")) {
                    if (selfClosing)
                        layout->statements.append({lt, gt + 1});
                    else
                        statementStart = lt;
                } else if (open.size() == 3 && statementStart >= 0 && camtIsName(local, "Ntry")) {
                    if (selfClosing) {
                        ranges->append({lt, gt + 1});
                        layout->entryStatements.append(layout->statements.size());
                    } else {
                        entryStart = lt;
                    }
                }
            }
            if (!selfClosing)
                open.append(name);
        }
        i = gt + 1;
    }
    return roots == 1 && open.isEmpty();
}

} // namespace

bool ZVNCamt053Parser::entryRangesInData(const QByteArray& data,
                                         QList<std::pair<qsizetype, qsizetype>>* ranges,
                                         QList<qsizetype>* statements)
{
    CamtLayout layout;
    const bool followed = camtLayoutInData(data, &layout) && !layout.entries.isEmpty();
    *ranges = followed ? layout.entries : QList<std::pair<qsizetype, qsizetype>>();
    if (statements)
        *statements = followed ? layout.entryStatements : QList<qsizetype>();
    return followed;
}

QList<QByteArray> ZVNCamt053Parser::documentsByAccount(const XmlDocument& document, QStringList* accounts)
{
    QStringList distinct;
    QHash<QString, QList<qsizetype>> statementsOf; // the positions of each account's statements
    const QList<XmlNode> statements = document.nodes(camtStatements);
    for (qsizetype i = 0; i < statements.size(); ++i) {
        QString key = ZVNISO20022Parser::lookUp(statements.at(i), QStringLiteral("Acct[1]/Id[1]/IBAN[1]"));
        if (key.isNull())
            key = ZVNISO20022Parser::lookUp(statements.at(i), QStringLiteral("Acct[1]/Id[1]/Othr[1]/Id[1]"));
        QList<qsizetype>& positions = statementsOf[key];
        if (positions.isEmpty())
            distinct << key;
        positions << i;
    }
    if (accounts)
        *accounts = distinct;
    const QByteArray xml = document.toXml();
    CamtLayout layout;
    if (distinct.size() < 2 || !camtLayoutInData(xml, &layout) ||
        layout.statements.size() != statements.size()) {
        if (accounts)
            *accounts = QStringList{distinct.value(0)};
        return {xml};
    }
    // Each piece keeps what stands around the statements (declaration, root, group header) as it is.
    const QByteArrayView bytes(xml);
    const QByteArrayView before = bytes.first(layout.statements.constFirst().first);
    const QByteArrayView after = bytes.sliced(layout.statements.constLast().second);
    QList<QByteArray> pieces;
    for (const QString& account : std::as_const(distinct)) {
        QByteArray piece(before.toByteArray());
        for (const qsizetype i : std::as_const(statementsOf[account])) {
            const auto& [start, end] = layout.statements.at(i);
            piece += bytes.sliced(start, end - start);
            piece += '\n';
        }
        piece += after;
        pieces << piece;
    }
    return pieces;
}

XmlNode ZVNCamt053Parser::childAt(const XmlNode& from, QStringView path)
{
    XmlNode node = from;
    while (!node.isNull()) {
        const qsizetype slash = path.indexOf(QLatin1Char('/'));
        node = node.firstChild(slash < 0 ? path : path.first(slash));
        if (slash < 0)
            break;
        path = path.sliced(slash + 1);
    }
    return node;
}

QString ZVNCamt053Parser::textOf(const XmlNode& node)
{
    const QString text = node.text().trimmed();
    return text.isEmpty() ? QString() : text;
}

// --- The schema's forms of amounts and dates

namespace {

bool camtIsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The number written by `count` digits at `at`, or -1 when they are not all digits.
int camtDigits(QStringView text, qsizetype at, qsizetype count)
{
    if (at + count > text.size())
        return -1;
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        if (!camtIsDigit(text[i]))
            return -1;
        value = value * 10 + (text[i].unicode() - '0');
    }
    return value;
}

// "YYYY-MM-DD" at the start of the text, naming a real day.
bool camtIsDay(QStringView text)
{
    if (text.size() < 10 || text[4] != QLatin1Char('-') || text[7] != QLatin1Char('-'))
        return false;
    const int year = camtDigits(text, 0, 4), month = camtDigits(text, 5, 2), day = camtDigits(text, 8, 2);
    return year >= 0 && month >= 0 && day >= 0 && QDate(year, month, day).isValid();
}

// Nothing, "Z" or "+hh:mm" / "-hh:mm" (at most 14 hours).
bool camtIsZone(QStringView zone)
{
    if (zone.isEmpty() || zone == QLatin1String("Z"))
        return true;
    if (zone.size() != 6 || (zone[0] != QLatin1Char('+') && zone[0] != QLatin1Char('-')) ||
        zone[3] != QLatin1Char(':'))
        return false;
    const int hours = camtDigits(zone, 1, 2), minutes = camtDigits(zone, 4, 2);
    return hours >= 0 && minutes >= 0 && minutes < 60 && (hours < 14 || (hours == 14 && minutes == 0));
}

} // namespace

bool ZVNCamt053Parser::isSchemaAmountText(QStringView text)
{
    text = text.trimmed();
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    QStringView units = point < 0 ? text : text.left(point);
    QStringView fraction = point < 0 ? QStringView() : text.sliced(point + 1);
    if (units.isEmpty() && fraction.isEmpty())
        return false;
    if (!std::all_of(units.begin(), units.end(), camtIsDigit) ||
        !std::all_of(fraction.begin(), fraction.end(), camtIsDigit))
        return false;
    // The schema limits the value's digits: leading zeros of the units and trailing zeros of the fraction
    // do not count.
    while (!units.isEmpty() && units.front() == QLatin1Char('0'))
        units = units.sliced(1);
    while (!fraction.isEmpty() && fraction.back() == QLatin1Char('0'))
        fraction.chop(1);
    return fraction.size() <= 5 && units.size() + fraction.size() <= 18;
}

bool ZVNCamt053Parser::isSchemaDateText(QStringView text)
{
    text = text.trimmed();
    return camtIsDay(text) && camtIsZone(text.sliced(10));
}

bool ZVNCamt053Parser::isSchemaDateTimeText(QStringView text)
{
    text = text.trimmed();
    if (!camtIsDay(text) || text.size() < 19 || text[10] != QLatin1Char('T') ||
        text[13] != QLatin1Char(':') || text[16] != QLatin1Char(':'))
        return false;
    const int hours = camtDigits(text, 11, 2), minutes = camtDigits(text, 14, 2),
              seconds = camtDigits(text, 17, 2);
    if (hours < 0 || minutes < 0 || seconds < 0 || minutes > 59 || seconds > 59)
        return false;
    qsizetype at = 19;
    bool fractionZero = true;
    if (at < text.size() && text[at] == QLatin1Char('.')) {
        const qsizetype first = ++at;
        for (; at < text.size() && camtIsDigit(text[at]); ++at)
            fractionZero = fractionZero && text[at] == QLatin1Char('0');
        if (at == first)
            return false;
    }
    // The end of the day is written "24:00:00", nothing later.
    if (hours > 24 || (hours == 24 && (minutes || seconds || !fractionZero)))
        return false;
    return camtIsZone(text.sliced(at));
}

// --- Class operations

bool ZVNCamt053Parser::xmlDocumentContainsEntries(const XmlDocument& document)
{
    const QList<XmlNode> statements = document.nodes(QStringLiteral("/Document[1]/BkToCstmrStmt[1]/Stmt"));
    return std::any_of(statements.cbegin(), statements.cend(), [](const XmlNode& statement) {
        return !statement.firstChild(QStringLiteral("Ntry")).isNull();
    });
}

bool ZVNCamt053Parser::containsEntriesAtPath(const QString& path)
{
    const std::optional<XmlDocument> document = documentFromFile(path);
    return document && xmlDocumentContainsEntries(*document);
}

bool ZVNCamt053Parser::camt053HasEntriesAtPath(const QString& path)
{
    const std::optional<XmlDocument> document = documentFromFile(path);
    return document && !document->firstNode(QStringLiteral("//Ntry")).isNull();
}

QDateTime ZVNCamt053Parser::dateInAbstactsFile(const XmlDocument& document)
{
    const QString text = lookUp(document.documentNode(), camtHeader + QStringLiteral("/CreDtTm[1]"));
    return text.isNull() ? QDateTime() : dateWithISOString(text);
}

QDateTime ZVNCamt053Parser::dateInAbstactsFile(const QByteArray& content)
{
    const std::optional<XmlDocument> document = content.isNull() ? std::nullopt : documentFromData(content);
    return document ? dateInAbstactsFile(*document) : QDateTime();
}

QString ZVNCamt053Parser::debitedAccountInDocument(const XmlDocument& document)
{
    bool isIBAN = false;
    return itemAccountInXMLDocument(document, camtStatement + QStringLiteral("/Acct[1]/Id[1]/Othr[1]/Id[1]"),
                                    &isIBAN);
}

QString ZVNCamt053Parser::debitedIbanInDocument(const XmlDocument& document)
{
    bool isIBAN = false;
    return itemAccountInXMLDocument(document, camtStatement + QStringLiteral("/Acct[1]/Id[1]/IBAN[1]"),
                                    &isIBAN);
}

QString ZVNCamt053Parser::ibanInAbstactsFile(const QByteArray& content)
{
    return ZVNISO20022Parser::ibanInAbstactsFile(content, &debitedIbanInDocument, &debitedAccountInDocument);
}

QString ZVNCamt053Parser::ibanInCamt053(const QString& xmlText)
{
    const std::optional<XmlDocument> document = XmlDocument::parseText(xmlText);
    return document ? debitedIbanInDocument(*document) : QString();
}

QString ZVNCamt053Parser::ibanInCamt053AtPath(const QString& path)
{
    const std::optional<XmlDocument> document = documentFromFile(path);
    return document ? ZVNISO20022Parser::ibanInAbstactsFile(*document, &debitedIbanInDocument,
                                                            &debitedAccountInDocument)
                    : QString();
}

// --- Reading

int ZVNCamt053Parser::camtVersion() const
{
    const QString target = targetNamespace();
    if (target == QLatin1String("urn:iso:std:iso:20022:tech:xsd:camt.053.001.04"))
        return 2009;
    if (target == QLatin1String("urn:iso:std:iso:20022:tech:xsd:camt.053.001.08"))
        return 2010;
    return 0;
}

bool ZVNCamt053Parser::parse()
{
    if (!ZVNISO20022Parser::parse())
        return false;
    QString error;
    const bool read = parseCAMT053GetError(&error);
    if (!read)
        setXmlParserError(error);
    return read;
}

qsizetype ZVNCamt053Parser::statementsCount() const
{
    if (!statementsFound_) {
        statementNodes_ = xmlDocument() ? xmlDocument()->nodes(camtStatements) : QList<XmlNode>();
        statementsFound_ = true;
    }
    return statementNodes_.size();
}

QString ZVNCamt053Parser::statementLookUp(const QString& relative, QString* error) const
{
    // The statement's elements are looked up from its own element, found once: a message of many
    // statements reads in linear time.
    statementsCount();
    const XmlNode statement = statementNodes_.value(statement_);
    if (statement.isNull()) {
        if (error)
            *error = QString();
        return QString();
    }
    return ZVNISO20022Parser::lookUp(statement, relative, error);
}

void ZVNCamt053Parser::setStatementIndex(qsizetype index)
{
    statement_ = index;
    entries_.clear();
    entriesFound_ = false;
    entryDocument_.reset();
    entryDocumentIndex_ = -1;
}

bool ZVNCamt053Parser::parseCAMT053GetError(QString* error)
{
    if (error)
        *error = QString();
    bankEntries_.clear();
    statements_.clear();
    clearRefusedEntries();
    statementsFound_ = false;
    const qsizetype statements = statementsCount();
    BankEntryRecords entries;
    bool failed = false, readWithEntries = false;
    QString firstError;
    // Each statement stands on its own, as each message of an MT940 file does: one the reader cannot
    // take is left out with a report, the others are read.
    for (qsizetype statement = 0; statement < std::max<qsizetype>(statements, 1); ++statement) {
        setStatementIndex(statement);
        QString statementError;
        if (readStatement(&entries, &statementError)) {
            readWithEntries = readWithEntries || ntryCountGetError() > 0;
            continue;
        }
        if (!failed)
            firstError = statementError;
        failed = true;
        // The statement's entries are not stored: the user is told how many, and why.
        const qint64 leftOut = ntryCountGetError();
        if (leftOut > 0 && leftOut != std::numeric_limits<qint64>::max())
            noteRefusedEntries(leftOut,
                               localizedMiscString(QStringLiteral("statementLeftOut"))
                                   .arg(stmtIdGetError().left(40),
                                        !leftOutReason_.isEmpty()
                                            ? leftOutReason_
                                            : localizedMiscString(QStringLiteral("statementUnreadable"))));
        const QString which = statements > 1
                                  ? QStringLiteral(" (statement %1 of %2)").arg(statement + 1).arg(statements)
                                  : QString();
        const QString why = !malformed_.isEmpty() ? QStringLiteral("is malformed (%1)").arg(malformed_)
                            : statementError.isNull()
                                ? QStringLiteral("is missing")
                                : QStringLiteral("could not be read (%1)").arg(statementError);
        report(QStringLiteral("The camt.053 statement %1%2 was not read: %3 %4")
                   .arg(fileName(), which, failedPart_, why),
               "-[ZVNCamt053Parser parse]");
    }
    setStatementIndex(0);
    if (failed && !readWithEntries) {
        if (error)
            *error = firstError;
        return false;
    }
    bankEntries_ = std::move(entries);
    return true;
}

bool ZVNCamt053Parser::readStatement(BankEntryRecords* collected, QString* error)
{
    QString queryError;
    auto fail = [&](const char* missing) {
        if (error)
            *error = queryError;
        failedPart_ = QString::fromLatin1(missing);
        return false;
    };
    failedPart_.clear();
    malformed_.clear();
    leftOutReason_.clear();
    const qint64 count = ntryCountGetError(&queryError);
    if (!queryError.isNull())
        return fail("the entries");
    if (count == 0) {
        // Nothing to read; what the statement says of itself is told all the same.
        statements_.append(summaryOfStatement());
        malformed_.clear();
        leftOutReason_.clear();
        return true;
    }

    // The header every statement with entries must have. The electronic sequence number is optional:
    // many banks leave it out.
    if (msgIdGetError(&queryError).isNull() || !creDtTmGetError(&queryError).isValid() ||
        stmtIdGetError(&queryError).isNull())
        return fail("the message identification, the message creation date or the statement identification");
    const QDateTime statementDate = stmtCreDtTmGetError(&queryError);
    if (!statementDate.isValid())
        return fail("the statement creation date");
    for (const QString& text : {lookUp(camtHeader + QStringLiteral("/CreDtTm[1]")),
                                statementLookUp(QStringLiteral("CreDtTm[1]"))}) {
        if (!isSchemaDateTimeText(text)) {
            malformed_ = camtQuoted(text);
            return fail("the creation date");
        }
    }
    elctrncSeqNbGetError(&queryError);
    if (!queryError.isNull())
        return fail("the electronic sequence number");
    QString indicator;
    if (isStatementCopyDuplicateGetIndicator(&indicator, &queryError) < 0)
        return fail("the copy indicator");

    bool isIBAN = false;
    QString registryIBAN;
    QString account = stmtAcctGetIsIBANGetIBAN(&isIBAN, &registryIBAN, &queryError);
    if (account.isNull())
        return fail("the account");

    // The running balance counts from the opening balance; a statement that gives only its closing
    // balance counts back from it.
    QDateTime balanceDate;
    QString openingCurrency, closingCurrency;
    const std::optional<Decimal> opening =
        stmtBalOPBDGetDateGetCurrency(&balanceDate, &openingCurrency, &queryError);
    if (!queryError.isNull() || !malformed_.isEmpty())
        return fail("the opening balance");
    const std::optional<Decimal> closing =
        stmtBalCLBDGetDateGetCurrency(&balanceDate, &closingCurrency, &queryError);
    if (!queryError.isNull() || !malformed_.isEmpty())
        return fail("the closing balance");
    if (!opening && !closing)
        return fail("the opening or closing balance");

    // An account named otherwise than by IBAN is the own account's IBAN when the own accounts know it;
    // else its identification stays, so that the user can match it to an own account.
    if (!isIBAN && !registryIBAN.isEmpty())
        account = registryIBAN;
    const QString iban = isValidIBAN(account) ? account : QString();
    const QString statementId = stmtIdGetError();

    BankEntryRecords entries;
    entries.reserve(qsizetype(std::min<qint64>(count, 1 << 20)));
    QSet<QPair<quint64, quint64>> seen;
    bool repeats = false;
    for (qint64 i = 0; i < count; ++i) {
        queryError = QString();
        QString refusal;
        std::optional<BankEntryRecord> entry = entryAtIndex(i, &refusal, &queryError);
        if (!queryError.isNull())
            return fail("an entry");
        if (!entry) {
            report(QStringLiteral("The entry %1 of the camt.053 statement %2 in %3 is refused: %4")
                       .arg(i + 1)
                       .arg(camtQuoted(statementId), fileName(), refusal),
                   "-[ZVNCamt053Parser parse]");
            noteRefusedEntries(1, refusal);
            continue;
        }
        entry->dateOfExtract = statementDate;
        entry->account = account;
        entry->iban = iban;
        entry->fileName = fileName();
        entry->bank = bank();
        const QPair<quint64, quint64> key(entry->hash(), entry->simpleHash());
        if (seen.contains(key))
            repeats = true;
        else
            seen.insert(key);
        entries.append(std::move(*entry));
    }
    if (repeats)
        markDuplicatedBankEntries(entries);
    // By booking date, entries of one day by value date, then in file order; entries without a date first.
    // The statement store takes the last entry in the same order (booking, then value date) for the
    // account's balance: counting in another order within a day would show a balance the account never had.
    const auto earlier = [](const QDateTime& a, const QDateTime& b) {
        if (!a.isValid() || !b.isValid())
            return !a.isValid() && b.isValid();
        return a < b;
    };
    std::stable_sort(entries.begin(), entries.end(),
                     [&earlier](const BankEntryRecord& a, const BankEntryRecord& b) {
                         if (a.date != b.date)
                             return earlier(a.date, b.date);
                         return earlier(a.dateValue, b.dateValue);
                     });
    Decimal balance;
    if (opening) {
        balance = *opening;
    } else {
        balance = *closing;
        for (const BankEntryRecord& entry : std::as_const(entries))
            if (entry.amount)
                balance = balance - *entry.amount;
    }
    for (BankEntryRecord& entry : entries) {
        if (entry.amount)
            balance = balance + *entry.amount;
        entry.balance = balance;
    }
    // The statement as read, with the entries it gave: each statement's entries are its own, also where
    // several statements of one account follow each other in the message.
    StatementSummary summary;
    summary.account = account;
    summary.currency = !openingCurrency.isEmpty() ? openingCurrency : closingCurrency;
    summary.openingBalance = opening;
    summary.closingBalance = closing;
    summary.entries = entries.size();
    statements_.append(std::move(summary));
    collected->append(std::move(entries));
    return true;
}

StatementSummary ZVNCamt053Parser::summaryOfStatement() const
{
    StatementSummary summary;
    bool isIBAN = false;
    QString registryIBAN;
    summary.account = stmtAcctGetIsIBANGetIBAN(&isIBAN, &registryIBAN);
    if (!isIBAN && !registryIBAN.isEmpty())
        summary.account = registryIBAN;
    QDateTime date;
    QString openingCurrency, closingCurrency;
    summary.openingBalance = stmtBalOPBDGetDateGetCurrency(&date, &openingCurrency);
    summary.closingBalance = stmtBalCLBDGetDateGetCurrency(&date, &closingCurrency);
    summary.currency = !openingCurrency.isEmpty() ? openingCurrency : closingCurrency;
    return summary;
}

std::optional<BankEntryRecord> ZVNCamt053Parser::entryAtIndex(qint64 index, QString* refusal,
                                                              QString* error) const
{
    // A malformed amount or date would be stored as some other value (the digits it starts with, no
    // date): the entry is refused instead.
    const XmlNode node = entryAt(index);
    const XmlNode amountNode = childAt(node, u"Amt");
    const QString amountText = textOf(amountNode);
    if (!amountText.isNull() && !isSchemaAmountText(amountText)) {
        *refusal =
            localizedMiscString(QStringLiteral("statementAmountMalformed")).arg(camtQuoted(amountText));
        return std::nullopt;
    }
    // Neither cut to cents (the totals would no longer be the bank's) nor kept with decimals the
    // currency does not have.
    if (!amountText.isNull()) {
        *refusal = camtInexactAmount(amountText, amountNode.attribute(QStringLiteral("Ccy")).trimmed());
        if (!refusal->isNull())
            return std::nullopt;
    }
    for (const QStringView choice : {QStringView(u"BookgDt"), QStringView(u"ValDt")}) {
        const XmlNode date = childAt(node, choice);
        const QString day = textOf(childAt(date, u"Dt"));
        const QString time = day.isNull() ? textOf(childAt(date, u"DtTm")) : QString();
        if ((!day.isNull() && !isSchemaDateText(day)) || (!time.isNull() && !isSchemaDateTimeText(time))) {
            *refusal = localizedMiscString(QStringLiteral("statementDateMalformed"))
                           .arg(camtQuoted(day.isNull() ? time : day));
            return std::nullopt;
        }
    }

    // A look-up that fails (rather than finding nothing) ends the reading of the statement.
    QString queryError;
    const auto failed = [&] {
        if (queryError.isNull())
            return false;
        if (error)
            *error = queryError;
        return true;
    };
    BankEntryRecord entry;
    entry.ntryRef = ntryIbanOrAccountOrBVRidAtIndex(index, &queryError);
    QString currency;
    entry.amount = ntryAmtAtIndexGetCurrency(index, &currency, &queryError);
    if (failed())
        return std::nullopt;
    entry.date = ntryBookgDtAtIndex(index, &queryError);
    entry.dateValue = ntryValDtAtIndex(index, &queryError);
    if (failed())
        return std::nullopt;
    entry.attachementName = finalImageNameAtIndex(index);
    entry.acctSvcrRef = acctSvcrRefAtIndex(index, &queryError);
    if (failed())
        return std::nullopt;
    QString detailedText;
    entry.text = textAtIndexGetDetailedText(index, &detailedText, &queryError);
    if (failed())
        return std::nullopt;
    // The payment file's identifiers come back in the entry's details: a batch booking names its
    // payment-information block, and each transaction its own references (the first one's are kept). They
    // tie a debit to the order that caused it; a bank's "NOTPROVIDED" is no identifier.
    const XmlNode details = childAt(node, u"NtryDtls");
    const XmlNode references = childAt(details, u"TxDtls/Refs");
    const auto reference = [](const XmlNode& from, QStringView name) {
        const QString text = textOf(childAt(from, name));
        return text == QLatin1String("NOTPROVIDED") ? QString() : text;
    };
    entry.pmtInfId = reference(details, u"Btch/PmtInfId");
    if (entry.pmtInfId.isNull())
        entry.pmtInfId = reference(references, u"PmtInfId");
    // A batch booking is one debit for the whole block: the first transaction's identifier would tie it
    // to one payment of the block, so it is kept only when nothing else names the block.
    const bool isBatch = details.children(QStringLiteral("TxDtls")).size() > 1 ||
                         textOf(childAt(details, u"Btch/NbOfTxs")).toLongLong() > 1;
    if (!isBatch || entry.pmtInfId.isNull())
        entry.endToEndId = reference(references, u"EndToEndId");
    entry.msgId = reference(details, u"Btch/MsgId");
    if (entry.msgId.isNull())
        entry.msgId = reference(references, u"MsgId");
    entry.creationDate = entry.dateValue;
    entry.preserveLineBreaks = true;
    entry.detailedText = detailedText;
    entry.currency = currency;
    return entry;
}

// --- Statement look-ups

qint64 ZVNCamt053Parser::ntryCountGetError(QString* error) const
{
    if (error)
        *error = QString();
    if (!xmlDocument())
        return 0;
    if (piecewise_)
        return statement_ < entryRanges_.size() ? entryRanges_.at(statement_).size() : 0;
    if (!entriesFound_) {
        QString queryError;
        statementsCount();
        const XmlNode statement = statementNodes_.value(statement_);
        entries_ =
            statement.isNull() ? QList<XmlNode>() : statement.nodes(QStringLiteral("Ntry"), &queryError);
        if (!queryError.isNull()) {
            if (error)
                *error = queryError;
            return std::numeric_limits<qint64>::max();
        }
        entriesFound_ = true;
    }
    return entries_.size();
}

qint64 ZVNCamt053Parser::entriesCountGetError() const
{
    QString error;
    const qint64 count = ntryCountGetError(&error);
    return error.isNull() ? count : 0;
}

XmlNode ZVNCamt053Parser::entryAt(qint64 index) const
{
    if (piecewise_) {
        if (statement_ >= entryRanges_.size() || index < 0 || index >= entryRanges_.at(statement_).size())
            return XmlNode();
        if (index != entryDocumentIndex_) {
            const auto& [start, end] = entryRanges_.at(statement_).at(qsizetype(index));
            QByteArray piece;
            piece.reserve(declaration_.size() + end - start);
            piece.append(declaration_);
            piece.append(QByteArrayView(fileBytes_).sliced(start, end - start));
            // One entry's tree at a time: its nodes go to pages of their own, which the next entry's
            // tree takes over, rather than to the allocator node by node.
            XmlParseLimits limits;
            limits.ownTreeMemoryFrom = 0;
            entryDocument_ = XmlDocument::parse(piece, nullptr, limits);
            entryDocumentIndex_ = index;
        }
        return entryDocument_ ? entryDocument_->rootElement() : XmlNode();
    }
    ntryCountGetError();
    return index >= 0 && index < entries_.size() ? entries_.at(qsizetype(index)) : XmlNode();
}

QString ZVNCamt053Parser::msgIdGetError(QString* error) const
{
    return lookUp(camtHeader + QStringLiteral("/MsgId[1]"), error);
}

QDateTime ZVNCamt053Parser::creDtTmGetError(QString* error) const
{
    return dateOfItemForXPath(camtHeader + QStringLiteral("/CreDtTm[1]"), error);
}

QString ZVNCamt053Parser::stmtIdGetError(QString* error) const
{
    return statementLookUp(QStringLiteral("Id[1]"), error);
}

QDateTime ZVNCamt053Parser::stmtCreDtTmGetError(QString* error) const
{
    const QString text = statementLookUp(QStringLiteral("CreDtTm[1]"), error);
    return text.isNull() ? QDateTime() : dateWithISOString(text);
}

qint64 ZVNCamt053Parser::elctrncSeqNbGetError(QString* error) const
{
    const QString text = statementLookUp(QStringLiteral("ElctrncSeqNb[1]"), error);
    if (text.isNull())
        return error ? std::numeric_limits<qint64>::max() : 0;
    return integerWithISOString(text);
}

int ZVNCamt053Parser::isStatementCopyDuplicateGetIndicator(QString* indicator, QString* error) const
{
    QString queryError;
    const QString text = statementLookUp(QStringLiteral("CpyDplctInd[1]"), &queryError);
    if (error)
        *error = queryError;
    if (!text.isNull()) {
        if (indicator)
            *indicator = text;
        return 1;
    }
    return queryError.isNull() ? 0 : -1;
}

QString ZVNCamt053Parser::stmtAcctGetIsIBANGetIBAN(bool* isIBAN, QString* iban, QString* error) const
{
    if (isIBAN)
        *isIBAN = false;
    if (iban)
        *iban = QString();
    QString firstError;
    const QString ibanText = statementLookUp(QStringLiteral("Acct[1]/Id[1]/IBAN[1]"), &firstError);
    if (!ibanText.isNull()) {
        if (isIBAN)
            *isIBAN = true;
        if (iban)
            *iban = ibanText;
        if (error)
            *error = QString();
        return ibanText;
    }
    const QString other = statementLookUp(QStringLiteral("Acct[1]/Id[1]/Othr[1]/Id[1]"));
    if (!other.isNull()) {
        if (iban)
            *iban =
                DatabaseServicesProvider::current().myIBANForAccountWithAnyRepresentation(other, QString());
        if (error)
            *error = QString();
        return other;
    }
    if (error)
        *error = firstError;
    return QString();
}

std::optional<Decimal> ZVNCamt053Parser::balanceOfType(const QString& type, QDateTime* date,
                                                       QString* currency, QString* error) const
{
    if (date)
        *date = QDateTime();
    if (currency)
        *currency = QString();
    const QString balance = QStringLiteral("Bal/Tp[1]/CdOrPrtry[Cd = \"%1\"]/../..").arg(type);
    const QString amountText = statementLookUp(balance + QStringLiteral("/Amt[1]"), error);
    if (amountText.isNull())
        return std::nullopt;
    if (!isSchemaAmountText(amountText)) {
        malformed_ = QStringLiteral("amount ") + camtQuoted(amountText);
        return std::nullopt;
    }
    Decimal amount = amountWithISOString(amountText);
    QString queryError;
    const QString ccy = statementLookUp(balance + QStringLiteral("/Amt/@Ccy"), &queryError);
    if (ccy.isNull()) {
        if (error)
            *error = queryError;
        return std::nullopt;
    }
    // A balance with decimals its currency does not have is no balance of the account: its statement is
    // left out rather than counted with a value the bank did not write.
    const QString inexact = camtInexactAmount(amountText, ccy.trimmed());
    if (!inexact.isNull()) {
        malformed_ = QStringLiteral("amount ") + camtQuoted(amountText);
        leftOutReason_ = inexact;
        return std::nullopt;
    }
    const QString sign = statementLookUp(balance + QStringLiteral("/CdtDbtInd"), error);
    if (sign.isNull())
        return std::nullopt;
    if (sign == QLatin1String("DBIT"))
        amount = amount * Decimal(-1);
    QString dateText = statementLookUp(balance + QStringLiteral("/Dt"), error);
    if (dateText.isNull())
        dateText = statementLookUp(balance + QStringLiteral("/DtTm"), error);
    if (dateText.isNull())
        return std::nullopt;
    if (!isSchemaDateText(dateText) && !isSchemaDateTimeText(dateText)) {
        malformed_ = QStringLiteral("date ") + camtQuoted(dateText);
        return std::nullopt;
    }
    if (date)
        *date = dateWithISOString(dateText);
    if (currency)
        *currency = ccy;
    return amount;
}

std::optional<Decimal> ZVNCamt053Parser::stmtBalOPBDGetDateGetCurrency(QDateTime* date, QString* currency,
                                                                       QString* error) const
{
    std::optional<Decimal> opening = balanceOfType(QStringLiteral("OPBD"), date, currency, error);
    // Some banks open a statement with the previous statement's closing balance ("PRCD") instead: it is
    // the same amount, and refusing their statements for it would drop every entry.
    if (!opening && (!error || error->isNull()) && malformed_.isEmpty())
        opening = balanceOfType(QStringLiteral("PRCD"), date, currency, error);
    return opening;
}

std::optional<Decimal> ZVNCamt053Parser::stmtBalCLBDGetDateGetCurrency(QDateTime* date, QString* currency,
                                                                       QString* error) const
{
    return balanceOfType(QStringLiteral("CLBD"), date, currency, error);
}

// --- Entry look-ups. Children are walked from the entry's element: no query can fail there.

namespace {

QString camtNoError(QString* error)
{
    if (error)
        *error = QString();
    return QString();
}

} // namespace

QString ZVNCamt053Parser::ntryIbanOrAccountOrBVRidAtIndex(qint64 index, QString* error) const
{
    camtNoError(error);
    return textOf(childAt(entryAt(index), u"NtryRef"));
}

QString ZVNCamt053Parser::acctSvcrRefAtIndex(qint64 index, QString* error) const
{
    camtNoError(error);
    return textOf(childAt(entryAt(index), u"AcctSvcrRef"));
}

std::optional<Decimal> ZVNCamt053Parser::ntryAmtAtIndexGetCurrency(qint64 index, QString* currency,
                                                                   QString* error) const
{
    camtNoError(error);
    if (currency)
        *currency = QString();
    const XmlNode entry = entryAt(index);
    const XmlNode amountNode = childAt(entry, u"Amt");
    const QString text = textOf(amountNode);
    if (text.isNull())
        return std::nullopt;
    Decimal amount = amountWithISOString(text);
    const QString ccy = amountNode.attribute(QStringLiteral("Ccy")).trimmed();
    if (currency)
        *currency = ccy.isEmpty() ? QString() : ccy;
    const QString sign = textOf(childAt(entry, u"CdtDbtInd"));
    const QString reversal = textOf(childAt(entry, u"RvslInd"));
    // The reversal indicator counts only as the exact text "TRUE"; the schema's "true" leaves the sign
    // as the credit/debit indicator gives it.
    const bool debit = sign == QLatin1String("DBIT");
    const bool reversed = reversal == QLatin1String("TRUE");
    if (debit != reversed)
        amount = amount * Decimal(-1);
    return amount;
}

QString ZVNCamt053Parser::ntryStsAtIndex(qint64 index, QString* error) const
{
    camtNoError(error);
    const XmlNode status = childAt(entryAt(index), u"Sts");
    // .08 wraps the status in a code element; its text is the code all the same.
    return textOf(status);
}

QDateTime ZVNCamt053Parser::ntryBookgDtAtIndex(qint64 index, QString* error) const
{
    camtNoError(error);
    const XmlNode entry = entryAt(index);
    QString text = textOf(childAt(entry, u"BookgDt/Dt"));
    if (text.isNull())
        text = textOf(childAt(entry, u"BookgDt/DtTm"));
    return text.isNull() ? QDateTime() : dateWithISOString(text);
}

QDateTime ZVNCamt053Parser::ntryValDtAtIndex(qint64 index, QString* error) const
{
    camtNoError(error);
    const XmlNode entry = entryAt(index);
    QString text = textOf(childAt(entry, u"ValDt/Dt"));
    if (text.isNull())
        text = textOf(childAt(entry, u"ValDt/DtTm"));
    return text.isNull() ? QDateTime() : dateWithISOString(text);
}

QString ZVNCamt053Parser::ntryAddtlNtryInfAtIndex(qint64 index, QString* error) const
{
    camtNoError(error);
    return textOf(childAt(entryAt(index), u"AddtlNtryInf"));
}

QString ZVNCamt053Parser::ntryChrgsTtlChrgsAndTaxAmtAtIndex(qint64 index, QString* error) const
{
    camtNoError(error);
    const QString amount = textOf(childAt(entryAt(index), u"Chrgs/TtlChrgsAndTaxAmt"));
    if (amount.isNull())
        return QString();
    return localizedMiscString(QStringLiteral("chargesAndTaxes")) + QLatin1Char(' ') + amount;
}
