// The user's standard folders on this system, as the freedesktop conventions place them.
// With the environment variable ZOLVAN_ROOT set (tests, portable runs) every folder lies below that root,
// so nothing touches the real home.
#pragma once

#include <QString>

namespace StandardFolders {

QString homePath();
// Per-user configuration and support data: $XDG_DATA_HOME (~/.local/share).
QString userDataPath();
// Machine-wide data: the first of $XDG_DATA_DIRS (/usr/local/share).
QString localDataPath();
QString desktopPath();
// The freedesktop Trash's files folder ($XDG_DATA_HOME/Trash/files).
QString trashPath();
QString temporaryPath();

}  // namespace StandardFolders
