// The installed providers of the interfaces this folder declares for the layers above it.
#include "foundation/AccountRulesProvider.h"
#include "foundation/DatabaseServicesProvider.h"

#include <atomic>

namespace {
const DatabaseServicesProvider defaultDatabaseServices;
std::atomic<const DatabaseServicesProvider*> installedDatabaseServices{nullptr};
const AccountRulesProvider defaultAccountRules;
std::atomic<const AccountRulesProvider*> installedAccountRules{nullptr};
} // namespace

const DatabaseServicesProvider& DatabaseServicesProvider::current()
{
    const DatabaseServicesProvider* provider = installedDatabaseServices.load();
    return provider ? *provider : defaultDatabaseServices;
}

void DatabaseServicesProvider::install(const DatabaseServicesProvider* provider)
{
    installedDatabaseServices.store(provider);
}

const AccountRulesProvider& AccountRulesProvider::current()
{
    const AccountRulesProvider* provider = installedAccountRules.load();
    return provider ? *provider : defaultAccountRules;
}

void AccountRulesProvider::install(const AccountRulesProvider* provider)
{
    installedAccountRules.store(provider);
}
