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
    // Beyond `expansionFloor` bytes in all, an archive may unpack to at most this many times its own
    // size: documents and images compress far less, a bomb of repeated bytes far more.
    int maxExpansionRatio = 200;
    qint64 expansionFloor = qint64(64) << 20;
};

// Extracts a zip or tar archive (tar may be gzip-compressed) into a new private folder (mode 0700) made
// inside `parentFolder`, which must exist. Returns that folder's path; nullopt with `error` when the archive
// cannot be read or is refused, in which case nothing is left behind. The members' sizes as the archive
// states them are added up before anything is written: an archive whose members pass the limits in number,
// size, total or expansion is refused without a byte written (and the bytes written are counted all the
// same, for an archive that states less than it holds).
std::optional<QString> extractToNewFolder(const QString& archivePath, const QString& parentFolder,
                                          QString* error = nullptr, const Limits& limits = {});

// What becomes of a file that exists already under a moved file's name: replaced by it, kept (the moved
// one is dropped), or kept beside it: the moved file then takes the first free name "name-2.ext",
// "name-3.ext", ..., unless the existing file has the same content (the same delivery again, dropped).
enum class ExistingItems { Replace, Keep, KeepBoth };

// Moves everything in `fromFolder` into `intoFolder` (created when missing), merging sub-folders. An item
// that exists already is handled as asked. A symbolic link in the target, or a file where a folder is
// needed (or the other way round), is never written through and fails the move. `fromFolder` is removed
// at the end.
bool moveContents(const QString& fromFolder, const QString& intoFolder, ExistingItems existing,
                  QString* error = nullptr);

// Writes the decompressed content of a gzip file to `outputPath` atomically; refused beyond `maxSize`
// bytes of output, and when `outputPath` is a link.
bool gunzipFile(const QString& gzipPath, const QString& outputPath, QString* error = nullptr,
                qint64 maxSize = Limits().maxMemberSize);

// Compresses one file into a new gzip file at `gzipPath` (replacing any file there once complete).
bool gzipFile(const QString& path, const QString& gzipPath, QString* error = nullptr);

// The bytes of one gzip member holding `data`, made in memory (nothing written to disk).
std::optional<QByteArray> gzipData(const QByteArray& data, QString* error = nullptr);

// Writes a new zip archive at `zipPath` holding the file or folder at `itemPath` under its own name
// (a folder with everything below it; links are left out). Any file at `zipPath` is replaced, never updated.
bool createZip(const QString& itemPath, const QString& zipPath, QString* error = nullptr);

// The bytes of a zip archive holding `data` as one file named `memberName`.
std::optional<QByteArray> zipData(const QByteArray& data, const QString& memberName,
                                  QString* error = nullptr);

} // namespace Archive
