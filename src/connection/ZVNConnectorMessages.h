// What a connector's result or error identifier ("ZVNLogin1Error") becomes: the alert's title and text
// (string table "LocalizedAlerts"), the bank-log type and whether the bank log records it. Two tables:
// the main one, used by every connector, and the older one of the connectors that report with an info
// text. An identifier neither table holds is never dropped: it gets the "559" alert, telling the
// identifier, and is logged with type 0.
#pragma once

#include <QString>

struct ZVNConnectorMessage
{
    QString title;
    QString text;
    qint64 logType = 0;
    bool shouldLog = false;
    bool known = false; // the identifier has a row of its table
};

namespace ZVNConnectorMessages {

// The main table: title and text, or null texts, type 0 and no logging for an identifier of no row.
ZVNConnectorMessage forIdentifierWithMessage(const QString& identifier, const QString& message);
// The older table; `info` stands for the given info text ("?" when there is none).
ZVNConnectorMessage forIdentifierWithInfo(const QString& identifier, const QString& info);
// What an alert of an identifier of no row shows: title "559a", text "559b" filled with the type and the
// identifier ("559c" when there is none); always logged.
ZVNConnectorMessage unknownIdentifierMessage(const QString& identifier, qint64 logType);

} // namespace ZVNConnectorMessages
