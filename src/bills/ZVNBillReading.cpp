#include "bills/ZVNBillReading.h"

#include "bills/ZVNBillQrSearch.h"
#include "foundation/ZVNErrorsReporting.h"
#include "platform/PdfDocument.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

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
    if (const auto found = ZVNBillQrSearch::firstSwissQr(*pdf)) {
        report.qrString = found->payload;
        report.qrImage = found->qrImage;
        report.page = found->page;
    }
    return report;
}

void readBillInBackground(const QString& path, QObject* context, std::function<void(const ZVNBillReport&)> done)
{
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start([path, guard, done = std::move(done)]() mutable {
        ZVNBillReport report = readBill(path);
        // The report goes through the application object, which outlives every reading: the context may
        // go at any moment on its own thread, so it is only asked for once the report is there.
        QObject* target = QCoreApplication::instance();
        if (!target || !guard)
            return;
        QMetaObject::invokeMethod(
            target,
            [guard, report = std::move(report), done = std::move(done)] {
                if (guard)
                    done(report);
            },
            Qt::QueuedConnection);
    });
}

} // namespace ZVNBillReading
