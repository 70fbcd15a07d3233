// The main window's commands on payments: the slip type table (tags 1 to 21 and their identifiers), a new
// payment of a slip type, the salary mark, barring archived payments, the export flag, debiting and
// undebiting. Each change is one step on the binder's undo stack: the statuses it moves are re-filed in the
// binder's indexes (and barred payments leave the archive's year and currency counts), the document's change
// makes the lists reload and the crash backup follow, and an undo puts every field it changed back.
//
// What is shown and selected, and the slip form's part, come from the window through ZVNPaymentCommandsHost
// (tests answer it themselves). Main thread only; the commands keep no state of their own.
#pragma once

#include "model/Payment.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class ZVNDocument;

class ZVNPaymentCommandsHost
{
public:
    enum class ShownList { Current, Archived, Other };
    virtual ~ZVNPaymentCommandsHost();

    // The binder shown; null for none (every command then does nothing).
    virtual ZVNDocument* commandsDocument() const = 0;
    virtual ShownList shownList() const = 0;
    // The selected payments of the list shown, in selection order.
    virtual PaymentList selectedPaymentsOfShownList() const = 0;

    // The slip container's part (every answer is the window's: none has a neutral default).
    // Commits the field being edited in the slip shown.
    virtual void validateSelectedField() = 0;
    // Makes the slip controller of the slip type when the container shows none yet.
    virtual void createSlipControllerIfNoneIsShown(const QString& identifier) = 0;
    // Whether the slip shown is the form of a failed scan, which takes a new payment in its payment's place.
    virtual bool isFailedScanSlipShown() const = 0;
    virtual void swapSelectedPaymentWithPayment(const std::shared_ptr<Payment>& payment) = 0;

    // The list's part.
    virtual void deselectAllCurrentPayments() = 0;
    // A new payment is in the binder: the current list shows and selects it.
    virtual void newPaymentWasAdded(const std::shared_ptr<Payment>& payment) = 0;
    // The payments changed in place: their rows are reloaded, the selection kept, the slip shown again.
    virtual void paymentsWereChanged(const PaymentList& payments) = 0;
    // Ends the editing of a field (the window's first responder resigned).
    virtual void resignFirstResponder() = 0;
    // Writes the crash backup of the binder's current payments now.
    virtual void saveCrashBackup() = 0;
    // The graphs and the slip's stamp are redrawn (archived payments barred or unbarred).
    virtual void graphsShouldBeUpdated() = 0;
    // Payments the export could not take were left unmarked: one line each (who, how much, why), which
    // the user must see.
    virtual void exportFlagsWereRefused(const QStringList& lines) = 0;
};

class ZVNPaymentCommands
{
public:
    static constexpr int slipTypesCount = 21;
    // The identifier of a slip type tag ("BP" for 1 ... "ISO" for 21); null outside 1 to 21.
    static QString identifierForTag(int tag);
    // The tag of an identifier, compared exactly; 0 for any other text.
    static int tagForIdentifier(const QString& identifier);
    // "Payment" followed by the identifier: the kind a slip type makes.
    static QString paymentClassNameForIdentifier(const QString& identifier);

    explicit ZVNPaymentCommands(ZVNPaymentCommandsHost& host) : host_(host) {}

    // A new payment of the slip type named by the identifier, added to the binder with its automatic items
    // (one undo step) and selected; while a failed-scan form is shown, the new payment takes the place of
    // that form's payment instead. Null when nothing was made (no binder, an identifier of no slip type).
    std::shared_ptr<Payment> newPayment(const QString& identifier);
    // The same for a slip type tag (a menu item's tag).
    std::shared_ptr<Payment> newPaymentFromMenu(int tag);

    // Salary marks of the selected current payments; false (nothing done) unless the current list is shown.
    bool markAsSalary(bool salary);
    // Bars (12 -> 14, 13 -> 15) or unbars (back) the selected archived payments; any other status is left.
    // False (nothing done) unless the archived list is shown.
    bool setBarred(bool barred);
    // Clears the accounting-export mark of the selected payments, one undo step: archived payments become
    // exported again (13 -> 12, barred 15 -> 14), current payments only lose the mark. False when nothing
    // is selected or the list shown is neither payments list.
    bool allowAccountingExport();
    // The export flag of the selected payments: the crash backup first, then each payment flagged, its
    // status recomputed and its accounting-export mark cleared. False when nothing is selected. A payment
    // the export could not take as it stands is not marked: the host is told which and why.
    bool setExportFlag(bool flag);
    bool flagForExport();
    bool unFlagForExport() { return setExportFlag(false); }
    // The same for given payments (the export's date check, Alt-click): no backup, the editing left alone.
    void setExportFlagOfPayments(bool flag, const PaymentList& payments);
    // Debits the selected payments from the own account of that name (those the account may debit; the
    // binder tells about the others). `sender` is the object of "ZVNMyAccountHasChangedNotification".
    void debitSelectedPayments(const QString& myAccountName, const void* sender = nullptr);
    void doNotDebitSelectedPayments(const void* sender = nullptr);

    // What the window's other commands read: the binder's current payments (whatever tab is shown), and
    // those of them whose status is exportable, in that order; empty without a binder.
    PaymentList currentPaymentsArray() const;
    PaymentList paymentsWithStatusExportable() const;
    PaymentList selectedPayments() const { return host_.selectedPaymentsOfShownList(); }

private:
    ZVNDocument* document() const { return host_.commandsDocument(); }
    // Runs the change on the payments as one undo step named by the key; false when nothing changed.
    bool changePayments(const PaymentList& payments, const QString& undoTextKey,
                        const std::function<void(Payment&)>& change);

    ZVNPaymentCommandsHost& host_;
};
