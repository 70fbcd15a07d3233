// The reader of Credit Suisse's MT940 statements: SWIFT messages in their envelope ("{1:" ... "{4:" ...
// "-}"), a statement possibly repeated within the file (read once), and an ":86:" field made of a booking
// code and "?"-numbered subfields whose names come from the code table "CS86Codes" of the interface
// language. The running balance of each statement is checked against its closing balance.
#pragma once

#include "statements/mt940/MT940SwiftFileParser.h"

#include <QHash>
#include <QSet>

class LineCounter;

class MT940SwiftFileParserCS : public MT940SwiftFileParser
{
public:
    MT940SwiftFileParserCS(const QString& path, const QString& language);

    // The account after ":25:" up to ":28" (the part after a "/"); null without ":25:".
    static QString accountInMT940(const QString& text);

    bool parse() override;
    bool parseText(const QString& text) override;

    // The code table of the reader's language (code -> text), loaded on first use.
    const QHash<QString, QString>& cs86Codes();
    // Replaces the table of the resource (another edition of the bank's codes).
    void setCs86Codes(const QHash<QString, QString>& codes)
    {
        cs86Codes_ = codes;
        codesLoaded_ = true;
    }
    const QSet<QString>& allStatements() const { return allStatements_; }
    void resetAllStatements() { allStatements_.clear(); }

    // The signed amount whose mark stands at `markAt`, the amount `offset` characters after it; nullopt
    // for a mark other than D, C, RD, RC or a malformed amount.
    static std::optional<Decimal> amountInRawStringAtIndex(QStringView text, qsizetype markAt,
                                                           qsizetype offset);
    // The text of a booking or subfield code in the table, or the code itself when the table has none.
    QString codeText(const QString& code);
    // The decoded ":86:" text: the code's text, then "number: value" per subfield, one per line.
    QString csParsed86(const QString& text);

    struct Lines
    {
        QStringList lines;
        QString pdfRef;
    };
    // The text lines of one entry (the text after ":61:"): the booking code's text, the reference, then the
    // subfields (the PDF advice reference "05" kept apart).
    Lines textLinesInRawTextBloc(QStringView entry);
    static QString textIn61String(QStringView entry);
    // The entry's text of its lines: the first two, a blank second one replaced by the first subfield.
    static QString textInLines(const QStringList& lines);

private:
    struct Statement;
    bool readStatement(QStringView block, QStringView whole, LineCounter& lines, Statement* statement);

    QHash<QString, QString> cs86Codes_;
    bool codesLoaded_ = false;
    QSet<QString> allStatements_;
};
