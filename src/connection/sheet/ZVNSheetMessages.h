// The connection sheet's table of connector identifiers: the connectors' own table, except that a failed
// download is titled and told by the keys "99a" and "99b" (the sheet names the file's account where the
// connector's alert spoke of a file). An identifier of no row is never shown as an empty alert: it gets the
// "559" alert naming the identifier, and nothing is logged for it.
#pragma once

#include "connection/ZVNConnectorMessages.h"

namespace ZVNSheetMessages {

ZVNConnectorMessage forIdentifierWithMessage(const QString& identifier, const QString& message);

} // namespace ZVNSheetMessages
