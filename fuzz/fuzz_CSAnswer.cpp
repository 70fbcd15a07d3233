// links: zv_connectors
// Reads arbitrary bytes as a Credit Suisse answer and asks the reader everything it knows. Nothing may
// crash, and what is read must be what the answer holds: no reader answers anything unless parse()
// succeeded (the statement text aside, which is cut from the bytes and needs both FileContent tags); file
// infos have their six keys, tokens and collections the attributes they need, an e-document's bytes come
// from hex digit pairs of the answer. Seeds: tests/data/csanswer.
#include "connectors/credit_suisse/ZVNXMLParserCS.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    ZVNXMLParserCS reader(bytes);
    const QString statement = reader.mt940FileString();
    if (!statement.isNull() && (!bytes.contains("<FileContent>") || !bytes.contains("</FileContent>") ||
                                statement.size() > bytes.size()))
        abort();
    const bool parsed = reader.parse();
    if (!parsed && !reader.parseFailureReason().isEmpty() == bytes.isEmpty())
        abort();
    const QStringList texts{reader.resultCode(),      reader.resultDescription(), reader.fileName(),
                            reader.serverTimestamp(), reader.transactionID(),     reader.language(),
                            reader.transaction(),     reader.vendorApp(),         reader.vendorAppVersion(),
                            reader.tokenChallenge(),  reader.tokenType(),         reader.tokenDesc()};
    const QVariantList infos = reader.fileInfos();
    const QVariantList tokens = reader.dxiLoginResponse();
    const QVariantList collections = reader.dxiLoginChallengeResponse();
    const QVariantList files = reader.eDocumentsInfos();
    const QVariantList entries = reader.eDocumentsFileListInfos();
    if (!parsed) {
        for (const QString& text : texts) {
            if (!text.isNull())
                abort();
        }
        if (!infos.isEmpty() || !tokens.isEmpty() || !collections.isEmpty() || !files.isEmpty() ||
            !entries.isEmpty() || !reader.fileNames().isEmpty())
            abort();
        return 0;
    }
    for (const QVariant& info : infos) {
        const QVariantMap record = info.toMap();
        if (record.size() != 6)
            abort();
        const QString name = record.value(QStringLiteral("fileName")).toString();
        if (reader.fileInfoForFileName(name).isEmpty())
            abort();
    }
    for (const QVariant& token : tokens) {
        const QVariantMap record = token.toMap();
        if (record.value(QStringLiteral("index")).toString().isNull() ||
            record.value(QStringLiteral("type")).toString().isNull() ||
            record.value(QStringLiteral("value")).toString().isEmpty())
            abort();
    }
    for (const QVariant& collection : collections) {
        const QVariantMap record = collection.toMap();
        if (record.value(QStringLiteral("index")).toString().isNull() ||
            record.value(QStringLiteral("alias")).toString().isNull() ||
            record.value(QStringLiteral("value")).toString().isEmpty())
            abort();
    }
    for (const QVariant& file : files) {
        const QVariantMap record = file.toMap();
        if (record.contains(QStringLiteral("pdfData")) &&
            (record.value(QStringLiteral("pdfData")).toByteArray().isEmpty() ||
             record.value(QStringLiteral("pdfData")).toByteArray().size() * 2 > bytes.size()))
            abort();
    }
    for (const QVariant& entry : entries) {
        const QVariantMap record = entry.toMap();
        for (auto it = record.cbegin(); it != record.cend(); ++it) {
            if (it.value().toString().isEmpty())
                abort();
        }
    }
    return 0;
}
