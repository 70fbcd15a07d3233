// links: zv_panes_ui zv_panes zv_binder
// 5,000 beneficiaries in 200 groups (25 each; every tenth beneficiary also in a second group, 500 left
// unfiled): the pane's reload (the outline rebuilt from the binder, every group expanded), one search
// keystroke, and the beneficiaries manager window opened on all groups and painted off-screen (its rows
// painted, fields made for the current row only). Targets: reload under 100 ms, a keystroke under 30 ms,
// the window shown under 500 ms.
#include "BenchMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "model/AllPayments.h"
#include "model/BenGroup.h"
#include "model/Payment.h"
#include "panes/BenDrawerController.h"
#include "panes/ui/ZVNBeneficiariesManagerWindow.h"

#include <QApplication>
#include <QTableView>
#include <benchmark/benchmark.h>

namespace {

constexpr int kBeneficiaries = 5000;
constexpr int kGroups = 200;

ZVNDocument& benchDocument()
{
    static ZVNDocument* document = [] {
        auto* made = new ZVNDocument;
        made->setFileURL(QStringLiteral("/bench/Beneficiaries.ZVda"));
        ZVNData& data = made->zvnData();
        for (int group = 0; group < kGroups; ++group) {
            auto benGroup = std::make_shared<BenGroup>();
            benGroup->setGroupName(QStringLiteral("Group %1").arg(group, 3, 10, QLatin1Char('0')));
            data.addBenGroup(benGroup);
        }
        for (int index = 0; index < kBeneficiaries; ++index) {
            auto payment = AllPayments::newPaymentOfClass(
                index % 3 == 0 ? QStringLiteral("PaymentQRMANUAL")
                               : (index % 3 == 1 ? QStringLiteral("PaymentCH") : QStringLiteral("PaymentVB")));
            const QString name = QStringLiteral("Beneficiary %1").arg(index, 4, 10, QLatin1Char('0'));
            payment->setBeneficiary(name);
            payment->setBenName(QStringLiteral("Firm %1 AG").arg(index));
            payment->setBenAccount(QStringLiteral("CH9300762011623852957"));
            data.addToBeneficiaries(payment);
            if (index < kBeneficiaries - 500) {
                const auto stored = data.beneficiaryWithName(name);
                data.moveBeneficiaryIntoBenGroup(stored,
                                                 QStringLiteral("Group %1").arg(index / 25, 3, 10, QLatin1Char('0')));
                if (index % 10 == 0)
                    data.moveBeneficiaryIntoBenGroup(
                        stored, QStringLiteral("Group %1").arg((index / 25 + 7) % kGroups, 3, 10, QLatin1Char('0')));
            }
        }
        return made;
    }();
    return *document;
}

void BM_PaneReload(benchmark::State& state)
{
    BenDrawerController pane([] { return &benchDocument(); });
    pane.reload();
    for (const QString& group : pane.groupNames())
        pane.setExpanded(group, true);
    for (auto _ : state) {
        pane.reload();
        benchmark::DoNotOptimize(pane.rowCount());
    }
    state.counters["rows"] = pane.rowCount();
}
BENCHMARK(BM_PaneReload)->Unit(benchmark::kMillisecond);

void BM_PaneSearchKeystroke(benchmark::State& state)
{
    BenDrawerController pane([] { return &benchDocument(); });
    pane.reload();
    int keystroke = 0;
    for (auto _ : state) {
        pane.search(QStringLiteral("ary %1").arg(keystroke++ % 10));
        benchmark::DoNotOptimize(pane.rowCount());
    }
}
BENCHMARK(BM_PaneSearchKeystroke)->Unit(benchmark::kMillisecond);

void BM_ManagerWindowShown(benchmark::State& state)
{
    for (auto _ : state) {
        ZVNBeneficiariesManagerWindow window([] { return &benchDocument().zvnData(); });
        window.openWithSelection({});
        window.beneficiariesTable()->setCurrentIndex(window.beneficiariesTable()->model()->index(0, 0));
        window.repaint();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(window.beneficiariesTable()->model()->rowCount());
    }
}
BENCHMARK(BM_ManagerWindowShown)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return runBenchmarksAsTheApplicationStarts(argc, argv);
}
