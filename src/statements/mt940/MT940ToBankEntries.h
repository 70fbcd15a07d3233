// Message-wise MT940 reading: each SWIFT message is cut by MT940Tags and turned into statement entries
// with a running balance, which is checked against the message's closing balance. Also the operations on
// whole files: splitting a file into its messages, the dates of a message's balances, and the names of
// one file per message. The texts of ":86:" fields are the bank's business (textInTag86, empty here).
#pragma once

#include "statements/StatementReader.h"
#include "statements/mt940/MT940Tags.h"

#include <QDateTime>
#include <QVariantMap>
#include <unordered_set>

class MT940ToBankEntries : public StatementReader
{
public:
    MT940ToBankEntries(const QString& path, const QString& language,
                       const QString& className = QStringLiteral("MT940ToBankEntries"));
    // A reader of a text already in memory (no path).
    MT940ToBankEntries(const QString& mt940, const QString& fileName, int);

    // --- Class operations
    static QString stringToParseAtPath(const QString& path);
    static bool fileHasEntries(const QString& text);
    static QDateTime openingDateInMT940(const QString& text);
    static QDateTime closingDateInMT940(const QString& text);
    static QDateTime fileDateInMT940(const QString& text) { return openingDateInMT940(text); }
    static QString accountInMT940(const QString& text);
    // The messages of a file: the whole text when it has exactly one ":28C:", else each "{1:" block.
    static QStringList mt940MessagesInMT940String(const QString& text);
    struct MessageFile
    {
        QString mt940;
        QString path;
    };
    // One file path per message, named "<to-date><from-date>.STA" beside the file (the file itself is not
    // touched). The names are made of dates only, never of text from the file.
    static QList<MessageFile> mt940FilesInFileAtPath(const QString& path);

    bool parse() override;
    QString readerClassName() const override { return className_; }
    QString fileName() const override { return fileName_; }
    void setFileName(const QString& name) { fileName_ = name; }

    bool parseMT940String(const QString& message);
    // The bank folder two levels above the file (Downloads/<bank>/<account>/<file>); null without a path.
    QString bank() const;

    // --- Field readers
    struct Line61
    {
        QDateTime date;
        QDateTime dateValue;
        Decimal amount;
    };
    static std::optional<Line61> inTag61(QStringView text, QString* problem);
    // Where the transaction type ("S", "N" or "F" and three characters) of an entry line stands: right
    // after the amount; -1 when the line does not reach it.
    static qsizetype transactionTypeIndexInTag61(QStringView tag61);
    QString textInTag61Tag86(const QString& tag61, const QString& tag86);
    virtual QString textInTag86(const QString& tag86);
    virtual QString firstLineInTag86(const QString& tag86);
    QString firstTwoLinesInTag86(const QString& tag86);
    // The same of a text already decoded by textInTag86.
    static QString firstTwoLinesInText(const QString& text);

    const QString& toParsePath() const { return toParsePath_; }
    const QString& language() const { return language_; }
    const QString& mt940() const { return mt940_; }
    void setMT940(const QString& text) { mt940_ = text; }

protected:
    // textInTag61Tag86 with the ":86:" field's decoded text when it is at hand (not decoded again).
    QString textInTag61Tag86(const QString& tag61, const QString& tag86, const QString* decoded86);
    // Reads the text when it is not set yet; false without path or text.
    bool loadText();

    QString toParsePath_;
    QString fileName_;
    QString language_;
    QString mt940_;
    QString className_;
    // Equal entries met so far over all messages, and whether marking waits for the end of the file.
    std::unordered_set<quint64> seen_;
    bool repeated_ = false;
    bool markAtEnd_ = false;
};

// The non-empty lines of a text.
QStringList nonEmptyLinesInString(const QString& text);
// Whether a character ends a line, as linesInString cuts lines.
bool isMT940LineEnd(QChar c);
