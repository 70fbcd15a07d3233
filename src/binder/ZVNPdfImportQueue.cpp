// The PDF bill import queue of ZVNCommonInDocument6And7 and the host it reports to.
#include "binder/ZVNCommonInDocument6And7.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "binder/ZVNPdfImportHost.h"
#include "foundation/DataTreePaths.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"
#include "foundation/SystemServices.h"
#include "foundation/ZVNErrorsReporting.h"
#include "model/kinds/PaymentOCRFailed.h"
#include "model/kinds/PaymentOpticalQR.h"
#include "platform/FileReading.h"
#include "platform/FileSystem.h"
#include "platform/NotificationCenter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <utility>

namespace {

ZVNPdfImportHost* installedPdfImportHost = nullptr;

// How long a bill refused for the moment waits before it is tried again.
constexpr int pdfImportRetryMilliseconds = 300;

bool pdfImportSameBytes(const QString& a, const QString& b)
{
    QFile first(a);
    QFile second(b);
    if (QFileInfo(a).size() != QFileInfo(b).size() || !first.open(QIODevice::ReadOnly) ||
        !second.open(QIODevice::ReadOnly))
        return false;
    while (!first.atEnd()) {
        if (first.read(1 << 16) != second.read(1 << 16))
            return false;
    }
    return true;
}

} // namespace

ZVNPdfImportHost& ZVNPdfImportHost::current()
{
    static ZVNPdfImportHost quiet;
    return installedPdfImportHost ? *installedPdfImportHost : quiet;
}

void ZVNPdfImportHost::install(ZVNPdfImportHost* host)
{
    installedPdfImportHost = host;
}

ZVNCommonInDocument6And7::~ZVNCommonInDocument6And7() = default;

void ZVNCommonInDocument6And7::importPDFsAtPaths(const QStringList& paths)
{
    for (const QString& path : paths)
        importPDFAtPath(path);
}

bool ZVNCommonInDocument6And7::importPDFAtPath(const QString& path)
{
    if (path.isEmpty() || refuseWhatIsNoPdfFile(path))
        return false;
    return startReading(pendingBillForCurrentBinder(path), true);
}

bool ZVNCommonInDocument6And7::importPDFAtPathIntoDocument(const QString& path, ZVNDocument* document)
{
    if (path.isEmpty() || !document || document->isClosed() || refuseWhatIsNoPdfFile(path))
        return false;
    return startReading(PendingBill{path, document, document->fileURL()}, true);
}

QString ZVNCommonInDocument6And7::noPdfFileRefusal(const QString& path)
{
    const char* key = nullptr;
    switch (FileReading::kindOf(path)) {
    case FileReading::Kind::Missing:
        key = "billRefusedMissing";
        break;
    case FileReading::Kind::DanglingLink:
        key = "billRefusedDanglingLink";
        break;
    case FileReading::Kind::Folder:
        key = "billRefusedFolder";
        break;
    case FileReading::Kind::Device:
        key = "billRefusedDevice";
        break;
    case FileReading::Kind::Pipe:
        key = "billRefusedPipe";
        break;
    case FileReading::Kind::Socket:
        key = "billRefusedSocket";
        break;
    case FileReading::Kind::Regular:
        // Whatever a readable file holds, its failed reading keeps it for the user to look at.
        if (!QFileInfo(path).isReadable())
            key = "billRefusedUnreadable";
        break;
    }
    return key ? localizedMiscString(QString::fromLatin1(key)).arg(QFileInfo(path).fileName()) : QString();
}

// What is no file to read is told for what it is and never read: a pipe or a device would be waited on,
// and the failed reading of anything else would make a payment whose bill cannot be kept.
bool ZVNCommonInDocument6And7::refuseWhatIsNoPdfFile(const QString& path)
{
    const QString refusal = noPdfFileRefusal(path);
    if (refusal.isNull())
        return false;
    ZVNPdfImportHost& host = ZVNPdfImportHost::current();
    host.beep();
    host.showAlert(localizedMiscString(QStringLiteral("billRefusedTitle")), refusal);
    return true;
}

std::shared_ptr<Payment> ZVNCommonInDocument6And7::makeInDocument(ZVNDocument* document,
                                                                  const std::function<std::shared_ptr<Payment>()>& make)
{
    if (!document || document->isClosed())
        return nullptr;
    const QPointer<ZVNDocument> previous = std::exchange(reportDocument_, document);
    auto payment = make();
    reportDocument_ = previous;
    return payment;
}

ZVNCommonInDocument6And7::PendingBill ZVNCommonInDocument6And7::pendingBillForCurrentBinder(const QString& path)
{
    ZVNDocument* current = document();
    return PendingBill{path, current, current ? current->fileURL() : QString()};
}

ZVNDocument* ZVNCommonInDocument6And7::documentForBill(const PendingBill& bill)
{
    if (bill.document && !bill.document->isClosed())
        return bill.document.data();
    ZVNDocument* current = currentDocument_ ? currentDocument_.data() : nullptr;
    // By path: QFileInfo's equality takes any two missing files for the same one.
    const auto samePath = [](const QString& a, const QString& b) {
        return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
    };
    if (current && !current->isClosed() && !bill.binderFile.isEmpty() &&
        samePath(current->fileURL(), bill.binderFile))
        return current;
    return nullptr;
}

QStringList ZVNCommonInDocument6And7::pdfQueueToConvert() const
{
    QStringList paths;
    for (const PendingBill& bill : queue_)
        paths << bill.path;
    return paths;
}

bool ZVNCommonInDocument6And7::startReading(const PendingBill& bill, bool fresh)
{
    ZVNPdfImportHost& host = ZVNPdfImportHost::current();
    ZVNDocument* target = documentForBill(bill);
    if (!target || (target == currentDocument_ && host.showsLockedBinder()))
        return false;
    if (host.refusesBillsNow()) {
        // Not now: it keeps its place (a fresh one behind those waiting) and is tried again shortly.
        if (fresh) {
            host.beep();
            queue_.append(bill);
        } else {
            queue_.prepend(bill);
        }
        displayPdfConversionProgress();
        scheduleRetry();
        return true;
    }
    if (target == currentDocument_)
        host.selectCurrentPayments();
    const auto& manager = target->zvnData().pdfOcrManager();
    manager->setDelegate(this);
    if (manager->isQRCodeThreadRunning() || readingUnderWay()) {
        // One bill at a time, whatever binder it is for.
        if (fresh)
            queue_.append(bill);
        else
            queue_.prepend(bill);
        if (!reading_)
            scheduleRetry();
    } else {
        reading_ = bill;
        manager->convertPDFAtPath(bill.path);
    }
    displayPdfConversionProgress();
    return true;
}

bool ZVNCommonInDocument6And7::importInboxPDFAtPath(const QString& path)
{
    const QFileInfo info(path);
    const QString name = plainLastPathComponent(path);
    if (name.isNull() || !info.isFile() || !document())
        return false;
    const QString claimed = claimedInboxFolder(info.absolutePath());
    if (!FileSystem::makePath(claimed))
        return false;
    // The rename is the claim: a run killed from here on finds the file in the claimed folder, never in
    // two places and never gone.
    const QString target = QDir(claimed).filePath(uniqueFileNameInFolder(name, claimed));
    if (!QFile::rename(path, target))
        return false;
    inboxPaths_.insert(target);
    if (!importPDFAtPath(target)) {
        inboxPaths_.remove(target);
        QFile::rename(target, QDir(info.absolutePath()).filePath(uniqueFileNameInFolder(name, info.absolutePath())));
        return false;
    }
    return true;
}

QString ZVNCommonInDocument6And7::claimedInboxFolder(const QString& inboxFolder)
{
    return QDir(inboxFolder).filePath(QStringLiteral(".claimed"));
}

void ZVNCommonInDocument6And7::recoverClaimedInboxFiles(const QString& inboxFolder)
{
    ZVNDocument* current = document();
    if (!current)
        return;
    const QString claimed = claimedInboxFolder(inboxFolder);
    const QFileInfoList files = QDir(claimed).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    if (files.isEmpty())
        return;
    const auto& manager = current->zvnData().pdfOcrManager();
    const QString bills = billsPDFFolderPath();
    QStringList held;
    for (const QString& name : manager->allPdfsReferencedInBinder())
        held << QDir(bills).filePath(name);
    for (const QFileInfo& file : files) {
        if (file.isSymLink() || inboxPaths_.contains(file.filePath()) ||
            pdfQueueToConvert().contains(file.filePath()) || (reading_ && reading_->path == file.filePath()))
            continue;
        bool attached = false;
        for (const QString& bill : held) {
            if (pdfImportSameBytes(file.filePath(), bill)) {
                attached = true;
                break;
            }
        }
        if (attached)
            moveFileToTrash(file.filePath());
        else
            QFile::rename(file.filePath(),
                          QDir(inboxFolder).filePath(uniqueFileNameInFolder(file.fileName(), inboxFolder)));
    }
}

void ZVNCommonInDocument6And7::removeFirstPdfFromQueue()
{
    if (!queue_.isEmpty())
        queue_.removeFirst();
    displayPdfConversionProgress();
}

int ZVNCommonInDocument6And7::pdfBillsStillToRead()
{
    ZVNDocument* current = currentDocument_ ? currentDocument_.data() : nullptr;
    int count = 0;
    for (const PendingBill& bill : queue_)
        count += current && documentForBill(bill) == current ? 1 : 0;
    return count + (current && reading_ && documentForBill(*reading_) == current ? 1 : 0);
}

int ZVNCommonInDocument6And7::pdfBillsWaitingForOtherBinders()
{
    ZVNDocument* current = currentDocument_ ? currentDocument_.data() : nullptr;
    int count = 0;
    for (const PendingBill& bill : queue_)
        count += !current || documentForBill(bill) != current ? 1 : 0;
    return count;
}

std::shared_ptr<ArchiveDictionary> ZVNCommonInDocument6And7::pdfBillsIndexes()
{
    ZVNDocument* current = document();
    return current ? current->zvnData().pdfOcrManager()->indexedPDFs() : nullptr;
}

void ZVNCommonInDocument6And7::addPdfPathToQueue(const QString& path)
{
    if (path.isEmpty())
        return;
    queue_.append(pendingBillForCurrentBinder(path));
    displayPdfConversionProgress();
}

void ZVNCommonInDocument6And7::displayPdfConversionProgress()
{
    ZVNPdfImportHost::current().showBusySheet(pdfBillsStillToRead());
}

void ZVNCommonInDocument6And7::handleConvertedPDFWithInfo(const QString& path, const QString& qrString,
                                                          const QImage& qrImage)
{
    handleReport(path, qrString, qrImage, false);
}

void ZVNCommonInDocument6And7::handleMissingSwissQrAtPath(const QString& path)
{
    handleReport(path, QString(), QImage(), false);
}

void ZVNCommonInDocument6And7::handleFailedSwissQrAtPath(const QString& path)
{
    handleReport(path, QString(), QImage(), true);
}

void ZVNCommonInDocument6And7::noteUnsearchedPagesAtPath(const QString& path, int searchedPages,
                                                         int pageCount)
{
    unsearched_ = UnsearchedPages{path, searchedPages, pageCount};
}

void ZVNCommonInDocument6And7::handleReport(const QString& path, const QString& qrString, const QImage& qrImage,
                                            bool misformSwissQR)
{
    const std::optional<UnsearchedPages> unsearched = std::exchange(unsearched_, std::nullopt);
    // A report for no bill under way is a late one, of a binder closed meanwhile, whose bill was put back
    // in the queue for that binder: it makes no payment, least of all in the binder shown now.
    if (!reading_ || reading_->path != path) {
        if (!queue_.isEmpty())
            scheduleRetry();
        return;
    }
    const PendingBill bill = *std::exchange(reading_, std::nullopt);
    ZVNDocument* target = documentForBill(bill);
    if (!target) {
        queue_.prepend(bill);
        displayPdfConversionProgress();
        takeNextBill();
        return;
    }
    reportDocument_ = target;
    displayPdfConversionProgress();
    std::shared_ptr<Payment> failed;
    if (!qrString.isEmpty() && !qrImage.isNull())
        newOpticalPaymentWithQRDecodedStringFromPDFAtPath(qrImage, qrString, path);
    else if (misformSwissQR)
        failed = newQRCodeFailedPaymentFromPDFAtPath(path);
    else
        failed = newOCRFailedPaymentFromPDFAtPath(path);
    reportDocument_ = nullptr;
    // A bill longer than the search: its payment is a failed reading although a code may sit further on.
    if (failed && unsearched && unsearched->path == path)
        ZVNPdfImportHost::current().showAlert(
            localizedMiscString(QStringLiteral("billPagesNotSearchedTitle")),
            localizedMiscString(QStringLiteral("billPagesNotSearchedMessage"))
                .arg(QFileInfo(path).fileName(), QString::number(unsearched->pages),
                     QString::number(unsearched->searched)));
    takeNextBill();
}

void ZVNCommonInDocument6And7::billBinderWillClose(ZVNDocument* document)
{
    // The bill being read goes back to the head of the queue: its binder's report will not come, and the
    // bill is read again when that binder is shown again.
    if (reading_ && reading_->document == document) {
        PendingBill bill = *std::exchange(reading_, std::nullopt);
        queue_.prepend(bill);
    }
    // A binder that never had a file cannot be shown again: its bills are told in the error log.
    for (qsizetype i = queue_.size() - 1; i >= 0; --i) {
        if (queue_.at(i).document == document && queue_.at(i).binderFile.isEmpty()) {
            ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
                QStringLiteral("The bill %1 was not read: its binder closed").arg(queue_.at(i).path),
                "-[ZVNCommonInDocument6And7 documentWillClose:]");
            inboxPaths_.remove(queue_.at(i).path);
            queue_.removeAt(i);
        }
    }
    if (!queue_.isEmpty())
        scheduleRetry();
}

void ZVNCommonInDocument6And7::takeNextBill()
{
    // The oldest bill whose binder is open; bills for a binder not shown wait for it.
    for (qsizetype i = 0; i < queue_.size(); ++i) {
        if (!documentForBill(queue_.at(i)))
            continue;
        const PendingBill next = queue_.takeAt(i);
        if (!startReading(next, false)) {
            queue_.insert(i, next);
            scheduleRetry();
        }
        return;
    }
    ZVNPdfImportHost::current().showBusySheet(pdfBillsStillToRead());
}

void ZVNCommonInDocument6And7::scheduleRetry()
{
    if (!retryTimer_) {
        retryTimer_ = new QTimer(QCoreApplication::instance());
        retryTimer_->setSingleShot(true);
        QObject::connect(retryTimer_, &QTimer::timeout, retryTimer_, [this] {
            if (queue_.isEmpty())
                return;
            // A reading under way takes the next bill itself when it reports.
            if (!readingUnderWay())
                takeNextBill();
        });
    }
    if (!retryTimer_->isActive())
        retryTimer_->start(pdfImportRetryMilliseconds);
}

bool ZVNCommonInDocument6And7::readingUnderWay()
{
    if (!reading_)
        return false;
    // A binder gone without closing (its reading's report died with it): its bill waits in the queue.
    if (reading_->document.isNull()) {
        PendingBill bill = *std::exchange(reading_, std::nullopt);
        if (bill.binderFile.isEmpty()) {
            ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
                QStringLiteral("The bill %1 was not read: its binder closed").arg(bill.path),
                "-[ZVNCommonInDocument6And7 importPDFAtPath:]");
            inboxPaths_.remove(bill.path);
        } else {
            queue_.prepend(bill);
        }
        return false;
    }
    return true;
}

ZVNDocument* ZVNCommonInDocument6And7::reportTarget()
{
    return reportDocument_ ? reportDocument_.data() : document();
}

std::shared_ptr<Payment> ZVNCommonInDocument6And7::newOpticalPaymentWithQRDecodedStringFromPDFAtPath(
    const QImage& image, const QString& text, const QString& path)
{
    ZVNDocument* current = reportTarget();
    if (!current)
        return nullptr;
    auto payment = PaymentOpticalQR::initWithQrCodeDecodedString(image, text);
    const auto read = payment ? payment->paymentQr() : nullptr;
    if (!read || !read->parse()) {
        ZVNPdfImportHost::current().showAlert(localizedAlertString(QStringLiteral("555a")),
                                              localizedAlertString(QStringLiteral("555b")));
        // The bill itself is kept: it becomes a failed reading the user completes on its form.
        return newOCRFailedPaymentFromPDFAtPath(path);
    }
    ZVNData& data = current->zvnData();
    payment->setFoundBeneficiaries(data.qrBeneficiariesWithIban(payment->iban()));
    if (!keepBillForPayment(data, path, *payment))
        return billNotKept(path);
    current->addPayment(payment);
    notifyOCRPaymentAdded(payment);
    billAttached(path, true);
    return payment;
}

std::shared_ptr<Payment> ZVNCommonInDocument6And7::newOCRFailedPaymentFromPDFAtPath(const QString& path)
{
    ZVNDocument* current = reportTarget();
    if (!current)
        return nullptr;
    std::shared_ptr<Payment> payment = Entry::create<PaymentOCRFailed>();
    if (!keepBillForPayment(current->zvnData(), path, *payment))
        return billNotKept(path);
    current->addPayment(payment);
    notifyOCRPaymentAdded(payment);
    billAttached(path, true);
    return payment;
}

// A page made from a pasted picture is read but never kept as the bill: its payment is made without one,
// and the page, a file of ours alone, goes. Any other bill is copied into the bills folder.
bool ZVNCommonInDocument6And7::keepBillForPayment(ZVNData& data, const QString& path, const Payment& payment)
{
    const auto& manager = data.pdfOcrManager();
    if (manager->continuityPhotoPaths().contains(path)) {
        QFile::remove(path);
        return true;
    }
    return manager->addPDFAtPathForPayment(path, &payment);
}

// A payment is made only with its bill kept: one without would be read again from the inbox at the next
// start, and a dropped bill would seem taken when it is not. The file stays where it was.
std::shared_ptr<Payment> ZVNCommonInDocument6And7::billNotKept(const QString& path)
{
    billAttached(path, false);
    displayNoWritePermissionAlert();
    return nullptr;
}

void ZVNCommonInDocument6And7::displayNoWritePermissionAlert()
{
    ZVNPdfImportHost& host = ZVNPdfImportHost::current();
    host.beep();
    host.showAlert(localizedAlertString(QStringLiteral("93a")), localizedAlertString(QStringLiteral("93b")));
}

void ZVNCommonInDocument6And7::billAttached(const QString& path, bool attached)
{
    if (!inboxPaths_.contains(path))
        return;
    inboxPaths_.remove(path);
    if (!attached) {
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            QStringLiteral("The bill %1 could not be kept; it stays in the inbox").arg(path),
            "-[ZVNCommonInDocument6And7 handleConvertedPDFWithInfo:]");
        const QFileInfo info(path);
        const QString inbox = QFileInfo(info.absolutePath()).absolutePath();
        QFile::rename(path, QDir(inbox).filePath(uniqueFileNameInFolder(info.fileName(), inbox)));
        return;
    }
    // Only once the payment and its bill would survive a crash: else the next start reads it again.
    if (ZVNPdfImportHost::current().persistCurrentPayments())
        moveFileToTrash(path);
}

void ZVNCommonInDocument6And7::notifyOCRPaymentAdded(const std::shared_ptr<Payment>& payment)
{
    // The lists reload and show it first (newest first); the reading's progress is the queue's own.
    Q_UNUSED(payment);
    ZVNPdfImportHost::current().sortNewestFirst();
    NotificationCenter::defaultCenter().post(QStringLiteral("ZVNTableViewShouldReloadDataNotification"));
}

// --- The same operations on a document ----------------------------------------------------------------------

namespace {

ZVNCommonInDocument6And7& pdfImportCommon()
{
    return ZVNCommonInDocument6And7::sharedCommonInDocument6And7();
}

} // namespace

void ZVNDocument::importPDFsAtPaths(const QStringList& paths)
{
    for (const QString& path : paths)
        importPDFAtPath(path);
}

bool ZVNDocument::importPDFAtPath(const QString& path)
{
    return pdfImportCommon().importPDFAtPathIntoDocument(path, this);
}

void ZVNDocument::addPdfPathToQueue(const QString& path)
{
    pdfImportCommon().addPdfPathToQueue(path);
}

void ZVNDocument::removeFirstPdfFromQueue()
{
    pdfImportCommon().removeFirstPdfFromQueue();
}

void ZVNDocument::displayPdfConversionProgress()
{
    pdfImportCommon().displayPdfConversionProgress();
}

void ZVNDocument::handleConvertedPDFWithInfo(const QString& path, const QString& qrString, const QImage& qrImage)
{
    pdfImportCommon().handleConvertedPDFWithInfo(path, qrString, qrImage);
}

void ZVNDocument::handleFailedSwissQrAtPath(const QString& path)
{
    pdfImportCommon().handleFailedSwissQrAtPath(path);
}

void ZVNDocument::handleMissingSwissQrAtPath(const QString& path)
{
    pdfImportCommon().handleMissingSwissQrAtPath(path);
}

std::shared_ptr<Payment> ZVNDocument::newOpticalPaymentWithQRDecodedStringFromPDFAtPath(const QImage& image,
                                                                                       const QString& text,
                                                                                       const QString& path)
{
    return pdfImportCommon().makeInDocument(this, [&] {
        return pdfImportCommon().newOpticalPaymentWithQRDecodedStringFromPDFAtPath(image, text, path);
    });
}

std::shared_ptr<Payment> ZVNDocument::newQRCodeFailedPaymentFromPDFAtPath(const QString& path)
{
    return pdfImportCommon().makeInDocument(
        this, [&] { return pdfImportCommon().newQRCodeFailedPaymentFromPDFAtPath(path); });
}

std::shared_ptr<Payment> ZVNDocument::newOCRFailedPaymentFromPDFAtPath(const QString& path)
{
    return pdfImportCommon().makeInDocument(
        this, [&] { return pdfImportCommon().newOCRFailedPaymentFromPDFAtPath(path); });
}

bool ZVNDocument::isAllOcrActivityFinished()
{
    return pdfImportCommon().isAllOcrActivityFinished();
}

void ZVNDocument::displayNoWritePermissionAlert()
{
    pdfImportCommon().displayNoWritePermissionAlert();
}

std::shared_ptr<ArchiveDictionary> ZVNDocument::pdfBillsIndexes() const
{
    const auto& manager = zvnData_ ? zvnData_->pdfOcrManager() : nullptr;
    return manager ? manager->indexedPDFs() : nullptr;
}
