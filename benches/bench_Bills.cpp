// links: zv_bills zv_model zv_rules zv_foundation zv_platform
// One A4 QR-bill page from its PDF to its payload: our road (render, detect; 300 dpi where natural size
// finds nothing) and a render at 300 dpi plus detection alone, side by side with pdftoppm -r 300 -gray
// followed by zbarimg on the same file (both child processes, as a user would run them). The bill is the
// published example whose dense code needs 300 dpi. BM_Render300Memory reports the peak memory a 300-dpi
// render adds (counter "peak_MB"). BM_VersusPdftoppmZbarimg alternates the file opened and read to its
// payload our way and the two programs, each round, and reports both medians ("ours_ms", "tools_ms"), ours
// over theirs ("ratio") and the load average ("load"). Started as the application starts (freed memory kept).
#include "BenchMain.h"
#include "BenchMemory.h"
#include "BenchVersus.h"
#include "bills/ZVNBillQrSearch.h"
#include "platform/PdfDocument.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <vector>

namespace {

QString billPath()
{
    return QStringLiteral(ZV_SHARED_DIR "/data/samples/qrbill/pdf/manuelbl_a4bill_ex5.pdf");
}

void BM_BillPageOurRoad(benchmark::State& state)
{
    const auto pdf = PdfDocument::open(billPath());
    if (!pdf) {
        state.SkipWithError("the shared bill is missing");
        return;
    }
    for (auto _ : state) {
        const auto found = ZVNBillQrSearch::firstSwissQr(*pdf);
        if (!found) {
            state.SkipWithError("no payload found");
            return;
        }
        benchmark::DoNotOptimize(found->payload);
    }
}
BENCHMARK(BM_BillPageOurRoad)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BillPage300DpiAndDetect(benchmark::State& state)
{
    for (auto _ : state) {
        // The file is read afresh, as pdftoppm does.
        const auto pdf = PdfDocument::open(billPath());
        if (!pdf) {
            state.SkipWithError("the shared bill is missing");
            return;
        }
        const QString payload = ZVNBillQrSearch::swissPayloadInImage(pdf->renderPage(0, 300, true));
        if (payload.isEmpty()) {
            state.SkipWithError("no payload found");
            return;
        }
        benchmark::DoNotOptimize(payload);
    }
}
BENCHMARK(BM_BillPage300DpiAndDetect)->Unit(benchmark::kMillisecond)->UseRealTime();

// pdftoppm -r 300 -gray on the first page, then zbarimg on its picture; the payload zbarimg printed.
QByteArray pdftoppmThenZbarimg(const QString& pdftoppm, const QString& zbarimg, const QString& prefix)
{
    QProcess render;
    render.start(pdftoppm, {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-gray"),
                            QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                            QStringLiteral("1"), QStringLiteral("-singlefile"), billPath(), prefix});
    render.waitForFinished(-1);
    QProcess detect;
    detect.start(zbarimg, {QStringLiteral("-q"), QStringLiteral("--raw"), prefix + QStringLiteral(".pgm")});
    detect.waitForFinished(-1);
    return detect.readAllStandardOutput();
}

// The two programs, or false with the benchmark skipped when one is not installed.
bool findTools(benchmark::State& state, QString& pdftoppm, QString& zbarimg)
{
    pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    if (!pdftoppm.isEmpty() && !zbarimg.isEmpty())
        return true;
    state.SkipWithError("pdftoppm (poppler-utils) or zbarimg (zbar-tools) is not installed");
    return false;
}

void BM_PdftoppmThenZbarimg(benchmark::State& state)
{
    QString pdftoppm;
    QString zbarimg;
    if (!findTools(state, pdftoppm, zbarimg))
        return;
    QTemporaryDir folder;
    const QString prefix = folder.filePath(QStringLiteral("page"));
    for (auto _ : state) {
        const QByteArray payload = pdftoppmThenZbarimg(pdftoppm, zbarimg, prefix);
        if (!payload.startsWith("SPC")) {
            state.SkipWithError("zbarimg found no payload");
            return;
        }
        benchmark::DoNotOptimize(payload);
    }
}
BENCHMARK(BM_PdftoppmThenZbarimg)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VersusPdftoppmZbarimg(benchmark::State& state)
{
    QString pdftoppm;
    QString zbarimg;
    if (!findTools(state, pdftoppm, zbarimg))
        return;
    QTemporaryDir folder;
    const QString prefix = folder.filePath(QStringLiteral("page"));
    std::vector<double> ours;
    std::vector<double> tools;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        const auto pdf = PdfDocument::open(billPath());
        const auto found = pdf ? ZVNBillQrSearch::firstSwissQr(*pdf) : std::nullopt;
        ours.push_back(double(clock.nsecsElapsed()) / 1e6);
        clock.start();
        const QByteArray payload = pdftoppmThenZbarimg(pdftoppm, zbarimg, prefix);
        tools.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (!found || !payload.startsWith("SPC")) {
            state.SkipWithError("the shared bill is missing or gave no payload");
            return;
        }
    }
    reportVersus(state, ours, "tools", tools);
}
BENCHMARK(BM_VersusPdftoppmZbarimg)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Render300Memory(benchmark::State& state)
{
    const auto pdf = PdfDocument::open(billPath());
    if (!pdf) {
        state.SkipWithError("the shared bill is missing");
        return;
    }
    qint64 peakKb = 0;
    for (auto _ : state) {
        BenchMemory::resetPeakRss();
        const qint64 before = BenchMemory::procStatusKb("VmRSS:");
        QImage image = pdf->renderPage(0, 300);
        benchmark::DoNotOptimize(image.constBits());
        peakKb = std::max(peakKb, BenchMemory::procStatusKb("VmHWM:") - before);
    }
    state.counters["peak_MB"] = double(peakKb) / 1024.0;
}
BENCHMARK(BM_Render300Memory)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return runBenchmarksAsTheApplicationStarts(argc, argv);
}
