// links: zv_database
// A shared statement store of 200,000 entries over 20 own accounts (two bank files a month per account,
// three years): loading it from its file (reading, decoding, rebuilding the index) and saving it (archiving
// and the atomic write), each under 1 s; the current balance of one account and the entries of one
// account's month, each under 10 ms. 20,000 bookings of one amount over four weeks stored in under 0.5 s,
// 200,000 in under 5 s.
#include "BenchMain.h"
#include "binder/ZVNData.h"
#include "database/ZVNSharedBankEntries.h"
#include "foundation/DatabaseServicesProvider.h"
#include "model/MyAccount.h"

#include <QCoreApplication>
#include <QFile>
#include <QHashFunctions>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <numeric>
#include <vector>

namespace {

const int kEntries = qEnvironmentVariableIntValue("ZV_BENCH_RECORDS") > 0
                         ? qEnvironmentVariableIntValue("ZV_BENCH_RECORDS")
                         : 200000;
constexpr int kAccounts = 20;

QString benchIban(int account)
{
    // Valid Swiss IBANs are not needed: the accounts are named by these texts throughout.
    return QStringLiteral("CH%1007620116238529%2").arg(10 + account).arg(account, 2, 10, QLatin1Char('0'));
}

// The registry of own accounts: knows the twenty accounts by their IBAN.
class BenchRegistry : public DatabaseServicesProvider
{
public:
    QString myIBANForAccountWithAnyRepresentation(const QString& account, const QString&) const override
    {
        return account.startsWith(QLatin1String("CH")) && account.size() == 21 ? account : QString();
    }
};

std::shared_ptr<ZVNData> benchBinder()
{
    static const auto data = [] {
        auto binder = std::make_shared<ZVNData>();
        for (int a = 0; a < kAccounts; ++a) {
            auto account = MyAccount::create();
            account->setMyAccountName(QStringLiteral("Account %1").arg(a));
            account->setMyIBAN(benchIban(a));
            binder->allMyAccounts().append(account);
        }
        binder->indexMyAccounts(binder->allMyAccounts());
        return binder;
    }();
    return data;
}

std::shared_ptr<ZVNSharedBankEntries> benchStore()
{
    static const QStringList texts = {QStringLiteral("Gutschrift Muster AG Rechnung"),
                                      QStringLiteral("Lastschrift Energie Werke Zaehler"),
                                      QStringLiteral("Miete Wohnung Bahnhofstrasse"),
                                      QStringLiteral("Kartenzahlung Laden Zuerich"), QStringLiteral("Zins")};
    auto store = std::make_shared<ZVNSharedBankEntries>();
    const QDate first(2022, 1, 1);
    const int perAccount = kEntries / kAccounts;
    for (int a = 0; a < kAccounts; ++a) {
        Decimal balance = Decimal(10000);
        for (int i = 0; i < perAccount; ++i) {
            const QDate day = first.addDays(i * 1095 / perAccount);
            BankEntryRecord r;
            r.creationDate = day.startOfDay();
            r.date = day.startOfDay();
            r.dateValue = day.addDays(i % 3).startOfDay();
            const Decimal amount =
                *Decimal::fromParts(Decimal::Mantissa((i * 7919 + a) % 500000 + 100), -2, i % 3 == 0);
            balance = balance + amount;
            r.amount = amount;
            r.balance = balance;
            r.currency = QStringLiteral("CHF");
            r.text = texts[i % texts.size()];
            r.detailedText =
                QStringLiteral("Referenz %1 Zahlung an Muster AG, Bahnhofstrasse %2, 8001 Zuerich")
                    .arg(i)
                    .arg(i % 90);
            r.account = benchIban(a);
            r.bank = QStringLiteral("UBS");
            r.fileName =
                QStringLiteral("%1-%2.sta").arg(day.toString(QStringLiteral("yyyyMM"))).arg(day.day() / 16);
            if (i % 2 == 0)
                r.acctSvcrRef = QStringLiteral("REF-%1-%2").arg(a).arg(i);
            auto entry = ZVNBankEntry::bankEntryWithRecord(std::move(r));
            // The identifiers of a run are drawn afresh each run: fixed ones (of the same length) make the
            // same file in every run, so that a digest of it compares builds.
            entry->setUID(
                day.toString(QStringLiteral("yyyyMMdd")) +
                QStringLiteral("000000%1a0b1c2d3e4f5").arg(a * perAccount + i, 6, 10, QLatin1Char('0')));
            store->addBankEntry(entry);
        }
    }
    for (const ZVNBankEntryPtr& entry : store->allBankEntries())
        store->indexBankEntry(entry);
    return store;
}

void BM_SaveStore(benchmark::State& state)
{
    const auto store = benchStore();
    QTemporaryDir folder;
    store->setPath(folder.filePath(QStringLiteral("SharedBankEntries")));
    // The first save of a store also files its index (a store just read files it at its first save, once
    // a session): the first save and the later ones are shown apart as well.
    std::vector<double> saves;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        QString error;
        if (!store->save(&error))
            state.SkipWithError(qPrintable(error));
        saves.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
    }
    if (!saves.empty()) {
        state.counters["first_ms"] = saves.front();
        if (saves.size() > 1)
            state.counters["later_ms"] =
                std::accumulate(saves.begin() + 1, saves.end(), 0.0) / double(saves.size() - 1);
    }
    state.counters["file_MB"] = double(QFile(store->path()).size()) / 1048576.0;
    state.counters["entries"] = double(store->count());
    // A digest of the bytes, so that builds can be compared: the same entries must give the same file.
    // ZV_BENCH_SAVED_COPY names a file to keep the bytes in, for comparing them whole (cmp).
    if (const QString copy = qEnvironmentVariable("ZV_BENCH_SAVED_COPY"); !copy.isEmpty()) {
        QFile::remove(copy);
        if (!QFile::copy(store->path(), copy))
            state.SkipWithError("the saved file could not be copied");
    }
    QFile file(store->path());
    if (file.open(QIODevice::ReadOnly)) {
        uint32_t digest = 2166136261u;
        for (const char c : file.readAll())
            digest = (digest ^ uint8_t(c)) * 16777619u;
        state.counters["digest"] = double(digest);
    }
}
BENCHMARK(BM_SaveStore)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadStore(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("SharedBankEntries"));
    {
        const auto store = benchStore();
        store->setPath(path);
        store->setHasCheckedIbans(true);
        store->save();
    }
    qsizetype count = 0;
    std::shared_ptr<ZVNSharedBankEntries> store;
    for (auto _ : state) {
        // The store of the run before is freed outside the measure: freeing is not loading (and the
        // application loads its store once and keeps it).
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
        QString error;
        store = ZVNSharedBankEntries::loadedBankEntries(path, &error);
        if (!store)
            state.SkipWithError(qPrintable(error));
        else
            count = store->count();
        benchmark::DoNotOptimize(store);
    }
    store.reset();
    state.counters["entries"] = double(count);
}
BENCHMARK(BM_LoadStore)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CurrentBalance(benchmark::State& state)
{
    static const auto store = benchStore();
    const auto binder = benchBinder();
    int account = 0;
    for (auto _ : state) {
        Decimal balance;
        if (!store->getCurrentBalanceDateDateUpdatedForAccountZvnData(
                &balance, nullptr, nullptr, QStringLiteral("Account %1").arg(account), binder.get()))
            state.SkipWithError("no balance");
        benchmark::DoNotOptimize(balance);
        account = (account + 7) % kAccounts;
    }
}
BENCHMARK(BM_CurrentBalance)->Unit(benchmark::kMillisecond);

void BM_EntriesOfAMonth(benchmark::State& state)
{
    static const auto store = benchStore();
    int step = 0;
    qsizetype found = 0;
    for (auto _ : state) {
        const auto entries = store->bankEntriesForYearMonthAccount(
            QString::number(2022 + step % 3), QString::number(1 + step % 12), benchIban(step % kAccounts));
        found = entries.size();
        benchmark::DoNotOptimize(found);
        ++step;
    }
    state.counters["entries_per_month"] = double(found);
}
BENCHMARK(BM_EntriesOfAMonth)->Unit(benchmark::kMillisecond);

// Bookings of one amount over four weeks (a card paid every day at the same shop, a standing order split
// into many lines): amount and days alone tell none of them apart, so the store must look further without
// comparing each new booking with every one of that amount and day. Half are camt.053 lines (each its
// account servicer's reference), half lines of other formats; all carry their running balance.
void BM_StoreBookingsOfOneAmount(benchmark::State& state)
{
    const int count = int(state.range(0));
    std::vector<BankEntryRecord> records;
    records.reserve(size_t(count));
    const QDate first(2024, 2, 1);
    Decimal balance = Decimal(1000000);
    const Decimal amount = *Decimal::fromParts(Decimal::Mantissa(1250), -2, true);
    for (int i = 0; i < count; ++i) {
        const QDate day = first.addDays(qint64(i) * 28 / count);
        BankEntryRecord r;
        r.creationDate = day.startOfDay();
        r.date = day.startOfDay();
        r.dateValue = day.startOfDay();
        balance = balance + amount;
        r.amount = amount;
        r.balance = balance;
        r.currency = QStringLiteral("CHF");
        r.text = QStringLiteral("Kartenzahlung Laden Zuerich");
        r.account = benchIban(1);
        r.bank = QStringLiteral("UBS");
        if (i % 2 == 0)
            r.acctSvcrRef = QStringLiteral("REF-%1").arg(i);
        records.push_back(std::move(r));
    }
    qsizetype stored = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_shared<ZVNSharedBankEntries>();
        ZVNSharedBankEntries::EntryList entries;
        entries.reserve(count);
        for (const BankEntryRecord& r : records)
            entries.append(ZVNBankEntry::bankEntryWithRecord(r));
        state.ResumeTiming();
        for (const ZVNBankEntryPtr& entry : entries) {
            if (store->addBankEntry(entry))
                store->indexBankEntry(entry);
        }
        stored = store->count();
        state.PauseTiming();
        store.reset();
        entries.clear();
        state.ResumeTiming();
    }
    state.counters["stored"] = double(stored);
}
BENCHMARK(BM_StoreBookingsOfOneAmount)
    ->Arg(20000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv)
{
    // Hash tables walk their values in the order of their seed, and the index is written in that order:
    // a fixed seed makes the same file in every run, so that the digest compares builds.
    QHashSeed::setDeterministicGlobalSeed();
    QCoreApplication application(argc, argv);
    BenchRegistry registry;
    DatabaseServicesProvider::install(&registry);
    return runBenchmarksAsTheApplicationStarts(argc, argv);
}
