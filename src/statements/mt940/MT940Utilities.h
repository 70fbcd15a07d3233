// What the statement readers and their neighbours need of stored statement files: the text of a file
// whatever its encoding (compressed files opened by their content), the correction of overlapping RAIF
// downloads, the statement files of one bank and account below Downloads (with the renaming of PostFinance
// files by their creation date), the dates written in stored file names, and the reading and rewriting of
// balances in MT940 headers and footers.
//
// The readers make a fresh object for each use; the shared statement store keeps one for its file lists.
// The only state is `keptPaths`, an explicit list of an account's files used instead of a folder listing.
#pragma once

#include "platform/Decimal.h"
#include "platform/TextEncoding.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class MT940Utilities
{
public:
    // --- Texts ---------------------------------------------------------------------------------------------
    // The encodings tried in turn: UTF-8, Mac OS Roman, Windows-1250, Windows-1252, Latin-1, Latin-2, ASCII.
    static const QList<TextEncoding::Encoding>& encodings();
    // The encodings to try for these bytes: `encodings`, with Windows-1252 before Mac OS Roman when the
    // bytes are valid Windows-1252 and more of them read as accented letters of the country's languages
    // there than in Mac OS Roman (ä ö ü written in Windows-1252 read as ‰ ˆ ¸ in Mac OS Roman). A tie
    // keeps Mac OS Roman first.
    static QList<TextEncoding::Encoding> encodingsForBytes(const QByteArray& bytes);
    // The platform's numbers of those encodings (4, 30, 15, 12, 5, 9, 1), for reports.
    static int encodingNumber(TextEncoding::Encoding encoding);
    // The text of the file: UTF-8, else the first encoding of `encodingsForBytes` that reads; null when
    // unreadable.
    // No reports. A gzip or zip file (told by its first bytes, whatever its name) is read decompressed;
    // the stored file is not changed.
    static QString stringToParseAtPath(const QString& path);
    // The text of bytes by the same rules.
    static QString stringFromBytes(const QByteArray& bytes);
    // The text of bytes in one encoding, without a leading byte-order mark; nullopt (with the reason)
    // when the bytes are not valid in it. The same text and verdict as TextEncoding::decode, faster.
    static std::optional<QString> stringFromBytesInEncoding(const QByteArray& bytes,
                                                            TextEncoding::Encoding encoding,
                                                            QString* problem = nullptr);
    // As stringToParseAtPath, reporting each failure, and with the RAIF overlap correction for files of
    // the bank folder "RAIF".
    QString fixedStringToParseAtPath(const QString& path);
    // The text without the entries that the account's previous file already held (RAIF downloads overlap).
    QString fixedMT940StringAtPath(const QString& text, const QString& path);

    // A statement file's bytes with the encoding they read in, for readers that decode a large file
    // statement by statement instead of making the text of all of it at once.
    struct StatementBytes
    {
        bool readable = false; // false when the file cannot be read or reads in no encoding of the list
        QByteArray bytes;      // as stored (a compressed file decompressed)
        TextEncoding::Encoding encoding = TextEncoding::Encoding::UTF8;
        qsizetype textStart = 0; // the first byte after a byte-order mark
        // The whole text, when only decoding all of it told the encoding (bytes that the quick checks
        // leave to ICU): the text is then read as it is.
        QString text;
    };
    // The bytes and encoding that fixedStringToParseAtPath would decode, with its reports; no RAIF
    // correction. decodeReadableBytes gives the text of any part of them cut before a character.
    static StatementBytes statementBytesAtPath(const QString& path);
    // The same for bytes at hand, as stringFromBytes reads them (no reports).
    static StatementBytes statementBytesFromBytes(QByteArray bytes);
    // The text of bytes that read whole in the encoding (a part of StatementBytes cut before a
    // character), written over `text`, whose room is used again: the same characters as the same bytes
    // in the text of the whole file.
    static void decodeReadableBytes(QByteArrayView bytes, TextEncoding::Encoding encoding, QString& text);
    // The first `characters` characters of such bytes' text (or all of it when shorter).
    static QString leftOfReadableBytes(QByteArrayView bytes, TextEncoding::Encoding encoding,
                                       qsizetype characters);

    void addPaths(const QStringList& paths) { keptPaths_ = paths; }
    void removePath(const QString& path) { keptPaths_.removeAll(path); }
    void resetPaths() { keptPaths_.clear(); }
    const QStringList& keptPaths() const { return keptPaths_; }

    // --- File lists
    // ------------------------------------------------------------------------------------------ Every stored
    // statement file of the account (any representation), sorted by path.
    QStringList abstractFilesPathsForBankAccount(const QString& bank, const QString& account);
    // The account's files as listed (archives expanded first, except for "PF").
    QStringList unfixedMT940PathsForBankAccount(const QString& bank, const QString& account);
    // The same with PostFinance files renamed by their creation date, sorted by path.
    QStringList fixedMT940PathsForBankAccount(const QString& bank, const QString& account);
    // Expands every gzip or zip file of the folder in place (told by content). False when one failed; the
    // others are expanded all the same, and the failed ones are named in `failed`.
    static bool unzipFilesInDirectoryAtPath(const QString& folder, bool* unzippedOne,
                                            QStringList* failed = nullptr);
    static QStringList filteredFilesOfFiles(const QStringList& paths);
    // The PostFinance renaming of one list (see fixedMT940PathsForBankAccount).
    static QStringList postFinanceRenamedPaths(const QStringList& paths, const QString& accountFolder);

    // --- Dates
    // ------------------------------------------------------------------------------------------------
    static QDateTime toDateInFileName(const QString& fileName);
    static QDateTime fromDateInFileName(const QString& fileName);
    static QDateTime fromDateFromFileName(const QString& fileName) { return toDateInFileName(fileName); }
    // yyMMdd at the start of the text; invalid unless six digits that name a real day.
    static QDateTime dateIn61DateString(QStringView text);
    static QDateTime dateInStatement(QStringView text) { return dateIn61DateString(text); }
    // The booking date MMDD in the year nearest to the value date yyMMdd (both already checked).
    static QDateTime bookingDateNearValueDate(QStringView monthDay, QStringView valueDate);
    // The same two with `now` as the present (it gives the dates their time of day), for reading one
    // file's dates alike on several threads.
    static QDateTime dateIn61DateString(QStringView text, const QDateTime& now);
    static QDateTime bookingDateNearValueDate(QStringView monthDay, QStringView valueDate,
                                              const QDateTime& now);
    static QDateTime firstEntryDateInFile(const QString& path);
    static QDateTime lastEntryDateInFile(const QString& path);
    static QDateTime balanceDateInFile(const QString& path, bool isOpening);
    static int currentCentury();

    // --- Balances and amounts
    // -------------------------------------------------------------------------------
    static std::optional<Decimal> openingBalanceInHeader(QStringView text);
    static std::optional<Decimal> closingBalanceInFooter(QStringView text);
    static std::optional<Decimal> openingBalanceInFile(const QString& path);
    static std::optional<Decimal> closingBalanceInFile(const QString& path);
    static std::optional<Decimal> amountInStatement(QStringView text);
    static QString currencyInHeader(QStringView text);
    static QString mt940AmountWithAmountDateCurrency(const Decimal& amount, const QDateTime& date,
                                                     const QString& currency);
    static QString updatedHeaderWithOldHeader(const QString& header, const Decimal& balance,
                                              const QDateTime& date);
    static QString updatedFooterWithOldFooter(const QString& footer, const Decimal& balance);

    // "12345,6" (digits, a comma, up to two digits; nothing else) as a decimal; nullopt otherwise.
    static std::optional<Decimal> mt940Amount(QStringView text);

private:
    QStringList accountFileList(const QString& path) const;

    QStringList keptPaths_;
};
