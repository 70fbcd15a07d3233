// File operations of the desktop: the freedesktop Trash, moving items into a folder without replacing
// anything, and finding an item when the letter case of its name is not the one asked for (this file system
// tells "Downloads" from "downloads", files from earlier editions may not).
#pragma once

#include <QString>
#include <QStringList>

namespace FileSystem {

// Moves the item to the user's Trash; false with the reason when the system has no Trash for it.
bool moveToTrash(const QString& path, QString* error = nullptr);

// Deletes a file, or a folder with everything below it; true when nothing is left there.
bool removeItem(const QString& path, QString* error = nullptr);

// Moves the item into `folder` under its own name; fails (moving nothing) when that name is taken.
bool moveIntoFolder(const QString& path, const QString& folder, QString* error = nullptr);

struct CaseLookup
{
    bool exists = false;
    bool isDirectory = false;
    // The item exists only under another letter case of its last component.
    bool wrongCase = false;
    // The path as found (the asked path when it exists as written or not at all).
    QString foundPath;
};

// Looks for the item as written, then among its parent folder's items ignoring letter case.
CaseLookup lookUpIgnoringCase(const QString& path);

// The first name of `names` equal to `name` when both are lower-cased; a null text when none is.
QString firstCaseInsensitiveItemFound(const QString& name, const QStringList& names);

// Names of the items in a folder, hidden ones included; empty for a missing folder.
QStringList itemNames(const QString& folder);

// A file the program cannot read is never written over: it is renamed beside itself to
// "<name>.unreadable-<yyyyMMdd-HHmmss>" (with "-2", "-3"... when that is taken) and kept for support. The new
// path, or null when it could not be renamed.
QString moveUnreadableAside(const QString& path);

} // namespace FileSystem
