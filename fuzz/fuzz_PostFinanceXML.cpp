// links: zv_statements
// Reads arbitrary bytes as a postal bank XML statement or notice with its reader and class operations.
// Whatever the input, nothing may crash; every entry kept carries a readable amount, and the statements
// account for every entry.
#include "statements/postfinance/MT940SwiftFileParserPF.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    MT940SwiftFileParserPF reader(QStringLiteral("/fuzz/PF/statement.xml"));
    reader.setReportsToErrorLog(false);
    reader.parseData(bytes);
    qsizetype counted = 0;
    for (const StatementSummary& statement : reader.statements())
        counted += statement.entries;
    if (counted != reader.bankEntries().size())
        abort();
    for (const BankEntryRecord& entry : reader.bankEntries())
        if (!entry.amount || entry.amount->isNaN() || (entry.balance && entry.balance->isNaN()))
            abort();
    reader.isAVIS();
    reader.dateInAVIS();
    reader.titleInAVIS();
    reader.identifierInAVIS();
    reader.ibanInAVIS();
    reader.dateOfExtract();
    MT940SwiftFileParserPF::IBANInMT940(bytes);
    MT940SwiftFileParserPF::accountInMT940(bytes);
    return 0;
}
