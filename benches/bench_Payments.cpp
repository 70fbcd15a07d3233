// links: zv_model
// Twenty thousand payments, as a large binder holds: made with their defaults (alone, and then filled),
// indexed by attribute name (value -> payments, as the binder's indexes are), and sorted by list columns as
// the application sorts them (and, for comparison, pair by pair through the column comparators). Each
// benchmark reports payments per second. The serials of new records: from the clock and, as a test or an
// import may ask for them, all at one fixed time.
#include "BenchMain.h"
#include "BenchRounds.h"
#include "model/AttributeOrder.h"
#include "model/Payment.h"
#include "model/SerialGenerator.h"

#include <QHash>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <random>
#include <vector>

namespace {

constexpr int kPayments = 20000;

std::vector<std::shared_ptr<Payment>> makePayments()
{
    std::mt19937 random(7);
    std::vector<std::shared_ptr<Payment>> payments;
    payments.reserve(kPayments);
    const QDateTime base(QDate(2026, 1, 5), QTime(9, 0));
    for (int i = 0; i < kPayments; ++i) {
        auto payment = Entry::create<Payment>();
        payment->setBenName(QStringLiteral("Beneficiary %1").arg(random() % 2000));
        payment->setBeneficiary(QStringLiteral("ben%1").arg(random() % 2000));
        payment->setAmount(Decimal::fromParts(random() % 1000000, -2, false));
        payment->setDate(base.addDays(random() % 700));
        payment->setMyAccountName(QStringLiteral("Account %1").arg(random() % 5));
        payment->setIsExportable(random() % 2);
        if (random() % 10 == 0)
            payment->setOrderNumber(1 + random() % 300);
        payments.push_back(std::move(payment));
    }
    return payments;
}

// New payments with their defaults only, as the list's "New Payment" makes them; dropped outside the timing.
void BM_NewPayments(benchmark::State& state)
{
    std::vector<std::shared_ptr<Payment>> payments;
    payments.reserve(kPayments);
    for (auto _ : state) {
        for (int i = 0; i < kPayments; ++i)
            payments.push_back(Entry::create<Payment>());
        state.PauseTiming();
        payments.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPayments);
}
BENCHMARK(BM_NewPayments)->Unit(benchmark::kMillisecond);

void BM_CreatePayments(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(makePayments());
    state.SetItemsProcessed(state.iterations() * kPayments);
}
BENCHMARK(BM_CreatePayments)->Unit(benchmark::kMillisecond);

// A payment made and six attributes set, as a paste or an import makes each: the values are texts, an
// amount and a day the caller already holds (prepared outside the timing, like BM_CreatePayments' values
// but without formatting them), and the payments are dropped outside the timing as in BM_NewPayments.
void BM_PaymentMadeAndSixAttributesSet(benchmark::State& state)
{
    struct Values
    {
        QString benName, beneficiary, myAccountName;
        std::optional<Decimal> amount;
        QDateTime date;
        bool exportable = false;
    };
    std::mt19937 random(7);
    std::vector<Values> values(kPayments);
    const QDateTime base(QDate(2026, 1, 5), QTime(9, 0));
    for (Values& v : values) {
        v.benName = QStringLiteral("Beneficiary %1").arg(random() % 2000);
        v.beneficiary = QStringLiteral("ben%1").arg(random() % 2000);
        v.amount = Decimal::fromParts(random() % 1000000, -2, false);
        v.date = base.addDays(random() % 700);
        v.myAccountName = QStringLiteral("Account %1").arg(random() % 5);
        v.exportable = random() % 2;
    }
    std::vector<std::shared_ptr<Payment>> payments;
    payments.reserve(kPayments);
    for (auto _ : state) {
        for (const Values& v : values) {
            auto payment = Entry::create<Payment>();
            payment->setBenName(v.benName);
            payment->setBeneficiary(v.beneficiary);
            payment->setAmount(v.amount);
            payment->setDate(v.date);
            payment->setMyAccountName(v.myAccountName);
            payment->setIsExportable(v.exportable);
            payments.push_back(std::move(payment));
        }
        state.PauseTiming();
        payments.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPayments);
    // Printed with an SI prefix: "467n" is 467 ns a payment.
    state.counters["seconds_per_payment"] = benchmark::Counter(
        double(state.iterations() * kPayments), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PaymentMadeAndSixAttributesSet)->Unit(benchmark::kMillisecond);

void BM_SerialsFromTheClock(benchmark::State& state)
{
    for (auto _ : state) {
        SerialGenerator generator;
        for (int i = 0; i < kPayments; ++i)
            benchmark::DoNotOptimize(generator.next());
    }
    state.SetItemsProcessed(state.iterations() * kPayments);
}
BENCHMARK(BM_SerialsFromTheClock)->Unit(benchmark::kMillisecond);

void BM_SerialsAtOneFixedTime(benchmark::State& state)
{
    const QDateTime now(QDate(2026, 12, 14), QTime(13, 5, 7, 42));
    for (auto _ : state) {
        SerialGenerator generator;
        for (int i = 0; i < kPayments; ++i)
            benchmark::DoNotOptimize(generator.next(now));
    }
    state.SetItemsProcessed(state.iterations() * kPayments);
}
BENCHMARK(BM_SerialsAtOneFixedTime)->Unit(benchmark::kMillisecond);

void BM_IndexByAttribute(benchmark::State& state)
{
    const auto payments = makePayments();
    const QStringList attributes = {QStringLiteral("beneficiary"), QStringLiteral("myAccountName"),
                                    QStringLiteral("paymentsYear"), QStringLiteral("status")};
    for (auto _ : state) {
        for (const QString& attribute : attributes) {
            QHash<QString, std::vector<Payment*>> index;
            for (const auto& payment : payments)
                index[payment->valueForKey(attribute).toString()].push_back(payment.get());
            benchmark::DoNotOptimize(index);
        }
    }
    state.SetItemsProcessed(state.iterations() * kPayments * attributes.size());
}
BENCHMARK(BM_IndexByAttribute)->Unit(benchmark::kMillisecond);

// A sort by a list column as the application sorts (the payments list, the archives' lists, the exports and
// the slips' beneficiary lists): the column's order resolved once, each payment's value read once into a
// key, then the keys sorted. Load average printed: compare figures of one run on a shared machine.
void BM_SortByColumn(benchmark::State& state, const char* column)
{
    const auto payments = makePayments();
    const std::optional<AttributeOrder> order = AttributeOrder::forColumn(QString::fromLatin1(column));
    for (auto _ : state) {
        state.PauseTiming();
        auto sorted = payments;
        std::shuffle(sorted.begin(), sorted.end(), std::mt19937(11));
        state.ResumeTiming();
        order->sort(sorted);
        benchmark::DoNotOptimize(sorted);
    }
    state.SetItemsProcessed(state.iterations() * kPayments);
    state.counters["load"] = BenchRounds::load();
}
BENCHMARK_CAPTURE(BM_SortByColumn, benName, "benName")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SortByColumn, amount, "amount")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SortByColumn, date, "date")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SortByColumn, status, "status")->Unit(benchmark::kMillisecond);

// The same sorts pair by pair through the column's comparator (Entry::comparatorForAttribute), which no list
// of the application sorts with any more: what each comparison costs when it reads both payments again.
void BM_SortByColumnPairByPair(benchmark::State& state, const char* column)
{
    const auto payments = makePayments();
    const Entry::Comparator comparator = Entry::comparatorForAttribute(QString::fromLatin1(column));
    for (auto _ : state) {
        state.PauseTiming();
        auto sorted = payments;
        std::shuffle(sorted.begin(), sorted.end(), std::mt19937(11));
        state.ResumeTiming();
        std::stable_sort(sorted.begin(), sorted.end(), [comparator](const auto& a, const auto& b) {
            return (a.get()->*comparator)(*b) < 0;
        });
        benchmark::DoNotOptimize(sorted);
    }
    state.SetItemsProcessed(state.iterations() * kPayments);
    state.counters["load"] = BenchRounds::load();
}
BENCHMARK_CAPTURE(BM_SortByColumnPairByPair, benName, "benName")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SortByColumnPairByPair, amount, "amount")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SortByColumnPairByPair, date, "date")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SortByColumnPairByPair, status, "status")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarksAsTheApplicationStarts(argc, argv);
}
