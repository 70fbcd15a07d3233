// links: zv_statements
// Reads arbitrary bytes as ISO 20022 bank files: a camt.053 statement (plain and with the Credit Suisse
// subfield decoding; as a whole document and as a file read entry by entry), its split by account, a
// camt.054 notification's header, the message type of the root element, and the base's date, amount and
// text shaping and the schema's forms on the same bytes as text. No reader may crash; every entry kept
// must carry an amount and a running balance that follows from the one before it (a new statement may
// start anew); the split by account must keep every statement once.
#include "statements/iso20022/ZVNCamt053Parser.h"
#include "statements/iso20022/ZVNCamt054Parser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdlib>

namespace {

void isoFuzzCheck(const ZVNCamt053Parser& reader)
{
    const BankEntryRecords& entries = reader.bankEntries();
    qsizetype restarts = 0;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const BankEntryRecord& entry = entries[i];
        if (!entry.balance || entry.balance->isNaN() || (entry.amount && entry.amount->isNaN()))
            abort();
        if (i > 0 && *entry.balance != *entries[i - 1].balance + entry.amount.value_or(Decimal()))
            ++restarts;
    }
    if (restarts > std::max<qsizetype>(reader.statementsCount() - 1, 0))
        abort();
}

// Every statement of the document lands in exactly one piece of the split by account.
void isoFuzzCheckSplit(const QByteArray& bytes)
{
    const std::optional<XmlDocument> document = ZVNISO20022Parser::documentFromData(bytes);
    if (!document)
        return;
    const QString statements = QStringLiteral("/Document[1]/BkToCstmrStmt[1]/Stmt");
    QStringList accounts;
    const QList<QByteArray> pieces = ZVNCamt053Parser::documentsByAccount(*document, &accounts);
    if (pieces.size() != std::max<qsizetype>(accounts.size(), 1))
        abort();
    if (pieces.size() < 2)
        return;
    qsizetype found = 0;
    for (const QByteArray& piece : pieces) {
        const std::optional<XmlDocument> part = ZVNISO20022Parser::documentFromData(piece);
        if (!part)
            abort();
        found += part->nodes(statements).size();
    }
    if (found != document->nodes(statements).size())
        abort();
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
        // A file is read entry by entry where its markup can be followed.
        static const QString path = QDir::temp().filePath(
            QStringLiteral("zv-fuzz-iso20022-%1.xml").arg(QCoreApplication::applicationPid()));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size()) {
            file.close();
            ZVNCamt053Parser reader(ZVNISO20022Parser::Source::xmlFilePath(path, QStringLiteral("CS")));
            reader.setReportsToErrorLog(false);
            if (reader.parse())
                isoFuzzCheck(reader);
        }
        QList<std::pair<qsizetype, qsizetype>> ranges;
        if (ZVNCamt053Parser::entryRangesInData(bytes, &ranges)) {
            qsizetype last = 0;
            for (const auto& [start, end] : ranges) {
                if (start < last || end <= start || end > bytes.size() || bytes.at(start) != '<')
                    abort();
                last = end;
            }
        }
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
    isoFuzzCheckSplit(bytes);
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
    // A text of the schema's amount form reads as what it says, to the cent.
    if (ZVNCamt053Parser::isSchemaAmountText(text) && text.size() < 64) {
        const QString trimmed = text.trimmed();
        const qsizetype point = trimmed.indexOf(QLatin1Char('.'));
        const QString cents =
            point < 0 ? trimmed + QStringLiteral(".00")
                      : trimmed.left(point + 1) + (trimmed.mid(point + 1) + QStringLiteral("00")).left(2);
        const std::optional<Decimal> expected =
            Decimal::fromString(cents.startsWith(QLatin1Char('.')) ? QLatin1Char('0') + cents : cents);
        if (!expected || ZVNISO20022Parser::amountWithISOString(trimmed) != *expected)
            abort();
    }
    ZVNCamt053Parser::isSchemaDateText(text);
    ZVNCamt053Parser::isSchemaDateTimeText(text);
    return 0;
}
