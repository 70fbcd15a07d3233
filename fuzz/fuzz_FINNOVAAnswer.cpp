// links: zv_connectors
// Reads arbitrary bytes as an answer of a FINNOVA e-banking server and asks the reader everything it knows:
// every tag's value, the refused payments of an upload, the optical challenge's picture (through the bounded
// decoder) and the verdict of a pain.002 report in FILE. Nothing may crash, and what is read must be what
// the answer holds: one character per byte, every value non-empty, found behind its opening tag and
// holding no closing tag of its own, every refused payment free of ";" and line ends. Seeds:
// tests/data/finnova.
#include "connectors/finnova/ZVNXMLParserFINNOVA.h"

#include <QImage>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    const QString text = ZVNXMLParserFINNOVA::textOfAnswer(bytes);
    if (text.size() != bytes.size())
        abort();
    const ZVNXMLParserFINNOVA reader(bytes);
    for (auto it = reader.parsed().cbegin(); it != reader.parsed().cend(); ++it) {
        if (!ZVNXMLParserFINNOVA::tags().contains(it.key()) || it.value().isEmpty())
            abort();
        if (it.value().contains(ZVNXMLParserFINNOVA::closingTagForValue(it.key())))
            abort();
        if (!text.contains(ZVNXMLParserFINNOVA::openingTagForValue(it.key()) + it.value()))
            abort();
    }
    if (reader.isPasswordNeeded() != (reader.parsed().value(QStringLiteral("PWD_NEEDED")) == QLatin1String("1")))
        abort();
    for (const ZVNFINNOVARefusedPayment& record : reader.paymentsWithErrors()) {
        for (const QString& part : {record.number, record.text}) {
            if (part.contains(QLatin1Char(';')) || part.contains(QLatin1Char('\n')) || part.contains(QLatin1Char('\r')))
                abort();
        }
    }
    const QImage picture = reader.qrCode();
    if (!picture.isNull() && qint64(picture.width()) * picture.height() > 4096LL * 4096LL)
        abort();
    const QString status = reader.lastGroupStatusInPAIN002();
    const QString sentence = reader.displayMessageForPAIN002();
    if (sentence.isNull() != ZVNXMLParserFINNOVA::pain002SentenceKeyForGroupStatus(status).isNull())
        abort();
    (void)reader.stlPosition();
    (void)reader.status();
    (void)reader.errorMessage();
    (void)reader.tokenType();
    (void)reader.file();
    return 0;
}
