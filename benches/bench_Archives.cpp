// links: zv_mainwindow zv_paymentfiles Qt6::Gui
// The archived payments list over a binder of 20,000 payments: a change of archive type, year, quarter or
// currency until the list holds its payments sorted (target 100 ms), a search over the whole archive (150
// ms), and the spreadsheet of all the archived payments (1 s).
#include "BenchBinder.h"
#include "binder/ZVNDocument.h"
#include "mainwindow/PaymentColumns.h"
#include "mainwindow/PaymentsTableModel.h"
#include "mainwindow/ZVNDonePVC.h"
#include "paymentfiles/ZVNExcelExportPayments.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

namespace {

constexpr int kArchivePayments = 20000;

struct ArchivesBench
{
    ZVNDocument document;
    PaymentsTableModel model{PaymentsTableModel::Kind::ArchivedPayments};
    ZVNDonePVC list{model};
    ZVNDonePVC::ArchiveState state;

    ArchivesBench()
    {
        auto data = BenchBinder::makeBinder(kArchivePayments);
        PaymentList payments = data->allPayments();
        for (int i = 0; i < payments.size(); ++i) {
            payments[i]->setCurrency(i % 4 ? QStringLiteral("CHF") : QStringLiteral("EUR"));
            payments[i]->setMemo(QStringLiteral("Invoice %1").arg(i * 7 % 100000));
        }
        data->setAllPayments(payments);
        document.setZvnData(data);
        model.setColumns(PaymentColumns::defaultTableColumns());
        list.setDocument(&document);
        list.setArchiveStateProvider([this] { return state; });
    }
};

ArchivesBench& archivesBench()
{
    static ArchivesBench bench;
    return bench;
}

void BM_ArchivesSubsetChange(benchmark::State& state)
{
    ArchivesBench& bench = archivesBench();
    struct Choice
    {
        int tag;
        QVariant value;
        const char* year;
        const char* quarter;
        const char* currency;
    };
    const QList<Choice> choices = {
        {0, QVariantList{QStringLiteral("all")}, "all", "all", "all"},
        {0, QVariantList{QStringLiteral("all")}, "2021", "all", "CHF"},
        {0, QVariantList{QStringLiteral("all")}, "2022", "Q3", "all"},
        {3, QVariantList{QStringLiteral("Group 3"), QStringLiteral("Group 7")}, "all", "all", "all"},
        {1, QVariantList{QStringLiteral("Beneficiary 12")}, "2020", "all", "all"},
        {4, QStringLiteral("Account 2"), "all", "all", "EUR"},
        {2, QVariantList{qint64(12), qint64(250)}, "all", "all", "all"},
    };
    // Each run alternates its choice with the whole archive, so every change really changes the list.
    const Choice& c = choices.at(int(state.range(0)));
    const Choice& back = choices.first();
    bool toChoice = true;
    for (auto _ : state) {
        const Choice& shown = toChoice ? c : back;
        toChoice = !toChoice;
        bench.list.displayPaymentsForSubsetValueYearQuarterCurrency(
            shown.tag, shown.value, QString::fromLatin1(shown.year), QString::fromLatin1(shown.quarter),
            QString::fromLatin1(shown.currency));
        benchmark::DoNotOptimize(bench.model.rowCount());
    }
    state.counters["rows"] = double(bench.model.rowCount());
}
BENCHMARK(BM_ArchivesSubsetChange)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

void BM_ArchivesSearch(benchmark::State& state)
{
    ArchivesBench& bench = archivesBench();
    const QStringList texts = {QStringLiteral("Beneficiary number 12"), QStringLiteral("120"),
                               QStringLiteral("15.03.2021"), QStringLiteral("nowhere")};
    int index = 0;
    for (auto _ : state) {
        bench.list.search(texts.at(index++ % texts.size()));
        benchmark::DoNotOptimize(bench.model.rowCount());
    }
}
BENCHMARK(BM_ArchivesSearch)->Unit(benchmark::kMillisecond);

void BM_ArchivesWorkbook(benchmark::State& state)
{
    ArchivesBench& bench = archivesBench();
    bench.list.displayAllPaymentsInYearQuarterWithCurrency(QStringLiteral("all"), QStringLiteral("all"),
                                                           QStringLiteral("all"));
    QList<ZVNExcelExportColumn> columns;
    for (const PaymentColumn& column : PaymentColumns::defaultTableColumns())
        columns.append({column.identifier, PaymentColumns::localizedTitle(column.identifier), column.width});
    qsizetype bytes = 0;
    for (auto _ : state) {
        PaymentsTableModel* model = &bench.model;
        // As the window makes it: the table's own cell texts, read fresh.
        model->reloadAll();
        const ZVNExcelExportPayments workbook(columns, model->paymentsDatasourceArray(),
                                              [model](qsizetype row, const QString& identifier) {
                                                  return model->cellText(int(row), identifier);
                                              });
        bytes = workbook.excelData().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["rows"] = double(bench.model.rowCount());
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_ArchivesWorkbook)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    archivesBench(); // made before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
