// Deleting e-documents (single records, an account, a bank, the whole store) and rebuilding an account's:
// its records and PDFs set aside in a cache, deleted, and what the next download does not deliver again
// put back. PDFs go to the Trash. Every folder removed lies inside EDocuments, named by plain names only.
#include "database/ZVNEDocumentsManager.h"

#include "database/ZVNDatesForRequestsForEDocuments.h"
#include "foundation/DataTreePaths.h"
#include "foundation/ErrorFactory.h"
#include "foundation/PathUtilities.h"
#include "foundation/SystemServices.h"
#include "foundation/ZVNErrorsReporting.h"
#include "platform/FileSystem.h"
#include "platform/NotificationCenter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <utility>

namespace {

void eDocDelReport(const QString& text, const char* context)
{
    ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(text, context);
}

// Every failure here carries the same code, so the text is what tells one from another. The reason
// is reported even when the caller drops `error`.
void eDocDelFail(ZVNError* error, const QString& text, const char* context)
{
    eDocDelReport(text, context);
    setErrorWithCodeAndDescription(error, 564, text);
}

// True when `path` (resolved through links) is `root` or lies below it. Parts not made yet are taken as
// they are written below their nearest existing folder (callers pass plain names only).
bool eDocDelInside(const QString& path, const QString& root)
{
    // canonicalFilePath gives an empty text for a path that is not on disk, so while the root
    // folder is missing nothing counts as inside it and callers refuse.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    if (canonicalRoot.isEmpty())
        return false;
    // Cleaned first, so that "." and ".." parts are folded away before the climb below takes the
    // path apart name by name.
    QString existing = QDir::cleanPath(path);
    QString missing;
    // Climbs to the nearest existing folder and collects the names passed. With only
    // /db/EDocuments on disk, /db/EDocuments/B/A gives `missing` "A", then "B/A", and `existing`
    // ends as /db/EDocuments.
    while (!QFileInfo::exists(existing)) {
        const QFileInfo info(existing);
        missing = missing.isEmpty() ? info.fileName() : info.fileName() + QLatin1Char('/') + missing;
        const QString parent = info.path();
        // The top of the file system is its own parent; without this stop the loop would never
        // end.
        if (parent == existing)
            return false;
        existing = parent;
    }
    // Links can only be resolved in the part that exists; the names still to be made are put back
    // behind it as written.
    QString resolved = QFileInfo(existing).canonicalFilePath();
    if (!missing.isEmpty())
        resolved += QLatin1Char('/') + missing;
    // The slash is part of the comparison: without it a neighbour such as /db/EDocuments2 would
    // pass as lying inside /db/EDocuments.
    return resolved == canonicalRoot || resolved.startsWith(canonicalRoot + QLatin1Char('/'));
}

// For changes that touch the list as a whole (bulk deletion, the end of a rebuild);
// deleteEDocuments posts the unseen count alone.
void postEDocumentsChanged()
{
    NotificationCenter::defaultCenter().post(QStringLiteral("ZVNEDocumentsListDidChangeNotification"));
    NotificationCenter::defaultCenter().post(QStringLiteral("ZVNUnseenEDocumentsCountChangedNotification"));
}

} // namespace

// Null and empty differ here: a null part ends the path (both null give the EDocuments folder
// itself, a null account the bank's folder), while an empty one is tested as a name. Callers must
// take a null result as a refusal, not as a shorter path.
QString ZVNEDocumentsManager::eDocumentsFolderInside(const QString& bank, const QString& account) const
{
    const QString root = eDocumentsFolderPath();
    if (root.isEmpty())
        return QString();
    QString path = root;
    for (const QString* part : {&bank, &account}) {
        if (part->isNull())
            break;
        if (!isPlainFileName(*part)) {
            eDocDelReport(
                QStringLiteral("Refused to remove e-documents: \"%1\" is no folder name").arg(*part),
                "-[ZVNEDocumentsManager deleteEDocumentsForBank:account:removePDFs:]");
            return QString();
        }
        path += QLatin1Char('/') + *part;
    }
    // Runs after the name tests because eDocDelInside takes parts that do not exist yet as they
    // are written; what it adds is catching an existing bank or account folder that is a link to
    // somewhere else.
    if (!eDocDelInside(path, root)) {
        eDocDelReport(
            QStringLiteral("Refused to remove %1: it lies outside the e-documents folder").arg(path),
            "-[ZVNEDocumentsManager deleteEDocumentsForBank:account:removePDFs:]");
        return QString();
    }
    return path;
}

// Unlike eDocumentsFolderInside it needs both names and refuses without a report, so callers that
// must explain a null result report it themselves.
QString ZVNEDocumentsManager::cacheFolderForBankAccount(const QString& bank, const QString& account) const
{
    if (!isPlainFileName(bank) || !isPlainFileName(account))
        return QString();
    const QString root = eDocumentsCacheFolderPath();
    if (root.isEmpty())
        return QString();
    const QString path = root + QLatin1Char('/') + bank + QLatin1Char('/') + account;
    return eDocDelInside(path, root) ? path : QString();
}

// --- Single records
// -------------------------------------------------------------------------------------------

void ZVNEDocumentsManager::deleteEDocuments(const EDocumentList& documents)
{
    bool removed = false;
    // The removal stands left of the `||` so that it runs for each document; the other way round,
    // the first success would skip the rest. The whole list then costs one save.
    for (const ZVNEDocumentPtr& document : documents)
        removed = removeRecordKeepingPdf(document) || removed;
    if (removed)
        saveThenTrashPdfs();
    NotificationCenter::defaultCenter().post(QStringLiteral("ZVNUnseenEDocumentsCountChangedNotification"));
}

// Saves once per call, so several records are better passed together to deleteEDocuments.
void ZVNEDocumentsManager::deleteEDocument(const ZVNEDocumentPtr& document)
{
    if (removeRecordKeepingPdf(document))
        saveThenTrashPdfs();
}

void ZVNEDocumentsManager::saveThenTrashPdfs()
{
    // A store without a file to keep in step (or one whose saving is suspended by a package copy) has
    // nothing a PDF could outlive.
    if (skipSaving_ || path_.isEmpty()) {
        // The list is emptied before the files are handled, so no entry stays behind to be trashed
        // a second time by a later save.
        trashPdfs(std::exchange(pdfsToTrash_, {}));
        return;
    }
    // A save that succeeds trashes them; a failed one leaves them for the next.
    save();
}

void ZVNEDocumentsManager::trashPdfs(const QList<PdfToTrash>& pdfs)
{
    for (const PdfToTrash& pdf : pdfs) {
        // A record stored again meanwhile (the same document downloaded anew) owns the file now.
        bool owned = false;
        // No index for the account means that no record there can own the file, so `owned` stays
        // false and the PDF goes.
        if (const AccountIndex* index = accountIndex(pdf.bank, pdf.account)) {
            // Compared by file name and not by id, because the name is what two records would
            // share on disk: a record with another id may have taken the freed name since the
            // deletion.
            for (const ZVNEDocument* record : index->byID)
                owned = owned || record->file() == pdf.file;
        }
        // A PDF already gone from disk is passed over in silence; the wanted state is reached.
        if (!owned && QFileInfo::exists(pdf.path))
            moveFileToTrash(pdf.path);
    }
}

// Takes the record out of memory and only notes its PDF in `pdfsToTrash_`. Callers follow a true
// result with saveThenTrashPdfs, otherwise the file waits for some later save.
bool ZVNEDocumentsManager::removeRecordKeepingPdf(const ZVNEDocumentPtr& document)
{
    if (!document)
        return false;
    // Only the stored record: a record of the same id that the store does not hold names no file of it.
    const auto stored = eDocuments_.find(document->uniqueIDFromBank());
    if (stored == eDocuments_.end() || stored->second != document) {
        eDocDelReport(QStringLiteral("Refused to delete an e-document the store does not hold:\n%1")
                          .arg(document->description()),
                      "-[ZVNEDocumentsManager deleteEDocument:]");
        return false;
    }
    // Forgotten in both sets, so that isUniqueIDKnown no longer answers yes for a document the
    // store has given up.
    allIDs_.remove(document->uniqueIDFromBank());
    askedIDs_.remove(document->uniqueIDFromBank());
    // The index holds plain pointers to records owned by `eDocuments_`, so the record must leave
    // it before the erase below may free it.
    unindexEDocument(*document);
    // All that is needed from the record is read before the erase: `document` may be a reference
    // to the map's own pointer, which is gone afterwards. A null path means there is no file to
    // trash.
    const QString path = document->pdfPath();
    if (!path.isNull())
        pdfsToTrash_.append(
            {document->bank(), document->accountForBankConnectionAsDirectory(), document->file(), path});
    eDocuments_.erase(stored);
    return true;
}

// --- Bulk deletion
// --------------------------------------------------------------------------------------------

bool ZVNEDocumentsManager::deleteAllEDocumentsForAccount(const QString& account, ZVNError* error)
{
    // The bank is looked up before the deletion, which also clears the cached bank of this
    // account; the date removal below still needs it.
    const QString bank = account.isEmpty() ? QString() : bankForAccount(account);
    if (bank.isEmpty() || !isPlainFileName(account)) {
        eDocDelFail(
            error,
            QStringLiteral("The e-documents of the account \"%1\" are not deleted: its bank is not known")
                .arg(account),
            "-[ZVNEDocumentsManager deleteAllEDocumentsForAccount:]");
        return false;
    }
    // True here means that the records left the memory. A failed save or a folder that stayed is
    // reported by the callee but does not turn the result to false.
    if (!deleteEDocumentsForBankAccountRemovePDFs(bank, account, true)) {
        eDocDelFail(error,
                    QStringLiteral("The e-documents of the account \"%1\" are not deleted").arg(account),
                    "-[ZVNEDocumentsManager deleteAllEDocumentsForAccount:]");
        return false;
    }
    // Reached only after the deletion was accepted, so a refused one leaves the request dates and
    // the unwanted ids of the account as they were.
    removeDatesForBankAccount(bank, account);
    fromEDocumentsNotToDownloadRemoveIBAN(account);
    return true;
}

bool ZVNEDocumentsManager::deleteEDocumentsForBankAccountRemovePDFs(const QString& bank,
                                                                    const QString& account, bool removePDFs,
                                                                    bool everything)
{
    const char* context = "-[ZVNEDocumentsManager deleteEDocumentsForBank:account:removePDFs:]";
    // The whole store goes only by its own confirmed command, never because a bank was missing.
    if (bank.isEmpty() && !everything) {
        eDocDelReport(QStringLiteral("Refused to delete e-documents without a bank"), context);
        return false;
    }
    // A null account stands for the whole bank, so only a non-null one must be a plain name. With
    // an empty bank the account is not looked at: `everything` covers the whole store.
    if (!bank.isEmpty() && (!isPlainFileName(bank) || (!account.isNull() && !isPlainFileName(account)))) {
        eDocDelReport(
            QStringLiteral("Refused to delete e-documents of bank \"%1\", account \"%2\"").arg(bank, account),
            context);
        return false;
    }
    // Worked out before the first record is touched, so that a refused folder leaves the store
    // unchanged. Without `removePDFs` a null folder is normal and is not used.
    const QString folder = removePDFs ? eDocumentsFolderInside(bank.isEmpty() ? QString() : bank,
                                                               bank.isEmpty() ? QString() : account)
                                      : QString();
    if (removePDFs && folder.isNull())
        return false;

    allIDs_.clear();
    askedIDs_.clear();
    if (bank.isEmpty()) {
        eDocuments_.clear();
        index_.clear();
        bankForAccount_.clear();
        eDocumentsNotToDownload_.clear();
    } else {
        auto ofBank = index_.find(bank);
        // Finds the account's records through the type "all" entry and drops them from
        // `eDocuments_`. The index then still holds pointers to freed records, so the caller must
        // erase that index entry at once and read nothing from it in between.
        const auto removeAccount = [&](const AccountIndex& index) {
            const auto all = index.types.constFind(ZVNEDocumentTypeAll);
            if (all == index.types.cend())
                return;
            for (ZVNEDocument* record : *all) {
                const auto it = eDocuments_.find(record->uniqueIDFromBank());
                // Erased only when the map holds this very record under the id, not another one
                // with the same id.
                if (it != eDocuments_.end() && it->second.get() == record)
                    eDocuments_.erase(it);
            }
        };
        if (account.isNull()) {
            if (ofBank != index_.end()) {
                for (const AccountIndex& index : *ofBank)
                    removeAccount(index);
                index_.erase(ofBank);
            }
            // `bankForAccount_` is a cache of answers; those naming the deleted bank would outlive
            // its records. erase returns the next entry, so the loop steps forward itself only
            // when it keeps one.
            for (auto it = bankForAccount_.begin(); it != bankForAccount_.end();)
                it = it.value() == bank ? bankForAccount_.erase(it) : std::next(it);
        } else {
            if (ofBank != index_.end()) {
                const auto ofAccount = ofBank->find(account);
                if (ofAccount != ofBank->end()) {
                    removeAccount(*ofAccount);
                    ofBank->erase(ofAccount);
                }
            }
            bankForAccount_.remove(account);
        }
    }

    // The folder goes only once the file no longer lists its records; a store without a file to keep in
    // step (or saving suspended by a package copy) removes it at once.
    if (removePDFs && !skipSaving_ && !path_.isEmpty() && !save()) {
        eDocDelReport(
            QStringLiteral("The e-documents folder %1 is kept: the store could not be saved without "
                           "its records")
                .arg(folder),
            context);
        // Skips the folder step but not the rest: the records are already gone from memory, so the
        // known ids and the notifications must still follow.
        removePDFs = false;
    } else if (!removePDFs) {
        // Nothing is written here in this case, the change is only noted;
        // cacheAndDeleteEDocumentsForIBAN relies on its own save right after the call.
        noteChanged();
    }
    if (removePDFs) {
        const QString which = bank.isEmpty()     ? QString()
                              : account.isNull() ? QStringLiteral(" for bank %1").arg(bank)
                                                 : QStringLiteral(" for account %1").arg(account);
        // A missing folder counts as not removed: it is reported as "no such folder" and not made
        // again, yet the method still ends with true. A folder that did go to the Trash is made
        // anew and empty, which matters most for EDocuments itself, since eDocDelInside accepts
        // nothing below a root that is not on disk.
        bool removed = QFileInfo::exists(folder);
        if (removed)
            removed = moveFileToTrash(folder);
        if (!removed) {
            eDocDelReport(
                QStringLiteral("Zolvan error: could not remove e-documents directory%1. The error is:%2")
                    .arg(which, QFileInfo::exists(folder) ? QStringLiteral("the folder is still there")
                                                          : QStringLiteral("no such folder")),
                context);
        } else if (!FileSystem::makePath(folder)) {
            eDocDelReport(
                QStringLiteral("Zolvan error: could not create e-documents directory%1. The error is:%2")
                    .arg(which, QStringLiteral("the folder could not be made")),
                context);
        }
    }
    resetAlreadyDownloadedList();
    postEDocumentsChanged();
    return true;
}

// Only adds ids. Those of deleted records disappear because the bulk deletion cleared `allIDs_`
// before; called alone, it leaves old ids in place.
void ZVNEDocumentsManager::resetAlreadyDownloadedList()
{
    for (const auto& [id, document] : eDocuments_) {
        if (!id.isNull())
            allIDs_.insert(id);
    }
}

// --- Rebuild
// --------------------------------------------------------------------------------------------------

bool ZVNEDocumentsManager::cacheEDocumentsPDFsForAccountBeforeDeletion(const QString& account,
                                                                       ZVNError* error)
{
    const char* context = "-[ZVNEDocumentsManager cacheEDocumentsPDFsForAccountBeforeDeletion:error:]";
    const QString bank = account.isEmpty() ? QString() : bankForAccount(account);
    const QString folder = bank.isEmpty() ? QString() : eDocumentsFolderInside(bank, account);
    const QString cache = bank.isEmpty() ? QString() : cacheFolderForBankAccount(bank, account);
    if (folder.isNull() || cache.isNull()) {
        eDocDelFail(error,
                    QStringLiteral("The e-documents of the account \"%1\" cannot be set aside").arg(account),
                    context);
        return false;
    }
    // An account without a folder has no PDFs to set aside, which is a success: the rebuild goes
    // on with the records alone.
    if (!QFileInfo(folder).isDir())
        return true;
    if (!FileSystem::makePath(cache)) {
        eDocDelFail(error, QStringLiteral("The folder %1 could not be made").arg(cache), context);
        return false;
    }
    const QDir source(folder);
    // An unreadable folder would list as empty and look like a finished copy, after which the
    // rebuild would trash PDFs that were never set aside.
    if (!source.isReadable()) {
        eDocDelFail(error, QStringLiteral("The folder %1 could not be listed").arg(folder), context);
        return false;
    }
    // Hidden and system files are listed too, because the rebuild later moves the folder to the
    // Trash whole.
    const QStringList names =
        source.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        // The Finder's own view settings, no document.
        if (name == QLatin1String(".DS_Store"))
            continue;
        const QString target = cache + QLatin1Char('/') + name;
        // A copy left whole by an earlier rebuild stays; one cut short (another size) is made again.
        if (QFileInfo::exists(target)) {
            // Only sizes are compared: a copy of 40 KB beside a source of 100 KB is made again,
            // one of 100 KB is kept without reading its content.
            if (QFileInfo(target).size() == QFileInfo(source.filePath(name)).size())
                continue;
            // QFile::copy does not write over an existing file, so the short copy has to go first.
            QFile::remove(target);
        }
        // The first failure ends the work with the account's own folder untouched; copies already
        // made stay and are reused by the size test at the next try.
        if (!QFile::copy(source.filePath(name), target)) {
            eDocDelFail(
                error,
                QStringLiteral("The file %1 could not be copied to %2").arg(source.filePath(name), cache),
                context);
            return false;
        }
    }
    return true;
}

bool ZVNEDocumentsManager::cacheAndDeleteEDocumentsForIBAN(const QString& account, ZVNError* error)
{
    const QString bank = account.isEmpty() ? QString() : bankForAccount(account);
    if (bank.isEmpty() || !isPlainFileName(account)) {
        eDocDelFail(
            error,
            QStringLiteral("The e-documents of the account \"%1\" are not rebuilt: its bank is not known")
                .arg(account),
            "-[ZVNEDocumentsManager cacheAndDeleteEDocumentsForIBAN:error:]");
        return false;
    }
    if (!cacheEDocumentsPDFsForAccountBeforeDeletion(account, error))
        return false;
    // Must come before the deletion: the query reads the index that the deletion erases, and the
    // list's own pointers keep the records alive once the store lets go of them.
    eDocumentsCached_.insert(
        account, eDocumentsForBankAccountYearQuarterType(bank, account, QStringLiteral("all"),
                                                         QStringLiteral("all"), ZVNEDocumentTypeAll));
    // The records leave the store and the cache holds them before any PDF leaves its folder: saved here,
    // a rebuild cut short by the end of the program finds them again.
    if (!deleteEDocumentsForBankAccountRemovePDFs(bank, account, false)) {
        // The deletion was refused before it changed anything, so the records are still in the
        // store and must not be listed as set aside as well.
        eDocumentsCached_.remove(account);
        return false;
    }
    save();
    const QString folder = eDocumentsFolderInside(bank, account);
    // A missing folder is no error here, unlike in the bulk deletion: an account may have records
    // and no PDFs on disk.
    if (!folder.isNull() && QFileInfo::exists(folder)) {
        if (!moveFileToTrash(folder))
            eDocDelReport(
                QStringLiteral("Zolvan error: could not remove e-documents directory for account %1. "
                               "The error is:the folder is still there")
                    .arg(account),
                "-[ZVNEDocumentsManager cacheAndDeleteEDocumentsForIBAN:error:]");
        else
            FileSystem::makePath(folder);
    }
    removeDatesForBankAccount(bank, account);
    fromEDocumentsNotToDownloadRemoveIBAN(account);
    return true;
}

bool ZVNEDocumentsManager::areEDocumentsCachedForAccount(const QString& account) const
{
    // An account whose rebuild set aside no records has an empty list and counts as not cached,
    // just like one never rebuilt.
    return !eDocumentsCached_.value(account).isEmpty();
}

ZVNEDocumentsManager::EDocumentList
ZVNEDocumentsManager::cachedEDocumentsForAccount(const QString& account) const
{
    return eDocumentsCached_.value(account);
}

void ZVNEDocumentsManager::restoreCachedEdocumentsForAccount(const QString& account)
{
    const EDocumentList cached = eDocumentsCached_.value(account);
    // First every record the bank did not deliver again goes back, and the store is saved with them (the
    // cache still listed); only then do the cached PDFs go. Cut short anywhere, a restart restores again.
    QStringList done;
    for (const ZVNEDocumentPtr& document : cached) {
        // The bank comes from the record itself, since the deletion made the store forget which
        // bank the account belongs to and the download may have delivered nothing to learn it
        // from.
        const QString cache = cacheFolderForBankAccount(document->bank(), account);
        if (cache.isNull() || !isPlainFileName(document->file()))
            continue;
        const QString file = cache + QLatin1Char('/') + document->file();
        // A newer copy the download stored stays; an id that was only asked about is no stored copy.
        if (eDocumentForUniqueID(document->uniqueIDFromBank()) || addEDocumentPdfAtPath(document, file))
            done << file;
    }
    save();
    // Only files whose record is in the store are removed; the others stay for the folder check
    // below, which moves them back beside the account's PDFs.
    for (const QString& file : done)
        QFile::remove(file);
    eDocumentsCached_.remove(account);
    checkAndHandleRemainingPDFsInCacheDirectoryWithAccount(account);
    // The save above still had the account's cached list; this one writes the store without it,
    // once the cache folder has been dealt with.
    save();
    postEDocumentsChanged();
}

void ZVNEDocumentsManager::checkAndHandleRemainingPDFsInCacheDirectoryWithAccount(const QString& account)
{
    const char* context = "-[ZVNEDocumentsManager checkAndHandleRemainingPDFsInCacheDirectoryWithAccount:]";
    if (!isPlainFileName(account))
        return;
    const QString root = eDocumentsCacheFolderPath();
    if (root.isEmpty())
        return;
    QString bank = bankForAccount(account);
    // When the store names no bank, or names one without a cache folder for this account, the bank
    // is read from the disk: a folder <cache>/B/<account> gives "B". If several banks have such a
    // folder, the last one listed is taken.
    if (bank.isEmpty() || !QFileInfo(root + QLatin1Char('/') + bank + QLatin1Char('/') + account).isDir()) {
        for (const QString& candidate : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (QFileInfo(root + QLatin1Char('/') + candidate + QLatin1Char('/') + account).isDir())
                bank = candidate;
        }
    }
    const QString cache = bank.isEmpty() ? QString() : cacheFolderForBankAccount(bank, account);
    if (!cache.isNull() && QFileInfo(cache).isDir()) {
        const QString folder = eDocumentsFolderInside(bank, account);
        const QDir cacheDir(cache);
        for (const QString& name :
             cacheDir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            QString error;
            // The folder is made before the move and the `&&` skips the move when that fails;
            // `error` is then empty, so the report ends without a reason. One file that cannot be
            // moved does not stop the others.
            if (folder.isNull() || !(FileSystem::makePath(folder) &&
                                     FileSystem::moveIntoFolder(cacheDir.filePath(name), folder, &error)))
                eDocDelReport(QStringLiteral("Could not move %1 back to %2: %3")
                                  .arg(cacheDir.filePath(name), folder, error),
                              context);
        }
        // Files that could not go back stay where they are: only an empty folder is removed.
        if (!QDir().rmdir(cache)) {
            eDocDelReport(QStringLiteral("Could not remove the cache folder %1").arg(cache), context);
            // The bank folder and the root still contain this folder, so there is no use in trying
            // them.
            return;
        }
    }
    if (!bank.isEmpty()) {
        const QString bankFolder = root + QLatin1Char('/') + bank;
        if (QFileInfo(bankFolder).isDir()) {
            // A bank folder that still holds another account's cache is a normal case, so it is
            // tested for content first and left without a report. Hidden and system entries are
            // counted because rmdir would fail on them too.
            if (!QDir(bankFolder)
                     .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
                return;
            if (!QDir().rmdir(bankFolder)) {
                eDocDelReport(QStringLiteral("Could not remove the cache folder %1").arg(bankFolder),
                              context);
                return;
            }
        }
    }
    // The shared root goes last and only when no bank has anything left in it; a rebuild of
    // another account that is still under way keeps it.
    if (QDir(root).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot) &&
        !QDir().rmdir(root))
        eDocDelReport(QStringLiteral("Could not remove the cache folder %1").arg(root), context);
}
