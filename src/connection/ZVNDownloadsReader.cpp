#include "connection/ZVNDownloadsReader.h"

#include "database/ZVNBankEntry.h"
#include "database/ZVNSharedBankEntries.h"
#include "foundation/ZVNErrorsReporting.h"
#include "platform/MainThread.h"
#include "statements/ZVNBankFilesToBankEntriesConverter.h"

#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>
#include <memory>

namespace {

// Gathers a file's entries on the worker; the binder is never touched there.
class ZVNDownloadsCollector : public BankEntriesReceiver
{
public:
    void addBankEntry(BankEntryRecord entry) override { records.push_back(std::move(entry)); }
    bool couldFindBankConnectionAccount(const QString&) const override { return true; }
    BankEntryRecords records;
};

struct ZVNDownloadsHandIn
{
    ZVNDownloadsReader::Result result;
    ZVNSharedBankEntries::EntryList entries;
    QStringList readPaths;
    qsizetype next = 0;
    std::function<void(const ZVNDownloadsReader::Result&)> done;
};

// One portion into the store per turn, so drawing and input run between portions; the last turn records
// the files read and tells.
void downloadsHandInPortion(const std::shared_ptr<ZVNDownloadsHandIn>& handIn, QPointer<QObject> context)
{
    if (!context)
        return;
    ZVNSharedBankEntries& store = ZVNSharedBankEntries::sharedBankEntries();
    const ZVNErrorsReporting::SavingDeferred oneSavePerPortion;
    const qsizetype end = std::min(handIn->next + ZVNDownloadsReader::handInPortion, handIn->entries.size());
    for (; handIn->next < end; ++handIn->next) {
        const ZVNBankEntryPtr& entry = handIn->entries.at(handIn->next);
        if (store.addBankEntry(entry)) {
            store.indexBankEntry(entry);
            ++handIn->result.added;
        }
    }
    if (handIn->next < handIn->entries.size()) {
        MainThread::post([handIn, context] { downloadsHandInPortion(handIn, context); });
        return;
    }
    for (const QString& path : std::as_const(handIn->readPaths))
        store.indexParsedFileAtPath(path);
    // The store is written with the binder (the sheet saves it when it ends): a save here would hold the
    // window for the whole store's encoding.
    if (handIn->result.added > 0)
        ZVNSharedBankEntries::postAccountBalancesUpdateNotification();
    if (handIn->done)
        handIn->done(handIn->result);
}

} // namespace

void ZVNDownloadsReader::readFiles(const QStringList& paths, const QString& bank, QObject* context,
                                   std::function<void(const Result&)> done)
{
    auto handIn = std::make_shared<ZVNDownloadsHandIn>();
    handIn->done = std::move(done);
    QPointer<QObject> guard(context);
    if (paths.isEmpty()) {
        MainThread::post([handIn, guard] { downloadsHandInPortion(handIn, guard); });
        return;
    }
    QThreadPool::globalInstance()->start([paths, bank, handIn, guard] {
        for (const QString& path : paths) {
            ZVNDownloadsCollector collector;
            ZVNBankFilesToBankEntriesConverter converter(&collector, bank);
            const auto conversion = converter.convertFileAtPath(path);
            // A file a reader took without finding a single entry gave nothing either (a web page saved
            // under a statement's name reads as an empty MT940 file).
            if (!conversion.isRead() || conversion.entries == 0) {
                handIn->result.unread.insert(path);
                continue;
            }
            handIn->result.read.insert(path);
            handIn->readPaths << path;
            handIn->result.entries += qsizetype(collector.records.size());
            for (BankEntryRecord& record : collector.records)
                handIn->entries.append(ZVNBankEntry::bankEntryWithRecord(std::move(record)));
        }
        // The guard is read on the main thread only: the context may go there at any moment.
        MainThread::post([handIn, guard] { downloadsHandInPortion(handIn, guard); });
    });
}
