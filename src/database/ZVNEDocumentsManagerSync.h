// What the e-documents store's file held when the store last read or wrote it: the merge of another copy's
// saves tells by it who added, deleted or marked a record. Private to the store's sources; main thread.
#pragma once

#include "database/ZVNEDocumentsManager.h"
#include "platform/SharedFileGuard.h"

#include <QHash>
#include <QString>

struct ZVNEDocumentsManager::SyncedFile
{
    struct Marks
    {
        bool seen = false;
        int type = 0;
    };
    SharedFileGuard::Stamp stamp; // invalid: not known (a write of it is still under way)
    QHash<QString, Marks> records;
    QHash<QString, QString> notToDownload;
};

struct ZVNEDocumentsManager::SyncState
{
    std::shared_ptr<const SyncedFile> current; // null: the store never read or wrote the file
};
