// links: zv_connection
// Reads arbitrary bytes as a Content-Disposition header and makes the proposed name a stored name.
// Nothing may crash; a name proposed is never empty, and the stored name is always one plain component
// within the length limit, never hidden, whatever the server sent.
#include "connection/ZVNContentDisposition.h"
#include "connection/ZVNDownloadedFiles.h"
#include "foundation/PathUtilities.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 16 * 1024)
        return 0;
    const QByteArray header(reinterpret_cast<const char*>(data), int(size));
    const QString name = ZVNContentDisposition::fileName(header);
    if (!name.isNull() && name.isEmpty())
        abort();
    ZVNContentDisposition::dispositionType(header);
    const QString stored = ZVNDownloadedFiles::plainDownloadName(name, QStringLiteral("fallback"));
    if (!isPlainFileName(stored) || stored.startsWith(QLatin1Char('.')) ||
        stored.toUtf8().size() > ZVNDownloadedFiles::maximumNameBytes)
        abort();
    return 0;
}
