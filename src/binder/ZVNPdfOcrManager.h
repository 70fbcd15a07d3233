// The binder's index of PDF bills: which payment has which bill file in the database's "Bills-PDF"
// folder ("indexedPDFs" {"withPDF": serial <-> file name both ways, "withoutPDF": serials that need no
// bill}, "version" 1). It holds what the slip forms of scanned and failed-scan bills need: the bill of a
// payment, a bill brought in for a payment, a bill handed from a read payment to the one that replaces it.
//
// It is read and written as the kept records are (RetainedArchiveRecord): every other key an earlier edition
// stored stays as it was, and an index that is not a table is left as stored and answers no bill. File
// names come from the binder file: only a plain name ever becomes a path. Owned by the binder's data root;
// main thread only.
#pragma once

#include "binder/RetainedArchiveRecord.h"

class Payment;
struct ArchiveDictionary;
struct ArchiveSet;

class ZVNPdfOcrManager : public RetainedArchiveRecord
{
public:
    static QString staticArchiveClassName() { return QStringLiteral("ZVNPdfOcrManager"); }
    QString archiveClassName() const override { return staticArchiveClassName(); }
    // An empty index, version 1.
    static std::shared_ptr<ZVNPdfOcrManager> makeNew();

    // The two halves of the index; null when the stored index is not of that form.
    std::shared_ptr<ArchiveDictionary> withPDF() const;
    std::shared_ptr<ArchiveSet> withoutPDF() const;

    // The file name indexed for the payment's serial; null for none, or for a stored name that is not one
    // plain file name.
    QString pdfFileNameForPayment(const Payment* payment) const;
    // That name in the bills folder; null without one (whether the file exists is not tested).
    QString pdfPathForPayment(const Payment* payment) const;
    bool hasPaymentAPdfAttached(const Payment* payment) const;

    // Both directions set and the serial taken off the payments that need no bill; nothing for a name that
    // is not one plain file name.
    void indexPaymentWithPdfFileName(const Payment& payment, const QString& fileName);
    // The old payment's bill becomes the new one's; nothing when the old one has none.
    void mapOpticalPaymentToPayment(const Payment& old, const Payment& replacement);
    // Copies the file into the bills folder under a new bill name and indexes it for the payment; the
    // source stays. False (the index untouched) without path or payment or when the copy fails.
    bool addPDFAtPathForPayment(const QString& path, const Payment* payment);
    // The copy itself: through the staging folder to a new bill path; `finalName` gets the new name.
    static bool copyOriginalPDFAtPathGetFinalName(const QString& path, QString* finalName);

private:
    std::shared_ptr<ArchiveDictionary> index() const;

public:
    // --- Bills window operations ---------------------------------------------------------------------------
    // (ZVNPdfOcrManagerWindow.cpp) Each change of a bill file is written atomically: the file on disk is the
    // old bill or the new one whole. Paths given are files from outside (drops, the clipboard's copy).

    // The serial filed under the bill name; 0 for none or a name that is not one plain file name.
    qint64 paymentSerialForPDFFileName(const QString& fileName) const;
    // The bill's file to the Trash and both directions of the index taken off. The payment is not flagged
    // as needing no bill: only the user says so. False when the payment has no bill.
    bool removePDFForPayment(const Payment* payment);
    // The undo of removePDFForPayment: the kept bytes written back to the bill's former name in the bills
    // folder (a plain name only) and indexed again, so no second copy of the bill is made. False when the
    // bytes are not a PDF or cannot be written.
    bool restorePDFDataWithFileNameForPayment(const QByteArray& data, const QString& fileName,
                                              const Payment* payment);
    // The files joined, in order, into one new bill of the payment; false (nothing changed) when one of
    // them does not open as a PDF or the bill cannot be written.
    bool addPDFsAtPathsForPayment(const QStringList& paths, const Payment* payment);
    // The files' pages after the last page of the payment's bill; with no bill, as addPDFsAtPaths.
    bool appendPDFsAtPathsForPayment(const QStringList& paths, const Payment* payment);
    // The page (from 0) turned by `degrees` (a multiple of 90) in the stored file; the stamp is never
    // written into the bill.
    bool rotatePageOfPaymentBy(const Payment* payment, int page, int degrees);
    // The page (from 0) taken out of the stored bill; refused for the only page.
    bool removePageOfPayment(const Payment* payment, int page);
    // The whole bill replaced by these bytes (the undo of a page removal); refused unless they open as a PDF.
    bool replacePDFDataForPayment(const QByteArray& data, const Payment* payment);
    // PDF bytes (pasted) in a new file of the temporary folder; null unless they open as a PDF.
    static QString writePdfDataGetPath(const QByteArray& data);
    // "withoutPDF": the payments flagged as needing no bill. A payment with a bill is never flagged.
    bool shouldPaymentHaveAPdfAttached(const Payment* payment) const;
    void setShouldPaymentHaveAPdfAttached(const Payment& payment, bool flag);
};
