// The step every store kept in one file of the database takes before it writes that file: what another
// copy of the program saved there since this one last read or wrote it is read and merged in.
#pragma once

#include "platform/KeyedUnarchiver.h"
#include "platform/SharedFileGuard.h"

#include <QString>
#include <functional>
#include <memory>

struct SavedStoreFileTexts
{
    QString storeName; // "statement store", as in "The statement store is not saved: …"
    const char* context = nullptr;
};

// Hands the store saved at `path` to `merge`. A file this copy cannot read is reported and set aside by
// `setAside` (which answers its new path, null when it could not be moved), never written over; false with
// `error` only when it stays in the way.
template <class Store>
bool mergeSavedStoreFile(const QString& path, const ArchiveClassSet& classes, const ArchiveLimits& limits,
                         const SavedStoreFileTexts& texts, const std::function<void(const Store&)>& merge,
                         const std::function<QString(const QString&)>& setAside,
                         const std::function<void(const QString&, const char*)>& report, QString* error)
{
    QByteArray data;
    QString reason;
    std::shared_ptr<Store> saved;
    switch (SharedFileGuard::readFile(path, limits.maxBytes, &data, &reason)) {
    case SharedFileGuard::Read::Missing:
        return true;
    case SharedFileGuard::Read::Read:
        saved = KeyedUnarchiver::unarchivedObjectOfClass<Store>(classes, data, &reason, limits);
        break;
    case SharedFileGuard::Read::Unreadable:
    case SharedFileGuard::Read::TooLarge:
        break;
    }
    if (saved) {
        merge(*saved);
        return true;
    }
    report(QStringLiteral("The %1 saved by another process cannot be read: %2").arg(texts.storeName, reason),
           texts.context);
    if (!setAside(path).isNull())
        return true;
    if (error)
        *error = QStringLiteral("The %1 is not saved: the unreadable file %2 could not be moved aside")
                     .arg(texts.storeName, path);
    return false;
}
