/*
 * Keeps a crash backup of a binder as one temporary archive in its package and puts it back after
 * a crash. Entries live in backup_ by binder name; a save archives them into bytes and gives these
 * to a writer that finishes later. On opening, the file is read into backup_ and the current
 * binder's entry replaces the matching contents of its data. Package path and binder name must be
 * set first, since both make up the file's path. Restored contents keep the backup from deletion
 * until binderWasSaved, and suspended saves or deletions are noted for resumeWriting.
 */
#include "binder/ZVNFastSaveManager.h"

#include "binder/RetainedArchiveRecord.h"
#include "binder/ZVNBackupWriter.h"
#include "binder/ZVNData.h"
#include "binder/ZVNRecurrenceManager.h"
#include "foundation/PathUtilities.h"
#include "foundation/ZVNErrorsReporting.h"
#include "model/BenGroup.h"
#include "model/MyAccount.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/NotificationCenter.h"

#include <QDir>
#include <QFile>
#include <utility>

namespace {

// These strings are the names under which an entry's parts are stored on disk. Changing one makes
// that part of an existing backup look absent when it is read.
const QString fastSaveKeyPayments = QStringLiteral("payments");
const QString fastSaveKeyPdfBillsIndexes = QStringLiteral("pdfBillsIndexes");
// Not a key of the backup entry: under this name the binder's own pdfOcrManager holds the index
// that a restore fills.
const QString fastSaveKeyIndexedPDFs = QStringLiteral("indexedPDFs");
// Keys an earlier reader does not know and passes over.
const QString fastSaveKeyBeneficiaries = QStringLiteral("beneficiaries");
const QString fastSaveKeyBenGroups = QStringLiteral("benGroups");
const QString fastSaveKeyMyAccounts = QStringLiteral("myAccounts");
const QString fastSaveKeyMenuTitles = QStringLiteral("myAccountsMenuItemsTitles");
const QString fastSaveKeyRecurrenceManager = QStringLiteral("recurrenceManager");

// Null pointers are left out, so the array can be shorter than the list.
template <typename List> ArchiveValue fastSaveArrayOf(const List& objects)
{
    std::vector<ArchiveValue> values;
    values.reserve(size_t(objects.size()));
    for (const auto& object : objects)
        if (object)
            values.emplace_back(object);
    return ArchiveValue(ArchiveArray::make(std::move(values)));
}

void fastSaveInsertRecords(ArchiveDictionary& entry, const ZVNFastSaveManager::BinderRecords& records)
{
    // The templates are the objects the groups hold: one archive keeps them one object each.
    auto beneficiaries = ArchiveDictionary::make(true);
    // Appended directly without looking for an existing key, since the names in the map are
    // already distinct.
    beneficiaries->entries.reserve(size_t(records.beneficiaries.size()));
    for (auto it = records.beneficiaries.cbegin(); it != records.beneficiaries.cend(); ++it)
        if (it.value())
            beneficiaries->entries.emplace_back(ArchiveValue(it.key()), ArchiveValue(it.value()));
    std::vector<ArchiveValue> titles;
    // A null title is written as "-", because the reader drops null titles and the later ones
    // would move up. The titles A, null, B are stored as A, "-", B.
    for (const QString& title : records.myAccountsMenuItemsTitles)
        titles.emplace_back(title.isNull() ? QStringLiteral("-") : title);
    entry.insert(ArchiveValue(fastSaveKeyBeneficiaries), ArchiveValue(beneficiaries));
    entry.insert(ArchiveValue(fastSaveKeyBenGroups), fastSaveArrayOf(records.benGroups));
    entry.insert(ArchiveValue(fastSaveKeyMyAccounts), fastSaveArrayOf(records.myAccounts));
    entry.insert(ArchiveValue(fastSaveKeyMenuTitles), ArchiveValue(ArchiveArray::make(std::move(titles))));
    // Without a recurrence manager the key is simply absent; the reader then yields null and a
    // restore keeps the one the data already has.
    if (records.recurrenceManager)
        entry.insert(ArchiveValue(fastSaveKeyRecurrenceManager), ArchiveValue(records.recurrenceManager));
}

// The records of an entry; none when the entry was written without them (an earlier writer).
std::optional<ZVNFastSaveManager::BinderRecords> fastSaveRecordsFromEntry(const ArchiveDictionary& stored)
{
    // The beneficiaries dictionary is the sign that an entry has records. fastSaveInsertRecords
    // therefore writes it even when it is empty, and leaving it out would make the reader ignore
    // the groups and accounts as well.
    const ArchiveValue beneficiaries = stored.value(ArchiveValue(fastSaveKeyBeneficiaries));
    if (!beneficiaries.toDictionary())
        return std::nullopt;
    ZVNFastSaveManager::BinderRecords records;
    records.beneficiaries = ZVNData::filteredBeneficiariesPA5Accounts(beneficiaries);
    // Elements of another class are skipped one by one, so a single odd element does not cost the
    // rest of the list.
    for (const ArchiveValue& value : stored.value(ArchiveValue(fastSaveKeyBenGroups)).elements())
        if (auto group = value.toObjectOfClass<BenGroup>())
            records.benGroups.append(std::move(group));
    for (const ArchiveValue& value : stored.value(ArchiveValue(fastSaveKeyMyAccounts)).elements())
        if (auto account = value.toObjectOfClass<MyAccount>())
            records.myAccounts.append(std::move(account));
    for (const ArchiveValue& value : stored.value(ArchiveValue(fastSaveKeyMenuTitles)).elements())
        if (!value.toString().isNull())
            records.myAccountsMenuItemsTitles.append(value.toString());
    records.recurrenceManager =
        stored.value(ArchiveValue(fastSaveKeyRecurrenceManager)).toObjectOfClass<ZVNRecurrenceManager>();
    return records;
}

void fastSaveReport(const QString& description, const char* context)
{
    ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(description, context);
}

// Builds the form on disk: a dictionary from binder name to entry, where an entry is a dictionary
// with those parts that are known. fastSaveBackupFromArchive reads it back, so the two have to
// change together.
ArchiveValue fastSaveArchivedForm(const ZVNFastSaveManager::BackupDictionary& backup)
{
    auto root = ArchiveDictionary::make(true);
    for (auto it = backup.cbegin(); it != backup.cend(); ++it) {
        auto entry = ArchiveDictionary::make(true);
        // No payments set and an empty list are different: a missing key leaves the binder's
        // payments alone on restore, while an empty array removes them.
        if (it->payments) {
            std::vector<ArchiveValue> payments;
            payments.reserve(size_t(it->payments->size()));
            for (const auto& payment : *it->payments)
                if (payment)
                    payments.emplace_back(payment);
            entry->insert(ArchiveValue(fastSaveKeyPayments),
                          ArchiveValue(ArchiveArray::make(std::move(payments))));
        }
        if (it->pdfBillsIndexes.toDictionary())
            entry->insert(ArchiveValue(fastSaveKeyPdfBillsIndexes), it->pdfBillsIndexes);
        if (it->records)
            fastSaveInsertRecords(*entry, *it->records);
        root->insert(ArchiveValue(it.key()), ArchiveValue(entry));
    }
    return ArchiveValue(root);
}

std::optional<ZVNFastSaveManager::BackupDictionary> fastSaveBackupFromArchive(const ArchiveValue& root)
{
    // Nullopt is returned only when the root is not a dictionary. Damage further down costs just
    // the entry or the part it is in.
    const auto dictionary = root.toDictionary();
    if (!dictionary)
        return std::nullopt;
    ZVNFastSaveManager::BackupDictionary backup;
    for (const auto& [key, value] : dictionary->entries) {
        const auto stored = value.toDictionary();
        if (key.kind() != ArchiveValue::Kind::String || !stored)
            continue;
        ZVNFastSaveManager::Backup entry;
        const ArchiveValue payments = stored->value(ArchiveValue(fastSaveKeyPayments));
        // Anything but an array leaves the payments unset, so a restore will not empty the binder
        // because of a damaged value.
        if (payments.toArray())
            entry.payments = ZVNData::filteredNSNullPayments(payments.elements());
        const ArchiveValue index = stored->value(ArchiveValue(fastSaveKeyPdfBillsIndexes));
        if (index.toDictionary())
            entry.pdfBillsIndexes = index;
        entry.records = fastSaveRecordsFromEntry(*stored);
        backup.insert(key.toString(), entry);
    }
    return backup;
}

} // namespace

ZVNFastSaveManager& ZVNFastSaveManager::sharedFastSaveManager()
{
    // Created on first use and shared from then on, so backup_ and the suspended state are the
    // same for all who use this instance.
    static ZVNFastSaveManager manager;
    return manager;
}

ZVNFastSaveManager::ZVNFastSaveManager() : writer_(std::make_unique<ZVNBackupWriter>())
{
    // Installs the logging of failed writes even when no one asks to observe them.
    setWriteObserver(nullptr);
}

// Defined here because unique_ptr needs the complete ZVNBackupWriter to delete it.
ZVNFastSaveManager::~ZVNFastSaveManager() = default;

// --- Set-up and content -----------------------------------------------------------------------------------

void ZVNFastSaveManager::setupWithPackagePathBinderNamedPaymentsToSavePdfBillsIndexes(
    const QString& packagePath, const QString& binderName, const std::optional<PaymentList>& payments,
    const ArchiveValue& pdfBillsIndexes)
{
    // A flag left by the previous binder would keep this one's backup from being deleted.
    restoredNotSaved_ = false;
    setPackagePath(packagePath);
    // Has to come before the two calls below, which file their content under the current name.
    setCurrentBinderName(binderName);
    setPaymentsToSave(payments);
    setPdfBillsIndexes(pdfBillsIndexes);
}

void ZVNFastSaveManager::setPaymentsToSave(const std::optional<PaymentList>& payments)
{
    // A missing list is refused and the earlier one kept; an empty list is accepted, as a binder
    // may have no payments left.
    if (!payments) {
        fastSaveReport(QStringLiteral("paymentsToSave is nil"), "-[ZVNFastSaveManager setPaymentsToSave:]");
        return;
    }
    if (currentBinderName_.isNull()) {
        fastSaveReport(QStringLiteral("binderName is nil"), "-[ZVNFastSaveManager setPaymentsToSave:]");
        return;
    }
    // The list holds shared pointers, so later edits to a payment reach the next snapshot by
    // themselves. A payment added or removed afterwards needs another call.
    backup_[currentBinderName_].payments = *payments;
}

void ZVNFastSaveManager::setPdfBillsIndexes(const ArchiveValue& pdfBillsIndexes)
{
    // Ignored without a report, unlike missing payments.
    if (pdfBillsIndexes.isNil() || currentBinderName_.isNull())
        return;
    backup_[currentBinderName_].pdfBillsIndexes = pdfBillsIndexes;
}

// Collects what an entry holds besides payments and PDF index. Used for each snapshot and again
// after a restore, so both produce entries of the same shape.
ZVNFastSaveManager::BinderRecords ZVNFastSaveManager::binderRecordsOf(const ZVNData& data)
{
    BinderRecords records;
    records.beneficiaries = data.allBeneficiaries();
    records.benGroups = data.allFiledBenGroupsArray();
    records.myAccounts = data.allMyAccounts();
    records.myAccountsMenuItemsTitles = ZVNData::menuItemsTitlesForMenuItems(data.allMyAccountsMenuItems());
    records.recurrenceManager = data.recurrenceManager();
    return records;
}

// --- Names ------------------------------------------------------------------------------------------------

QString ZVNFastSaveManager::fastSavedFileName() const
{
    // The binder's name becomes part of a file name: one that could lead out of the package gives none.
    if (!isPlainFileName(currentBinderName_))
        return QString();
    // A binder named Home gives Home-tempForBackup.zvnTemp.
    return QStringLiteral("%1-tempForBackup.zvnTemp").arg(currentBinderName_);
}

QString ZVNFastSaveManager::fastSavedFilePath() const
{
    // A null result means there is no place for a backup. The methods that write, delete or read
    // test for it before touching the disk.
    const QString name = fastSavedFileName();
    if (name.isNull() || packagePath_.isEmpty())
        return QString();
    return QDir(packagePath_).filePath(name);
}

const ArchiveClassSet& ZVNFastSaveManager::documentSecureCodingClasses()
{
    return ZVNData::secureCodingClasses();
}

// --- Writing ----------------------------------------------------------------------------------------------

quint64 ZVNFastSaveManager::saveDocumentFast()
{
    // Noted for resumeWriting. The result 0 means that nothing was handed to the writer, here as
    // in the failures below.
    if (suspended_) {
        savesMissed_ = true;
        return 0;
    }
    const QString path = fastSavedFilePath();
    if (path.isNull()) {
        fastSaveReport(
            QStringLiteral("Could not write the temporary backup file: %1")
                .arg(QStringLiteral("currentPaymentsBackupForCrash = ok, fastSavedFilePath = nil")),
            "-[ZVNFastSaveManager saveDocumentFast]");
        return 0;
    }
    // The records go with the payments of the entry the callers keep up; an entry they let go stays gone.
    if (binderDataProvider_ && backup_.contains(currentBinderName_)) {
        // Refreshed at the last moment, so callers need to hand in only payments and PDF index. If
        // the provider has no data for the name, the records of the previous snapshot stay.
        if (const ZVNData* data = binderDataProvider_(currentBinderName_))
            backup_[currentBinderName_].records = binderRecordsOf(*data);
    }
    // The snapshot is taken here, on the main thread, while nothing changes the payments; the writer only
    // ever sees finished bytes.
    QString error;
    const QByteArray data = KeyedArchiver::archivedDataWithRootObject(fastSaveArchivedForm(backup_), &error);
    if (data.isEmpty()) {
        fastSaveReport(
            QStringLiteral("Could not archive the temporary backup file, the error is:\n%1").arg(error),
            "-[ZVNFastSaveManager saveDocumentFast]_block_invoke");
        return 0;
    }
    // Returning from here does not mean the file is written; success or failure is reported later
    // to the observer set in setWriteObserver.
    return writer_->write(path, data);
}

void ZVNFastSaveManager::deleteTemporaryBackup()
{
    const QString path = fastSavedFilePath();
    // Payments restored after a crash live only in memory and in this backup until the binder is saved.
    if (shouldNotDeleteBackup_ || restoredNotSaved_ || path.isNull())
        return;
    // Entry and file both stay untouched until resumeWriting calls this method again, when the
    // conditions above are tested anew.
    if (suspended_) {
        deletesMissed_ = true;
        return;
    }
    // A snapshot still on its way counts as existing, because it would otherwise reach the disk
    // after this check.
    if (!QFile::exists(path) && !writer_->hasPendingWork(path))
        return;
    if (!currentBinderName_.isNull())
        backup_.remove(currentBinderName_);
    // The file is shared by the entries in backup_, so it goes only with the last of them. The
    // removal is given to the writer, which may still have a write to the same path in hand.
    if (backup_.isEmpty())
        writer_->remove(path);
}

void ZVNFastSaveManager::saveDocumentFastRemovingPreviousBackup()
{
    // Deleting comes first; in the other order the fresh snapshot would be the one removed.
    deleteTemporaryBackup();
    saveDocumentFast();
}

void ZVNFastSaveManager::binderWasSaved()
{
    // Must be cleared before the call, or deleteTemporaryBackup would return at once and the
    // outdated entry would remain.
    restoredNotSaved_ = false;
    saveDocumentFastRemovingPreviousBackup();
}

void ZVNFastSaveManager::waitUntilWritten() const
{
    writer_->waitUntilIdle();
}

void ZVNFastSaveManager::suspendWriting()
{
    // The flag goes up before the wait, so no new work joins the queue. After this returns, the
    // manager gives the writer nothing until resumeWriting.
    suspended_ = true;
    writer_->waitUntilIdle();
}

void ZVNFastSaveManager::resumeWriting(bool carryOutMissed)
{
    if (!suspended_)
        return;
    // Lowered first, since the calls below would otherwise only be noted again.
    suspended_ = false;
    // The exchange stands on the left so that the note is cleared even when carryOutMissed is
    // false; with the operands swapped, it would survive and be carried out after a later
    // suspension.
    const bool deletes = std::exchange(deletesMissed_, false) && carryOutMissed;
    const bool saves = std::exchange(savesMissed_, false) && carryOutMissed;
    if (deletes)
        deleteTemporaryBackup();
    // A missed deletion is followed by a save, as in saveDocumentFastRemovingPreviousBackup.
    // However many saves were missed, one is enough, because it writes the present state.
    if (saves || deletes)
        saveDocumentFast();
}

quint64 ZVNFastSaveManager::lastSnapshotSequence() const
{
    return writer_->lastSequence();
}

void ZVNFastSaveManager::setWriteObserver(std::function<void(quint64, bool)> observer)
{
    // Failures are logged before the caller's observer hears of them. The observer is told of
    // removals as well as writes, and setting a new one replaces the former.
    writer_->setObserver([observer = std::move(observer)](const ZVNBackupWriter::Outcome& outcome) {
        if (!outcome.succeeded && outcome.removal)
            fastSaveReport(QStringLiteral("Error in Zolvan: could not delete temporary backup, error %1")
                               .arg(outcome.error),
                           "-[ZVNFastSaveManager deleteTemporaryBackup]");
        else if (!outcome.succeeded)
            fastSaveReport(QStringLiteral("Could not write the temporary backup file, the error is:\n%1")
                               .arg(outcome.error),
                           "-[ZVNFastSaveManager saveDocumentFast]_block_invoke");
        if (observer)
            observer(outcome.sequence, outcome.succeeded);
    });
}

// --- Restoring --------------------------------------------------------------------------------------------

std::optional<ZVNFastSaveManager::BackupDictionary> ZVNFastSaveManager::fastSavedPaymentsOnDisk()
{
    const QString path = fastSavedFilePath();
    // Nullopt covers no path, no file and an unreadable file alike; in each case there is nothing
    // to restore.
    if (path.isNull())
        return std::nullopt;
    // A snapshot of this run still on its way is read as it will be.
    waitUntilWritten();
    if (!QFile::exists(path))
        return std::nullopt;
    QString error;
    const ArchiveValue root = KeyedUnarchiver::unarchivedObjectFromFile(documentSecureCodingClasses(), path,
                                                                        &error, ZVNData::archiveLimits());
    auto backup = fastSaveBackupFromArchive(root);
    if (backup)
        return backup;
    // A file that decodes well but has the wrong kind of root leaves no error text, so one is made
    // for the log.
    if (error.isEmpty())
        error = QStringLiteral("The backup's root is a %1, not a dictionary.").arg(root.archiveClassName());
    fastSaveReport(error, "-[ZVNFastSaveManager fastSavedPaymentsOnDisk]");
    // Kept for a look, out of the way of the next backup, which would replace it.
    const QString aside = path + QStringLiteral(".unreadable");
    // QFile::rename does not overwrite, so an older file set aside must go first. At most one
    // unreadable backup is kept for a binder name.
    QFile::remove(aside);
    if (!QFile::rename(path, aside))
        fastSaveReport(QStringLiteral("Could not move the unreadable backup aside"),
                       "-[ZVNFastSaveManager fastSavedPaymentsOnDisk]");
    return std::nullopt;
}

bool ZVNFastSaveManager::checkCrashedForZvnData(ZVNData& data)
{
    auto onDisk = fastSavedPaymentsOnDisk();
    if (!onDisk)
        return false;
    // Replaces the entries in memory only once the file has been read; if it could not be, they
    // stay as they were.
    backup_ = std::move(*onDisk);
    return synchronizeCurrentPaymentsAfterCrashForZvnData(data);
}

bool ZVNFastSaveManager::synchronizeCurrentPaymentsAfterCrashForZvnData(ZVNData& data)
{
    if (backup_.isEmpty())
        return false;
    // Taken as a copy, because the entry in backup_ is overwritten at the end. A name without an
    // entry gives an empty one, and then nothing is restored.
    const Backup entry = backup_.value(currentBinderName_);
    bool restored = false;
    if (entry.payments) {
        // The list is held in its own variable because deletePayment changes the binder's payments
        // while the loop runs. The backup replaces and does not merge: a binder with A and B and a
        // backup with A and C ends with A and C.
        const PaymentList current = data.currentPaymentsArray();
        for (const auto& payment : current)
            data.deletePayment(payment);
        for (const auto& payment : *entry.payments)
            data.addPayment(payment);
        NotificationCenter::defaultCenter().post(QStringLiteral("ZVNTableViewShouldReloadDataNotification"));
        restored = true;
    }
    if (entry.records) {
        const BinderRecords& records = *entry.records;
        data.restoreBeneficiariesGroupsMyAccounts(records.beneficiaries, records.benGroups, records.myAccounts,
                                                  ZVNData::menuItemsForMenuItemsTitles(
                                                      records.myAccountsMenuItemsTitles));
        // An entry without a recurrence manager leaves the data's present one in place.
        if (records.recurrenceManager)
            data.setRecurrenceManager(records.recurrenceManager);
        restored = true;
    }
    if (const auto index = entry.pdfBillsIndexes.toDictionary()) {
        const auto& bills = data.pdfOcrManager();
        auto entries = index->entries; // the index may be the binder's own
        if (const auto held = bills->value(fastSaveKeyIndexedPDFs).toDictionary()) {
            // The dictionary the binder already holds is refilled in place, so others that share
            // it see the restored index too. Only when there is none is a new one set.
            held->entries = std::move(entries);
        } else {
            auto replacement = ArchiveDictionary::make(true);
            replacement->entries = std::move(entries);
            bills->setValue(fastSaveKeyIndexedPDFs, ArchiveValue(replacement));
        }
        restored = true;
    }
    if (restored) {
        // Kept as restored, so a second crash before the next save loses nothing either.
        backup_[currentBinderName_] = Backup{data.currentPaymentsArray(), entry.pdfBillsIndexes,
                                             binderRecordsOf(data)};
        // From now on deleteTemporaryBackup does nothing until binderWasSaved clears this flag or
        // another binder is set up.
        restoredNotSaved_ = true;
    } else {
        // An entry that restored nothing is dropped, so saveDocumentFast does not attach records
        // to it.
        backup_.remove(currentBinderName_);
    }
    return restored;
}
