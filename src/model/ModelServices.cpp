#include "model/ModelServices.h"

#include <atomic>

namespace {

// What payments see before anything is installed: a binder without groups, recurrences or own accounts.
class EmptyBinderModelServices final : public ModelServices
{
public:
    QStringList groupNamesForBeneficiary(const QString&) const override { return {}; }
    int recurrenceTypeForPayment(const Payment&) const override { return 0; }
    int pain001AdviceTypeDefinedInAccountWithAnyAccountRepresentation(const QString&) const override
    {
        return 0;
    }
    bool doesMyAccountWithAnyRepresentationWantISO20022(const QString&) const override { return false; }
    QString statusDescriptionForStatusCode(const QString&) const override { return QStringLiteral(""); }
};

const EmptyBinderModelServices emptyBinderModelServices;
std::atomic<const ModelServices*> installedModelServices{nullptr};

} // namespace

const ModelServices& ModelServices::current()
{
    const ModelServices* services = installedModelServices.load();
    return services ? *services : emptyBinderModelServices;
}

void ModelServices::install(const ModelServices* services)
{
    installedModelServices.store(services);
}
