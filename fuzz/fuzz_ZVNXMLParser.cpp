// links: zv_connection
// Reads arbitrary bytes as a bank's XML answer with the document reader and asks it for elements by name.
// Nothing may crash; a parse that fails leaves no document and says why, and the values asked for are as
// many as the elements found. Seeds: the XML answers and statements of tests/data.
#include "connection/ZVNXMLParser.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    ZVNXMLParser parser(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    const bool parsed = parser.parse();
    if (parsed != parser.xmlDocument().has_value() ||
        (!parsed && size > 0 && parser.xmlParserError().isEmpty()))
        abort();
    for (const QString& tag : {QStringLiteral("Id"), QStringLiteral("MsgId"), QStringLiteral("a"),
                               QStringLiteral("x:y"), QStringLiteral("//*"), QString()}) {
        const QStringList values = parser.stringValuesForTag(tag);
        if (values.size() != parser.nodesForTag(tag).size())
            abort();
        if (values.isEmpty() != parser.firstStringValueForTag(tag).isNull())
            abort();
    }
    return 0;
}
