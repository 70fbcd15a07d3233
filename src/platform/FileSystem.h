// File operations of the desktop: the freedesktop Trash, moving items into a folder without replacing
// anything, and finding an item when the letter case of its name is not the one asked for (this file system
// tells "Downloads" from "downloads", files from earlier editions may not).
#pragma once

#include <QString>
#include <QStringList>

namespace FileSystem {

// The permissions of what the program creates follow the folder it goes in. A folder nobody but its owner
// may enter keeps what is made in it for the owner alone (files 0600, folders 0700): that is how the
// database stays private all the way down. A folder its group may write and others may not is shared with
// that group on purpose, and what is made in it is shared the same way (the folder's group bits and its
// group; folders keep the set-group-ID bit). In any other folder the user's umask decides, as for any program.
enum class FolderSharing { Private, Group, Ordinary };
FolderSharing sharingOfFolder(const QString& folder);
// Gives a file just created in `folder` (an open descriptor) the mode and group of that folder's rule.
void applyNewFileMode(int fd, const QString& folder);
// Makes the folder and every missing folder above it, each with the mode its parent's rule gives; true
// when a folder (or a link to one) is there. A missing folder that another process makes meanwhile is as good.
bool makePath(const QString& path, QString* error = nullptr);
// Makes exactly one new folder in an existing one, with the mode of that folder's rule; false when the
// name is taken.
bool makeFolder(const QString& path, QString* error = nullptr);
// Makes one folder private to its owner (0700), wherever it lies, unless the folder it goes in is shared with
// a group (then it follows that folder's rule); the folders above it are made by makePath. An existing
// folder is left as it is.
bool makePrivateFolder(const QString& path, QString* error = nullptr);
// Closes a tree found open to others: removes the group and others bits of the folder and of every item
// below it that this user owns (links are not followed). The number of items changed, -1 when the folder
// itself could not be changed.
int restrictTreeToOwner(const QString& folder);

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
