// The step every store kept in one file of the database takes before it writes that file: what another
// copy of the program saved there since this one last read or wrote it is read and merged in.
#pragma once

#include "platform/KeyedUnarchiver.h"
#include "platform/SharedFileChange.h"

#include <QString>
#include <functional>
#include <memory>

using SavedStoreFileTexts = SharedFileChange::Texts; // {"statement store", context}

// Hands the store saved at `path` to `merge`. A file this copy cannot read is reported and set aside by
// `setAside` (which answers its new path, null when it could not be moved), never written over; false with
// `error` only when it stays in the way.
template <class Store>
bool mergeSavedStoreFile(const QString& path, const ArchiveClassSet& classes, const ArchiveLimits& limits,
                         const SavedStoreFileTexts& texts, const std::function<void(const Store&)>& merge,
                         const std::function<QString(const QString&)>& setAside,
                         const std::function<void(const QString&, const char*)>& report, QString* error)
{
    return SharedFileChange::mergeSaved(
        path, limits.maxBytes, texts,
        [&](const QByteArray& data, QString* reason) {
            const std::shared_ptr<Store> saved =
                KeyedUnarchiver::unarchivedObjectOfClass<Store>(classes, data, reason, limits);
            if (!saved)
                return false;
            merge(*saved);
            return true;
        },
        setAside, report, error);
}
