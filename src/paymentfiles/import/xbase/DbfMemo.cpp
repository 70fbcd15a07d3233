// Reading memo texts in the memo-file formats of the xBase families.
#include "paymentfiles/import/xbase/DbfTable.h"

#include "paymentfiles/import/xbase/DbfTableData.h"

#include <algorithm>
#include <cstring>

namespace xbase {

namespace {

// A memo longer than this is no text the importer wants; the cap keeps a forged length from allocating
// gigabytes.
constexpr std::uint32_t kMaxMemoLength = 16u * 1024u * 1024u;
// Serves both as the point where the search for the end byte may stop and as the greatest length
// returned.
constexpr std::uint32_t kDBase3MemoLimit = 65535;

// Succeeds only when all the bytes asked for arrive; after a failure the buffer may be partly
// filled and must not be used.
bool readAt(std::FILE* file, std::uint64_t position, void* buffer, std::size_t size)
{
    if (std::fseek(file, long(position), SEEK_SET) != 0)
        return false;
    return std::fread(buffer, 1, size, file) == size;
}

} // namespace

// The unit, in bytes, in which block numbers count. dBASE III has a fixed one; the other formats
// store theirs in the file header, each at its own offset and FoxPro in big-endian order. If a
// file is too short for its header, 256 puts every block from 1 on past its end, so the caller
// reports that.
std::uint32_t dbfMemoBlockSize(const DbfTable& table, std::FILE* memoFile)
{
    unsigned char header[32] = {};
    switch (table.memoKind) {
    case DbfMemoKind::DBase3:
        return 512;
    case DbfMemoKind::DBase4:
    case DbfMemoKind::Level7:
        if (!readAt(memoFile, 0, header, 22))
            return 256;
        return dbfReadLE16(header + 20);
    case DbfMemoKind::FoxPro:
    case DbfMemoKind::VisualFoxPro:
        if (!readAt(memoFile, 0, header, 8))
            return 256;
        return dbfReadBE16(header + 6);
    case DbfMemoKind::SIx:
        if (!readAt(memoFile, 0, header, 6))
            return 256;
        return dbfReadLE16(header + 4);
    }
    return 0;
}

// Finds where a memo's text lies without returning any of it, and moves the file position on the
// way. sixLength matters only for SIx and scanLimit only for dBASE III.
DbfMemoExtent dbfLocateMemo(const DbfTable& table, std::FILE* memoFile, std::uint32_t block, std::uint32_t sixLength,
                            std::uint64_t scanLimit)
{
    DbfMemoExtent extent;
    auto unreadable = [&extent](const std::string& reason) {
        extent.status = DbfMemoExtent::Unreadable;
        extent.reason = reason;
        return extent;
    };
    // Tested before the file, so a field pointing to block 0 brings no complaint about a memo file
    // that is not there.
    if (block == 0)
        return extent;
    if (!memoFile)
        return unreadable("its memo file " + table.memoPath + " is missing or cannot be read");
    const std::uint32_t blockSize = dbfMemoBlockSize(table, memoFile);
    // With a size of 0 every block number would lead to offset 0, the file header.
    if (blockSize == 0)
        return unreadable("its memo file names no block size");
    // Widened before multiplying: block 16777216 of 512 bytes starts at 8589934592, which would
    // wrap to 0 in 32 bits.
    const std::uint64_t start = std::uint64_t(block) * blockSize;
    if (std::fseek(memoFile, 0, SEEK_END) != 0)
        return unreadable("its memo file cannot be read");
    const long fileSize = std::ftell(memoFile);
    // A start equal to the file size is refused too, so at least one byte is available from here
    // on.
    if (fileSize < 0 || start >= std::uint64_t(fileSize))
        return unreadable("memo block " + std::to_string(block) + " lies past the end of the memo file");
    const std::uint64_t available = std::uint64_t(fileSize) - start;
    const std::string cut = "the memo at block " + std::to_string(block) + " runs past the end of the memo file";
    switch (table.memoKind) {
    case DbfMemoKind::DBase3: {
        // A run of blocks up to the first end-of-file byte, however many blocks that takes.
        char chunk[4096];
        if (std::fseek(memoFile, long(start), SEEK_SET) != 0)
            return unreadable("its memo file cannot be read");
        std::uint64_t length = 0;
        for (;;) {
            const std::size_t got = std::fread(chunk, 1, sizeof chunk, memoFile);
            const void* end = got ? std::memchr(chunk, 0x1A, got) : nullptr;
            // The end byte itself is not counted. Found at offset 904 of the second chunk, it
            // gives a length of 4096 + 904 = 5000.
            if (end) {
                length += std::uint64_t(static_cast<const char*>(end) - chunk);
                break;
            }
            length += got;
            // A short chunk means the file ended without an end byte, and the text then runs to
            // the end of the file. The limit is checked only after whole chunks, so the length may
            // pass it: with 65535 the search stops after 16 chunks at 65536, and dbfReadMemoBlock
            // cuts the extra byte.
            if (got < sizeof chunk || length >= scanLimit)
                break;
        }
        extent.start = start;
        extent.length = length;
        break;
    }
    case DbfMemoKind::DBase4:
    case DbfMemoKind::Level7: {
        unsigned char head[8];
        if (available < sizeof head || !readAt(memoFile, start, head, sizeof head))
            return unreadable(cut);
        if (head[0] != 0xFF || head[1] != 0xFF || head[2] != 0x08 || head[3] != 0x00)
            return unreadable("memo block " + std::to_string(block) + " does not start like a memo");
        const std::uint32_t length = dbfReadLE32(head + 4);
        // Here the stored length includes the 8 bytes of the head: 20 means 12 bytes of text.
        // Without this check a smaller value would wrap around in the subtraction below.
        if (length < 8)
            return unreadable("the memo at block " + std::to_string(block) + " gives a length shorter than its head");
        if (length > available)
            return unreadable(cut);
        extent.start = start + 8;
        extent.length = length - 8;
        break;
    }
    case DbfMemoKind::FoxPro:
    case DbfMemoKind::VisualFoxPro: {
        unsigned char head[8];
        if (available < sizeof head || !readAt(memoFile, start, head, sizeof head))
            return unreadable(cut);
        if (dbfReadBE32(head) >= 256)
            return unreadable("memo block " + std::to_string(block) + " does not start like a memo");
        const std::uint32_t length = dbfReadBE32(head + 4);
        // Unlike dBASE IV, the stored length leaves out the head, so 8 is added for the
        // comparison. Adding in 64 bits matters, as a length of 0xFFFFFFFF would otherwise wrap to
        // 7 and pass.
        if (std::uint64_t(length) + 8 > available)
            return unreadable(cut);
        extent.start = start + 8;
        extent.length = length;
        break;
    }
    case DbfMemoKind::SIx:
        // This format has no head to read at the block: the length comes from the record's field,
        // and the text starts with the block's first byte.
        if (sixLength > available)
            return unreadable(cut);
        extent.start = start;
        extent.length = sixLength;
        break;
    }
    extent.status = DbfMemoExtent::Found;
    return extent;
}

// Gives the bytes as stored, with no character conversion. The error may be null, and it is
// written only on failure.
std::optional<std::string> dbfReadMemoBlock(const DbfTable& table, std::FILE* memoFile, std::uint32_t block,
                                            std::uint32_t sixLength, std::string* error)
{
    // A dBASE III text is looked for no further than it is read: a memo file without end bytes would
    // otherwise be scanned to its end for every field that points into it.
    const DbfMemoExtent extent = dbfLocateMemo(table, memoFile, block, sixLength, kDBase3MemoLimit);
    if (extent.status != DbfMemoExtent::Found) {
        if (error)
            *error = extent.reason;
        return std::nullopt;
    }
    std::uint64_t length = extent.length;
    // dBASE III memos are read up to their own limit; a longer one is cut there.
    if (table.memoKind == DbfMemoKind::DBase3)
        length = std::min<std::uint64_t>(length, kDBase3MemoLimit);
    // The length is bounded by the file already; the cap keeps a forged one from allocating gigabytes.
    if (length > kMaxMemoLength) {
        if (error)
            *error = "the memo at block " + std::to_string(block) + " is longer than this reader takes ("
                     + std::to_string(length) + " bytes)";
        return std::nullopt;
    }
    // An empty memo gives no text but sets no error, so the caller can tell it from one that could
    // not be read.
    if (length == 0)
        return std::nullopt;
    std::string text(std::size_t(length), '\0');
    if (!readAt(memoFile, extent.start, text.data(), text.size())) {
        if (error)
            *error = "the memo at block " + std::to_string(block) + " cannot be read";
        return std::nullopt;
    }
    return text;
}

// Reads from the record the table currently holds. The error is cleared first, so no text with an
// empty error means there was nothing to read, also for an index without a field or a field that
// is no memo.
std::optional<std::string> dbfMemoText(DbfTable* table, int index, std::string* error)
{
    if (error)
        error->clear();
    const DbfField* field = dbfField(table, index);
    if (!field || !dbfIsMemoField(*field))
        return std::nullopt;
    // The memo file is opened at the first memo asked for, and only once for the table: a failed
    // attempt is remembered with its reason rather than repeated for every record.
    if (!table->memoOpenTried) {
        table->memoOpenTried = true;
        table->memoFile = dbfOpenRegularFile(table->memoPath, &table->memoOpenError);
    }
    std::uint32_t sixLength = 0;
    // Also fills sixLength, which dbfLocateMemo needs for the SIx format.
    const std::uint32_t block = dbfMemoBlockNumber(*table, *field, &table->record[field->offset], &sixLength);
    std::string reason;
    auto text = dbfReadMemoBlock(*table, table->memoFile, block, sixLength, &reason);
    // The block reader knows only that it was given no file; the reason remembered from opening
    // says more and takes its place.
    if (!reason.empty() && !table->memoFile && !table->memoOpenError.empty())
        reason = "its memo file " + table->memoPath + " cannot be opened: " + table->memoOpenError;
    if (error && !reason.empty())
        *error = "The memo of field " + field->name + " cannot be read: " + reason + ".";
    return text;
}

} // namespace xbase
