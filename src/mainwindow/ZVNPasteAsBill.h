// "Paste as Bill": a bill on the clipboard made into a PDF file to be read as bills are. A PDF is written as
// it is; a PNG or JPEG image becomes one A4 page (595 × 842 points) with the image fitted on it, its
// proportions kept. The file gets a name of its own in a folder only this user can read, never a name
// derived from the time in a shared folder. Any thread; no window.
#pragma once

#include <QString>
#include <QStringList>

class QMimeData;

namespace ZVNPasteAsBill {

// Clipboard data above this size is no bill.
inline constexpr qint64 maxClipboardBytes = 64 * 1024 * 1024;

// The clipboard formats taken, in the order they are preferred.
const QStringList& acceptedFormats();
bool canPaste(const QMimeData& mime);

struct Written
{
    QString path;          // null when nothing was written
    bool fromImage = false; // a page made from an image (read, never attached as the bill itself)
    QString error;         // why nothing was written
};
// Writes the clipboard's bill into `folder` (made, readable by its owner only, when missing).
Written writeBillFromMimeData(const QMimeData& mime, const QString& folder);

} // namespace ZVNPasteAsBill
