// The values of one statement entry as a statement reader finds them: dates, amount, running balance,
// texts, account and the file it came from. The readers fill these records; the statement entry class of
// the shared store takes a record over whole (it holds one, it does not copy field by field), so this is
// the one place where the fields of an entry are declared. The record also answers the entry's two hashes
// and its equality, because the readers mark repeated entries of a file by them.
//
// The detailed text is kept as the reader gives it; whether it is wrapped into short lines is the entry
// class's business, told by `preserveLineBreaks`.
#pragma once

#include "platform/Decimal.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

struct BankEntryRecord
{
    // The date the entry was made with (the value date for the MT940 readers): the entry class builds
    // its unique identifier from it.
    QDateTime creationDate;
    QDateTime date;      // booking date
    QDateTime dateValue; // value date
    QDateTime dateOfExtract;
    QDateTime dateOfUpdate;
    std::optional<Decimal> amount;  // negative for a debit
    std::optional<Decimal> balance; // running balance after the entry
    QString currency;
    QString text;
    QString detailedText;
    QString account; // as the statement names it, or the own account's IBAN
    QString iban;
    QString fileName;
    QString bank;
    QString attachementName;
    QString ntryRef;
    QString pmtInfId;
    QString msgId;
    QString endToEndId;
    QString acctSvcrRef;
    std::optional<qint64> duplicated; // unset for the first of equal entries of one file, then 1, 2, ...
    bool preserveLineBreaks = false;

    // "yyyyMMdd" of the booking and value dates; null when absent.
    QString dateString() const;
    QString dateValueString() const;

    // Exclusive-or of the hashes of the fields that make two entries the same booking; absent values
    // count as 0. An entry with an account-servicer reference (camt.053) is hashed by its references
    // and detailed text, any other by its running balance, texts and duplicate counter.
    quint64 hash() const;
    quint64 simpleHash() const;
    // The hash the entry has while its duplicate counter is unset.
    quint64 hashWithoutCounter() const;
    // The hash without counter and the simple hash in one pass over the fields, for readers that mark
    // the repeated entries of large files.
    struct Hashes
    {
        quint64 withoutCounter = 0;
        quint64 simple = 0;
    };
    Hashes hashes() const;
    // The hashes of what all entries of one statement share, made once for them all; the last day hashed
    // is kept too, as the entries of a statement mostly fall on a few days.
    struct SharedHashes
    {
        quint64 account = 0;
        quint64 bank = 0;
        quint64 currency = 0;
        mutable QDate lastDay;
        mutable quint64 lastDayHash = 0;
    };
    static SharedHashes sharedHashes(const QString& account, const QString& bank, const QString& currency);
    // The same as hashes() for an entry whose account, bank and currency are those of `shared`.
    Hashes hashes(const SharedHashes& shared) const;
    // The same for an entry without account-servicer reference, from its fields, before a record is made.
    static Hashes hashesOf(const std::optional<Decimal>& amount, const QDateTime& date,
                           const QDateTime& dateValue, const QString& text,
                           const std::optional<Decimal>& balance, const SharedHashes& shared);
    // The same with the text's hash (textHash) made before, by a reader that hashes each text while it
    // is at hand rather than reading it again from memory later.
    static Hashes hashesOf(const std::optional<Decimal>& amount, const QDateTime& date,
                           const QDateTime& dateValue, quint64 textHash,
                           const std::optional<Decimal>& balance, const SharedHashes& shared);
    // The hash a text counts with in the entry's hashes; 0 for an absent (null) text.
    static quint64 textHash(QStringView text);
    bool isEqual(const BankEntryRecord& other) const
    {
        return hash() == other.hash() && simpleHash() == other.simpleHash();
    }
};

using BankEntryRecords = QList<BankEntryRecord>;

// Marks repeated entries of one file: walking the list in order, the first entry of each group keeps its
// counter, every later entry of the group gets the counter of the last one before it plus one. Entries are
// grouped by what makes them equal without their counter (both hashes, the counter left out of the
// first), so a list that was marked before (a reader marks after each statement) keeps its counters and
// a new repetition continues the count instead of taking a counter that an earlier repetition already
// holds. The list is rebuilt group after group, members in their order.
void markDuplicatedBankEntries(BankEntryRecords& entries);
// The same counters, with every entry left where it stands.
void numberDuplicatedBankEntries(BankEntryRecords& entries);
// The same with the entries' keys already known (`duplicateKeys[i]` is bankEntryDuplicateKey of
// `entries[i]`), so that a reader that hashed its entries while reading does not hash them again.
void markDuplicatedBankEntries(BankEntryRecords& entries, const QList<quint64>& duplicateKeys);
// What marking does to a list of entries with these keys and counters (`counters[i]` the counter of entry
// i; the counters are updated): the place each entry goes to, or nothing when every entry keeps its place
// and its counter. Readers that know their entries' keys before making them use it to make each entry
// where it belongs.
QList<qsizetype> bankEntryDuplicatePlaces(const QList<quint64>& duplicateKeys,
                                          QList<std::optional<qint64>>& counters);
// Lets go of the records of a list that holds them alone (a shared list is only let go of), in parts on
// several threads for a large one (`threadCount` as StatementBatches counts threads: 0 as many as the
// machine has, 1 the calling thread only). Texts that neighbouring records share (file, bank, account,
// currency, the blocks of the entries' texts) give their references back a run at a time: one locked
// change of a shared count per record and text was most of letting go of a large file's entries. The
// list is empty afterwards.
void releaseBankEntryRecords(BankEntryRecords& entries, int threadCount = 0);
// The key of equal entries: both hashes, the first without counter. The hash alone is not enough: its
// booking and value dates cancel out when they are the same day, so entries of different days would
// share it.
quint64 bankEntryDuplicateKey(const BankEntryRecord::Hashes& hashes);
