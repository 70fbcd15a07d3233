// links: zv_xbase
// The xBase reader at scale: a table of 100,000 records of 40 fields (20 character, 10 numeric, 5 date and
// 5 logical fields, written here), every field of every record taken as text. Beside it python3-dbfread
// iterates the very same file (DBF(path, load=False), every value touched), timed in its own process; the
// counters give both times, their ratio and the peak memory of the reader (one record buffer).
#include "paymentfiles/import/xbase/DbfTable.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint32_t kRecords = 100000;

std::string benchTablePath()
{
    static const std::string path = [] {
        char pattern[] = "/tmp/bench_xbase_XXXXXX";
        const char* dir = mkdtemp(pattern);
        return std::string(dir ? dir : "/tmp") + "/bench.dbf";
    }();
    return path;
}

void put(std::vector<unsigned char>& bytes, std::size_t at, std::uint32_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + std::size_t(i)] = std::uint8_t(value >> (8 * i));
}

// A dBASE III table of 40 fields, written once per run.
const std::string& benchTable()
{
    static const std::string path = [] {
        struct Field
        {
            char type;
            int length;
            int decimals;
        };
        std::vector<Field> fields;
        for (int i = 0; i < 20; ++i)
            fields.push_back({'C', 20, 0});
        for (int i = 0; i < 10; ++i)
            fields.push_back({'N', 12, 2});
        for (int i = 0; i < 5; ++i)
            fields.push_back({'D', 8, 0});
        for (int i = 0; i < 5; ++i)
            fields.push_back({'L', 1, 0});
        const std::uint32_t headerLength = 32 + 32 * std::uint32_t(fields.size()) + 1;
        std::uint32_t recordLength = 1;
        for (const auto& f : fields)
            recordLength += std::uint32_t(f.length);
        std::vector<unsigned char> header(headerLength, 0);
        header[0] = 0x03;
        header[1] = 124, header[2] = 1, header[3] = 1;
        put(header, 4, kRecords, 4);
        put(header, 8, headerLength, 2);
        put(header, 10, recordLength, 2);
        header[29] = 0x03; // Windows-1252
        for (std::size_t i = 0; i < fields.size(); ++i) {
            // "F00", "F01", ...: written by snprintf, as gcc's -O3 sees a false overlap in "F" + std::string.
            char name[8];
            const int length = std::snprintf(name, sizeof name, "F%02u", unsigned(i % 100));
            std::memcpy(&header[32 + 32 * i], name, std::size_t(length));
            header[32 + 32 * i + 11] = std::uint8_t(fields[i].type);
            header[32 + 32 * i + 16] = std::uint8_t(fields[i].length);
            header[32 + 32 * i + 17] = std::uint8_t(fields[i].decimals);
        }
        header[headerLength - 1] = 0x0D;
        std::ofstream out(benchTablePath(), std::ios::binary);
        out.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
        std::string record;
        for (std::uint32_t n = 0; n < kRecords; ++n) {
            record.assign(1, n % 97 == 0 ? '*' : ' ');
            char buffer[64];
            for (const auto& f : fields) {
                if (f.type == 'C')
                    std::snprintf(buffer, sizeof buffer, "%-20.20s", (n % 3) ? "Zahlung Rechnung" : "Miete");
                else if (f.type == 'N')
                    std::snprintf(buffer, sizeof buffer, "%12.2f", double(n % 100000) / 7.0);
                else if (f.type == 'D')
                    std::snprintf(buffer, sizeof buffer, "%04u%02u%02u", 2000 + n % 25, 1 + n % 12, 1 + n % 28);
                else
                    std::snprintf(buffer, sizeof buffer, "%c", n % 2 ? 'T' : 'F');
                record.append(buffer, std::size_t(f.length));
            }
            out.write(record.data(), std::streamsize(record.size()));
        }
        out.put('\x1a');
        return benchTablePath();
    }();
    return path;
}

long peakRssKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// dbfread's time for the same walk, in seconds; negative when it cannot run.
double dbfreadSeconds(const std::string& path)
{
    static double seconds = [&] {
        const std::string command =
            "/usr/bin/python3 -c \"import sys, time, dbfread\n"
            "t = time.perf_counter()\n"
            "n = 0\n"
            "for r in dbfread.DBF(sys.argv[1], load=False):\n"
            "    for v in r.values(): n += 1\n"
            "print(time.perf_counter() - t)\" " + path + " 2>/dev/null";
        std::FILE* pipe = popen(command.c_str(), "r");
        if (!pipe)
            return -1.0;
        char line[64] = {};
        const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
        const int rc = pclose(pipe);
        return read && rc == 0 ? std::atof(line) : -1.0;
    }();
    return seconds;
}

void BM_XBaseEveryFieldAsText(benchmark::State& state)
{
    const std::string& path = benchTable();
    std::size_t bytes = 0;
    double ourSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        xbase::DbfTablePtr table = xbase::dbfOpenTablePtr(path);
        if (!table) {
            state.SkipWithError("the bench table cannot be opened");
            return;
        }
        const int fields = xbase::dbfFieldCount(table.get());
        const std::uint32_t count = xbase::dbfRecordCount(table.get());
        for (std::uint32_t n = 0; n < count; ++n) {
            xbase::dbfReadRecord(table.get(), n);
            if (xbase::dbfRecordIsDeleted(table.get()))
                continue;
            for (int i = 0; i < fields; ++i)
                bytes += xbase::dbfFieldString(table.get(), i).size();
        }
        benchmark::DoNotOptimize(bytes);
        ourSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["records"] = kRecords;
    state.counters["ours_s"] = ourSeconds;
    state.counters["peak_rss_kB"] = double(peakRssKb());
    const double theirs = dbfreadSeconds(path);
    if (theirs > 0) {
        state.counters["dbfread_s"] = theirs;
        state.counters["ratio"] = theirs / ourSeconds;
    }
}
BENCHMARK(BM_XBaseEveryFieldAsText)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
