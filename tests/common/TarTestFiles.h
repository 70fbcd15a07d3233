// Small tar archives for the tests of archive reading: ustar headers written by hand, so that a test can
// make what no archiver writes (a member that climbs out of its folder, a size stated but not carried).
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

namespace tartest {

// The 512-byte ustar header of a regular file of that name stating `size` bytes.
inline QByteArray header(const QByteArray& name, qint64 size)
{
    QByteArray header(512, '\0');
    auto put = [&](int offset, const QByteArray& value) { header.replace(offset, value.size(), value); };
    put(0, name);
    put(100, "0000644");
    put(108, "0000000");
    put(116, "0000000");
    put(124, QByteArray::number(size, 8).rightJustified(11, '0'));
    put(136, "00000000000");
    put(148, "        ");
    put(156, "0");
    put(257, QByteArray("ustar\0"
                        "00",
                        8));
    int sum = 0;
    for (char c : header)
        sum += uchar(c);
    put(148, QByteArray::number(sum, 8).rightJustified(6, '0') + QByteArray("\0 ", 2));
    return header;
}

// A tar of the members (name -> content), each a regular file, with the closing zero blocks.
inline QByteArray archive(const QList<QPair<QByteArray, QByteArray>>& members)
{
    QByteArray tar;
    for (const auto& [name, data] : members) {
        tar += header(name, data.size()) + data;
        tar += QByteArray((512 - data.size() % 512) % 512, '\0');
    }
    return tar + QByteArray(1024, '\0');
}

} // namespace tartest
