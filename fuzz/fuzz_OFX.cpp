// links: zv_statements
// Reads arbitrary bytes as an OFX answer (either form: SGML with unclosed elements, or XML) with the OFX
// reader and its class operations. Whatever the input, nothing may crash; every entry kept carries a
// readable amount when it has one, and the statements account for every entry.
#include "statements/ofx/MT940SwiftFileParserUBS.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const QString text =
        MT940SwiftFileParserUBS::decodeOFX(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    MT940SwiftFileParserUBS reader(QStringLiteral("/fuzz/answer.ofx"), QStringLiteral("german"));
    reader.setReportsToErrorLog(false);
    reader.parseText(text);
    qsizetype counted = 0;
    for (const StatementSummary& statement : reader.statements())
        counted += statement.entries;
    if (counted != reader.bankEntries().size())
        abort();
    for (const BankEntryRecord& entry : reader.bankEntries())
        if ((entry.amount && entry.amount->isNaN()) || (entry.balance && entry.balance->isNaN()) ||
            (entry.date.isValid() && !entry.date.date().isValid()))
            abort();
    MT940SwiftFileParserUBS::accountInMT940(text);
    MT940SwiftFileParserUBS::fileDateInMT940(text);
    MT940SwiftFileParserUBS::dateInString(text.left(40));
    return 0;
}
