// Our own short texts for HTTP status codes ("Not Found"), shown after the code in failure messages and
// in the debug log.
#pragma once

#include <QString>

namespace ZVNHttpStatusTexts {

// The text for the code; "server error" or "client error" for a code without one of its own.
QString localizedStringForStatusCode(int status);

} // namespace ZVNHttpStatusTexts
