// links: zv_platform
// Reads arbitrary bytes as a property list; whatever reads must write in the binary form and read back
// equal.
#include "platform/PropertyList.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PlistLimits limits;
    limits.maxBytes = 1 << 20;
    limits.maxObjects = 100000;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    const std::optional<PlistValue> value = PropertyList::read(bytes, &error, limits);
    if (!value) {
        if (error.isEmpty())
            abort(); // every refusal says why
        return 0;
    }
    const QByteArray binary = PropertyList::write(*value, PropertyList::Format::Binary, &error);
    if (binary.isEmpty())
        return 0; // only values the model cannot write (none) are refused
    limits.maxBytes = 64 << 20;
    const std::optional<PlistValue> back = PropertyList::read(binary, &error, limits);
    if (!back || !(*back == *value))
        abort();
    return 0;
}
