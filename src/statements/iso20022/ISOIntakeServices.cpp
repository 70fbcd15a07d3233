/*
 * Keeps one process-wide pointer to the installed services and falls back to a base-class object
 * while it is null.
 */
#include "statements/iso20022/ISOIntakeServices.h"

namespace {

// Returns a reference so that install() can assign through it.
const ISOIntakeServices*& isoIntakeServicesInstalled()
{
    static const ISOIntakeServices* installed = nullptr;
    return installed;
}

} // namespace

const ISOIntakeServices& ISOIntakeServices::current()
{
    static const ISOIntakeServices defaults;
    const ISOIntakeServices* installed = isoIntakeServicesInstalled();
    return installed ? *installed : defaults;
}

void ISOIntakeServices::install(const ISOIntakeServices* services)
{
    isoIntakeServicesInstalled() = services;
}
