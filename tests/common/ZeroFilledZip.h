// A zip archive of members full of zero bytes, made in memory in well under a second and small however
// large its members: one deflate stream of a mebibyte of zeros, ended with a full flush (so that it stands
// on its own), is repeated for every mebibyte of a member. What a decompression bomb delivered by a bank
// would look like, without ever holding or writing its unpacked size.
#pragma once

#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <algorithm>
#include <csignal>
#include <sys/resource.h>
#include <zlib.h>

namespace ZeroFilledZip {

inline void putLe16(QByteArray& out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

inline void putLe32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// `members` members "zeros-1.xml", ... of `mebibytes` MiB each.
inline QByteArray make(int members, int mebibytes)
{
    constexpr int chunk = 1 << 20;
    const QByteArray zeros(chunk, '\0');
    // One mebibyte of zeros as raw deflate data that ends on a byte boundary, with nothing carried over.
    QByteArray block(chunk / 64, '\0');
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
    stream.avail_in = uInt(zeros.size());
    stream.next_out = reinterpret_cast<Bytef*>(block.data());
    stream.avail_out = uInt(block.size());
    deflate(&stream, Z_FULL_FLUSH);
    block.resize(block.size() - qsizetype(stream.avail_out));
    deflateEnd(&stream);
    QByteArray data = block.repeated(mebibytes);
    data.append("\x03\x00", 2); // an empty final block
    const uLong chunkCrc = crc32(0L, reinterpret_cast<const Bytef*>(zeros.constData()), uInt(chunk));
    uLong crc = 0;
    for (int i = 0; i < mebibytes; ++i)
        crc = crc32_combine(crc, chunkCrc, chunk);
    const quint32 size = quint32(qint64(mebibytes) * chunk);

    QByteArray zip;
    QByteArray directory;
    for (int m = 0; m < members; ++m) {
        const QByteArray name = QStringLiteral("zeros-%1.xml").arg(m + 1).toLatin1();
        const quint32 offset = quint32(zip.size());
        putLe32(zip, 0x04034b50);
        putLe16(zip, 20);
        putLe16(zip, 0);
        putLe16(zip, 8);
        putLe16(zip, 0);
        putLe16(zip, 0x5821);
        putLe32(zip, quint32(crc));
        putLe32(zip, quint32(data.size()));
        putLe32(zip, size);
        putLe16(zip, quint16(name.size()));
        putLe16(zip, 0);
        zip += name;
        zip += data;

        putLe32(directory, 0x02014b50);
        putLe16(directory, 20);
        putLe16(directory, 20);
        putLe16(directory, 0);
        putLe16(directory, 8);
        putLe16(directory, 0);
        putLe16(directory, 0x5821);
        putLe32(directory, quint32(crc));
        putLe32(directory, quint32(data.size()));
        putLe32(directory, size);
        putLe16(directory, quint16(name.size()));
        putLe16(directory, 0);
        putLe16(directory, 0);
        putLe16(directory, 0);
        putLe16(directory, 0);
        putLe32(directory, 0);
        putLe32(directory, offset);
        directory += name;
    }
    const quint32 directoryOffset = quint32(zip.size());
    zip += directory;
    putLe32(zip, 0x06054b50);
    putLe16(zip, 0);
    putLe16(zip, 0);
    putLe16(zip, quint16(members));
    putLe16(zip, quint16(members));
    putLe32(zip, quint32(directory.size()));
    putLe32(zip, directoryOffset);
    putLe16(zip, 0);
    return zip;
}

// While it lives, no file of the process grows past `bytes` (a write beyond fails instead of filling the
// disk), so a test can show that a bomb was refused before its members were written out.
class FileSizeCap
{
public:
    explicit FileSizeCap(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit capped = saved_;
        capped.rlim_cur = std::min(bytes, saved_.rlim_max);
        setrlimit(RLIMIT_FSIZE, &capped);
    }
    ~FileSizeCap()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeCap(const FileSizeCap&) = delete;
    FileSizeCap& operator=(const FileSizeCap&) = delete;

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = SIG_DFL;
};

} // namespace ZeroFilledZip
