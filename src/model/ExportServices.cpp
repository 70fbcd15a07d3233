#include "model/ExportServices.h"
#include "model/ExportServicesWithoutApplication.h"

#include <atomic>

namespace {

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
