// The statement store's file as several processes share it: what the file held when this store last read
// or wrote it, and the merge of what another process saved since into this store before it is written.
#include "database/ZVNSharedBankEntries.h"

#include "database/SharedStoreFile.h"
#include "foundation/ZVNErrorsReporting.h"
#include "platform/FileSystem.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <iterator>
#include <unordered_map>

struct ZVNSharedBankEntries::SyncedFile
{
    SharedFileGuard::Stamp stamp;
    // The entries with their flags as the file held them (flags change in place, so they are kept apart).
    std::vector<std::pair<ZVNBankEntryPtr, bool>> entries;
    QHash<QString, QHash<QString, QSet<QString>>> parsedFiles;
    QString currentMyAccount;
    QHash<QString, Displayed> displayed;
    QString highestEntryID;
};

void ZVNSharedBankEntries::rememberSyncedFile(const SharedFileGuard::Stamp& stamp,
                                              std::shared_ptr<SyncedFile> noted)
{
    auto synced = noted ? std::move(noted) : syncedFileNow();
    synced->stamp = stamp;
    synced_ = std::move(synced);
}

std::shared_ptr<ZVNSharedBankEntries::SyncedFile> ZVNSharedBankEntries::syncedFileNow() const
{
    auto synced = std::make_shared<SyncedFile>();
    // A save notes this once the file's last bytes are on their way, and waits for it: the entries (each
    // in a block of its own, a wait for memory each) are walked on several threads, a run of the set's
    // buckets each. Their order does not matter here.
    const size_t buckets = entries_.bucket_count();
    constexpr size_t kBucketsPerRun = 16384;
    std::vector<std::vector<std::pair<ZVNBankEntryPtr, bool>>> runs((buckets + kBucketsPerRun - 1) /
                                                                    kBucketsPerRun);
    KeyedArchiver::runConcurrently(runs.size(), [&](size_t run) {
        const size_t end = std::min(buckets, (run + 1) * kBucketsPerRun);
        runs[run].reserve(kBucketsPerRun);
        for (size_t bucket = run * kBucketsPerRun; bucket < end; ++bucket)
            for (auto entry = entries_.cbegin(bucket); entry != entries_.cend(bucket); ++entry)
                runs[run].emplace_back(*entry, (*entry)->flag());
    });
    synced->entries.reserve(entries_.size());
    for (auto& run : runs)
        std::move(run.begin(), run.end(), std::back_inserter(synced->entries));
    synced->parsedFiles = parsedFiles_;
    synced->currentMyAccount = currentMyAccount_;
    synced->displayed = displayed_;
    synced->highestEntryID = highestEntryID_;
    return synced;
}

QString ZVNSharedBankEntries::moveUnreadableFileAside(const QString& path)
{
    const QString aside = FileSystem::moveUnreadableAside(path);
    if (aside.isNull())
        return QString();
    report(QStringLiteral("The unreadable statement store was moved to %1").arg(aside),
           "+[ZVNSharedBankEntries loadedBankEntries]");
    return aside;
}

bool ZVNSharedBankEntries::mergeSavedFile(QString* error)
{
    const SharedFileGuard::Stamp now = SharedFileGuard::stampOf(path_);
    if (!now.isValid() || (synced_ && synced_->stamp == now))
        return true; // nobody saved since this store read or wrote the file
    return mergeSavedStoreFile<ZVNSharedBankEntries>(
        path_, secureCodingClasses(), archiveLimits(),
        {QStringLiteral("statement store"), "-[ZVNSharedBankEntries save]"},
        [this](const ZVNSharedBankEntries& saved) { mergeSavedStore(saved); },
        &ZVNSharedBankEntries::moveUnreadableFileAside, &ZVNSharedBankEntries::report, error);
}

void ZVNSharedBankEntries::mergeSavedStore(const ZVNSharedBankEntries& saved)
{
    // Without a record of what the file held before (a new store), everything in it counts as another's.
    static const SyncedFile nothingSynced;
    const SyncedFile& synced = synced_ ? *synced_ : nothingSynced;
    // Looked up by equality through the store's own set (many bookings share amount and days), the flags
    // beside it by entry.
    ZVNBankEntrySet before;
    std::unordered_map<const ZVNBankEntry*, bool> flagsBefore;
    before.reserve(synced.entries.size());
    flagsBefore.reserve(synced.entries.size());
    for (const auto& [entry, flag] : synced.entries) {
        if (before.insert(entry).second)
            flagsBefore.emplace(entry.get(), flag);
    }

    // References another copy kept lend to the entries held here too (and to those it added, as they
    // are indexed below).
    bool changed = false;
    if (keepLentReferences(saved.lentReferences_.values())) {
        for (const ZVNBankEntryPtr& entry : entries_)
            changed = lendReferencesToEntry(*entry) || changed;
    }
    std::vector<ZVNBankEntryPtr> added;
    for (const ZVNBankEntryPtr& theirs : saved.entries_) {
        const auto mine = entries_.find(theirs);
        const auto was = before.find(theirs);
        if (mine == entries_.end()) {
            if (was == before.end())
                added.push_back(theirs); // added by the other process; one this store removed stays out
            continue;
        }
        // A flag this store left as it was takes the other's; both adding the entry, a flag set by either.
        ZVNBankEntry& own = **mine;
        const bool flag = was == before.end()
                              ? (own.flag() || theirs->flag())
                              : (own.flag() == flagsBefore.at(was->get()) ? theirs->flag() : own.flag());
        if (flag != own.flag()) {
            own.setFlag(flag);
            changed = true;
        }
    }
    for (const ZVNBankEntryPtr& entry : added) {
        if (entries_.insert(entry).second)
            indexBankEntry(entry);
    }
    if (!added.empty()) {
        changed = true;
        std::lock_guard lock(indexingMutex_);
        hasIndexedEntries_ = true;
    }

    // Files the other process read; a record this store cleared (to read the files again) stays cleared.
    for (auto bank = saved.parsedFiles_.cbegin(); bank != saved.parsedFiles_.cend(); ++bank) {
        const auto knownBank = synced.parsedFiles.constFind(bank.key());
        for (auto account = bank->cbegin(); account != bank->cend(); ++account) {
            const QSet<QString>* known = nullptr;
            if (knownBank != synced.parsedFiles.cend()) {
                const auto found = knownBank->constFind(account.key());
                known = found == knownBank->cend() ? nullptr : &*found;
            }
            for (const QString& file : *account) {
                if (!known || !known->contains(file))
                    parsedFiles_[bank.key()][account.key()].insert(file);
            }
        }
    }

    // The statements view's selection and the stored identifier: the other's where this store kept its own.
    if (currentMyAccount_ == synced.currentMyAccount)
        currentMyAccount_ = saved.currentMyAccount_;
    if (highestEntryID_ == synced.highestEntryID)
        highestEntryID_ = saved.highestEntryID_;
    QSet<QString> accounts;
    for (auto it = saved.displayed_.cbegin(); it != saved.displayed_.cend(); ++it)
        accounts.insert(it.key());
    for (auto it = synced.displayed.cbegin(); it != synced.displayed.cend(); ++it)
        accounts.insert(it.key());
    const auto same = [](const QHash<QString, Displayed>& a, const QHash<QString, Displayed>& b,
                         const QString& key) {
        const auto x = a.constFind(key), y = b.constFind(key);
        if (x == a.cend() || y == b.cend())
            return (x == a.cend()) == (y == b.cend());
        return x->year == y->year && x->quarter == y->quarter;
    };
    for (const QString& account : accounts) {
        if (!same(displayed_, synced.displayed, account))
            continue;
        if (const auto theirs = saved.displayed_.constFind(account); theirs != saved.displayed_.cend())
            displayed_.insert(account, *theirs);
        else
            displayed_.remove(account);
    }

    if (changed)
        MainThread::post([] {
            postAccountBalancesUpdateNotification();
            NotificationCenter::defaultCenter().post(
                QStringLiteral("ZVNBankEntriesShouldBeRedisplayedNotification"));
        });
}
