// The generic MT940 reader: one statement file into statement entries with a running balance per
// statement. It is the reader of every bank whose MT940 needs no treatment of its own; the factory makes it
// under the reader name of each such bank ("MT940SwiftFileParserBCGE", ...), which is all that tells those
// readers apart. The text comes from MT940Utilities (encodings, compressed files, the RAIF correction), the
// pre-parser cuts it into statements.
#pragma once

#include "statements/StatementReader.h"
#include "statements/mt940/MT940PreParser.h"
#include "statements/mt940/MT940Utilities.h"

#include <QDateTime>
#include <QString>

class MT940SwiftFileParser : public StatementReader
{
public:
    MT940SwiftFileParser(const QString& path, const QString& language,
                         const QString& className = QStringLiteral("MT940SwiftFileParser"));

    // --- Class operations
    // YES when the file reads as UTF-8 and holds ":61:".
    static bool containsEntriesAtPath(const QString& path);
    static QString stringToParseAtPath(const QString& path);
    static QString accountInMT940(const QString& text);
    // The date of the first opening balance (":60F:", else ":60M:") of the file, or of a text.
    static QDateTime fileDateInMT940(const QString& path);
    static QDateTime fileDateInText(const QString& text);

    ~MT940SwiftFileParser() override;

    bool parse() override;
    QString readerClassName() const override { return className_; }
    QString fileName() const override;

    // Reads a text as the file's (no file access; for in-memory files and fuzzing).
    virtual bool parseText(const QString& text);
    // Reads a file's bytes as `parse` reads them (MT940Utilities::statementBytesAtPath, no RAIF
    // correction): each statement decoded on its own, with the entries and reports of the bytes' text.
    bool parseBytes(const MT940Utilities::StatementBytes& file);
    // Makes the entries of the pre-parser's statements.
    bool parseRawTransactions(QList<MT940PreParser::Statement> statements);

    // How many threads may read a large file's statements at once (MT940PreParser::setThreadCount); the
    // entries, their order and the reports are the same whatever the number.
    void setThreadCount(int count) { threadCount_ = count; }

    const QString& toParsePath() const { return toParsePath_; }
    const QString& language() const { return language_; }

protected:
    // Reports a text that is no MT940 statement, quoting its start.
    void refuseText(const QString& leadingText);

    QString toParsePath_;
    QString language_;
    QString className_;
    QDateTime dateOfExtract_;
    int threadCount_ = 0;
};
