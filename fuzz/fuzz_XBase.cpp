// links: zv_xbase
// Reads arbitrary bytes as an xBase table, and what follows a "--memo--" line as its memo file, with every
// memo kind the version byte can name: opening, every record, every field's text and every memo text, then
// a pack of the copy. Whatever the input, nothing may crash or allocate without bound; a field's text never
// runs past what the record holds, and a pack that succeeds leaves a table the reader opens again.
#include "paymentfiles/import/xbase/DbfTable.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

bool writeFile(const std::string& path, const uint8_t* data, size_t size)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool ok = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 256 * 1024)
        return 0;
    static const std::string folder = [] {
        char pattern[] = "/tmp/fuzz_xbase_XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const auto marker = input.find("\n--memo--\n");
    const std::string tableBytes = input.substr(0, marker);
    const std::string memoBytes = marker == std::string::npos ? std::string() : input.substr(marker + 10);
    const std::string table = folder + "/t.dbf";
    if (!writeFile(table, reinterpret_cast<const uint8_t*>(tableBytes.data()), tableBytes.size()))
        return 0;
    for (const char* extension : {"/t.dbt", "/t.fpt", "/t.smt"}) {
        if (!writeFile(folder + extension, reinterpret_cast<const uint8_t*>(memoBytes.data()), memoBytes.size()))
            return 0;
    }
    {
        xbase::DbfTablePtr handle = xbase::dbfOpenTablePtr(table);
        if (!handle)
            return 0;
        const std::uint32_t count = xbase::dbfRecordCount(handle.get());
        for (std::uint32_t n = 0; n < count && n < 64; ++n) {
            if (!xbase::dbfReadRecord(handle.get(), n))
                std::abort();
            for (int i = 0; i < xbase::dbfFieldCount(handle.get()); ++i) {
                const std::string_view text = xbase::dbfFieldString(handle.get(), i);
                volatile char sink = 0;
                for (char c : text)
                    sink = char(sink ^ c);
                (void)xbase::dbfMemoText(handle.get(), i);
            }
        }
        if (count > 64)
            return 0;
        if (!xbase::dbfPackTable(handle.get(), 0))
            return 0;
    }
    if (!xbase::dbfOpenTablePtr(table))
        std::abort();
    return 0;
}
