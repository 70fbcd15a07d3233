// links: zv_connectors
// Reads arbitrary bytes as an answer of the ZKB SOAP service with every reader and asks each everything it
// knows. Nothing may crash, and the verdicts must agree with what the bytes hold: a reader that parsed
// has no fault and no failure (but the statement download with the bank's code 1160 and the e-documents
// list, which never fails); one that did not parse explains why; only the three readers that take an empty
// body as success parse one; a file status comes only with a parsed upload answer that names one; nothing parses
// without a SOAP envelope in the bytes. Seeds: tests/data/zkbanswer.
#include "connectors/zkb/ZKBZahlungsdateiInfo.h"
#include "connectors/zkb/ZVNResponseParserZKB.h"

#include <cstdlib>

namespace {

void check(ZVNResponseParserZKB& reader, const QByteArray& bytes, bool acceptsEmpty,
           bool mayKeepFailure = false)
{
    const bool parsed = reader.parse();
    const QString why = reader.errorFaultFailureString();
    if (why.isEmpty())
        abort();
    if (bytes.isEmpty() && parsed != acceptsEmpty)
        abort();
    if (parsed && !bytes.isEmpty() && !bytes.contains("Envelope"))
        abort();
    if (parsed && !mayKeepFailure && (reader.fault() || reader.failure()))
        abort();
    if (!parsed && !reader.fault() && !reader.failure() && reader.error().isNull() &&
        why != QLatin1String("Unerwarteter Fehler"))
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        ZVNResponseParserZKBLogonTan1 reader(bytes);
        check(reader, bytes, false);
        if (!reader.parse() && (!reader.sessionId().isNull() || !reader.legitimationsmittel().isEmpty()))
            abort();
        for (const ZKBLegitimationsmittel& device : reader.legitimationsmittel())
            (void)ZKBLegitimationsmittel::fromVariantMap(device.toVariantMap());
    }
    {
        ZVNResponseParserZKBResendSMS reader(bytes);
        check(reader, bytes, true);
    }
    {
        ZVNResponseParserZKBLogonTan2 reader(bytes);
        check(reader, bytes, false);
    }
    {
        ZVNResponseParserZKBNotifySecureChoice reader(bytes);
        check(reader, bytes, false);
        if (!reader.photoTanImage().isNull() && !reader.error().isNull())
            abort();
    }
    {
        ZVNResponseParserZKBResetInitialPassword reader(bytes);
        check(reader, bytes, true);
    }
    {
        ZVNResponseParserZKBGetAuftragId reader(bytes);
        check(reader, bytes, false);
    }
    {
        ZVNResponseParserZKBDownloadAbstracts reader(bytes);
        check(reader, bytes, false, true);
        if (reader.parse() && reader.fileString().size() > bytes.size())
            abort();
    }
    {
        ZVNResponseParserZKBUploadZahlungen reader(bytes);
        check(reader, bytes, false);
        if (reader.hasZahlungsdateiInfo() && (!reader.parse() || !bytes.contains("zahlungsdateiInfo")))
            abort();
        if (const auto info = reader.zahlungsdateiInfo()) {
            QString status, final;
            info->uploadSuccededForFileGetStatusMessagesGetFinalMessage(&status, &final);
            (void)info->messageInZahlungsDateiInfos();
        }
    }
    {
        ZVNResponseParserZKBBestaetigeZahlungen reader(bytes);
        check(reader, bytes, true);
    }
    {
        ZVNResponseParserZKBGetEDocumentsList reader(bytes);
        if (!reader.parse())
            abort();
        if (!reader.eDocumentsHeaders().isEmpty() && !bytes.contains("dokumentHeaders"))
            abort();
    }
    {
        ZVNResponseParserZKBGetMitteilungen reader(bytes);
        if (!reader.parse() && reader.parserError().isEmpty())
            abort();
    }
    {
        ZVNResponseParserZKBDownloadEDocument reader(bytes);
        check(reader, bytes, false);
    }
    return 0;
}
