/*
 * Builds, compares, converts and archives single bank bookings. The booking data sits in record_,
 * while the identifier, version, old file path and two cached values (line count, derived bank)
 * are kept beside it. New entries come from the two factory functions, which assign an identifier,
 * wrap the detailed text and bring the bank code up to date; entries from a store come through
 * initWithCoder, which does the same work with per-thread caches because stores are large. Older
 * entries are then raised to the current version by updateBankEntryWithData. The wrap depends on
 * preserveLineBreaks, so on every path that flag has to be in place before the detailed text is
 * set.
 */
#include "database/ZVNBankEntry.h"

#include "binder/ZVNData.h"
#include "foundation/DataTreePaths.h"
#include "foundation/ZVNErrorsReporting.h"
#include "model/MyAccount.h"
#include "platform/DateFormat.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "rules/AccountRules.h"
#include "rules/ZVNClearingsManager.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <algorithm>
#include <atomic>

namespace {

// The part of every identifier that tells this run from all others: the counter restarts at each launch,
// so the counter alone would repeat identifiers of earlier runs made with the same date.
const QString& bankEntryRunToken()
{
    // A local static is initialised once, even when several threads arrive together, so all
    // identifiers of a run share one token.
    static const QString token = [] {
        const quint64 value = QRandomGenerator::system()->generate64();
        // The mask keeps 48 bits, which is at most 12 hex digits, and the padding makes it exactly
        // 12: the value 0xabc becomes "000000000abc". The token therefore has a fixed length at
        // the end of each identifier.
        return QString::number(value & 0xFFFFFFFFFFFFull, 16).rightJustified(12, QLatin1Char('0'));
    }();
    return token;
}

// One counter for the whole process; it is atomic so that entries made on different threads never
// draw the same number.
std::atomic<quint64>& bankEntryCounter()
{
    static std::atomic<quint64> counter{0};
    return counter;
}

// Three-way comparison in which a missing date sorts before a present one and two missing dates
// are equal.
int bankEntryCompareDates(const QDateTime& a, const QDateTime& b)
{
    const bool hasA = a.isValid();
    const bool hasB = b.isValid();
    // With only a valid this gives 1 - 0 = 1, with only b valid -1, and with neither 0.
    if (!hasA || !hasB)
        return int(hasA) - int(hasB);
    return a < b ? -1 : (b < a ? 1 : 0);
}

// An absent value equals only another absent value; it is not the same as zero.
bool bankEntrySameDecimal(const std::optional<Decimal>& a, const std::optional<Decimal>& b)
{
    if (!a || !b)
        return !a && !b;
    return *a == *b;
}

// The account as an IBAN can be compared: the IBAN when the entry has one, else the account, upper-case
// and without blanks.
QString bankEntryComparableAccount(const BankEntryRecord& record)
{
    const QString& account = record.iban.isEmpty() ? record.account : record.iban;
    QString compact = account;
    // Only the plain blank is removed, so "ch12 3456" and "CH123456" compare as equal, while other
    // separators stay significant.
    compact.remove(QLatin1Char(' '));
    return compact.toUpper();
}

QString bankEntryTextOrEmpty(const QString& text)
{
    return text.isNull() ? QString() : text;
}

// The moment in UTC, for the archive: local dates of a store share few distinct days, and converting each
// anew asks the C library for the time zone every time.
QDateTime bankEntryUtc(const QDateTime& moment)
{
    // A moment that is not in local time, or is invalid, goes out unchanged. The key below holds
    // only the clock reading, so moments of another time specification must not reach the cache.
    if (!moment.isValid() || moment.timeSpec() != Qt::LocalTime)
        return moment;
    // One cache for each thread, so no lock is needed.
    thread_local QHash<qint64, QDateTime> converted;
    // The clock reading as one number: days times the 86400000 milliseconds of a day, plus the
    // milliseconds since midnight. Building it needs no time zone lookup.
    const qint64 key = moment.date().toJulianDay() * 86400000 + moment.time().msecsSinceStartOfDay();
    if (const auto found = converted.constFind(key); found != converted.constEnd())
        return *found;
    // Keeps the cache bounded. It is emptied as a whole, which costs only new conversions.
    if (converted.size() > 100000)
        converted.clear();
    const QDateTime utc = moment.toUTC();
    converted.insert(key, utc);
    return utc;
}

// Wrapping a detailed text: line breaks count as blanks; the words are the pieces between single blanks
// (empty ones included); a line gathers words while they fit 39 characters and the last word always ends
// the last line. A line that does not start with an empty word is one stretch of the text, so the result
// is made of stretches, line breaks and one blank, handed to a sink that either writes them or checks
// that the text already reads so.
bool bankEntryIsBreak(char16_t c)
{
    return c == u'\r' || c == u'\n';
}

// Each break character becomes its own blank, so "a\r\nb" reads as "a", an empty word and "b".
char16_t bankEntryFlat(char16_t c)
{
    return bankEntryIsBreak(c) ? u' ' : c;
}

// The sink that writes the wrapped text. It only points at the source characters, so the source
// text must outlive it.
struct BankEntryWrapOutput
{
    const char16_t* text;
    QString result;
    bool isEmpty() const { return result.isEmpty(); }
    void put(char16_t c) { result += QChar(c); }
    void stretch(qsizetype start, qsizetype size)
    {
        // Only the part just appended is flattened; the line breaks that put() wrote earlier must
        // survive.
        const qsizetype from = result.size();
        result.append(reinterpret_cast<const QChar*>(text + start), size);
        char16_t* d = reinterpret_cast<char16_t*>(result.data());
        for (qsizetype i = from; i < result.size(); ++i)
            d[i] = bankEntryFlat(d[i]);
    }
};

// The sink that compares instead of writing: pos is the length the wrapped text would have so far,
// and same tells whether the source matched up to there. It allocates nothing.
struct BankEntryWrapCheck
{
    const char16_t* text;
    qsizetype size;
    qsizetype pos = 0;
    bool same = true;
    bool isEmpty() const { return pos == 0; }
    void put(char16_t c)
    {
        // The bound is tested before the character is read, since a wrapped text can be longer
        // than its source.
        same = same && pos < size && text[pos] == c;
        ++pos;
    }
    void stretch(qsizetype start, qsizetype count)
    {
        // Established before either loop below, which read up to count characters from pos without
        // a further bound test.
        same = same && pos + count <= size;
        if (same && pos == start) {
            // A text already wrapped is checked against itself: it reads the same unless a break lies in
            // the stretch (where the wrap writes a blank).
            for (qsizetype i = start; i < start + count; ++i) {
                if (bankEntryIsBreak(text[i])) {
                    same = false;
                    break;
                }
            }
        } else {
            // Here the output has shifted against the source, so each character is compared with
            // what the writing sink would have put in its place.
            for (qsizetype i = 0; i < count && same; ++i)
                same = text[pos + i] == bankEntryFlat(text[start + i]);
        }
        // Moves on even after a mismatch, so that isEmpty() answers as the writing sink would and
        // both runs of the wrap take the same branches.
        pos += count;
    }
};

// Walks the text once, holding the current line as a start and a length in the source. A line is
// handed to the sink only when a word does not fit or the text ends, so the sink gets whole
// stretches and not single words.
template <typename Sink> void bankEntryWrap(const char16_t* text, qsizetype size, Sink& sink)
{
    // Up to 40 characters stay on one line, with their breaks turned into blanks. An empty text
    // also ends here.
    if (size < 41) {
        sink.stretch(0, size);
        return;
    }
    qsizetype lineStart = 0;
    qsizetype lineSize = 0;
    for (qsizetype start = 0;;) {
        qsizetype end = start;
        while (end < size && bankEntryFlat(text[end]) != u' ')
            ++end;
        const bool last = end == size;
        const qsizetype wordSize = end - start;
        // The sum leaves out the blank that joins the word to the line, so a line can reach 40
        // characters: 30 in the line plus a word of 9 passes with 39, and the line then measures
        // 30 + 1 + 9 = 40.
        if (wordSize + lineSize <= 39 && !last) {
            // While the line is still empty its start moves along with the words, which drops
            // empty words, and so surplus blanks, at the start of a line.
            if (lineSize == 0) {
                lineStart = start;
                lineSize = wordSize;
            } else {
                lineSize += 1 + wordSize;
            }
        } else {
            // The sink is still empty when the very first word is longer than 39 characters, as no
            // line came before it; without this test the text would begin with an empty line.
            if (!sink.isEmpty())
                sink.put(u'\n');
            sink.stretch(lineStart, lineSize);
            // The last word joins the line whatever its length: a line of 40 and a last word of 20
            // make a last line of 61 characters.
            if (last) {
                sink.put(u' ');
                sink.stretch(start, wordSize);
                return;
            }
            // The word that did not fit opens the next line. It is never cut, so a long word makes
            // a long line.
            lineStart = start;
            lineSize = wordSize;
        }
        // Steps over the blank. When the text ends in a blank, start now equals size, and the next
        // round finds an empty last word and finishes.
        start = end + 1;
    }
}

// What a text read from the store's file is made into, kept for the next entry whose text lies in the same
// buffer (the archive reader decodes each stored text once and hands every entry that text). The text is
// held here, so a text in the same buffer is that text: a shared buffer is never written to.
struct BankEntryTextMade
{
    QString text;
    QString made;
    // True when the string has a counted buffer of its own. Null strings, literals and strings
    // over raw data have none; holding a copy of those would not keep their memory from being
    // reused, so they must not go through of().
    static bool isHeld(const QString& text) { return text.data_ptr().isMutable(); }
    // The function passed as make is not part of what is remembered, so one holder must always be
    // used with the same function.
    const QString& of(const QString& value, QString (*make)(const QString&))
    {
        // Compares the address and the length, not the characters. The address is enough because
        // the copy in text keeps the buffer alive, so no other text can take its place.
        if (value.constData() != text.constData() || value.size() != text.size()) {
            made = make(value);
            text = value;
        }
        return made;
    }
};

// The current code of a bank code read from the store's file; retired codes are few, stored codes fewer.
QString bankEntryCurrentBankCodeRead(const QString& code)
{
    // Remembers a single code, which pays off when entries with the same decoded code follow one
    // another.
    thread_local BankEntryTextMade last;
    return BankEntryTextMade::isHeld(code) ? last.of(code, &currentBankCode) : currentBankCode(code);
}

} // namespace

ZVNBankEntry::ZVNBankEntry() = default;

QString ZVNBankEntry::uniqueIdentifierForDate(const QDateTime& date)
{
    // The number alone separates identifiers within a run, so entries with the same date, or with
    // none, still differ. The first number is 1.
    const quint64 number = ++bankEntryCounter();
    const QString stamp = DateFormat::format(date.isValid() ? date : QDateTime::currentDateTime(),
                                             QStringLiteral("yyyyMMddHHmmss"));
    // Fourteen digits of date and time, the number padded to six digits and the token: the first
    // entry of a run gets "000001" in the middle. From 1000000 on the number is not cut, and the
    // identifier grows by a digit.
    return stamp + QString::number(number).rightJustified(6, QLatin1Char('0')) + bankEntryRunToken();
}

// The date goes only into the identifier; the booking date in record_ stays unset.
std::shared_ptr<ZVNBankEntry> ZVNBankEntry::bankEntryWithDate(const QDateTime& date)
{
    auto entry = std::make_shared<ZVNBankEntry>();
    entry->uID_ = uniqueIdentifierForDate(date);
    entry->version_ = currentVersion;
    return entry;
}

std::shared_ptr<ZVNBankEntry> ZVNBankEntry::bankEntryWithRecord(BankEntryRecord record)
{
    auto entry = bankEntryWithDate(record.creationDate);
    // Taken out before the record is moved, so that the text enters the entry only through
    // setDetailedText, which wraps it.
    const QString detailedText = std::move(record.detailedText);
    entry->record_ = std::move(record);
    // Must follow the move of the record, because setDetailedText reads preserveLineBreaks from
    // record_.
    entry->setDetailedText(detailedText);
    // Assigned directly and not through setBank, so an entry without a bank does not set off the
    // "Bank is nil" check here.
    entry->record_.bank = currentBankCode(entry->record_.bank);
    return entry;
}

void ZVNBankEntry::setDetailedText(const QString& value)
{
    // A null text stays null, which isEqual and the archive tell apart from an empty one. The flag
    // is read at this moment.
    record_.detailedText = record_.preserveLineBreaks || value.isNull() ? value : splittedDetailedText(value);
    numberOfTextLines_ = -1; // a new text is counted again
}

void ZVNBankEntry::setDetailedTextRead(const QString& value)
{
    // A store's file holds the entries of one detailed text side by side (a standing order's, month after
    // month), and the archive reader hands them one decoded text: its wrap is checked once per run of them.
    thread_local BankEntryTextMade last;
    // A text that keeps its breaks needs no wrap, and one without its own buffer, such as a null
    // text, cannot be remembered; both take the ordinary way.
    if (record_.preserveLineBreaks || !BankEntryTextMade::isHeld(value)) {
        setDetailedText(value);
        return;
    }
    // For a run of entries with the same decoded text they all end up sharing one wrapped string
    // too.
    record_.detailedText = last.of(value, &ZVNBankEntry::splittedDetailedText);
    numberOfTextLines_ = -1;
}

QString ZVNBankEntry::splittedDetailedText(const QString& text)
{
    // Texts read back from the store are wrapped already: checked in one pass, they are kept as they are.
    const auto* units = reinterpret_cast<const char16_t*>(text.constData());
    BankEntryWrapCheck check{units, text.size()};
    bankEntryWrap(units, text.size(), check);
    // Matching characters are not enough: the wrap must also have used up the whole text. The
    // answer then shares the buffer of the argument instead of copying it.
    if (check.same && check.pos == text.size())
        return text;
    BankEntryWrapOutput output{units, {}};
    // One more than the source covers the longest result: a single word of 50 characters comes out
    // after an empty line stretch and a blank, which makes 51.
    output.result.reserve(text.size() + 1);
    bankEntryWrap(units, text.size(), output);
    return output.result;
}

// --- Bank ----------------------------------------------------------------------------------------------

QString ZVNBankEntry::bank() const
{
    // A bank that was set wins even when it is empty; only a null one is derived from the IBAN.
    if (!record_.bank.isNull())
        return record_.bank;
    if (derivedBankKnown_)
        return derivedBank_;
    // Set before the search, so that a search without result is remembered as well and not
    // repeated on each call.
    derivedBankKnown_ = true;
    QString iban;
    // An account that is itself a Swiss IBAN goes before the iban field.
    if (isSwissIBAN(record_.account))
        iban = record_.account;
    else if (!record_.iban.isEmpty())
        iban = record_.iban;
    derivedBank_ = iban.isEmpty()
                       ? QString()
                       : ZVNClearingsManager::sharedClearingsManager().bankNameShortForIbanAsDirectory(iban);
    // No result is always null, never merely empty, so that callers which test for null leave the
    // bank out.
    if (derivedBank_.isEmpty())
        derivedBank_ = QString();
    return derivedBank_;
}

void ZVNBankEntry::setBank(const QString& value)
{
    record_.bank = value.isNull() ? QString() : currentBankCode(value);
    // Forgets the derived bank in either case, so a null bank is derived anew at the next call of
    // bank().
    derivedBankKnown_ = false;
    if (!value.isNull())
        return;
    // The bank is already cleared at this point; what follows only decides whether that is
    // reported. Nothing is reported when the Downloads tree has a match for the IBAN, or for the
    // account if there is no IBAN.
    const QString folderName = record_.iban.isEmpty() ? record_.account : record_.iban;
    // Without a database there is no Downloads tree to look in.
    if (!folderName.isEmpty() && QFileInfo(downloadsFolderPath()).isDir() &&
        !downloadsFolderContainingFile(folderName).isNull())
        return;
    ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(QStringLiteral("Bank is nil"),
                                                                              "-[ZVNBankEntry setBank:]");
}

// --- Derived values --------------------------------------------------------------------------------------

qint64 ZVNBankEntry::numberOfTextLines() const
{
    // A negative count means not counted yet. Two line breaks give 3, and an empty text counts as
    // one line.
    if (numberOfTextLines_ < 0)
        numberOfTextLines_ = record_.detailedText.count(QLatin1Char('\n')) + 1;
    return numberOfTextLines_;
}

QString ZVNBankEntry::bankEntryYear() const
{
    // An entry without a date counts as one of today, here and in the month and quarter below, so
    // its answer changes with the calendar.
    const QDate day = record_.date.isValid() ? record_.date.date() : QDate::currentDate();
    return QString::number(day.year());
}

QString ZVNBankEntry::bankEntryMonth() const
{
    const QDate day = record_.date.isValid() ? record_.date.date() : QDate::currentDate();
    return QString::number(day.month());
}

QString ZVNBankEntry::bankEntryQuarter() const
{
    const QDate day = record_.date.isValid() ? record_.date.date() : QDate::currentDate();
    // Whole-number division groups the months by three: August gives (8 - 1) / 3 + 1 = 3, so "Q3".
    return QStringLiteral("Q%1").arg((day.month() - 1) / 3 + 1);
}

bool ZVNBankEntry::isAmountNegative() const
{
    // A missing amount is not negative, and neither is zero.
    return record_.amount && *record_.amount < Decimal::zero();
}

bool ZVNBankEntry::isBalanceNegative() const
{
    return record_.balance && *record_.balance < Decimal::zero();
}

// Puts together the downloads folder of the account and the stored name. Null means that no path
// can be formed; whether the file exists is left to hasFileOnDisk.
QString ZVNBankEntry::filePath() const
{
    const QString& name = record_.fileName;
    if (name.isEmpty() || QDir::isAbsolutePath(name))
        return QString();
    // A name read from a file stays inside its account folder.
    const QStringList parts = name.split(QLatin1Char('/'));
    // A subfolder is allowed, as in "2024/a.pdf", but "../a.pdf" and "a//b.pdf" give no path at
    // all.
    for (const QString& part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return QString();
    }
    const QString account = record_.iban.isEmpty() ? record_.account : record_.iban;
    if (account.isEmpty())
        return QString();
    QString bankCode = bank();
    // The bank can also be known from the account's folder when neither the record nor the IBAN
    // gives one.
    if (bankCode.isEmpty())
        bankCode = bankShortForIBANFolder(accountFolderNameForAccount(account));
    if (bankCode.isEmpty())
        return QString();
    const QString folder = accountDownloadsFolderPath(bankCode, account);
    if (folder.isNull())
        return QString();
    return folder + QLatin1Char('/') + name;
}

bool ZVNBankEntry::hasFileOnDisk() const
{
    const QString path = filePath();
    return !path.isNull() && QFileInfo::exists(path);
}

QVariantMap ZVNBankEntry::plistRepresentation() const
{
    QVariantMap map;
    // Null texts are left out of the map, while empty ones are kept.
    const auto put = [&map](const char* key, const QString& value) {
        if (!value.isNull())
            map.insert(QString::fromLatin1(key), value);
    };
    put("uID", uID_);
    put("detailedText", record_.detailedText);
    put("filePath", filePath());
    put("msgId", record_.msgId);
    put("endToEndId", record_.endToEndId);
    put("dateString", dateString());
    return map;
}

QString ZVNBankEntry::description() const
{
    const auto decimal = [](const std::optional<Decimal>& value) {
        return value ? value->toString() : QString();
    };
    const auto date = [](const QDateTime& value) {
        return value.isValid() ? value.toString(Qt::ISODate) : QString();
    };
    const auto orNull = [](const QString& value) {
        return value.isNull() ? QStringLiteral("(null)") : value;
    };
    // The first call of arg fills %1 to %9 and the second %10 to %13, so a new field has to be
    // placed in the template and in the right list together.
    return QStringLiteral("\nCurrency:      %1\nAmount:        %2\nBalance:       %3\nDate:          %4\n"
                          "DateValue:     %5\nText:          %6\nDetailed text: %7\nAccount:       %8\n"
                          "IBAN:          %9\nBank:          %10\nDuplicated:    %11\nAcctSvcrRef:   %12\n"
                          "NtryRef:       %13")
        .arg(record_.currency, decimal(record_.amount), decimal(record_.balance), date(record_.date),
             date(record_.dateValue), record_.text, record_.detailedText, record_.account,
             orNull(record_.iban))
        .arg(bank(), record_.duplicated ? QString::number(*record_.duplicated) : QString(),
             orNull(record_.acctSvcrRef), orNull(record_.ntryRef));
}

// Looks up a value by its name. An empty QVariant stands both for a value the entry lacks and for
// an unknown key, so a caller cannot tell the two apart.
QVariant ZVNBankEntry::valueForKey(const QString& key) const
{
    const auto text = [](const QString& value) { return value.isNull() ? QVariant() : QVariant(value); };
    const auto decimal = [](const std::optional<Decimal>& value) {
        return value ? QVariant::fromValue(*value) : QVariant();
    };
    const auto date = [](const QDateTime& value) { return value.isValid() ? QVariant(value) : QVariant(); };
    if (key == QLatin1String("amount"))
        return decimal(record_.amount);
    if (key == QLatin1String("balance"))
        return decimal(record_.balance);
    if (key == QLatin1String("currency"))
        return text(record_.currency);
    if (key == QLatin1String("date"))
        return date(record_.date);
    if (key == QLatin1String("dateValue"))
        return date(record_.dateValue);
    if (key == QLatin1String("dateOfUpdate"))
        return date(record_.dateOfUpdate);
    if (key == QLatin1String("dateOfExtract"))
        return date(record_.dateOfExtract);
    if (key == QLatin1String("dateString"))
        return text(dateString());
    if (key == QLatin1String("dateValueString"))
        return text(dateValueString());
    if (key == QLatin1String("account"))
        return text(record_.account);
    if (key == QLatin1String("iban"))
        return text(record_.iban);
    if (key == QLatin1String("uID"))
        return text(uID_);
    // Year, month and quarter always have a value, since an undated entry falls back to today.
    if (key == QLatin1String("bankEntryQuarter"))
        return bankEntryQuarter();
    if (key == QLatin1String("bankEntryYear"))
        return bankEntryYear();
    if (key == QLatin1String("bankEntryMonth"))
        return bankEntryMonth();
    if (key == QLatin1String("fileName"))
        return text(record_.fileName);
    if (key == QLatin1String("file"))
        return text(file_);
    if (key == QLatin1String("text"))
        return text(record_.text);
    if (key == QLatin1String("detailedText"))
        return text(record_.detailedText);
    if (key == QLatin1String("bank"))
        return text(bank());
    if (key == QLatin1String("eDocumentName"))
        return text(eDocumentName_);
    if (key == QLatin1String("msgId"))
        return text(record_.msgId);
    if (key == QLatin1String("pmtInfId"))
        return text(record_.pmtInfId);
    if (key == QLatin1String("endToEndId"))
        return text(record_.endToEndId);
    if (key == QLatin1String("attachementName"))
        return text(record_.attachementName);
    if (key == QLatin1String("ntryRef"))
        return text(record_.ntryRef);
    if (key == QLatin1String("acctSvcrRef"))
        return text(record_.acctSvcrRef);
    if (key == QLatin1String("flag"))
        return flag_;
    if (key == QLatin1String("preserveLineBreaks"))
        return record_.preserveLineBreaks;
    if (key == QLatin1String("numberOfTextLines"))
        return numberOfTextLines();
    if (key == QLatin1String("version"))
        return version_;
    if (key == QLatin1String("duplicated"))
        return record_.duplicated ? QVariant(*record_.duplicated) : QVariant();
    return QVariant();
}

// --- Identity and order ----------------------------------------------------------------------------------

bool ZVNBankEntry::isEqual(const ZVNBankEntry& other) const
{
    if (this == &other)
        return true;
    if (typeid(*this) != typeid(other))
        return false;
    const BankEntryRecord& a = record_;
    const BankEntryRecord& b = other.record_;
    // The amount and both dates must agree in each case below; the rest of the comparison depends
    // on which of the two entries carries an acctSvcrRef.
    if (!bankEntrySameDecimal(a.amount, b.amount) || dateString() != other.dateString() ||
        dateValueString() != other.dateValueString())
        return false;
    const bool isoA = !a.acctSvcrRef.isNull();
    const bool isoB = !b.acctSvcrRef.isNull();
    // Both have a reference, so the balance and the short text do not matter. Qt treats null and
    // empty strings as equal, hence the separate isNull comparison.
    if (isoA && isoB)
        return a.acctSvcrRef == b.acctSvcrRef && a.account == b.account &&
               bankEntryTextOrEmpty(a.detailedText) == bankEntryTextOrEmpty(b.detailedText) &&
               a.detailedText.isNull() == b.detailedText.isNull();
    // Neither has a reference, so all the descriptive fields decide. An absent duplicated value
    // differs from a stored 0.
    if (!isoA && !isoB)
        return a.account == b.account && a.text == b.text && a.text.isNull() == b.text.isNull() &&
               bankEntrySameDecimal(a.balance, b.balance) && a.currency == b.currency &&
               a.duplicated == b.duplicated && bank() == other.bank();
    // The same booking downloaded once as camt.053 and once in another format.
    if (!a.balance || !b.balance)
        return false;
    // Only one side has a reference, so the texts are not compared. The balance must be present on
    // both sides and takes their place, and the account is compared in its compact form.
    const QString accountA = bankEntryComparableAccount(a);
    return !accountA.isEmpty() && accountA == bankEntryComparableAccount(b) && *a.balance == *b.balance &&
           a.currency == b.currency;
}

quint64 ZVNBankEntry::storeKey() const
{
    // Only the amount and the two days go into the key, not the references, texts or balance,
    // which isEqual weighs differently from case to case. Entries that differ can share a key, so
    // a match still has to be confirmed with isEqual.
    const quint64 amountHash = record_.amount ? quint64(record_.amount->hash()) : 0;
    const QDate day = record_.date.isValid() ? record_.date.date() : QDate();
    const QDate valueDay = record_.dateValue.isValid() ? record_.dateValue.date() : QDate();
    // The two days have different multipliers. With a common one, equal booking and value days
    // would cancel out in the exclusive or and drop from the key. Overflow simply wraps, as the
    // arithmetic is unsigned.
    return amountHash * 1099511628211ull ^ quint64(day.toJulianDay()) * 0x9E3779B97F4A7C15ull ^
           quint64(valueDay.toJulianDay()) * 0xC2B2AE3D27D4EB4Full;
}

int ZVNBankEntry::compareForDate(const ZVNBankEntry& other) const
{
    return bankEntryCompareDates(record_.date, other.record_.date);
}

int ZVNBankEntry::compareForDateValue(const ZVNBankEntry& other) const
{
    return bankEntryCompareDates(record_.dateValue, other.record_.dateValue);
}

int ZVNBankEntry::compareForDateOfExtract(const ZVNBankEntry& other) const
{
    return bankEntryCompareDates(record_.dateOfExtract, other.record_.dateOfExtract);
}

int ZVNBankEntry::compare(const ZVNBankEntry& other) const
{
    // Booking date, value date and extract date are tried in turn, and the first difference
    // decides.
    if (const int order = compareForDate(other))
        return order;
    if (const int order = compareForDateValue(other))
        return order;
    if (const int order = compareForDateOfExtract(other))
        return order;
    // The identifier settles ties, so the order of entries does not depend on how they were
    // arranged before sorting.
    return uID_.compare(other.uID_);
}

void ZVNBankEntry::updateBankEntryWithData(const ZVNData& data)
{
    // Entries of version 2 or higher are left alone. A record stored without a version is read as
    // 0 and so is converted.
    if (version_ > 1)
        return;
    const QString account = record_.iban.isEmpty() ? record_.account : record_.iban;
    const auto myAccount = data.myAccountWithAnyAccountRepresentation(account);
    const QString bankCode = myAccount ? myAccount->myBank() : QString();
    // Of the old path only the last part is kept; filePath() adds the folder again from the bank
    // and the account.
    const QFileInfo path(file_);
    QString name = path.fileName();
    // For this bank the name keeps its parent folder: "/x/2024/a.pdf" becomes "2024/a.pdf".
    if (bankCode == QLatin1String("PF") && !name.isEmpty())
        name = QFileInfo(path.path()).fileName() + QLatin1Char('/') + name;
    setFileName(name.isEmpty() ? QString() : name);
    // Without a matching account the bank becomes null, and setBank may then report it.
    setBank(bankCode.isEmpty() ? QString() : bankCode);
    version_ = currentVersion;
}

// --- Keyed archive -----------------------------------------------------------------------------------------

void ZVNBankEntry::encodeWithCoder(KeyedArchiver& coder) const
{
    // A store writes hundreds of thousands of entries: their keys are found by their place in one list,
    // listed in the order they are written.
    static const KeyedArchiver::KeyList keys{QLatin1StringView("duplicated"),
                                             QLatin1StringView("amount"),
                                             QLatin1StringView("currency"),
                                             QLatin1StringView("balance"),
                                             QLatin1StringView("date"),
                                             QLatin1StringView("dateValue"),
                                             QLatin1StringView("dateOfUpdate"),
                                             QLatin1StringView("text"),
                                             QLatin1StringView("detailedText"),
                                             QLatin1StringView("account"),
                                             QLatin1StringView("iban"),
                                             QLatin1StringView("uID"),
                                             QLatin1StringView("file"),
                                             QLatin1StringView("fileName"),
                                             QLatin1StringView("eDocumentName"),
                                             QLatin1StringView("flag"),
                                             QLatin1StringView("version"),
                                             QLatin1StringView("bank"),
                                             QLatin1StringView("preserveLineBreaks"),
                                             QLatin1StringView("attachementName"),
                                             QLatin1StringView("msgId"),
                                             QLatin1StringView("pmtInfId"),
                                             QLatin1StringView("endToEndId"),
                                             QLatin1StringView("ntryRef"),
                                             QLatin1StringView("acctSvcrRef")};
    // Optional values that are absent get no key at all, so reading can tell a missing amount from
    // zero.
    if (record_.duplicated)
        coder.encodeObjectForKey(ArchiveValue(int64_t(*record_.duplicated)), keys[0]);
    if (record_.amount)
        coder.encodeDecimalForKey(*record_.amount, keys[1]);
    coder.encodeStringForKey(record_.currency, keys[2]);
    if (record_.balance)
        coder.encodeDecimalForKey(*record_.balance, keys[3]);
    coder.encodeDateForKey(bankEntryUtc(record_.date), keys[4]);
    coder.encodeDateForKey(bankEntryUtc(record_.dateValue), keys[5]);
    coder.encodeDateForKey(bankEntryUtc(record_.dateOfUpdate), keys[6]);
    // These eight go to keys[7] to keys[14], so this list must keep the order of the key list,
    // from "text" to "eDocumentName".
    const QString* texts[] = {&record_.text, &record_.detailedText, &record_.account, &record_.iban, &uID_,
                              &file_,        &record_.fileName,     &eDocumentName_};
    for (int i = 0; i < 8; ++i)
        coder.encodeStringForKey(*texts[i], keys[7 + i]);
    coder.encodeObjectForKey(ArchiveValue(flag_), keys[15]);
    coder.encodeObjectForKey(ArchiveValue(int64_t(version_)), keys[16]);
    // Writes the bank of the record and not bank(): a derived bank is left out of the file and is
    // looked up again after reading.
    coder.encodeStringForKey(record_.bank, keys[17]);
    coder.encodeObjectForKey(ArchiveValue(record_.preserveLineBreaks), keys[18]);
    // The same pairing by place for the last six, keys[19] to keys[24].
    const QString* references[] = {&record_.attachementName, &record_.msgId,   &record_.pmtInfId,
                                   &record_.endToEndId,      &record_.ntryRef, &record_.acctSvcrRef};
    for (int i = 0; i < 6; ++i)
        coder.encodeStringForKey(*references[i], keys[19 + i]);
}

bool ZVNBankEntry::initWithCoder(KeyedUnarchiver& coder)
{
    // The 25 keys read in one pass over the record's keys: a store holds hundreds of thousands of records,
    // most of which lack some of the keys.
    enum Key {
        // Each name is the index of its value in the array below, so the order must match the key
        // list exactly.
        Duplicated,
        Amount,
        Currency,
        Balance,
        Date,
        DateValue,
        DateOfUpdate,
        Text,
        DetailedText,
        Account,
        Iban,
        UID,
        File,
        FileName,
        EDocumentName,
        Flag,
        Version,
        Bank,
        PreserveLineBreaks,
        AttachementName,
        MsgId,
        PmtInfId,
        EndToEndId,
        NtryRef,
        AcctSvcrRef,
        KeyCount
    };
    static const KeyedUnarchiver::KeyList keys{
        QLatin1StringView("duplicated"),      QLatin1StringView("amount"),
        QLatin1StringView("currency"),        QLatin1StringView("balance"),
        QLatin1StringView("date"),            QLatin1StringView("dateValue"),
        QLatin1StringView("dateOfUpdate"),    QLatin1StringView("text"),
        QLatin1StringView("detailedText"),    QLatin1StringView("account"),
        QLatin1StringView("iban"),            QLatin1StringView("uID"),
        QLatin1StringView("file"),            QLatin1StringView("fileName"),
        QLatin1StringView("eDocumentName"),   QLatin1StringView("flag"),
        QLatin1StringView("version"),         QLatin1StringView("bank"),
        QLatin1StringView("preserveLineBreaks"), QLatin1StringView("attachementName"),
        QLatin1StringView("msgId"),           QLatin1StringView("pmtInfId"),
        QLatin1StringView("endToEndId"),      QLatin1StringView("ntryRef"),
        QLatin1StringView("acctSvcrRef")};
    // Guards the number of names only; two swapped names would pass and put values into the wrong
    // fields.
    static_assert(KeyCount == 25);
    ArchiveValue values[KeyCount];
    coder.decodeKeys(keys, values);
    // Stops before the first assignment, so a failed read leaves the entry as it was.
    if (coder.hasFailed())
        return false;
    if (values[Duplicated].kind() == ArchiveValue::Kind::Integer)
        record_.duplicated = values[Duplicated].toInt64();
    record_.amount = KeyedUnarchiver::decimalOfValue(values[Amount]);
    record_.currency = values[Currency].toString();
    record_.balance = KeyedUnarchiver::decimalOfValue(values[Balance]);
    record_.date = coder.localDateTime(values[Date]);
    record_.dateValue = coder.localDateTime(values[DateValue]);
    record_.dateOfUpdate = coder.localDateTime(values[DateOfUpdate]);
    record_.text = values[Text].toString();
    record_.account = values[Account].toString();
    record_.iban = values[Iban].toString();
    uID_ = values[UID].toString();
    file_ = values[File].toString();
    record_.fileName = values[FileName].toString();
    eDocumentName_ = values[EDocumentName].toString();
    flag_ = values[Flag].toBool();
    // Limited before the conversion to int, which a large stored number would not fit: 5000
    // becomes 1000 and -3 becomes 0. A missing or non-integer version counts as 0, the oldest.
    version_ = values[Version].kind() == ArchiveValue::Kind::Integer
                   ? int(std::clamp<int64_t>(values[Version].toInt64(), 0, 1000))
                   : 0;
    // A record without bank finds it from its IBAN when asked (bank()); the "Bank is nil" check of
    // setBank is not run here, since it walks the Downloads tree and writes the log for every such record
    // of a store that may hold thousands.
    const QString bankCode = values[Bank].toString();
    record_.bank = bankCode.isNull() ? QString() : bankEntryCurrentBankCodeRead(bankCode);
    record_.preserveLineBreaks = values[PreserveLineBreaks].toBool();
    setDetailedTextRead(values[DetailedText].toString()); // after preserveLineBreaks, which decides the wrap
    record_.attachementName = values[AttachementName].toString();
    record_.msgId = values[MsgId].toString();
    record_.pmtInfId = values[PmtInfId].toString();
    record_.endToEndId = values[EndToEndId].toString();
    record_.ntryRef = values[NtryRef].toString();
    record_.acctSvcrRef = values[AcctSvcrRef].toString();
    numberOfTextLines_ = -1;
    // Asked a second time because the dates above are converted through the coder as well, after
    // the first check.
    return !coder.hasFailed();
}

const ArchiveClassSet& ZVNBankEntry::secureCodingClasses()
{
    // Built once and shared. It names the entry class together with the Foundation classes that
    // its numbers, texts and dates may have in an archive.
    static const ArchiveClassSet classes = ArchiveClassSet().add<ZVNBankEntry>().addFoundation(
        {QStringLiteral("NSNull"), QStringLiteral("NSNumber"), QStringLiteral("NSDecimalNumber"),
         QStringLiteral("NSString"), QStringLiteral("NSMutableString"), QStringLiteral("NSDate")});
    return classes;
}
