// The e-documents store's file as several copies of the program share it: what the file held when this store
// last read or wrote it, and the merge of what another copy saved since into this store before it writes.
//
// No list of deleted ids is kept in the file: the record of what the file held is enough to tell a record
// another copy deleted (seen here before, gone from the file) from one this copy added (never in the file),
// and the file keeps the form every edition reads.
#include "database/ZVNEDocumentsManager.h"
#include "database/ZVNEDocumentsManagerSync.h"
#include "database/SharedStoreFile.h"

#include "foundation/ZVNErrorsReporting.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"


namespace {

constexpr std::chrono::seconds eDocFileGuardTimeout{60};

void eDocFileTellChanged()
{
    MainThread::post([] {
        NotificationCenter::defaultCenter().post(QStringLiteral("ZVNUnseenEDocumentsCountChangedNotification"));
        NotificationCenter::defaultCenter().post(QStringLiteral("ZVNEDocumentsListDidChangeNotification"));
    });
}

} // namespace

std::shared_ptr<const ZVNEDocumentsManager::SyncedFile> ZVNEDocumentsManager::syncedFileNow() const
{
    auto synced = std::make_shared<SyncedFile>();
    synced->records.reserve(qsizetype(eDocuments_.size()));
    for (const auto& [id, document] : eDocuments_)
        synced->records.insert(id, {document->seen(), document->type()});
    synced->notToDownload = eDocumentsNotToDownload_;
    return synced;
}

void ZVNEDocumentsManager::rememberSyncedFile(const SharedFileGuard::Stamp& stamp)
{
    auto synced = std::const_pointer_cast<SyncedFile>(syncedFileNow());
    synced->stamp = stamp;
    sync_->current = std::move(synced);
}

void ZVNEDocumentsManager::settleSyncedFile(const std::shared_ptr<SyncState>& sync,
                                            const std::shared_ptr<const SyncedFile>& pending,
                                            const std::shared_ptr<const SyncedFile>& previous, bool written,
                                            const QString& path)
{
    // Stamped while the guard is still held: no other copy can have replaced the file yet.
    const SharedFileGuard::Stamp stamp = written ? SharedFileGuard::stampOf(path) : SharedFileGuard::Stamp();
    MainThread::post([sync, pending, previous, written, stamp] {
        // A later save of this store has its own record by now.
        if (sync->current != pending)
            return;
        if (!written) {
            sync->current = previous; // the file still holds what it held
            return;
        }
        auto done = std::make_shared<SyncedFile>(*pending);
        done->stamp = stamp;
        sync->current = std::move(done);
    });
}

std::unique_ptr<SharedFileGuard> ZVNEDocumentsManager::guardAndMergeSavedFile(QString* error)
{
    auto guard = std::make_unique<SharedFileGuard>(path_, eDocFileGuardTimeout);
    if (!guard->held()) {
        if (error)
            *error = QStringLiteral("The e-documents store is not saved: %1").arg(guard->errorString());
        return nullptr;
    }
    if (!mergeSavedFile(error))
        return nullptr;
    return guard;
}

bool ZVNEDocumentsManager::mergeSavedFile(QString* error)
{
    const SharedFileGuard::Stamp now = SharedFileGuard::stampOf(path_);
    const SyncedFile* synced = sync_->current.get();
    if (!now.isValid() || (synced && synced->stamp.isValid() && synced->stamp == now))
        return true; // nobody saved since this store read or wrote the file
    return mergeSavedStoreFile<ZVNEDocumentsManager>(
        path_, secureCodingClasses(), ArchiveLimits(),
        {QStringLiteral("e-documents store"), "-[ZVNEDocumentsManager save]"},
        [this](const ZVNEDocumentsManager& saved) { mergeSavedStore(saved); },
        [this](const QString& path) { return moveUnreadableFileAside(path); }, &ZVNEDocumentsManager::report,
        error);
}

void ZVNEDocumentsManager::mergeSavedStore(const ZVNEDocumentsManager& saved)
{
    // Without a record of what the file held (a new store), everything in it counts as another's.
    static const SyncedFile nothingSynced;
    const SyncedFile& synced = sync_->current ? *sync_->current : nothingSynced;
    bool changed = false;

    for (const auto& [id, theirs] : saved.eDocuments_) {
        const auto mine = eDocuments_.find(id);
        const auto was = synced.records.constFind(id);
        const bool knewIt = was != synced.records.cend();
        if (mine == eDocuments_.end()) {
            // Added by the other copy; one this store deleted stays deleted.
            if (!knewIt) {
                const auto added = eDocuments_.try_emplace(id, theirs).first;
                indexEDocument(added->second);
                changed = true;
            }
            continue;
        }
        ZVNEDocument& own = *mine->second;
        // A mark this store left as it was takes the other's; both adding the record, seen by either.
        const bool seen = knewIt ? (own.seen() == was->seen ? theirs->seen() : own.seen())
                                 : (own.seen() || theirs->seen());
        if (seen != own.seen()) {
            own.setSeen(seen);
            changed = true;
        }
        if (knewIt && own.type() == was->type && theirs->type() != own.type()) {
            const int oldType = own.type();
            own.setType(theirs->type());
            reIndexQuietly(mine->second, oldType);
            changed = true;
        }
    }

    // Deleted by the other copy (its PDF went to the Trash there): the record goes, no file is touched.
    for (auto it = synced.records.cbegin(); it != synced.records.cend(); ++it) {
        if (saved.eDocuments_.count(it.key()) != 0)
            continue;
        const auto mine = eDocuments_.find(it.key());
        if (mine == eDocuments_.end())
            continue;
        allIDs_.remove(it.key());
        askedIDs_.remove(it.key());
        unindexEDocument(*mine->second);
        eDocumentsToDelete_.erase(mine->second);
        eDocuments_.erase(mine);
        changed = true;
    }

    // The documents not to download: the other's additions and removals, this store's own kept.
    for (auto it = saved.eDocumentsNotToDownload_.cbegin(); it != saved.eDocumentsNotToDownload_.cend(); ++it)
        if (!eDocumentsNotToDownload_.contains(it.key()) && !synced.notToDownload.contains(it.key()))
            eDocumentsNotToDownload_.insert(it.key(), it.value());
    for (auto it = synced.notToDownload.cbegin(); it != synced.notToDownload.cend(); ++it)
        if (!saved.eDocumentsNotToDownload_.contains(it.key()))
            eDocumentsNotToDownload_.remove(it.key());

    if (changed)
        eDocFileTellChanged();
}
