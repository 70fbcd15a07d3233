/*
 * Keeps the shared store of e-document records: loads and saves it, files each PDF with its
 * record, and answers queries by bank, account, year, quarter and type. The records are owned by
 * one table keyed by the bank's id; the index beside it holds plain pointers into that table and
 * is rebuilt after loading, not archived. A new PDF is written to disk first, then its record is
 * stored, indexed and noted as a change, which queues one save per turn of the event loop. Saving
 * takes the file guard, merges what another copy wrote, and only then writes. The tables belong to
 * the main thread; other threads post to it or wait for it.
 */
#include "database/ZVNEDocumentsManager.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "database/ZVNDatesForRequestsForEDocuments.h"
#include "database/ZVNDocumentsManager.h"
#include "database/ZVNEDocumentsManagerSync.h"
#include "foundation/DataTreePaths.h"
#include "foundation/DateHelpers.h"
#include "foundation/ZVNErrorsReporting.h"
#include "model/MyAccount.h"
#include "platform/FileSystem.h"
#include "platform/AtomicFile.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/PdfDocument.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <utility>

namespace {

// Has two uses: the key of the index sets that span every year or quarter, and the account
// argument that stands for all accounts of the current binder.
const QString kAll = QStringLiteral("all");

// The shared store once it was read, and whether its changes save it (the application says so).
std::atomic<ZVNEDocumentsManager*> sharedEDocumentsRead{nullptr};
// Until it is set, noteChanged does nothing and only explicit saves write the store.
std::atomic<bool> sharedEDocumentsSavesWhenChanged{false};

// A local static exists from the first call on, whatever order the program's other statics are
// built in.
ZVNEDocumentsManager::DataProvider& eDocumentsDataProvider()
{
    static ZVNEDocumentsManager::DataProvider provider;
    return provider;
}

void postUnseenCountChanged()
{
    NotificationCenter::defaultCenter().post(QStringLiteral("ZVNUnseenEDocumentsCountChangedNotification"));
}

// The bytes of the file, or a null array when it cannot be read.
QByteArray eDocumentsFileBytes(const QString& path)
{
    // An unreadable file gives no bytes, so to addEDocumentPdfData it looks different from any PDF
    // that has content, and is handled as a name already taken.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool writePdfAtomically(const QString& path, const QByteArray& data, QString* error)
{
    // A short write counts as a failure just as an error does, and commit is then not reached.
    AtomicFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

// The shared path is only the starting value; the two loading functions set path_ to the file they
// were asked for.
ZVNEDocumentsManager::ZVNEDocumentsManager()
    : dates_(std::make_unique<ZVNDatesForRequestsForEDocuments>()), path_(sharedEDocumentsPath()),
      sync_(std::make_shared<SyncState>())
{}

// Defined here because destroying the unique_ptr dates_ needs the complete type, which this file
// includes.
ZVNEDocumentsManager::~ZVNEDocumentsManager() = default;

void ZVNEDocumentsManager::report(const QString& text, const char* context)
{
    ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(text, context);
}

// --- Shared instance and persistence
// --------------------------------------------------------------------------

ZVNEDocumentsManager& ZVNEDocumentsManager::sharedEDocumentsManager()
{
    // The pointer is published only after loading has finished, so sharedEDocumentsManagerIfRead
    // gives null until then. That function lets callers ask for the store without causing it to be
    // read.
    static const std::shared_ptr<ZVNEDocumentsManager> store = [] {
        auto read = loadedOrNewEDocumentsManager(sharedEDocumentsPath());
        sharedEDocumentsRead = read.get();
        return read;
    }();
    return *store;
}

ZVNEDocumentsManager* ZVNEDocumentsManager::sharedEDocumentsManagerIfRead()
{
    return sharedEDocumentsRead.load();
}

void ZVNEDocumentsManager::setSharedStoreSavesWhenChanged(bool saves)
{
    sharedEDocumentsSavesWhenChanged = saves;
}

void ZVNEDocumentsManager::noteChanged()
{
    // A store loaded from another path is never saved by its changes; only the shared one passes
    // here.
    if (this != sharedEDocumentsRead.load() || !sharedEDocumentsSavesWhenChanged)
        return;
    // saveQueued_ is a plain flag without a lock, so it is looked at and changed on the main
    // thread alone; a change noted elsewhere is sent there first.
    if (!MainThread::isMainThread()) {
        MainThread::post([this] { noteChanged(); });
        return;
    }
    if (std::exchange(saveQueued_, true))
        return;
    // One save for every change of this turn of the event loop; the shared store lives as long as the
    // process.
    MainThread::post([this] {
        // Cleared before saving, so a change that arrives during the save queues another one
        // instead of being lost.
        saveQueued_ = false;
        // Asked again because saving may have been switched off between queueing and running.
        if (sharedEDocumentsSavesWhenChanged)
            save();
    });
}

void ZVNEDocumentsManager::setCurrentDataProvider(DataProvider provider)
{
    eDocumentsDataProvider() = std::move(provider);
}

const ZVNData* ZVNEDocumentsManager::currentData()
{
    // A provider replaces the documents manager entirely: when it returns null there is no binder,
    // and the shown one is not asked.
    if (const DataProvider& provider = eDocumentsDataProvider())
        return provider();
    const ZVNDocument* document = ZVNDocumentsManager::sharedDocumentsManager().currentDocument();
    return document ? &document->zvnData() : nullptr;
}

std::shared_ptr<ZVNEDocumentsManager>
ZVNEDocumentsManager::loadedEDocumentsManager(const QString& path, QString* error, bool* missing)
{
    // Tells an absent file from an unreadable one. Both return null, but
    // loadedOrNewEDocumentsManager moves only the unreadable one aside.
    if (missing)
        *missing = false;
    QFile file(path);
    if (!file.exists()) {
        if (missing)
            *missing = true;
        if (error)
            *error = QStringLiteral("EDocuments manager's data at URL %1 loaded from disk was nil").arg(path);
        return nullptr;
    }
    // Stamped before it is read: a file replaced meanwhile is merged again at the next save.
    const SharedFileGuard::Stamp stamp = SharedFileGuard::stampOf(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("EDocuments manager's data at URL %1 loaded from disk was nil").arg(path);
        return nullptr;
    }
    const QByteArray data = file.readAll();
    QString reason;
    auto store =
        KeyedUnarchiver::unarchivedObjectOfClass<ZVNEDocumentsManager>(secureCodingClasses(), data, &reason);
    if (!store) {
        if (error)
            *error = QStringLiteral("The e-documents store %1 cannot be read: %2").arg(path, reason);
        return nullptr;
    }
    store->path_ = path;
    store->rememberSyncedFile(stamp);
    return store;
}

std::shared_ptr<ZVNEDocumentsManager>
ZVNEDocumentsManager::loadedOrNewEDocumentsManager(const QString& path, QString* movedAsidePath)
{
    QString error;
    bool missing = false;
    auto store = loadedEDocumentsManager(path, &error, &missing);
    if (store)
        return store;
    // An absent file is reported as well, so a first start with no store yet also leaves this
    // entry.
    report(error, "+[ZVNEDocumentsManager loadedEDocumentsManager]");
    store = std::make_shared<ZVNEDocumentsManager>();
    store->path_ = path;
    // There is nothing to rescue in these cases, and the empty store may write its file at the
    // next save.
    if (missing || path.isEmpty())
        return store;
    // The unreadable file holds every record of the database: it is kept beside, never written over.
    const QString aside = store->moveUnreadableFileAside(path);
    if (movedAsidePath)
        *movedAsidePath = aside;
    // The unreadable file is still in its place, so save and saveFinishingElsewhere both refuse
    // from now on; otherwise the first change would replace it with a nearly empty store.
    if (aside.isNull())
        store->refusesSaving_ = true;
    return store;
}

QString ZVNEDocumentsManager::moveUnreadableFileAside(const QString& path)
{
    const QString aside = FileSystem::moveUnreadableAside(path);
    if (aside.isNull()) {
        report(QStringLiteral("The unreadable e-documents store %1 could not be moved aside; it is not saved "
                              "over")
                   .arg(path),
               "+[ZVNEDocumentsManager loadedEDocumentsManager]");
        return QString();
    }
    report(QStringLiteral("The unreadable e-documents store was moved to %1").arg(aside),
           "+[ZVNEDocumentsManager loadedEDocumentsManager]");
    return aside;
}

QByteArray ZVNEDocumentsManager::archivedData(QString* error) const
{
    // The deleter does nothing: the pointer only lends this object to the archiver and must not be
    // kept beyond the call. The const is cast away just to form the ArchiveValue; encodeWithCoder
    // itself is const.
    auto self = std::shared_ptr<const ZVNEDocumentsManager>(this, [](const ZVNEDocumentsManager*) {});
    return KeyedArchiver::archivedDataWithRootObject(
        ArchiveValue(std::const_pointer_cast<ZVNEDocumentsManager>(self)), error);
}

bool ZVNEDocumentsManager::save(QString* error)
{
    QString reason;
    // Suspended saving is not an error: nothing is reported and the caller's text stays untouched.
    // addEDocumentsTakenIn relies on this and reads an empty reason as suspension.
    if (skipSaving_)
        return false;
    if (refusesSaving_ || path_.isEmpty()) {
        reason = refusesSaving_
                     ? QStringLiteral("the unreadable file %1 is kept and not saved over").arg(path_)
                     : QStringLiteral("the store has no file");
    } else if (MainThread::isMainThread()) {
        // Merged and written under the guard: another copy saving at the same moment waits, and what it
        // saved before is taken in instead of written over.
        const std::unique_ptr<SharedFileGuard> guard = guardAndMergeSavedFile(&reason);
        // Without a guard the reason has already been filled in, and control falls to the common
        // report at the end.
        if (guard) {
            auto self = std::shared_ptr<ZVNEDocumentsManager>(this, [](ZVNEDocumentsManager*) {});
            QString archiveError;
            if (KeyedArchiver::archiveRootObjectToFile(ArchiveValue(self), path_, &archiveError)) {
                // Stamped while the guard is still held, so the stamp belongs to the file just
                // written and not to a later one from another copy.
                rememberSyncedFile(SharedFileGuard::stampOf(path_));
                // The file no longer lists the deleted records: their PDFs may go now.
                trashPdfs(std::exchange(pdfsToTrash_, {}));
                return true;
            }
            reason = QStringLiteral("Could not write the EDocuments manager to disk, the error is:\n%1")
                         .arg(archiveError);
        }
    } else {
        // Another thread (a binder closed during a switch): the main thread, which alone changes the store,
        // takes the guard, merges and copies the store as it stands; the copy is archived and written here
        // while this thread holds the guard (the main thread never waits for this one while it holds it).
        ArchiveValue copy;
        QString copyError;
        std::unique_ptr<SharedFileGuard> guard;
        std::shared_ptr<const SyncedFile> previous;
        std::shared_ptr<const SyncedFile> pending;
        QList<PdfToTrash> pdfs;
        // Everything that reads or changes the store happens in this one visit to the main thread,
        // so guard, merged content, stamp and PDF list all belong to the same state.
        MainThread::runAndWait([&] {
            guard = guardAndMergeSavedFile(&copyError);
            if (!guard)
                return;
            auto self = std::shared_ptr<ZVNEDocumentsManager>(this, [](ZVNEDocumentsManager*) {});
            copy = KeyedArchiver::snapshotOfGraph(ArchiveValue(self), &copyError);
            if (copy.isNil())
                return;
            // The old state is kept beside the pending one, so that settleSyncedFile gets both
            // once the outcome of the write is known.
            previous = sync_->current;
            pending = syncedFileNow();
            sync_->current = pending;
            // Taken together with the copy: a record deleted after this moment is still in the
            // file being written, so its PDF has to wait for the next save.
            pdfs = std::exchange(pdfsToTrash_, {});
        });
        // Empty in two cases: no guard was given, whose message stands as it is, or the copying
        // failed, whose message gets the archive wording.
        if (copy.isNil()) {
            reason = guard ? QStringLiteral("Could not archive the EDocuments manager, the error is:\n%1")
                                 .arg(copyError)
                           : copyError;
        } else {
            QString writeError;
            auto write =
                KeyedArchiver::archiveSnapshotToFileElsewhere(std::move(copy), path_, {}, &writeError);
            // A write that could not even be started gives null and counts as not written.
            const bool written = write && write->wait(&writeError);
            // Settled before the guard is let go, so no other copy can replace the file between
            // the write and the settling.
            settleSyncedFile(sync_, pending, previous, written, path_);
            guard.reset();
            // The list belongs to the main thread, hence a second visit. After a failed write the
            // old file still lists these records, so their PDFs go back, added to any that were
            // queued meanwhile.
            if (!pdfs.isEmpty())
                MainThread::runAndWait([&] {
                    if (written)
                        trashPdfs(pdfs);
                    else
                        pdfsToTrash_ += pdfs;
                });
            if (written)
                return true;
            reason = QStringLiteral("Could not write the EDocuments manager to disk, the error is:\n%1")
                         .arg(writeError);
        }
    }
    report(reason, "-[ZVNEDocumentsManager save]");
    if (error)
        *error = reason;
    return false;
}

std::unique_ptr<FinishingArchiveWrite>
ZVNEDocumentsManager::saveFinishingElsewhere(std::function<void(bool ok, const QString& error)> finished,
                                             QString* error)
{
    // Must be called on the main thread, since it reads and changes the store directly. When it is
    // refused here or gets no guard, it returns null and the callback is not called. PDFs waiting
    // for the Trash are left for the next call of save.
    QString reason;
    if (skipSaving_ || refusesSaving_ || path_.isEmpty()) {
        reason = QStringLiteral("the store is not saved now");
    } else if (std::shared_ptr<SharedFileGuard> guard = guardAndMergeSavedFile(&reason)) {
        auto self = std::shared_ptr<ZVNEDocumentsManager>(this, [](ZVNEDocumentsManager*) {});
        // The write works on this copy, so the main thread may go on changing the records while
        // the file is being written.
        ArchiveValue copy = KeyedArchiver::snapshotOfGraph(ArchiveValue(self), &reason);
        if (!copy.isNil()) {
            const std::shared_ptr<const SyncedFile> previous = sync_->current;
            const std::shared_ptr<const SyncedFile> pending = syncedFileNow();
            sync_->current = pending;
            // The guard is held until the file is in place, and let go on the thread that wrote it.
            auto settle = [sync = sync_, pending, previous, guard, path = path_,
                           finished = std::move(finished)](bool ok, const QString& writeError) mutable {
                settleSyncedFile(sync, pending, previous, ok, path);
                guard.reset();
                if (finished)
                    finished(ok, writeError);
            };
            guard.reset(); // the write holds it now
            auto write =
                KeyedArchiver::archiveSnapshotToFileElsewhere(std::move(copy), path_, std::move(settle), &reason);
            if (write)
                return write;
            // No write was started, so the pending state would describe a file that does not
            // exist; the earlier one is put back.
            sync_->current = previous;
        }
        report(QStringLiteral("Could not archive the EDocuments manager, the error is:\n%1").arg(reason),
               "-[ZVNEDocumentsManager save]");
    } else {
        report(reason, "-[ZVNEDocumentsManager save]");
    }
    if (error)
        *error = reason;
    return nullptr;
}

// --- Adding
// ---------------------------------------------------------------------------------------------------

QString ZVNEDocumentsManager::whyNotIndexable(const ZVNEDocument& document)
{
    // The index's own rules (indexEDocument): an empty id is an id, no id is none.
    if (document.uniqueIDFromBank().isNull())
        return QStringLiteral("it has no document id from the bank");
    if (!document.date().isValid())
        return QStringLiteral("its date could not be read");
    if (document.bank().isEmpty())
        return QStringLiteral("it has no bank");
    if (document.accountForBankConnectionAsDirectory().isEmpty())
        return QStringLiteral("it has no account");
    // A null text means no objection; callers test isNull, so each refusal above has to return
    // some words.
    return QString();
}

// Works in a fixed order: check the record, find the path, settle a clash of names, write the
// bytes, then add the record. A failure at any step returns false before the store has changed, so
// no record is added for a PDF that was not written.
bool ZVNEDocumentsManager::addEDocumentPdfData(const ZVNEDocumentPtr& document, const QByteArray& pdfData)
{
    if (!document)
        return false;
    // A record the index cannot take would be gone at the next start while its source went to the Trash:
    // it is refused before anything is written, and the caller keeps its source.
    if (const QString why = whyNotIndexable(*document); !why.isNull()) {
        report(QStringLiteral("The e-document %1 is not added: %2").arg(document->file(), why),
               "-[ZVNEDocumentsManager addEDocument:pdfDocument:]");
        return false;
    }
    // Asking for the path also creates the account folder, which the write below needs.
    QString path = document->pdfPath();
    if (path.isNull()) {
        report(QStringLiteral("Could not add an e-document because the pdf path was NULL"),
               "-[ZVNEDocumentsManager addEDocument:pdfDocument:]");
        return false;
    }
    // A file of that name that holds another document stays: this one gets a name of its own. The same
    // document again (its stored record names the file) is written over, as a new download of it.
    if (QFileInfo::exists(path) && eDocumentsFileBytes(path) != pdfData) {
        bool sameDocument = false;
        // The record table may be read only on the main thread. On another thread the question
        // stays unanswered, and a file with different bytes is then kept and the new PDF gets its
        // own name.
        if (MainThread::isMainThread()) {
            const ZVNEDocumentPtr stored = eDocumentForUniqueID(document->uniqueIDFromBank());
            sameDocument = stored && stored->bank() == document->bank() &&
                           stored->accountForBankConnectionAsDirectory() ==
                               document->accountForBankConnectionAsDirectory() &&
                           stored->file() == document->file();
        }
        if (!sameDocument) {
            const QString folder = QFileInfo(path).path();
            // The record is renamed before the write, so that it names the file that really holds
            // its PDF; the caller sees the new name in the record it passed in.
            document->setFile(uniqueFileNameInFolder(document->file(), folder));
            path = folder + QLatin1Char('/') + document->file();
        }
    }
    QString error;
    if (!writePdfAtomically(path, pdfData, &error)) {
        report(QStringLiteral("Could not write the PDF to file at path\n%1").arg(path) + QLatin1Char('\n') +
                   error,
               "-[ZVNEDocumentsManager addEDocument:pdfDocument:]");
        return false;
    }
    // Off the main thread this only posts the record, so true means that the PDF is on disk, while
    // the record may enter the store a little later.
    addEDocument(document);
    return true;
}

bool ZVNEDocumentsManager::addEDocumentPdfAtPath(const ZVNEDocumentPtr& document, const QString& path)
{
    // The file is stored as it is, byte for byte (a restored copy need not be read as a PDF first).
    QFile file(path);
    // The size is checked first, so an oversized file is refused without being read into memory.
    if (file.size() > PdfDocument::maximumFileSize() || !file.open(QIODevice::ReadOnly)) {
        report(QStringLiteral("Could not read the PDF at %1").arg(path),
               "-[ZVNEDocumentsManager addEDocument:pdfAtPath:]");
        return false;
    }
    const QByteArray data = file.readAll();
    // readAll also returns nothing when reading fails, so this covers a read error as well as an
    // empty file.
    if (data.isEmpty()) {
        report(QStringLiteral("The PDF at %1 is empty").arg(path),
               "-[ZVNEDocumentsManager addEDocument:pdfAtPath:]");
        return false;
    }
    return addEDocumentPdfData(document, data);
}

bool ZVNEDocumentsManager::addEDocumentPdfDocument(const ZVNEDocumentPtr& document,
                                                   const PdfDocument& pdfDocument)
{
    // The PDF is kept byte for byte: the filter the records' PDFs pass through changes nothing.
    return addEDocumentPdfData(document, pdfDocument.data());
}

void ZVNEDocumentsManager::addEDocument(const ZVNEDocumentPtr& document)
{
    if (!document)
        return;
    if (!MainThread::isMainThread()) {
        MainThread::post([this, document] { addEDocumentOnMainThread(document); });
        return;
    }
    addEDocumentOnMainThread(document);
}

void ZVNEDocumentsManager::addEDocumentOnMainThread(const ZVNEDocumentPtr& document)
{
    const QString id = document->uniqueIDFromBank();
    // try_emplace leaves an existing entry alone, so the result refers to whichever record is
    // stored under the id, old or new.
    const auto [it, inserted] = eDocuments_.try_emplace(id, document);
    // The stored record of that id stays (and stays indexed); the new one is dropped.
    indexEDocument(it->second);
    // A duplicate changes nothing that would need saving.
    if (inserted)
        noteChanged();
    postUnseenCountChanged();
}

// Takes in a whole batch with one notification and one save, where addEDocument would post once
// for each record. An id already stored, or repeated within the list, is passed over. The result
// counts the records added, and they stay in memory even when the save fails, which only saveError
// tells.
int ZVNEDocumentsManager::addEDocumentsTakenIn(const EDocumentList& documents, QString* saveError)
{
    int added = 0;
    for (const ZVNEDocumentPtr& document : documents) {
        if (!document || eDocuments_.count(document->uniqueIDFromBank()) != 0)
            continue;
        if (const QString why = whyNotIndexable(*document); !why.isNull()) {
            report(QStringLiteral("The e-document %1 is not taken in: %2").arg(document->file(), why),
                   "-[ZVNEDocumentsManager addEDocumentsTakenIn:]");
            continue;
        }
        const auto it = eDocuments_.try_emplace(document->uniqueIDFromBank(), document).first;
        indexEDocument(it->second);
        ++added;
    }
    if (added == 0)
        return 0;
    NotificationCenter::defaultCenter().post(QStringLiteral("ZVNEDocumentsListDidChangeNotification"));
    postUnseenCountChanged();
    QString reason;
    if (!save(&reason) && saveError)
        *saveError = reason.isEmpty() ? QStringLiteral("saving is suspended") : reason;
    return added;
}

std::optional<ZVNEDocumentsManager::EDocumentList>
ZVNEDocumentsManager::eDocumentsInArchivedData(const QByteArray& data, QString* error)
{
    QString reason;
    // The archive is unpacked into a temporary store that is never saved. The returned list shares
    // ownership of its records, so they outlive that store.
    const auto store =
        KeyedUnarchiver::unarchivedObjectOfClass<ZVNEDocumentsManager>(secureCodingClasses(), data, &reason);
    if (!store) {
        if (error)
            *error = reason.isEmpty() ? QStringLiteral("the archive holds no e-documents store") : reason;
        return std::nullopt;
    }
    return store->allEDocuments();
}

// --- Known ids
// ------------------------------------------------------------------------------------------------

bool ZVNEDocumentsManager::doesEDocumentExistForBankID(const QString& uniqueID)
{
    if (uniqueID.isNull())
        return false;
    // Asking leaves a mark: for an id that is new everywhere, the first question returns false and
    // every later one true, so one document is not fetched twice. The marks are not archived and
    // last as long as this object.
    if (allIDs_.contains(uniqueID) || askedIDs_.contains(uniqueID))
        return true;
    askedIDs_.insert(uniqueID);
    return eDocumentsNotToDownload_.contains(uniqueID);
}

QStringList ZVNEDocumentsManager::allEDocumentsNotToDownload() const
{
    return eDocumentsNotToDownload_.keys();
}

void ZVNEDocumentsManager::toEDocumentsNotToDownloadAddIBANForBankID(const QString& iban,
                                                                     const QString& uniqueID)
{
    if (iban.isNull() || uniqueID.isNull())
        return;
    // Keyed by the id, with the IBAN as value, so that an account's entries can be removed
    // together. A second call for the same id replaces the IBAN.
    eDocumentsNotToDownload_.insert(uniqueID, iban);
    noteChanged();
}

void ZVNEDocumentsManager::fromEDocumentsNotToDownloadRemoveIBAN(const QString& iban)
{
    if (iban.isNull())
        return;
    bool removed = false;
    for (auto it = eDocumentsNotToDownload_.begin(); it != eDocumentsNotToDownload_.end();) {
        if (it.value() == iban) {
            // erase already returns the next entry; advancing here as well would skip one.
            it = eDocumentsNotToDownload_.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    if (removed)
        noteChanged();
}

// --- Index
// ----------------------------------------------------------------------------------------------------

void ZVNEDocumentsManager::indexEDocument(const ZVNEDocumentPtr& document)
{
    if (!document)
        return;
    const QString id = document->uniqueIDFromBank();
    // Noted before the checks below, so a record that cannot be indexed still counts as known when
    // doesEDocumentExistForBankID asks.
    if (!id.isNull())
        allIDs_.insert(id);
    if (id.isNull() || !document->date().isValid() || document->bank().isEmpty()) {
        report(QStringLiteral("Could not index an e-document because of a nil attribute\n%1")
                   .arg(document->description()),
               "-[ZVNEDocumentsManager indexEDocument:]");
        // Only marked here: indexEDocuments calls this while it walks the record table, and
        // erasing an entry now would upset that walk.
        eDocumentsToDelete_.insert(document);
        return;
    }
    const QString account = document->accountForBankConnectionAsDirectory();
    if (account.isEmpty()) {
        report(QStringLiteral("Could not index an e-document because account is nil: \n%1")
                   .arg(document->description()),
               "-[ZVNEDocumentsManager indexEDocument:]");
        eDocumentsToDelete_.insert(document);
        return;
    }
    // Year and quarter follow the local calendar day: 31 December 2024, 23:30 UTC, falls on 1
    // January 2025 in Zurich and is filed under 2025 and Q1.
    const QDate day = document->date().toLocalTime().date();
    const QString year = QString::number(day.year());
    allYears_.insert(year);
    bankForAccount_.insert(account, document->bank());
    // Creates the bank and account entries when they are new. The sets hold plain pointers that
    // keep nothing alive, so a record has to be unindexed before the table lets go of it.
    AccountIndex& index = index_[document->bank()][account];
    ZVNEDocument* record = document.get();
    index.byID[id] = record;
    index.years[year].insert(record);
    index.years[kAll].insert(record);
    // May gives (5 - 1) / 3 + 1 = 2, so "Q2". The quarter sets mix all years; selectionInAccount
    // narrows them by intersecting with a year's set.
    index.quarters[QStringLiteral("Q%1").arg((day.month() - 1) / 3 + 1)].insert(record);
    index.quarters[kAll].insert(record);
    index.types[document->type()].insert(record);
    index.types[ZVNEDocumentTypeAll].insert(record);
}

void ZVNEDocumentsManager::indexEDocuments()
{
    for (const auto& [id, document] : eDocuments_)
        indexEDocument(document);
    for (const ZVNEDocumentPtr& document : eDocumentsToDelete_) {
        // Erases an entry only when it holds this very record; another record stored under the
        // same id stays.
        const auto it = eDocuments_.find(document->uniqueIDFromBank());
        if (it != eDocuments_.end() && it->second == document)
            eDocuments_.erase(it);
    }
    eDocumentsToDelete_.clear();
}

// Called after the record's type has changed: the record knows only its new type, so the caller
// has to pass the old one.
void ZVNEDocumentsManager::reIndexEDocumentOldType(const ZVNEDocumentPtr& document, int oldType)
{
    reIndexQuietly(document, oldType);
    if (document)
        noteChanged();
}

void ZVNEDocumentsManager::reIndexQuietly(const ZVNEDocumentPtr& document, int oldType)
{
    if (!document)
        return;
    if (!document->bank().isEmpty() && !document->accountForBankConnectionAsDirectory().isEmpty()) {
        // Looks up with find, since operator[] would create empty entries for a bank or account
        // never seen. Only the old type's set is cleared, so this serves a change of type alone; a
        // new date, bank or account needs unindexEDocument before the change.
        const auto bank = index_.find(document->bank());
        if (bank != index_.end()) {
            const auto account = bank->find(document->accountForBankConnectionAsDirectory());
            if (account != bank->end()) {
                const auto set = account->types.find(oldType);
                if (set != account->types.end())
                    set->remove(document.get());
            }
        }
    }
    // Sets ignore a repeated insert, so the year and quarter sets stay as they were and only the
    // new type's set gains the record.
    indexEDocument(document);
}

void ZVNEDocumentsManager::eDocumentSeenChanged(const ZVNEDocumentPtr& document)
{
    Q_UNUSED(document);
    // The seen mark is not part of the index, so nothing is refiled; unseenEDocumentsCount reads
    // it from the records each time.
    noteChanged();
    postUnseenCountChanged();
}

void ZVNEDocumentsManager::unindexEDocument(const ZVNEDocument& document)
{
    // Finds the sets through the record's present bank and account, so it has to run before either
    // is changed. The known ids, the list of years and the remembered bank of the account are left
    // as they are.
    const auto bank = index_.find(document.bank());
    if (bank == index_.end())
        return;
    const auto account = bank->find(document.accountForBankConnectionAsDirectory());
    if (account == bank->end())
        return;
    // The sets are keyed by non-const pointers; the cast only makes a key for the lookups, and the
    // record is not changed.
    ZVNEDocument* record = const_cast<ZVNEDocument*>(&document);
    const auto byID = account->byID.find(document.uniqueIDFromBank());
    // The id may by now lead to a different record, whose entry has to stay.
    if (byID != account->byID.end() && *byID == record)
        account->byID.erase(byID);
    // Every set of the account, whichever date or type the record had when it was indexed.
    for (auto& set : account->years)
        set.remove(record);
    for (auto& set : account->quarters)
        set.remove(record);
    for (auto& set : account->types)
        set.remove(record);
}

// --- Queries
// --------------------------------------------------------------------------------------------------

const ZVNEDocumentsManager::AccountIndex* ZVNEDocumentsManager::accountIndex(const QString& bank,
                                                                             const QString& account) const
{
    const auto b = index_.constFind(bank);
    if (b == index_.cend())
        return nullptr;
    const auto a = b->constFind(account);
    return a == b->cend() ? nullptr : &*a;
}

ZVNEDocumentsManager::EDocumentSet ZVNEDocumentsManager::selectionInAccount(const AccountIndex& index,
                                                                            const QString& year,
                                                                            const QString& quarter,
                                                                            int type) const
{
    static const EDocumentSet empty;
    // Returns a reference in either case, to the stored set or to the shared empty one, so no set
    // is copied and a missing key simply selects nothing.
    const auto setOf = [](const auto& table, const auto& key) -> const EDocumentSet& {
        const auto it = table.constFind(key);
        return it == table.cend() ? empty : *it;
    };
    // Only a null year or quarter means all of them; an empty text is looked up as a key like any
    // other.
    const EDocumentSet& years = setOf(index.years, year.isNull() ? kAll : year);
    const EDocumentSet& quarters = setOf(index.quarters, quarter.isNull() ? kAll : quarter);
    // The "other" folder lists messages and tax documents as well.
    std::vector<const EDocumentSet*> types{&setOf(index.types, type)};
    if (type == ZVNEDocumentTypeOther) {
        types.push_back(&setOf(index.types, int(ZVNEDocumentTypeMessage)));
        types.push_back(&setOf(index.types, int(ZVNEDocumentTypeTax)));
    }
    const auto inTypes = [&](ZVNEDocument* record) {
        return std::any_of(types.begin(), types.end(),
                           [&](const EDocumentSet* set) { return set->contains(record); });
    };
    EDocumentSet result;
    // Walks the smaller set and probes the larger: with 12 records in the year and 90 in the
    // quarter, 12 lookups are enough.
    const EDocumentSet& smaller = years.size() <= quarters.size() ? years : quarters;
    // Compares addresses, not contents, to find out which of the two was picked.
    const EDocumentSet& larger = &smaller == &years ? quarters : years;
    for (ZVNEDocument* record : smaller) {
        if (larger.contains(record) && inTypes(record))
            result.insert(record);
    }
    return result;
}

// Turns index pointers into owning ones. Each pointer is followed to read its id, so it must still
// be alive; a record that is no longer the one stored under its id is left out. The list comes in
// no particular order.
ZVNEDocumentsManager::EDocumentList ZVNEDocumentsManager::takeRecords(const EDocumentSet& set) const
{
    EDocumentList list;
    list.reserve(qsizetype(set.size()));
    for (ZVNEDocument* record : set) {
        const auto it = eDocuments_.find(record->uniqueIDFromBank());
        if (it != eDocuments_.end() && it->second.get() == record)
            list.append(it->second);
    }
    return list;
}

ZVNEDocumentsManager::EDocumentList ZVNEDocumentsManager::eDocumentsForBankAccountYearQuarterType(
    const QString& bank, const QString& account, const QString& year, const QString& quarter, int type) const
{
    // A bank needs an account, and an account other than "all" needs its bank; any other
    // combination selects nothing.
    if (!bank.isEmpty() && account.isEmpty())
        return {};
    if (bank.isEmpty() && account != kAll)
        return {};
    if (account != kAll) {
        const AccountIndex* index = accountIndex(bank, account);
        return index ? takeRecords(selectionInAccount(*index, year, quarter, type)) : EDocumentList();
    }
    // For "all" the accounts come from the current binder, so records of accounts that it does not
    // hold are left out, and without a binder the result is empty.
    const ZVNData* data = currentData();
    if (!data)
        return {};
    EDocumentSet all;
    for (const QString& iban : data->allMyIBANs()) {
        // The binder supplies only IBANs here, while the index is arranged by bank first, so the
        // bank has to be found for each of them.
        const AccountIndex* index = accountIndex(bankForAccount(iban), iban);
        if (!index)
            continue;
        const EDocumentSet part = selectionInAccount(*index, year, quarter, type);
        all.unite(part);
    }
    return takeRecords(all);
}

ZVNEDocumentsManager::EDocumentList
ZVNEDocumentsManager::extractsForBankAccountYearQuarter(const QString& bank, const QString& account,
                                                        const QString& year, const QString& quarter) const
{
    // Needs one definite account and quarter; a null or "all" would leave no next quarter to work
    // out.
    for (const QString* argument : {&bank, &account, &year, &quarter}) {
        if (argument->isNull() || *argument == kAll)
            return {};
    }
    QString nextYear = year;
    QString nextQuarter;
    if (quarter == QLatin1String("Q1"))
        nextQuarter = QStringLiteral("Q2");
    else if (quarter == QLatin1String("Q2"))
        nextQuarter = QStringLiteral("Q3");
    else if (quarter == QLatin1String("Q3"))
        nextQuarter = QStringLiteral("Q4");
    else {
        // After the fourth quarter the year moves on too: 2023 and Q4 also fetch 2024 and Q1,
        // whereas 2023 and Q2 fetch Q3 of the same year.
        nextQuarter = QStringLiteral("Q1");
        nextYear = QString::number(year.toInt() + 1);
    }
    EDocumentList list =
        eDocumentsForBankAccountYearQuarterType(bank, account, year, quarter, ZVNEDocumentTypeExtract);
    list += eDocumentsForBankAccountYearQuarterType(bank, account, nextYear, nextQuarter,
                                                    ZVNEDocumentTypeExtract);
    // Oldest first. The sort is needed because the two partial lists arrive unordered.
    std::stable_sort(list.begin(), list.end(), [](const ZVNEDocumentPtr& a, const ZVNEDocumentPtr& b) {
        return a->compareForDate(*b) < 0;
    });
    return list;
}

ZVNEDocumentsManager::EDocumentList ZVNEDocumentsManager::eDocumentsInCurrentDocument() const
{
    const ZVNData* data = currentData();
    if (!data)
        return {};
    EDocumentSet all;
    for (const auto& account : data->allMyAccounts()) {
        const AccountIndex* index = accountIndex(account->myBank(), account->myIBAN());
        if (!index)
            continue;
        // The set for all types holds every indexed record of the account, so no year or quarter
        // has to be looked at.
        const auto it = index->types.constFind(ZVNEDocumentTypeAll);
        if (it != index->types.cend())
            all.unite(*it);
    }
    return takeRecords(all);
}

int ZVNEDocumentsManager::unseenEDocumentsCount() const
{
    const EDocumentList list = eDocumentsInCurrentDocument();
    return int(std::count_if(list.begin(), list.end(), [](const ZVNEDocumentPtr& d) { return !d->seen(); }));
}

QStringList ZVNEDocumentsManager::allYearsInEDocuments() const
{
    QStringList years(allYears_.begin(), allYears_.end());
    // The years are kept as text; with four digits each, sorting as text is also sorting by time.
    years.sort();
    return years;
}

ZVNEDocumentsManager::EDocumentList ZVNEDocumentsManager::allEDocuments() const
{
    EDocumentList list;
    list.reserve(qsizetype(eDocuments_.size()));
    for (const auto& [id, document] : eDocuments_)
        list.append(document);
    return list;
}

ZVNEDocumentPtr ZVNEDocumentsManager::eDocumentForUniqueID(const QString& uniqueID) const
{
    const auto it = eDocuments_.find(uniqueID);
    return it == eDocuments_.end() ? nullptr : it->second;
}

QString ZVNEDocumentsManager::bankForAccount(const QString& account) const
{
    // The indexed records answer first, so a bank is found for their accounts even when no binder
    // is open.
    const auto cached = bankForAccount_.constFind(account);
    if (cached != bankForAccount_.cend())
        return *cached;
    const ZVNData* data = currentData();
    if (!data || account.isEmpty())
        return QString();
    const auto myAccount = data->myAccountWithAnyAccountRepresentation(account);
    const QString bank = myAccount ? myAccount->myBank() : QString();
    // Only a bank that was found is remembered. An empty answer may change when another binder is
    // shown, so it is worked out anew each time.
    if (!bank.isEmpty())
        bankForAccount_.insert(account, bank);
    return bank;
}

// --- Request dates
// --------------------------------------------------------------------------------------------

QString ZVNEDocumentsManager::initialDate() const
{
    return ZVNDatesForRequestsForEDocuments::initialDate();
}

QString ZVNEDocumentsManager::yesterday() const
{
    return ZVNDatesForRequestsForEDocuments::yesterday();
}

QStringList ZVNEDocumentsManager::accountsToDownloadForBankAccounts(const QString& bank,
                                                                    const QStringList& accounts) const
{
    return dates_->accountsToDownloadForBankAccounts(bank, accounts);
}

void ZVNEDocumentsManager::addToDateForBankAccountFile(const QString& toDate, const QString& bank,
                                                       const QString& account, const QString& file)
{
    // The request dates are kept by dates_ and are not in this store's archive, so these calls do
    // not note a change here.
    dates_->addToDateForBankAccountFile(toDate, bank, account, file);
}

QString ZVNEDocumentsManager::latestToDateForBankAccount(const QString& bank, const QString& account) const
{
    return dates_->latestToDateForBankAccount(bank, account);
}

void ZVNEDocumentsManager::removeDatesForBankAccount(const QString& bank, const QString& account)
{
    dates_->removeDatesForBankAccount(bank, account);
}

// --- Archive
// --------------------------------------------------------------------------------------------------

void ZVNEDocumentsManager::encodeWithCoder(KeyedArchiver& coder) const
{
    // The index, the years and the asked ids are not written: reading rebuilds the first two from
    // the records, and the last start empty.
    coder.encodeIntForKey(version_, "version");
    std::vector<ArchiveValue> records;
    records.reserve(eDocuments_.size());
    for (const auto& [id, document] : eDocuments_)
        records.emplace_back(document);
    coder.encodeObjectForKey(ArchiveValue(ArchiveSet::make(std::move(records))), "eDocuments");
    const auto stringSet = [](const QSet<QString>& texts) {
        std::vector<ArchiveValue> items;
        items.reserve(size_t(texts.size()));
        for (const QString& text : texts)
            items.emplace_back(text);
        return ArchiveValue(ArchiveSet::make(std::move(items)));
    };
    // Written beside the records because it can hold more ids than they do, such as that of a
    // record dropped for want of a date.
    coder.encodeObjectForKey(stringSet(allIDs_), "allEdocumentsUniqueIDs");
    auto cached = ArchiveDictionary::make();
    for (auto it = eDocumentsCached_.cbegin(); it != eDocumentsCached_.cend(); ++it) {
        std::vector<ArchiveValue> items;
        for (const ZVNEDocumentPtr& document : *it)
            items.emplace_back(document);
        cached->entries.emplace_back(ArchiveValue(it.key()),
                                     ArchiveValue(ArchiveArray::make(std::move(items))));
    }
    coder.encodeObjectForKey(ArchiveValue(cached), "eDocumentsCached");
    coder.encodeObjectForKey(stringSet(allIDsCached_), "allEdocumentsUniqueIDsCached");
    auto notToDownload = ArchiveDictionary::make();
    for (auto it = eDocumentsNotToDownload_.cbegin(); it != eDocumentsNotToDownload_.cend(); ++it)
        notToDownload->entries.emplace_back(ArchiveValue(it.key()), ArchiveValue(it.value()));
    coder.encodeObjectForKey(ArchiveValue(notToDownload), "eDocumentsNotToDownload");
}

bool ZVNEDocumentsManager::initWithCoder(KeyedUnarchiver& coder)
{
    // An archive without this key is accepted as an empty store, not treated as a failure.
    if (!coder.containsValueForKey("eDocuments"))
        return true;
    const ArchiveValue records = coder.decodeObjectForKey("eDocuments");
    const ArchiveValue version = coder.decodeObjectForKey("version");
    const ArchiveValue ids = coder.decodeObjectForKey("allEdocumentsUniqueIDs");
    const ArchiveValue idsCached = coder.decodeObjectForKey("allEdocumentsUniqueIDsCached");
    const ArchiveValue cached = coder.decodeObjectForKey("eDocumentsCached");
    const ArchiveValue notToDownload = coder.decodeObjectForKey("eDocumentsNotToDownload");
    // All values are decoded before any is used, so a failed archive leaves the fields as they
    // were.
    if (coder.hasFailed())
        return false;
    if (!version.isNil())
        version_ = int(version.toInt64());
    const auto texts = [](const ArchiveValue& value) {
        QSet<QString> set;
        // Items that are not texts give a null string and are dropped; one odd entry does not cost
        // the whole store.
        for (const ArchiveValue& item : value.elements()) {
            if (!item.toString().isNull())
                set.insert(item.toString());
        }
        return set;
    };
    if (!ids.isNil())
        allIDs_ = texts(ids);
    if (!idsCached.isNil())
        allIDsCached_ = texts(idsCached);
    if (const auto dictionary = cached.toDictionary()) {
        for (const auto& [key, value] : dictionary->entries) {
            EDocumentList list;
            for (const ArchiveValue& item : value.elements()) {
                // An item of another class is passed over and the rest of the list is kept.
                if (auto document = item.toObjectOfClass<ZVNEDocument>())
                    list.append(document);
            }
            if (!key.toString().isNull())
                eDocumentsCached_.insert(key.toString(), list);
        }
    }
    if (const auto dictionary = notToDownload.toDictionary()) {
        for (const auto& [key, value] : dictionary->entries) {
            // Follows the rule of toEDocumentsNotToDownloadAddIBANForBankID: both the id and the
            // IBAN must be there.
            if (!key.toString().isNull() && !value.toString().isNull())
                eDocumentsNotToDownload_.insert(key.toString(), value.toString());
        }
    }
    // Only records with a bank document id are kept; the index is made from them.
    eDocuments_.reserve(records.elements().size());
    for (const ArchiveValue& item : records.elements()) {
        // When two records carry the same id, the first one read stays and the later one is
        // dropped.
        auto document = item.toObjectOfClass<ZVNEDocument>();
        if (document && !document->uniqueIDFromBank().isNull())
            eDocuments_.try_emplace(document->uniqueIDFromBank(), document);
    }
    // Has to come last: it adds the records' ids to allIDs_, which the assignment above would
    // otherwise overwrite. It also removes the records that cannot be indexed.
    indexEDocuments();
    return true;
}

const ArchiveClassSet& ZVNEDocumentsManager::secureCodingClasses()
{
    // Built once. It includes all that a record's own archive may contain, and adds the store
    // itself with the set and dictionary classes that its tables are written as.
    static const ArchiveClassSet classes = [] {
        ArchiveClassSet set;
        set.unite(ZVNEDocument::secureCodingClasses());
        set.add<ZVNEDocumentsManager>();
        set.addFoundation({QStringLiteral("NSString"), QStringLiteral("NSNumber"), QStringLiteral("NSSet"),
                           QStringLiteral("NSNull"), QStringLiteral("NSDictionary"),
                           QStringLiteral("NSArray")});
        return set;
    }();
    return classes;
}
