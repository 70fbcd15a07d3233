#include "model/ModelServices.h"

#include <atomic>

namespace {
const ModelServices defaultServices;
std::atomic<const ModelServices*> installed{nullptr};
} // namespace

const ModelServices& ModelServices::current()
{
    const ModelServices* services = installed.load();
    return services ? *services : defaultServices;
}

void ModelServices::install(const ModelServices* services)
{
    installed.store(services);
}
