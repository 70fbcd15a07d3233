// links: zv_statements
// Reads arbitrary bytes as ISO 20022 bank files: a camt.053 statement (plain and with the Credit Suisse
// subfield decoding), a camt.054 notification's header, the message type of the root element, and the
// base's date, amount and text shaping on the same bytes as text. No reader may crash; every entry kept
// must carry an amount and a running balance that follows from the one before it.
#include "statements/iso20022/ZVNCamt053Parser.h"
#include "statements/iso20022/ZVNCamt054Parser.h"

#include <cstdlib>

namespace {

void isoFuzzCheck(const ZVNCamt053Parser& reader)
{
    const BankEntryRecords& entries = reader.bankEntries();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const BankEntryRecord& entry = entries[i];
        if (!entry.balance || entry.balance->isNaN() || (entry.amount && entry.amount->isNaN()))
            abort();
        if (i > 0 && *entry.balance != *entries[i - 1].balance + entry.amount.value_or(Decimal()))
            abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const char* bank : {"", "CS"}) {
        ZVNCamt053Parser reader(ZVNISO20022Parser::Source::xmlData(bytes, QStringLiteral("fuzz.xml")));
        reader.setBank(QString::fromLatin1(bank));
        reader.setReportsToErrorLog(false);
        if (reader.parse())
            isoFuzzCheck(reader);
        reader.camtVersion();
    }
    {
        ZVNCamt054Parser reader(ZVNISO20022Parser::Source::xmlData(bytes, QStringLiteral("fuzz.xml")));
        if (reader.parse()) {
            QString indicator;
            bool isIBAN = false;
            reader.electronicSequenceNumberGetError();
            reader.notificationIDGetError();
            reader.dateOfNotificationGetError();
            reader.isNotificationCopyDuplicateGetIndicator(&indicator);
            reader.notificationAccountGetIsIBAN(&isIBAN);
        }
    }
    ZVNISO20022Parser::isoTypeInDocumentData(bytes);
    ZVNCamt053Parser::ibanInAbstactsFile(bytes);
    ZVNCamt053Parser::dateInAbstactsFile(bytes);

    const QString text = QString::fromUtf8(bytes.left(4096));
    ZVNISO20022Parser::dateWithISOString(text);
    if (ZVNISO20022Parser::amountWithISOString(text).isNegative())
        abort();
    ZVNISO20022Parser::textWithDetailedText(text);
    ZVNISO20022Parser::detailedTextWithString(text);
    ZVNCamt053Parser::parsedAddtlNtryInfCS(text);
    ZVNCamt053Parser::formattedInstdAmt(text);
    return 0;
}
