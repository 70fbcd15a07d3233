#include "model/ExportServices.h"

#include <atomic>

namespace {
const ExportServices defaultServices;
std::atomic<const ExportServices*> installed{nullptr};
} // namespace

const ExportServices& ExportServices::current()
{
    const ExportServices* services = installed.load();
    return services ? *services : defaultServices;
}

void ExportServices::install(const ExportServices* services)
{
    installed.store(services);
}
