// The inside of a table handle, shared by the reader, the memo reader and packing. Private to the library.
#pragma once

#include "paymentfiles/import/xbase/DbfTable.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace xbase {

struct DbfTable
{
    std::FILE* file = nullptr;
    std::FILE* memoFile = nullptr; // opened on the first memo read
    bool memoOpenTried = false;
    std::string memoOpenError;
    std::string path;
    std::string memoPath;
    std::vector<unsigned char> header; // 32 or 68 bytes, count, version and record length updated
    bool level7 = false;
    std::uint32_t headerSize = 32;
    std::uint32_t descriptorSize = 32;
    bool shortCharacterLengths = false;
    std::uint32_t headerLength = 0;
    std::uint32_t recordLength = 0;
    std::uint32_t recordCount = 0;
    std::uint64_t fileSize = 0; // as found when the table was opened
    std::string damage;         // what the header claims that the file lacks; empty for a sound table
    std::uint64_t filePosition = std::uint64_t(-1); // where the stream stands after the last record read
    std::vector<DbfField> fields;
    int firstMemoField = -1;
    DbfMemoKind memoKind = DbfMemoKind::DBase3;
    std::vector<unsigned char> record;
    std::string text;
    int codePage = 0;

    std::uint8_t version() const { return header[0]; }
};

// Opens a file for reading only when a regular file stands under the name: a FIFO would block the open (and
// every read) until someone writes to it, a device never ends. Null with the reason otherwise.
std::FILE* dbfOpenRegularFile(const std::string& path, std::string* reason, std::uint64_t* size = nullptr);

// Where one memo lies in its memo file: the text's first byte and length. For dBASE III the length runs to
// the first end-of-file byte 0x1A (or to the end of the file), looked for up to about `scanLimit` bytes; for
// the other kinds it is the one the block or the field gives.
struct DbfMemoExtent
{
    enum Status { None, Found, Unreadable };
    Status status = None;
    std::uint64_t start = 0;
    std::uint64_t length = 0;
    std::string reason; // for Unreadable
};
DbfMemoExtent dbfLocateMemo(const DbfTable& table, std::FILE* memoFile, std::uint32_t block, std::uint32_t sixLength,
                            std::uint64_t scanLimit = UINT64_MAX);

// Fills a field of the record with what stands for "no value" in its type.
void dbfFillEmptyField(const DbfTable& table, const DbfField& field, unsigned char* fieldBytes);
// The memo block number a memo field holds (for SIx tables also its text length); 0 for none.
std::uint32_t dbfMemoBlockNumber(const DbfTable& table, const DbfField& field, const unsigned char* fieldBytes,
                                 std::uint32_t* sixLength = nullptr);
// Reads one memo from an open memo file of the table's kind; nullopt for none, with the reason in `error`
// when the field points to a memo that cannot be read.
std::optional<std::string> dbfReadMemoBlock(const DbfTable& table, std::FILE* memoFile, std::uint32_t block,
                                            std::uint32_t sixLength, std::string* error = nullptr);
std::uint32_t dbfMemoBlockSize(const DbfTable& table, std::FILE* memoFile);

std::uint32_t dbfReadLE32(const unsigned char* p);
std::uint32_t dbfReadBE32(const unsigned char* p);
std::uint16_t dbfReadLE16(const unsigned char* p);
std::uint16_t dbfReadBE16(const unsigned char* p);

} // namespace xbase
