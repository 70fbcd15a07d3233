#include "model/ModelServices.h"

#include <atomic>

namespace {
const ModelServices defaultModelServices;
std::atomic<const ModelServices*> installedModelServices{nullptr};
} // namespace

const ModelServices& ModelServices::current()
{
    const ModelServices* services = installedModelServices.load();
    return services ? *services : defaultModelServices;
}

void ModelServices::install(const ModelServices* services)
{
    installedModelServices.store(services);
}
