#include "statements/mt940/MT940PreParser.h"

#include "foundation/DateHelpers.h"
#include "statements/StatementReader.h"
#include "statements/mt940/MT940Utilities.h"

#include <algorithm>

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool allDigits(QStringView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isDigit);
}

QStringView trimmed(QStringView text)
{
    return text.trimmed();
}

bool isBlank(QStringView text)
{
    return !text.isEmpty() &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c == QLatin1Char(' '); });
}

// The position of the mark of an entry line: after the booking date (MMDD) when one is there (some banks
// leave its place blank), else right after the value date.
qsizetype markPositionIn61(QStringView text)
{
    if (text.size() <= 10)
        return 6;
    const QStringView bookingDate = text.mid(6, 4);
    return allDigits(bookingDate) || isBlank(bookingDate) ? 10 : 6;
}

} // namespace

MT940PreParser::MT940PreParser(Reporter reporter) : reporter_(std::move(reporter)) {}

void MT940PreParser::report(const QString& description, const char* context)
{
    if (reporter_)
        reporter_(description, context);
}

// --- Statements
// ------------------------------------------------------------------------------------------------

void MT940PreParser::parseString(const QString& text)
{
    static const char* const context = "-[MT940PreParser mt940FilesInString:]";
    const QStringView whole(text);
    if (whole.isEmpty()) {
        report(QStringLiteral("No MT940 file found in string"), context);
        return;
    }
    const QLatin1String statementTag =
        whole.contains(QLatin1String(":20:STARTUMS")) ? QLatin1String(":20:STARTUMS") : QLatin1String(":20:");
    // A statement closes with its final or its intermediate balance, whichever comes first: a file may
    // hold statements of both kinds, and a statement must not run into the next one.
    auto closingFrom = [&whole](qsizetype from) {
        const qsizetype final = whole.indexOf(QLatin1String(":62F:"), from, Qt::CaseInsensitive);
        const qsizetype intermediate = whole.indexOf(QLatin1String(":62M:"), from, Qt::CaseInsensitive);
        return final < 0 ? intermediate : intermediate < 0 ? final : std::min(final, intermediate);
    };
    qsizetype current = whole.indexOf(statementTag, 0, Qt::CaseInsensitive);
    qsizetype closing = closingFrom(0);
    if (current < 0 || closing < 0) {
        report(QStringLiteral("No MT940 file found in string"), context);
        return;
    }
    const qsizetype tagLength = statementTag.size();
    LineCounter lines(whole);
    qsizetype next = whole.indexOf(statementTag, std::max(closing, current + tagLength), Qt::CaseInsensitive);
    while (next >= 0) {
        addStatement(trimmed(whole.mid(current + tagLength, next - current - tagLength)), whole, lines);
        current = next;
        closing = closingFrom(current);
        if (closing < 0)
            break;
        next = whole.indexOf(statementTag, std::max(closing, current + tagLength), Qt::CaseInsensitive);
    }
    addStatement(trimmed(whole.mid(current + tagLength)), whole, lines);
}

void MT940PreParser::addStatement(QStringView statement, QStringView whole, LineCounter& lines)
{
    static const char* const context = "-[MT940PreParser dictionaryForFile:]";
    const qsizetype line = lines.lineAt(statement.data() - whole.data());
    const QList<QStringView> parts = statement.split(QStringView(u":61:"));
    if (parts.size() < 2)
        return; // a statement without entries gives nothing
    const QStringView last = parts.last();
    qsizetype footerAt = last.indexOf(QLatin1String(":62F:"));
    if (footerAt < 0)
        footerAt = last.indexOf(QLatin1String(":62M:"));
    const QStringView footer = footerAt < 0 ? QStringView() : last.mid(footerAt);
    const QStringView lastEntry = footerAt < 0 ? QStringView() : last.left(footerAt);

    Statement result;
    result.line = line;
    QString problem;
    result.account = accountIn25String(parts.first());
    const auto opening = amountInStringForTag(parts.first(), 60, &problem);
    result.currency = currencyIn60FString(parts.first());
    const auto closing = footer.isEmpty() ? std::nullopt : amountInStringForTag(footer, 62, &problem);
    if (result.account.isNull() || !opening || result.currency.isNull() || !closing) {
        report(QStringLiteral("The statement at line %1 has no complete header or footer and is left out%2")
                   .arg(line)
                   .arg(problem.isEmpty() ? QString() : QStringLiteral(": ") + problem),
               context);
        return;
    }
    result.openingBalance = *opening;
    result.closingBalance = *closing;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QStringView text = i + 1 == parts.size() ? lastEntry : parts[i];
        if (text.trimmed().isEmpty())
            continue;
        const qsizetype entryLine = lines.lineAt(text.data() - whole.data());
        auto entry = entryIn61Text(text, &problem);
        if (!entry) {
            report(QStringLiteral("An error occured in MT940PreParser: the entry at line %1 is refused: %2")
                       .arg(entryLine)
                       .arg(problem),
                   "-[MT940PreParser parsedEntries:]");
            continue;
        }
        entry->line = entryLine;
        result.entries.append(std::move(*entry));
    }
    std::stable_sort(result.entries.begin(), result.entries.end(), [](const Entry& a, const Entry& b) {
        if (a.date != b.date)
            return a.date < b.date;
        return a.dateValue < b.dateValue;
    });
    files_.append(std::move(result));
}

// --- Header and footer
// ---------------------------------------------------------------------------------------------

QString MT940PreParser::filteredAccount(QStringView account)
{
    QStringView result = account.trimmed();
    const qsizetype slash = result.indexOf(QLatin1Char('/'));
    if (slash >= 0)
        result = result.mid(slash + 1).trimmed();
    return result.toString();
}

QString MT940PreParser::accountIn25String(QStringView text)
{
    const qsizetype tag = text.indexOf(QLatin1String(":25:"));
    if (tag < 0)
        return QString();
    const qsizetype start = tag + 4;
    const qsizetype end = text.indexOf(QLatin1Char(':'), start);
    QString account = filteredAccount(text.mid(start, end < 0 ? -1 : end - start));
    if (account.isNull())
        account = QString(QLatin1String(""));
    return account;
}

std::optional<Decimal> MT940PreParser::amountInStringForTag(QStringView text, int tag, QString* problem)
{
    const QLatin1String first = tag == 60 ? QLatin1String(":60F:") : QLatin1String(":62F:");
    const QLatin1String second = tag == 60 ? QLatin1String(":60M:") : QLatin1String(":62M:");
    qsizetype at = text.indexOf(first);
    if (at < 0)
        at = text.indexOf(second);
    if (at < 0)
        return std::nullopt;
    const QStringView field = text.mid(at + 5);
    const qsizetype comma = field.indexOf(QLatin1Char(','));
    auto fail = [&](const QString& why) -> std::optional<Decimal> {
        if (problem)
            *problem = QStringLiteral("balance :%1: %2").arg(tag).arg(why);
        return std::nullopt;
    };
    if (comma < 0)
        return fail(QStringLiteral("no comma found"));
    if (comma <= 10)
        return fail(QStringLiteral("no amount"));
    qsizetype end = comma + 1;
    while (end < field.size() && end < comma + 3 && isDigit(field[end]))
        ++end;
    const auto amount = MT940Utilities::mt940Amount(field.mid(10, end - 10));
    if (!amount)
        return fail(QStringLiteral("malformed amount \"%1\"").arg(field.mid(10, end - 10).toString()));
    if (field[0] != QLatin1Char('C') && field[0] != QLatin1Char('D'))
        return fail(QStringLiteral("no debit/credit mark"));
    return field[0] == QLatin1Char('D') ? amount->negated() : *amount;
}

QString MT940PreParser::currencyIn60FString(QStringView text)
{
    qsizetype at = text.indexOf(QLatin1String(":60F:"));
    if (at < 0)
        at = text.indexOf(QLatin1String(":60M:"));
    if (at < 0 || text.size() < at + 15)
        return QString();
    return text.mid(at + 12, 3).toString();
}

// --- Entries
// ----------------------------------------------------------------------------------------------------------

std::optional<MT940PreParser::Entry> MT940PreParser::entryIn61Text(QStringView text, QString* problem)
{
    auto fail = [&](const QString& why) -> std::optional<Entry> {
        *problem = why;
        return std::nullopt;
    };
    Entry entry;
    // Dates: a value date yyMMdd that names a real day, then the booking date MMDD when present.
    entry.dateValue = MT940Utilities::dateIn61DateString(text);
    if (!entry.dateValue.isValid())
        return fail(QStringLiteral("malformed value date \"%1\"").arg(text.left(6).toString()));
    const qsizetype markAt = markPositionIn61(text);
    entry.date = entry.dateValue;
    if (markAt == 10 && !isBlank(text.mid(6, 4))) {
        const QStringView monthDay = text.mid(6, 4);
        if (!QDate(2000, monthDay.left(2).toInt(), monthDay.mid(2).toInt()).isValid())
            return fail(QStringLiteral("malformed booking date \"%1\"").arg(monthDay.toString()));
        const QDateTime booking = MT940Utilities::bookingDateNearValueDate(monthDay, text.left(6));
        if (booking.isValid())
            entry.date = booking;
    }
    // Amount: "C", "D", "RC" (a debit) or "RD" (a credit), an optional funds code letter, the amount.
    bool debit = false;
    qsizetype amountAt = markAt + 1;
    const QStringView mark = text.mid(markAt, 2);
    if (mark == QLatin1String("RC") || mark == QLatin1String("RD")) {
        debit = mark == QLatin1String("RC");
        amountAt = markAt + 2;
    } else if (mark.startsWith(QLatin1Char('D')) || mark.startsWith(QLatin1Char('C'))) {
        debit = mark.startsWith(QLatin1Char('D'));
    } else {
        return fail(QStringLiteral("no debit/credit mark"));
    }
    const qsizetype comma = text.indexOf(QLatin1Char(','), amountAt);
    if (comma < 0)
        return fail(QStringLiteral("no comma found"));
    if (amountAt < comma && text[amountAt].isLetter())
        ++amountAt;
    qsizetype end = comma + 1;
    while (end < text.size() && end < comma + 3 && isDigit(text[end]))
        ++end;
    const auto amount = MT940Utilities::mt940Amount(text.mid(amountAt, end - amountAt));
    if (!amount)
        return fail(
            QStringLiteral("malformed amount \"%1\"").arg(text.mid(amountAt, end - amountAt).toString()));
    entry.amount = debit ? amount->negated() : *amount;

    // Texts.
    const qsizetype tag86 = text.indexOf(QLatin1String(":86:"));
    const qsizetype tagNS = text.indexOf(QLatin1String(":NS:"));
    if (tag86 >= 0)
        entry.text = text.mid(tag86 + 4).trimmed().toString();
    if (tagNS >= 0)
        entry.detailedText = linesInNsAllTags(text.mid(tagNS + 4)).join(QLatin1Char('\n'));
    else if (tag86 >= 0)
        entry.detailedText = reflowed86Text(text.mid(tag86 + 4));
    if (tag86 < 0) {
        if (!entry.detailedText.isNull()) {
            entry.text = textInDetailedText(entry.detailedText);
        } else {
            // No text at all: the rest of the entry line (transaction type and references) names it, so
            // the booking is kept and the balances still add up.
            const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), end);
            entry.text = text.mid(end, lineEnd < 0 ? -1 : lineEnd - end).trimmed().toString();
        }
    }
    if (entry.detailedText.isNull())
        entry.detailedText = entry.text;
    return entry;
}

QStringList MT940PreParser::linesInNsAllTags(QStringView text)
{
    QStringList lines;
    qsizetype position = std::max<qsizetype>(0, text.indexOf(QLatin1String("01")));
    auto addSubfield = [&lines](QStringView subfield) {
        subfield = subfield.trimmed();
        if (subfield.size() > 2 && !subfield.mid(2).isEmpty())
            lines << subfield.mid(2).toString();
    };
    qsizetype lastSeparator = -1;
    for (int number = 2; number <= 17 && position < text.size(); ++number) {
        const QString separator = QString::asprintf("%02d", number);
        const qsizetype found = text.indexOf(separator, position);
        if (found < 0) {
            addSubfield(text.mid(position));
            position = text.size();
            break;
        }
        addSubfield(text.mid(position, found - position));
        position = found;
        if (number == 17)
            lastSeparator = found;
    }
    if (lastSeparator >= 0 && text.size() - position > 2)
        lines.prepend(text.mid(lastSeparator + 2).toString());
    return lines;
}

QString MT940PreParser::reflowed86Text(QStringView text)
{
    QString joined = text.toString();
    joined.remove(QLatin1Char('\n'));
    QStringList lines;
    QString line;
    for (QStringView word : QStringView(joined).split(QLatin1Char(' '))) {
        if (word.size() + line.size() < 53) {
            if (!line.isEmpty())
                line += QLatin1Char(' ');
            line += word;
        } else {
            lines << line;
            line = word.toString();
        }
    }
    lines << line;
    return lines.join(QLatin1Char('\n'));
}

QString MT940PreParser::textInDetailedText(const QString& detailedText)
{
    const QStringList lines = detailedText.split(QLatin1Char('\n'));
    if (lines.size() <= 2)
        return detailedText;
    QString text;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        text += lines[i] + QLatin1Char(' ');
    return text + QLatin1Char('\n') + lines.last();
}
