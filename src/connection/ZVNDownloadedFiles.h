// Where the files a bank hands over are stored. A bank's file name is only a proposal: it becomes one plain
// name (its last component, without NUL, cut to a length every file system takes), and a file is written
// completely under a hidden name first and then linked in under its final name, which never replaces what
// is stored: a name in use gets a numbered variant. A process killed at any moment leaves the stored files
// whole; a hidden leftover of an interrupted store is removed by the next store into that folder.
// Archives (zip, gzip) are unpacked in the temporary downloads folder, checked, and only their complete
// members are stored, the same way.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace ZVNDownloadedFiles {

// Longest stored name, in UTF-8 bytes (file systems take 255).
constexpr int maximumNameBytes = 200;

// The plain name a proposed name becomes; `fallback` when nothing usable is left.
QString plainDownloadName(const QString& proposed, const QString& fallback);

// What a store does when the name is in use.
enum class NameInUse {
    Numbered,      // the bytes go under a numbered variant
    KeepSameBytes, // a file of the name (or of a numbered variant) holding the same bytes stays and is
                   // answered, nothing new is stored; other bytes go under the next free numbered variant
};

// Stores the bytes in the folder (created when missing) under the plain form of the proposed name, or a
// numbered variant when that name is in use. The stored path, or a null text with the reason. With
// KeepSameBytes, `kept` tells whether the answered path is a file that was there already.
QString store(const QByteArray& data, const QString& folder, const QString& proposedName,
              QString* error = nullptr, NameInUse inUse = NameInUse::Numbered, bool* kept = nullptr);

// Unpacks a zip archive's members (every file, at any depth, by its own plain name) into the folder,
// never replacing; the stored paths, or an empty list with the reason (nothing then stored: a member that
// cannot be stored takes the members stored before it away again, and the reason names it).
QStringList storeZipMembers(const QByteArray& zipData, const QString& folder, QString* error = nullptr);
// The content of a gzip stream stored under the proposed name without its ".gz".
QString storeGunzipped(const QByteArray& gzipData, const QString& folder, const QString& proposedName,
                       QString* error = nullptr, NameInUse inUse = NameInUse::Numbered, bool* kept = nullptr);

// Whether the name is one a store uses while writing (such files are never statements).
bool isStoringName(const QString& fileName);

} // namespace ZVNDownloadedFiles
