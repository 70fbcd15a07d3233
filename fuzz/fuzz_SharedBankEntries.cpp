// links: zv_database
// Decodes arbitrary bytes as the shared statement store's file against its allow-list and limits. A store
// that decodes must answer its queries, archive again and decode again without gaining entries (equal
// entries of a hostile file are kept once). With ZV_FUZZ_SEEDS set to the corpus folder, writes the
// archive of a small store there first, so the fuzzer starts from a real file.
#include "database/ZVNSharedBankEntries.h"

#include <QDir>
#include <QFile>
#include <cstdlib>

namespace {

ZVNBankEntryPtr fuzzSharedBankEntriesSeedEntry(int day, const char* amount, const QString& reference)
{
    BankEntryRecord r;
    r.creationDate = QDateTime(QDate(2024, 3, day), QTime(9, 0));
    r.date = QDateTime(QDate(2024, 3, day), QTime(0, 0));
    r.dateValue = r.date;
    r.amount = Decimal::fromString(QString::fromLatin1(amount));
    r.balance = Decimal::fromString(QStringLiteral("100.05"));
    r.currency = QStringLiteral("CHF");
    r.text = QStringLiteral("Gutschrift Muster AG");
    r.detailedText = QStringLiteral("Rechnung 4711 vom 1.3.2024 Muster AG Bahnhofstrasse 1 8001 Zuerich");
    r.account = QStringLiteral("CH9300762011623852957");
    r.bank = QStringLiteral("UBS");
    r.fileName = QStringLiteral("stmt.sta");
    r.acctSvcrRef = reference;
    return ZVNBankEntry::bankEntryWithRecord(r);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const QString folder = qEnvironmentVariable("ZV_FUZZ_SEEDS");
    if (folder.isEmpty())
        return 0;
    ZVNSharedBankEntries store;
    store.addBankEntry(fuzzSharedBankEntriesSeedEntry(1, "50.00", QString()));
    store.addBankEntry(fuzzSharedBankEntriesSeedEntry(2, "-20.10", QStringLiteral("REF-2")));
    store.addBankEntry(fuzzSharedBankEntriesSeedEntry(3, "7", QString()));
    for (const ZVNBankEntryPtr& entry : store.allBankEntries())
        store.indexBankEntry(entry);
    store.setCurrentMyAccountForBankEntriesYearQuarter(QStringLiteral("Main"), QStringLiteral("2024"),
                                                       QStringLiteral("Q1"));
    QFile file(QDir(folder).filePath(QStringLiteral("seed-shared-bank-entries.archive")));
    if (!file.exists() && file.open(QIODevice::WriteOnly))
        file.write(store.archivedData());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(bytes), qsizetype(size));
    QString error;
    const auto store = ZVNSharedBankEntries::bankEntriesWithArchivedData(input, &error);
    if (!store)
        return 0;
    for (const QString& year : store->allYearsInAbstracts()) {
        (void)store->bankEntriesForYearQuarter(year, QStringLiteral("all"));
        (void)store->bankEntriesForYearMonthAccount(year, QStringLiteral("3"), QStringLiteral("all"));
    }
    (void)store->highestUID();
    (void)store->description();
    (void)store->currentYearInBankEntriesForMyAccount(QStringLiteral("Main"));
    for (const ZVNBankEntryPtr& entry : store->allBankEntries()) {
        (void)entry->description();
        (void)entry->numberOfTextLines();
        (void)store->bankEntriesForAttributeValue(QStringLiteral("uID"), entry->uID());
    }
    const QByteArray again = store->archivedData(&error);
    const auto reread = ZVNSharedBankEntries::bankEntriesWithArchivedData(again, &error);
    if (again.isEmpty() || !reread || reread->count() > store->count() ||
        (store->count() > 0 && reread->count() == 0))
        std::abort();
    return 0;
}
