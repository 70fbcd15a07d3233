#include "statements/mt940/MT940Utilities.h"

#include "statements/StatementBatches.h"
#include "statements/StatementMemory.h"

#include "foundation/DataTreePaths.h"
#include "foundation/DatabaseServicesProvider.h"
#include "foundation/DateHelpers.h"
#include "foundation/ZVNErrorsReporting.h"
#include "platform/Archive.h"
#include "platform/XmlDocument.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <functional>

namespace {

// Statement files are small; anything larger is no statement and is not read whole into memory.
constexpr qint64 maxStatementFileSize = qint64(256) << 20;
// A large file's UTF-8 is decoded on several threads in parts of at least this many bytes.
constexpr qsizetype utilitiesDecodePartBytes = qsizetype(1) << 20;

void reportError(const QString& description, const char* context)
{
    ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(description, context);
}

bool isGzip(const QByteArray& head)
{
    return head.size() >= 2 && uchar(head[0]) == 0x1f && uchar(head[1]) == 0x8b;
}

bool isZip(const QByteArray& head)
{
    return head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06");
}

QByteArray readHead(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(4) : QByteArray();
}

std::optional<QByteArray> readPlainFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return std::nullopt;
    }
    if (file.size() > maxStatementFileSize) {
        *error = QStringLiteral("the file is larger than a statement can be");
        return std::nullopt;
    }
    // Read into a buffer of the file's size at once: a large file's buffer then gets large pages.
    const qint64 size = file.size();
    if (size <= 0)
        return file.readAll(); // sequential or empty files tell no size
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    adviseStatementLargePages(bytes.constData(), bytes.size());
    qint64 read = 0;
    while (read < size) {
        const qint64 got = file.read(bytes.data() + read, size - read);
        if (got <= 0)
            break;
        read += got;
    }
    bytes.truncate(qsizetype(read));
    // A file that grew while it was read is read on to its end, as reading it whole would.
    if (read == size && !file.atEnd())
        bytes += file.readAll();
    return bytes;
}

// The only regular file below the folder; a null text when there is none or more than one.
QString singleFileBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files.size() == 1 ? files.first() : QString();
}

// The bytes of a statement file; a gzip or a zip holding one file is read decompressed into a private
// folder that is removed afterwards, so the stored file stays as it is.
std::optional<QByteArray> readStatementBytes(const QString& path, QString* error)
{
    const QByteArray head = readHead(path);
    if (!isGzip(head) && !isZip(head))
        return readPlainFile(path, error);
    QTemporaryDir work;
    if (!work.isValid()) {
        *error = QStringLiteral("no private folder for the decompression");
        return std::nullopt;
    }
    QString inner;
    if (isGzip(head)) {
        inner = work.filePath(QStringLiteral("statement"));
        if (!Archive::gunzipFile(path, inner, error, maxStatementFileSize))
            return std::nullopt;
    } else {
        Archive::Limits limits;
        limits.maxMemberSize = maxStatementFileSize;
        limits.maxTotalSize = maxStatementFileSize;
        limits.maxMembers = 16;
        const auto folder = Archive::extractToNewFolder(path, work.path(), error, limits);
        if (!folder)
            return std::nullopt;
        inner = singleFileBelow(*folder);
        if (inner.isNull()) {
            *error = QStringLiteral("the archive does not hold exactly one file");
            return std::nullopt;
        }
    }
    return readPlainFile(inner, error);
}

// The 256 characters of a single-byte encoding, each byte read once through ICU, so that reading by the
// table gives ICU's text; `defined` is false where the encoding has no character for the byte.
struct UtilitiesSingleByteTable
{
    char16_t characters[256] = {};
    bool defined[256] = {};
    // Whether the byte reads as a lowercase letter, or as one of the accented letters of the country's
    // languages (1 lowercase, 2 uppercase), for telling encodings apart.
    bool lowercase[256] = {};
    uchar accented[256] = {};
};

// The accented letters of the country's languages (German, French, Italian, Romansh) that statement
// texts hold: 1 for a lowercase one, 2 for an uppercase one, 0 for any other character.
uchar utilitiesAccentedLetter(char16_t c)
{
    static const QString lowercase = QStringLiteral(u"àáâäçèéêëìíîïñòóôöùúûüß");
    static const QString uppercase = QStringLiteral(u"ÀÂÄÇÈÉÊÖÜ");
    return lowercase.contains(QChar(c)) ? 1 : uppercase.contains(QChar(c)) ? 2 : 0;
}

const UtilitiesSingleByteTable* utilitiesSingleByteTable(TextEncoding::Encoding encoding)
{
    using E = TextEncoding::Encoding;
    static const E encodings[] = {E::Windows1250, E::Windows1252, E::ISOLatin1,
                                  E::ISOLatin2,   E::MacRoman,    E::ASCII};
    static const auto tables = [] {
        std::array<UtilitiesSingleByteTable, std::size(encodings)> result;
        for (size_t e = 0; e < std::size(encodings); ++e) {
            for (int byte = 0; byte < 256; ++byte) {
                const auto text = TextEncoding::decode(QByteArray(1, char(byte)), encodings[e]);
                if (text && text->size() == 1) {
                    const char16_t c = text->at(0).unicode();
                    result[e].characters[byte] = c;
                    result[e].defined[byte] = true;
                    result[e].lowercase[byte] = QChar::isLower(c);
                    result[e].accented[byte] = utilitiesAccentedLetter(c);
                }
            }
        }
        return result;
    }();
    for (size_t e = 0; e < std::size(encodings); ++e)
        if (encodings[e] == encoding)
            return &tables[e];
    return nullptr;
}

// The first byte above ASCII from `at` on, or `end`; eight bytes at a time, as most bytes of a
// statement are ASCII.
const char* utilitiesNextHighByte(const char* at, const char* end)
{
    for (; end - at >= 8; at += 8) {
        quint64 word;
        std::memcpy(&word, at, 8);
        if (word & 0x8080808080808080ull)
            break;
    }
    while (at != end && uchar(*at) < 0x80)
        ++at;
    return at;
}

// The UTF-16 length of bytes that are well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF, no sequence cut short), or -1 for any other bytes: a decoder of UTF-8 then writes exactly this
// many units, whichever it is.
qsizetype utilitiesUtf16Length(const char* at, const char* const end)
{
    qsizetype length = 0;
    while (true) {
        const char* const high = utilitiesNextHighByte(at, end);
        length += high - at;
        at = high;
        if (at == end)
            return length;
        const uchar lead = uchar(*at);
        int size = 0;
        uchar low = 0x80;
        uchar top = 0xBF; // the range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            size = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            size = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            top = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            size = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            top = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return -1;
        }
        if (end - at < size)
            return -1;
        if (uchar(at[1]) < low || uchar(at[1]) > top)
            return -1;
        for (int i = 2; i < size; ++i)
            if ((uchar(at[i]) & 0xC0) != 0x80)
                return -1;
        length += size == 4 ? 2 : 1;
        at += size;
    }
}

// The text of bytes in one encoding, as ICU reads it, without a leading byte-order mark; nullopt with the
// reason when a byte sequence is not defined in the encoding. Large files made ICU's converters a good part
// of reading, so the common cases take exact short cuts: ASCII, UTF-8 that Qt's decoder finds valid (the
// two agree on what valid UTF-8 is; whatever Qt refuses, ICU judges), and the single-byte encodings by
// their tables.
std::optional<QString> utilitiesDecoded(const QByteArray& bytes, TextEncoding::Encoding encoding,
                                        QString* problem)
{
    auto withoutByteOrderMark = [](QString text) {
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    };
    if (bytes.isEmpty())
        return QString(QLatin1String("")); // empty, not null, in every encoding
    const bool ascii = utilitiesNextHighByte(bytes.constBegin(), bytes.constEnd()) == bytes.constEnd();
    if (encoding == TextEncoding::Encoding::UTF8) {
        if (ascii) {
            QString text(bytes.size(), Qt::Uninitialized);
            adviseStatementLargePages(text.constData(), text.size() * 2);
            // Widened in parts on several threads for a large file: each writes only its own place.
            char16_t* const out = reinterpret_cast<char16_t*>(text.data());
            const int parts = statementBatchCount(bytes.size(), utilitiesDecodePartBytes, 0);
            runStatementBatches(parts, [&](int part) {
                const qsizetype from = bytes.size() / parts * part;
                const qsizetype to = part + 1 == parts ? bytes.size() : bytes.size() / parts * (part + 1);
                std::copy(bytes.constBegin() + from, bytes.constBegin() + to, out + from);
            });
            return text;
        }
        // In parts, each cut before a character's first byte, read on several threads for a large file.
        // Each part is first checked and its UTF-16 length counted, so that it is then decoded straight to
        // its place in the text; moving the decoded parts together afterwards was one thread's copy of the
        // whole text. A part holds a sequence that is not UTF-8 exactly when the whole does, as no sequence
        // runs over a cut; then Qt's decoder reads each part where its bytes start, and the parts are
        // moved together as before (or refused, by Qt, for what ICU then judges).
        QString text(bytes.size(), Qt::Uninitialized);
        adviseStatementLargePages(text.constData(), text.size() * 2);
        QChar* const out = text.data();
        const int parts = statementBatchCount(bytes.size(), utilitiesDecodePartBytes, 0);
        QList<qsizetype> cuts(parts + 1, bytes.size());
        cuts[0] = 0;
        for (int part = 1; part < parts; ++part) {
            qsizetype cut = std::max(cuts[part - 1], bytes.size() / parts * part);
            for (int back = 0; back < 3 && cut > cuts[part - 1] + 1 && (uchar(bytes[cut]) & 0xC0) == 0x80;
                 ++back)
                --cut;
            cuts[part] = cut;
        }
        QList<qsizetype> lengths(parts, -1);
        runStatementBatches(parts, [&](int part) {
            lengths[part] =
                utilitiesUtf16Length(bytes.constData() + cuts[part], bytes.constData() + cuts[part + 1]);
        });
        const bool counted =
            std::all_of(lengths.cbegin(), lengths.cend(), [](qsizetype n) { return n >= 0; });
        QList<qsizetype> places(parts, 0);
        for (int part = 0; part < parts; ++part)
            places[part] = counted ? (part == 0 ? 0 : places[part - 1] + lengths[part - 1]) : cuts[part];
        QList<qsizetype> written(parts, 0);
        std::atomic<bool> failed{false};
        runStatementBatches(parts, [&](int part) {
            QStringDecoder decoder(QStringDecoder::Utf8,
                                   QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
            QChar* const start = out + places[part];
            const QChar* const end = decoder.appendToBuffer(
                start, QByteArrayView(bytes).sliced(cuts[part], cuts[part + 1] - cuts[part]));
            written[part] = end - start;
            if (decoder.hasError() || (counted && written[part] != lengths[part]))
                failed = true;
        });
        if (!failed) {
            qsizetype size = written[0];
            for (int part = 1; part < parts; ++part) {
                if (size != places[part])
                    std::memmove(out + size, out + places[part], size_t(written[part]) * sizeof(QChar));
                size += written[part];
            }
            text.truncate(size);
            return withoutByteOrderMark(std::move(text));
        }
    } else if (const UtilitiesSingleByteTable* table = utilitiesSingleByteTable(encoding)) {
        QString text(bytes.size(), Qt::Uninitialized);
        adviseStatementLargePages(text.constData(), text.size() * 2);
        char16_t* out = reinterpret_cast<char16_t*>(text.data());
        bool defined = true;
        for (char c : bytes) {
            defined = defined && table->defined[uchar(c)];
            *out++ = table->characters[uchar(c)];
        }
        if (defined)
            return withoutByteOrderMark(std::move(text));
    }
    // ICU decides, and names the bytes it refuses.
    auto text = TextEncoding::decode(bytes, encoding, problem);
    if (text)
        return withoutByteOrderMark(std::move(*text));
    return text;
}

// Whether the bytes are valid Windows-1252, and how many bytes above ASCII read as accented letters of
// the country's languages in Windows-1252 and in Mac OS Roman; an uppercase one counts only where an
// uppercase letter may stand, not right after a lowercase letter.
struct UtilitiesAccentedLetterCounts
{
    bool windowsDefined = true;
    int windows = 0;
    int macRoman = 0;
};

UtilitiesAccentedLetterCounts utilitiesAccentedLetterCounts(const QByteArray& bytes,
                                                            const UtilitiesSingleByteTable& windows,
                                                            const UtilitiesSingleByteTable& macRoman)
{
    UtilitiesAccentedLetterCounts counts;
    const char* const begin = bytes.constData();
    const char* const end = begin + bytes.size();
    const auto counted = [](const UtilitiesSingleByteTable& table, uchar byte, uchar previous, bool first) {
        const uchar letter = table.accented[byte];
        return letter == 1 || (letter == 2 && (first || !table.lowercase[previous]));
    };
    for (const char* at = utilitiesNextHighByte(begin, end); at != end;
         at = utilitiesNextHighByte(at + 1, end)) {
        const uchar byte = uchar(*at);
        const uchar previous = at == begin ? 0 : uchar(at[-1]);
        counts.windowsDefined = counts.windowsDefined && windows.defined[byte];
        counts.windows += counted(windows, byte, previous, at == begin);
        counts.macRoman += counted(macRoman, byte, previous, at == begin);
    }
    return counts;
}

bool utilitiesAllDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// The number written by a text of digits (at most nine).
int utilitiesNumber(QStringView digits)
{
    int number = 0;
    for (QChar c : digits)
        number = number * 10 + (c.unicode() - u'0');
    return number;
}

QString sixDigitDate(const QDateTime& date)
{
    const QDate day = date.date();
    return QString::asprintf("%02d%02d%02d", day.year() % 100, day.month(), day.day());
}

// The text from the mark of a balance field: mark at `markAt`, integer part from `amountAt` to the
// text's first ",", cents the two characters after it.
std::optional<Decimal> balanceAt(QStringView text, qsizetype markAt, qsizetype amountAt)
{
    if (text.size() <= amountAt)
        return std::nullopt;
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma < amountAt)
        return std::nullopt;
    auto amount = MT940Utilities::mt940Amount(
        text.mid(amountAt, std::min<qsizetype>(comma + 3, text.size()) - amountAt));
    if (!amount)
        return std::nullopt;
    return text[markAt] == QLatin1Char('D') ? amount->negated() : *amount;
}

} // namespace

// --- Texts
// ---------------------------------------------------------------------------------------------------

const QList<TextEncoding::Encoding>& MT940Utilities::encodings()
{
    using E = TextEncoding::Encoding;
    static const QList<E> list{E::UTF8,      E::MacRoman,  E::Windows1250, E::Windows1252,
                               E::ISOLatin1, E::ISOLatin2, E::ASCII};
    return list;
}

int MT940Utilities::encodingNumber(TextEncoding::Encoding encoding)
{
    using E = TextEncoding::Encoding;
    switch (encoding) {
    case E::UTF8:
        return 4;
    case E::MacRoman:
        return 30;
    case E::Windows1250:
        return 15;
    case E::Windows1252:
        return 12;
    case E::ISOLatin1:
        return 5;
    case E::ISOLatin2:
        return 9;
    case E::ASCII:
        return 1;
    default:
        return 0;
    }
}

QList<TextEncoding::Encoding> MT940Utilities::encodingsForBytes(const QByteArray& bytes)
{
    using E = TextEncoding::Encoding;
    QList<E> list = encodings();
    const UtilitiesSingleByteTable* macRoman = utilitiesSingleByteTable(E::MacRoman);
    const UtilitiesSingleByteTable* windows = utilitiesSingleByteTable(E::Windows1252);
    if (!macRoman || !windows)
        return list;
    // Mac OS Roman reads every byte, so it answers for every file that is not UTF-8; Windows-1252 goes
    // first when more of the bytes read as the accented letters of the country's languages in it.
    const UtilitiesAccentedLetterCounts counts = utilitiesAccentedLetterCounts(bytes, *windows, *macRoman);
    if (counts.windowsDefined && counts.windows > counts.macRoman) {
        list.removeAll(E::Windows1252);
        list.insert(list.indexOf(E::MacRoman), E::Windows1252);
    }
    return list;
}

std::optional<QString> MT940Utilities::stringFromBytesInEncoding(const QByteArray& bytes,
                                                                 TextEncoding::Encoding encoding,
                                                                 QString* problem)
{
    return utilitiesDecoded(bytes, encoding, problem);
}

namespace {

// The encodings to try in turn: UTF-8 first, whatever the bytes; the order of the others is only worked
// out (by counting accented letters through the whole file) when UTF-8 does not read.
QList<TextEncoding::Encoding> utilitiesEncodingsAfterUTF8(const QByteArray& bytes)
{
    QList<TextEncoding::Encoding> list = MT940Utilities::encodingsForBytes(bytes);
    Q_ASSERT(!list.isEmpty() && list.first() == TextEncoding::Encoding::UTF8);
    list.removeAll(TextEncoding::Encoding::UTF8);
    return list;
}

} // namespace

QString MT940Utilities::stringFromBytes(const QByteArray& bytes)
{
    if (auto text = utilitiesDecoded(bytes, TextEncoding::Encoding::UTF8, nullptr))
        return *text;
    for (TextEncoding::Encoding encoding : utilitiesEncodingsAfterUTF8(bytes))
        if (auto text = utilitiesDecoded(bytes, encoding, nullptr))
            return *text;
    return QString();
}

QString MT940Utilities::stringToParseAtPath(const QString& path)
{
    if (path.isEmpty())
        return QString();
    QString error;
    const auto bytes = readStatementBytes(stringByExpandingTildeInPath(path), &error);
    return bytes ? stringFromBytes(*bytes) : QString();
}

QString MT940Utilities::fixedStringToParseAtPath(const QString& path)
{
    static const char* const context = "-[MT940Utilities fixedStringToParseAtPath:]";
    if (path.isEmpty())
        return QString();
    const QString file = stringByExpandingTildeInPath(path);
    QString error;
    const auto bytes = readStatementBytes(file, &error);
    if (!bytes) {
        reportError(
            QStringLiteral("Zolvan error: failed to read the MT940 string with stringEncoding: %1 The "
                           "error is: %2")
                .arg(4)
                .arg(error + QStringLiteral(" (") + file + QLatin1Char(')')),
            context);
        return QString();
    }
    QString text;
    QList<TextEncoding::Encoding> encodings{TextEncoding::Encoding::UTF8};
    for (qsizetype i = 0; i < encodings.size(); ++i) {
        const TextEncoding::Encoding encoding = encodings[i];
        QString problem;
        if (auto read = utilitiesDecoded(*bytes, encoding, &problem)) {
            text = *read;
            break;
        }
        if (i == 0)
            encodings << utilitiesEncodingsAfterUTF8(*bytes);
        reportError(
            QStringLiteral("Zolvan error: failed to read the MT940 string with stringEncoding: %1 The "
                           "error is: %2\n")
                .arg(encodingNumber(encoding))
                .arg(problem),
            context);
    }
    if (text.isNull())
        return QString();
    if (bankFolderNameOfDownloadedFile(file) != QLatin1String("RAIF"))
        return text;
    const QStringList list = accountFileList(file);
    if (list.size() >= 2 && QFileInfo(list.first()).fileName() != QFileInfo(file).fileName())
        return fixedMT940StringAtPath(text, file);
    return text;
}

QStringList MT940Utilities::accountFileList(const QString& path) const
{
    if (!keptPaths_.isEmpty())
        return keptPaths_;
    // The folder's statement files in the order of their names, which begin with their to-date: so the
    // item before a file is the account's previous statement.
    const QDir folder = QFileInfo(path).absoluteDir();
    QStringList paths;
    for (const QString& name : folder.entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
        if (isVisibleFileName(name))
            paths << folder.filePath(name);
    return paths;
}

QString MT940Utilities::fixedMT940StringAtPath(const QString& text, const QString& path)
{
    const QStringList list = accountFileList(path);
    if (list.size() < 2)
        return text;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    qsizetype index = -1;
    for (qsizetype i = 0; i < list.size() && index < 0; ++i)
        if (QFileInfo(list[i]).absoluteFilePath() == absolute)
            index = i;
    if (index == 0)
        return text;
    const QString previous = index < 0 ? list.last() : list[index - 1];
    const QDateTime previousDate = lastEntryDateInFile(previous);
    if (!previousDate.isValid())
        return text;

    // The correction knows one statement per file, as the bank sends them: with several, the header
    // before the first entry holds another statement's opening balance, and rewriting it merged the
    // statements into one that no longer adds up. Such a file is left as the bank sent it.
    if (text.count(QLatin1String(":60F:")) + text.count(QLatin1String(":60M:")) != 1)
        return text;
    const qsizetype firstEntry = text.indexOf(QLatin1String(":61:"));
    if (firstEntry <= 0)
        return text;
    qsizetype footerAt = text.indexOf(QLatin1String(":62F:"), firstEntry);
    if (footerAt < 0)
        footerAt = text.indexOf(QLatin1String(":62M:"), firstEntry);
    if (footerAt < 0)
        footerAt = text.size();
    const QString header = text.left(firstEntry);
    const QStringView entryPart = QStringView(text).mid(firstEntry, footerAt - firstEntry);
    const QStringView footer = QStringView(text).mid(footerAt);

    auto balance = openingBalanceInHeader(header);
    if (!balance)
        return text;
    std::optional<Decimal> newOpening;
    QDateTime newDate;
    QString retained;
    for (QStringView piece : entryPart.split(QStringView(u":61:"))) {
        if (piece.size() <= 10)
            continue;
        const auto amount = amountInStatement(piece);
        if (!amount)
            return text; // an entry we cannot read: leave the file as the bank sent it
        if (!newOpening) {
            const QDateTime date = dateInStatement(piece);
            // An unreadable date keeps the entry: dropping it could lose a booking.
            if (!date.isValid() || double(previousDate.secsTo(date)) / 86400.0 > -1.0) {
                newOpening = *balance;
                newDate = date.isValid() ? date : previousDate;
            }
        }
        if (newOpening) {
            retained += QLatin1String(":61:");
            retained += piece;
        }
        *balance = *balance + *amount;
    }
    if (!newOpening) {
        // Every entry was in the previous file: the statement keeps its date and opens at its end.
        const qsizetype tag = header.indexOf(QLatin1String(":60"));
        newOpening = *balance;
        newDate = tag >= 0 ? dateInStatement(QStringView(header).mid(tag + 6)) : previousDate;
    }
    QString result = updatedHeaderWithOldHeader(header, *newOpening, newDate);
    result += QLatin1Char('\n');
    result += retained;
    result += footer;
    return result;
}

// --- File lists
// ------------------------------------------------------------------------------------------------

bool MT940Utilities::unzipFilesInDirectoryAtPath(const QString& folder, bool* unzippedOne,
                                                 QStringList* failed)
{
    if (unzippedOne)
        *unzippedOne = false;
    bool allGood = true;
    const QDir dir(folder);
    for (const QString& name :
         dir.entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name)) {
        const QString path = dir.filePath(name);
        const QByteArray head = readHead(path);
        QString reason;
        bool done = true;
        if (isGzip(head)) {
            // The content replaces the archive under the name without ".gz" (the same name without one).
            const QString target = name.endsWith(QLatin1String(".gz"), Qt::CaseInsensitive)
                                       ? dir.filePath(name.chopped(3))
                                       : path;
            done = !target.isEmpty() && Archive::gunzipFile(path, target, &reason);
            if (done && target != path)
                done = QFile::remove(path);
        } else if (isZip(head)) {
            Archive::Limits limits;
            limits.maxMemberSize = maxStatementFileSize;
            limits.maxTotalSize = maxStatementFileSize;
            limits.maxMembers = 1000;
            QTemporaryDir work(dir.filePath(QStringLiteral(".unzip-XXXXXX")));
            const auto extracted = work.isValid()
                                       ? Archive::extractToNewFolder(path, work.path(), &reason, limits)
                                       : std::nullopt;
            done = extracted &&
                   Archive::moveContents(*extracted, folder, Archive::ExistingItems::Replace, &reason) &&
                   QFile::remove(path);
        } else {
            continue;
        }
        if (done) {
            if (unzippedOne)
                *unzippedOne = true;
            continue;
        }
        allGood = false;
        if (failed)
            *failed << path;
        reportError(QStringLiteral("Could not expand %1: %2").arg(path, reason),
                    "+[MT940Utilities unzipFilesInDirectoryAtPath:getUnzippedOne:]");
    }
    return allGood;
}

QStringList MT940Utilities::filteredFilesOfFiles(const QStringList& paths)
{
    QStringList kept;
    for (const QString& path : paths)
        if (!path.contains(QLatin1String("(null)")))
            kept << path;
    return kept;
}

namespace {

QStringList listedFiles(const QString& bank, const QString& folder, const char* context)
{
    // The account's folder and each folder on the way to it from the database's are real folders: behind
    // a link, the statements read, the archives expanded and deleted would be files outside the database.
    const QString database = QFileInfo(downloadsFolderPath()).path();
    const QString relative = QDir(database).relativeFilePath(folder);
    bool inside = !relative.isEmpty() && QDir::isRelativePath(relative);
    QString step = database;
    for (const QString& part : relative.split(QLatin1Char('/'))) {
        step += QLatin1Char('/') + part;
        const QFileInfo info(step);
        inside = inside && part != QLatin1String("..") && !info.isSymLink() && info.isDir();
    }
    if (!inside) {
        reportError(
            QStringLiteral("The folder %1 is a link or lies outside the database: its files are not read")
                .arg(folder),
            context);
        return {};
    }
    QStringList failed;
    if (bank != QLatin1String("PF")) {
        bool unzipped = false;
        if (!MT940Utilities::unzipFilesInDirectoryAtPath(folder, &unzipped, &failed))
            reportError(QStringLiteral("Some files at path %1 could not be unzipped").arg(folder), context);
    }
    const QDir dir(folder);
    QStringList paths;
    if (bank == QLatin1String("PF")) {
        for (const QString& sub :
             dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name))
            for (const QString& file : xmlFilesInFolder(dir.filePath(sub)))
                paths << dir.filePath(sub) + QLatin1Char('/') + file;
        for (const QString& name : dir.entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks))
            if (name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
                paths << dir.filePath(name);
        return paths;
    }
    // An archive that could not be expanded is left where it is but is no statement: it stays out of the
    // list, the other files stay in it.
    for (const QString& name : dir.entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks))
        if (isVisibleFileName(name) && !failed.contains(dir.filePath(name)))
            paths << dir.filePath(name);
    return paths;
}

} // namespace

QStringList MT940Utilities::unfixedMT940PathsForBankAccount(const QString& bank, const QString& account)
{
    static const char* const context = "-[MT940Utilities unfixedMT940PathsForBank:account:]";
    const QStringList accounts =
        DatabaseServicesProvider::current().myAccountsForBankConnectionForAnyRepresentation(account);
    if (accounts.isEmpty()) {
        reportError(
            QStringLiteral("myAccountsForBankConnectionForAnyRepresentation found no account for accounts %1")
                .arg(account),
            context);
        return {};
    }
    if (accounts.size() > 1) {
        reportError(QStringLiteral("myAccountsForBankConnectionForAnyRepresentation found %1 accounts %2 for "
                                   "account %3")
                        .arg(accounts.size())
                        .arg(accounts.join(QStringLiteral(", ")), account),
                    context);
        return {};
    }
    // The folder name is made safe by accountDownloadsFolderPath: an account can hold "/".
    const QString folder = accountDownloadsFolderPath(bank, accounts.first());
    if (folder.isNull()) {
        reportError(QStringLiteral("Path is nil"), context);
        return {};
    }
    return listedFiles(bank, folder, context);
}

QStringList MT940Utilities::fixedMT940PathsForBankAccount(const QString& bank, const QString& account)
{
    const QStringList accounts =
        DatabaseServicesProvider::current().myAccountsForBankConnectionForAnyRepresentation(account);
    QStringList paths = unfixedMT940PathsForBankAccount(bank, account);
    if (!paths.isEmpty())
        paths = postFinanceRenamedPaths(paths, accountDownloadsFolderPath(bank, accounts.first()));
    paths.sort();
    return paths;
}

QStringList MT940Utilities::abstractFilesPathsForBankAccount(const QString& bank, const QString& account)
{
    static const char* const context = "-[MT940Utilities abstractFilesPathsForBank:account:]";
    const QString iban =
        DatabaseServicesProvider::current().myIBANForAccountWithAnyRepresentation(account, QString());
    if (iban.isEmpty()) {
        reportError(QStringLiteral("myIBANForAccountWithAnyRepresentation found no account for accounts %1")
                        .arg(account),
                    context);
        return {};
    }
    const QString folder = accountDownloadsFolderPath(bank, iban);
    if (folder.isNull()) {
        reportError(QStringLiteral("Path is nil"), context);
        return {};
    }
    QStringList paths = listedFiles(bank, folder, context);
    if (bank == QLatin1String("PF"))
        paths = postFinanceRenamedPaths(paths, folder);
    paths.sort();
    return paths;
}

QStringList MT940Utilities::postFinanceRenamedPaths(const QStringList& paths, const QString& accountFolder)
{
    const QString base = QDir(accountFolder).absolutePath() + QLatin1Char('/');
    QStringList result;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (!info.absoluteFilePath().startsWith(base)) {
            result << path;
            continue;
        }
        const QString name = info.fileName();
        if (name.size() < 8)
            continue;
        bool number = false;
        const int stamp = name.left(8).toInt(&number);
        if (number && utilitiesAllDigits(QStringView(name).left(8)) && stamp >= 20000001 &&
            stamp <= 29999999) {
            result << path;
            continue;
        }
        const auto document = XmlDocument::parseFile(path);
        if (!document)
            continue;
        const QString created = document->firstText(QStringLiteral("//GrpHdr/CreDtTm"));
        QDateTime date = QDateTime::fromString(created.trimmed(), Qt::ISODateWithMs);
        if (!date.isValid())
            date = QDateTime::fromString(created.trimmed().left(10), QStringLiteral("yyyy-MM-dd"));
        if (!date.isValid()) {
            result << path;
            continue;
        }
        const QDate day = date.date();
        const QString renamed = info.dir().filePath(
            QString::asprintf("%04d%02d%02d-", day.year(), day.month(), day.day()) + name);
        result << (!QFileInfo::exists(renamed) && QFile::rename(path, renamed) ? renamed : path);
    }
    return result;
}

// --- Dates
// --------------------------------------------------------------------------------------------------------

QDateTime MT940Utilities::toDateInFileName(const QString& fileName)
{
    if (fileName.size() < 16 || !utilitiesAllDigits(QStringView(fileName).left(8)))
        return QDateTime();
    if (!QDate::fromString(fileName.left(8), QStringLiteral("yyyyMMdd")).isValid())
        return QDateTime();
    return dateFromYYYYMMDDString(fileName.left(8));
}

QDateTime MT940Utilities::fromDateInFileName(const QString& fileName)
{
    if (fileName.size() < 20 || !utilitiesAllDigits(QStringView(fileName).mid(8, 8)))
        return QDateTime();
    if (!QDate::fromString(fileName.mid(8, 8), QStringLiteral("yyyyMMdd")).isValid())
        return QDateTime();
    return dateFromYYYYMMDDString(fileName.mid(8, 8));
}

namespace {

// Statement dates repeat from entry to entry, and making a local date asks the time-zone database each
// time: a small memo per thread keeps large files fast. It holds results of the same inputs only.
QDateTime memoizedDate(qint64 key, const std::function<QDateTime()>& make)
{
    thread_local QHash<qint64, QDateTime> memo;
    const auto found = memo.constFind(key);
    if (found != memo.constEnd())
        return *found;
    if (memo.size() > 4096)
        memo.clear();
    const QDateTime date = make();
    memo.insert(key, date);
    return date;
}

// The same for dates made with a given moment as "now" (their time of day): the memo holds the dates of
// one moment, so that every thread reading a file gives its dates the same time.
QDateTime memoizedDateAt(qint64 key, const QDateTime& now, const std::function<QDateTime()>& make)
{
    thread_local QHash<qint64, QDateTime> memo;
    thread_local QDateTime memoNow;
    if (now != memoNow || now.timeSpec() != memoNow.timeSpec()) {
        memo.clear();
        memoNow = now;
    }
    const auto found = memo.constFind(key);
    if (found != memo.constEnd())
        return *found;
    if (memo.size() > 4096)
        memo.clear();
    const QDateTime date = make();
    memo.insert(key, date);
    return date;
}

} // namespace

QDateTime MT940Utilities::dateIn61DateString(QStringView text)
{
    if (text.size() < 6 || !utilitiesAllDigits(text.left(6)))
        return QDateTime();
    const int digits = utilitiesNumber(text.left(6));
    if (!QDate::isValid(currentCentury() + digits / 10000, digits / 100 % 100, digits % 100))
        return QDateTime();
    return memoizedDate(digits, [text] { return dateFromYYMMDDString(text.left(6).toString()); });
}

QDateTime MT940Utilities::dateIn61DateString(QStringView text, const QDateTime& now)
{
    if (text.size() < 6 || !utilitiesAllDigits(text.left(6)))
        return QDateTime();
    const int digits = utilitiesNumber(text.left(6));
    if (!QDate::isValid(currentCentury() + digits / 10000, digits / 100 % 100, digits % 100))
        return QDateTime();
    return memoizedDateAt(digits, now,
                          [text, &now] { return dateFromYYMMDDString(text.left(6).toString(), now); });
}

QDateTime MT940Utilities::bookingDateNearValueDate(QStringView monthDay, QStringView valueDate,
                                                   const QDateTime& now)
{
    if (monthDay.size() != 4 || valueDate.size() < 6 || !utilitiesAllDigits(monthDay) ||
        !utilitiesAllDigits(valueDate.left(6)))
        return entryDateNearValueDate(monthDay.toString(), valueDate.left(6).toString(), now);
    const qint64 key = -(qint64(utilitiesNumber(valueDate.left(6))) * 10000 + utilitiesNumber(monthDay)) - 1;
    return memoizedDateAt(key, now, [&] {
        return entryDateNearValueDate(monthDay.toString(), valueDate.left(6).toString(), now);
    });
}

QDateTime MT940Utilities::bookingDateNearValueDate(QStringView monthDay, QStringView valueDate)
{
    // Only digits make a key: other texts would share the key of their digits.
    if (monthDay.size() != 4 || valueDate.size() < 6 || !utilitiesAllDigits(monthDay) ||
        !utilitiesAllDigits(valueDate.left(6)))
        return entryDateNearValueDate(monthDay.toString(), valueDate.left(6).toString());
    const qint64 key = -(qint64(utilitiesNumber(valueDate.left(6))) * 10000 + utilitiesNumber(monthDay)) - 1;
    return memoizedDate(
        key, [&] { return entryDateNearValueDate(monthDay.toString(), valueDate.left(6).toString()); });
}

namespace {

QDateTime dateAfterTag(const QString& text, qsizetype tag, qsizetype offset)
{
    if (tag < 0 || text.size() < tag + offset + 6)
        return QDateTime();
    return MT940Utilities::dateIn61DateString(QStringView(text).mid(tag + offset, 6));
}

} // namespace

QDateTime MT940Utilities::firstEntryDateInFile(const QString& path)
{
    const QString text = stringToParseAtPath(path);
    return dateAfterTag(text, text.indexOf(QLatin1String(":61:")), 4);
}

QDateTime MT940Utilities::lastEntryDateInFile(const QString& path)
{
    const QString text = stringToParseAtPath(path);
    return dateAfterTag(text, text.lastIndexOf(QLatin1String(":61:")), 4);
}

QDateTime MT940Utilities::balanceDateInFile(const QString& path, bool isOpening)
{
    const QString text = stringToParseAtPath(path);
    return dateAfterTag(text, text.indexOf(isOpening ? QLatin1String(":60") : QLatin1String(":62")), 6);
}

int MT940Utilities::currentCentury()
{
    static const int century = [] {
        const int year = QDate::currentDate().year();
        return year - year % 100;
    }();
    return century;
}

// --- Balances and amounts
// ----------------------------------------------------------------------------------------

std::optional<Decimal> MT940Utilities::mt940Amount(QStringView text)
{
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma <= 0 || comma > 24 || text.size() - comma - 1 > 2)
        return std::nullopt;
    const QStringView whole = text.left(comma);
    const QStringView cents = text.mid(comma + 1);
    if (!utilitiesAllDigits(whole) || (!cents.isEmpty() && !utilitiesAllDigits(cents)))
        return std::nullopt;
    Decimal::Mantissa mantissa = 0;
    for (QChar c : whole)
        mantissa = mantissa * 10 + Decimal::Mantissa(c.unicode() - '0');
    for (qsizetype i = 0; i < 2; ++i)
        mantissa = mantissa * 10 + Decimal::Mantissa(i < cents.size() ? cents[i].unicode() - '0' : 0);
    return Decimal::fromParts(mantissa, -2, false);
}

std::optional<Decimal> MT940Utilities::openingBalanceInHeader(QStringView text)
{
    const qsizetype tag = text.indexOf(QLatin1String(":60"));
    if (tag < 0)
        return std::nullopt;
    return balanceAt(text, tag + 5, tag + 15);
}

std::optional<Decimal> MT940Utilities::closingBalanceInFooter(QStringView text)
{
    return balanceAt(text, 5, 15);
}

std::optional<Decimal> MT940Utilities::openingBalanceInFile(const QString& path)
{
    return openingBalanceInHeader(stringToParseAtPath(path));
}

std::optional<Decimal> MT940Utilities::closingBalanceInFile(const QString& path)
{
    return closingBalanceInFooter(stringToParseAtPath(path));
}

std::optional<Decimal> MT940Utilities::amountInStatement(QStringView text)
{
    // The mark follows the booking date (MMDD) when there is one, else the value date directly.
    const QStringView bookingDate = text.mid(6, 4);
    const bool blankBookingDate = bookingDate.size() == 4 && bookingDate.trimmed().isEmpty();
    const qsizetype markAt =
        text.size() > 10 && (utilitiesAllDigits(bookingDate) || blankBookingDate) ? 10 : 6;
    if (text.size() <= markAt + 1)
        return std::nullopt;
    bool debit = false;
    qsizetype amountAt = markAt + 1;
    if (text.mid(markAt, 2) == QLatin1String("RC") || text.mid(markAt, 2) == QLatin1String("RD")) {
        debit = text[markAt + 1] == QLatin1Char('C');
        amountAt = markAt + 2;
    } else {
        debit = text[markAt] == QLatin1Char('D');
    }
    const qsizetype comma = text.indexOf(QLatin1Char(','), amountAt);
    if (comma < 0)
        return std::nullopt;
    // A third letter (the currency's code letter) may stand before the amount.
    if (amountAt < comma && text[amountAt].isLetter())
        ++amountAt;
    qsizetype end = comma + 1;
    while (end < text.size() && end < comma + 3 && text[end].isDigit())
        ++end;
    auto amount = mt940Amount(text.mid(amountAt, end - amountAt));
    if (!amount)
        return std::nullopt;
    return debit ? amount->negated() : *amount;
}

QString MT940Utilities::currencyInHeader(QStringView text)
{
    const qsizetype tag = text.indexOf(QLatin1String(":60"));
    if (tag < 0 || text.size() < tag + 15)
        return QString();
    return text.mid(tag + 12, 3).toString();
}

QString MT940Utilities::mt940AmountWithAmountDateCurrency(const Decimal& amount, const QDateTime& date,
                                                          const QString& currency)
{
    const Decimal rounded = amount.rounded(2, Decimal::RoundingMode::Plain).value_or(amount);
    const bool negative = rounded.isNegative();
    const QString digits = (negative ? rounded.negated() : rounded).toString(2, Decimal::RoundingMode::Plain);
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    const QString whole = digits.left(point).rightJustified(12, QLatin1Char('0'));
    return (negative ? QStringLiteral("D") : QStringLiteral("C")) + sixDigitDate(date) + currency + whole +
           QLatin1Char(',') + digits.mid(point + 1) + QLatin1Char(' ');
}

QString MT940Utilities::updatedHeaderWithOldHeader(const QString& header, const Decimal& balance,
                                                   const QDateTime& date)
{
    qsizetype tag = header.indexOf(QLatin1String(":60F:"));
    if (tag < 0)
        tag = header.indexOf(QLatin1String(":60M:"));
    if (tag < 0)
        return header;
    return header.left(tag + 5) + mt940AmountWithAmountDateCurrency(balance, date, currencyInHeader(header));
}

QString MT940Utilities::updatedFooterWithOldFooter(const QString& footer, const Decimal& balance)
{
    if (footer.size() < 15)
        return footer;
    const QString rest = mt940AmountWithAmountDateCurrency(balance, QDateTime(), footer.mid(12, 3));
    // Mark, the footer's own date and currency, then the amount.
    return footer.left(5) + rest.left(1) + footer.mid(6, 6) + footer.mid(12, 3) + rest.mid(10);
}
