// Reading one PDF bill: the first Swiss QR-bill payload in page order (each page at its natural size, then
// at 300 dpi when that finds none), with the code drawn afresh. A file that is missing, too large, damaged,
// encrypted or no PDF at all reads as a bill without a Swiss code: it becomes a failed reading whose file
// the user still has, never an error that loses it.
//
// readBill() runs on the caller's thread; readBillInBackground() runs it on the global thread pool and
// hands the report to `context`'s thread (the main thread for the binder's manager), not at all once
// `context` is gone.
#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <memory>

struct ZVNBillReport
{
    QString path;
    QString qrString; // empty: no Swiss payload on any page
    QImage qrImage;
    int page = -1;    // where the payload was found, counted from 0
    int pageCount = 0;     // the file's pages
    int searchedPages = 0; // of them, those looked at (a long file only its first pages)
    QString problem;  // why the file could not be read as a PDF, if it could not
    bool misformedSwissQr = false; // no Swiss payload, but a code opening as one
    bool hasSwissQr() const { return !qrString.isEmpty(); }
    // No payload found, but pages past the search's limit were never looked at: the user is told so.
    bool leftPagesUnsearched() const { return !hasSwissQr() && searchedPages < pageCount; }
};

namespace ZVNBillReading {

ZVNBillReport readBill(const QString& path);
void readBillInBackground(const QString& path, std::weak_ptr<const void> owner,
                          std::function<void(const ZVNBillReport&)> done);

} // namespace ZVNBillReading
