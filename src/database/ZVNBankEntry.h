// One line of a bank statement: one booking on one of the user's own accounts. The statement readers fill
// a BankEntryRecord; the entry takes that record over whole (bankEntryWithRecord) and adds what only the
// store needs: the unique identifier, the format version, the user's flag and the fields kept from earlier
// editions. Entries live in the shared statement store (ZVNSharedBankEntries), which owns them on the main
// thread; the user changes only the flag.
//
// Equality decides which lines of two statement files are the same booking (the store keeps one):
// - two lines without account-servicer reference (MT940, OFX, PostFinance) by amount, booking and value
//   day, booking text, account, running balance, bank, currency and duplicate counter;
// - two camt.053 lines by amount, both days, detailed text, account and account-servicer reference;
// - a camt.053 line and a line of another format (the same booking downloaded in both) by the account's
//   IBAN, amount, both days, currency and running balance: the running balance after the booking tells
//   two bookings of the same amount on the same day apart.
// The fields are compared, not only hashes; `storeKey` is a hash that agrees with all three rules.
#pragma once

#include "platform/ArchiveObject.h"
#include "statements/BankEntryRecord.h"
#include "statements/Camt054References.h"

#include <QString>
#include <QVariantMap>
#include <memory>

class ZVNData;

class ZVNBankEntry : public ArchiveObject, public std::enable_shared_from_this<ZVNBankEntry>
{
public:
    static constexpr int currentVersion = 2;

    ZVNBankEntry(); // a plain entry, as the archive reader makes it
    // A new entry: its identifier is made from the date. No other field is set.
    static std::shared_ptr<ZVNBankEntry> bankEntryWithDate(const QDateTime& date);
    // A new entry holding what a reader found; the identifier is made from the record's creation date and
    // the detailed text is wrapped unless the record preserves its line breaks.
    static std::shared_ptr<ZVNBankEntry> bankEntryWithRecord(BankEntryRecord record);

    // The unique identifier of an entry made with that date: "yyyyMMddHHmmss" (24-hour clock), a
    // six-digit counter of this run and a part drawn once per run, so that entries made with the same
    // date in two runs never share an identifier.
    static QString uniqueIdentifierForDate(const QDateTime& date);

    const BankEntryRecord& record() const { return record_; }
    // Takes what a notification of the same booking lends (references it lacks); true when it changed.
    // The references are no part of what makes two entries equal.
    bool takeLentReferences(const Camt054References& references) { return references.lendTo(record_); }

    // --- Fields ------------------------------------------------------------------------------------------
    int version() const { return version_; } // 0 for a record that stored none
    void setVersion(int version) { version_ = version; }
    std::optional<qint64> duplicated() const { return record_.duplicated; }
    void setDuplicated(std::optional<qint64> value) { record_.duplicated = value; }
    QString uID() const { return uID_; }
    void setUID(const QString& uID) { uID_ = uID; }
    std::optional<Decimal> amount() const { return record_.amount; }
    void setAmount(std::optional<Decimal> value) { record_.amount = value; }
    QString currency() const { return record_.currency; }
    void setCurrency(const QString& value) { record_.currency = value; }
    std::optional<Decimal> balance() const { return record_.balance; }
    void setBalance(std::optional<Decimal> value) { record_.balance = value; }
    QDateTime date() const { return record_.date; }
    void setDate(const QDateTime& value) { record_.date = value; }
    QString dateString() const { return record_.dateString(); }
    QDateTime dateValue() const { return record_.dateValue; }
    void setDateValue(const QDateTime& value) { record_.dateValue = value; }
    QString dateValueString() const { return record_.dateValueString(); }
    QDateTime dateOfUpdate() const { return record_.dateOfUpdate; }
    void setDateOfUpdate(const QDateTime& value) { record_.dateOfUpdate = value; }
    QDateTime dateOfExtract() const { return record_.dateOfExtract; }
    void setDateOfExtract(const QDateTime& value) { record_.dateOfExtract = value; }
    QString text() const { return record_.text; }
    void setText(const QString& value) { record_.text = value; }
    QString detailedText() const { return record_.detailedText; }
    // Wraps the text unless preserveLineBreaks is set.
    void setDetailedText(const QString& value);
    // The bank code, a retired code brought up to date and stored; without one, the code the clearing
    // directory gives for the account's (else the IBAN's) Swiss IBAN, stored once found.
    QString bank() const;
    // An absent bank is reported when no download folder is named like the entry's IBAN or account.
    void setBank(const QString& value);
    QString account() const { return record_.account; }
    void setAccount(const QString& value)
    {
        record_.account = value;
        derivedBankKnown_ = false;
    }
    QString iban() const { return record_.iban; }
    void setIban(const QString& value)
    {
        record_.iban = value;
        derivedBankKnown_ = false;
    }
    QString file() const { return file_; }
    void setFile(const QString& value) { file_ = value; }
    QString fileName() const { return record_.fileName; }
    void setFileName(const QString& value) { record_.fileName = value; }
    QString eDocumentName() const { return eDocumentName_; }
    void setEDocumentName(const QString& value) { eDocumentName_ = value; }
    bool flag() const { return flag_; }
    void setFlag(bool value) { flag_ = value; }
    bool preserveLineBreaks() const { return record_.preserveLineBreaks; }
    void setPreserveLineBreaks(bool value) { record_.preserveLineBreaks = value; }
    QString msgId() const { return record_.msgId; }
    void setMsgId(const QString& value) { record_.msgId = value; }
    QString pmtInfId() const { return record_.pmtInfId; }
    void setPmtInfId(const QString& value) { record_.pmtInfId = value; }
    QString endToEndId() const { return record_.endToEndId; }
    void setEndToEndId(const QString& value) { record_.endToEndId = value; }
    QString attachementName() const { return record_.attachementName; }
    void setAttachementName(const QString& value) { record_.attachementName = value; }
    QString ntryRef() const { return record_.ntryRef; }
    void setNtryRef(const QString& value) { record_.ntryRef = value; }
    QString acctSvcrRef() const { return record_.acctSvcrRef; }
    void setAcctSvcrRef(const QString& value) { record_.acctSvcrRef = value; }
    bool isISOEntry() const { return !record_.acctSvcrRef.isNull(); }

    // --- Derived values ----------------------------------------------------------------------------------
    // Lines of the detailed text, counted once per text.
    qint64 numberOfTextLines() const;
    QString bankEntryYear() const;    // "2023"
    QString bankEntryMonth() const;   // "1" to "12"
    QString bankEntryQuarter() const; // "Q1" to "Q4"
    bool isAmountNegative() const;
    bool isBalanceNegative() const;
    // The statement file in the account's download folder; null when no folder can be formed or the file
    // name would leave the folder.
    QString filePath() const;
    bool hasFileOnDisk() const;
    // "uID", "detailedText", "filePath", "msgId", "endToEndId", "dateString", each when present.
    QVariantMap plistRepresentation() const;
    QString description() const;
    // The value of an attribute of the store's index by name (fields and derived texts); an invalid
    // QVariant for an absent value or an unknown name. Decimals as Decimal, dates as QDateTime.
    QVariant valueForKey(const QString& key) const;

    // The wrapped form of a detailed text: line breaks become blanks; a text over 40 characters is cut at
    // blanks into lines of at most 40 characters, its last word always ending the last line.
    static QString splittedDetailedText(const QString& text);

    // --- Identity and order ------------------------------------------------------------------------------
    bool isEqual(const ZVNBankEntry& other) const;
    quint64 simpleHash() const { return record_.simpleHash(); }
    quint64 hash() const { return record_.hash(); }
    // A hash that equal entries share under all three rules (amount and the two days).
    quint64 storeKey() const;
    // Negative, zero or positive. Absent dates order before present ones, so sorting is well defined.
    int compare(const ZVNBankEntry& other) const;
    int compareForDate(const ZVNBankEntry& other) const;
    int compareForDateValue(const ZVNBankEntry& other) const;
    int compareForBookingDate(const ZVNBankEntry& other) const { return compareForDate(other); }
    int compareForDateOfExtract(const ZVNBankEntry& other) const;

    // Brings a record of version 1 or lower up to date: bank from the binder's own accounts, file name
    // from the path kept by earlier editions.
    void updateBankEntryWithData(const ZVNData& data);

    // --- Keyed archive -----------------------------------------------------------------------------------
    static QString staticArchiveClassName() { return QStringLiteral("ZVNBankEntry"); }
    QString archiveClassName() const override { return staticArchiveClassName(); }
    void encodeWithCoder(KeyedArchiver& coder) const override;
    bool initWithCoder(KeyedUnarchiver& coder) override;
    static const ArchiveClassSet& secureCodingClasses();

private:
    // setDetailedText for a text read from the store's file.
    void setDetailedTextRead(const QString& value);

    BankEntryRecord record_;
    QString uID_;
    QString file_;
    QString eDocumentName_;
    mutable QString derivedBank_; // the bank found for an entry that stores none
    mutable qint64 numberOfTextLines_ = -1;
    mutable bool derivedBankKnown_ = false;
    int version_ = 0;
    bool flag_ = false;
};

using ZVNBankEntryPtr = std::shared_ptr<ZVNBankEntry>;
