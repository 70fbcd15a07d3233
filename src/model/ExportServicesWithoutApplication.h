// The export services of an application without a binder: nothing is logged, refreshed, printed or
// exported. What runs before the application installs its own services gets these answers, and the tests
// of the lower folders build their fakes on them.
#pragma once

#include "model/ExportServices.h"

class ExportServicesWithoutApplication : public ExportServices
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
