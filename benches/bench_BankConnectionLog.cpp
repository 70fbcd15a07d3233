// links: zv_connection
// The bank connection log with a shared file of 30 MB, as one grown for years holds it (five binders, a year
// of entries): logging one entry and saving the shared file on the turn of the event loop, as the application
// does. "FirstEntry" starts each time from the 30 MB file (read, pruned, written); "NextEntry" is every
// entry after it. ZV_BENCH_LOG_MB sets the file's size.
#include "BenchMain.h"
#include "connection/ZVNBankConnectionLog.h"
#include "platform/PropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

class BenchLogStore : public ZVNBankConnectionLog::Store
{
public:
    explicit BenchLogStore(const QString& path) : path_(path) {}
    QString binderLog() const override { return text_; }
    void setBinderLog(const QString& text) override { text_ = text; }
    QString binderName() const override { return QStringLiteral("Binder 2"); }
    QString sharedLogPath() const override { return path_; }

private:
    QString path_;
    QString text_;
};

QTemporaryDir& benchFolder()
{
    static QTemporaryDir folder;
    return folder;
}

// The bytes of the large shared file, made once.
const QByteArray& largeSharedLog()
{
    static const QByteArray bytes = [] {
        const qsizetype megabytes = qEnvironmentVariableIntValue("ZV_BENCH_LOG_MB") > 0
                                        ? qEnvironmentVariableIntValue("ZV_BENCH_LOG_MB")
                                        : 30;
        const qsizetype perBinder = (megabytes << 20) / 5;
        const QDateTime start = QDateTime::currentDateTime().addDays(-360);
        std::vector<PlistValue::Entry> texts;
        for (int binder = 0; binder < 5; ++binder) {
            QString text;
            text.reserve(perBinder + 200);
            for (int n = 0; text.size() < perBinder; ++n) {
                const QDateTime moment = start.addSecs(qint64(n) * 60);
                text += QStringLiteral("\n\n-   BKB  %1  Statement downloaded\nMT940 statement %2 of account "
                                       "CH93 0076 2011 6238 5295 7 stored")
                            .arg(ZVNBankConnectionLog::logDateStamp(moment))
                            .arg(n);
            }
            texts.emplace_back(QStringLiteral("Binder %1").arg(binder), text);
        }
        return PropertyList::write(PlistValue::dictionary(std::move(texts)), PropertyList::Format::Xml);
    }();
    return bytes;
}

QString benchSharedPath()
{
    return QDir(benchFolder().path()).filePath(QStringLiteral("SharedBankLogs.plist"));
}

void plantLargeSharedLog()
{
    QFile file(benchSharedPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(largeSharedLog()) != largeSharedLog().size())
        qFatal("cannot write the shared log");
}

void logOneEntry(ZVNBankConnectionLog& log, int n)
{
    log.logBankMessageOfTypeForBank(QStringLiteral("statement %1 stored").arg(n), 3, QStringLiteral("BKB"));
    QCoreApplication::processEvents(); // the save of this turn
}

void BM_BankLogFirstEntry(benchmark::State& state)
{
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        plantLargeSharedLog();
        BenchLogStore store(benchSharedPath());
        ZVNBankConnectionLog log(&store);
        state.ResumeTiming();
        logOneEntry(log, n++);
    }
}
BENCHMARK(BM_BankLogFirstEntry)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BankLogNextEntry(benchmark::State& state)
{
    plantLargeSharedLog();
    BenchLogStore store(benchSharedPath());
    ZVNBankConnectionLog log(&store);
    int n = 0;
    logOneEntry(log, n++);
    for (auto _ : state)
        logOneEntry(log, n++);
    state.counters["file_MB"] = double(QFileInfo(benchSharedPath()).size()) / (1 << 20);
}
BENCHMARK(BM_BankLogNextEntry)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    // The log's default paths lie in the database package: a private one, never the user's.
    QTemporaryDir root;
    qputenv("ZOLVAN_ROOT", QFile::encodeName(root.path()));
    QCoreApplication application(argc, argv);
    return runBenchmarksAsTheApplicationStarts(argc, argv);
}
