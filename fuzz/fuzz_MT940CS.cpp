// links: zv_statements
// The Credit Suisse reader on arbitrary text: envelopes, repeated statements, the "?"-numbered subfields
// of ":86:" with a code table in place. No input may crash it, and every kept entry carries an amount,
// dates and a running balance.
#include "statements/mt940/MT940SwiftFileParserCS.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    MT940SwiftFileParserCS reader(QString(), QStringLiteral("german"));
    reader.setReportsToErrorLog(false);
    reader.setCs86Codes({{QStringLiteral("001"), QStringLiteral("Zahlung")},
                         {QStringLiteral("20"), QStringLiteral("Auftraggeber")}});
    reader.parseText(text);
    for (const BankEntryRecord& entry : reader.bankEntries())
        if (!entry.amount || !entry.balance || !entry.dateValue.isValid() || entry.amount->isNaN())
            abort();
    reader.csParsed86(text);
    reader.textLinesInRawTextBloc(text);
    MT940SwiftFileParserCS::textIn61String(text);
    MT940SwiftFileParserCS::accountInMT940(text);
    for (qsizetype at = 0; at < std::min<qsizetype>(text.size(), 24); ++at)
        MT940SwiftFileParserCS::amountInRawStringAtIndex(text, at, 1);
    return 0;
}
