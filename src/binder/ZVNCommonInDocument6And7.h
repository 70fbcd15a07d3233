// The one object through which the rest of the program reaches the binder that is current: the documents
// manager tells it which document that is, and every operation asked of it is carried out by that
// document. Code on a worker thread gets its answer from the main thread, where the documents live; it must
// hand the work it wants done on the document back to the main thread too (MainThread::post).
//
// It also takes PDF bills in for the current binder: one bill is read at a time by the binder's PDF
// manager, the others wait in a first-in-first-out queue while the busy panel counts them; each reading
// becomes a payment with its bill attached. A bill that cannot be taken at the moment (a binder opening, a
// field not valid) stays queued and is tried again shortly; bills from the `PDF Inbox` leave it for the
// Trash only once their bill is attached and the current payments are on disk. Each bill belongs to the
// binder that was current when it came: when another binder is shown meanwhile, its bills wait (the one
// being read too) and are read into it once it is shown again, never into the binder shown instead.
#pragma once

#include "binder/ZVNPdfOcrManager.h"

#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QTimer;
class ZVNData;
class ZVNDocument;

class ZVNCommonInDocument6And7 : public ZVNPdfOcrManagerDelegate
{
public:
    static ZVNCommonInDocument6And7& sharedCommonInDocument6And7();

    // The current document, or null ("document was nil" goes to the error log). On a worker the answer is
    // taken on the main thread: never call it from a worker the main thread is waiting for.
    ZVNDocument* document();
    // The current document's data root, or null.
    ZVNData* zvnData();

    // Set on the main thread by the documents manager when a binder has been opened (and to null when it
    // has none); the document opened last is also kept as the cached one.
    void setCurrentDocument(ZVNDocument* document);
    ZVNDocument* cachedDocument() const;
    void setCachedDocument(ZVNDocument* document);
    // A closing document stops being current or cached.
    void documentWillClose(ZVNDocument* document);

    // --- PDF bills (ZVNPdfImportQueue.cpp), main thread -----------------------------------------------
    // Each file in order, as the open panel gives them.
    void importPDFsAtPaths(const QStringList& paths);
    // A bill for that document, whatever binder is shown.
    bool importPDFAtPathIntoDocument(const QString& path, ZVNDocument* document);
    // Payments that `make` creates from bills go into `document`.
    std::shared_ptr<Payment> makeInDocument(ZVNDocument* document,
                                            const std::function<std::shared_ptr<Payment>()>& make);
    // Starts reading one bill, or queues it; false when it is passed over (no binder, or the locked
    // binder's empty tab).
    bool importPDFAtPath(const QString& path);
    // A bill printed or saved into the inbox folder: it is moved aside into the folder's ".claimed" folder
    // while it is read, and to the Trash once attached.
    bool importInboxPDFAtPath(const QString& path);
    // Files claimed from the inbox by a run that ended before they went to the Trash: those whose bill
    // the current binder holds go to the Trash now, the others back into the inbox to be read again.
    void recoverClaimedInboxFiles(const QString& inboxFolder);
    static QString claimedInboxFolder(const QString& inboxFolder);
    // The paths waiting, oldest first, whatever binder they are for.
    QStringList pdfQueueToConvert() const;
    void removeFirstPdfFromQueue();
    // Bills still to read into the current binder: those queued for it plus the one being read.
    int pdfBillsStillToRead();
    // Bills queued for binders not shown now; they are read when their binder is shown again.
    int pdfBillsWaitingForOtherBinders();
    bool isAllOcrActivityFinished() { return pdfBillsStillToRead() == 0; }
    // The current binder's bills index.
    std::shared_ptr<ArchiveDictionary> pdfBillsIndexes();
    // The payments made from bills of a failed reading or a Swiss QR text.
    std::shared_ptr<Payment> newOpticalPaymentWithQRDecodedStringFromPDFAtPath(const QImage& image,
                                                                              const QString& text,
                                                                              const QString& path);
    std::shared_ptr<Payment> newOCRFailedPaymentFromPDFAtPath(const QString& path);
    // The same for a bill whose code opens as a QR-bill without being one.
    std::shared_ptr<Payment> newQRCodeFailedPaymentFromPDFAtPath(const QString& path)
    {
        return newOCRFailedPaymentFromPDFAtPath(path);
    }

    // Why the file at `path` cannot be read as a bill, saying what it is (missing, a link to nothing, a
    // folder, a device, a pipe, a socket, a file this user may not read); null for a readable file.
    static QString noPdfFileRefusal(const QString& path);

    // Beeps and tells that a bill cannot be written into the database's bills folder ("93a"/"93b").
    void displayNoWritePermissionAlert();

    // ZVNPdfOcrManagerDelegate
    void addPdfPathToQueue(const QString& path) override;
    void displayPdfConversionProgress() override;
    void handleConvertedPDFWithInfo(const QString& path, const QString& qrString, const QImage& qrImage) override;
    void handleMissingSwissQrAtPath(const QString& path) override;
    void handleFailedSwissQrAtPath(const QString& path) override;
    void noteUnsearchedPagesAtPath(const QString& path, int searchedPages, int pageCount) override;

private:
    // A bill waiting to be read, and the binder it is for: the document while it is open, and its file,
    // which finds the binder again once it has been closed and shown anew.
    struct PendingBill {
        QString path;
        QPointer<ZVNDocument> document;
        QString binderFile;
    };
    ZVNCommonInDocument6And7() = default;
    ~ZVNCommonInDocument6And7() override;
    PendingBill pendingBillForCurrentBinder(const QString& path);
    // The open document the bill is for: its own, or the current binder when that is the same file.
    ZVNDocument* documentForBill(const PendingBill& bill);
    bool startReading(const PendingBill& bill, bool fresh);
    void handleReport(const QString& path, const QString& qrString, const QImage& qrImage, bool misformSwissQR);
    void takeNextBill();
    void scheduleRetry();
    void billAttached(const QString& path, bool attached);
    std::shared_ptr<Payment> billNotKept(const QString& path);
    bool keepBillForPayment(ZVNData& data, const QString& path, const Payment& payment);
    bool refuseWhatIsNoPdfFile(const QString& path);
    void billBinderWillClose(ZVNDocument* document);
    // Whether a bill is being read; a reading whose binder is gone is put back in the queue first.
    bool readingUnderWay();
    // The report's payments go to this binder: the one the bill came for.
    ZVNDocument* reportTarget();
    void notifyOCRPaymentAdded(const std::shared_ptr<Payment>& payment);
    ZVNDocument* documentOnMainThread();

    mutable QMutex mutex_;
    QPointer<ZVNDocument> currentDocument_;
    QPointer<ZVNDocument> cachedDocument_;

    QList<PendingBill> queue_;
    QSet<QString> inboxPaths_;
    std::optional<PendingBill> reading_;
    // The bill being reported whose last pages were not searched: its failed reading says so.
    struct UnsearchedPages
    {
        QString path;
        int searched = 0;
        int pages = 0;
    };
    std::optional<UnsearchedPages> unsearched_;
    // The binder the report being handled is for: the payments go there.
    QPointer<ZVNDocument> reportDocument_;
    QTimer* retryTimer_ = nullptr;
};
