// The controller of one payments table (current or archived) beside its table model: the data source
// through which every slip form reads and writes a field of the payment it shows, and the ways payments
// leave the table (copy, drag, plain text, the bills references, remembering beneficiaries).
//
// Every field write of a slip goes through slipControllerSetObjectValueForIdentifierRow: the value is
// checked against the attribute's type (an amount read strictly as the amount fields read it), the
// payment's indexes are told (year and month with the date, the QR-IBAN index with the account), its
// status is recomputed, the binder is marked as changed and backed up, the row and the summary redrawn.
//
// Owned by the table's view (Qt parent); the model, the selection model and the document are not owned.
// Main thread only.
#pragma once

#include "platform/Decimal.h"
#include "slips/ZVNSlipDataSource.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class Payment;
class PaymentsTableModel;
class QItemSelectionModel;
class QMimeData;
class ZVNDocument;
using PaymentList = QList<std::shared_ptr<Payment>>;

class ZVNViewController : public QObject, public ZVNSlipDataSource
{
    Q_OBJECT

public:
    // What this controller asks of the window and of the services that are not its own; each has a
    // neutral default (nothing, or the least that works).
    struct Hooks
    {
        // The slip that wrote a field shows it again (AbstractSC::reloadData).
        std::function<void(AbstractSC*)> reloadSlip;
        // The debit-account pop-up was set to "no account": the window undebits the selected payments.
        std::function<void()> doNotDebitSelectedPayments;
        // The crash backup of the binder's current payments (default: the shared fast-save manager).
        std::function<void(ZVNDocument&)> saveDocumentFast;
        // The accounting text of payments for other programs (default: the text of the binder's accounting
        // program, all payments handed in).
        std::function<QString(const PaymentList&)> accountingText;
        // The path of a payment's bill, null without one (default: none).
        std::function<QString(const Payment&)> pdfPathForPayment;
        // The folder of dragged files (default: the user's temporary folder) and the "PDFRefClipboard"
        // path (default: the one in the database folder).
        QString temporaryFolder;
        QString pdfReferenceClipboardPath;
    };

    explicit ZVNViewController(PaymentsTableModel& model, QObject* parent = nullptr);
    ~ZVNViewController() override;

    PaymentsTableModel& model() const { return model_; }
    void setHooks(Hooks hooks);
    const Hooks& hooks() const { return hooks_; }

    // The binder shown (not owned; null for none).
    void setDocument(ZVNDocument* document);
    ZVNDocument* document() const { return documentGuard_ ? document_ : nullptr; }

    // --- Selection
    // ------------------------------------------------------------------------------------------ The table's
    // selection (the view's); one of its own until one is given.
    void setSelectionModel(QItemSelectionModel* selection);
    QItemSelectionModel& selectionModel() const;
    QList<int> selectedRows() const; // ascending
    PaymentList selectedPayments() const;
    // Selects exactly these rows (those inside the table) and asks the view to show the last one.
    void selectRows(const QList<int>& rows);
    void selectPayment(const std::shared_ptr<Payment>& payment);
    void deselectAll();
    void reloadSelectedRows();

    // --- Slip data source
    // -----------------------------------------------------------------------------------
    QVariant slipControllerObjectValueForIdentifierRow(AbstractSC* controller, const QString& identifier,
                                                       int row) const override;
    bool slipControllerSetObjectValueForIdentifierRow(AbstractSC* controller, const QVariant& value,
                                                      const QString& identifier, int row) override;
    // The value the payment would store for the identifier: an absent value clears the field; a value of
    // another type than the attribute's is refused, and so is an amount that does not read exactly.
    // Null, with the reason, when refused.
    static std::optional<QVariant> acceptedValueForIdentifier(const Payment& payment,
                                                              const QString& identifier,
                                                              const QVariant& value,
                                                              QString* reason = nullptr);
    // An amount field's value: a decimal or whole number not below zero, or a text in the amount field's
    // printed form ("1'250.50"); an empty text or none is zero. Null when refused ("1,50", "-50", "12abc").
    static std::optional<Decimal> amountForValue(const QVariant& value, QString* reason = nullptr);

    // --- Payments leaving the table ------------------------------------------------------------------------
    // The payments at the rows, in the order given; a row without a payment adds nothing.
    PaymentList draggedPaymentsWithIndexes(const QList<int>& rows) const;
    struct AccountingSplit
    {
        PaymentList counterpartAccExported;
        PaymentList counterpartAccNotExported;
    };
    static AccountingSplit accExportablePaymentsWithCounterpartsForPayments(const PaymentList& payments);
    QString accountingExportForPayments(const PaymentList& payments) const;
    static QString draggedFileNameForPayments(const PaymentList& payments);
    // The clipboard's or a drag's content for the rows: the archive, the dragged file (written now) and the
    // text. Null (reported to the error log) when the payments cannot be archived.
    std::unique_ptr<QMimeData> mimeDataForRows(const QList<int>& rows, QString* error = nullptr);
    // The same put on the application's clipboard.
    bool writeRowsToClipboard(const QList<int>& rows, QString* error = nullptr);
    // Copies the selected payments, then writes their bills references; false (and a beep) on failure.
    bool copy();
    // "PDFRefClipboard" for the payments of the rows: their serials and bill file names.
    void savePDFRefClipboardForPaymentsAtIndexes(const QList<int>& rows);
    QString pdfReferenceClipboardPath() const;
    // Remembers the selected payments (with a beneficiary name) as beneficiaries, in a group when named.
    virtual void addPaymentToBeneficiaries();
    virtual void addToBenefeciariesAndBenGroup(const QString& groupName);

signals:
    // The view shows the row (selection changes made here).
    void scrollToRowRequested(int row);
    // The summary line under the table is out of date.
    void summaryShouldBeUpdated();
    void beepRequested();

protected:
    void saveDocumentFast();

private:
    PaymentsTableModel& model_;
    ZVNDocument* document_ = nullptr;
    QPointer<QObject> documentGuard_; // the document is a QObject: gone, it is no longer shown
    QPointer<QItemSelectionModel> selection_;
    QItemSelectionModel* ownSelection_ = nullptr;
    Hooks hooks_;
};
