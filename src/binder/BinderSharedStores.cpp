/*
 * Keeps one process-wide pointer to the installed stores; current() reads it on each call and
 * falls back to one shared default object while it is null.
 */
#include "binder/BinderSharedStores.h"

namespace {

const BinderSharedStores*& binderSharedStoresInstalled()
{
    static const BinderSharedStores* installed = nullptr;
    return installed;
}

} // namespace

const BinderSharedStores& BinderSharedStores::current()
{
    static const BinderSharedStores defaults;
    const BinderSharedStores* installed = binderSharedStoresInstalled();
    return installed ? *installed : defaults;
}

void BinderSharedStores::install(const BinderSharedStores* stores)
{
    binderSharedStoresInstalled() = stores;
}
