// The base of the ISO 20022 readers (camt.053 statements, camt.054 notifications, pain.002 status
// reports): the document made from a file, bytes or an already parsed document, the `parse` step for
// documents given as bytes, ISO dates and amounts, the two shapings of free text for statement entries,
// and the look-ups every reader shares. It reads no element of a particular message; the subclasses do.
//
// Look-up convention: a look-up answers the text of the first node found (without the white space around
// it), a null text when the node is absent or empty; the optional error is null then, or the query's
// message when the query failed. A caller so tells an absent element (null, no error) from a failed query
// (null, error).
//
// A reader is made for one document, parsed once and read on one thread.
#pragma once

#include "platform/Decimal.h"
#include "platform/XmlDocument.h"
#include "statements/StatementReader.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

class ZVNISO20022Parser : public StatementReader
{
public:
    // Where a reader's document comes from. Files are parsed at once (a file that cannot be read or parsed
    // leaves the reader without document, and `parse` answers false with no error); bytes are parsed by
    // `parse`, which keeps the parser's message in xmlParserError.
    struct Source
    {
        // The file parsed now; fileName its last path component.
        static Source xmlFilePath(const QString& path, const QString& bank = QString());
        // As a file read by the reader factory: the language word and the path kept as well.
        static Source contentsOfFile(const QString& path, const QString& language);
        // Bytes kept as they are, parsed by `parse`.
        static Source xmlData(const QByteArray& data, const QString& fileName);
        // A document parsed elsewhere (the intake's), with its name (may be null).
        static Source xmlDocument(const XmlDocument& document, const QString& fileName);

        QString path;
        QString fileName;
        QString bank;
        QString language;
        QByteArray data;
        std::optional<XmlDocument> document;
        bool parseFileNow = false;
    };

    ZVNISO20022Parser() = default;
    explicit ZVNISO20022Parser(Source source);

    // --- Class operations
    // A file's text: UTF-8, else the first of the fallback encodings that reads it; null when unreadable.
    static QString stringToParseAtPath(const QString& path);
    // A date from an ISO date text: "2024-03-15", "2024-03-15T10:12:00", "20240315" (the time part is
    // ignored), that day at 00:00 UTC; null for a shorter text or one that names no day.
    static QDateTime dateWithISOString(const QString& text);
    // An ISO amount ("1234", "12.5", "7.999") exactly, with at least two decimals ("12.5" is 12.50, "7.999"
    // stays 7.999: nothing is cut off); zero for an empty text. Always positive: the caller applies the
    // credit/debit indicator, and refuses an amount with more decimals than its currency has.
    static Decimal amountWithISOString(const QString& text);
    // The integer value of a text's leading digits (after white space), as a sequence number is read; 0 when
    // it starts with none.
    static qint64 integerWithISOString(const QString& text);
    // The first two lines of a text (joined by "\n"); "" for a null text.
    static QString textWithDetailedText(const QString& text);
    // Free text wrapped in lines of at most 30 characters at white space; a longer word is cut only when it
    // ends the text.
    static QString detailedTextWithString(const QString& text);
    // The document parsed from bytes or a file as every reader parses it (tolerant, entities kept); nothing
    // when no element could be read.
    static std::optional<XmlDocument> documentFromData(const QByteArray& data, QString* error = nullptr);
    static std::optional<XmlDocument> documentFromFile(const QString& path, QString* error = nullptr);

    // The ISO 20022 message of a file, told by the namespaces of its root element: 0 pain.001, 1 pain.002,
    // 2 camt.053, 3 camt.054; -1 when the file is unreadable, no XML or none of these. Reads only the
    // beginning of the file.
    static int isoTypeInDocumentAtPath(const QString& path);
    static int isoTypeInDocumentData(const QByteArray& head);

    // An account look-up of a reader class over a document, for ibanInAbstactsFile.
    using DocumentAccount = QString (*)(const XmlDocument& document);
    // The IBAN of the document's account: the class's debited IBAN, else the own-accounts registry's IBAN
    // for its debited account identification; null when neither gives one or the bytes are no XML.
    static QString ibanInAbstactsFile(const XmlDocument& document, DocumentAccount debitedIban,
                                      DocumentAccount debitedAccount);
    static QString ibanInAbstactsFile(const QByteArray& content, DocumentAccount debitedIban,
                                      DocumentAccount debitedAccount);

    // The text of the first node of the query from the node, or null (see the look-up convention).
    static QString lookUp(const XmlNode& from, const QString& xpath, QString* error = nullptr);

    // --- Instance
    bool parse() override;
    QString readerClassName() const override { return QStringLiteral("ZVNISO20022Parser"); }
    // The name given at creation or the file's last path component.
    QString fileName() const override { return fileName_; }

    // The attribute "targetNamespace" of the root element; null when absent or without document.
    QString targetNamespace() const;

    // Look-ups on the reader's own document (see the convention above).
    QString lookUp(const QString& xpath, QString* error = nullptr) const;
    // A text look-up: the text, or null.
    QString itemIdForXPath(const QString& xpath, QString* error = nullptr) const
    {
        return lookUp(xpath, error);
    }
    // A date look-up (dateWithISOString of the text).
    QDateTime dateOfItemForXPath(const QString& xpath, QString* error = nullptr) const;
    // A number look-up: the integer value of the text; when the node is absent and an error is asked for,
    // the largest 64-bit integer.
    qint64 electronicSequenceNumberForXpath(const QString& xpath, QString* error = nullptr) const;
    // 1 with the indicator's text when present, 0 when absent, -1 on a query error.
    int isItemCopyDuplicateForXPath(const QString& xpath, QString* indicator, QString* error = nullptr) const;
    // The account at the query, with the flag true; when absent, the statement's "Other" account (a
    // misspelt element some files carry) with the flag false.
    QString itemAccountForXPath(const QString& xpath, bool* isIBAN, QString* error = nullptr) const;
    static QString itemAccountInXMLDocument(const XmlDocument& document, const QString& xpath, bool* isIBAN,
                                            QString* error = nullptr);

    const std::optional<XmlDocument>& xmlDocument() const { return xmlDocument_; }
    void setXmlDocument(std::optional<XmlDocument> document) { xmlDocument_ = std::move(document); }
    // The message of the last failed parse; null when none.
    const QString& xmlParserError() const { return xmlParserError_; }
    void setXmlParserError(const QString& error) { xmlParserError_ = error; }

    const QString& language() const { return language_; }
    void setLanguage(const QString& language) { language_ = language; }
    const QString& toParsePath() const { return toParsePath_; }
    const QString& bank() const { return bank_; }
    void setBank(const QString& bank) { bank_ = bank; }

    // Repeated entries of a list marked by the one rule of the statement readers; the list given is kept.
    static BankEntryRecords fixedDuplicatedBankEntries(const BankEntryRecords& entries);

protected:
    // For readers that read their file themselves (piece by piece): the path the reader was made for.
    void setToParsePath(const QString& path) { toParsePath_ = path; }
    // The path with a leading "~" expanded.
    static QString expandedPath(const QString& path);

private:
    QByteArray dataToParse_;
    QString fileName_;
    std::optional<XmlDocument> xmlDocument_;
    QString xmlParserError_;
    QString language_;
    QString toParsePath_;
    QString bank_;
};
