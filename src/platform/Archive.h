// Zip, tar and gzip work done inside the process. Archives come from banks and the internet, so reading them
// is defensive: members land only in a fresh private folder made for the extraction, and an archive with an
// absolute or climbing member path, a link, a device, too many members, or members or a total larger than
// the limits is refused as a whole (the private folder is then removed, nothing stays behind). Archives we
// write are always made anew and replace the target only once complete.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace Archive {

struct Limits
{
    qint64 maxMemberSize = qint64(512) << 20;
    qint64 maxTotalSize = qint64(2) << 30;
    int maxMembers = 50000;
    int maxDepth = 64;
};

// Extracts a zip or tar archive (tar may be gzip-compressed) into a new private folder (mode 0700) made
// inside `parentFolder`, which must exist. Returns that folder's path; nullopt with `error` when the archive
// cannot be read or is refused, in which case nothing is left behind.
std::optional<QString> extractToNewFolder(const QString& archivePath, const QString& parentFolder,
                                          QString* error = nullptr, const Limits& limits = {});

enum class ExistingItems { Replace, Keep };

// Moves everything in `fromFolder` into `intoFolder` (created when missing), merging sub-folders. An item
// that exists already is replaced or kept as asked. A symbolic link in the target, or a file where a folder
// is needed (or the other way round), is never written through and fails the move. `fromFolder` is removed
// at the end.
bool moveContents(const QString& fromFolder, const QString& intoFolder, ExistingItems existing,
                  QString* error = nullptr);

// Writes the decompressed content of a gzip file to `outputPath` atomically; refused beyond `maxSize`
// bytes of output, and when `outputPath` is a link.
bool gunzipFile(const QString& gzipPath, const QString& outputPath, QString* error = nullptr,
                qint64 maxSize = Limits().maxMemberSize);

// Compresses one file into a new gzip file at `gzipPath` (replacing any file there once complete).
bool gzipFile(const QString& path, const QString& gzipPath, QString* error = nullptr);

// Writes a new zip archive at `zipPath` holding the file or folder at `itemPath` under its own name
// (a folder with everything below it; links are left out). Any file at `zipPath` is replaced, never updated.
bool createZip(const QString& itemPath, const QString& zipPath, QString* error = nullptr);

// The bytes of a zip archive holding `data` as one file named `memberName`.
std::optional<QByteArray> zipData(const QByteArray& data, const QString& memberName,
                                  QString* error = nullptr);

} // namespace Archive
