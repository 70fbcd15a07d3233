// The end of a window test that set up the shared crash backup of payments: the last backup is waited for,
// then the backup forgets the test's binder, folder and payments, so that the next test (and the backup's
// own writer) never writes into a folder the test has removed.
#pragma once

#include "binder/ZVNFastSaveManager.h"

#include <QString>

inline void resetSharedFastSave()
{
    ZVNFastSaveManager& backup = ZVNFastSaveManager::sharedFastSaveManager();
    backup.waitUntilWritten();
    backup.setCurrentBinderName(QString());
    backup.setPackagePath(QString());
    backup.setCurrentPaymentsBackupForCrash({});
}
