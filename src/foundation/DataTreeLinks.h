// Links inside the database package are never followed: what the program makes, lists, moves or deletes
// there must not land outside it. The package itself may be a link (a database moved to another disk);
// below it, a link stands for nothing the program made. `bankDownloadsFolderPath` and
// `accountDownloadsFolderPath` (DataTreePaths.h) give no folder through a link either.
#pragma once

#include <QString>

// A folder inside the database package, made with the folders between it and the package when missing. Null
// (reported) when the path is not inside the package, or when it or a folder on the way is a link or no
// folder.
QString ensureDirectoryInDatabase(const QString& path);
// True when the path lies inside the database package and neither it nor a folder between the package and
// it is a link (parts that do not exist are no links): a listing or deletion there stays in the package.
bool isLinkFreePathInDatabase(const QString& path);
