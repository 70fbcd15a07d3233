// A small reader of xBase tables (the dBASE, FoxBASE, FoxPro, Visual FoxPro and SIx families) and their memo
// files, on the standard library only. Tables are always opened read-only: the files belong to another
// program. Only a regular file is opened as a table or memo file (a FIFO under the name would block). Texts come back as the table's own bytes; the caller decodes them (see dbfCodePage).
//
// A handle is owned by whoever opened it, from dbfOpenTable to dbfCloseTable (DbfTablePtr does the closing),
// and belongs to one thread at a time. There is no other state, so tables can be read on several threads.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace xbase {

struct DbfTable;

// Records longer than this are refused: no real table comes near it, and a forged header would otherwise
// make the reader allocate gigabytes.
constexpr std::uint32_t kDbfMaxRecordLength = 16u * 1024u * 1024u;
constexpr int kDbfMaxFieldCount = 2047;

struct DbfField
{
    std::string name;
    char type = 0;
    std::uint32_t length = 0; // bytes the field takes in the record
    std::uint8_t decimals = 0;
    std::uint32_t offset = 0; // from the record's start (the deletion byte is at 0)
};

enum class DbfMemoKind { DBase3 = 0, FoxPro = 1, DBase4 = 2, VisualFoxPro = 3, SIx = 4, Level7 = 7 };

// The table at `path`, or null with a reason in `error`.
DbfTable* dbfOpenTable(const std::string& path, std::string* error = nullptr);
// Closes the file and frees the handle; null is ignored.
void dbfCloseTable(DbfTable* table);

struct DbfTableCloser
{
    void operator()(DbfTable* table) const { dbfCloseTable(table); }
};
using DbfTablePtr = std::unique_ptr<DbfTable, DbfTableCloser>;
inline DbfTablePtr dbfOpenTablePtr(const std::string& path, std::string* error = nullptr)
{
    return DbfTablePtr(dbfOpenTable(path, error));
}

// The records there whole, counted from the file size.
std::uint32_t dbfRecordCount(const DbfTable* table);
// What the header promises that the file lacks (records the header counts that are not there, a record cut
// short at the end), in words; empty for a sound table. Such a table is read as far as it goes.
const std::string& dbfDamage(const DbfTable* table);
// Whether record n was read whole into the handle's record buffer.
bool dbfReadRecord(DbfTable* table, std::uint32_t n);
// Whether the record last read carries the deletion mark "*".
bool dbfRecordIsDeleted(const DbfTable* table);
// The first field whose name equals `name` ignoring ASCII case; -1 when none.
int dbfFieldIndexForName(const DbfTable* table, std::string_view name);
int dbfFieldCount(const DbfTable* table);
// Memo fields are M, G and W, and B fields of length byte 10.
bool dbfIsMemoField(const DbfField& field);
const DbfField* dbfField(const DbfTable* table, int index);
// The field of the record last read as text, formatted by its type. Valid until the next call on the handle.
// An index outside the table gives the empty text.
std::string_view dbfFieldString(DbfTable* table, int index);
// The memo text a memo field of the record last read points to; nullopt when it has none (or its text is
// empty), and also when the memo file is missing or the memo cannot be read whole: `error` then says why
// (it is left empty for a field without a memo). dBASE III texts longer than 65,535 bytes are cut there.
std::optional<std::string> dbfMemoText(DbfTable* table, int index, std::string* error = nullptr);

std::uint8_t dbfVersion(const DbfTable* table);
bool dbfIsLevel7(const DbfTable* table);
std::uint32_t dbfHeaderLength(const DbfTable* table);
std::uint32_t dbfRecordLength(const DbfTable* table);
int dbfFirstMemoField(const DbfTable* table);
DbfMemoKind dbfMemoKind(const DbfTable* table);
const std::string& dbfMemoPath(const DbfTable* table);
// The code page the language driver (header byte 29) names, as its number (437, 850, 852, 1250, 1252, ...);
// 0 when the byte is 0 or names no code page this reader knows.
int dbfCodePage(const DbfTable* table);
// The Windows or DOS code page of a language-driver byte; 0 when unknown.
int dbfCodePageForLanguageDriver(std::uint8_t driver);

// Packs a copy-safe way: the records marked deleted leave the table and the memo file is written anew with
// the memos of the remaining records (mode 0), only the records are compacted (mode 1) or only the memo file
// is rebuilt (mode 2). The new table and memo file are built beside the originals and replace them together,
// only when both are complete; any failure leaves both as they were. Every memo is carried over whole: a
// memo that cannot be read whole, one the memo format cannot hold, and a table that lacks records its header
// counts (see dbfDamage) refuse the pack with the reason. The open handle is not changed: open
// the table again to read the packed form.
bool dbfPackTable(DbfTable* table, int mode, std::string* error = nullptr);

} // namespace xbase
