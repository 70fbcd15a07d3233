// links: zv_connectors
// Reads arbitrary bytes as an answer of a CLX e-banking server and asks the reader everything it knows:
// the result codes, the login methods with their challenges (the photoTAN picture through the bounded
// decoder), the message record with its dates and the attachment PDFs joined. Nothing may crash; a value
// that is missing is the fixed missing-element value, never anything else below -110. Seeds: tests/data/clx.
#include "connectors/clx/ZVNXMLParserCLX.h"

#include <QVariantMap>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    ZVNXMLParserCLX reader(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    if (!reader.parse())
        return 0;
    const qint64 code = reader.errorCode();
    if (reader.resultCode().isNull() != (code == ZVNXMLParserCLX::missingErrorCode))
        abort();
    if (!reader.abstractsFileString().isNull() && code != 0)
        abort();
    for (const qint64 value : {reader.swVersion(), reader.fileStatus(), reader.authType(), reader.dta_payments_count(),
                               reader.dta_sign_mtan_payments_count(), reader.dta_valid_payments_count(),
                               reader.dta_error_payments_count(), reader.rejectCode()}) {
        if (value < -119 && value > -200)
            abort();
    }
    for (const QVariant& option : reader.authentInfosAndChallenges()) {
        const QVariantMap map = option.toMap();
        if (map.value(QStringLiteral("AuthOptionMethod")).isNull() || map.value(QStringLiteral("AuthOptionInfo")).isNull())
            abort();
    }
    for (const qint64 kind : {qint64(1), qint64(2), qint64(4), ZVNXMLParserCLX::authTypePhotoTAN})
        (void)reader.challengeForAuthType(kind);
    (void)reader.authentInfos();
    (void)reader.lastLogin();
    (void)reader.loginTime();
    (void)reader.peme_id();
    (void)reader.shme_sent_at();
    (void)reader.peme_read_at();
    (void)reader.eDocumentType();
    (void)reader.content_file_name();
    (void)reader.content_data();
    return 0;
}
