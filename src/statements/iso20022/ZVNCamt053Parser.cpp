#include "statements/iso20022/ZVNCamt053Parser.h"

#include "foundation/DatabaseServicesProvider.h"
#include "foundation/Localization.h"
#include "rules/AccountRules.h"

#include <QFile>
#include <QSet>
#include <algorithm>
#include <cstring>

namespace {

const QString camtStatement = QStringLiteral("/Document[1]/BkToCstmrStmt[1]/Stmt[1]");
const QString camtHeader = QStringLiteral("/Document[1]/BkToCstmrStmt[1]/GrpHdr[1]");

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
    QFile file(expandedPath(path));
    const XmlParseLimits limits;
    if (!file.open(QIODevice::ReadOnly) || file.size() > limits.maxBytes)
        return;
    // The size was checked: reading at most the limit would make a buffer of the limit's size.
    QByteArray bytes = file.readAll();
    if (bytes.size() > limits.maxBytes)
        return;
    QList<std::pair<qsizetype, qsizetype>> ranges;
    if (!entryRangesInData(bytes, &ranges)) {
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
    entryRanges_ = std::move(ranges);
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
    const qsizetype colon = name.lastIndexOf(':');
    return colon < 0 ? name : name.sliced(colon + 1);
}

} // namespace

bool ZVNCamt053Parser::entryRangesInData(const QByteArray& data,
                                         QList<std::pair<qsizetype, qsizetype>>* ranges)
{
    ranges->clear();
    const QByteArrayView bytes(data);
    // Text in other encodings than the ASCII-compatible ones is left to the whole-document reading.
    if (bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xFF\xFE") ||
        bytes.first(std::min<qsizetype>(4, bytes.size())).contains('\0'))
        return false;
    QList<QByteArrayView> open;
    int roots = 0, statementsMessages = 0, statements = 0;
    qsizetype entryStart = -1;
    qsizetype i = 0;
    while (true) {
        const qsizetype lt = bytes.indexOf('<', i);
        if (lt < 0)
            break;
        const QByteArrayView rest = bytes.sliced(lt);
        auto skipTo = [&](const char* end, qsizetype after) {
            const qsizetype found = bytes.indexOf(end, lt + after);
            return found < 0 ? qsizetype(-1) : found + qsizetype(strlen(end));
        };
        qsizetype next = 0;
        if (rest.startsWith("<?"))
            next = skipTo("?>", 2);
        else if (rest.startsWith("<!--"))
            next = skipTo("-->", 4);
        else if (rest.startsWith("<![CDATA["))
            next = skipTo("]]>", 9);
        else if (rest.startsWith("<!")) {
            // A document type with declarations could define entities: not followed here.
            const qsizetype gt = bytes.indexOf('>', lt);
            if (gt < 0 || bytes.sliced(lt, gt - lt).contains('['))
                return false;
            next = gt + 1;
        }
        if (next < 0)
            return false;
        if (next > 0) {
            i = next;
            continue;
        }
        const bool closing = rest.size() > 1 && rest[1] == '/';
        qsizetype nameEnd = lt + 1 + (closing ? 1 : 0);
        const qsizetype nameStart = nameEnd;
        while (nameEnd < bytes.size() && !camtIsSpace(bytes[nameEnd]) && bytes[nameEnd] != '/' &&
               bytes[nameEnd] != '>' && bytes[nameEnd] != '<')
            ++nameEnd;
        if (nameEnd == nameStart)
            return false;
        // The end of the tag, past quoted attribute values.
        qsizetype gt = nameEnd;
        char quote = 0;
        for (; gt < bytes.size(); ++gt) {
            const char c = bytes[gt];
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
        if (gt >= bytes.size())
            return false;
        const QByteArrayView name = bytes.sliced(nameStart, nameEnd - nameStart);
        const QByteArrayView local = camtLocalName(name);
        if (closing) {
            if (open.isEmpty() || open.constLast() != name)
                return false;
            open.removeLast();
            if (entryStart >= 0 && open.size() == 3) {
                ranges->append({entryStart, gt + 1});
                entryStart = -1;
            }
        } else {
            const bool selfClosing = bytes[gt - 1] == '/';
            if (open.isEmpty()) {
                if (++roots > 1 || local != "Document")
                    return false;
            } else if (open.size() == 1 && local == "BkToCstmrStmt") {
                ++statementsMessages;
            } else if (open.size() == 2 && statementsMessages == 1 && local == "Stmt" &&
                       camtLocalName(open.constLast()) == "BkToCstmrStmt") {
                ++statements;
            } else if (open.size() == 3 && statementsMessages == 1 && statements == 1 && local == "Ntry" &&
                       camtLocalName(open.constLast()) == "Stmt") {
                if (selfClosing)
                    ranges->append({lt, gt + 1});
                else
                    entryStart = lt;
            }
            if (!selfClosing)
                open.append(name);
        }
        i = gt + 1;
    }
    return roots == 1 && open.isEmpty() && !ranges->isEmpty();
}

XmlNode ZVNCamt053Parser::childAt(const XmlNode& from, QStringView path)
{
    XmlNode node = from;
    for (const QStringView name : path.split(QLatin1Char('/'))) {
        node = node.firstChild(name.toString());
        if (node.isNull())
            break;
    }
    return node;
}

QString ZVNCamt053Parser::textOf(const XmlNode& node)
{
    const QString text = node.text().trimmed();
    return text.isEmpty() ? QString() : text;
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
    if (!read) {
        setXmlParserError(error);
        report(QStringLiteral("The camt.053 statement %1 was not read: %2 %3")
                   .arg(fileName(), failedPart_,
                        error.isNull() ? QStringLiteral("is missing")
                                       : QStringLiteral("could not be read (%1)").arg(error)),
               "-[ZVNCamt053Parser parse]");
    }
    return read;
}

bool ZVNCamt053Parser::parseCAMT053GetError(QString* error)
{
    QString queryError;
    auto fail = [&](const char* missing) {
        if (error)
            *error = queryError;
        failedPart_ = QString::fromLatin1(missing);
        return false;
    };
    if (error)
        *error = QString();
    failedPart_.clear();
    bankEntries_.clear();
    const qint64 count = ntryCountGetError(&queryError);
    if (!queryError.isNull())
        return fail("the entries");
    if (count == 0)
        return true;

    // The header every statement with entries must have.
    if (msgIdGetError(&queryError).isNull() || !creDtTmGetError(&queryError).isValid() ||
        stmtIdGetError(&queryError).isNull())
        return fail("the message identification, the message creation date or the statement identification");
    const QDateTime statementDate = stmtCreDtTmGetError(&queryError);
    if (!statementDate.isValid())
        return fail("the statement creation date");
    if (elctrncSeqNbGetError(&queryError) == std::numeric_limits<qint64>::max() && queryError.isNull()) {
        if (lookUp(camtStatement + QStringLiteral("/ElctrncSeqNb[1]")).isNull())
            return fail("the electronic sequence number");
    }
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

    QDateTime balanceDate;
    QString balanceCurrency;
    const std::optional<Decimal> opening =
        stmtBalOPBDGetDateGetCurrency(&balanceDate, &balanceCurrency, &queryError);
    if (!opening)
        return fail("the opening balance");
    if (!stmtBalCLBDGetDateGetCurrency(&balanceDate, &balanceCurrency, &queryError))
        return fail("the closing balance");

    // An account named otherwise than by IBAN is known only through the own accounts (the registry's IBAN
    // for it); an unknown one leaves the entries without account.
    if (!isIBAN)
        account = registryIBAN;
    const QString iban = isValidIBAN(account) ? account : QString();

    BankEntryRecords entries;
    entries.reserve(qsizetype(std::min<qint64>(count, 1 << 20)));
    QSet<QPair<quint64, quint64>> seen;
    bool repeats = false;
    for (qint64 i = 0; i < count; ++i) {
        queryError = QString();
        BankEntryRecord entry;
        entry.ntryRef = ntryIbanOrAccountOrBVRidAtIndex(i, &queryError);
        if (!queryError.isNull())
            return fail("an entry");
        QString currency;
        entry.amount = ntryAmtAtIndexGetCurrency(i, &currency, &queryError);
        if (!queryError.isNull())
            return fail("an entry");
        entry.date = ntryBookgDtAtIndex(i, &queryError);
        if (!queryError.isNull())
            return fail("an entry");
        entry.dateValue = ntryValDtAtIndex(i, &queryError);
        if (!queryError.isNull())
            return fail("an entry");
        entry.attachementName = finalImageNameAtIndex(i);
        entry.acctSvcrRef = acctSvcrRefAtIndex(i, &queryError);
        if (!queryError.isNull())
            return fail("an entry");
        QString detailedText;
        entry.text = textAtIndexGetDetailedText(i, &detailedText, &queryError);
        if (!queryError.isNull())
            return fail("an entry");
        entry.creationDate = entry.dateValue;
        entry.preserveLineBreaks = true;
        entry.detailedText = detailedText;
        entry.dateOfExtract = statementDate;
        entry.currency = currency;
        entry.account = account;
        entry.iban = iban;
        entry.fileName = fileName();
        entry.bank = bank();
        const QPair<quint64, quint64> key(entry.hash(), entry.simpleHash());
        if (seen.contains(key))
            repeats = true;
        else
            seen.insert(key);
        entries.append(std::move(entry));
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
    Decimal balance = *opening;
    for (BankEntryRecord& entry : entries) {
        if (entry.amount)
            balance = balance + *entry.amount;
        entry.balance = balance;
    }
    bankEntries_ = std::move(entries);
    return true;
}

// --- Statement look-ups

qint64 ZVNCamt053Parser::ntryCountGetError(QString* error) const
{
    if (error)
        *error = QString();
    if (!xmlDocument())
        return 0;
    if (!entryRanges_.isEmpty())
        return entryRanges_.size();
    if (!entriesFound_) {
        QString queryError;
        entries_ = xmlDocument()->nodes(camtStatement + QStringLiteral("/Ntry"), &queryError);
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
    if (!entryRanges_.isEmpty()) {
        if (index < 0 || index >= entryRanges_.size())
            return XmlNode();
        if (index != entryDocumentIndex_) {
            const auto& [start, end] = entryRanges_.at(qsizetype(index));
            QByteArray piece;
            piece.reserve(declaration_.size() + end - start);
            piece.append(declaration_);
            piece.append(QByteArrayView(fileBytes_).sliced(start, end - start));
            entryDocument_ = documentFromData(piece);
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
    return lookUp(camtStatement + QStringLiteral("/Id[1]"), error);
}

QDateTime ZVNCamt053Parser::stmtCreDtTmGetError(QString* error) const
{
    return dateOfItemForXPath(camtStatement + QStringLiteral("/CreDtTm[1]"), error);
}

qint64 ZVNCamt053Parser::elctrncSeqNbGetError(QString* error) const
{
    return electronicSequenceNumberForXpath(camtStatement + QStringLiteral("/ElctrncSeqNb[1]"), error);
}

int ZVNCamt053Parser::isStatementCopyDuplicateGetIndicator(QString* indicator, QString* error) const
{
    return isItemCopyDuplicateForXPath(camtStatement + QStringLiteral("/CpyDplctInd[1]"), indicator, error);
}

QString ZVNCamt053Parser::stmtAcctGetIsIBANGetIBAN(bool* isIBAN, QString* iban, QString* error) const
{
    if (isIBAN)
        *isIBAN = false;
    if (iban)
        *iban = QString();
    QString firstError;
    const QString ibanText = lookUp(camtStatement + QStringLiteral("/Acct[1]/Id[1]/IBAN[1]"), &firstError);
    if (!ibanText.isNull()) {
        if (isIBAN)
            *isIBAN = true;
        if (iban)
            *iban = ibanText;
        if (error)
            *error = QString();
        return ibanText;
    }
    const QString other = lookUp(camtStatement + QStringLiteral("/Acct[1]/Id[1]/Othr[1]/Id[1]"));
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
    const QString balance =
        camtStatement + QStringLiteral("/Bal/Tp[1]/CdOrPrtry[Cd = \"%1\"]/../..").arg(type);
    const QString amountText = lookUp(balance + QStringLiteral("/Amt[1]"), error);
    if (amountText.isNull())
        return std::nullopt;
    Decimal amount = amountWithISOString(amountText);
    QString queryError;
    const QString ccy = ZVNISO20022Parser::lookUp(xmlDocument()->documentNode(),
                                                  balance + QStringLiteral("/Amt/@Ccy"), &queryError);
    if (ccy.isNull()) {
        if (error)
            *error = queryError;
        return std::nullopt;
    }
    const QString sign = lookUp(balance + QStringLiteral("/CdtDbtInd"), error);
    if (sign.isNull())
        return std::nullopt;
    if (sign == QLatin1String("DBIT"))
        amount = amount * Decimal(-1);
    QString dateText = lookUp(balance + QStringLiteral("/Dt"), error);
    if (dateText.isNull())
        dateText = lookUp(balance + QStringLiteral("/DtTm"), error);
    if (dateText.isNull())
        return std::nullopt;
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
    if (!opening && (!error || error->isNull()))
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
