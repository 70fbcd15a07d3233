// links: zv_panes zv_database
// The balances pane's rows for 50 own accounts in 10 banks over a shared statement store of 100,000
// entries: the snapshot of the binder and one balance per account, goal 20 ms (no scan of the store per
// account).
#include "BenchMain.h"
#include "binder/ZVNData.h"
#include "database/ZVNSharedBankEntries.h"
#include "foundation/DatabaseServicesProvider.h"
#include "model/MyAccount.h"
#include "panes/ZVNAccountsBalances.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

constexpr int kBalancesEntries = 100000;
constexpr int kBalancesAccounts = 50;
// Ten banks the program connects with, five accounts each.
const char* const kBalancesClearings[] = {"230", "4835", "9000", "700", "8080",
                                          "769", "778",  "784",  "781", "762"};

QString balancesBenchIban(int account)
{
    return QStringLiteral("CH%1007620116238529%2").arg(10 + account).arg(account, 2, 10, QLatin1Char('0'));
}

class BalancesBenchRegistry : public DatabaseServicesProvider
{
public:
    QString myIBANForAccountWithAnyRepresentation(const QString& account, const QString&) const override
    {
        return account.startsWith(QLatin1String("CH")) && account.size() == 21 ? account : QString();
    }
};

std::shared_ptr<ZVNData> balancesBenchBinder()
{
    auto binder = std::make_shared<ZVNData>();
    for (int a = 0; a < kBalancesAccounts; ++a) {
        auto account = MyAccount::create();
        account->setMyAccountName(QStringLiteral("Account %1").arg(a));
        account->setMyClearing(QString::fromLatin1(kBalancesClearings[a % 10]));
        account->setMyIBAN(balancesBenchIban(a));
        account->setupConnectionInterfaceIdentifier();
        account->setWantsDownload(true);
        if (!account->wantsDownload()) { // a bank the program does not connect with: listed under UBS
            account->setMyClearing(QStringLiteral("230"));
            account->setupConnectionInterfaceIdentifier();
        }
        binder->allMyAccounts().append(account);
    }
    binder->indexMyAccounts(binder->allMyAccounts());
    return binder;
}

std::shared_ptr<ZVNSharedBankEntries> balancesBenchStore()
{
    auto store = std::make_shared<ZVNSharedBankEntries>();
    const QDate first(2023, 1, 1);
    const int perAccount = kBalancesEntries / kBalancesAccounts;
    for (int a = 0; a < kBalancesAccounts; ++a) {
        Decimal balance = Decimal(5000);
        for (int i = 0; i < perAccount; ++i) {
            const QDate day = first.addDays(i * 730 / perAccount);
            BankEntryRecord r;
            r.creationDate = day.startOfDay();
            r.date = day.startOfDay();
            r.dateValue = day.startOfDay();
            const Decimal amount =
                *Decimal::fromParts(Decimal::Mantissa((i * 7919 + a) % 90000 + 5), -2, i % 2 == 0);
            balance = balance + amount;
            r.amount = amount;
            r.balance = balance;
            r.currency = QStringLiteral("CHF");
            r.text = QStringLiteral("Zahlung %1").arg(i);
            r.account = balancesBenchIban(a);
            r.bank = QStringLiteral("UBS");
            r.fileName = QStringLiteral("%1.xml").arg(day.toString(QStringLiteral("yyyyMM")));
            store->addBankEntry(ZVNBankEntry::bankEntryWithRecord(std::move(r)));
        }
    }
    for (const ZVNBankEntryPtr& entry : store->allBankEntries())
        store->indexBankEntry(entry);
    return store;
}

void BM_BalanceInfos(benchmark::State& state)
{
    static const auto store = balancesBenchStore();
    const auto binder = balancesBenchBinder();
    const ZVNAccountsBalances::BalanceSource source =
        [&](const QString& iban) -> std::optional<ZVNAccountsBalances::Balance> {
        Decimal balance;
        QDateTime date;
        if (!store->getCurrentBalanceDateDateUpdatedForAccountZvnData(&balance, &date, nullptr, iban,
                                                                      binder.get()))
            return std::nullopt;
        return ZVNAccountsBalances::Balance{balance, date};
    };
    qsizetype rows = 0;
    for (auto _ : state) {
        const auto infos = ZVNAccountsBalances::infosFor(ZVNAccountsBalances::snapshotOf(*binder), source);
        rows = infos.size();
        if (rows != kBalancesAccounts || !infos.first().value(QStringLiteral("isUpToDate")).toBool()) {
            state.SkipWithError("an account without its balance");
            break;
        }
        benchmark::DoNotOptimize(rows);
    }
    state.counters["accounts"] = double(rows);
    state.counters["entries"] = double(store->count());
}
BENCHMARK(BM_BalanceInfos)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    BalancesBenchRegistry registry;
    DatabaseServicesProvider::install(&registry);
    return runBenchmarksAsTheApplicationStarts(argc, argv);
}
