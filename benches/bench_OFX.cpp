// links: zv_statements
// OFX reading at scale: public OFX samples whose transactions the reader keeps, each grown to about
// 20,000 transactions (ZV_OFX_BENCH_TRANSACTIONS) by repeating its transaction list, read by the OFX
// reader (file, encoding, tags, tree, entries, running balances). Times are elapsed times; counters give
// entries per second, megabytes per second and the peak memory. With ZV_OFX_BENCH_DIR set, the grown files
// are also written there so that other readers can be measured on the very same bytes
// (benches/ofx_compare.sh). With ZV_OFX_BENCH_THROUGH_XML set, every file is read through its XML text, the
// way the reader takes the files it does not read directly.
#include "BenchMain.h"
#include "BenchMemory.h"
#include "statements/ofx/MT940SwiftFileParserUBS.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

int ofxBenchTarget()
{
    const int asked = qEnvironmentVariableIntValue("ZV_OFX_BENCH_TRANSACTIONS");
    return asked > 0 ? asked : 20000;
}

// The SGML form (unclosed values, no CDATA) and the XML form (CDATA names and memos).
struct OFXBenchSample
{
    const char* file;
    const char* scaledName;
};
const OFXBenchSample ofxBenchSamples[] = {
    {"ofxparse_bank_medium.ofx", "ofx-sgml-scaled.ofx"},
    {"ofxparse_suncorp.ofx", "ofx-xml-scaled.ofx"},
};

// The sample with its transaction list repeated until it holds about the target; the number of
// transactions through `transactions`. Empty when the sample is missing or has no transaction.
QByteArray ofxBenchScaled(const char* file, int* transactions)
{
    QFile in(QStringLiteral(ZV_SHARED_DIR "/data/samples/ofx/") + QLatin1String(file));
    if (!in.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray bytes = in.readAll();
    const qsizetype first = bytes.indexOf("<STMTTRN>");
    const qsizetype last = bytes.lastIndexOf("</STMTTRN>");
    if (first < 0 || last < first)
        return QByteArray();
    const qsizetype end = last + qsizetype(strlen("</STMTTRN>"));
    const QByteArray list = bytes.mid(first, end - first) + '\n';
    const int perList = int(list.count("<STMTTRN>"));
    const int rounds = (ofxBenchTarget() + perList - 1) / perList;
    *transactions = rounds * perList;
    return bytes.left(first) + list.repeated(rounds) + bytes.mid(end);
}

void readsScaledOFX(benchmark::State& state, const OFXBenchSample& sample)
{
    int transactions = 0;
    const QByteArray bytes = ofxBenchScaled(sample.file, &transactions);
    if (bytes.isEmpty()) {
        state.SkipWithError("the OFX samples of ../shared/data/samples/ofx are not there");
        return;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QLatin1String(sample.scaledName));
    {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
            state.SkipWithError("cannot write the scaled file");
            return;
        }
    }
    const QString copyDir = qEnvironmentVariable("ZV_OFX_BENCH_DIR");
    if (!copyDir.isEmpty()) {
        const QString copy = QDir(copyDir).filePath(QLatin1String(sample.scaledName));
        QFile::remove(copy);
        QFile::copy(path, copy);
    }
    BenchMemory::resetPeakRss();
    qsizetype read = 0;
    const bool throughXml = !qEnvironmentVariableIsEmpty("ZV_OFX_BENCH_THROUGH_XML");
    for (auto _ : state) {
        MT940SwiftFileParserUBS reader(path, QStringLiteral("german"));
        reader.setReportsToErrorLog(false);
        reader.setReadsThroughXml(throughXml);
        reader.parse();
        read = reader.bankEntries().size();
        benchmark::DoNotOptimize(reader.bankEntries().data());
    }
    if (read != transactions)
        state.SkipWithError("the reader did not keep every transaction");
    state.counters["entries"] = double(read);
    state.counters["entries_per_s"] =
        benchmark::Counter(double(read), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["peak_MB"] = double(BenchMemory::procStatusKb("VmHWM:")) / 1024.0;
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

void readsScaledOFXSgml(benchmark::State& state)
{
    readsScaledOFX(state, ofxBenchSamples[0]);
}
BENCHMARK(readsScaledOFXSgml)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

void readsScaledOFXXml(benchmark::State& state)
{
    readsScaledOFX(state, ofxBenchSamples[1]);
}
BENCHMARK(readsScaledOFXXml)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarksAsTheApplicationStarts(argc, argv);
}
