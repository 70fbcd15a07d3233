// links: zv_panes zv_bills zv_paymentfiles zv_database zv_binder zv_model zv_rules zv_foundation zv_platform Qt6::Gui
// The statements list: 10,000 entries matched against a binder of 20,000 payments and written as the
// accounting property list; one search keystroke over 10,000 listed entries (a new text, the results built
// and the first shown); 2,000 entries printed as a statement into a PDF.
#include "BenchBinder.h"
#include "BenchMain.h"
#include "bills/ZVNBankEntriesPrintController.h"
#include "panes/ZVNStatementsExport.h"
#include "panes/ZVNStatementsSearch.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

namespace {

// Debits of the binder's accounts, every third one of a payment's amount and day and one in five naming
// a payment's identifier, with texts of several lines.
QList<ZVNBankEntryPtr> benchStatementEntries(int count)
{
    QList<ZVNBankEntryPtr> entries;
    entries.reserve(count);
    const QDateTime base(QDate(2019, 1, 1), QTime(8, 0), Qt::UTC);
    for (int i = 0; i < count; ++i) {
        BankEntryRecord r;
        const int payment = i * 2 % 20000;
        r.date = base.addSecs(qint64(payment) * 7200);
        r.dateValue = r.date;
        r.creationDate = r.date;
        r.amount = -*Decimal::fromParts(Decimal::Mantissa(i % 3 == 0 ? payment * 1009 % 500000 + 100 : 777 + i), -2,
                                        false);
        r.balance = *Decimal::fromParts(Decimal::Mantissa(1000000 + i), -2, false);
        r.currency = QStringLiteral("CHF");
        r.text = QStringLiteral("Payment order %1").arg(i);
        r.detailedText = QStringLiteral("Payment order %1\nBeneficiary number %2 AG\nZürich").arg(i).arg(i % 300);
        r.account = QStringLiteral("CH93007620116238529%1").arg(payment % 5 + 50);
        if (i % 5 == 0)
            r.endToEndId = QStringLiteral("E2E-%1").arg(payment);
        r.preserveLineBreaks = true;
        entries.append(ZVNBankEntry::bankEntryWithRecord(r));
    }
    return entries;
}

void BM_PropertyListExport10000Entries(benchmark::State& state)
{
    const auto data = BenchBinder::makeBinder(20000);
    const auto entries = benchStatementEntries(10000);
    qsizetype bytes = 0;
    for (auto _ : state) {
        const PlistValue records = ZVNStatementsExport::selectedAbstractsAsDictionaries(entries, data.get());
        const QByteArray plist = PropertyList::write(records, PropertyList::Format::Xml);
        bytes = plist.size();
        benchmark::DoNotOptimize(plist.constData());
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_PropertyListExport10000Entries)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SearchKeystroke10000Entries(benchmark::State& state)
{
    const auto entries = benchStatementEntries(10000);
    ZVNStatementsSearch search;
    search.setEntries(entries);
    const QStringList typed{QStringLiteral("z"), QStringLiteral("zü"), QStringLiteral("7,7"),
                            QStringLiteral("12.3"), QStringLiteral("beneficiary number 2")};
    int found = 0;
    int i = 0;
    for (auto _ : state) {
        search.setSearchText(typed.at(i++ % typed.size()));
        search.displayFirstFound();
        found = search.foundResultsCount();
    }
    state.counters["found"] = found;
}
BENCHMARK(BM_SearchKeystroke10000Entries)->Unit(benchmark::kMillisecond);

void BM_StatementPrint2000Entries(benchmark::State& state)
{
    const auto entries = benchStatementEntries(2000);
    QList<ZVNBankEntriesPrintController::Row> rows;
    for (const auto& e : entries)
        rows.append({e->date(), e->dateValue(), e->detailedText(), e->amount(), e->balance()});
    int pages = 0;
    for (auto _ : state) {
        const ZVNBankEntriesPrintController printed(rows, QStringLiteral("Bank"), QStringLiteral("Holder"),
                                                    QStringLiteral("CH93"), rows.first().date, rows.last().date);
        const QByteArray pdf = printed.pdfDocument();
        pages = printed.numberOfPages();
        benchmark::DoNotOptimize(pdf.constData());
    }
    state.counters["pages"] = pages;
}
BENCHMARK(BM_StatementPrint2000Entries)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return runBenchmarksAsTheApplicationStarts(argc, argv);
}
