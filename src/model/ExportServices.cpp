#include "model/ExportServices.h"

#include <atomic>

namespace {
const ExportServices defaultExportServices;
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
