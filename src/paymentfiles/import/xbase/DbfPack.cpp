// Packing: a new table (and memo file) is written beside the old one and replaces it only when complete, so
// that a failure part-way leaves the user's files as they were.
#include "paymentfiles/import/xbase/DbfTable.h"

#include "paymentfiles/import/xbase/DbfTableData.h"

#include <cstring>
#include <ctime>
#include <filesystem>

namespace xbase {

namespace {

namespace fs = std::filesystem;

struct FileCloser
{
    void operator()(std::FILE* file) const
    {
        if (file)
            std::fclose(file);
    }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

bool writeAt(std::FILE* file, std::uint64_t position, const void* data, std::size_t size)
{
    if (std::fseek(file, long(position), SEEK_SET) != 0)
        return false;
    return std::fwrite(data, 1, size, file) == size;
}

void putLE32(unsigned char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}

void putBE32(unsigned char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[3 - i] = std::uint8_t(v >> (8 * i));
}

// Version bytes whose memo format is known; other tables keep their memo file as it is.
bool hasMemoFormat(const DbfTable& table)
{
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
    for (int n = 0;; ++n) {
        const std::string candidate = path + tag + std::to_string(n);
        std::error_code ignored;
        if (!fs::exists(candidate, ignored))
            return candidate;
    }
}

class MemoWriter
{
public:
    MemoWriter(const DbfTable& table, std::FILE* file, std::uint32_t blockSize)
        : table_(table), file_(file), blockSize_(blockSize == 0 ? 512 : blockSize)
    {
    }

    bool writeHeader()
    {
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

    // Appends one memo and gives the block it starts at.
    std::optional<std::uint32_t> append(const std::string& text)
    {
        std::vector<unsigned char> bytes;
        switch (table_.memoKind) {
        case DbfMemoKind::DBase3:
            bytes.assign(text.begin(), text.end());
            bytes.push_back(0x1A);
            break;
        case DbfMemoKind::DBase4:
        case DbfMemoKind::Level7:
            bytes.resize(8);
            bytes[0] = 0xFF, bytes[1] = 0xFF, bytes[2] = 0x08, bytes[3] = 0x00;
            putLE32(&bytes[4], std::uint32_t(text.size() + 8));
            bytes.insert(bytes.end(), text.begin(), text.end());
            break;
        case DbfMemoKind::FoxPro:
        case DbfMemoKind::VisualFoxPro:
            bytes.resize(8);
            putBE32(&bytes[0], 1);
            putBE32(&bytes[4], std::uint32_t(text.size()));
            bytes.insert(bytes.end(), text.begin(), text.end());
            break;
        case DbfMemoKind::SIx:
            bytes.assign(text.begin(), text.end());
            break;
        }
        const std::uint32_t blocks = std::uint32_t((bytes.size() + blockSize_ - 1) / blockSize_);
        bytes.resize(std::size_t(blocks) * blockSize_, 0); // whole blocks, so readers never run off the end
        const std::uint32_t start = nextFree_;
        if (!writeAt(file_, std::uint64_t(start) * blockSize_, bytes.data(), bytes.size()))
            return std::nullopt;
        nextFree_ += blocks;
        unsigned char next[4];
        if (table_.memoKind == DbfMemoKind::FoxPro || table_.memoKind == DbfMemoKind::VisualFoxPro)
            putBE32(next, nextFree_);
        else
            putLE32(next, nextFree_);
        if (!writeAt(file_, 0, next, 4))
            return std::nullopt;
        return start;
    }

private:
    const DbfTable& table_;
    std::FILE* file_;
    std::uint32_t blockSize_;
    std::uint32_t nextFree_ = 1;
};

void writeMemoField(const DbfTable& table, const DbfField& field, unsigned char* p, std::uint32_t block,
                    std::uint32_t length)
{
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
        const std::string digits = std::to_string(block);
        std::memset(p, ' ', field.length);
        if (digits.size() <= field.length)
            std::memcpy(p + field.length - digits.size(), digits.data(), digits.size());
    }
}

} // namespace

bool dbfPackTable(DbfTable* table, int mode, std::string* error)
{
    auto fail = [&](const std::string& reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (!table || mode < 0 || mode > 2)
        return fail("No table to pack.");
    const bool compact = mode != 2;
    const bool rebuildMemo = mode != 1 && table->firstMemoField >= 0 && hasMemoFormat(*table);

    // Deleted records, and whether anything is to be done at all.
    std::vector<unsigned char> record(table->recordLength);
    std::uint32_t kept = 0;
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
    table->filePosition = std::uint64_t(-1);
    std::memcpy(header.data(), table->header.data(), std::min<std::size_t>(header.size(), table->header.size()));
    if (kept != table->recordCount) {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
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
    auto cleanUp = [&]() {
        newTable.reset();
        newMemo.reset();
        std::error_code ignored;
        fs::remove(newTablePath, ignored);
        if (!newMemoPath.empty())
            fs::remove(newMemoPath, ignored);
    };
    if (rebuildMemo) {
        oldMemo.reset(std::fopen(table->memoPath.c_str(), "rb"));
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
        std::memcpy(record.data(), table->record.data(), record.size());
        if (rebuildMemo) {
            for (const DbfField& field : table->fields) {
                if (!dbfIsMemoField(field))
                    continue;
                std::uint32_t sixLength = 0;
                const std::uint32_t block = dbfMemoBlockNumber(*table, field, &record[field.offset], &sixLength);
                const auto text = dbfReadMemoBlock(*table, oldMemo.get(), block, sixLength);
                if (!text) {
                    dbfFillEmptyField(*table, field, &record[field.offset]);
                    continue;
                }
                const auto newBlock = memoWriter->append(*text);
                if (!newBlock) {
                    cleanUp();
                    return fail("The new memo file of " + table->path + " cannot be written.");
                }
                writeMemoField(*table, field, &record[field.offset], *newBlock, std::uint32_t(text->size()));
            }
        }
        if (std::fwrite(record.data(), 1, record.size(), newTable.get()) != record.size()) {
            cleanUp();
            return fail("The packed copy of " + table->path + " cannot be written.");
        }
    }
    const unsigned char endOfFile = 0x1A;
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
        newMemoPath.clear();
    }
    fs::rename(newTablePath, table->path, rc);
    if (rc) {
        std::error_code ignored;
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
