// Reading a whole file of outside origin (or one another process may have replaced with anything) under a
// size bound: the one way every reader of such a file takes. The size a file reports bounds nothing: devices
// and pipes report 0 and a file may grow while it is read. So at most the bound and one byte more are read,
// and a longer input is known as such without reading the rest. Only a regular file is read: a FIFO, a
// device, a socket or a folder under the name is refused ("not a regular file") before anything waits on it.
#pragma once

#include <QByteArray>
#include <QString>

namespace FileReading {

enum class Outcome { Missing, Read, Unreadable, TooLarge };

// What lies under a name, links followed: a link that leads nowhere is told apart from a name that is not
// there, so that a refusal can say which it is.
enum class Kind { Missing, DanglingLink, Regular, Folder, Device, Pipe, Socket };
Kind kindOf(const QString& path);

// Which version of a file lies under its name: a file replaced (atomic saves rename a new file over it) or
// changed since has another stamp. Invalid for a missing file.
struct Stamp
{
    qint64 device = -1;
    qint64 inode = -1;
    qint64 size = -1;
    qint64 modified = -1; // nanoseconds
    qint64 changed = -1;
    bool isValid() const { return inode >= 0; }
    bool operator==(const Stamp&) const = default;
};
Stamp stampOf(const QString& path);

// Reads the file at `path` into `data` when it holds at most `maxBytes` bytes. Every outcome but Read leaves
// `data` empty and says why in `error`, led by the path. `stamp` receives the stamp of the file read (of
// the file looked at, for TooLarge).
Outcome readAtMost(const QString& path, qint64 maxBytes, QByteArray* data, QString* error = nullptr,
                   Stamp* stamp = nullptr);

} // namespace FileReading
