// Byte encodings that bank files and downloads arrive in, converted to and from text with ICU. Decoding and
// encoding are strict: a byte sequence the encoding does not define, or a character it cannot hold, fails
// with a report naming the offending bytes or character and their position, instead of a silent "?".
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace TextEncoding {

enum class Encoding {
    UTF8,
    Windows1250, // Central European
    Windows1252, // Western
    ISOLatin1,
    ISOLatin2,
    MacRoman,
    ASCII,
    UTF16, // byte-order mark decides; big-endian without one
    UTF16LE,
    UTF16BE,
    DOS437, // the DOS code pages of xBase tables: US
    DOS850, // Western European
    DOS852, // Central European
    DOS865, // Nordic
    Windows1251, // Cyrillic
    Windows1253, // Greek
    Windows1254, // Turkish
    ShiftJIS,
    EUCJP,
    ISO2022JP,
};

// The encoding of a Windows, DOS or Mac code page number (1252, 850, 10000, ...); nullopt for one not listed.
std::optional<Encoding> encodingForCodePage(int codePage);

// The ICU converter name of the encoding ("windows-1252", ...).
const char* converterName(Encoding encoding);

// The text the bytes hold in the encoding; nullopt when a byte sequence is not defined in it, with a
// description of the first bad bytes and their offset in `problem`.
std::optional<QString> decode(const QByteArray& bytes, Encoding encoding, QString* problem = nullptr);

// The bytes of the text in the encoding; nullopt when a character cannot be written in it, with the
// character and its position in `problem`.
std::optional<QByteArray> encode(const QString& text, Encoding encoding, QString* problem = nullptr);

// The bytes of the text in the encoding, a character it cannot hold replaced by the encoding's substitute
// (mostly "?"); nullopt, with the reason, only when the encoding has no converter here.
std::optional<QByteArray> encodeLossy(const QString& text, Encoding encoding, QString* problem = nullptr);

// The text reduced to ASCII for fixed-width records: letters lose their accents (é -> e, Ü -> U) and any
// other character outside ASCII becomes "?".
QByteArray lossyASCII(const QString& text);

} // namespace TextEncoding
