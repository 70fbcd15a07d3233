// links: zv_paymentfiles
// Decodes arbitrary bytes as another program's keyed archive (every class outside Foundation's read as an
// inert Morphic, cycles as back references) and dumps what was read, as the PayMaker Mac import does. Every
// refusal must say why; the dump stops at its bound instead of expanding shared collections without end.
#include "paymentfiles/import/PlistExplorer.h"
#include "paymentfiles/import/ZVNPayMakerMacImporter.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    const ArchiveValue root = PlistExplorer::crackData(bytes, &error);
    if (root.isNil()) {
        if (error.isEmpty())
            abort(); // every refusal says why
        return 0;
    }
    error.clear();
    const std::optional<QStringList> dump = PlistExplorer::logYourself(root, &error, 200000);
    if (!dump) {
        if (error.isEmpty())
            abort();
        return 0;
    }
    ZVNPayMakerMacImporter::parsedMyAccounts(*dump);
    ZVNPayMakerMacImporter::parsedPayments(*dump);
    return 0;
}
