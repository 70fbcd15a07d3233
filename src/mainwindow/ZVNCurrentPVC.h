// The controller of the current payments table (the binder's payments of order number 0): the list as the
// due-date range shows it (all, or due within 30, 60 or 90 days), the refreshes after the binder's
// announcements with what they select, Option-clicks that flip the export flag, which commands the
// selection allows, and the edits of the list: delete and cut (one undo step that brings the payments back
// where they stood, with their bills), copy, paste and duplicate.
//
// One per main window, owned by the current payments view (Qt parent). Main thread only.
#pragma once

#include "mainwindow/ZVNViewController.h"

#include <QDateTime>
#include <QMap>
#include <QStringList>
#include <QUrl>

class ZVNCurrentPVC : public ZVNViewController
{
    Q_OBJECT

public:
    explicit ZVNCurrentPVC(PaymentsTableModel& model, QObject* parent = nullptr);
    ~ZVNCurrentPVC() override;

    // Where the due-date range is kept (the binder's interface state, the preferences); a range of its own
    // until set. The range read is 0 to 3, anything else counting as 0.
    void setDateRangeStore(std::function<int()> read, std::function<void(int)> write);
    int storedDateRange() const;
    // While this answers true (a binder opening, the application launching) refreshes wait 0.5 s.
    void setIsBusy(std::function<bool()> busy) { isBusy_ = std::move(busy); }
    // The moment the due ranges count from; the clock unless fixed (tests).
    void setFixedNow(const std::optional<QDateTime>& now) { fixedNow_ = now; }
    QDateTime now() const;

    // --- Due-date ranges ----------------------------------------------------------------------------------
    static double daysForDateRange(int range);   // seconds
    static int dateRangeForDays(double seconds); // its inverse, 0 for anything else
    PaymentList currentPaymentsArray() const;
    // The current payments without date or due less than `seconds` from now (every past one too).
    PaymentList currentPaymentsArrayDueWithinDays(double seconds) const;
    PaymentList currentPaymentsForRange(int range) const;
    void displayCurrentPaymentsDueWithinDays(double seconds);
    void displayAllCurrentPayments();
    void displayCurrentPaymentsDueWithinThirtyDays()
    {
        displayCurrentPaymentsDueWithinDays(daysForDateRange(1));
    }
    void displayCurrentPaymentsDueWithinSixtyDays()
    {
        displayCurrentPaymentsDueWithinDays(daysForDateRange(2));
    }
    void displayCurrentPaymentsDueWithinNinetyDays()
    {
        displayCurrentPaymentsDueWithinDays(daysForDateRange(3));
    }
    // The display of the stored range.
    void displayPayments();

    // --- Refreshes ----------------------------------------------------------------------------------------
    // The list for the stored range, sorted, with the payment (or, without one, the list's last) selected
    // alone when it is shown.
    void updateTableView(const std::shared_ptr<Payment>& payment = nullptr);
    // After several payments came at once: the range goes back to all payments, the payment (or the last)
    // is selected.
    void updateTableViewAfterManyPastes(const std::shared_ptr<Payment>& payment = nullptr);
    void updateTableViewKeepingSelection();
    // The list for the stored range again, the payments selected before still selected where shown.
    void updateTableViewWithoutSelection();

    // A click in a payments table; with Option (Alt) every selected payment's export flag flips.
    void clickedInRow(int row, bool optionKey);

    // --- Commands -----------------------------------------------------------------------------------------
    // Whether the command named by its action ("deletePayments:", "cut:", "paste:", ...) applies now.
    bool validateAction(const QString& action) const;
    // Deletes the selected payments from the binder as one undo step (undo brings them back at their
    // places, with their bills, all payments shown and the last of them selected).
    void deletePayments() { deleteSelectedRows(); }
    void deleteSelectedRows();
    bool cut();
    // Adds copies of the clipboard's payments (with copies of their bills); false, reported, when the
    // clipboard holds none or they are refused. No undo step, as for every paste.
    bool paste(QString* error = nullptr);
    bool pasteFromMimeData(const QMimeData& mimeData, QString* error = nullptr);
    void duplicate();
    // One pasted payment: a copy reset as pasted, added, with a copy of its bill when the references name
    // one.
    std::shared_ptr<Payment> addDuplicatedPayment(const std::shared_ptr<Payment>& payment,
                                                  const QMap<QString, QString>& pdfReferences);
    // Deletes payments from the binder without an undo step, then refreshes.
    void deletePaymentsNoUndo(const PaymentList& payments);
    QStringList allDebitedMyAccountNames() const;

    // The bills of deleted payments: read before the deletion, written back and attached again on undo.
    struct PdfHooks
    {
        std::function<void(const std::shared_ptr<Payment>&, const QString& path)> restorePdf;
        std::function<void(const std::shared_ptr<Payment>&, const QString& billName)> addExistingPdf;
    };
    void setPdfHooks(PdfHooks hooks) { pdfHooks_ = std::move(hooks); }
    // How an Alt-click changes the export flags of the selected payments; by default each flag flips in
    // place. The window hands this to its payment commands, which re-file the payments and make it undoable.
    void setExportFlagsFlipper(std::function<void(const PaymentList&)> flipper)
    {
        exportFlagsFlipper_ = std::move(flipper);
    }

    // --- Drops ----------------------------------------------------------------------------------------------
    // What a drop of files brings, checked before anything is read: every URL must name a local regular
    // file of at most maxDroppedFileBytes whose extension is exactly "ZVDrag", "pdf", "PDF", "csv" or
    // "ovzvvpcc". The first that fails refuses the whole drop with the reason; the paths kept are the
    // files' canonical paths, by kind, in the drop's order.
    static constexpr qint64 maxDroppedFileBytes = 64 * 1024 * 1024;
    struct DroppedFiles
    {
        QStringList draggedPayments;
        QStringList pdfs;
        QStringList csv;
        QStringList vpcc;
        QString refusal; // null when every file may come in
    };
    static DroppedFiles checkDroppedFiles(const QList<QUrl>& urls);
    // Whether a drag carries anything a drop could take (payments or file URLs).
    static bool canTakeDrop(const QMimeData& mime);
    // The readers of dropped files: PDF bills (the binder's bills queue unless set) and payment lists of
    // the two text formats. A list format without its reader refuses the drop with the reason, before any
    // file is read. Each answers false, with the reason, when it refused the files.
    using FilesImporter = std::function<bool(const QStringList& paths, QString* reason)>;
    void setPdfImporter(FilesImporter importer) { pdfImporter_ = std::move(importer); }
    void setCsvImporter(FilesImporter importer) { csvImporter_ = std::move(importer); }
    void setVpccImporter(FilesImporter importer) { vpccImporter_ = std::move(importer); }
    // Asked before a drop while one payment is selected: false when the field being edited in its slip is
    // not valid (the drop is then refused and nothing changes); true once it is taken. None: always true.
    void setSelectedFieldCheck(std::function<bool()> check) { selectedFieldCheck_ = std::move(check); }
    // A drop on the list. Rows dragged out of this very list are refused. Payments (from the beneficiaries,
    // the archives or another window) come in as copies with the binder's automatic date and debit account,
    // one undo step; files as checkDroppedFiles allows, or not at all. False when nothing was taken, with
    // the reason to show when there is one (empty: refused without a word, as a drop on itself).
    bool acceptDrop(const QMimeData& mime, bool fromThisList, QString* refusal = nullptr);
    // The format by which this list's own rows are known in a drag.
    static QString dragSourceFormat();

    // What the undo and redo of a deletion do (the records of the deleted payments).
    struct DeletedPaymentRecord
    {
        std::shared_ptr<Payment> payment;
        int index = -1;
        QString pdfPath;
        QByteArray pdfData;
        bool hasPdfData = false;
    };
    void pastePaymentsInfos(const QList<DeletedPaymentRecord>& records);

private:
    void observeNotifications();
    bool postponeWhileBusy(const std::function<void()>& retry);
    std::shared_ptr<Payment> paymentForAddress(const void* address) const;
    void setDatasourceAndSort(const PaymentList& payments);

    std::function<int()> readRange_;
    std::function<void(int)> writeRange_;
    int ownRange_ = 0;
    std::function<bool()> isBusy_;
    std::optional<QDateTime> fixedNow_;
    PdfHooks pdfHooks_;
    std::function<void(const PaymentList&)> exportFlagsFlipper_;
    FilesImporter pdfImporter_;
    FilesImporter csvImporter_;
    FilesImporter vpccImporter_;
    std::function<bool()> selectedFieldCheck_;
};
