#include "foundation/AppPreferencesProvider.h"

#include <atomic>

namespace {
const AppPreferencesProvider defaultProvider;
std::atomic<const AppPreferencesProvider*> installed{nullptr};
}  // namespace

const AppPreferencesProvider& AppPreferencesProvider::current()
{
    const AppPreferencesProvider* provider = installed.load();
    return provider ? *provider : defaultProvider;
}

void AppPreferencesProvider::install(const AppPreferencesProvider* provider)
{
    installed.store(provider);
}
