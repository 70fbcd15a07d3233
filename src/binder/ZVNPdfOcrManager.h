// The binder's PDF bills: reading a bill into a payment (one at a time, on the thread pool, the report on
// the main thread to the delegate), the index of which payment has which bill file in the database's
// "Bills-PDF" folder ("indexedPDFs" {"withPDF": serial <-> file name both ways, "withoutPDF": serials that
// need no bill}, "version" 1), the bill files themselves (brought in, joined, appended, turned, duplicated,
// moved to the Trash) and the list of deleted e-bill payments.
//
// It is read and written as the kept records are (RetainedArchiveRecord): every other key an earlier edition
// stored stays as it was, and an index that is not a table is left as stored and answers no bill. An index
// of the first edition (version 0: full paths instead of names, one flat two-way table) is turned into
// names and the two halves when it is read. File names come from the binder file: only a plain name ever
// becomes a path, and a name is indexed only once its file is in the bills folder. Owned by the binder's
// data root; main thread only, except the static readings, which run on any thread.
#pragma once

#include "binder/RetainedArchiveRecord.h"
#include "platform/PropertyList.h"

#include <QImage>
#include <QList>
#include <QSet>
#include <QStringList>

class Payment;
class PaymentOpticalQR;
class ZVNData;
class ZVNPDFDocument;
struct ArchiveDictionary;
struct ArchiveSet;
using PaymentList = QList<std::shared_ptr<Payment>>;

// What a reading reports, always on the main thread; the manager is idle again when a report arrives.
class ZVNPdfOcrManagerDelegate
{
public:
    virtual ~ZVNPdfOcrManagerDelegate() = default;
    // A reading was asked for while another runs.
    virtual void addPdfPathToQueue(const QString& path) = 0;
    // A reading starts.
    virtual void displayPdfConversionProgress() = 0;
    // A Swiss QR-bill payload was found in the file at `path`.
    virtual void handleConvertedPDFWithInfo(const QString& path, const QString& qrString, const QImage& qrImage) = 0;
    // No page holds a Swiss payload (no code, other codes only, or a file that is no readable PDF).
    virtual void handleMissingSwissQrAtPath(const QString& path) = 0;
    // No page holds a Swiss payload, but a code opens as one ("SPC") without being whole ("misformSwissQR").
    virtual void handleFailedSwissQrAtPath(const QString& path) { handleMissingSwissQrAtPath(path); }
    // Told just before the report of a bill without a payload whose pages past `searchedPages` (of
    // `pageCount`) were not looked at.
    virtual void noteUnsearchedPagesAtPath(const QString& path, int searchedPages, int pageCount) = 0;
};

class ZVNPdfOcrManager : public RetainedArchiveRecord
{
public:
    static QString staticArchiveClassName() { return QStringLiteral("ZVNPdfOcrManager"); }
    QString archiveClassName() const override { return staticArchiveClassName(); }
    // An empty index, version 1.
    static std::shared_ptr<ZVNPdfOcrManager> makeNew();
    // The stored record, with a first-edition index brought to the current form.
    bool initWithCoder(KeyedUnarchiver& coder) override;

    // --- Reading -----------------------------------------------------------------------------------------
    ZVNPdfOcrManagerDelegate* delegate() const { return delegate_; }
    void setDelegate(ZVNPdfOcrManagerDelegate* delegate) { delegate_ = delegate; }
    // Starts reading the file in the background, or hands the path back to the delegate's queue while a
    // reading runs.
    void convertPDFAtPath(const QString& path);
    bool isQRCodeThreadRunning() const { return isQRCodeThreadRunning_; }
    // The QR payment of the file's first Swiss payload, read on the caller's thread; null for none.
    static std::shared_ptr<PaymentOpticalQR> paymentDecodedFromQrCodeInPDFPathVision(const QString& path);
    // The optical payment of the code line in the file's text, with its candidates from `data`; null
    // without a code line.
    static std::shared_ptr<Payment> opticalPaymentWithCodingLineFromPdfAtPath(const QString& path,
                                                                              ZVNData& data);
    // The digits of the slip's code line printed in the file's text, found right of each ">"; null when
    // none is a code line.
    static QString codingLineInPdfWithOcrAtPath(const QString& path);
    // The digits of a code line read from text, with the letters a text layer mistakes for digits put
    // right; null when they are no code line.
    static QString garbageFilteredCodingLine(const QString& text);
    static bool isCodingLine(const QString& text);
    static bool isSwissQR(const QString& text);
    // A one-page PDF made from a pasted image: it may be read, never attached.
    void addContinuityPhotoPath(const QString& path) { continuityPhotoPaths_.insert(path); }
    const QSet<QString>& continuityPhotoPaths() const { return continuityPhotoPaths_; }

    // --- Index queries -----------------------------------------------------------------------------------
    // The index itself ({"withPDF", "withoutPDF"}); null when the stored one is not a table.
    std::shared_ptr<ArchiveDictionary> indexedPDFs() const;
    // The two halves of the index; null when the stored index is not of that form.
    std::shared_ptr<ArchiveDictionary> withPDF() const;
    std::shared_ptr<ArchiveSet> withoutPDF() const;
    int64_t version() const;
    // The file name indexed for the payment's serial; null for none, or for a stored name that is not one
    // plain file name.
    QString pdfFileNameForPayment(const Payment* payment) const;
    // That name in the bills folder; null without one (whether the file exists is not tested).
    QString pdfPathForPayment(const Payment* payment) const;
    bool hasPaymentAPdfAttached(const Payment* payment) const;
    // False for no payment or one flagged as needing no bill.
    bool shouldPaymentHaveAPdfAttached(const Payment* payment) const;
    // The payment of `data` whose serial is indexed under the name; null for none.
    std::shared_ptr<Payment> paymentForPDFFileName(const QString& fileName, const ZVNData& data) const;
    // The names indexed that end in ".pdf" (any letter case).
    QSet<QString> allPdfsReferencedInBinder() const;
    // The bytes of the payment's bill; empty without one.
    QByteArray pdfDataForPayment(const Payment* payment) const;
    // The payment's bill read afresh, stamped on every page when the payment is done; null without one.
    std::unique_ptr<ZVNPDFDocument> pdfDocumentForPayment(const Payment* payment) const;
    // The bills of the payments joined in order (each done payment's pages stamped); null when none has
    // one.
    std::unique_ptr<ZVNPDFDocument> pdfDocumentForPayments(const PaymentList& payments) const;

    // --- Index edits -------------------------------------------------------------------------------------
    void setShouldPaymentHaveAPdfAttachedFlag(const Payment* payment, bool flag);
    // Both directions set and the serial taken off the payments that need no bill; nothing for a name that
    // is not one plain file name.
    void indexPaymentWithPdfFileName(const Payment& payment, const QString& fileName);
    void addPDFNamedToPayment(const QString& fileName, const Payment& payment)
    {
        indexPaymentWithPdfFileName(payment, fileName);
    }
    // The old payment's bill becomes the new one's; nothing when the old one has none.
    void mapOpticalPaymentToPayment(const Payment& old, const Payment& replacement);
    // Each payment's bill entries (both directions) and no-bill flag removed; the files stay.
    void resetIndexOfPayments(const PaymentList& payments);
    // Empties both halves.
    void clearWithoutPdfIndex();
    // The index's contents replaced by the table's (a crash backup's copy); a table that is not of the
    // index's form is refused (false).
    bool setIndexedPDFs(const std::shared_ptr<ArchiveDictionary>& index);

    // --- Bill files --------------------------------------------------------------------------------------
    // Copies the file into the bills folder under a new bill name and indexes it for the payment; the
    // source stays. False (the index untouched) without path or payment, for a pasted image's PDF, or when
    // the copy fails.
    bool addPDFAtPathForPayment(const QString& path, const Payment* payment);
    // The copy itself: through the staging folder to a new bill path; `finalName` gets the new name.
    static bool copyOriginalPDFAtPathGetFinalName(const QString& path, QString* finalName);
    // The bytes written atomically to a new bill path, given in `path`; the index is not touched. False
    // (and a null path) without bytes.
    static bool writePdfDataGetPath(const QByteArray& data, QString* path);
    static QString uniqueFilePath();
    // The files joined into one new bill of the payment; false when a file is no PDF or writing fails.
    bool addPDFsAtPathsForPayment(const QStringList& paths, const Payment* payment);
    // The files' pages after the last page of the payment's bill, written back in place atomically; false
    // without a bill, for a file that is no PDF or when writing fails (the bill then stays as it was).
    bool appendPDFsAtPathsForPayment(const QStringList& paths, const Payment* payment);
    // The page (from 0) of the payment's bill turned by `degrees` (a multiple of 90) in the stored file:
    // its /Rotate entry changes, written atomically; the bill's content and any stamp are left alone.
    bool rotatePageOfPaymentBy(const Payment* payment, int page, int degrees);
    // The pages of the files in order as PDF bytes; empty when any file is no PDF.
    static QByteArray pdfDataAtPaths(const QStringList& paths);
    // A duplicated payment's own copy of a stored bill: the file of that name in the bills folder, or one
    // of that name in the Trash that was moved there from the bills folder; false when none can be copied.
    bool addExistingPDFNamedForPayment(const QString& fileName, const Payment* payment);
    // The bill to the Trash, its entries removed and the payment flagged as needing no bill; nothing
    // without a bill.
    void removePDFForPayment(const Payment* payment);
    // The same without touching the file: its path is returned (null without a bill), for a caller that
    // moves it to the Trash once the binder without it is on disk, so a crash never leaves a name indexed
    // whose file is gone.
    QString detachPDFForPayment(const Payment* payment);

    // --- Deleted e-bill payments ("Deleted_EBills", a property-list array) -----------------------------
    // Each entry {"payment": keyed archive of the payment, "pdfData", "pdfPath"}; empty when there is no
    // list. A folder standing at the list's path is renamed out of the way, never deleted.
    static PlistValue::Array allDeletedEBillPayments();
    static bool saveAllDeletedEBillPayments(const PlistValue::Array& entries);
    // The payment archived in an entry, read against the payment classes only; null for anything else.
    static std::shared_ptr<Payment> paymentOfDeletedEBillEntry(const PlistValue& entry);
    // Entries whose payment has the serial of one of `payments` (deletions undone) are dropped; the list is
    // saved.
    static void removeUndonePayments(const PaymentList& payments);

    // --- First-edition indexes ---------------------------------------------------------------------------
    // Every path (key or value) cut to its last component; number-to-number entries dropped.
    static std::shared_ptr<ArchiveDictionary> fixedPathsInIndexes(const ArchiveDictionary& index);
    // A flat two-way table becomes {"withPDF": it, "withoutPDF": empty}; one with the halves keeps them.
    static std::shared_ptr<ArchiveDictionary> updatedIndex(const std::shared_ptr<ArchiveDictionary>& index);

private:
    std::shared_ptr<ArchiveDictionary> index() const;
    void removeIndexOfSerial(const ArchiveValue& serial);

    ZVNPdfOcrManagerDelegate* delegate_ = nullptr;
    QSet<QString> continuityPhotoPaths_;
    bool isQRCodeThreadRunning_ = false;
    // Readings hold it weakly: once the manager is gone (binder closed) a late report goes nowhere.
    std::shared_ptr<const int> readingOwner_ = std::make_shared<const int>(0);

public:
    // --- Bills window operations ---------------------------------------------------------------------------
    // (ZVNPdfOcrManagerWindow.cpp) Each change of a bill file is written atomically: the file on disk is the
    // old bill or the new one whole. Paths given are files from outside (drops, the clipboard's copy).

    // The serial filed under the bill name; 0 for none or a name that is not one plain file name.
    qint64 paymentSerialForPDFFileName(const QString& fileName) const;
    // The bill's file to the Trash and both directions of the index taken off. The payment is not flagged
    // as needing no bill: only the user says so. False when the payment has no bill.
    bool trashPDFForPayment(const Payment* payment);
    // The undo of trashPDFForPayment: the kept bytes written back to the bill's former name in the bills
    // folder (a plain name only) and indexed again, so no second copy of the bill is made. False when the
    // bytes are not a PDF or cannot be written.
    bool restorePDFDataWithFileNameForPayment(const QByteArray& data, const QString& fileName,
                                              const Payment* payment);
    // The page (from 0) taken out of the stored bill; refused for the only page.
    bool removePageOfPayment(const Payment* payment, int page);
    // The whole bill replaced by these bytes (the undo of a page removal); refused unless they open as a PDF.
    bool replacePDFDataForPayment(const QByteArray& data, const Payment* payment);
    // PDF bytes (pasted) in a new file of the temporary folder; null unless they open as a PDF.
    static QString writePastedPdfDataGetPath(const QByteArray& data);
    // The user's "needs no bill": a payment with a bill is never flagged.
    void setShouldPaymentHaveAPdfAttached(const Payment& payment, bool flag);
};
