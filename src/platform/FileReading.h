// Reading a whole file from outside under a size bound. The size a file reports bounds nothing: devices and
// pipes report 0 and a file may grow while it is read. So at most the bound and one byte more are read, and a
// longer input is known as such without reading the rest. Only a regular file is read: a FIFO, a device or
// a socket under the name is refused ("not a regular file") before anything waits on it.
#pragma once

#include <QByteArray>
#include <QString>

namespace FileReading {

enum class Outcome { Read, Unreadable, TooLarge };

// Reads the file at `path` into `data` when it holds at most `maxBytes` bytes. Unreadable: `error` says why,
// led by the path; TooLarge: nothing more is read.
Outcome readAtMost(const QString& path, qint64 maxBytes, QByteArray* data, QString* error = nullptr);

} // namespace FileReading
