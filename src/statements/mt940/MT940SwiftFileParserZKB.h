// The reader of ZKB's MT940 files: a file of several SWIFT messages, each read by MT940ToBankEntries with
// its own running balance; the ":86:" texts decoded from the booking-text code after "?ZKB:" and the
// numbered "?ZI:" subfields of foreign-exchange and charge details. Both tables are the resource
// "ZKBTexts.json".
#pragma once

#include "statements/mt940/MT940ToBankEntries.h"

class MT940SwiftFileParserZKB : public MT940ToBankEntries
{
public:
    MT940SwiftFileParserZKB(const QString& path, const QString& language);
    MT940SwiftFileParserZKB(const QString& mt940, const QString& fileName, int);

    bool parse() override;
    // The messages of a text: each "{1:" block (the whole text without one).
    static QStringList filesInMT940(const QString& text);

    QString textInTag86(const QString& tag86) override;
    QString firstLineInTag86(const QString& tag86) override;

    static QString labelForTag(const QString& tag);
    static QString textForCode(int code);
    static const QStringList& tags();
};
