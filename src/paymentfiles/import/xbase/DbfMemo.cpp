// Reading memo texts in the memo-file formats of the xBase families.
#include "paymentfiles/import/xbase/DbfTable.h"

#include "paymentfiles/import/xbase/DbfTableData.h"

#include <filesystem>

namespace xbase {

namespace {

// A memo longer than this is no text the importer wants; the cap keeps a forged length from allocating
// gigabytes.
constexpr std::uint32_t kMaxMemoLength = 16u * 1024u * 1024u;
constexpr std::uint32_t kDBase3MemoLimit = 65535;

bool readAt(std::FILE* file, std::uint64_t position, void* buffer, std::size_t size)
{
    if (std::fseek(file, long(position), SEEK_SET) != 0)
        return false;
    return std::fread(buffer, 1, size, file) == size;
}

} // namespace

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

std::optional<std::string> dbfReadMemoBlock(const DbfTable& table, std::FILE* memoFile, std::uint32_t block,
                                            std::uint32_t sixLength)
{
    if (!memoFile || block == 0)
        return std::nullopt;
    const std::uint32_t blockSize = dbfMemoBlockSize(table, memoFile);
    if (blockSize == 0)
        return std::nullopt;
    const std::uint64_t start = std::uint64_t(block) * blockSize;
    // A length the file cannot hold is refused before anything is allocated for it.
    if (std::fseek(memoFile, 0, SEEK_END) != 0)
        return std::nullopt;
    const long fileSize = std::ftell(memoFile);
    if (fileSize < 0 || start >= std::uint64_t(fileSize))
        return std::nullopt;
    const std::uint64_t available = std::uint64_t(fileSize) - start;
    std::string text;
    switch (table.memoKind) {
    case DbfMemoKind::DBase3: {
        // The text ends at the first end-of-file byte, or at the limit.
        char chunk[512];
        if (std::fseek(memoFile, long(start), SEEK_SET) != 0)
            return std::nullopt;
        while (text.size() < kDBase3MemoLimit) {
            const std::size_t got = std::fread(chunk, 1, sizeof chunk, memoFile);
            if (got == 0)
                break;
            const std::string_view piece(chunk, got);
            const auto end = piece.find('\x1A');
            text.append(piece.substr(0, end));
            if (end != std::string_view::npos)
                break;
        }
        if (text.size() > kDBase3MemoLimit)
            text.resize(kDBase3MemoLimit);
        break;
    }
    case DbfMemoKind::DBase4:
    case DbfMemoKind::Level7: {
        unsigned char head[8];
        if (!readAt(memoFile, start, head, sizeof head))
            return std::nullopt;
        if (head[0] != 0xFF || head[1] != 0xFF || head[2] != 0x08 || head[3] != 0x00)
            return std::nullopt;
        const std::uint32_t length = dbfReadLE32(head + 4);
        if (length < 8 || length - 8 > kMaxMemoLength || length > available)
            return std::nullopt;
        text.resize(length - 8);
        if (!text.empty() && std::fread(text.data(), 1, text.size(), memoFile) != text.size())
            return std::nullopt;
        break;
    }
    case DbfMemoKind::FoxPro:
    case DbfMemoKind::VisualFoxPro: {
        unsigned char head[8];
        if (!readAt(memoFile, start, head, sizeof head))
            return std::nullopt;
        if (dbfReadBE32(head) >= 256)
            return std::nullopt;
        const std::uint32_t length = dbfReadBE32(head + 4);
        if (length > kMaxMemoLength || std::uint64_t(length) + 8 > available)
            return std::nullopt;
        text.resize(length);
        if (!text.empty() && std::fread(text.data(), 1, text.size(), memoFile) != text.size())
            return std::nullopt;
        break;
    }
    case DbfMemoKind::SIx:
        if (sixLength > kMaxMemoLength || sixLength > available)
            return std::nullopt;
        text.resize(sixLength);
        if (!text.empty() && !readAt(memoFile, start, text.data(), text.size()))
            return std::nullopt;
        break;
    }
    if (text.empty())
        return std::nullopt;
    return text;
}

std::optional<std::string> dbfMemoText(DbfTable* table, int index)
{
    const DbfField* field = dbfField(table, index);
    if (!field || !dbfIsMemoField(*field))
        return std::nullopt;
    if (!table->memoOpenTried) {
        table->memoOpenTried = true;
        table->memoFile = std::fopen(table->memoPath.c_str(), "rb");
    }
    std::uint32_t sixLength = 0;
    const std::uint32_t block = dbfMemoBlockNumber(*table, *field, &table->record[field->offset], &sixLength);
    return dbfReadMemoBlock(*table, table->memoFile, block, sixLength);
}

} // namespace xbase
