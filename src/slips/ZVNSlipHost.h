// What a slip form asks of the window around it: which tab is shown (current or archived payments), the
// main window's enabling while a form's sheet is up, the last date used, alerts and the replacement of the
// payment shown by one of another kind. The slip container installs it; every answer is the window's to
// give, so a form that is shown without a host only reads (it assumes the current payments tab).
#pragma once

#include <QDateTime>
#include <QString>
#include <memory>

class Payment;

class ZVNSlipHost
{
public:
    virtual ~ZVNSlipHost();

    // True while the current payments tab is shown (the forms edit), false on the archives (read-only).
    virtual bool isCurrentPaymentsTabSelected() const = 0;
    virtual void setMainWindowEnabled(bool enabled) = 0;
    // A date committed into a payment, for the preference that proposes the last date used.
    virtual void dateWasCommitted(const QDateTime& date) = 0;
    // An alert sheet on the main window with texts already localized; its end does nothing.
    virtual void raiseSimpleAlert(const QString& title, const QString& message) = 0;
    // Puts `replacement` in the binder and the list in place of `old` at the row (the window's
    // replacePayment, one undo step) and shows it. Answers whether it was replaced.
    virtual bool replacePaymentWithPaymentAtRow(const std::shared_ptr<Payment>& old,
                                                const std::shared_ptr<Payment>& replacement, int row) = 0;
};
