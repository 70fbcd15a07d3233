// What the forms of scanned and failed-scan bills ask of the binder shown and of the main window beyond
// the common form's services: the read payment of a typed code line, the bills index, the automatic items
// of a new payment, the window's deletion and new-payment commands, and the list showing a payment that
// was completed in place. The window installs it on these forms; every answer is the window's to give.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class Payment;

class SlipControllerOpticalServices
{
public:
    virtual ~SlipControllerOpticalServices();

    // The read payment of a code line, matched with the binder's beneficiaries and the bank directory;
    // null for a text that is no code line. Not added to the binder.
    virtual std::shared_ptr<Payment> opticalPaymentWithCodingLine(const QString& codingLine) = 0;
    // The payment's bill in the bills folder; null when it has none.
    virtual QString pdfPathForPayment(const Payment& payment) const = 0;
    // A copy of the file becomes the payment's bill; false when it could not be brought in.
    virtual bool addPDFAtPathForPayment(const QString& path, const Payment& payment) = 0;
    // The binder's automatic items (date, debit account) in a payment about to be added.
    virtual void setAutomaticItemsInPayment(const std::shared_ptr<Payment>& payment) = 0;
    // The window's deletion of the selected current payments.
    virtual void deleteSelectedPayments() = 0;
    // The window's new payment of a slip type tag (1 to 21), which takes the place of a failed scan's.
    virtual void newPaymentFromMenu(int slipTypeTag) = 0;
    // The titles of the slip types, the first for tag 1.
    virtual QStringList slipTypeTitles() const = 0;
    // A payment changed in place and leaves its form: the list selects it again and shows its own form.
    virtual void paymentWasCompletedInPlace(const std::shared_ptr<Payment>& payment) = 0;
};
