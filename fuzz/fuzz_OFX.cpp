// links: zv_statements
// Reads arbitrary bytes as an OFX answer (either form: SGML with unclosed elements, or XML) with the OFX
// reader and its class operations. Whatever the input, nothing may crash; every entry kept carries a
// readable amount when it has one, and the statements account for every entry. A file refused (a
// comment or section never closed) keeps no entry, and its reason names the line. The seeds include
// answers with comments between aggregates, inside values and over several lines, an unclosed comment
// and a refused amount among entries of one day (tests/data/ofx).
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
    if (!reader.parseText(text) && (!reader.bankEntries().isEmpty() || !reader.statements().isEmpty()))
        abort();
    QString markupError;
    const QString xml = MT940SwiftFileParserUBS::xmlTextOfOFX(text, &markupError);
    if (!markupError.isEmpty() && (!xml.isNull() || !markupError.contains(QLatin1String(" from line "))))
        abort();
    qsizetype counted = 0;
    for (const StatementSummary& statement : reader.statements())
        counted += statement.entries;
    if (counted != reader.bankEntries().size())
        abort();
    for (const BankEntryRecord& entry : reader.bankEntries())
        if ((entry.amount && entry.amount->isNaN()) || (entry.balance && entry.balance->isNaN()) ||
            (entry.date.isValid() && !entry.date.date().isValid()))
            abort();
    // Two neighbouring entries of a statement that both carry a running balance differ by the later one's
    // amount: nothing refused between them was skipped over.
    qsizetype first = 0;
    const BankEntryRecords& entries = reader.bankEntries();
    for (const StatementSummary& statement : reader.statements()) {
        for (qsizetype i = first + 1; i < first + statement.entries; ++i)
            if (entries[i - 1].balance && entries[i].balance && entries[i].amount &&
                !(*entries[i - 1].balance == *entries[i].balance - *entries[i].amount))
                abort();
        first += statement.entries;
    }
    MT940SwiftFileParserUBS::accountInMT940(text);
    MT940SwiftFileParserUBS::fileDateInMT940(text);
    MT940SwiftFileParserUBS::dateInString(text.left(40));
    return 0;
}
