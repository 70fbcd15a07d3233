// links: zv_connectors
// Reads arbitrary bytes as a login answer of an AVALOQ e-banking server, as the connector does: the JSON
// value (whole, else from its first "{"), then the platform's errors and next-step texts and the Cronto
// image (through the bounded decoder). Nothing may crash; an answer that cannot be read says why; the texts
// always open with their fixed headings.
#include "connectors/avaloq/ZVNConnectorAVALOQ.h"

#include <QVariantMap>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    QString error;
    const QVariant answer = ZVNConnectorAVALOQ::jsonObjectWithResponseDataGetError(
        QByteArray(reinterpret_cast<const char*>(data), int(size)), &error);
    if (!answer.isValid()) {
        if (error.isEmpty())
            abort();
        return 0;
    }
    const QVariantMap map = answer.toMap();
    const QVariantList errors = map.value(QStringLiteral("errors")).toList();
    if (!ZVNConnectorAVALOQ::errorMessageWithErrors(errors).startsWith(QLatin1String("Errors:\n\n")))
        abort();
    const QVariantMap dataObject = map.value(QStringLiteral("data")).toMap();
    for (const QVariantMap& described : {map.value(QStringLiteral("meta")).toMap(), dataObject}) {
        if (!ZVNConnectorAVALOQ::errorMessageWithMeta(described).startsWith(
                QLatin1String("Unexpected next step:\n\n")))
            abort();
    }
    const QVariant image =
        dataObject.value(QStringLiteral("attributes")).toMap().value(QStringLiteral("challengeImage"));
    if (image.typeId() == QMetaType::QString)
        (void)ZVNConnectorAVALOQ::crontoImageWithCrontoString(image.toString());
    return 0;
}
