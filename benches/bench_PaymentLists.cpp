// links: zv_paymentfiles zv_binder
// A tab-separated list of 10,000 payments (half red slips, half Swiss IBANs whose bank comes from the bank
// directory) dropped on a binder of 20,000 payments: reading, making the payments and the one undo step that
// adds them, then Undo. Goal: the import with its undo step within 1 s.
#include "BenchBinder.h"
#include "BenchMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "paymentfiles/import/ZVNPaymentListImports.h"

#include <QGuiApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QUndoStack>
#include <benchmark/benchmark.h>

namespace {

QByteArray tabList(int lines)
{
    QByteArray text;
    text.reserve(lines * 140);
    for (int i = 0; i < lines; ++i) {
        const bool postal = i % 2 == 0;
        const QString fields[18] = {
            QStringLiteral("Name %1").arg(i), QStringLiteral("First"), QString(), QStringLiteral("3000"),
            QStringLiteral("Bern"), postal ? QStringLiteral("25-9876-7") : QStringLiteral("CH4900230000012345678"),
            QString(), QStringLiteral("Invoice %1").arg(i), QStringLiteral("%1.%2").arg(i % 5000).arg(i % 100, 2, 10, QLatin1Char('0')),
            QStringLiteral("01.03.2025"), QString(), QString(), QString(), QStringLiteral("memo"),
            QStringLiteral("text"), QString(), QStringLiteral("6000"), QString()};
        QStringList row;
        for (const QString& field : fields)
            row << field;
        text += row.join(QLatin1Char('\t')).toUtf8() + '\n';
    }
    return text;
}

void BM_TabListIntoLargeBinder(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.ovzvvpcc"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(tabList(10000));
    file.close();
    ZVNDocument document;
    document.setZvnData(BenchBinder::makeBinder(20000));
    for (auto _ : state) {
        const ZVNListImportResult result = ZVNPaymentListImports::importVPCCAtPath(document, path);
        if (result.added != 10000)
            state.SkipWithError("not every line came in");
        state.PauseTiming();
        document.undoStack().undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TabListIntoLargeBinder)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return runBenchmarksAsTheApplicationStarts(argc, argv);
}
