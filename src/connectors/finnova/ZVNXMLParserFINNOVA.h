// The reader of one answer of a FINNOVA e-banking server. The answers are short texts in which each value
// stands between an opening and a closing tag named after it; they are not read as XML. For each tag of a
// fixed list the text between its first opening tag and the next closing tag is cut out as it stands
// (white space, line ends and any markup inside kept; a missing closing tag lets the value run to the end
// of the answer); an empty element gives no value. The answer's bytes are always Windows-1252, whatever
// the answer declares. Every bank of the platform answers alike: one reader serves them all.
//
// The reader never fails: an answer in another form gives an empty or partial set of values and every
// accessor then answers a null text (or an empty list, a null image).
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class QImage;

// A payment the bank refused in an upload: its number and the bank's text.
struct ZVNFINNOVARefusedPayment
{
    QString number;
    QString text;
    bool operator==(const ZVNFINNOVARefusedPayment& other) const = default;
};

class ZVNXMLParserFINNOVA
{
public:
    // Reads the answer (Windows-1252 bytes) at once.
    explicit ZVNXMLParserFINNOVA(const QByteArray& data);

    // The tags looked for, in order (STLPOS twice, as the platform lists it).
    static QStringList tags();
    static QString openingTagForValue(const QString& tag);
    static QString closingTagForValue(const QString& tag);
    // The answer's bytes as text: Windows-1252, the five bytes the code page leaves undefined taken as the
    // control characters of the same number, so no byte is lost and none fails the answer.
    static QString textOfAnswer(const QByteArray& data);
    // Adds the values of a text (see the head of this file); a null text adds none. Only the first
    // occurrence of a tag counts, and a tag already read keeps its value.
    void parseString(const QString& text);
    // Tag name to value.
    const QHash<QString, QString>& parsed() const { return parsed_; }

    // --- One accessor per tag: the value, or a null text
    QString stlPosition() const;              // STLPOS: the grid card position to read
    QString positionLastGridCodeUsed() const; // STLPOS again
    QString bank() const;                     // BANK
    QString function() const;                 // FUNCTION
    QString language() const;                 // LANGUAGE
    QString status() const;                   // STATUS: I0000, E0001, ...
    QString errorMessage() const;             // ERR_MSG
    QString infoMessage() const;              // INFO_MSG
    QString sessionId() const;                // SID
    QString preloginText() const;             // PRELOGINTEXT
    QString preloginNumber() const;           // PRELOGINNUMBER
    QString tokenType() const;                // TOKENTYPE: the second factor demanded
    QString file() const;                     // FILE: statement text, Base64 zip, or a pain.002 report
    QString fileName() const;                 // FILENAME
    QString toDate() const;                   // BIS_DATUM
    QString accountNumber() const;            // KONTONUMMER
    QString version() const;                  // VERSION
    QString owner() const;                    // INHABER
    QString contract() const;                 // VERTRAG
    QString lastLoginDate() const;            // LOGIN_DT
    QString lastGridCodeUsed() const;         // STLLAST
    QString dateLastGridCodeUsed() const;     // STLDATE
    QString challenge() const;                // CHALLENGE: a text, or Base64 of an image
    QString errorPaymentsList() const;        // ERRZLGLIST: the refused payments as the bank wrote them
    QString contractNumber() const;           // AUF_LNR: the upload's order number

    // PWD_NEEDED is exactly "1".
    bool isPasswordNeeded() const;
    // The picture of an optical challenge: CHALLENGE as Base64, read through the shared bounded image
    // reader; a null image when it is missing or gives no picture.
    QImage qrCode() const;

    // --- Refused payments of an upload
    // The records of ERRZLGLIST, in the order of its lines; empty without one.
    QList<ZVNFINNOVARefusedPayment> paymentsWithErrors() const;
    // The records of a text split into lines at every line end; empty for a null or empty text.
    static QList<ZVNFINNOVARefusedPayment> paymentsInString(const QString& text);
    // A record per line of the form number ";" text (exactly one ";"); every other line is dropped.
    static QList<ZVNFINNOVARefusedPayment> normalisedLinesInArray(const QStringList& lines);

    // --- The pain.002 report in FILE
    // The text of the last GrpSts element of FILE read as XML (badly formed markup mended where the XML
    // reader can); a null text without FILE, a readable document or a GrpSts.
    QString lastGroupStatusInPAIN002() const;
    // The localized key of a group status: accepted (ACTC, ACCP), partially accepted (ACWC, PART),
    // rejected (RJCT); a null text for any other.
    static QString pain002SentenceKeyForGroupStatus(const QString& groupStatus);
    // The localized sentence of the last group status; a null text when it says nothing known.
    QString displayMessageForPAIN002() const;

private:
    QString value(const char* tag) const;

    QHash<QString, QString> parsed_;
};
