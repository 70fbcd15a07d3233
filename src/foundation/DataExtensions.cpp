/*
 * Converts bytes to Base64 and back, three bytes against four characters at a time. The decoding
 * table is derived from the encoding alphabet at compile time, so the two directions cannot drift
 * apart.
 */
#include "foundation/DataExtensions.h"

#include <array>

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<quint8, 256> decodingTable()
{
    // The zero fill gives "=" the value 0 as well, so the decoder needs no special case for
    // padding inside its loop.
    std::array<quint8, 256> table{};
    for (int i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(alphabet[i])] = quint8(i);
    return table;
}

constexpr std::array<quint8, 256> decoding = decodingTable();

}  // namespace

QByteArray base64EncodedData(const QByteArray& data)
{
    const qsizetype length = data.size();
    QByteArray out;
    // Rounded up to whole groups: 4 bytes need 4 * ((4 + 2) / 3) = 8 characters.
    out.reserve(4 * ((length + 2) / 3));
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    qsizetype i = 0;
    for (; i + 3 <= length; i += 3) {
        const quint32 group = (quint32(bytes[i]) << 16) | (quint32(bytes[i + 1]) << 8) | bytes[i + 2];
        out.append(alphabet[(group >> 18) & 63]).append(alphabet[(group >> 12) & 63]);
        out.append(alphabet[(group >> 6) & 63]).append(alphabet[group & 63]);
    }
    const qsizetype rest = length - i;
    // One byte left fills two characters, the second padded with zero bits: 0x41 gives "QQ==".
    if (rest == 1) {
        const quint32 group = quint32(bytes[i]) << 16;
        out.append(alphabet[(group >> 18) & 63]).append(alphabet[(group >> 12) & 63]).append("==");
    } else if (rest == 2) {
        const quint32 group = (quint32(bytes[i]) << 16) | (quint32(bytes[i + 1]) << 8);
        out.append(alphabet[(group >> 18) & 63]).append(alphabet[(group >> 12) & 63]);
        out.append(alphabet[(group >> 6) & 63]).append('=');
    }
    return out;
}

QByteArray dataWithBase64Data(const QByteArray& base64)
{
    const qsizetype length = base64.size();
    if (length < 4 || length % 4 != 0)
        return QByteArray();
    int padding = 0;
    if (base64.at(length - 1) == '=')
        padding = base64.at(length - 2) == '=' ? 2 : 1;
    QByteArray out;
    // Eight characters ending in "==" give 3 * 2 - 2 = 4 bytes. This size also ends the inner loop
    // below, which drops the zero bytes that the padding decodes to.
    out.resize(3 * (length / 4) - padding);
    const auto* in = reinterpret_cast<const unsigned char*>(base64.constData());
    qsizetype o = 0;
    for (qsizetype i = 0; i < length; i += 4) {
        const quint32 group = (quint32(decoding[in[i]]) << 18) | (quint32(decoding[in[i + 1]]) << 12) |
                              (quint32(decoding[in[i + 2]]) << 6) | decoding[in[i + 3]];
        const char bytes[3] = {char(group >> 16), char((group >> 8) & 0xFF), char(group & 0xFF)};
        for (int b = 0; b < 3 && o < out.size(); ++b)
            out[o++] = bytes[b];
    }
    return out;
}
