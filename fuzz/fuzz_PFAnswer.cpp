// links: zv_connectors
// Reads arbitrary bytes as every type of PostFinance answer and asks the reader everything it knows.
// Nothing may crash, and what is read must be what the answer holds: a download's file is a run of the
// answer's bytes that starts after a "BEGIN_FILE" and is followed by "END_FILE"; no value holds a line
// break but the flat ones joined from several lines; the upload verdict exists only when parse() succeeds;
// the last login is valid only for 14 digits. Seeds: tests/data/pfanswer.
#include "connectors/postfinance/PFResponseParser.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    static const QStringList types = {
        PFResponseParser::authRequestResponse(),       PFResponseParser::currentFileDownloadReceiptResponse(),
        PFResponseParser::loginRequestResponse(),      PFResponseParser::mt940GetFilesListResponse(),
        PFResponseParser::mt940DownloadFileResponse(), PFResponseParser::dtaUploadFileResponse(),
        PFResponseParser::eBillGetFileListResponse(),  PFResponseParser::eBillDownloadFileResponse(),
    };
    for (const QString& type : types) {
        PFResponseParser reader(bytes, type);
        const bool parsed = reader.parse();
        const QByteArray file = reader.fileData();
        if (type == PFResponseParser::mt940DownloadFileResponse()) {
            if (parsed != !file.isEmpty())
                abort();
            if (parsed) {
                // The file starts one byte after some "BEGIN_FILE" and is followed by "END_FILE".
                bool found = false;
                for (qsizetype at = bytes.indexOf("BEGIN_FILE"); at >= 0 && !found;
                     at = bytes.indexOf("BEGIN_FILE", at + 1)) {
                    const qsizetype start = at + 11;
                    found = bytes.mid(start, file.size()) == file &&
                            bytes.mid(start + file.size(), 8) == QByteArrayLiteral("END_FILE");
                }
                if (!found)
                    abort();
            }
        } else if (!file.isNull()) {
            abort();
        }
        if (type == PFResponseParser::dtaUploadFileResponse() &&
            reader.parsedDictionary().contains(QStringLiteral("dtaFileUploadedOK")) != parsed)
            abort();
        for (const QVariant& entry : reader.filesToDownload()) {
            const QVariantMap map = entry.toMap();
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                if (!PFResponseParser::fileListTags().contains(it.key()) ||
                    it.value().toString().contains(QLatin1Char('\n')))
                    abort();
            }
        }
        const QDateTime last = reader.lastLogin();
        if (last.isValid() &&
            reader.parsedDictionary().value(QStringLiteral("LAST_LOGIN")).toString().size() != 14)
            abort();
        if (reader.errorCode() < -1 && !reader.parsedDictionary().contains(QStringLiteral("ERROR_NUMB")))
            abort();
        (void)reader.errorMessage();
        (void)reader.sessionID();
        (void)reader.temporarySessionID();
        (void)reader.fidoKey();
        (void)reader.challenge();
        (void)reader.dtaFileUploadedOK();
        (void)reader.numberOfFiles();
        (void)reader.eBillAccounts();
        (void)reader.billers();
        (void)reader.eBillsInfos();
        (void)reader.eBillAsDictionary();
    }
    return 0;
}
