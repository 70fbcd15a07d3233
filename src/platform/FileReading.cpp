#include "platform/FileReading.h"

#include <QFile>
#include <algorithm>
#include <limits>

namespace FileReading {

Outcome readAtMost(const QString& path, qint64 maxBytes, QByteArray* data, QString* error)
{
    const auto unreadable = [&](const QFile& file) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        data->clear();
        return Outcome::Unreadable;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return unreadable(file);
    maxBytes = std::clamp<qint64>(maxBytes, 0, std::numeric_limits<qint64>::max() - 1);
    const qint64 bound = maxBytes + 1;
    const qint64 stated = file.size(); // a hint for the first allocation only
    if (stated > maxBytes) {
        data->clear();
        return Outcome::TooLarge;
    }
    QByteArray bytes;
    bytes.reserve(qsizetype(std::min(std::max<qint64>(stated, 0) + 1, bound)));
    constexpr qint64 kStep = 64 * 1024;
    for (;;) {
        const qint64 room = bound - bytes.size();
        if (room <= 0)
            break;
        if (bytes.capacity() == bytes.size()) // grow by doubling: an unknown length costs linear time
            bytes.reserve(qsizetype(std::min(bound, std::max<qint64>(2 * bytes.capacity(), kStep))));
        const qsizetype old = bytes.size();
        const qint64 want = std::min<qint64>(room, bytes.capacity() - old);
        bytes.resize(old + qsizetype(want));
        const qint64 got = file.read(bytes.data() + old, want);
        if (got < 0)
            return unreadable(file);
        bytes.resize(old + qsizetype(got));
        if (got == 0)
            break;
    }
    if (bytes.size() > maxBytes) {
        data->clear();
        return Outcome::TooLarge;
    }
    *data = std::move(bytes);
    return Outcome::Read;
}

} // namespace FileReading
