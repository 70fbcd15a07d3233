/*
 * Opens xBase tables read-only, works out their layout and turns the fields of a record into text.
 * dbfOpenTable settles the header, fields, record count and memo kind once; afterwards
 * dbfReadRecord loads one record at a time into table->record, and dbfFieldString reads from that
 * buffer. Results are views into either that buffer or table->text, so a later read or conversion
 * on the same table can overwrite them. Contradictions that still allow reading are kept as a
 * damage message, while a header that makes no sense fails the opening.
 */
#include "paymentfiles/import/xbase/DbfTable.h"

#include "paymentfiles/import/xbase/DbfTableData.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace xbase {

namespace {

constexpr unsigned char kAcceptedVersions[] = {0x02, 0x03, 0x04, 0x30, 0x31, 0x32, 0x42, 0x43, 0x62, 0x63, 0x82,
                                               0x83, 0x8A, 0x8B, 0x8C, 0xCA, 0xCB, 0xE5, 0xF4, 0xF5, 0xFA, 0xFB};
constexpr char kKnownTypes[] = "CNFDLMTGYBI0@+OVQW";

// A version outside the list does not stop the opening; dbfOpenTable gives such a table a
// substitute version once its fields are known.
bool isAcceptedVersion(unsigned char version)
{
    return std::find(std::begin(kAcceptedVersions), std::end(kAcceptedVersions), version)
           != std::end(kAcceptedVersions);
}

// A type byte of zero counts as known, which matters where dbfOpenTable weighs unknown types
// against known ones.
bool isKnownType(char type)
{
    return type == 0 || std::strchr(kKnownTypes, type) != nullptr;
}

void fail(std::string* error, const std::string& reason)
{
    if (error)
        *error = reason;
}

// Changes only A to Z, independent of the locale, so other bytes of a name must match exactly.
char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool isLeap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The digits of a fixed-width number; -1 when any character is not a digit.
int digitsValue(const unsigned char* p, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return -1;
        // There is no overflow check; the callers here pass at most four digits.
        value = value * 10 + (p[i] - '0');
    }
    return value;
}

// Also catches the -1 that digitsValue gives for text that is not a number, since year, month and
// day are each tested from below. Year 0 is accepted.
bool validDate(int year, int month, int day)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 0 || year >= 10000 || month < 1 || month > 12 || day < 1)
        return false;
    const int length = kDays[month - 1] + (month == 2 && isLeap(year) ? 1 : 0);
    return day <= length;
}

// Julian day number to a proleptic Gregorian date (Fliegel and Van Flandern).
void civilFromJulianDay(std::int64_t jd, int& year, int& month, int& day)
{
    // Relies on integer division throughout, so terms must not be rearranged. Day 2451545 gives n
    // = 68, then i = 99 and j = 11, and ends as 2000-01-01.
    std::int64_t l = jd + 68569;
    const std::int64_t n = 4 * l / 146097;
    l = l - (146097 * n + 3) / 4;
    const std::int64_t i = 4000 * (l + 1) / 1461001;
    l = l - 1461 * i / 4 + 31;
    const std::int64_t j = 80 * l / 2447;
    day = int(l - 2447 * j / 80);
    l = j / 11;
    month = int(j + 2 - 12 * l);
    year = int(100 * (n - 49) + i + l);
}

std::string replaceExtension(const std::string& path, const std::string& extension)
{
    // A dot before the last slash belongs to a directory: "data.d/table" has no extension and
    // simply gets the new one appended.
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + extension;
    return path.substr(0, dot) + extension;
}

std::string extensionOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return path.substr(dot + 1);
}

// The memo file beside the table: the extension in the table's own case first, then lower, then upper
// case, so that "memotest.dbf" finds "memotest.FPT".
std::string memoPathFor(const std::string& tablePath, const std::string& lowerExtension)
{
    std::string upper = lowerExtension;
    for (char& c : upper)
        c = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    const std::string own = extensionOf(tablePath);
    // Only an extension without small letters counts as upper case: "A.DBF" looks for "A.DBT"
    // first, while "A.Dbf" and a name without extension start with the lower-case form.
    const bool ownUpper = !own.empty() && std::all_of(own.begin(), own.end(), [](char c) {
        return !(c >= 'a' && c <= 'z');
    });
    const std::string first = replaceExtension(tablePath, ownUpper ? upper : lowerExtension);
    const std::string second = replaceExtension(tablePath, ownUpper ? lowerExtension : upper);
    std::error_code ignored;
    if (std::filesystem::exists(first, ignored))
        return first;
    if (std::filesystem::exists(second, ignored))
        return second;
    // With neither file there, the first name stands; dbfPackTable creates a rebuilt memo file
    // under it.
    return first;
}

void settleMemoKind(DbfTable& table)
{
    // Needs the final version and path, so dbfOpenTable calls it last. level7 is tested first and
    // outranks the version byte; versions not named here fall to dBASE III with ".dbt".
    const unsigned char version = table.version();
    std::string extension = ".dbt";
    const std::string own = extensionOf(table.path);
    const bool isDbc = own.size() == 3 && asciiLower(own[0]) == 'd' && asciiLower(own[1]) == 'b'
                       && asciiLower(own[2]) == 'c';
    if (table.level7 || version == 0x8C) {
        table.memoKind = DbfMemoKind::Level7;
    } else if (version == 0x04 || version == 0x8B) {
        table.memoKind = DbfMemoKind::DBase4;
    } else if (version == 0x30 || version == 0x31 || version == 0x32) {
        table.memoKind = DbfMemoKind::VisualFoxPro;
        extension = isDbc ? ".dct" : ".fpt";
    } else if (version == 0xE5) {
        table.memoKind = DbfMemoKind::SIx;
        extension = ".smt";
    } else if (version == 0xF5) {
        table.memoKind = DbfMemoKind::FoxPro;
        extension = isDbc ? ".dct" : ".fpt";
    } else {
        table.memoKind = DbfMemoKind::DBase3;
    }
    table.memoPath = memoPathFor(table.path, extension);
}

struct DriverCodePage
{
    std::uint8_t driver;
    std::uint16_t codePage;
};

// Language-driver bytes of the xBase families and the code pages they stand for.
constexpr DriverCodePage kDriverCodePages[] = {
    {0x01, 437},  {0x02, 850},  {0x03, 1252}, {0x04, 10000}, {0x08, 865},  {0x09, 437},  {0x0A, 850},
    {0x0B, 437},  {0x0D, 437},  {0x0E, 850},  {0x0F, 437},   {0x10, 850},  {0x11, 437},  {0x12, 850},
    {0x14, 850},  {0x15, 437},  {0x16, 850},  {0x17, 865},   {0x18, 437},  {0x19, 437},  {0x1A, 850},
    {0x1B, 437},  {0x1D, 850},  {0x1F, 852},  {0x22, 852},   {0x23, 852},  {0x24, 860},  {0x25, 850},
    {0x26, 866},  {0x37, 850},  {0x40, 852},  {0x57, 1252},  {0x58, 1252}, {0x59, 1252}, {0x64, 852},
    {0x65, 866},  {0x66, 865},  {0x67, 861},  {0x6A, 737},   {0x6B, 857},  {0x7D, 1255}, {0x7E, 1256},
    {0x96, 10007}, {0x97, 10029}, {0x98, 10006}, {0xC8, 1250}, {0xC9, 1251}, {0xCA, 1254}, {0xCB, 1253},
};

// Stands for a date or time that is not valid. The view lasts until table.text is next changed.
std::string_view blanks(DbfTable& table, std::size_t count)
{
    table.text.assign(count, ' ');
    return table.text;
}

// The format must take a width, a precision and a double, in that order. The result lives in
// table.text.
std::string_view printed(DbfTable& table, const char* format, int width, int precision, double value)
{
    char buffer[512];
    int written = std::snprintf(buffer, sizeof buffer, format, width, precision, value);
    if (written < 0)
        written = 0;
    // Large values with many decimals outgrow the buffer: 1e308 with 255 decimals needs 309 + 1 +
    // 255 characters. The second pass has room for the terminating zero, which is cut off again
    // afterwards.
    if (written >= int(sizeof buffer)) {
        table.text.resize(std::size_t(written) + 1);
        std::snprintf(table.text.data(), table.text.size(), format, width, precision, value);
        table.text.resize(std::size_t(written));
        return table.text;
    }
    table.text.assign(buffer, std::size_t(written));
    return table.text;
}

std::int32_t integerField(const DbfTable& table, const unsigned char* p)
{
    // Level 7 stores integers big-endian with the sign bit flipped, so that bytes sort like numbers.
    if (table.level7)
        return std::int32_t(dbfReadBE32(p) ^ 0x80000000u);
    // Four bytes must be there; dbfFieldString checks the length. In the Level 7 form above, 80 00
    // 00 05 is 5 and 7F FF FF FF is -1.
    return std::int32_t(dbfReadLE32(p));
}

// The common case without binary floating point: blanks, a sign, at most 18 digits with one point. The text
// is rounded (half away from zero) to the field's decimals exactly, as a decimal; false for anything else.
bool plainNumberText(DbfTable& table, const DbfField& field, const unsigned char* p)
{
    static constexpr std::uint64_t kPowers[] = {1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull,
                                                10000000ull, 100000000ull, 1000000000ull, 10000000000ull,
                                                100000000000ull, 1000000000000ull, 10000000000000ull,
                                                100000000000000ull, 1000000000000000ull, 10000000000000000ull,
                                                100000000000000000ull, 1000000000000000000ull};
    // Works on an integer mantissa and a count of decimals: "12.5" becomes 125 with one decimal. A
    // field of blanks passes too and reads as zero.
    const std::uint32_t length = field.length;
    std::uint32_t i = 0;
    while (i < length && p[i] == ' ')
        ++i;
    bool negative = false;
    if (i < length && (p[i] == '-' || p[i] == '+'))
        negative = p[i++] == '-';
    std::uint64_t mantissa = 0;
    int digits = 0, fraction = 0;
    bool point = false;
    for (; i < length; ++i) {
        const unsigned char c = p[i];
        if (c >= '0' && c <= '9') {
            // Eighteen digits fit 64 bits with room to spare and keep each index into kPowers in
            // range. Leading zeros count as digits as well.
            if (++digits > 18)
                return false;
            mantissa = mantissa * 10 + (c - '0');
            fraction += point ? 1 : 0;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    // Only blanks or zero bytes may follow the number. Anything else, such as an exponent, leaves
    // i short of the length and sends the field to strtod in numberText.
    while (i < length && (p[i] == ' ' || p[i] == 0))
        ++i;
    const int decimals = field.decimals;
    if (i != length || decimals > 18)
        return false;
    if (fraction > decimals) {
        const std::uint64_t divisor = kPowers[fraction - decimals];
        // "1.25" with one decimal: mantissa 125, divisor 10, quotient 12, remainder 5, which
        // reaches (10 + 1) / 2 = 5, so the result is 13, or "1.3".
        mantissa = mantissa / divisor + (mantissa % divisor >= (divisor + 1) / 2 ? 1 : 0);
    } else if (fraction < decimals) {
        // Padding with zeros must also stay within 18 digits, or the multiplication below could
        // overflow.
        if (digits + (decimals - fraction) > 18)
            return false;
        mantissa *= kPowers[decimals - fraction];
    }
    char buffer[48];
    char* end = buffer + sizeof buffer;
    char* cursor = end;
    // Written from the right end: for 13 with one decimal first "3", then the point, then "1". The
    // loop after it runs at least once, so there is a digit before the point.
    for (int d = 0; d < decimals; ++d) {
        *--cursor = char('0' + mantissa % 10);
        mantissa /= 10;
    }
    if (decimals > 0)
        *--cursor = '.';
    do {
        *--cursor = char('0' + mantissa % 10);
        mantissa /= 10;
    } while (mantissa != 0);
    // A value that rounds to nothing loses its sign: "-0.004" with two decimals becomes "0.00".
    const bool zero = std::all_of(cursor, end, [](char c) { return c == '0' || c == '.'; });
    if (negative && !zero)
        *--cursor = '-';
    const std::size_t size = std::size_t(end - cursor);
    // Padded on the left to the width of the field; a longer result is kept whole rather than cut.
    const std::size_t width = std::max<std::size_t>(size, length);
    table.text.assign(width - size, ' ');
    table.text.append(cursor, size);
    return true;
}

std::string_view numberText(DbfTable& table, const DbfField& field, const unsigned char* p)
{
    if (plainNumberText(table, field, p)) {
        std::string_view text = table.text;
        if (field.decimals != 0 && field.length - field.decimals == 1 && !text.empty())
            text.remove_prefix(1);
        return text;
    }
    // The field has no terminating zero in the record, so strtod gets a copy that has one.
    char digits[512];
    const std::size_t count = std::min<std::size_t>(field.length, sizeof digits - 1);
    std::memcpy(digits, p, count);
    digits[count] = 0;
    // strtod stops at the first character it cannot use, so text without a number gives 0.
    // Infinite results and NaN are shown as 0 too.
    const double value = std::strtod(digits, nullptr);
    std::string_view text = printed(table, "%*.*f", int(field.length), field.decimals,
                                    std::isfinite(value) ? value : 0.0);
    if (field.decimals != 0 && field.length - field.decimals == 1 && !text.empty())
        text.remove_prefix(1);
    return text;
}

std::string_view currencyText(DbfTable& table, const unsigned char* p)
{
    // Eight bytes, low byte first, hold the amount in ten-thousandths: 12345 is shown as 1.2345.
    std::int64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = std::int64_t((std::uint64_t(value) << 8) | p[i]);
    const bool negative = value < 0;
    // Negated as an unsigned number, because the lowest 64-bit value has no positive counterpart
    // in the signed type.
    const std::uint64_t magnitude = negative ? std::uint64_t(0) - std::uint64_t(value) : std::uint64_t(value);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s%llu.%04llu", negative ? "-" : "",
                  static_cast<unsigned long long>(magnitude / 10000),
                  static_cast<unsigned long long>(magnitude % 10000));
    char aligned[64];
    std::snprintf(aligned, sizeof aligned, "%24s", buffer);
    table.text.assign(aligned);
    return table.text;
}

std::string_view dateTimeText(DbfTable& table, const DbfField& field, const unsigned char* p)
{
    if (field.length == 8) {
        // Binary: a Julian day number and milliseconds since midnight, shown as yyyyMMddhhmmss.
        const std::uint32_t day = dbfReadLE32(p);
        const std::uint32_t millis = dbfReadLE32(p + 4);
        // The bounds are the first day of year 0 and the last of year 9999, so the year always
        // fits four digits; the milliseconds must lie within one day.
        if (day < 1721060u || day > 5373484u || millis >= 86400000u)
            return blanks(table, 14);
        int year = 0, month = 0, dayOfMonth = 0;
        civilFromJulianDay(day, year, month, dayOfMonth);
        // Fractions of a second are dropped: 45296789 milliseconds give 45296 seconds, or
        // 12:34:56.
        const std::uint32_t seconds = millis / 1000;
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%04d%02d%02d%02u%02u%02u", year, month, dayOfMonth, seconds / 3600,
                      seconds / 60 % 60, seconds % 60);
        table.text.assign(buffer);
        return table.text;
    }
    // The other form is text and needs 14 digits. This test comes before any of them is read, so
    // that a short field is not overrun.
    if (field.length < 14)
        return blanks(table, 14);
    const int hour = digitsValue(p + 8, 2), minute = digitsValue(p + 10, 2), second = digitsValue(p + 12, 2);
    if (!validDate(digitsValue(p, 4), digitsValue(p + 4, 2), digitsValue(p + 6, 2)) || hour < 0 || hour >= 24
        || minute < 0 || minute >= 60 || second < 0 || second >= 60)
        return blanks(table, 14);
    // Points straight into the record and covers the whole field, even beyond the 14 digits.
    return {reinterpret_cast<const char*>(p), field.length};
}

double bigEndianOrderedDouble(const unsigned char* p)
{
    // The stored form sorts bytewise like the numbers: positive values have the sign bit set,
    // negative ones have all bits inverted. So BF F0 followed by zeros is 1.0, and 40 0F followed
    // by FF bytes is -1.0.
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits = (bits << 8) | p[i];
    if (bits & (std::uint64_t(1) << 63))
        bits &= ~(std::uint64_t(1) << 63);
    else
        bits = ~bits;
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double littleEndianDouble(const unsigned char* p)
{
    // Put together by shifting, so the host's byte order and the alignment of p do not matter.
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | p[i];
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool readAll(std::FILE* file, void* buffer, std::size_t size)
{
    return std::fread(buffer, 1, size, file) == size;
}

} // namespace

std::uint32_t dbfReadLE32(const unsigned char* p)
{
    // Each byte is widened before shifting; as a plain int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::uint32_t dbfReadBE32(const unsigned char* p)
{
    return std::uint32_t(p[3]) | std::uint32_t(p[2]) << 8 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[0]) << 24;
}

std::uint16_t dbfReadLE16(const unsigned char* p)
{
    return std::uint16_t(p[0] | p[1] << 8);
}

std::uint16_t dbfReadBE16(const unsigned char* p)
{
    return std::uint16_t(p[1] | p[0] << 8);
}

// The caller owns the stream and closes it. Both `reason` and `size` may be null, and `size` is
// written only on success.
std::FILE* dbfOpenRegularFile(const std::string& path, std::string* reason, std::uint64_t* size)
{
    // Opened without waiting and looked at before anything is read: a FIFO would block the open itself.
    int fd = -1;
    do
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (reason)
            *reason = std::strerror(errno);
        return nullptr;
    }
    struct stat info = {};
    // Asks the open descriptor rather than the path, so the file checked is the very one that will
    // be read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (reason)
            *reason = "not a regular file";
        ::close(fd);
        return nullptr;
    }
    // Reads of a regular file never wait; the flag goes so that the stream behaves as usual.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // From here the stream owns the descriptor. If fdopen fails it does not, and the descriptor
    // has to be closed by hand.
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        if (reason)
            *reason = std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    if (size)
        *size = std::uint64_t(info.st_size);
    return file;
}

bool dbfIsMemoField(const DbfField& field)
{
    // 'B' has two meanings: with 10 bytes it refers to a memo, while with 8 bytes dbfFieldString
    // reads it as a double.
    return field.type == 'M' || field.type == 'G' || field.type == 'W' || (field.type == 'B' && field.length == 10);
}

// Also called by dbfPackTable for memos without text, so the memo fill must be one that
// dbfMemoBlockNumber reads as block 0: blanks and zero bytes both are.
void dbfFillEmptyField(const DbfTable& table, const DbfField& field, unsigned char* bytes)
{
    unsigned char fill = 0;
    switch (field.type) {
    case 'C': case 'D': case 'F': case 'L': case 'N': case 'V':
        fill = ' ';
        break;
    case 'T': case '@':
        // Fourteen bytes mean digits as text and are blanked; other lengths are taken as binary.
        fill = field.length == 14 ? ' ' : 0;
        break;
    case 'B':
        fill = (field.length == 4 || field.length == 8) ? 0 : ' ';
        break;
    case 'M': case 'G':
        // Version 0xE5 keeps binary numbers even in fields of 10 bytes, so blanks there would read
        // as a huge block number.
        fill = (field.length == 10 && table.version() != 0xE5) ? ' ' : 0;
        break;
    default:
        fill = 0;
    }
    std::memset(bytes, fill, field.length);
}

int dbfCodePageForLanguageDriver(std::uint8_t driver)
{
    for (const auto& entry : kDriverCodePages)
        if (entry.driver == driver)
            return entry.codePage;
    // Zero stands for a driver byte that is not in the list.
    return 0;
}

// The caller owns the result and gives it to dbfCloseTable. Null means failure, with the cause in
// `error` if that is not null.
DbfTable* dbfOpenTable(const std::string& path, std::string* error)
{
    auto table = std::make_unique<DbfTable>();
    // Read-only: the tables belong to another program, and reading must never change them.
    std::string reason;
    table->file = dbfOpenRegularFile(path, &reason, &table->fileSize);
    if (!table->file) {
        fail(error, "The table " + path + " cannot be opened: " + reason + ".");
        return nullptr;
    }
    // The buffer has to be set before the first read from the stream.
    std::setvbuf(table->file, nullptr, _IOFBF, 1 << 16);
    // Hands the table to dbfCloseTable, so that the stream is closed along with it.
    auto closeAndFail = [&](const std::string& reason) -> DbfTable* {
        dbfCloseTable(table.release());
        fail(error, reason);
        return nullptr;
    };

    unsigned char probe[128];
    const std::size_t probed = std::fread(probe, 1, sizeof probe, table->file);
    // In the layout with a 32-byte header and 32-byte descriptors, byte 64 starts the second
    // field's name or is the end mark 0x0D. A zero there therefore points to the Level 7 layout
    // with its 48-byte descriptors.
    table->level7 = probed == sizeof probe && probe[64] == 0;
    table->headerSize = table->level7 ? 68 : 32;
    table->descriptorSize = table->level7 ? 48 : 32;
    if (probed < table->headerSize)
        return closeAndFail("The table " + path + " is shorter than its header.");
    table->header.assign(probe, probe + table->headerSize);
    table->headerLength = dbfReadLE16(&table->header[8]);
    const std::uint32_t headerRecordLength = dbfReadLE16(&table->header[10]);
    // Strictly more than one descriptor is needed, since the end mark takes a byte too.
    if (table->headerSize + table->descriptorSize >= table->headerLength)
        return closeAndFail("The table " + path + " has no room for a field description.");
    // The body size computed further down is fileSize minus headerLength and would wrap around
    // without this test.
    if (table->headerLength > table->fileSize)
        return closeAndFail("The table " + path + " is damaged: its header takes " + std::to_string(table->headerLength)
                            + " bytes, but the file ends after " + std::to_string(table->fileSize) + ".");
    // Judged on the version byte as the file has it, and acted on only when the fields have shown
    // whether there are memos.
    const bool acceptedVersion = isAcceptedVersion(table->version());
    table->path = path;
    table->codePage = dbfCodePageForLanguageDriver(table->header[29]);

    // The whole descriptor block at once.
    const std::size_t blockSize = std::size_t(table->descriptorSize) * kDbfMaxFieldCount;
    std::vector<unsigned char> block(blockSize);
    if (std::fseek(table->file, long(table->headerSize), SEEK_SET) != 0)
        return closeAndFail("The table " + path + " cannot be read.");
    // Fewer bytes than asked for are normal in a small file; `got` limits how far the descriptors
    // are read.
    const std::size_t got = std::fread(block.data(), 1, blockSize, table->file);
    if (got == 0)
        return closeAndFail("The table " + path + " has no field descriptions.");

    // Stops at the end of the bytes read, at the end of the header or at the mark 0x0D, whichever
    // comes first. Both passes go through it and so see the same fields.
    auto descriptors = [&](auto&& each) {
        for (std::size_t i = 0; i < kDbfMaxFieldCount; ++i) {
            const std::size_t start = i * table->descriptorSize;
            if (start + table->descriptorSize > got
                || table->headerSize + start + table->descriptorSize > table->headerLength
                || block[start] == 0x0D)
                break;
            each(&block[start]);
        }
    };
    const std::size_t lengthByte = table->level7 ? 33 : 16;
    const std::size_t decimalByte = table->level7 ? 34 : 17;
    const std::size_t typeByte = table->level7 ? 32 : 11;

    // Character fields take 16 bits of length unless only their length bytes add up to the record length.
    std::uint64_t sumShort = 1, sumLong = 1;
    // Both sums start at 1 for the deletion mark. A character field with length byte 44 and
    // decimal byte 1 adds 44 to the short sum and 44 + 256 = 300 to the long one.
    descriptors([&](const unsigned char* d) {
        sumShort += d[lengthByte];
        sumLong += d[typeByte] == 'C' ? std::uint64_t(d[lengthByte]) + 256u * d[decimalByte] : d[lengthByte];
    });
    table->shortCharacterLengths = sumShort == headerRecordLength && sumLong != headerRecordLength;

    int known = 0, unknown = 0;
    // Byte 0 of a record is the deletion mark, so the first field starts at 1. After the last
    // field this is the record length.
    std::uint64_t offset = 1;
    descriptors([&](const unsigned char* d) {
        DbfField field;
        const std::size_t nameLength = table->level7 ? 32 : 10;
        std::size_t n = 0;
        while (n < nameLength && d[n] != 0)
            ++n;
        field.name.assign(reinterpret_cast<const char*>(d), n);
        field.type = char(d[typeByte]);
        field.decimals = d[decimalByte];
        field.length = d[lengthByte];
        if (field.type == 'C') {
            if (table->shortCharacterLengths)
                field.decimals = 0;
            else
                field.length += 256u * d[decimalByte];
        }
        // Limited so that the value fits 32 bits; a table that gets this far is turned down right
        // after the loop.
        field.offset = std::uint32_t(std::min<std::uint64_t>(offset, kDbfMaxRecordLength + 1));
        offset += field.length;
        (isKnownType(field.type) ? known : unknown) += 1;
        if (table->firstMemoField < 0 && dbfIsMemoField(field))
            table->firstMemoField = int(table->fields.size());
        table->fields.push_back(std::move(field));
    });
    if (offset > kDbfMaxRecordLength)
        return closeAndFail("The table " + path + " has records of " + std::to_string(offset)
                            + " bytes, more than this reader takes.");
    if (unknown > known)
        return closeAndFail("The table " + path + " has more fields of unknown types than of known ones.");
    // Records of nothing but the deletion mark would turn every byte after the header into a record.
    if (offset <= 1)
        return closeAndFail("The table " + path + " is damaged: its records hold no field.");
    // The sum of the field lengths wins over the length in the header, and the header in memory is
    // corrected to match, because packing writes it out.
    table->recordLength = std::uint32_t(offset);
    table->header[10] = std::uint8_t(offset & 0xFF);
    table->header[11] = std::uint8_t((offset >> 8) & 0xFF);
    if (!acceptedVersion)
        table->header[0] = table->firstMemoField >= 0 ? 0xF5 : 0x03;

    // A blank record stands in until the first dbfReadRecord, so the fields can already be asked
    // for.
    table->record.assign(table->recordLength, 0);
    table->record[0] = ' ';
    for (const auto& field : table->fields)
        dbfFillEmptyField(*table, field, &table->record[field.offset]);

    // The records there whole count; what the header promises beyond them is told as damage.
    const std::uint32_t headerCount = dbfReadLE32(&table->header[4]);
    const std::uint64_t body = table->fileSize - table->headerLength;
    // Counts what the file really holds: a body of 1050 bytes with records of 100 gives 10 records
    // and a rest of 50.
    table->recordCount = std::uint32_t(std::min<std::uint64_t>(body / table->recordLength,
                                                                std::numeric_limits<std::uint32_t>::max()));
    const std::uint64_t rest = body - std::uint64_t(table->recordCount) * table->recordLength;
    bool cut = false;
    if (rest > 0 && table->recordCount < std::numeric_limits<std::uint32_t>::max()) {
        // A trailing end-of-file byte (or several) is no record; anything else is the start of a cut one.
        std::vector<unsigned char> tail(static_cast<std::size_t>(rest));
        const std::uint64_t at = table->headerLength + std::uint64_t(table->recordCount) * table->recordLength;
        cut = std::fseek(table->file, long(at), SEEK_SET) != 0 || !readAll(table->file, tail.data(), tail.size())
              || std::any_of(tail.begin(), tail.end(), [](unsigned char c) { return c != 0x1A; });
    }
    // If the header counts 10 records, 7 are whole and the next is cut, records 8 to 10 are
    // reported missing. If the header counts only 7, just record 8 is. A non-empty message also
    // makes dbfPackTable refuse the table.
    if (cut || headerCount > table->recordCount) {
        const std::uint64_t first = std::uint64_t(table->recordCount) + 1;
        const std::uint64_t last = std::max<std::uint64_t>(headerCount, table->recordCount + (cut ? 1u : 0u));
        table->damage = "The table " + path + " is damaged: "
                        + (headerCount > table->recordCount
                               ? "its header counts " + std::to_string(headerCount) + " records, but only "
                                     + std::to_string(table->recordCount) + " are there whole"
                               : std::to_string(table->recordCount) + " records are there whole")
                        + "; " + (first == last ? "record " + std::to_string(first) + " is missing"
                                                : "records " + std::to_string(first) + " to " + std::to_string(last)
                                                      + " are missing")
                        + (cut ? " (record " + std::to_string(first) + " is cut after " + std::to_string(rest)
                                     + " of its " + std::to_string(table->recordLength) + " bytes)"
                               : std::string())
                        + ".";
    }
    // From here the header in memory agrees with recordCount; the count the file gave survives
    // only in the damage message.
    for (int i = 0; i < 4; ++i)
        table->header[4 + i] = std::uint8_t((table->recordCount >> (8 * i)) & 0xFF);
    settleMemoKind(*table);
    return table.release();
}

// Takes null, and closes the memo stream too if one was opened. Views and field pointers obtained
// from the table end with it.
void dbfCloseTable(DbfTable* table)
{
    if (!table)
        return;
    if (table->file)
        std::fclose(table->file);
    if (table->memoFile)
        std::fclose(table->memoFile);
    delete table;
}

std::uint32_t dbfRecordCount(const DbfTable* table)
{
    return table ? table->recordCount : 0;
}

const std::string& dbfDamage(const DbfTable* table)
{
    // A lasting empty string, because the function returns a reference.
    static const std::string none;
    return table ? table->damage : none;
}

bool dbfReadRecord(DbfTable* table, std::uint32_t n)
{
    if (!table || n >= table->recordCount)
        return false;
    // Computed in 64 bits, since record number times record length can exceed 32.
    const std::uint64_t position = std::uint64_t(table->headerLength) + std::uint64_t(n) * table->recordLength;
    // Reading on from the last record needs no seek, which would throw away the stream's buffer.
    if (position != table->filePosition) {
        // Forgotten before the seek, so that a failed one cannot leave a position that no longer
        // holds.
        table->filePosition = std::uint64_t(-1);
        if (std::fseek(table->file, long(position), SEEK_SET) != 0)
            return false;
    }
    const bool read = readAll(table->file, table->record.data(), table->recordLength);
    // After a failed read the stream may stand anywhere and the buffer may be partly overwritten,
    // so the next call seeks again.
    table->filePosition = read ? position + table->recordLength : std::uint64_t(-1);
    return read;
}

bool dbfRecordIsDeleted(const DbfTable* table)
{
    // Before the first read the mark is a blank, so the answer is false.
    return table && !table->record.empty() && table->record[0] == '*';
}

int dbfFieldIndexForName(const DbfTable* table, std::string_view name)
{
    if (!table)
        return -1;
    // When two fields share a name, the first one is found.
    for (std::size_t i = 0; i < table->fields.size(); ++i) {
        const std::string& candidate = table->fields[i].name;
        if (candidate.size() == name.size()
            && std::equal(candidate.begin(), candidate.end(), name.begin(),
                          [](char a, char b) { return asciiLower(a) == asciiLower(b); }))
            return int(i);
    }
    return -1;
}

int dbfFieldCount(const DbfTable* table)
{
    return table ? int(table->fields.size()) : 0;
}

const DbfField* dbfField(const DbfTable* table, int index)
{
    if (!table || index < 0 || index >= int(table->fields.size()))
        return nullptr;
    return &table->fields[std::size_t(index)];
}

std::uint32_t dbfMemoBlockNumber(const DbfTable& table, const DbfField& field, const unsigned char* p,
                                 std::uint32_t* sixLength)
{
    // Reads what writeMemoField writes. `sixLength` is set only here, so callers give it a
    // starting value.
    if (table.version() == 0xE5 && field.length >= 10) {
        if (sixLength)
            *sixLength = dbfReadLE32(p + 2);
        return dbfReadLE32(p + 6);
    }
    if (field.length == 4)
        return table.level7 ? (dbfReadBE32(p) & 0x7FFFFFFFu) : dbfReadLE32(p);
    // Blanks and zero bytes in front are skipped and the number ends at the first other character:
    // "    42" is 42, and a blank field is 0, which means no memo. Larger numbers stop at
    // 0xFFFFFFFF instead of wrapping.
    std::uint64_t value = 0;
    for (std::uint32_t i = 0; i < field.length; ++i) {
        if (p[i] >= '0' && p[i] <= '9')
            value = std::min<std::uint64_t>(value * 10 + (p[i] - '0'), 0xFFFFFFFFu);
        else if (value != 0 || (p[i] != ' ' && p[i] != 0))
            break;
    }
    return std::uint32_t(value);
}

// The view points into the record or into table->text, so copy it before the next call on this
// table. An index out of range, an unknown type or a numeric field that is too short gives an
// empty view.
std::string_view dbfFieldString(DbfTable* table, int index)
{
    const DbfField* field = dbfField(table, index);
    if (!field)
        return {};
    const unsigned char* p = &table->record[field->offset];
    switch (field->type) {
    case 'C': case 'V': case 'Q': case '0':
        return {reinterpret_cast<const char*>(p), field->length};
    case 'N': case 'F':
        return numberText(*table, *field, p);
    case 'D':
        if (field->length < 8 || !validDate(digitsValue(p, 4), digitsValue(p + 4, 2), digitsValue(p + 6, 2)))
            return blanks(*table, 8);
        return {reinterpret_cast<const char*>(p), 8};
    case 'T':
        return dateTimeText(*table, *field, p);
    case '@':
        return {reinterpret_cast<const char*>(p), std::min<std::uint32_t>(field->length, 8)};
    case 'L':
        return {reinterpret_cast<const char*>(p), std::min<std::uint32_t>(field->length, 1)};
    case 'I': case '+':
        if (field->length < 4)
            return {};
        // A double holds each 32-bit integer exactly, so nothing is lost on the way through the
        // common formatter.
        return printed(*table, "%*.*f", 10, 0, double(integerField(*table, p)));
    case 'Y':
        if (field->length < 8)
            return {};
        return currencyText(*table, p);
    case 'O': {
        if (field->length < 8)
            return {};
        const double value = bigEndianOrderedDouble(p);
        return printed(*table, "%*.*f", 20, 8, std::isnan(value) ? 0.0 : value);
    }
    default:
        break;
    }
    // Handled after the switch because the meaning of 'B' depends on its length.
    if (field->type == 'B' && field->length == 8) {
        const double value = std::isnan(littleEndianDouble(p)) ? 0.0 : littleEndianDouble(p);
        // Without a decimal count the value is shown whole rather than rounded to an integer.
        if (field->decimals == 0)
            return printed(*table, "%*.*g", 20, 17, value);
        return printed(*table, "%*.*f", 20, field->decimals, value);
    }
    if (dbfIsMemoField(*field) || field->type == 'B') {
        bool full = false;
        // In this version the field holds binary bytes, so one that is not zero within the first
        // ten makes the memo count as full.
        if (table->version() == 0xE5)
            full = std::any_of(p, p + std::min<std::uint32_t>(field->length, 10), [](unsigned char c) { return c != 0; });
        else
            full = dbfMemoBlockNumber(*table, *field, p) != 0;
        table->text.assign(full ? "Full memo " : "Empty memo");
        return table->text;
    }
    return {};
}

std::uint8_t dbfVersion(const DbfTable* table)
{
    return table ? table->version() : 0;
}

bool dbfIsLevel7(const DbfTable* table)
{
    return table && table->level7;
}

std::uint32_t dbfHeaderLength(const DbfTable* table)
{
    return table ? table->headerLength : 0;
}

std::uint32_t dbfRecordLength(const DbfTable* table)
{
    return table ? table->recordLength : 0;
}

int dbfFirstMemoField(const DbfTable* table)
{
    // -1 means that there is no memo field, or no table.
    return table ? table->firstMemoField : -1;
}

DbfMemoKind dbfMemoKind(const DbfTable* table)
{
    return table ? table->memoKind : DbfMemoKind::DBase3;
}

const std::string& dbfMemoPath(const DbfTable* table)
{
    static const std::string none;
    return table ? table->memoPath : none;
}

int dbfCodePage(const DbfTable* table)
{
    return table ? table->codePage : 0;
}

} // namespace xbase
