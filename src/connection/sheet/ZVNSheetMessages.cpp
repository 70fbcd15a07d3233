/*
 * Starts from the connectors' own table row and departs from it in two cases: the download error
 * gets its own wording, and an identifier without a row gets a substitute alert.
 */
#include "connection/sheet/ZVNSheetMessages.h"

#include "foundation/Localization.h"

namespace ZVNSheetMessages {

ZVNConnectorMessage forIdentifierWithMessage(const QString& identifier, const QString& message)
{
    ZVNConnectorMessage result = ZVNConnectorMessages::forIdentifierWithMessage(identifier, message);
    if (identifier == QLatin1String("ZVNFileDownloadError")) {
        result.title = localizedAlertString(QStringLiteral("99a"));
        QString text = localizedAlertString(QStringLiteral("99b"));
        // Only a null message becomes "?"; an empty one leaves nothing in the placeholder's
        // position.
        text.replace(QLatin1String("%@"), message.isNull() ? QStringLiteral("?") : message);
        result.text = text;
        return result;
    }
    if (!result.known) {
        ZVNConnectorMessage unknown = ZVNConnectorMessages::unknownIdentifierMessage(identifier, 0);
        unknown.shouldLog = false;
        unknown.logType = 0;
        return unknown;
    }
    return result;
}

} // namespace ZVNSheetMessages
