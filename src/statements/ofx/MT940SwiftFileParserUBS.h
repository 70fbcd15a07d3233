// The OFX statement reader: OFX answers stored from the bank's OFX service, in the XML form or in the
// older SGML form whose value elements are left unclosed. Despite the family name it reads no MT940 text;
// the factory hands it out for the bank code "UBS".
//
// Every statement aggregate of a file (bank, credit card or investment statement) is read on its own: its
// entries carry that statement's account and currency, and their running balances count back from that
// statement's closing balance. An entry whose amount or date is present but unreadable is refused with its
// line and never read as zero or as no date. The transaction's FITID becomes the entry's reference
// (`ntryRef`); `statements()` lists every statement with its closing balance, also one without entries.
#pragma once

#include "statements/StatementReader.h"

#include <QDateTime>
#include <QString>
#include <optional>

class XmlDocument;

class MT940SwiftFileParserUBS : public StatementReader
{
public:
    MT940SwiftFileParserUBS(const QString& path, const QString& language);

    // --- Class operations
    // The file as XML text (the SGML form with its elements closed); null when it is no OFX document.
    static QString stringToParseAtPath(const QString& path);
    // The account identification of the last statement of an OFX text; null when there is none.
    static QString accountInMT940(const QString& text);
    // The server date of an OFX text; null when absent or unreadable.
    static QDateTime fileDateInMT940(const QString& text);
    // An OFX date ("20240131", "20240131120000[-5:EST]"): the first eight characters as year, month and
    // day. Null for a shorter text or one that names no date.
    static QDateTime dateInString(const QString& text);
    // The OFX text (either form, headers included) as well-formed XML, without its comments; the lines of
    // the result are the lines of the input. Null when the text holds no OFX element, or when a comment,
    // CDATA section or declaration is never closed (`error` then says which and from what line).
    static QString xmlTextOfOFX(const QString& text, QString* error = nullptr);
    // The bytes of an OFX file as text: the SGML header's charset decides (Windows-1252 unless it says
    // UTF-8), an XML declaration's encoding is taken as declared.
    static QString decodeOFX(const QByteArray& bytes);

    bool parse() override;
    QString readerClassName() const override { return QStringLiteral("MT940SwiftFileParserUBS"); }
    QString fileName() const override;

    // Reads an OFX text as the file's (no file access; for in-memory files and fuzzing).
    bool parseText(const QString& text);
    // Reads every file through its XML text (xmlTextOfOFX) and the XML reader, also those read straight
    // into their tree otherwise; the entries and reports are the same either way.
    void setReadsThroughXml(bool throughXml) { readsThroughXml_ = throughXml; }

private:
    template <typename Tree> bool readTree(const Tree& tree);

    QString toParsePath_;
    QString language_;
    bool readsThroughXml_ = false;
};
