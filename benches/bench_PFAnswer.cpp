// links: zv_connectors
// A PostFinance download answer of 50 MB (flat values, "BEGIN_FILE", 50 MB of file bytes, "END_FILE",
// the closing values) cut out and read by PFResponseParser, as the connector reads every downloaded file.
// Goal: at most 150 ms (pfAnswerCutOutAndRead), and a peak memory of at most 3 times the answer, the answer
// itself included (pfAnswerPeakMemory). Counters: "answer_MB", "file_MB" (the bytes cut out, to check the
// cut), "peak_over_start_MB" (growth of the resident set while reading, the answer already held) and
// "peak_per_answer" ((answer + growth) / answer).
//
// Run: scripts/bench PFAnswer (or build-bench/benches/bench_PFAnswer).
#include "BenchMain.h"
#include "BenchMemory.h"
#include "connectors/postfinance/PFResponseParser.h"

#include <QByteArray>
#include <benchmark/benchmark.h>
#include <malloc.h>

namespace {

constexpr qsizetype kPFAnswerFileBytes = 50 * 1024 * 1024;

// The answer as the bank sends a large file: binary-looking bytes with line breaks, NULs and texts that
// resemble the markers, so the matchers have work to do.
QByteArray pfAnswer()
{
    const QByteArray head =
        "BEGIN_HEADER\nBEGIN_ERROR_NUMB\n0\nEND_ERROR_NUMB\nBEGIN_ERROR_MSG\n\nEND_ERROR_MSG\n"
        "END_HEADER\nBEGIN_DATA\nBEGIN_FILE\n";
    const QByteArray tail = "\nEND_FILE\nEND_DATA\n";
    QByteArray answer;
    answer.reserve(head.size() + kPFAnswerFileBytes + tail.size());
    answer.append(head);
    quint32 state = 0x2545F491u;
    char* out = nullptr;
    answer.resize(head.size() + kPFAnswerFileBytes);
    out = answer.data() + head.size();
    for (qsizetype i = 0; i < kPFAnswerFileBytes; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        out[i] = char(state & 0xFF);
    }
    for (qsizetype i = 4096; i + 16 < kPFAnswerFileBytes; i += 65536)
        memcpy(out + i, "\nEND_FIL BEGIN_\n", 16);
    answer.append(tail);
    return answer;
}

// The time of one reading: the reader made from the answer, parsed, its file taken.
void pfAnswerCutOutAndRead(benchmark::State& state)
{
    const QByteArray answer = pfAnswer();
    for (auto _ : state) {
        PFResponseParser reader(answer, PFResponseParser::mt940DownloadFileResponse());
        const bool parsed = reader.parse();
        const QByteArray file = reader.fileData();
        benchmark::DoNotOptimize(file.constData());
        if (!parsed || reader.errorCode() != 0 || file.size() != kPFAnswerFileBytes + 1)
            state.SkipWithError("the answer was not read");
    }
    state.counters["answer_MB"] = double(answer.size()) / (1024.0 * 1024.0);
}
BENCHMARK(pfAnswerCutOutAndRead)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// One reading with the peak memory measured from just before it, the answer already held.
void pfAnswerPeakMemory(benchmark::State& state)
{
    const QByteArray answer = pfAnswer();
    const double answerMB = double(answer.size()) / (1024.0 * 1024.0);
    for (auto _ : state) {
        // Freed pages given back first (they are kept for reuse), so the growth of the resident set is the
        // peak.
        malloc_trim(0);
        const qint64 before = BenchMemory::procStatusKb("VmRSS:");
        BenchMemory::resetPeakRss();
        PFResponseParser reader(answer, PFResponseParser::mt940DownloadFileResponse());
        const bool parsed = reader.parse();
        const QByteArray file = reader.fileData();
        benchmark::DoNotOptimize(file.constData());
        const qint64 peak = BenchMemory::procStatusKb("VmHWM:");
        if (!parsed)
            state.SkipWithError("the answer was not read");
        state.counters["answer_MB"] = answerMB;
        state.counters["file_MB"] = double(file.size()) / (1024.0 * 1024.0);
        state.counters["peak_over_start_MB"] = double(peak - before) / 1024.0;
        state.counters["peak_per_answer"] = (answerMB + double(peak - before) / 1024.0) / answerMB;
    }
}
BENCHMARK(pfAnswerPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarksAsTheApplicationStarts(argc, argv);
}
