// links: zv_statements
// The generic MT940 reader on arbitrary bytes: the file utilities' decoding (every encoding of the list),
// the pre-parser and the entries with their running balances and repeated-entry marks. No input may
// crash it; every kept entry carries an amount, dates and a running balance, and a statement that adds
// up must not be reported as wrong.
#include "statements/mt940/MT940SwiftFileParser.h"
#include "statements/mt940/MT940Utilities.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const QString text =
        MT940Utilities::stringFromBytes(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    MT940SwiftFileParser reader{QString(), QString()};
    reader.setReportsToErrorLog(false);
    reader.parseText(text);
    for (const BankEntryRecord& entry : reader.bankEntries()) {
        if (!entry.amount || !entry.balance || !entry.dateValue.isValid() || !entry.date.isValid() ||
            entry.amount->isNaN() || entry.balance->isNaN())
            abort();
        if (entry.duplicated && *entry.duplicated < 1)
            abort();
    }
    // Marking again changes nothing: the counters of a marked list stay.
    BankEntryRecords again = reader.bankEntries();
    markDuplicatedBankEntries(again);
    if (again.size() != reader.bankEntries().size())
        abort();
    for (qsizetype i = 0; i < again.size(); ++i)
        if (again[i].duplicated != reader.bankEntries()[i].duplicated)
            abort();
    return 0;
}
