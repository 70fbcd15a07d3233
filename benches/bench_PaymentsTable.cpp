// links: zv_mainwindow Qt6::Gui
// A payments table of twenty thousand payments of several kinds: the model filled (and sorted by its default
// column), sorted by each of the thirty columns and by creation serial, and the values of one screenful of
// visible cells read as the view paints them, first from cold rows and then from kept ones.
#include "mainwindow/PaymentsTableModel.h"
#include "model/kinds/PaymentBP.h"
#include "model/kinds/PaymentQR.h"
#include "model/kinds/PaymentSEPA.h"
#include "model/kinds/PaymentVB.h"
#include "model/kinds/PaymentVP.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <random>

namespace {

constexpr int kTablePayments = 20000;

PaymentList makeTablePayments()
{
    std::mt19937 random(11);
    PaymentList payments;
    payments.reserve(kTablePayments);
    const QDateTime base(QDate(2026, 1, 5), QTime(9, 0));
    for (int i = 0; i < kTablePayments; ++i) {
        std::shared_ptr<Payment> payment;
        switch (i % 5) {
        case 0:
            payment = Entry::create<PaymentVP>();
            break;
        case 1:
            payment = Entry::create<PaymentVB>();
            payment->setValueForKey(QStringLiteral("bankName"), QStringLiteral("Bank %1").arg(random() % 50));
            break;
        case 2: {
            auto qr = Entry::create<PaymentQR>();
            qr->setBenReference(
                QStringLiteral("2100000000031394714300%1").arg(random() % 100000, 5, 10, QLatin1Char('0')));
            qr->setSwico10(QStringLiteral("INV-%1").arg(random() % 9000));
            qr->setSwico11(base.addDays(random() % 300));
            qr->setSwico32Flattened(QStringLiteral("8.1% on %1").arg(random() % 1000));
            payment = qr;
            break;
        }
        case 3: {
            auto bp = Entry::create<PaymentBP>();
            bp->setBenReference(QStringLiteral("12000000012345%1").arg(random() % 100000));
            payment = bp;
            break;
        }
        default:
            payment = Entry::create<PaymentSEPA>();
            payment->setValueForKey(QStringLiteral("bankName"), QStringLiteral("DEUTDEFF"));
            break;
        }
        payment->setBeneficiary(QStringLiteral("Beneficiary %1").arg(random() % 2000));
        payment->setBenName(QStringLiteral("Name %1").arg(random() % 2000));
        payment->setAmount(Decimal::fromParts(random() % 1000000, -2, false));
        payment->setCurrency(random() % 4 ? QStringLiteral("CHF") : QStringLiteral("EUR"));
        payment->setDate(base.addDays(random() % 700));
        payment->setMyAccountName(QStringLiteral("Account %1").arg(random() % 5));
        payment->setMemo(random() % 3 ? QStringLiteral("Memo %1").arg(random() % 500) : QString());
        payment->setStatus(int(random() % 3));
        payment->setIsUnseen(random() % 7 == 0);
        payments.append(std::move(payment));
    }
    return payments;
}

const PaymentList& tablePayments()
{
    static const PaymentList payments = makeTablePayments();
    return payments;
}

PaymentColumnList allTableColumns()
{
    PaymentColumnList columns;
    for (const QString& identifier : PaymentColumns::allIdentifiers())
        columns.append(*PaymentColumns::tableColumnConfigurationDictionaryForIdentifier(identifier));
    return columns;
}

void BM_FillModel(benchmark::State& state)
{
    PaymentsTableModel model(PaymentsTableModel::Kind::CurrentPayments);
    model.setColumns(PaymentColumns::defaultTableColumns());
    model.sortDescriptor()->identifier = QStringLiteral("status");
    for (auto _ : state) {
        model.setPaymentsDatasourceArray(tablePayments());
        model.sortPayments();
    }
    state.SetItemsProcessed(state.iterations() * kTablePayments);
}
BENCHMARK(BM_FillModel)->Unit(benchmark::kMillisecond);

void BM_SortByColumn(benchmark::State& state)
{
    const QString identifier = state.range(0) < PaymentColumns::identifierCount
                                   ? PaymentColumns::allIdentifiers().at(int(state.range(0)))
                                   : QStringLiteral("serial");
    state.SetLabel(identifier.toStdString());
    PaymentsTableModel model(PaymentsTableModel::Kind::CurrentPayments);
    model.setColumns(allTableColumns());
    model.setPaymentsDatasourceArray(tablePayments());
    model.sortDescriptor()->identifier = identifier;
    bool descending = false;
    for (auto _ : state) {
        model.sortDescriptor()->isDescendingSort = descending;
        descending = !descending;
        model.sortPayments();
    }
    state.SetItemsProcessed(state.iterations() * kTablePayments);
}
BENCHMARK(BM_SortByColumn)->DenseRange(0, PaymentColumns::identifierCount, 1)->Unit(benchmark::kMillisecond);

// One screenful: 40 rows of the six default columns, every role the view asks while painting a cell.
void paintScreen(const PaymentsTableModel& model, int firstRow)
{
    static constexpr int roles[] = {Qt::DisplayRole,    Qt::DecorationRole,    Qt::FontRole,
                                    Qt::ForegroundRole, Qt::TextAlignmentRole, Qt::BackgroundRole,
                                    Qt::CheckStateRole};
    for (int row = firstRow; row < firstRow + 40; ++row)
        for (int column = 0; column < model.columnCount(); ++column)
            for (const int role : roles)
                benchmark::DoNotOptimize(model.data(model.index(row, column), role));
}

void BM_VisibleCellsCold(benchmark::State& state)
{
    PaymentsTableModel model(PaymentsTableModel::Kind::CurrentPayments);
    model.setColumns(PaymentColumns::defaultTableColumns());
    model.setPaymentsDatasourceArray(tablePayments());
    for (auto _ : state) {
        state.PauseTiming();
        model.reloadAll();
        state.ResumeTiming();
        paintScreen(model, 1000);
    }
    state.SetItemsProcessed(state.iterations() * 40 * 6);
}
BENCHMARK(BM_VisibleCellsCold)->Unit(benchmark::kMicrosecond);

void BM_VisibleCellsKept(benchmark::State& state)
{
    PaymentsTableModel model(PaymentsTableModel::Kind::CurrentPayments);
    model.setColumns(PaymentColumns::defaultTableColumns());
    model.setPaymentsDatasourceArray(tablePayments());
    paintScreen(model, 1000);
    for (auto _ : state)
        paintScreen(model, 1000);
    state.SetItemsProcessed(state.iterations() * 40 * 6);
}
BENCHMARK(BM_VisibleCellsKept)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    tablePayments(); // made before any timing
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
