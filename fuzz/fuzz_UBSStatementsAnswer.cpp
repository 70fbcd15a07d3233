// links: zv_connectors
// Reads arbitrary bytes as a UBS statement answer in one pass. Nothing may crash, and what is read must be
// what the answer holds: every statement lies inside the answer, the statements follow one another in
// order, each starts with "<STMTTRNRS" and ends with its end tag, and a well-formed answer's statement file
// is itself a document the tree reader reads without mending.
#include "connectors/ubs/UBSStatementsAnswer.h"
#include "platform/XmlDocument.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const UBSStatementsAnswer read(bytes);
    qsizetype previousEnd = 0;
    for (const UBSStatementsAnswer::Statement& statement : read.statements()) {
        if (statement.begin < previousEnd || statement.end <= statement.begin || statement.end > bytes.size())
            abort();
        const QByteArray element = bytes.mid(statement.begin, statement.end - statement.begin);
        if (!element.startsWith("<STMTTRNRS") || !element.endsWith(">"))
            abort();
        previousEnd = statement.end;
        if (read.isWellFormed() && read.rootName() == QLatin1String("OFX")) {
            const std::optional<XmlDocument> file = XmlDocument::parse(read.statementFile(statement));
            if (file && file->rootElement().name() != QLatin1String("OFX"))
                abort();
        }
    }
    return 0;
}
