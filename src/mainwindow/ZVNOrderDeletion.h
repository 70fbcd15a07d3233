// The main window's commands that take an export back or swap a current payment: deleting an order (the
// binder's last one, or the one chosen in the archives) turns its payments into current payments again, as
// one undoable step on the binder's undo stack, after which the binder is saved at once and the current
// payments are shown; replacing a current payment by another (a slip type change, a conversion) keeps its
// place in the lists.
//
// An undo gives every payment of the order back exactly the values it had (status, order number and date,
// identifiers, debit account), files it in the archives again and no longer among the current payments, so
// a payment never stands in both lists; the pending upload file removed with the order is written back.
//
// Owned by the main window controller; what needs the window (alerts, the shown tab, the clearing window of
// the slip) comes through Hooks, so the logic runs headless. Main thread only.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Payment;
class ZVNDocument;

class ZVNOrderDeletion : public QObject
{
    Q_OBJECT

public:
    struct Hooks
    {
        // Shows the confirmation alert of the key prefix ("42", "312"); true only for its second button.
        std::function<bool(const QString& alertPrefix)> confirm;
        // Shows the alert of the key prefix ("349") with a beep.
        std::function<void(const QString& alertPrefix)> inform;
        std::function<bool()> isCurrentPaymentsViewSelected;
        std::function<void()> selectCurrentPayments;
        // The shown slip opens its clearing search preset with the clearing.
        std::function<void(const QString& clearing)> openClearingWindowWithClearing;
    };

    explicit ZVNOrderDeletion(std::function<ZVNDocument*()> document, QObject* parent = nullptr);
    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }

    // The menu actions: ask, then delete. `selectedOrderNumber` is the archives' selected order (none: no
    // row selected). True when an order was deleted.
    bool deleteLastOrderAsking();
    bool deleteOrderAsking(std::optional<qint64> selectedOrderNumber);

    // The deletion itself, without asking. False (nothing done) when no order has the number.
    bool deleteLastOrder();
    bool deleteOrderWithNumber(qint64 orderNumber);

    // Replaces a current payment at its place in the lists (one undo step); `index` is not used.
    void replacePaymentWithPaymentAtIndex(const std::shared_ptr<Payment>& old,
                                          const std::shared_ptr<Payment>& replacement, qsizetype index = -1);
    // The scanned clearing the user should confirm after the replacement: a read red bank slip's clearing
    // that the new payment does not carry; null otherwise.
    static QString clearingToConfirmAfterReplacing(const Payment& old, const Payment& replacement);

signals:
    // After a deletion: the archives pane rebuilds its lists, both payments tables reload and clear their
    // selection.
    void orderDeleted(qint64 orderNumber);

private:
    std::function<ZVNDocument*()> document_;
    Hooks hooks_;
};
