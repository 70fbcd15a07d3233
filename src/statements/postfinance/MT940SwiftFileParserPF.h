// The reader of the postal bank's XML statements and notices: documents that write an EDIFACT message
// layout as elements (statements `KONAUS`, notices `AVIS`, segment groups SG1..SG6, data elements "D_"
// plus four digits whose codes stand in a `Value` attribute; two names carry the prefix "PF:"). The
// factory hands it out for the bank code "PF". Despite the family name it reads no MT940 text.
//
// A statement gives one entry per single booking ("LNE") and one per sub-booking of a collective booking
// ("LNS"), the latter with running balances counted back from the collective balance. A booking whose
// amount or date is present but unreadable (or whose amount is missing) is refused with its line; it is
// never read as zero. A notice answers its date, title, identifier and IBAN, from which the postal bank's
// connector makes an e-document.
#pragma once

#include "statements/StatementReader.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

class XmlDocument;
class XmlNode;

class MT940SwiftFileParserPF : public StatementReader
{
public:
    // Reads the file at once. A path without the extension "xml" (a download folder of the postal bank)
    // reads the folder's statement file instead.
    explicit MT940SwiftFileParserPF(const QString& path);
    ~MT940SwiftFileParserPF() override;

    // --- Class operations
    // The file as XML text; null when it cannot be read as XML.
    static QString stringToParseAtPath(const QString& path);
    // The first IBAN (`D_3192`) or account number (`D_3194`) of a statement; null when there is none or
    // the text is no XML.
    static QString IBANInMT940(const QByteArray& bytes);
    static QString IBANInMT940(const QString& text);
    static QString accountInMT940(const QByteArray& bytes);
    static QString accountInMT940(const QString& text);
    // The text of the first date element (`D_2380`) of the file; null when there is none.
    static QString dateOfExtractAtPath(const QString& path);

    // Parses the document and makes the entries of its statements. False when the file is unreadable or
    // no XML; a query that cannot be evaluated leaves no entries and answers false as well.
    bool parse() override;
    QString readerClassName() const override { return QStringLiteral("MT940SwiftFileParserPF"); }
    QString fileName() const override;

    // Reads a document from bytes instead of the file (in-memory files, fuzzing).
    bool parseData(const QByteArray& bytes);

    // The value of an amount text, negated when `negative` and not zero; no value when it is unreadable.
    static std::optional<Decimal> amountInString(const QString& text, bool negative);
    // The folder holding the file, "/", and the file's name: what the entries name as their file.
    QString localXMLFilePath() const;
    const QString& xmlFilePath() const { return xmlFilePath_; }
    // The first date element of the parsed document; invalid before parse or when absent.
    QDateTime dateOfExtract() const;
    // The last parse or query error; null when there was none.
    const QString& xmlParserError() const { return xmlParserError_; }

    // --- Notices (after parse)
    bool isAVIS() const;
    QString dateInAVIS() const;
    // Title, identifier and IBAN with every "^" (the bank's word separator) as a blank.
    QString titleInAVIS() const;
    QString identifierInAVIS() const;
    QString ibanInAVIS() const;

private:
    struct Document;
    bool makeEntries();
    void readStatement(const XmlNode& statement);
    QString noticeText(const QString& xpath, bool blanksForCarets) const;

    QString xmlFilePath_;
    std::optional<QByteArray> dataToParse_;
    std::unique_ptr<Document> document_;
    mutable QString xmlParserError_;
};
