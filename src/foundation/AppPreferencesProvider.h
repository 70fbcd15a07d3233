// What the helpers of this folder need of the application preferences, which live higher up.
// The application installs its preferences object at start-up; until then (and in tests that install
// nothing) the answers are those of fresh preferences.
#pragma once

#include <QString>

class AppPreferencesProvider
{
public:
    virtual ~AppPreferencesProvider() = default;

    // The database location the user chose, or a null text for the default one.
    virtual QString customDatabaseLocation() const { return QString(); }

    // The installed provider, or a default one that answers as fresh preferences.
    static const AppPreferencesProvider& current();
    // Installs the provider (not owned; it must outlive its use). Null restores the default.
    static void install(const AppPreferencesProvider* provider);
};
