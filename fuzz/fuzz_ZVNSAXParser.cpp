// links: zv_connection
// Reads arbitrary bytes as a bank's XML list with the event reader (and its mended second reading).
// Nothing may crash; every record holds only the listed children, a failed reading says why, and a
// successful one keeps no error. Seeds: the XML answers and statements of tests/data.
#include "connection/ZVNSAXParser.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    const QStringList children{QStringLiteral("ID"), QStringLiteral("NAME"), QStringLiteral("Id")};
    ZVNSAXParser parser(QByteArray(reinterpret_cast<const char*>(data), int(size)), QStringLiteral("record"),
                        children);
    const bool parsed = parser.parse();
    if (parsed != parser.parserError().isNull())
        abort();
    for (const QVariantMap& record : parser.result()) {
        for (auto it = record.cbegin(); it != record.cend(); ++it)
            if (!children.contains(it.key()))
                abort();
    }
    return 0;
}
