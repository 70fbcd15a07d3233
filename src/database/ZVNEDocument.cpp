/*
 * Holds one bank PDF's record and derives from its stored fields what others ask of it: a display
 * title, a path on disk, an identity and a sort order. Two texts are made rather than taken as
 * given: the account loses its blanks and line ends, and the date text follows the date. Reading
 * an archive therefore goes through the same setters as filling a new record. Writer and reader
 * share their key names, and the reader also depends on the order of its key list. Identity rests
 * on the bank's id alone, while sorting looks at date and title, so two different records can
 * compare as 0.
 */
#include "database/ZVNEDocument.h"

#include "database/ZVNBankEntry.h"
#include "foundation/DataTreePaths.h"
#include "foundation/DateExtensions.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"
#include "foundation/ZVNErrorsReporting.h"
#include "model/AllPayments.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <QDir>

namespace {

void eDocumentReport(const QString& text, const char* context)
{
    ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(text, context);
}

// QString::localeAwareCompare promises only a sign, not a size; this folds a result such as -7 to
// -1, so that callers get exactly -1, 0 or 1.
int eDocumentSign(int value)
{
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

} // namespace

void ZVNEDocument::setAccountForBankConnectionAsDirectory(const QString& account)
{
    if (account.isNull()) {
        account_ = QString();
        return;
    }
    // "CH93 0076\n" becomes "CH930076". Letter case and other white space, such as tabs, stay as
    // they are.
    QString cleaned = account;
    cleaned.remove(QLatin1Char('\n')).remove(QLatin1Char('\r')).remove(QLatin1Char(' '));
    account_ = cleaned;
}

QString ZVNEDocument::title() const
{
    // An empty stored title (a file name that gave none) names nothing: the type's name stands instead.
    if (!title_.isEmpty())
        return title_;
    switch (type_) {
    case ZVNEDocumentTypeDebitAdvice:
        return localizedMiscString(QStringLiteral("eDocumentTypeDebitAdvice"));
    case ZVNEDocumentTypeCreditAdvice:
        return localizedMiscString(QStringLiteral("eDocumentTypeCreditAdvice"));
    case ZVNEDocumentTypeExtract:
        return localizedMiscString(QStringLiteral("eDocumentTypeExtract"));
    default:
        return localizedMiscString(QStringLiteral("eDocumentTypeNone"));
    }
}

void ZVNEDocument::setDate(const QDateTime& date)
{
    // The two fields change only here, so they cannot drift apart: 7 March 2024 gives "20240307",
    // and an invalid date gives a null text.
    date_ = date;
    dateString_ = date.isValid() ? zvnDescriptionWithFormat(date, QStringLiteral("yyyyMMdd")) : QString();
}

QString ZVNEDocument::localizedEDocumentTitleForType(int type)
{
    static const char* const keys[] = {"eDocumentTypeNone", "eDocumentTypeDebitAdvice",
                                       "eDocumentTypeCreditAdvice", "eDocumentTypeExtract",
                                       "eDocumentTypeMessage"};
    // The range check keeps the index inside the table: 3 picks the extract's key, while 0, 5, 100
    // or a negative number take entry 0.
    const char* key = type >= 1 && type <= 4 ? keys[type] : keys[0];
    return localizedMiscString(QString::fromLatin1(key));
}

QString ZVNEDocument::pdfPath() const
{
    // Bank, account and file come from banks, file names and archives: each must stay one plain name of
    // its folder, so that no record names a file outside its account folder.
    const bool complete = !bank_.isEmpty() && !account_.isEmpty() && !file_.isEmpty();
    if (complete && isPlainFileName(file_) && isPlainFileName(bank_) && isPlainFileName(account_)) {
        const QString folder = eDocumentsAccountFolderPath(bank_, account_);
        // An empty folder path means that no account folder is to be had; control then falls
        // through to the report and the null result.
        if (!folder.isEmpty())
            return folder + QLatin1Char('/') + file_;
    }
    // Makes an empty part visible in the log line, where it would otherwise leave only a gap.
    const auto orNull = [](const QString& text) {
        return text.isEmpty() ? QStringLiteral("NULL") : text;
    };
    eDocumentReport(QStringLiteral("Could not build a file path for e-document named: %1, bank: %2, iban: %3")
                        .arg(orNull(file_), orNull(bank_), orNull(account_)),
                    "-[ZVNEDocument pdfPath]");
    return QString();
}

size_t ZVNEDocument::hash() const
{
    // Only a null id counts as missing. An empty one is hashed like any other, which agrees with
    // isEqual, where null and empty differ.
    if (uniqueIDFromBank_.isNull()) {
        eDocumentReport(QStringLiteral("uniqueIDFromBank is nil"), "-[ZVNEDocument hash]");
        return 0;
    }
    return size_t(qHash(uniqueIDFromBank_));
}

// QString's == takes a null and an empty text as equal, so nullness is compared separately;
// without that, a record with no id would equal one whose id is empty.
bool ZVNEDocument::isEqual(const ZVNEDocument& other) const
{
    if (this == &other)
        return true;
    // The ids themselves, not only their hashes: two documents whose ids collide stay two documents.
    return uniqueIDFromBank_.isNull() == other.uniqueIDFromBank_.isNull()
           && uniqueIDFromBank_ == other.uniqueIDFromBank_;
}

int ZVNEDocument::compareForDate(const ZVNEDocument& other) const
{
    // Two invalid dates are equal for QDateTime, so undated records tie here. Past this line at
    // most one date is invalid, and that record sorts first.
    if (date_ == other.date_)
        return 0;
    if (!date_.isValid())
        return -1;
    if (!other.date_.isValid())
        return 1;
    return date_ < other.date_ ? -1 : 1;
}

int ZVNEDocument::compareForTitle(const ZVNEDocument& other) const
{
    // Compares the titles as shown, so a record without a stored title is sorted by its type's
    // name.
    return eDocumentSign(QString::localeAwareCompare(title().toCaseFolded(), other.title().toCaseFolded()));
}

int ZVNEDocument::compare(const ZVNEDocument& other) const
{
    const int byDate = compareForDate(other);
    return byDate != 0 ? byDate : compareForTitle(other);
}

QString ZVNEDocument::description() const
{
    const auto line = [](const char* label, const QString& value) {
        return QString::fromLatin1(label).leftJustified(16) + value + QLatin1Char('\n');
    };
    // The stored and the computed title both appear, which shows whether the title came from the
    // type.
    QString text;
    text += line("Bank:", bank_);
    text += line("Account:", account_);
    text += line("Title:", title_);
    text += line("Title computed:", title());
    text += line("File:", file_);
    text += line("Date:", date_.isValid() ? zvnDescriptionWithFormat(date_, QStringLiteral("dd'.'MM'.'yyyy"))
                                          : QString());
    text += line("Type:", QString::number(type_));
    text += line("Unique ID:", uniqueIDFromBank_);
    text += line("Seen:", seen_ ? QStringLiteral("YES") : QStringLiteral("NO"));
    return text;
}

void ZVNEDocument::encodeWithCoder(KeyedArchiver& coder) const
{
    // These key names must match the list in initWithCoder. The date text is not written, since
    // setDate makes it again on reading.
    coder.encodeStringForKey(bank_, "bank");
    coder.encodeStringForKey(account_, "accountForBankConnectionAsDirectory");
    coder.encodeStringForKey(title_, "title");
    coder.encodeStringForKey(file_, "file");
    coder.encodeDateForKey(date_, "date");
    coder.encodeIntForKey(type_, "type");
    coder.encodeObjectForKey(bankEntries_, "bankEntries");
    coder.encodeObjectForKey(payments_, "payments");
    coder.encodeStringForKey(uniqueIDFromBank_, "uniqueIDFromBank");
    coder.encodeBoolForKey(seen_, "seen");
}

bool ZVNEDocument::initWithCoder(KeyedUnarchiver& coder)
{
    // The position in this list is the index into values below, so "date" is values[4]. A new key
    // needs a larger array and must not shift the others.
    static const KeyedUnarchiver::KeyList keys{
        QLatin1StringView("bank"),     QLatin1StringView("accountForBankConnectionAsDirectory"),
        QLatin1StringView("title"),    QLatin1StringView("file"),
        QLatin1StringView("date"),     QLatin1StringView("type"),
        QLatin1StringView("bankEntries"), QLatin1StringView("payments"),
        QLatin1StringView("uniqueIDFromBank"), QLatin1StringView("seen")};
    ArchiveValue values[10];
    coder.decodeKeys(keys, values);
    // Checked before the first setter, so a failed decoding leaves the record untouched.
    if (coder.hasFailed())
        return false;
    // Through the setters, as a new record gets them: the account is cleaned and the date text made again.
    setBank(values[0].toString());
    setAccountForBankConnectionAsDirectory(values[1].toString());
    setTitle(values[2].toString());
    setFile(values[3].toString());
    setDate(values[4].isNil() ? QDateTime() : coder.localDateTime(values[4]));
    // Read in 64 bits and checked before it is narrowed: 2147483648 fails the archive instead of
    // turning into some other type number.
    const int64_t type = values[5].toInt64();
    if (type < INT32_MIN || type > INT32_MAX) {
        coder.failWithError(QStringLiteral("An e-document's type is out of range."));
        return false;
    }
    setType(int(type));
    setBankEntries(values[6]);
    setPayments(values[7]);
    setUniqueIDFromBank(values[8].toString());
    setSeen(values[9].toBool());
    return true;
}

const ArchiveClassSet& ZVNEDocument::secureCodingClasses()
{
    // Built once, on first use. AllPayments and ZVNBankEntry are admitted because the payments and
    // bank entries are carried along as archived objects.
    static const ArchiveClassSet classes = [] {
        ArchiveClassSet set;
        set.unite(AllPayments::archiveClassSet());
        set.add<ZVNEDocument>();
        set.add<ZVNBankEntry>();
        set.addFoundation({QStringLiteral("NSArray"), QStringLiteral("NSNull"), QStringLiteral("NSString"),
                           QStringLiteral("NSDate"), QStringLiteral("NSNumber"),
                           QStringLiteral("NSDecimalNumber")});
        return set;
    }();
    return classes;
}
