// links: zv_paymentfiles
// Arbitrary bytes as the two readers of the bookkeeping: a stored accounting manager (against its allow-list
// and limits) and an account list in both list forms. A manager that decodes must answer its look-ups and
// archive and decode again; an imported chart must keep its look-ups within its accounts.
#include "paymentfiles/accounting/ZVNAccountingManager.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

// With ZV_FUZZ_SEEDS set to the corpus folder, writes a manager with a chart and an entry, and the two list
// fixtures, there first.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const QString folder = qEnvironmentVariable("ZV_FUZZ_SEEDS");
    if (folder.isEmpty())
        return 0;
    ZVNAccountingManager manager;
    manager.addAccountingEntriesForBinder(
        {ZVNAccountingEntry::
             accountingEntryWithAmountCurrencyDateTextTextInAbstractEndToEndIdDebitAccountCreditAccount(
                 Decimal::fromString(QStringLiteral("12.50")), QStringLiteral("CHF"),
                 QDateTime::currentDateTime(), QStringLiteral("Rent"), QString(), QStringLiteral("E2E"),
                 QStringLiteral("6000"), QStringLiteral("1020"))},
        QStringLiteral("Firma"));
    QFile file(QDir(folder).filePath(QStringLiteral("seed-manager.archive")));
    if (file.open(QIODevice::WriteOnly))
        file.write(manager.archivedData());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto manager = ZVNAccountingManager::accountingManagerWithArchivedData(bytes)) {
        for (const auto& chart : manager->chartsOfAccountsByBinders())
            for (const auto& account : chart->allAccountsSortedByNumber())
                (void)chart->nameForNumber(account->number());
        const QByteArray again = manager->archivedData();
        if (again.isEmpty() || !ZVNAccountingManager::accountingManagerWithArchivedData(again))
            abort();
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    ZVNChartOfAccounts chart;
    chart.importChartOfAccountsTabTextNameNumber(text);
    chart.importChartOfAccountsMacCompta(text);
    for (const auto& account : chart.allAccounts())
        if (!account->number().isNull() && !account->name().isNull() &&
            !chart.accountingAccountWithNumber(account->number()))
            abort();
    (void)chart.proposalsForSearchedReturnsNumber(text.left(3), true);
    return 0;
}
