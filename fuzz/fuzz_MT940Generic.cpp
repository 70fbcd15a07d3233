// links: zv_statements
// The generic MT940 reader on arbitrary bytes: the file utilities' decoding (every encoding of the list),
// the pre-parser and the entries with their running balances and repeated-entry marks. No input may
// crash it; every kept entry carries an amount, dates and a running balance, and a statement that adds
// up must not be reported as wrong. The same bytes read as a file is read (cut into statements on the
// bytes, each decoded on its own) give the entries, reports and balance checks of their whole text.
#include "statements/mt940/MT940SwiftFileParser.h"
#include "statements/mt940/MT940Utilities.h"

#include <cstdlib>

namespace {

// An entry's values, its dates by their day (their time of day is the moment of reading).
QString fuzzGenericEntry(const BankEntryRecord& entry)
{
    const auto number = [](const std::optional<Decimal>& value) {
        return value ? value->toString() : QStringLiteral("<none>");
    };
    const auto day = [](const QDateTime& date) { return date.date().toString(Qt::ISODate); };
    return QStringList{day(entry.date),
                       day(entry.dateValue),
                       day(entry.creationDate),
                       day(entry.dateOfExtract),
                       number(entry.amount),
                       number(entry.balance),
                       entry.currency,
                       entry.text,
                       entry.detailedText,
                       entry.account,
                       entry.duplicated ? QString::number(*entry.duplicated) : QStringLiteral("<unset>")}
        .join(QChar(0));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    const QString text = MT940Utilities::stringFromBytes(bytes);
    MT940SwiftFileParser reader{QString(), QString()};
    reader.setReportsToErrorLog(false);
    const bool read = reader.parseText(text);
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
    // From the bytes, on one thread and on three.
    for (const int threads : {1, 3}) {
        MT940SwiftFileParser fromBytes{QString(), QString()};
        fromBytes.setReportsToErrorLog(false);
        fromBytes.setThreadCount(threads);
        if (fromBytes.parseBytes(MT940Utilities::statementBytesFromBytes(bytes)) != read ||
            fromBytes.bankEntries().size() != reader.bankEntries().size() ||
            fromBytes.reports() != reader.reports() ||
            fromBytes.wrongBalanceCount() != reader.wrongBalanceCount())
            abort();
        for (qsizetype i = 0; i < reader.bankEntries().size(); ++i)
            if (fuzzGenericEntry(fromBytes.bankEntries()[i]) != fuzzGenericEntry(reader.bankEntries()[i]))
                abort();
    }
    return 0;
}
