// Export services for tests: the answers of an application without a binder (nothing logged, refreshed,
// printed or exported), each overridable by a test that looks at it. Every answer of the real interface
// is required; this base gives them for the tests only.
#pragma once

#include "model/ExportServices.h"

class ExportServicesFake : public ExportServices
{
public:
    BinderData* currentBinderData() const override { return nullptr; }
    bool wantsOrderNumbersShownInDrawer() const override { return false; }
    void setLastDTADateStamp(const QString&) const override {}
    void logBankMessageOfTypeForBank(const QString&, int, const QString&) const override {}
    void updateButtonBars() const override {}
    void exportAccountingData(const QList<std::shared_ptr<Payment>>&) const override {}
    bool acceptsDraggedEDocuments(const MyAccount&) const override { return false; }
    bool writePaymentsAsPdf(const QList<std::shared_ptr<Payment>>&, const QString&, const QString&,
                            const QString&, QString* error) const override
    {
        if (error)
            *error = QStringLiteral("No print controller is installed.");
        return false;
    }
    QByteArray paymentsAsPdfDocument(const QList<std::shared_ptr<Payment>>&, const QString&, const QString&,
                                     QString* error) const override
    {
        if (error)
            *error = QStringLiteral("No print controller is installed.");
        return QByteArray();
    }
    void noteFileSystemChanged(const QString&) const override {}
};
