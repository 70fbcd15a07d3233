// The roots of all stored data: the user's standard folders, the application's support folder and the
// database package. Free functions without state; they create nothing. Every other path of the data tree
// is composed from currentDatabasePath().
#pragma once

#include <QString>
#include <QUrl>

// Standard folders of the user (see StandardFolders for where they lie on this system).
QString userLibraryPath();
QString localLibraryPath();
QString applicationSupportPath();
QString trashPath();
QString desktopPath();
QUrl desktopURL();
QString desktopPathForFileName(const QString& fileName);
QString temporaryDirectoryPath();

// The application's own folder in the support folder, and what it holds.
QString applicationSupportFolderPath();
QUrl applicationSupportFolderURL();
QString preferencesFilePath();
QString preferencesFileLocation();
QString accountingPluginsFilePath();

// The database package: the user's custom location when set (and not the default), else the default.
// Read again at each call, so every path follows a moved database at once.
QString currentDatabasePath();
QString databaseFolderPath();
QUrl databaseURL();
QString defaultDatabasePath();
QString defaultDatabaseLocation();
QString databasePackageName();

// The database of the program's edition 4, offered for import.
QString edition4DatabasePath();
QString edition4DatabaseInfoFileName();

// True for a name that stays one item of the folder it is joined to: not empty, not "." or "..", without a
// path separator (either slash) or NUL. Names from files, banks or users pass here before they name a file.
bool isPlainFileName(const QString& name);
// The last component of a name that may hold a path (either slash), without NUL characters; null when what
// is left is no plain file name.
QString plainLastPathComponent(const QString& name);

// Constant names.
QString databasePackageExtension();
QString binderFileExtension();
QString binderExtension();
QString edition4DatabaseExtension();
QString liveUpdateFileName();
