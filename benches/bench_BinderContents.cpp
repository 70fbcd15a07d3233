// links: zv_database zv_binder
// The questions a binder of 20,000 payments answers about its contents, one line per family: beneficiaries
// and groups, own accounts from any written form, orders, and the archive's period and currency
// selections, and the questions answered with the shared statement store (20,000 entries of the binder's
// accounts, through the installed adapter). Each must answer well under 50 ms.
#include "BenchMain.h"
#include "binder/ZVNData.h"
#include "database/ZVNBinderSharedStoresAdapter.h"
#include "database/ZVNSharedBankEntries.h"
#include "database/ZVNSharedMyAccountsManager.h"
#include "foundation/AccountRulesProvider.h"
#include "foundation/Localization.h"
#include "model/AllPayments.h"
#include "model/BenGroup.h"
#include "model/MyAccount.h"
#include "model/Payment.h"
#include "rules/AccountRules.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

const int kContentsPayments = qEnvironmentVariableIntValue("ZV_BENCH_RECORDS") > 0
                                  ? qEnvironmentVariableIntValue("ZV_BENCH_RECORDS")
                                  : 20000;

// Thirty groups of ten beneficiaries, fifty more unfiled, five own accounts; one payment in twenty is
// current, the others stand in orders of fifty, two hours apart from 2019 on.
std::shared_ptr<ZVNData> contentsBinder()
{
    static const QStringList kinds = {QStringLiteral("PaymentQRMANUAL"), QStringLiteral("PaymentVP"),
                                      QStringLiteral("PaymentBP"), QStringLiteral("PaymentSEPA"),
                                      QStringLiteral("PaymentCH")};
    auto data = std::make_shared<ZVNData>();
    for (int a = 0; a < 5; ++a) {
        auto account = MyAccount::create();
        account->setMyAccountName(QStringLiteral("Account %1").arg(a));
        account->setMyClearing(QStringLiteral("762"));
        account->setMyIBAN(QStringLiteral("CH93007620116238529%1").arg(a + 50));
        data->allMyAccounts().append(account);
    }
    data->indexMyAccounts(data->allMyAccounts());
    for (int b = 0; b < 350; ++b) {
        auto beneficiary = AllPayments::newPaymentOfClass(kinds.at(b % kinds.size()));
        beneficiary->setBeneficiary(QStringLiteral("Beneficiary %1").arg(b));
        beneficiary->setBenAccount(QStringLiteral("CH93007620116238%1").arg(10000 + b));
        data->addToBeneficiaries(beneficiary);
    }
    for (int g = 0; g < 30; ++g) {
        auto group = std::make_shared<BenGroup>();
        group->setGroupName(QStringLiteral("Group %1").arg(g));
        data->addBenGroup(group);
        for (int b = 0; b < 10; ++b)
            data->moveBeneficiaryIntoBenGroup(
                data->beneficiaryWithName(QStringLiteral("Beneficiary %1").arg(g * 10 + b)),
                group->groupName());
    }
    PaymentList list;
    const QDateTime base(QDate(2019, 1, 1), QTime(8, 0), Qt::UTC);
    for (int i = 0; i < kContentsPayments; ++i) {
        auto payment = AllPayments::newPaymentOfClass(kinds.at(i % kinds.size()));
        payment->setBeneficiary(QStringLiteral("Beneficiary %1").arg(i % 350));
        payment->setAmount(*Decimal::fromParts(Decimal::Mantissa(i * 1009 % 500000 + 100), -2, false));
        payment->setCurrency(i % 7 == 0 ? QStringLiteral("EUR") : QStringLiteral("CHF"));
        payment->setMyAccountName(QStringLiteral("Account %1").arg(i % 5));
        payment->setDate(base.addSecs(qint64(i) * 7200));
        const bool current = i % 20 == 0;
        payment->setOrderNumber(current ? 0 : i / 50 + 1);
        if (!current) {
            payment->setOrderDate(base.addSecs(qint64(i / 50) * 86400 * 2));
            payment->setMsgId(QStringLiteral("MSG-%1").arg(i / 50));
        }
        list.append(payment);
    }
    data->setAllPayments(list);
    return data;
}

const std::shared_ptr<ZVNData>& sharedContentsBinder()
{
    static const auto data = contentsBinder();
    return data;
}

void BM_Beneficiaries(benchmark::State& state)
{
    const auto& data = sharedContentsBinder();
    const QString unfiled = localizedUnfiledGroupName();
    for (auto _ : state) {
        benchmark::DoNotOptimize(data->allPaymentsInGroup(QStringLiteral("Group 7")).size());
        benchmark::DoNotOptimize(data->allPaymentsInGroup(unfiled).size());
        benchmark::DoNotOptimize(data->groupNamesForBeneficiary(QStringLiteral("Beneficiary 42")).size());
        benchmark::DoNotOptimize(data->allBenGroupsAndUnfiledBeneficiaries().size());
        benchmark::DoNotOptimize(
            data->allBeneficiariesWithIban(QStringLiteral("CH93007620116238 10042")).size());
    }
}
BENCHMARK(BM_Beneficiaries)->Unit(benchmark::kMillisecond);

void BM_MyAccounts(benchmark::State& state)
{
    const auto& data = sharedContentsBinder();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            data->myAccountWithAnyAccountRepresentation(QStringLiteral("ch93 0076 2011 6238 5295 3")));
        benchmark::DoNotOptimize(data->myAccountWithAnyAccountRepresentation(QStringLiteral("00762")));
        benchmark::DoNotOptimize(data->allMyAccountsNames().size());
    }
}
BENCHMARK(BM_MyAccounts)->Unit(benchmark::kMillisecond);

void BM_Orders(benchmark::State& state)
{
    const auto& data = sharedContentsBinder();
    for (auto _ : state) {
        benchmark::DoNotOptimize(data->highestOrderNumber());
        benchmark::DoNotOptimize(data->paymentsInOrder(120));
        benchmark::DoNotOptimize(data->lastOrderNumberForAccount(QStringLiteral("Account 3")));
        benchmark::DoNotOptimize(data->paymentsForOrdersYear(QStringLiteral("2020")).size());
        benchmark::DoNotOptimize(data->paymentsWithStatusExportable().size());
    }
}
BENCHMARK(BM_Orders)->Unit(benchmark::kMillisecond);

void BM_Periods(benchmark::State& state)
{
    const auto& data = sharedContentsBinder();
    for (auto _ : state) {
        benchmark::DoNotOptimize(data->paymentsInYearQuarterWithCurrency("2020", "Q2", "CHF").size());
        benchmark::DoNotOptimize(data->paymentsInYearQuarterWithCurrency("all", "", "EUR").size());
        benchmark::DoNotOptimize(
            data->paymentsInYearQuarterWithCurrencyForGroup("2021", "Q1", "", localizedUnfiledGroupName())
                .size());
        benchmark::DoNotOptimize(
            data->paymentsInYearQuarterWithCurrencyForMyAccount("2020", "", "", "Account 2").size());
        benchmark::DoNotOptimize(data->allYearsForGraphs().size());
    }
}
BENCHMARK(BM_Periods)->Unit(benchmark::kMillisecond);

// The binder's accounts as the balances view needs them (in a menu, with bank connections, two of them
// downloading), and a statement store of as many entries as payments, spread over the accounts and years.
struct ContentsRules : AccountRulesProvider
{
    bool isSwissIBAN(const QString& text) const override { return ::isSwissIBAN(text); }
};

struct ContentsStores
{
    ContentsRules rules;
    ZVNSharedBankEntries entries;
    ZVNSharedMyAccountsManager registry;
    ZVNBinderSharedStoresAdapter adapter{&entries, &registry};
};

ContentsStores& sharedContentsStores()
{
    static ContentsStores* stores = [] {
        auto* made = new ContentsStores;
        const auto& data = sharedContentsBinder();
        QStringList titles;
        for (int a = 0; a < 5; ++a) {
            const auto& account = data->allMyAccounts().at(a);
            account->setConnectionInterfaceIdentifier(a % 2 ? 1 : 4);
            account->setWantsDownload(a < 2);
            titles << account->myAccountName();
        }
        data->setAllMyAccountsMenuItems(ZVNData::menuItemsForMenuItemsTitles(titles));
        const QDate first(2019, 1, 1);
        for (int i = 0; i < kContentsPayments; ++i) {
            BankEntryRecord r;
            const QDate day = first.addDays(i / 10);
            r.creationDate = day.startOfDay();
            r.date = day.startOfDay();
            r.dateValue = day.startOfDay();
            r.amount = Decimal(i % 300 - 150);
            r.balance = Decimal(i);
            r.currency = QStringLiteral("CHF");
            r.text = QStringLiteral("Booking %1").arg(i % 97);
            r.account = data->allMyAccounts().at(i % 5)->myIBAN();
            r.bank = QStringLiteral("UBS");
            r.fileName = QStringLiteral("s-%1.sta").arg(i / 100);
            auto entry = ZVNBankEntry::bankEntryWithRecord(r);
            if (made->entries.addBankEntry(entry))
                made->entries.indexBankEntry(entry);
        }
        BinderSharedStores::install(&made->adapter);
        // The download folders are named after the IBANs.
        AccountRulesProvider::install(&made->rules);
        return made;
    }();
    return *stores;
}

void BM_Balances(benchmark::State& state)
{
    sharedContentsStores();
    const auto& data = sharedContentsBinder();
    for (auto _ : state) {
        data->refreshAccountsInfos();
        benchmark::DoNotOptimize(data->accountsInfosForAllAccounts().size());
        benchmark::DoNotOptimize(data->amountForAccount(QStringLiteral("Account 3")));
    }
}
BENCHMARK(BM_Balances)->Unit(benchmark::kMillisecond);

void BM_YearsForButtons(benchmark::State& state)
{
    sharedContentsStores();
    const auto& data = sharedContentsBinder();
    for (auto _ : state)
        benchmark::DoNotOptimize(data->allYearsForButtons().size());
}
BENCHMARK(BM_YearsForButtons)->Unit(benchmark::kMillisecond);

void BM_AccountQuestions(benchmark::State& state)
{
    sharedContentsStores();
    const auto& data = sharedContentsBinder();
    for (auto _ : state) {
        benchmark::DoNotOptimize(data->bankDownloadsDirectories().size());
        benchmark::DoNotOptimize(
            data->shortNameOfConnectionInterfaceIDIfImplementedOfMyaccountNamed(QStringLiteral("Account 1")));
        benchmark::DoNotOptimize(data->allCurrentMyAccountsHavingEDocuments().size());
        benchmark::DoNotOptimize(
            data->myAccountsForBankConnectionForBankContract(QStringLiteral("RAIF"), QString()));
    }
}
BENCHMARK(BM_AccountQuestions)->Unit(benchmark::kMillisecond);

} // namespace

// The balances rows measure their text as drawn: that needs a graphical application (offscreen here).
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The download folders the questions create go to a scratch data folder, not the user's.
    QTemporaryDir root;
    if (!root.isValid())
        return 2;
    qputenv("ZOLVAN_ROOT", QFile::encodeName(root.path()));
    QGuiApplication app(argc, argv);
    return runBenchmarksAsTheApplicationStarts(argc, argv);
}
