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
};
