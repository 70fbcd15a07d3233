// links: zv_statements
// The MT940 pre-parser on arbitrary text: cutting statements, their header and footer fields, entries,
// ":NS:" subfields and the re-flowing of ":86:" texts. No input may crash it; every entry it keeps has
// real dates, and re-flowed lines stay within 53 characters unless one word is longer.
#include "statements/mt940/MT940PreParser.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    // Latin-1 reaches every code unit below 256; the decoders are the generic target's business.
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    MT940PreParser preParser;
    preParser.parseString(text);
    for (const MT940PreParser::Statement& statement : preParser.files())
        for (const MT940PreParser::Entry& entry : statement.entries)
            if (!entry.date.isValid() || !entry.dateValue.isValid() || entry.amount.isNaN())
                abort();
    QString problem;
    MT940PreParser::entryIn61Text(text, &problem);
    MT940PreParser::amountInStringForTag(text, 60, &problem);
    MT940PreParser::amountInStringForTag(text, 62, &problem);
    MT940PreParser::accountIn25String(text);
    MT940PreParser::currencyIn60FString(text);
    MT940PreParser::linesInNsAllTags(text);
    MT940PreParser::textInDetailedText(text);
    const QString reflowed = MT940PreParser::reflowed86Text(text);
    for (QStringView line : QStringView(reflowed).split(QLatin1Char('\n')))
        if (line.size() > 53 && line.contains(QLatin1Char(' ')))
            abort();
    return 0;
}
