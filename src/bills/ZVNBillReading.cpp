/*
 * Opens a PDF bill, searches it for a Swiss QR payload and puts the outcome, failure included,
 * into one report. readBill() does this synchronously; readBillInBackground() wraps it in a pool
 * task and posts the report to the application object's thread, asking before the reading and
 * again before the callback whether the owner still exists.
 */
#include "bills/ZVNBillReading.h"

#include "bills/ZVNBillQrSearch.h"
#include "foundation/ZVNErrorsReporting.h"
#include "platform/PdfDocument.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>
#include <algorithm>

namespace ZVNBillReading {

ZVNBillReport readBill(const QString& path)
{
    ZVNBillReport report;
    report.path = path;
    QString problem;
    const auto pdf = PdfDocument::open(path, &problem);
    if (!pdf) {
        report.problem = problem.isEmpty() ? QStringLiteral("not a readable PDF") : problem;
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            QStringLiteral("The bill %1 cannot be read: %2").arg(path, report.problem),
            "-[ZVNPdfOcrManager decodeQrCodeInPDFAtPathVision:]");
        return report;
    }
    bool misformed = false;
    report.pageCount = pdf->pageCount();
    // The limit that applies, not a count of renderings: a file of 80 pages gives 50 even if its
    // first page holds the payload, a bill of 3 pages gives 3.
    report.searchedPages = std::min(report.pageCount, ZVNBillQrSearch::maximumPages());
    if (const auto found = ZVNBillQrSearch::firstSwissQr(*pdf, &misformed)) {
        report.qrString = found->payload;
        report.qrImage = found->qrImage;
        report.page = found->page;
    } else {
        // Passed on only without a payload, since the search may raise the flag for one code and
        // then find a whole one.
        report.misformedSwissQr = misformed;
    }
    return report;
}

void readBillInBackground(const QString& path, std::weak_ptr<const void> owner,
                          std::function<void(const ZVNBillReport&)> done)
{
    // The lambda is mutable because owner and done are moved on into the second one; as const
    // captures they would be copied.
    QThreadPool::globalInstance()->start([path, owner = std::move(owner), done = std::move(done)]() mutable {
        if (owner.expired())
            return;
        ZVNBillReport report = readBill(path);
        // The application object outlives every reading; whether the owner still lives is asked on the
        // main thread, where it goes.
        QObject* target = QCoreApplication::instance();
        if (!target)
            return;
        QMetaObject::invokeMethod(
            target,
            [owner = std::move(owner), report = std::move(report), done = std::move(done)] {
                if (!owner.expired())
                    done(report);
            },
            Qt::QueuedConnection);
    });
}

} // namespace ZVNBillReading
