// links: zv_connectors
// The PostFinance file list filtered against what is stored: a list of 1,000 entries (statements and
// documents of the contract's accounts and of others, half of them stored already) against a database
// holding 10,000 stored files (statements under their creation day, package folders with their signature,
// documents), as the list's answer handler does it: the stored names walked once, the candidates kept, the
// contract's accounts selected. Goal: <= 100 ms. Counters: "candidates", "selected" and "walk_ms" (one walk
// of the stored names alone).
//
// Run: scripts/bench PFFiles (or build-bench/benches/bench_PFFiles).
#include "model/ZVNAppAccountRules.h"
#include "ConnectorBenchMain.h"
#include "connectors/postfinance/ZVNConnectorPF.h"
#include "database/ZVNSharedMyAccountsManager.h"
#include "foundation/AccountRulesProvider.h"
#include "foundation/DataTreePaths.h"
#include "model/MyAccount.h"
#include "model/MyAccountBankTables.h"
#include "rules/AccountRules.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kStoredFiles = 10000;
constexpr int kListEntries = 1000;
constexpr int kAccounts = 10;
const QString pfBenchContract = QStringLiteral("87654321");

// A PostFinance IBAN (clearing 9000).
QString pfBenchIban(int account)
{
    return ibanWithClearingAndAccount(QString::number(account + 1), QStringLiteral("9000"));
}

QString pfBenchStatementName(int account, int number)
{
    return QStringLiteral("camt053_%1_%2.xml").arg(pfBenchIban(account)).arg(number);
}

bool pfBenchTouch(const QString& path)
{
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("<Document/>") > 0;
}

// 8,000 statements, 1,000 package folders (a statement and its signature each) and 1,000 documents.
bool pfBenchStoredFiles()
{
    const QString downloads = downloadsFolderPath() + QStringLiteral("/PF/");
    const QString documents = eDocumentsFolderPath() + QStringLiteral("/PF/");
    int made = 0;
    for (int i = 0; i < 8000; ++i, ++made) {
        const int account = i % kAccounts;
        if (!pfBenchTouch(downloads + pfBenchIban(account) + QStringLiteral("/20240101-") +
                          pfBenchStatementName(account, i)))
            return false;
    }
    for (int i = 0; i < 500; ++i, made += 2) {
        const QString folder =
            downloads + pfBenchIban(i % kAccounts) + QStringLiteral("/20240101-pkg_%1/").arg(i);
        if (!pfBenchTouch(folder + QStringLiteral("statement.xml")) ||
            !pfBenchTouch(folder + QStringLiteral("digitalSignature.xml")))
            return false;
    }
    for (int i = 0; i < 1000; ++i, ++made) {
        if (!pfBenchTouch(documents + pfBenchIban(i % kAccounts) +
                          QStringLiteral("/rep_%1_%2.pdf").arg(pfBenchIban(i % kAccounts)).arg(i)))
            return false;
    }
    return made == kStoredFiles;
}

// Half stored already, half new; a fifth of the accounts belong to another contract.
QVariantList pfBenchList()
{
    QVariantList list;
    for (int i = 0; i < kListEntries; ++i) {
        // A stored entry names a file made above; a new one names any account, the other contract's too.
        const bool stored = i % 2 == 0;
        const bool document = i % 5 == 0;
        const int account = stored ? i % kAccounts : i % (kAccounts + 2);
        const QString name =
            document ? QStringLiteral("rep_%1_%2.pdf").arg(pfBenchIban(account)).arg(stored ? i : 5000 + i)
                     : pfBenchStatementName(account, stored ? i : 9000 + i);
        list << QVariantMap{
            {QStringLiteral("FILE_NAME"), name},
            {QStringLiteral("FILETYP"), QStringLiteral("2")},
            {QStringLiteral("FILE_FORMAT"), document ? QStringLiteral("3") : QStringLiteral("8")},
            {QStringLiteral("AUNR"), QString::number(i)},
            {QStringLiteral("ERSTELLDATUM"), QStringLiteral("05.03.2024 10:11:12")}};
    }
    return list;
}

void BM_PFFileListFiltered(benchmark::State& state)
{
    if (!pfBenchStoredFiles()) {
        state.SkipWithError("the stored files could not be made");
        return;
    }
    QList<ZVNSharedMyAccountsManager::BinderAccount> rows;
    for (int i = 0; i < kAccounts + 2; ++i) {
        auto own = MyAccount::create();
        own->setMyIBAN(pfBenchIban(i));
        own->setMyAccount(pfBenchIban(i));
        own->setMyClearing(QStringLiteral("9000"));
        own->setMyTelebankingContract(i < kAccounts ? pfBenchContract : QStringLiteral("11112222"));
        rows << ZVNSharedMyAccountsManager::BinderAccount(QStringLiteral("Bench"), own);
    }
    ZVNSharedMyAccountsManager::sharedMyAccountsManager().resetWithAllMyAccounts(rows);
    ZVNConnectorPF connector;
    connector.setCurrentLoginContract(pfBenchContract);
    const QVariantList list = pfBenchList();
    qsizetype candidates = 0;
    qsizetype selected = 0;
    // The walk alone, of the whole: most of it is the file system's listing.
    double walkMs = 0;
    {
        QElapsedTimer clock;
        clock.start();
        benchmark::DoNotOptimize(connector.alreadyDownloadedFiles());
        walkMs = double(clock.nsecsElapsed()) / 1e6;
    }
    for (auto _ : state) {
        const QVariantList kept = connector.notDownloadedFilesInList(list);
        const QVariantList chosen = connector.toDownloadForAccountsDefinedInZolvan(kept);
        candidates = kept.size();
        selected = chosen.size();
        benchmark::DoNotOptimize(chosen);
    }
    state.counters["candidates"] = double(candidates);
    state.counters["selected"] = double(selected);
    state.counters["walk_ms"] = walkMs;
}
BENCHMARK(BM_PFFileListFiltered)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return runConnectorBenchmarks(argc, argv);
}
