// What every statement reader answers, whatever file family and bank it reads: it is made for one file,
// `parse` is called once, and the entries are read from `bankEntries`. The reader factory
// (ZVNBankFilesToBankEntriesConverter::parserForFileAtPath) hands readers out through this interface.
//
// Readers send what they refuse to the error log and also keep the reports, so that callers and tests
// can tell a statement whose balances do not add up or an entry that was refused (with its line) from a
// clean file.
#pragma once

#include "statements/BankEntryRecord.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// What a reader found of one statement of its file, also when the statement holds no entry.
struct StatementSummary
{
    QString account;
    QString currency;
    std::optional<Decimal> openingBalance; // unset when the file gives none
    std::optional<Decimal> closingBalance;
    qsizetype entries = 0; // entries kept (refused ones not counted)
};

// An amount as bank files write it: optional sign, digits, a decimal point or one decimal comma; blanks
// around it are dropped. No value for anything else (letters, currency signs, thousands separators,
// exponents): such an amount refuses its entry instead of being read as zero or as something else.
std::optional<Decimal> statementAmountFromText(const QString& text);
// The day its first eight characters name as ASCII digits "yyyyMMdd" (what follows is not looked at);
// invalid for a shorter text, other characters or a day the calendar does not have.
QDateTime statementDateFromLeadingDigits(const QString& text);

class StatementReader
{
public:
    virtual ~StatementReader() = default;
    StatementReader(const StatementReader&) = delete;
    StatementReader& operator=(const StatementReader&) = delete;

    // Reads the file; true on success, false when the file is no statement of the family or cannot be
    // read. Entries read before a failure stay in bankEntries.
    virtual bool parse() = 0;
    // The class name of the reader ("MT940SwiftFileParserZKB", ...): each bank has a reader of its own.
    virtual QString readerClassName() const = 0;
    // Last path component of the file being read.
    virtual QString fileName() const = 0;

    const BankEntryRecords& bankEntries() const { return bankEntries_; }
    BankEntryRecords takeBankEntries() { return std::move(bankEntries_); }
    // Marks repeated entries of the file (markDuplicatedBankEntries).
    void fixDuplicatedBankEntriesInFile() { markDuplicatedBankEntries(bankEntries_); }

    // The statements of the file in order (filled by the readers of the XML families).
    const QList<StatementSummary>& statements() const { return statements_; }

    // The reports of the last parse, in order.
    const QStringList& reports() const { return reports_; }
    // Statements whose closing balance is not their opening balance plus their entries.
    int wrongBalanceCount() const { return wrongBalanceCount_; }
    // The entries the last parse refused (an amount or date it cannot take exactly, a statement left out
    // with its entries), and why, in the interface language, each reason once: what the user is told
    // beside the bookings stored.
    int refusedEntriesCount() const { return refusedEntries_; }
    const QStringList& refusalReasons() const { return refusalReasons_; }
    // Off: reports are only kept, not sent to the error log (mass reading, fuzzing).
    void setReportsToErrorLog(bool on) { reportsToErrorLog_ = on; }

    // The error log receives at most this many reports of one reader: a damaged file of many thousand
    // lines must not write the log thousands of times. The reader keeps them all up to maxKeptReports.
    static constexpr int maxLoggedReports = 20;
    static constexpr int maxKeptReports = 1000;

protected:
    StatementReader() = default;
    void report(const QString& description, const char* context);
    void noteWrongBalance(const QString& account, const QString& statement, const Decimal& expected,
                          const std::optional<Decimal>& closing, const char* context);
    void noteRefusedEntries(qint64 count, const QString& reason);
    void clearRefusedEntries();

    BankEntryRecords bankEntries_;
    QList<StatementSummary> statements_;
    QStringList reports_;
    int wrongBalanceCount_ = 0;
    int refusedEntries_ = 0;
    QStringList refusalReasons_;
    int reportCount_ = 0;
    bool reportsToErrorLog_ = true;
};

// The line (from 1) on which a position of a text stands.
qsizetype lineNumberAt(QStringView text, qsizetype position);

// Line numbers of positions asked in increasing order, counted on from the last one asked, so that naming
// the line of every statement and entry of a large file stays linear in its size.
class LineCounter
{
public:
    explicit LineCounter(QStringView text) : text_(text) {}
    // Counting on from a position whose line is already known (a part of a file read on its own).
    LineCounter(QStringView text, qsizetype offset, qsizetype line)
        : text_(text), offset_(offset), line_(line)
    {}
    qsizetype lineAt(qsizetype position);

private:
    QStringView text_;
    qsizetype offset_ = 0;
    qsizetype line_ = 1;
};
