// links: zv_connection zv_bench_httpspeer
// The downloads of a first connection of three years: five accounts, each answering with a package the size
// of a zip of 1,100 daily camt.053 statements (30 to 60 MB; some of statement text, which compresses, some
// of random bytes, which do not, as a zip's), fetched one after the other over HTTPS from the local peer
// (tests/peers/https_peer.py) by a connector's sendDownloadRequest(), which writes each body into a partial
// file of the connection's private folder as it arrives. Goal: the process's peak memory grows by no more
// than twice the largest answer while they arrive. Counters: "largest_MB" (the largest answer),
// "peak_growth_MB" (the resident high-water mark over the resident size when the downloads start, the worst
// iteration), "growth_per_largest" (the two divided: goal <= 2), "MB_per_s" (the five answers over the time
// they took, their checks left out). The second row holds up the main thread for 250 ms after every 8 MB
// received, as a long redraw or a save would: what arrives meanwhile must not pile up in memory.
//
// Run: scripts/bench StreamedDownload (or build-bench/benches/bench_StreamedDownload). Needs python3 and
// openssl (the peer and its certificates).
#include "BenchMain.h"
#include "BenchMemory.h"
#include "HttpsPeer.h"
#include "connection/ZVNConnector.h"
#include "platform/HttpSession.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

constexpr qint64 kMegabyte = 1024 * 1024;
// How often the busy rows hold up the main thread (as a long redraw or a save would) while a body arrives.
constexpr qint64 kHoldEvery = 8 * kMegabyte;

class DownloadBenchConnector : public ZVNConnector
{
public:
    QString bank() const override { return QStringLiteral("KBTG"); }
};

// One answer the peer serves from a file, and what the connector must end up with.
struct Answer
{
    QString path;
    qint64 size = 0;
    QByteArray sha256;
};

QByteArray fileSha256(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return file.open(QIODevice::ReadOnly) && hash.addData(&file) ? hash.result() : QByteArray();
}

// A megabyte of daily statements' text: what a package of uncompressed members is made of.
QByteArray statementText(int megabyte)
{
    QByteArray text;
    text.reserve(kMegabyte + 1024);
    for (int entry = 0; text.size() < kMegabyte; ++entry) {
        const QByteArray id = QByteArray::number(megabyte) + '-' + QByteArray::number(entry);
        text += "<Ntry><Amt Ccy=\"CHF\">" + QByteArray::number(1000 + entry % 977) + "." +
                QByteArray::number(10 + entry % 89) +
                "</Amt><CdtDbtInd>CRDT</CdtDbtInd><Sts>BOOK</Sts><BookgDt><Dt>2024-03-01</Dt></BookgDt>"
                "<AcctSvcrRef>" +
                id + "</AcctSvcrRef><AddtlNtryInf>Movement " + id + "</AddtlNtryInf></Ntry>\n";
    }
    text.truncate(kMegabyte);
    return text;
}

// The answers, written a megabyte at a time (the bench process never holds one whole).
QList<Answer> makeAnswers(const QString& folder)
{
    const QList<std::pair<int, bool>> shapes = {
        {34, true}, {60, false}, {45, true}, {52, false}, {38, false}};
    QList<Answer> answers;
    QRandomGenerator random(20241201);
    for (const auto& [megabytes, text] : shapes) {
        Answer answer;
        answer.path = QDir(folder).filePath(QStringLiteral("answer-%1.bin").arg(answers.size() + 1));
        QFile file(answer.path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        QByteArray chunk(kMegabyte, Qt::Uninitialized);
        for (int megabyte = 0; megabyte < megabytes; ++megabyte) {
            if (text) {
                chunk = statementText(megabyte);
            } else {
                random.fillRange(reinterpret_cast<quint32*>(chunk.data()),
                                 chunk.size() / int(sizeof(quint32)));
            }
            if (file.write(chunk) != chunk.size())
                return {};
        }
        file.close();
        answer.size = qint64(megabytes) * kMegabyte;
        answer.sha256 = fileSha256(answer.path);
        answers << answer;
    }
    return answers;
}

struct Setup
{
    QTemporaryDir folder;
    zvtest::HttpsPeer peer;
    QList<Answer> answers;
    QString error;

    // The answers made and the peer started, serving answer n under "/download/<n>" to connectors that
    // trust its authority.
    Setup()
    {
        answers = makeAnswers(folder.path());
        if (answers.isEmpty()) {
            error = QStringLiteral("the answers could not be made");
            return;
        }
        if (!peer.start(1800)) {
            error = peer.errorString();
            return;
        }
        QJsonArray routes;
        for (int n = 0; n < answers.size(); ++n)
            routes.append(QJsonObject{{QStringLiteral("path"), QStringLiteral("/download/%1").arg(n + 1)},
                                      {QStringLiteral("method"), QStringLiteral("GET")},
                                      {QStringLiteral("file"), answers[n].path},
                                      {QStringLiteral("contentType"), QStringLiteral("application/zip")}});
        if (!peer.setRoutes(routes)) {
            error = QStringLiteral("the peer refused the routes");
            return;
        }
        ZVNConnectorTestNetwork network;
        network.active = true;
        network.authority = peer.certificateAuthority();
        ZVNConnector::installTestNetwork(network);
    }
    ~Setup() { ZVNConnector::installTestNetwork(ZVNConnectorTestNetwork()); }
};

// Made by main() once the application object stands, gone before it.
Setup* downloadSetup = nullptr;

void BM_StreamedDownload(benchmark::State& state)
{
    Setup& made = *downloadSetup;
    if (!made.error.isEmpty()) {
        state.SkipWithError(qPrintable(made.error));
        return;
    }
    const qint64 largest =
        std::max_element(made.answers.begin(), made.answers.end(), [](const Answer& a, const Answer& b) {
            return a.size < b.size;
        })->size;
    qint64 total = 0;
    for (const Answer& answer : std::as_const(made.answers))
        total += answer.size;

    const unsigned long holdMs = static_cast<unsigned long>(state.range(0));
    double worstGrowthKb = 0;
    double downloadSeconds = 0;
    for (auto _ : state) {
        DownloadBenchConnector connector;
        QString failure;
        double checkingSeconds = 0;
        QEventLoop loop;
        // The five downloads in turn, as a connection chains them; each file checked once it is whole (its
        // hash read a megabyte at a time) and removed, as the filing does once it has unpacked it.
        std::function<void(int)> download = [&](int n) {
            if (n == made.answers.size()) {
                loop.quit();
                return;
            }
            const HttpRequest request =
                HttpRequest::get(made.peer.url(QStringLiteral("/download/%1").arg(n + 1)));
            auto heldAt = std::make_shared<qint64>(0);
            const auto progress = [heldAt, holdMs](qint64 received, qint64) {
                if (holdMs > 0 && received - *heldAt >= kHoldEvery) {
                    *heldAt = received;
                    QThread::msleep(holdMs);
                }
            };
            connector.sendDownloadRequest(
                request, QStringLiteral("Statements download request"), 0, progress,
                [&, n](const HttpResponse& response, const QString& filePath) {
                    const Answer& answer = made.answers[n];
                    QElapsedTimer checking;
                    checking.start();
                    if (!response.ok() || filePath.isEmpty())
                        failure = QStringLiteral("answer %1: %2").arg(n + 1).arg(response.errorString);
                    else if (QFileInfo(filePath).size() != answer.size ||
                             fileSha256(filePath) != answer.sha256)
                        failure = QStringLiteral("answer %1 arrived changed").arg(n + 1);
                    QFile::remove(filePath);
                    checkingSeconds += double(checking.nsecsElapsed()) / 1e9;
                    if (failure.isEmpty())
                        download(n + 1);
                    else
                        loop.quit();
                });
        };
        BenchMemory::resetPeakRss();
        const qint64 startKb = BenchMemory::procStatusKb("VmRSS:");
        QElapsedTimer clock;
        clock.start();
        download(0);
        loop.exec();
        downloadSeconds += double(clock.nsecsElapsed()) / 1e9 - checkingSeconds;
        worstGrowthKb = std::max(worstGrowthKb, double(BenchMemory::procStatusKb("VmHWM:") - startKb));
        if (!failure.isEmpty()) {
            state.SkipWithError(qPrintable(failure));
            return;
        }
    }
    const double largestMb = double(largest) / kMegabyte;
    state.counters["largest_MB"] = largestMb;
    state.counters["peak_growth_MB"] = worstGrowthKb / 1024;
    state.counters["growth_per_largest"] = worstGrowthKb / 1024 / largestMb;
    state.counters["MB_per_s"] = double(total) / kMegabyte * double(state.iterations()) / downloadSeconds;
}
BENCHMARK(BM_StreamedDownload)
    ->ArgName("main_thread_held_ms_per_8MB")
    ->Arg(0)
    ->Arg(250)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir root;
    qputenv("ZOLVAN_ROOT", QFile::encodeName(root.path()));
    QCoreApplication app(argc, argv);
    startAsTheApplicationStarts();
    Setup made;
    downloadSetup = &made;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    downloadSetup = nullptr;
    return 0;
}
