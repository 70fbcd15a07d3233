// A new database at the default place with its first binder open, as a first start leaves it, whatever the
// test before left behind: binders closed, saving switched on, no custom place, this process's lock identity.
#pragma once

#include "database/ZVNDocumentsManager.h"
#include "database/ZVNLock.h"
#include "foundation/DataTreePaths.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QDir>

inline bool freshDatabaseWithBinder(const QString& firstBinder)
{
    auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
    manager.closeAllDocuments();
    manager.resetAfterPackageReplaced();
    ZVNAppsPreferences::sharedAppsPreferences().setCustomDatabaseLocation(QString());
    ZVNLock::setProcessIdentity({QStringLiteral("me"), QStringLiteral("here"), QStringLiteral("1")});
    QDir(defaultDatabasePath()).removeRecursively();
    return manager.createEmptyDatabase(firstBinder);
}
