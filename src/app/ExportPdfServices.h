// The export services the application answers for orders and payment files: the current binder's data,
// whether an account's bank has e-documents the import can read, and each order as printed pages (ZVNPrintController: totals per currency, several lines per payment),
// in memory for the previews or written atomically beside the export. Installed by ZVNAppServices; tests may
// install one of their own.
#pragma once

#include "model/ExportServices.h"

class ExportPdfServices : public ExportServices
{
public:
    BinderData* currentBinderData() const override;
    // The class-level copy of the preference, as loaded for this run.
    bool wantsOrderNumbersShownInDrawer() const override;
    void setLastDTADateStamp(const QString& stamp) const override { lastDTADateStamp_ = stamp; }
    QString lastDTADateStamp() const { return lastDTADateStamp_; }
    // The main window's year and currency bars take the years and currencies of the orders just made.
    void updateButtonBars() const override;
    // The desktop's file managers watch their folders themselves: nothing to tell them.
    void noteFileSystemChanged(const QString& path) const override { Q_UNUSED(path); }
    // An order just exported goes to the binder's accounting program when it exports automatically.
    void exportAccountingData(const QList<std::shared_ptr<Payment>>& payments) const override;
    // Into the installed bank log (ZVNBankConnectionLog).
    void logBankMessageOfTypeForBank(const QString& message, int type, const QString& bank) const override;
    // The banks whose PDFs the e-documents import reads (with Ctrl held, more of them).
    bool acceptsDraggedEDocuments(const MyAccount& account) const override;
    bool writePaymentsAsPdf(const QList<std::shared_ptr<Payment>>& payments, const QString& documentsName,
                            const QString& title, const QString& path, QString* error) const override;
    QByteArray paymentsAsPdfDocument(const QList<std::shared_ptr<Payment>>& payments,
                                     const QString& documentsName, const QString& title,
                                     QString* error) const override;

private:
    mutable QString lastDTADateStamp_;
};
