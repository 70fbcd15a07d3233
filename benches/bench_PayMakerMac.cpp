// links: zv_paymentfiles zv_binder
// A PayMaker Mac package of 10,000 payments (the nine classes, nested address and message objects; written
// once per run by the tests' fixture script) read through the keyed-archive explorer, mapped, converted and
// added to a binder as one undo step (and the binder freed again): the whole import a user waits for. Goal:
// at most 3 s.
#include "BenchMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "model/Payment.h"
#include "paymentfiles/import/PayMakerMacConverter.h"
#include "paymentfiles/import/ZVNImportAdding.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QUndoStack>

namespace {

const QString& benchPackage()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        QProcess process;
        process.start(QStringLiteral("/usr/bin/python3"),
                      {QStringLiteral(ZV_TEST_DATA_DIR "/paymaker/write_package.py"), dir.path(), QStringLiteral("1000")});
        process.waitForFinished(600000);
        return process.exitCode() == 0 ? dir.filePath(QStringLiteral("package")) : QString();
    }();
    return path;
}

void BM_PayMakerMacImportOf10000(benchmark::State& state)
{
    const QString package = benchPackage();
    if (package.isEmpty()) {
        state.SkipWithError("the fixture script could not write the package (python3)");
        return;
    }
    qsizetype payments = 0;
    for (auto _ : state) {
        ZVNDocument document;
        PayMakerMacConverter converter;
        ZVNError error;
        if (!converter.convertPayMakerMacFileAtPath(package, &error)) {
            state.SkipWithError(qPrintable(error.localizedDescription()));
            return;
        }
        ZVNImportAdding::addImportedResults(document, QStringLiteral("Import"), converter.convertedMyAccounts(),
                                            converter.convertedPayments());
        payments = document.zvnData().allPayments().size();
    }
    state.counters["payments"] = double(payments);
}

} // namespace

BENCHMARK(BM_PayMakerMacImportOf10000)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return runBenchmarksAsTheApplicationStarts(argc, argv);
}
