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

signals:
    // The deprecated-kind alert is due (once per paste).
    void deprecatedPaymentTypeAlertRequested();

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
};
