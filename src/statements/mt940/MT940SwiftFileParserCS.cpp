#include "statements/mt940/MT940SwiftFileParserCS.h"

#include "foundation/DataTreePaths.h"
#include "foundation/StringExtensions.h"
#include "platform/PropertyList.h"
#include "statements/mt940/MT940PreParser.h"
#include "statements/mt940/MT940Utilities.h"

#include <QFile>
#include <unordered_set>

namespace {

const char* const completedContext = "-[MT940SwiftFileParserCS completedRawTransactions:]";

bool csIsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

qsizetype balanceTag(QStringView block, QLatin1String first, QLatin1String second)
{
    const qsizetype at = block.indexOf(first);
    return at >= 0 ? at : block.indexOf(second);
}

// A leading integer of the text; nullopt when it does not begin with a digit.
std::optional<int> leadingInteger(QStringView text, qsizetype* length)
{
    qsizetype end = 0;
    while (end < text.size() && end < 9 && csIsDigit(text[end]))
        ++end;
    *length = end;
    if (end == 0)
        return std::nullopt;
    return text.left(end).toInt();
}

// A subfield without the line breaks the bank wraps long ones with, whichever line ends the file has.
QString csUnwrapped(QStringView part)
{
    QString result;
    result.reserve(part.size());
    for (QChar c : part)
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            result += c;
    return result;
}

} // namespace

struct MT940SwiftFileParserCS::Statement
{
    QString currency;
    QString account;
    Decimal openingBalance;
    std::optional<Decimal> closingBalance;
    QList<QStringView> transactions;
    QString number;
    qsizetype line = 0;
};

MT940SwiftFileParserCS::MT940SwiftFileParserCS(const QString& path, const QString& language)
    : MT940SwiftFileParser(path, language, QStringLiteral("MT940SwiftFileParserCS"))
{}

QString MT940SwiftFileParserCS::accountInMT940(const QString& text)
{
    const qsizetype tag = text.indexOf(QLatin1String(":25:"));
    if (tag < 0 || text.size() - tag < 8)
        return QString();
    const qsizetype end = text.indexOf(QLatin1String(":28"), tag + 4);
    return textAfterSlash(text.mid(tag + 4, end < 0 ? -1 : end - tag - 4));
}

const QHash<QString, QString>& MT940SwiftFileParserCS::cs86Codes()
{
    if (codesLoaded_)
        return cs86Codes_;
    codesLoaded_ = true;
    const auto table = PropertyList::readFile(QStringLiteral(":/CS86Codes.plist"));
    if (!table || !table->isDictionary())
        return cs86Codes_;
    const PlistValue* codes = &table->value(language_);
    if (!codes->isDictionary())
        codes = &table->value(QStringLiteral("english"));
    if (!codes->isDictionary())
        return cs86Codes_;
    for (const auto& [code, text] : codes->entries())
        cs86Codes_.insert(code, text.toString());
    return cs86Codes_;
}

bool MT940SwiftFileParserCS::parse()
{
    const QString text = stringToParseAtPath(toParsePath_);
    dateOfExtract_ = fileDateInText(text);
    return parseText(text);
}

std::optional<Decimal> MT940SwiftFileParserCS::amountInRawStringAtIndex(QStringView text, qsizetype markAt,
                                                                        qsizetype offset)
{
    if (markAt < 0 || markAt >= text.size())
        return std::nullopt;
    bool debit = false;
    const QChar mark = text[markAt];
    if (mark == QLatin1Char('D') || mark == QLatin1Char('C')) {
        debit = mark == QLatin1Char('D');
    } else if (mark == QLatin1Char('R') && markAt + 1 < text.size() &&
               (text[markAt + 1] == QLatin1Char('D') || text[markAt + 1] == QLatin1Char('C'))) {
        debit = text[markAt + 1] == QLatin1Char('C');
        ++offset;
    } else {
        return std::nullopt;
    }
    qsizetype start = markAt + offset;
    if (start < text.size() && text[start].isLetter() && offset <= 2)
        ++start; // funds code
    const qsizetype comma = text.indexOf(QLatin1Char(','), start);
    if (comma < 0)
        return std::nullopt;
    qsizetype end = comma + 1;
    while (end < text.size() && end < comma + 3 && csIsDigit(text[end]))
        ++end;
    const auto amount = MT940Utilities::mt940Amount(text.mid(start, end - start));
    if (!amount)
        return std::nullopt;
    return debit ? amount->negated() : *amount;
}

bool MT940SwiftFileParserCS::readStatement(QStringView block, QStringView whole, LineCounter& lines,
                                           Statement* statement)
{
    statement->line = lines.lineAt(block.data() - whole.data());
    const qsizetype opening = balanceTag(block, QLatin1String(":60F:"), QLatin1String(":60M:"));
    const qsizetype closing = balanceTag(block, QLatin1String(":62F:"), QLatin1String(":62M:"));
    const qsizetype number = block.indexOf(QLatin1String(":28C:"));
    if (opening < 0 || number < 0 || block.size() < opening + 15) {
        report(QStringLiteral("The statement at line %1 has no opening balance or no statement number and is "
                              "left out")
                   .arg(statement->line),
               "-[MT940SwiftFileParserCS parsedRawTransactionsInTextBlocks:]");
        return false;
    }
    statement->currency = block.mid(opening + 12, 3).toString();
    const qsizetype account = block.indexOf(QLatin1String(":25:"));
    if (account >= 0) {
        const qsizetype end = block.indexOf(QLatin1String(":28"), account + 4);
        statement->account =
            textAfterSlash(block.mid(account + 4, end < 0 ? -1 : end - account - 4).toString());
    }
    const auto openingBalance = amountInRawStringAtIndex(block, opening + 5, 10);
    if (!openingBalance || !MT940Utilities::dateIn61DateString(block.mid(opening + 6, 6)).isValid()) {
        report(QStringLiteral("The statement at line %1 has a malformed opening balance and is left out")
                   .arg(statement->line),
               "-[MT940SwiftFileParserCS parsedRawTransactionsInTextBlocks:]");
        return false;
    }
    statement->openingBalance = *openingBalance;
    if (closing >= 0)
        statement->closingBalance = amountInRawStringAtIndex(block, closing + 5, 10);
    qsizetype length = 0;
    const auto first = leadingInteger(block.mid(number + 5), &length);
    qsizetype secondLength = 0;
    const auto second = leadingInteger(block.mid(number + 5 + length + 1), &secondLength);
    statement->number = QStringLiteral("%1/%2").arg(first.value_or(0)).arg(second.value_or(0));
    const qsizetype firstEntry = block.indexOf(QLatin1String(":61:"));
    if (firstEntry >= 0) {
        const qsizetype end = block.indexOf(QLatin1String(":62"), firstEntry);
        const QStringView entries = block.mid(firstEntry, end < 0 ? -1 : end - firstEntry);
        for (QStringView part : entries.split(QStringView(u":61:"), Qt::SkipEmptyParts))
            statement->transactions.append(part);
    }
    return true;
}

bool MT940SwiftFileParserCS::parseText(const QString& text)
{
    if (!dateOfExtract_.isValid())
        dateOfExtract_ = fileDateInText(text);
    if (!isMT940String(text))
        return false;
    allStatements_.clear();
    const QStringView whole(text);
    // Raw blocks: the text cut at every "-}"; each block's text block runs from its "{4:".
    QList<QStringView> blocks;
    if (!whole.startsWith(QLatin1String("-}"))) {
        for (QStringView block : whole.split(QStringView(u"-}"))) {
            const qsizetype textBlock = block.indexOf(QLatin1String("{4:"));
            if (textBlock >= 0)
                blocks.append(block.mid(textBlock));
        }
    }
    const QString name = fileName();
    std::unordered_set<quint64> seen;
    bool repeated = false;
    LineCounter lines(whole);
    for (QStringView block : blocks) {
        Statement statement;
        if (!readStatement(block, whole, lines, &statement))
            continue;
        // A statement repeated within the file is read once (the same number of the same account).
        const QString key = statement.account + QLatin1Char('|') + statement.number;
        if (allStatements_.contains(key))
            continue;
        allStatements_.insert(key);
        QString iban = statement.account.isEmpty() ? QString() : uppercaseIBANForAccount(statement.account);
        if (iban.isEmpty())
            iban = statement.account;
        Decimal balance = statement.openingBalance;
        for (QStringView transaction : statement.transactions) {
            const qsizetype line = lines.lineAt(transaction.data() - whole.data());
            QString problem;
            const auto parsed = MT940PreParser::entryIn61Text(
                transaction.left(transaction.indexOf(QLatin1String(":86:"))), &problem);
            if (!parsed) {
                report(QStringLiteral("The entry at line %1 is refused: %2").arg(line).arg(problem),
                       completedContext);
                continue;
            }
            const Lines lines = textLinesInRawTextBloc(transaction);
            balance = balance + parsed->amount;
            BankEntryRecord entry;
            entry.creationDate = parsed->dateValue;
            entry.preserveLineBreaks = false;
            entry.amount = parsed->amount;
            entry.date = parsed->date;
            entry.dateValue = parsed->dateValue;
            entry.dateOfExtract = dateOfExtract_;
            entry.text = textInLines(lines.lines);
            entry.detailedText = lines.lines.join(QLatin1Char('\n'));
            entry.balance = balance;
            entry.currency = statement.currency;
            entry.account = statement.account;
            entry.iban = iban;
            entry.fileName = name;
            entry.bank = QStringLiteral("CS");
            if (!seen.insert(entry.hash() * 1099511628211ull ^ entry.simpleHash()).second)
                repeated = true;
            bankEntries_.append(std::move(entry));
        }
        if (!statement.closingBalance || !(balance == *statement.closingBalance))
            noteWrongBalance(statement.account, statement.number, balance, statement.closingBalance,
                             completedContext);
    }
    // Marking once at the end gives the counters that marking after every entry would give.
    if (repeated)
        fixDuplicatedBankEntriesInFile();
    return true;
}

QString MT940SwiftFileParserCS::textIn61String(QStringView entry)
{
    const qsizetype comma = entry.indexOf(QLatin1Char(','));
    if (comma < 0 || entry.size() < comma + 7)
        return QString(QLatin1String(""));
    if (entry.mid(comma + 7, 6) == QLatin1String("NONREF")) {
        qsizetype lineBreak = entry.indexOf(QLatin1Char('\n'));
        if (lineBreak < 0)
            lineBreak = entry.indexOf(QLatin1Char('\r'));
        if (lineBreak < 0)
            lineBreak = entry.indexOf(QLatin1Char(' '));
        if (lineBreak < 0)
            return QStringLiteral("?");
        const qsizetype tag = entry.indexOf(QLatin1String(":86:"));
        const qsizetype end = tag < 0 ? entry.size() : std::max(lineBreak + 1, tag - 1);
        return entry.mid(lineBreak + 1, end - lineBreak - 1).trimmed().toString();
    }
    const qsizetype start = std::min(comma + 7, entry.size());
    qsizetype end = entry.indexOf(QLatin1String("//"), start);
    if (end < 0) {
        end = entry.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = entry.size();
    }
    return entry.mid(start, end - start).trimmed().toString();
}

QString MT940SwiftFileParserCS::textInLines(const QStringList& lines)
{
    // The code's line and the reference; a blank reference (none, or code 1017's) gives its place to the
    // first subfield, which then names the entry.
    QStringList shown = lines.mid(0, 2);
    if (shown.size() == 2 && shown[1].trimmed().isEmpty()) {
        for (qsizetype i = 2; i < lines.size(); ++i) {
            if (!lines[i].trimmed().isEmpty()) {
                shown[1] = lines[i];
                break;
            }
        }
    }
    return shown.join(QLatin1Char('\n'));
}

MT940SwiftFileParserCS::Lines MT940SwiftFileParserCS::textLinesInRawTextBloc(QStringView entry)
{
    Lines result;
    const qsizetype tag = entry.indexOf(QLatin1String(":86:"));
    if (tag < 0)
        return result;
    const QList<QStringView> parts = entry.mid(tag + 4).split(QLatin1Char('?'));
    const QString code = parts.first().trimmed().toString();
    result.lines << codeText(code);
    result.lines << (code == QLatin1String("1017") ? QStringLiteral(" ") : textIn61String(entry));
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString part = csUnwrapped(parts[i]);
        if (part.size() <= 2) {
            result.lines << part;
            continue;
        }
        if (part.startsWith(QLatin1String("05"))) {
            result.pdfRef = part.mid(2);
            continue;
        }
        result.lines << part.mid(2);
    }
    return result;
}

QString MT940SwiftFileParserCS::codeText(const QString& code)
{
    // A code the table does not describe stands as itself: the entry must not read blank.
    const QString text = cs86Codes().value(code);
    return text.isEmpty() ? code : text;
}

QString MT940SwiftFileParserCS::csParsed86(const QString& text)
{
    const QStringList parts = csUnwrapped(text).split(QLatin1Char('?'));
    QStringList pieces;
    pieces << codeText(parts.first().trimmed());
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString part = parts[i].trimmed();
        pieces << QStringLiteral("%1: %2").arg(codeText(part.left(2)), part.mid(2));
    }
    return pieces.join(QLatin1Char('\n'));
}
