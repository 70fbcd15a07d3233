// links: zv_statements
// A camt.053 of 10,000 entries (the Swiss example statement of ../shared/data/samples scaled up: its
// entries repeated with their references made unique, balances fitted) read into statement entries,
// side by side with `xmllint --noout` merely parsing the same file. Counters: entries per second, the
// rate against xmllint's, and the peak memory of one reading against the file's size.
//
// camt053VersusXmllint takes the three side by side, round by round (ZV_BENCH_ROUNDS rounds, 7): xmllint,
// our reading to entries, our parse of the whole document alone; it reports the medians and the ratios
// xmllint's time / ours (above 1: ours is faster), of the wall-clock and of the processor times, with the
// load average. benches/camt053_compare.sh runs it
// pinned to two cores.
//
// Run: scripts/bench Camt053 (or build-bench/benches/bench_Camt053); ZV_CAMT053_BENCH_FILE=path keeps a
// copy of the scaled file.
#include "BenchMain.h"
#include "BenchMemory.h"
#include "BenchRounds.h"
#include "statements/iso20022/ZVNCamt053Parser.h"
#include "platform/XmlDocument.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <malloc.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int kCamtBenchEntries = 10000;

// The sample with its Ntry elements repeated to `entries`, each repetition's references made unique and
// the closing balance set to the opening balance plus the entries.
QByteArray camtBenchScaled(int entries)
{
    QFile sample(QStringLiteral(ZV_SHARED_DIR "/data/samples/camt053/sepa_file_parser/valid_example_v4.xml"));
    if (!sample.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray xml = sample.readAll();
    const qsizetype first = xml.indexOf("<Ntry>");
    const qsizetype end = xml.lastIndexOf("</Ntry>") + 7;
    if (first < 0 || end < 7)
        return QByteArray();
    const QByteArray block = xml.mid(first, end - first);
    const int perBlock = int(block.count("<Ntry>"));
    QByteArray body;
    body.reserve(block.size() * (entries / perBlock + 1));
    int made = 0;
    for (int round = 0; made < entries; ++round) {
        QByteArray copy = block;
        copy.replace("</AcctSvcrRef>", "-" + QByteArray::number(round) + "</AcctSvcrRef>");
        if (made + perBlock > entries) {
            // Only as many entries of the last copy as are still wanted.
            qsizetype cut = 0;
            for (int k = 0; k < entries - made; ++k)
                cut = copy.indexOf("</Ntry>", cut) + 7;
            copy.truncate(cut);
        }
        made += int(copy.count("<Ntry>"));
        body += copy;
        body += '\n';
    }
    return xml.left(first) + body + xml.mid(end);
}

QString camtBenchFile(QTemporaryDir& dir)
{
    static QByteArray bytes = camtBenchScaled(kCamtBenchEntries);
    if (bytes.isEmpty())
        return QString();
    const QString path = dir.filePath(QStringLiteral("camt053-scaled.xml"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    file.close();
    const QString copy = qEnvironmentVariable("ZV_CAMT053_BENCH_FILE");
    if (!copy.isEmpty()) {
        QFile::remove(copy);
        QFile::copy(path, copy);
    }
    return path;
}

double camtBenchXmllintSeconds = 0; // seconds per parse, measured by the xmllint benchmark

// One reading with the peak memory measured from just before it: run first, on a quiet process.
void camt053PeakMemory(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = camtBenchFile(dir);
    if (path.isEmpty()) {
        state.SkipWithError("the Swiss sample statement is missing (../shared/data/samples)");
        return;
    }
    const double fileMB = double(QFile(path).size()) / (1024.0 * 1024.0);
    for (auto _ : state) {
        // Freed pages given back first (they are kept for reuse), so the growth of the resident set is the peak.
        malloc_trim(0);
        const qint64 before = BenchMemory::procStatusKb("VmRSS:");
        BenchMemory::resetPeakRss();
        ZVNCamt053Parser reader(ZVNISO20022Parser::Source::xmlFilePath(path));
        reader.setReportsToErrorLog(false);
        reader.parse();
        const qint64 peak = BenchMemory::procStatusKb("VmHWM:");
        state.counters["entries"] = double(reader.bankEntries().size());
        state.counters["file_MB"] = fileMB;
        state.counters["peak_over_start_MB"] = double(peak - before) / 1024.0;
        state.counters["peak_per_file"] = double(peak - before) / 1024.0 / fileMB;
    }
}
BENCHMARK(camt053PeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

void xmllintParsesFile(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = camtBenchFile(dir);
    if (path.isEmpty()) {
        state.SkipWithError("the Swiss sample statement is missing (../shared/data/samples)");
        return;
    }
    QElapsedTimer timer;
    qint64 nanoseconds = 0;
    for (auto _ : state) {
        timer.start();
        const int code = QProcess::execute(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
        nanoseconds += timer.nsecsElapsed();
        if (code != 0) {
            state.SkipWithError("xmllint is not available or refused the file");
            return;
        }
    }
    camtBenchXmllintSeconds = double(nanoseconds) / 1e9 / double(state.iterations());
    state.counters["entries_per_s"] =
        benchmark::Counter(double(kCamtBenchEntries), benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(int64_t(state.iterations()) * QFile(path).size());
}
BENCHMARK(xmllintParsesFile)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void camt053ReadsFile(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = camtBenchFile(dir);
    if (path.isEmpty()) {
        state.SkipWithError("the Swiss sample statement is missing (../shared/data/samples)");
        return;
    }
    qsizetype read = 0;
    QElapsedTimer timer;
    qint64 nanoseconds = 0;
    for (auto _ : state) {
        timer.start();
        ZVNCamt053Parser reader(ZVNISO20022Parser::Source::xmlFilePath(path));
        reader.setReportsToErrorLog(false);
        reader.parse();
        read = reader.bankEntries().size();
        benchmark::DoNotOptimize(reader.bankEntries().data());
        nanoseconds += timer.nsecsElapsed();
    }
    state.counters["entries"] = double(read);
    state.counters["entries_per_s"] =
        benchmark::Counter(double(read), benchmark::Counter::kIsIterationInvariantRate);
    const double seconds = double(nanoseconds) / 1e9 / double(state.iterations());
    if (camtBenchXmllintSeconds > 0)
        state.counters["rate_vs_xmllint"] = camtBenchXmllintSeconds / seconds;
    state.SetBytesProcessed(int64_t(state.iterations()) * QFile(path).size());
}
BENCHMARK(camt053ReadsFile)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// One round: xmllint, our reading, our parse alone, each on the same file; medians of the rounds, of the
// wall-clock times and of the processor times.
void camt053VersusXmllint(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = camtBenchFile(dir);
    if (path.isEmpty()) {
        state.SkipWithError("the Swiss sample statement is missing (../shared/data/samples)");
        return;
    }
    std::vector<double> lint, read, parsed, lintCpu, readCpu, parsedCpu;
    qsizetype entries = 0;
    const double loadBefore = BenchRounds::load();
    for (auto _ : state) {
        QElapsedTimer timer;
        double cpu = BenchRounds::childrenCpuMs();
        timer.start();
        const int code = QProcess::execute(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path});
        lint.push_back(double(timer.nsecsElapsed()) / 1e6);
        lintCpu.push_back(BenchRounds::childrenCpuMs() - cpu);
        if (code != 0) {
            state.SkipWithError("xmllint is not available or refused the file");
            return;
        }
        cpu = BenchRounds::threadCpuMs();
        timer.start();
        {
            ZVNCamt053Parser reader(ZVNISO20022Parser::Source::xmlFilePath(path));
            reader.setReportsToErrorLog(false);
            reader.parse();
            entries = reader.bankEntries().size();
            benchmark::DoNotOptimize(reader.bankEntries().data());
        }
        read.push_back(double(timer.nsecsElapsed()) / 1e6);
        readCpu.push_back(BenchRounds::threadCpuMs() - cpu);
        cpu = BenchRounds::threadCpuMs();
        timer.start();
        {
            const std::optional<XmlDocument> document = XmlDocument::parseFile(path);
            benchmark::DoNotOptimize(document.has_value());
        }
        parsed.push_back(double(timer.nsecsElapsed()) / 1e6);
        parsedCpu.push_back(BenchRounds::threadCpuMs() - cpu);
        state.SetIterationTime(read.back() / 1000);
    }
    const double lintMs = BenchRounds::median(lint), readMs = BenchRounds::median(read),
                 parseMs = BenchRounds::median(parsed);
    state.counters["entries"] = double(entries);
    state.counters["xmllint_ms"] = lintMs;
    state.counters["read_ms"] = readMs;
    state.counters["parse_ms"] = parseMs;
    state.counters["read_speed_x_xmllint"] = readMs > 0 ? lintMs / readMs : 0;
    state.counters["parse_speed_x_xmllint"] = parseMs > 0 ? lintMs / parseMs : 0;
    const double lintCpuMs = BenchRounds::median(lintCpu), readCpuMs = BenchRounds::median(readCpu),
                 parseCpuMs = BenchRounds::median(parsedCpu);
    state.counters["xmllint_cpu_ms"] = lintCpuMs;
    state.counters["read_cpu_ms"] = readCpuMs;
    state.counters["parse_cpu_ms"] = parseCpuMs;
    state.counters["read_cpu_x_xmllint"] = readCpuMs > 0 ? lintCpuMs / readCpuMs : 0;
    state.counters["parse_cpu_x_xmllint"] = parseCpuMs > 0 ? lintCpuMs / parseCpuMs : 0;
    state.counters["load_before"] = loadBefore;
    state.counters["load_after"] = BenchRounds::load();
    state.SetLabel("medians; speed_x_xmllint = xmllint's time / ours (above 1: ours is faster)");
}

} // namespace

// xmllint runs as a child process: QProcess wants an application object.
int main(int argc, char** argv)
{
    // Our side runs as in the application (xmllint, a process of its own, makes its memory anew each time).
    startAsTheApplicationStarts();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The rounds are a number of iterations, known only here.
    const int rounds = qEnvironmentVariableIsSet("ZV_BENCH_ROUNDS")
                           ? std::max(1, qEnvironmentVariableIntValue("ZV_BENCH_ROUNDS"))
                           : 7;
    benchmark::RegisterBenchmark("camt053VersusXmllint", camt053VersusXmllint)
        ->Iterations(rounds)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
