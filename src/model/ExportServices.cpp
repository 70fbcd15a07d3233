#include "model/ExportServices.h"

#include <atomic>

namespace {

// An application without a binder: nothing is logged, refreshed, printed or exported.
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

const ExportServicesWithoutApplication defaultExportServices;
std::atomic<const ExportServices*> installedExportServices{nullptr};
} // namespace

const ExportServices& ExportServices::current()
{
    const ExportServices* services = installedExportServices.load();
    return services ? *services : defaultExportServices;
}

void ExportServices::install(const ExportServices* services)
{
    installedExportServices.store(services);
}
