// Zip and gzip files as the bank connections, the exports and the help desk use them, done inside the
// process (see Archive): an archive is unpacked first into a private folder and only a complete, accepted
// extraction is moved into place; the zip is deleted only after that. Failures are reported to the error
// log with the reason.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

class ZVNError;

// Unpacks the zip into its own folder (replacing items of the same names) and then deletes it. True only
// when both succeeded; a zip that could not be unpacked stays where it is.
bool unzipFileInPlace(const QString& zipPath);
// Unpacks the zip into the folder (created with the folders above it), keeping items that exist already.
// True only when the extraction succeeded.
bool UnzipFileAtPathToDirectoryPath(const QString& zipPath, const QString& directoryPath);
// Unpacks the zip into the folder "unzipped" beside it and gives the paths of that folder's items (earlier
// ones included); nullopt with error 170 and the reason.
std::optional<QStringList> unzipFileToUnzippedFolder(const QString& zipPath, ZVNError* error = nullptr);
// Unpacks the zip into a folder beside it named like it without extension, which replaces a folder of that
// name only once the extraction succeeded; then deletes the zip and gives the folder's item paths. On
// failure the zip and any earlier folder stay as they were (nullopt, error 170 and the reason).
std::optional<QStringList> unzipFileIntoFolderNamedAfterIt(const QString& zipPath, ZVNError* error = nullptr);
// Replaces "x.gz" by its content "x" ("x.tgz" by "x.tar"). True only on success.
bool gunzipFileAtPath(const QString& path);

// Writes a new zip beside the item, named after it with the extension "zip" (an old one is replaced).
bool zipFileAtPath(const QString& path);
// A zip archive holding the data as one file "ZippedData-<time stamp>"; nullopt for empty data.
std::optional<QByteArray> zippedData(const QByteArray& data);
// Writes a new zip of the source at the destination (replacing what was there once complete).
bool zipFileToPath(const QString& sourcePath, const QString& destinationPath, ZVNError* error = nullptr);
