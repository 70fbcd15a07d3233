// links: zv_statements
// Reads arbitrary bytes as an MT940 statement with every reader family (generic with its pre-parser, the
// envelope-cut Credit Suisse reader, the message-wise ZKB reader and its tag cutter, the file utilities'
// balance and date readers). Whatever the input, no reader may crash, and every entry a reader keeps must
// carry an amount, a value date and a running balance.
#include "statements/mt940/MT940SwiftFileParser.h"
#include "statements/mt940/MT940SwiftFileParserCS.h"
#include "statements/mt940/MT940SwiftFileParserZKB.h"
#include "statements/mt940/MT940Tags.h"
#include "statements/mt940/MT940Utilities.h"

#include <cstdlib>

namespace {

void check(const StatementReader& reader)
{
    for (const BankEntryRecord& entry : reader.bankEntries())
        if (!entry.amount || !entry.balance || !entry.dateValue.isValid() || entry.amount->isNaN())
            abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const QString text =
        MT940Utilities::stringFromBytes(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    {
        MT940SwiftFileParser reader{QString(), QString()};
        reader.setReportsToErrorLog(false);
        reader.parseText(text);
        check(reader);
    }
    {
        MT940SwiftFileParserCS reader(QString(), QStringLiteral("german"));
        reader.setReportsToErrorLog(false);
        reader.parseText(text);
        check(reader);
    }
    {
        MT940SwiftFileParserZKB reader(text, QStringLiteral("fuzz.sta"), 0);
        reader.setReportsToErrorLog(false);
        reader.parse();
        check(reader);
    }
    MT940Tags tags(text);
    tags.parse();
    MT940ToBankEntries::openingDateInMT940(text);
    MT940ToBankEntries::closingDateInMT940(text);
    MT940ToBankEntries::accountInMT940(text);
    MT940Utilities::openingBalanceInHeader(text);
    MT940Utilities::closingBalanceInFooter(text);
    MT940Utilities::amountInStatement(text);
    MT940Utilities::currencyInHeader(text);
    return 0;
}
