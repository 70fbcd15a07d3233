// links: zv_statements
// The message-wise readers on arbitrary text: ZKB's reader (messages, "?ZKB:" and "?ZI:" texts), the tag
// cutter and the splitting of a file into messages. No input may crash them, and every kept entry carries
// an amount, dates and a running balance.
#include "statements/mt940/MT940SwiftFileParserZKB.h"
#include "statements/mt940/MT940Tags.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    MT940SwiftFileParserZKB reader(text, QStringLiteral("fuzz.sta"), 0);
    reader.setReportsToErrorLog(false);
    reader.parse();
    for (const BankEntryRecord& entry : reader.bankEntries())
        if (!entry.amount || !entry.balance || !entry.dateValue.isValid() || entry.amount->isNaN())
            abort();
    reader.textInTag86(text);
    reader.firstLineInTag86(text);
    MT940SwiftFileParserZKB::filesInMT940(text);
    MT940Tags tags(text);
    tags.parse();
    tags.tags6186();
    QString problem;
    MT940ToBankEntries::inTag61(text, &problem);
    return 0;
}
