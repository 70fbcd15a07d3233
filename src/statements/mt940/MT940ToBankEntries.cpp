#include "statements/mt940/MT940ToBankEntries.h"

#include "foundation/AmountHelpers.h"
#include "foundation/DatabaseServicesProvider.h"
#include "foundation/DateHelpers.h"
#include "foundation/StringExtensions.h"
#include "foundation/ZVNErrorsReporting.h"
#include "statements/mt940/MT940Utilities.h"

#include <QDir>
#include <QFileInfo>
#include <unordered_set>

namespace {

const char* const parseContext = "-[MT940ToBankEntries parseMT940String:]";

bool toEntriesIsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

QDateTime dateAfterBalanceTag(const QString& text, QLatin1String first, QLatin1String second)
{
    qsizetype at = text.indexOf(first);
    if (at < 0)
        at = text.indexOf(second);
    if (at < 0 || text.size() < at + 12)
        return QDateTime();
    return MT940Utilities::dateIn61DateString(QStringView(text).mid(at + 6, 6));
}

// A balance value (mark, yyMMdd, currency, amount): the signed amount, nullopt when malformed. Without a
// decimal comma (not valid MT940) the digits are read as a whole amount.
std::optional<Decimal> balanceInValue(QStringView value)
{
    if (value.size() < 11 || (value[0] != QLatin1Char('C') && value[0] != QLatin1Char('D')))
        return std::nullopt;
    const QStringView amountText = value.mid(10);
    qsizetype end = 0;
    while (end < amountText.size() && toEntriesIsDigit(amountText[end]))
        ++end;
    std::optional<Decimal> amount;
    if (end < amountText.size() && amountText[end] == QLatin1Char(',')) {
        const qsizetype comma = end++;
        while (end < amountText.size() && end < comma + 3 && toEntriesIsDigit(amountText[end]))
            ++end;
        amount = MT940Utilities::mt940Amount(amountText.left(end));
    } else if (end > 0) {
        // Without a decimal comma (not valid MT940) the digits are read as a whole amount.
        amount = MT940Utilities::mt940Amount(amountText.left(end).toString() + QLatin1Char(','));
    }
    if (!amount)
        return std::nullopt;
    return value[0] == QLatin1Char('D') ? amount->negated() : *amount;
}

} // namespace

bool isMT940LineEnd(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

QStringList nonEmptyLinesInString(const QString& text)
{
    QStringList lines;
    for (const QString& line : linesInString(text))
        if (!line.isEmpty())
            lines << line;
    return lines;
}

MT940ToBankEntries::MT940ToBankEntries(const QString& path, const QString& language, const QString& className)
    : toParsePath_(path), fileName_(QFileInfo(path).fileName()), language_(language), className_(className)
{}

MT940ToBankEntries::MT940ToBankEntries(const QString& mt940, const QString& fileName, int)
    : fileName_(fileName), mt940_(mt940), className_(QStringLiteral("MT940ToBankEntries"))
{}

QString MT940ToBankEntries::stringToParseAtPath(const QString& path)
{
    return MT940Utilities::stringToParseAtPath(path);
}

bool MT940ToBankEntries::fileHasEntries(const QString& text)
{
    return text.size() >= 5 && text.contains(QLatin1String(":61:"));
}

QDateTime MT940ToBankEntries::openingDateInMT940(const QString& text)
{
    return dateAfterBalanceTag(text, QLatin1String(":60F:"), QLatin1String(":60M:"));
}

QDateTime MT940ToBankEntries::closingDateInMT940(const QString& text)
{
    return dateAfterBalanceTag(text, QLatin1String(":62F:"), QLatin1String(":62M:"));
}

QString MT940ToBankEntries::accountInMT940(const QString& text)
{
    const qsizetype tag = text.indexOf(QLatin1String(":25:"));
    if (tag < 0)
        return QString();
    const qsizetype end = text.indexOf(QLatin1String(":28C:"), tag);
    if (end < 0)
        return QString();
    return QStringView(text).mid(tag + 4, end - tag - 4).trimmed().toString();
}

QStringList MT940ToBankEntries::mt940MessagesInMT940String(const QString& text)
{
    if (numberOfOccurencesOfString(text, QStringLiteral(":28C:")) == 1)
        return {text};
    const qsizetype first = text.indexOf(QLatin1String("{1:"));
    if (first < 0) {
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            QStringLiteral("Zolvan: error parsing MT940, the file seems to be misformed"),
            "+[MT940ToBankEntries mt940MessagesInMT940String:]");
        return {};
    }
    QStringList messages;
    qsizetype at = first;
    while (at >= 0) {
        const qsizetype next = text.indexOf(QLatin1String("{1:"), at + 3);
        messages << text.mid(at, next < 0 ? -1 : next - at);
        at = next;
    }
    return messages;
}

QList<MT940ToBankEntries::MessageFile> MT940ToBankEntries::mt940FilesInFileAtPath(const QString& path)
{
    QList<MessageFile> files;
    const QFileInfo info(path);
    const QString text = MT940Utilities::stringToParseAtPath(path);
    const QStringList messages = mt940MessagesInMT940String(text);
    const QString name = info.fileName();
    // A name too short for its two dates: the messages are named by their own dates, or by their number.
    const QString fileTo = name.size() >= 16 ? name.left(8) : QString();
    const QString fileFrom = name.size() >= 16 ? name.mid(8, 8) : QString();
    auto stamp = [](const QDateTime& date) {
        const QDate day = date.date();
        return QString::asprintf("%04d%02d%02d", day.year(), day.month(), day.day());
    };
    for (qsizetype i = 0; i < messages.size(); ++i) {
        const QString& message = messages[i];
        QString from = i == 0 ? fileFrom : QString();
        if (from.isEmpty()) {
            const QDateTime opening = openingDateInMT940(message);
            from = opening.isValid() ? stamp(opening) : QString::asprintf("%08lld", qlonglong(i));
        }
        QString to = i + 1 == messages.size() ? fileTo : QString();
        if (to.isEmpty()) {
            const QDateTime closing = closingDateInMT940(message);
            to = closing.isValid() ? stamp(dateByAddingDays(1, closing))
                                   : QString::asprintf("%08lld", qlonglong(i));
        }
        // Only digits reach the name: a file name cannot leave the folder.
        const auto digitsOnly = [](const QString& s) {
            return std::all_of(s.begin(), s.end(), toEntriesIsDigit);
        };
        if (!digitsOnly(to) || !digitsOnly(from)) {
            to = QString::asprintf("%08lld", qlonglong(i));
            from = to;
        }
        files.append({message, info.dir().filePath(to + from + QStringLiteral(".STA"))});
    }
    return files;
}

QString MT940ToBankEntries::bank() const
{
    if (toParsePath_.isEmpty())
        return QString();
    return QFileInfo(QFileInfo(toParsePath_).absolutePath()).dir().dirName();
}

bool MT940ToBankEntries::loadText()
{
    if (mt940_.isNull()) {
        if (toParsePath_.isEmpty())
            return false;
        MT940Utilities utilities;
        mt940_ = utilities.fixedStringToParseAtPath(toParsePath_);
    }
    return !mt940_.isNull();
}

bool MT940ToBankEntries::parse()
{
    return loadText() && parseMT940String(mt940_);
}

std::optional<MT940ToBankEntries::Line61> MT940ToBankEntries::inTag61(QStringView text, QString* problem)
{
    auto fail = [&](const QString& why) -> std::optional<Line61> {
        *problem = why;
        return std::nullopt;
    };
    qsizetype amountAt = 0;
    bool debit = false;
    const QString line = text.toString();
    const TextRange mark = debitCreditMarkRange(line, &amountAt, &debit);
    if (mark.location < 0 || text.size() <= 5)
        return fail(QStringLiteral("no debit/credit mark"));
    Line61 result;
    result.dateValue = MT940Utilities::dateIn61DateString(text);
    if (!result.dateValue.isValid())
        return fail(QStringLiteral("malformed value date \"%1\"").arg(text.left(6).toString()));
    const qsizetype comma = text.indexOf(QLatin1Char(','), amountAt);
    if (comma < 0)
        return fail(QStringLiteral("no comma found"));
    if (amountAt < comma && text[amountAt].isLetter())
        ++amountAt; // funds code
    qsizetype end = comma + 1;
    while (end < text.size() && end < comma + 3 && toEntriesIsDigit(text[end]))
        ++end;
    const auto amount = MT940Utilities::mt940Amount(text.mid(amountAt, end - amountAt));
    if (!amount)
        return fail(
            QStringLiteral("malformed amount \"%1\"").arg(text.mid(amountAt, end - amountAt).toString()));
    result.amount = debit ? amount->negated() : *amount;
    result.date = result.dateValue;
    if (mark.location != 6 && text.size() > 9 && !text.mid(6, 4).trimmed().isEmpty()) {
        const QStringView monthDay = text.mid(6, 4);
        bool digits = std::all_of(monthDay.begin(), monthDay.end(), toEntriesIsDigit);
        if (!digits || !QDate(2000, monthDay.left(2).toInt(), monthDay.mid(2).toInt()).isValid())
            return fail(QStringLiteral("malformed booking date \"%1\"").arg(monthDay.toString()));
        const QDateTime booking = MT940Utilities::bookingDateNearValueDate(monthDay, text.left(6));
        if (booking.isValid())
            result.date = booking;
    }
    return result;
}

bool MT940ToBankEntries::parseMT940String(const QString& message)
{
    MT940Tags tags(message);
    if (!tags.parse()) {
        report(QStringLiteral("Error parsing the MT940 file"), parseContext);
        return false;
    }
    const QString opening = !tags.tag60M.isEmpty() ? tags.tag60M : tags.tag60F;
    const QString written = tags.tag25.trimmed();
    const QString iban =
        DatabaseServicesProvider::current().myIBANForAccountWithAnyRepresentation(written, QString());
    const QString account = iban.isEmpty() ? written : iban;
    const QDateTime dateOfExtract = MT940Utilities::dateIn61DateString(QStringView(opening).mid(1));
    const QString currency = opening.mid(7, 3).trimmed();
    const auto openingBalance = balanceInValue(opening);
    if (!openingBalance) {
        report(QStringLiteral(
                   "Error parsing the MT940 file: malformed opening balance \"%1\" at line %2 of its message")
                   .arg(opening)
                   .arg(lineNumberAt(message, message.indexOf(opening))),
               parseContext);
        return false;
    }
    const QString bankCode = bank();
    Decimal balance = *openingBalance;
    // Entries come in the order of the message: their lines are counted on from the one before.
    LineCounter lines(message);
    // Room for the message's entries, growing as appending would: a file of many messages must not
    // move the list once per message.
    const qsizetype needed = bankEntries_.size() + tags.tags6186().size();
    if (bankEntries_.capacity() < needed)
        bankEntries_.reserve(std::max(needed, 2 * bankEntries_.capacity()));
    for (const MT940Tags::Entry& item : tags.tags6186()) {
        QString problem;
        const auto line = inTag61(item.tag61, &problem);
        if (!line) {
            report(QStringLiteral("Zolvan error: error parsing the MT940 file: the entry at line %1 of its "
                                  "message is refused: %2")
                       .arg(lines.lineAt(item.offset))
                       .arg(problem),
                   parseContext);
            continue;
        }
        balance = balance + line->amount;
        BankEntryRecord entry;
        entry.creationDate = line->dateValue;
        entry.preserveLineBreaks = true;
        entry.amount = line->amount;
        entry.date = line->date;
        entry.dateValue = line->dateValue;
        entry.dateOfExtract = dateOfExtract;
        // The field is decoded once for both texts.
        entry.detailedText = textInTag86(item.tag86);
        entry.text = textInTag61Tag86(item.tag61, item.tag86, &entry.detailedText);
        entry.balance = balance;
        entry.currency = currency;
        entry.account = account;
        entry.fileName = fileName_;
        entry.bank = bankCode;
        if (!seen_.insert(entry.hash() * 1099511628211ull ^ entry.simpleHash()).second)
            repeated_ = true;
        bankEntries_.append(std::move(entry));
    }
    const QString closingValue = !tags.tag62M.isEmpty() ? tags.tag62M : tags.tag62F;
    const auto closing = balanceInValue(closingValue);
    if (!closing || !(*closing == balance))
        noteWrongBalance(written, tags.tag28C, balance, closing, parseContext);
    if (repeated_ && !markAtEnd_)
        fixDuplicatedBankEntriesInFile();
    return true;
}

qsizetype MT940ToBankEntries::transactionTypeIndexInTag61(QStringView tag61)
{
    // Value date, an optional booking date, the mark, an optional funds code letter, the amount; the
    // type follows. Only there does an "S" mean a SWIFT transfer: references and texts hold letters too.
    qsizetype at = 6;
    if (tag61.size() < at)
        return -1;
    const auto digitAt = [&tag61](qsizetype i) { return i < tag61.size() && toEntriesIsDigit(tag61[i]); };
    const QStringView bookingDate = tag61.mid(6, 4);
    if ((digitAt(6) && digitAt(7) && digitAt(8) && digitAt(9)) || bookingDate == QLatin1String("    "))
        at = 10;
    const QStringView mark = tag61.mid(at, 2);
    if (mark == QLatin1String("RC") || mark == QLatin1String("RD"))
        at += 2;
    else if (mark.startsWith(QLatin1Char('C')) || mark.startsWith(QLatin1Char('D')))
        at += 1;
    else
        return -1;
    if (at < tag61.size() && !toEntriesIsDigit(tag61[at]) && tag61[at] != QLatin1Char(','))
        ++at; // funds code
    const qsizetype amountAt = at;
    while (at < tag61.size() && (toEntriesIsDigit(tag61[at]) || tag61[at] == QLatin1Char(',')))
        ++at;
    if (at == amountAt || at >= tag61.size())
        return -1;
    return at;
}

QString MT940ToBankEntries::textInTag61Tag86(const QString& tag61, const QString& tag86)
{
    return textInTag61Tag86(tag61, tag86, nullptr);
}

QString MT940ToBankEntries::textInTag61Tag86(const QString& tag61, const QString& tag86,
                                             const QString* decoded86)
{
    const qsizetype code = transactionTypeIndexInTag61(tag61);
    if (code >= 0 && tag61[code] == QLatin1Char('S'))
        return tag61.mid(code).trimmed().replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (!tag86.isEmpty())
        return decoded86 ? firstTwoLinesInText(*decoded86) : firstTwoLinesInTag86(tag86);
    if (tag61.contains(QLatin1String("NONREF")))
        return QStringLiteral("???");
    const QStringList lines = nonEmptyLinesInString(tag61).mid(1);
    if (lines.isEmpty())
        return QStringLiteral("???");
    return lines.join(QLatin1Char(' '));
}

QString MT940ToBankEntries::textInTag86(const QString& tag86)
{
    Q_UNUSED(tag86);
    return QString(QLatin1String(""));
}

QString MT940ToBankEntries::firstLineInTag86(const QString& tag86)
{
    const QStringList lines = nonEmptyLinesInString(textInTag86(tag86));
    return lines.isEmpty() ? QStringLiteral("???") : lines.first();
}

QString MT940ToBankEntries::firstTwoLinesInTag86(const QString& tag86)
{
    return firstTwoLinesInText(textInTag86(tag86));
}

QString MT940ToBankEntries::firstTwoLinesInText(const QString& text)
{
    // Only the first three non-empty lines matter: a long text is not cut into all of its lines.
    QStringView lines[3];
    int found = 0;
    for (qsizetype at = 0; found < 3 && at <= text.size();) {
        qsizetype end = at;
        while (end < text.size() && !isMT940LineEnd(text[end]))
            ++end;
        if (end > at)
            lines[found++] = QStringView(text).mid(at, end - at);
        at = end + 1;
    }
    if (found == 0)
        return QStringLiteral("???");
    if (found <= 2)
        return lines[0].toString();
    QString result;
    result.reserve(lines[0].size() + 1 + lines[1].size());
    result += lines[0];
    result += QLatin1Char('\n');
    result += lines[1];
    return result;
}
