// The file name a server proposes in a Content-Disposition header (RFC 6266): "filename*" in the RFC 5987
// form (charset UTF-8 or ISO-8859-1, percent-encoded) wins over "filename" (a token or a quoted string).
// The result is the name as sent; callers make it a plain name before it names a file.
#pragma once

#include <QByteArray>
#include <QString>

namespace ZVNContentDisposition {

// The disposition type in lower case ("attachment", "inline"), or a null text for an unreadable header.
QString dispositionType(const QByteArray& header);
// The proposed file name, or a null text when the header proposes none (or cannot be read).
QString fileName(const QByteArray& header);

} // namespace ZVNContentDisposition
