// Cuts the text of a SWIFT MT940 file into plain statements: a header (account, opening balance, currency),
// its entries (amount, booking and value dates, text, detailed text) and a footer (closing balance). It
// knows the MT940 fields but nothing of statement entries or binders; the generic reader makes entries of
// its result. Each statement keeps its line number; an entry's is counted only to name it when it is refused.
#pragma once

#include "platform/Decimal.h"
#include "platform/TextEncoding.h"
#include "statements/StatementTextBlock.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class LineCounter;

class MT940PreParser
{
public:
    struct Entry
    {
        Decimal amount; // negative for a debit
        QDateTime date; // booking date
        QDateTime dateValue;
        QString text;
        QString detailedText;
        // BankEntryRecord::textHash of `text`, made while the text is fresh in the processor's cache.
        quint64 textHash = 0;
    };
    struct Statement
    {
        QString account;
        // BankEntryRecord::textHash of `account`, made while the text is at hand; readers of statements
        // made otherwise must not rely on it.
        quint64 accountHash = 0;
        Decimal openingBalance;
        QString currency;
        QList<Entry> entries; // by booking date, then value date
        Decimal closingBalance;
        qsizetype line = 0;
    };
    // A part of a text, or of a file's bytes: from its first character to the one after it.
    struct Range
    {
        qsizetype from = 0;
        qsizetype to = 0;
    };
    // Where the first ":25:", ":60F:" and ":60M:" of a statement's header start; -1 for none.
    struct HeaderTags
    {
        qsizetype tag25 = -1;
        qsizetype tag60F = -1;
        qsizetype tag60M = -1;
    };
    // Where the first ":86:" and the first ":NS:" of an entry's text start; -1 for none.
    struct EntryTags
    {
        qsizetype tag86 = -1;
        qsizetype tagNS = -1;
    };
    // Receives each refusal with its context; by default refusals are only counted in `reports`.
    using Reporter = std::function<void(const QString& description, const char* context)>;

    explicit MT940PreParser(Reporter reporter = {});

    // Appends every complete statement of the text to `files`.
    void parseString(const QString& text);
    // The same for the bytes of a file that read whole in the encoding, after any byte-order mark
    // (MT940Utilities::statementBytesAtPath): the statements are cut on the bytes and each is decoded
    // on its own, so that no text of the whole file is made. The same statements and refusals as
    // parseString of the file's text.
    void parseBytes(QByteArrayView bytes, TextEncoding::Encoding encoding);
    // How many threads may read the statements of a text at once: 0 (the default) as many as the
    // machine has, for texts large enough to gain from it; 1 the calling thread only. Statements and
    // refusals come out the same and in file order whatever the number.
    void setThreadCount(int count) { threadCount_ = count; }
    const QList<Statement>& files() const { return files_; }
    // The statements handed over, the pre-parser left without them.
    QList<Statement> takeFiles() { return std::move(files_); }

    // The account of the first ":25:" (the part after a "/" when there is one); null without the tag.
    static QString accountIn25String(QStringView text);
    static QString filteredAccount(QStringView account);
    // The signed balance of ":60F:"/":60M:" (tag 60) or ":62F:"/":62M:" (tag 62); the F form wins.
    // Nullopt without the tag or with a malformed amount (the reason in `problem`).
    static std::optional<Decimal> amountInStringForTag(QStringView text, int tag, QString* problem = nullptr);
    // The currency: characters 12 to 14 after ":60F:" (":60M:" without one).
    static QString currencyIn60FString(QStringView text);
    // One entry from the text after ":61:"; nullopt with the reason for a malformed amount or date.
    static std::optional<Entry> entryIn61Text(QStringView text, QString* problem);
    // The lines of the numbered subfields 01 to 17 of an ":NS:" field.
    static QStringList linesInNsAllTags(QStringView text);
    // The ":86:" text re-flowed into lines shorter than 53 characters.
    static QString reflowed86Text(QStringView text);
    static QString textInDetailedText(const QString& detailedText);
    // Orders entries by booking date, then value date, keeping the order of entries on equal dates.
    static void sortEntriesByDate(QList<Entry>& entries);

private:
    void report(const QString& description, const char* context);
    struct Source;
    void addStatement(QStringView statement, QStringView whole, LineCounter& lines);
    void addStatements(const QList<Range>& statements, const Source& source);
    // Adds statements `first` to `last` (excluded), the text before the first starting at `at` on `line`.
    void readStatements(const QList<Range>& statements, qsizetype first, qsizetype last, qsizetype at,
                        qsizetype line, const Source& source);
    // The last value date and booking date read, by the characters they were read from (dates read with
    // one present only): the entries of a statement mostly share their days.
    struct DateMemo
    {
        char16_t valueKey[6] = {};
        QDateTime value;
        bool hasValue = false;
        char16_t bookingKey[10] = {};
        QDateTime booking;
        bool hasBooking = false;
    };
    // The same as the public ones, the texts written into `block` when there is one, the dates kept in
    // `dates` when there is one, the tags of the text taken from `tags` when there are (else looked for).
    static std::optional<Entry> entryIn61Text(QStringView text, QString* problem, StatementTextBlock* block,
                                              const QDateTime& now, DateMemo* dates = nullptr,
                                              const EntryTags* tags = nullptr);
    // The same as the public ones with the places of the header's tags already known.
    static QString accountIn25String(QStringView text, qsizetype tag);
    static std::optional<Decimal> amountInStringForTag(QStringView text, qsizetype at, int tag,
                                                       QString* problem);
    static QString currencyIn60FString(QStringView text, qsizetype at);
    // `sameAs` is given back, sharing its characters, when the reflowed text equals it.
    static QString reflowed86Text(QStringView text, StatementTextBlock* block, const QString* sameAs);

    Reporter reporter_;
    QList<Statement> files_;
    int threadCount_ = 0;
    StatementTextBlock texts_; // the entries' texts
    QDateTime now_;            // the present of the text being read
    DateMemo dates_;           // the last dates read with `now_`
};
