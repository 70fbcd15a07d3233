// Packing: a new table (and memo file) is written beside the old one and replaces it only when complete, so
// that a failure part-way leaves the user's files as they were.
#include "paymentfiles/import/xbase/DbfTable.h"

#include "paymentfiles/import/xbase/DbfTableData.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace xbase {

namespace {

namespace fs = std::filesystem;

// Closes a stdio stream on whichever return path is taken. The result of fclose is dropped here,
// which is why dbfPackTable flushes both new files and checks that before it resets their
// pointers.
struct FileCloser
{
    void operator()(std::FILE* file) const
    {
        if (file)
            std::fclose(file);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The position counts from the start of the file, and a short write is a failure. The stream is
// left just behind the bytes written, so append seeks again before each memo.
bool writeAt(std::FILE* file, std::uint64_t position, const void* data, std::size_t size)
{
    if (std::fseek(file, long(position), SEEK_SET) != 0)
        return false;
    return std::fwrite(data, 1, size, file) == size;
}

// Low byte first whatever the host's own byte order: 0x00000201 becomes 01 02 00 00.
void putLE32(unsigned char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}

// High byte first: 0x00000201 becomes 00 00 02 01.
void putBE32(unsigned char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[3 - i] = std::uint8_t(v >> (8 * i));
}

// Version bytes whose memo format is known; other tables keep their memo file as it is.
bool hasMemoFormat(const DbfTable& table)
{
    // When this is false, dbfPackTable copies the records with their old block numbers, which stay
    // right because the memo file is then left alone.
    switch (table.version()) {
    case 0x03: case 0x83: case 0x04: case 0x8B: case 0x8C: case 0x30: case 0x31: case 0x32: case 0xF5: case 0xE5:
        return true;
    default:
        return table.level7;
    }
}

// A name beside `path` that no file has yet.
std::string freshSibling(const std::string& path, const char* tag)
{
    // With "a.dbf.pack0" taken, the next try is "a.dbf.pack1". Staying in the same directory
    // matters, because the final rename cannot cross file systems.
    for (int n = 0;; ++n) {
        const std::string candidate = path + tag + std::to_string(n);
        std::error_code ignored;
        if (!fs::exists(candidate, ignored))
            return candidate;
    }
}

// Builds the new memo file from front to back. writeHeader has to come first, since it sets
// nextFree_ to the first block behind the header; each append then writes at nextFree_ and moves
// it on. The table and the stream belong to the caller and must outlive the last append.
class MemoWriter
{
public:
    // A block size of zero becomes 512, because the block arithmetic divides by it.
    MemoWriter(const DbfTable& table, std::FILE* file, std::uint32_t blockSize)
        : table_(table), file_(file), blockSize_(blockSize == 0 ? 512 : blockSize)
    {
    }

    bool writeHeader()
    {
        // The header fills at least 512 bytes. With blocks of 64 bytes that makes 512 / 64 = 8, so
        // the first memo starts at block 8; with blocks of 1024 the header is one block and the
        // first memo starts at block 1.
        const std::uint32_t firstBlock = std::max<std::uint32_t>(blockSize_, 512);
        std::vector<unsigned char> block(firstBlock, 0);
        nextFree_ = firstBlock / blockSize_;
        switch (table_.memoKind) {
        case DbfMemoKind::DBase3:
            nextFree_ = 1;
            putLE32(&block[0], nextFree_);
            break;
        case DbfMemoKind::FoxPro:
        case DbfMemoKind::VisualFoxPro:
            // The FoxPro kinds keep their numbers big-endian, the others little-endian. The update
            // of the next free block at the end of append has to follow the same split.
            putBE32(&block[0], nextFree_);
            block[6] = std::uint8_t(blockSize_ >> 8);
            block[7] = std::uint8_t(blockSize_);
            break;
        case DbfMemoKind::DBase4:
        case DbfMemoKind::Level7:
            putLE32(&block[0], nextFree_);
            block[18] = 0x02;
            block[19] = 0x01;
            block[20] = std::uint8_t(blockSize_);
            block[21] = std::uint8_t(blockSize_ >> 8);
            break;
        case DbfMemoKind::SIx:
            putLE32(&block[0], nextFree_);
            block[4] = std::uint8_t(blockSize_);
            block[5] = std::uint8_t(blockSize_ >> 8);
            std::memcpy(&block[6], "SIxMemo", 7);
            break;
        }
        return writeAt(file_, 0, block.data(), block.size());
    }

    // Appends the memo `extent` of `from` and gives the block it starts at, or the reason it cannot. The text
    // is copied in pieces: a memo is kept whole however long it is, as far as the memo format can say its
    // length and the field its block.
    std::optional<std::uint32_t> append(std::FILE* from, const DbfMemoExtent& extent, std::string* reason)
    {
        // `total` is what the memo takes up in the file, with its head or end byte, while `length`
        // stays the size of the text alone.
        const std::uint64_t length = extent.length;
        std::vector<unsigned char> head;
        std::uint64_t total = length;
        switch (table_.memoKind) {
        case DbfMemoKind::DBase3:
            total = length + 1; // the end-of-file byte
            break;
        case DbfMemoKind::DBase4:
        case DbfMemoKind::Level7:
            // The stored length includes the 8 bytes of the head, so a text of 100 bytes is
            // recorded as 108. The test runs in 64 bits, before the value is narrowed.
            if (length + 8 > 0xFFFFFFFFu)
                return refuse(reason, "a memo of " + std::to_string(length) + " bytes is longer than its format holds");
            head.resize(8);
            head[0] = 0xFF, head[1] = 0xFF, head[2] = 0x08, head[3] = 0x00;
            putLE32(&head[4], std::uint32_t(length + 8));
            total = length + 8;
            break;
        case DbfMemoKind::FoxPro:
        case DbfMemoKind::VisualFoxPro:
            if (length > 0xFFFFFFFFu)
                return refuse(reason, "a memo of " + std::to_string(length) + " bytes is longer than its format holds");
            head.resize(8);
            putBE32(&head[0], 1);
            // Here the stored length is the text alone: 100 bytes are recorded as 100, although
            // 108 are taken up.
            putBE32(&head[4], std::uint32_t(length));
            total = length + 8;
            break;
        case DbfMemoKind::SIx:
            break;
        }
        // Rounds up to whole blocks: with blocks of 512, a total of 512 takes one block and 513
        // takes two.
        const std::uint64_t blocks = (total + blockSize_ - 1) / blockSize_;
        const std::uint64_t start = nextFree_;
        if (start > 0xFFFFFFFFu || start + blocks > 0xFFFFFFFFu)
            return refuse(reason, "the memos take more blocks than a memo file can number");
        // The previous append, or writeHeader, left the stream near the start of the file, so the
        // place is always sought anew.
        if (std::fseek(file_, long(start * blockSize_), SEEK_SET) != 0
            || (!head.empty() && std::fwrite(head.data(), 1, head.size(), file_) != head.size()))
            return refuse(reason, "the new memo file cannot be written");
        if (std::fseek(from, long(extent.start), SEEK_SET) != 0)
            return refuse(reason, "the memo file cannot be read");
        std::vector<char> chunk(std::size_t(1) << 16);
        for (std::uint64_t left = length; left > 0;) {
            const std::size_t want = std::size_t(std::min<std::uint64_t>(left, chunk.size()));
            // The extent promised this many bytes, so a short read fails the pack rather than
            // leaving a shortened memo behind.
            if (std::fread(chunk.data(), 1, want, from) != want)
                return refuse(reason, "the memo file cannot be read");
            if (std::fwrite(chunk.data(), 1, want, file_) != want)
                return refuse(reason, "the new memo file cannot be written");
            left -= want;
        }
        // Whole blocks, so that readers never run off the end; dBASE III texts end with their 0x1A.
        std::vector<unsigned char> tail(std::size_t(blocks * blockSize_ - (head.size() + length)), 0);
        // The byte added to `total` above guarantees that the tail holds at least one byte for
        // this kind.
        if (table_.memoKind == DbfMemoKind::DBase3)
            tail[0] = 0x1A;
        if (!tail.empty() && std::fwrite(tail.data(), 1, tail.size(), file_) != tail.size())
            return refuse(reason, "the new memo file cannot be written");
        // Moved on only once the whole memo is written. The header's count is then brought up to
        // date after each memo, so it agrees with the blocks behind it.
        nextFree_ = start + blocks;
        unsigned char next[4];
        if (table_.memoKind == DbfMemoKind::FoxPro || table_.memoKind == DbfMemoKind::VisualFoxPro)
            putBE32(next, std::uint32_t(nextFree_));
        else
            putLE32(next, std::uint32_t(nextFree_));
        if (!writeAt(file_, 0, next, 4))
            return refuse(reason, "the new memo file cannot be written");
        return std::uint32_t(start);
    }

private:
    const DbfTable& table_;
    std::FILE* file_;
    std::uint32_t blockSize_;
    std::uint64_t nextFree_ = 1;

    // Writes through `reason` without a test, so callers of append must pass a string.
    static std::optional<std::uint32_t> refuse(std::string* reason, const std::string& why)
    {
        *reason = why;
        return std::nullopt;
    }
};

// False when the field is too narrow for the block number.
bool writeMemoField(const DbfTable& table, const DbfField& field, unsigned char* p, std::uint32_t block,
                    std::uint32_t length)
{
    // The counterpart of dbfMemoBlockNumber: both must agree on the layout of each kind. Here
    // bytes 2 to 5 hold the length and bytes 6 to 9 the block, low byte first.
    if (table.version() == 0xE5 && field.length >= 10) {
        std::memset(p, 0, field.length);
        putLE32(p + 2, length);
        putLE32(p + 6, block);
    } else if (field.length == 4) {
        if (table.level7)
            putBE32(p, block & 0x7FFFFFFFu);
        else
            putLE32(p, block);
    } else {
        // Decimal digits, set to the right: block 42 in a field of 10 is eight blanks and "42".
        // Ten columns hold the largest 32-bit number; narrower fields can be too small.
        const std::string digits = std::to_string(block);
        if (digits.size() > field.length)
            return false;
        std::memset(p, ' ', field.length);
        std::memcpy(p + field.length - digits.size(), digits.data(), digits.size());
    }
    return true;
}

} // namespace

// Works in three stages: count the records that stay, write the new files beside the old ones,
// then swap them in. The open DbfTable is not refreshed: its stream and recordCount still describe
// the old table afterwards.
bool dbfPackTable(DbfTable* table, int mode, std::string* error)
{
    auto fail = [&](const std::string& reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (!table || mode < 0 || mode > 2)
        return fail("No table to pack.");
    // A table that lacks records its header counts, or ends in a cut one, would lose them for good.
    if (!table->damage.empty())
        return fail(table->damage + " It is not packed.");
    // Mode 0 drops deleted records and rebuilds the memo file, mode 1 only drops records, and mode
    // 2 only rebuilds the memo file and keeps deleted records.
    const bool compact = mode != 2;
    const bool rebuildMemo = mode != 1 && table->firstMemoField >= 0 && hasMemoFormat(*table);

    // Deleted records, and whether anything is to be done at all.
    std::vector<unsigned char> record(table->recordLength);
    std::uint32_t kept = 0;
    // Every record is read once before a new file is created, so an unreadable one stops the pack
    // early. The count is also needed for the header, which is written before the records.
    for (std::uint32_t i = 0; i < table->recordCount; ++i) {
        if (!dbfReadRecord(table, i))
            return fail("Record " + std::to_string(i) + " of " + table->path + " cannot be read.");
        if (!(compact && dbfRecordIsDeleted(table)))
            ++kept;
    }
    if (kept == table->recordCount && !rebuildMemo)
        return true;

    std::vector<unsigned char> header(table->headerLength);
    if (std::fseek(table->file, 0, SEEK_SET) != 0
        || std::fread(header.data(), 1, header.size(), table->file) != header.size()) {
        table->filePosition = std::uint64_t(-1);
        return fail("The header of " + table->path + " cannot be read.");
    }
    // The header was read behind dbfReadRecord's back, so the remembered position no longer holds
    // and the next read has to seek.
    table->filePosition = std::uint64_t(-1);
    // The field descriptions come from the file, but the first bytes come from memory, where
    // dbfOpenTable has settled the version, record length and record count.
    std::memcpy(header.data(), table->header.data(), std::min<std::size_t>(header.size(), table->header.size()));
    if (kept != table->recordCount) {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        // tm_year counts from 1900, so 2025 is 125 and is stored as 25.
        header[1] = std::uint8_t(local.tm_year % 100);
        header[2] = std::uint8_t(local.tm_mon + 1);
        header[3] = std::uint8_t(local.tm_mday);
        putLE32(&header[4], kept);
    }

    const std::string newTablePath = freshSibling(table->path, ".pack");
    FilePtr newTable(std::fopen(newTablePath.c_str(), "w+b"));
    if (!newTable)
        return fail("A packed copy of " + table->path + " cannot be created.");
    std::string newMemoPath;
    FilePtr newMemo;
    FilePtr oldMemo;
    std::optional<MemoWriter> memoWriter;
    // Closes the new files and then deletes them. An empty newMemoPath means that there is no new
    // memo file, or that it has already been moved into place.
    auto cleanUp = [&]() {
        newTable.reset();
        newMemo.reset();
        std::error_code ignored;
        fs::remove(newTablePath, ignored);
        if (!newMemoPath.empty())
            fs::remove(newMemoPath, ignored);
    };
    if (rebuildMemo) {
        std::string reason;
        oldMemo.reset(dbfOpenRegularFile(table->memoPath, &reason));
        std::error_code ignored;
        // symlink_status does not follow links, so even a dangling link counts as a memo file that
        // cannot be read. Only when nothing at all has that name does the pack go on without an
        // old memo file.
        if (!oldMemo && fs::exists(fs::symlink_status(table->memoPath, ignored))) {
            cleanUp();
            return fail("The memo file " + table->memoPath + " cannot be read: " + reason + ". " + table->path
                        + " is not packed.");
        }
        const std::uint32_t blockSize = oldMemo ? dbfMemoBlockSize(*table, oldMemo.get()) : 512;
        newMemoPath = freshSibling(table->memoPath, ".pack");
        newMemo.reset(std::fopen(newMemoPath.c_str(), "w+b"));
        if (!newMemo) {
            cleanUp();
            return fail("A new memo file for " + table->path + " cannot be created.");
        }
        memoWriter.emplace(*table, newMemo.get(), blockSize);
        if (!memoWriter->writeHeader()) {
            cleanUp();
            return fail("The new memo file of " + table->path + " cannot be written.");
        }
    }
    if (std::fwrite(header.data(), 1, header.size(), newTable.get()) != header.size()) {
        cleanUp();
        return fail("The packed copy of " + table->path + " cannot be written.");
    }
    for (std::uint32_t i = 0; i < table->recordCount; ++i) {
        if (!dbfReadRecord(table, i)) {
            cleanUp();
            return fail("Record " + std::to_string(i) + " of " + table->path + " cannot be read.");
        }
        if (compact && dbfRecordIsDeleted(table))
            continue;
        // New block numbers go into a copy, so table->record keeps the bytes as they were read.
        std::memcpy(record.data(), table->record.data(), record.size());
        if (rebuildMemo) {
            for (const DbfField& field : table->fields) {
                if (!dbfIsMemoField(field))
                    continue;
                // Stays 0 for the formats that keep no length in the record.
                std::uint32_t sixLength = 0;
                const std::uint32_t block = dbfMemoBlockNumber(*table, field, &record[field.offset], &sixLength);
                const DbfMemoExtent extent = dbfLocateMemo(*table, oldMemo.get(), block, sixLength);
                // A memo that cannot be read whole is not dropped: the table stays as it is.
                if (extent.status == DbfMemoExtent::Unreadable) {
                    cleanUp();
                    return fail("The memo of field " + field.name + " in record " + std::to_string(i + 1) + " of "
                                + table->path + " cannot be read: " + extent.reason + ". The table is not packed.");
                }
                // An empty memo gets no block in the new file; its field is reset to the blank or
                // zero form of its type.
                if (extent.status == DbfMemoExtent::None || extent.length == 0) {
                    dbfFillEmptyField(*table, field, &record[field.offset]);
                    continue;
                }
                std::string reason;
                // append fills `reason` when it fails and writeMemoField does not, so an empty
                // reason below means that the number did not fit.
                const auto newBlock = memoWriter->append(oldMemo.get(), extent, &reason);
                if (!newBlock || !writeMemoField(*table, field, &record[field.offset], *newBlock,
                                                 std::uint32_t(extent.length))) {
                    cleanUp();
                    return fail("The memo of field " + field.name + " in record " + std::to_string(i + 1) + " of "
                                + table->path + " cannot be carried over: "
                                + (reason.empty() ? "its block number does not fit the field" : reason)
                                + ". The table is not packed.");
                }
            }
        }
        if (std::fwrite(record.data(), 1, record.size(), newTable.get()) != record.size()) {
            cleanUp();
            return fail("The packed copy of " + table->path + " cannot be written.");
        }
    }
    const unsigned char endOfFile = 0x1A;
    // Flushing here brings out write errors while the old files are still untouched.
    if (std::fwrite(&endOfFile, 1, 1, newTable.get()) != 1 || std::fflush(newTable.get()) != 0
        || (newMemo && std::fflush(newMemo.get()) != 0)) {
        cleanUp();
        return fail("The packed copy of " + table->path + " cannot be written.");
    }
    newTable.reset();
    newMemo.reset();
    oldMemo.reset();

    // Both complete: the memo file goes first, kept under its backup name until the table is in place too.
    std::error_code rc;
    std::string backupPath;
    if (rebuildMemo) {
        const bool hadMemo = fs::exists(table->memoPath, rc);
        if (hadMemo) {
            // "a.fpt" is set aside as "a.~pt". A backup of that name from an earlier pack is
            // deleted first, and the new one stays after a successful pack.
            backupPath = table->memoPath;
            const auto dot = backupPath.find_last_of('.');
            if (dot != std::string::npos && dot + 1 < backupPath.size())
                backupPath[dot + 1] = '~';
            else
                backupPath += "~";
            fs::remove(backupPath, rc);
            fs::rename(table->memoPath, backupPath, rc);
            if (rc) {
                cleanUp();
                return fail("The memo file of " + table->path + " cannot be set aside: " + rc.message());
            }
        }
        fs::rename(newMemoPath, table->memoPath, rc);
        if (rc) {
            if (hadMemo)
                fs::rename(backupPath, table->memoPath, rc);
            cleanUp();
            return fail("The new memo file of " + table->path + " cannot be put in place.");
        }
        // The new memo file now bears the real name, so cleanUp must not look for it under the old
        // one.
        newMemoPath.clear();
    }
    fs::rename(newTablePath, table->path, rc);
    if (rc) {
        std::error_code ignored;
        // The old table is still in place and holds the old block numbers, so the old memo file
        // has to come back with it.
        if (rebuildMemo) {
            fs::remove(table->memoPath, ignored);
            if (!backupPath.empty())
                fs::rename(backupPath, table->memoPath, ignored);
        }
        cleanUp();
        return fail("The packed table " + table->path + " cannot be put in place.");
    }
    return true;
}

} // namespace xbase
