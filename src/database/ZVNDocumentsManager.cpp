#include "database/ZVNDocumentsManager.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "binder/ZVNDocumentCommands.h"
#include "binder/ZVNPdfOcrManager.h"
#include "binder/ZVNFastSaveManager.h"
#include "binder/ZVNRecurrenceTimer.h"
#include "database/ZVNBinderLists.h"
#include "database/ZVNBindersManager.h"
#include "database/ZVNLock.h"
#include "foundation/DataTreePaths.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"
#include "foundation/StringExtensions.h"
#include "foundation/ZVNErrorsReporting.h"
#include "model/Payment.h"
#include "platform/FileSystem.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/NotificationCenter.h"
#include "platform/PropertyList.h"
#include "platform/SharedFileGuard.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A binder name stays well below the file system's limit of 255 bytes for a component once the
// extension (and a "-N" of a unique name) is added.
constexpr qsizetype documentsManagerMaxNameLength = 120;

// Transfer files are small: a few hundred payments at most. The limits keep a damaged or foreign file from
// exhausting memory or the stack.
ArchiveLimits documentsManagerTransferLimits()
{
    ArchiveLimits limits;
    limits.maxBytes = 64 * 1024 * 1024;
    limits.maxObjects = 2 * 1000 * 1000;
    limits.maxDepth = 32;
    return limits;
}

void documentsManagerReport(const QString& text, const char* context)
{
    ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(text, context);
}

QString documentsManagerBinderPath(const QString& name)
{
    return QDir(currentDatabasePath()).filePath(name + QLatin1Char('.') + ZVNDocument::fileExtension());
}

// The transfer file's dictionary: binder name -> array of {"payment", "pdf"}. Nil for anything else, so a
// file of another shape is never rewritten with parts of it lost.
std::shared_ptr<ArchiveDictionary> documentsManagerTransferDictionary(const ArchiveValue& root)
{
    auto dictionary = root.toDictionary();
    if (!dictionary)
        return nullptr;
    for (const auto& [key, value] : dictionary->entries) {
        const auto items = value.toArray();
        if (key.kind() != ArchiveValue::Kind::String || !items)
            return nullptr;
        for (const auto& item : items->items) {
            const auto entry = item.toDictionary();
            if (!entry || !entry->value(ArchiveValue("payment")).toObjectOfClass<Payment>())
                return nullptr;
        }
    }
    return dictionary;
}

enum class DocumentsManagerTransferRead { Missing, Read, Unreadable };

DocumentsManagerTransferRead documentsManagerReadTransfer(std::shared_ptr<ArchiveDictionary>& out,
                                                          QString* error)
{
    const QString path = ZVNDocumentsManager::transferredPaymentsPath();
    const ArchiveLimits limits = documentsManagerTransferLimits();
    QByteArray data;
    switch (FileReading::readAtMost(path, limits.maxBytes, &data, error)) {
    case FileReading::Outcome::Missing:
        return DocumentsManagerTransferRead::Missing;
    case FileReading::Outcome::Unreadable:
    case FileReading::Outcome::TooLarge:
        return DocumentsManagerTransferRead::Unreadable;
    case FileReading::Outcome::Read:
        break;
    }
    const ArchiveValue root =
        KeyedUnarchiver::unarchivedObjectOfClasses(ZVNData::secureCodingClasses(), data, error, limits);
    out = documentsManagerTransferDictionary(root);
    if (!out) {
        if (error && error->isEmpty())
            *error = QStringLiteral("The transferred payments file holds no dictionary of payment lists.");
        return DocumentsManagerTransferRead::Unreadable;
    }
    return DocumentsManagerTransferRead::Read;
}

// Moves an unreadable file out of the way under a name no earlier one took.
bool documentsManagerMoveAside(const QString& path, const char* context)
{
    QString aside = path + QStringLiteral(".unreadable");
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = path + QStringLiteral(".unreadable-%1").arg(n);
    if (QFile::rename(path, aside))
        return true;
    documentsManagerReport(QStringLiteral("Could not move the unreadable file %1 aside").arg(path), context);
    return false;
}

bool documentsManagerWriteTransfer(const std::shared_ptr<ArchiveDictionary>& dictionary, const char* context)
{
    const QString path = ZVNDocumentsManager::transferredPaymentsPath();
    if (dictionary->entries.empty()) {
        if (QFile::remove(path) || !QFileInfo::exists(path))
            return true;
        documentsManagerReport(QStringLiteral("Could not remove the file, the error is:\n%1").arg(path),
                               context);
        return false;
    }
    QString error;
    const QByteArray data = KeyedArchiver::archivedDataWithRootObject(ArchiveValue(dictionary), &error);
    if (data.isEmpty()) {
        documentsManagerReport(
            QStringLiteral("Could not archive the imported payments file, the error is:\n%1").arg(error),
            context);
        return false;
    }
    if (!ZVNDocument::writeObjectToFileSaveImmediately(QVariant(data), path)) {
        documentsManagerReport(QStringLiteral("Could not write the file, the error is:\n%1").arg(path),
                               context);
        return false;
    }
    return true;
}


// The serials this binder handed over that still wait in the file, in whatever binder's list.
QSet<QString> documentsManagerSentSerials(const ArchiveDictionary& dictionary, const QString& source)
{
    QSet<QString> serials;
    for (const auto& [key, value] : dictionary.entries)
        for (const auto& item : value.toArray()->items) {
            const auto entry = item.toDictionary();
            if (entry->value(ArchiveValue("sourceBinder")).toString() == source)
                serials.insert(entry->value(ArchiveValue("sourceSerial")).toString());
        }
    serials.remove(QString());
    return serials;
}

// Appends undebited copies of the payments to the receiving binder's list under the file's guard: each with
// the name of its bill when it has one, and the binder and serial it comes from (keys the file's other
// readers pass over), so that the source can finish or take back the transfer.
bool documentsManagerAppendTransfer(const PaymentList& payments, const QString& binderName,
                                    const QString& source, ZVNDocument& document, const char* context)
{
    const SharedFileGuard guard(ZVNDocumentsManager::transferredPaymentsPath());
    if (!guard.held()) {
        documentsManagerReport(guard.errorString(), context);
        return false;
    }
    std::shared_ptr<ArchiveDictionary> dictionary;
    QString error;
    switch (documentsManagerReadTransfer(dictionary, &error)) {
    case DocumentsManagerTransferRead::Missing:
        dictionary = ArchiveDictionary::make(true);
        break;
    case DocumentsManagerTransferRead::Read:
        break;
    case DocumentsManagerTransferRead::Unreadable:
        documentsManagerReport(error, context);
        // What it may still hold is kept for a look, never overwritten by the new transfer.
        if (!documentsManagerMoveAside(ZVNDocumentsManager::transferredPaymentsPath(), context))
            return false;
        dictionary = ArchiveDictionary::make(true);
        break;
    }
    auto items = dictionary->value(ArchiveValue(binderName)).toArray();
    if (!items) {
        items = ArchiveArray::make({}, true);
        dictionary->insert(ArchiveValue(binderName), ArchiveValue(items));
    }
    ZVNPdfOcrManager* bills = document.zvnData().pdfOcrManager().get();
    for (const auto& payment : payments) {
        // A copy: the payment in this binder stays as it was until the file holds its copy.
        auto copy = std::dynamic_pointer_cast<Payment>(payment->copy());
        if (!copy) {
            documentsManagerReport(QStringLiteral("Could not copy a payment to transfer"), context);
            return false;
        }
        copy->doNotDebitPayment();
        auto entry = ArchiveDictionary::make(true);
        entry->insert(ArchiveValue("payment"), ArchiveValue(copy));
        const QString bill = bills ? bills->pdfFileNameForPayment(payment.get()) : QString();
        if (!bill.isEmpty())
            entry->insert(ArchiveValue("pdf"), ArchiveValue(bill));
        entry->insert(ArchiveValue("sourceBinder"), ArchiveValue(source));
        entry->insert(ArchiveValue("sourceSerial"), ArchiveValue(payment->serialAsString()));
        items->items.emplace_back(entry);
    }
    return documentsManagerWriteTransfer(dictionary, context);
}

// --- The record of what receiving binders took in ------------------------------------------------------------
// A receiving binder may take payments in before their source binder, killed between the transfer file's
// write and its own, is opened again: the entries are gone from the transfer file by then. The record beside
// it keeps, per source binder, the serials taken in, until that source is opened and has let them go. It is
// read and written only under the transfer file's guard. Source binder -> array of serials.

QString documentsManagerTakenPath()
{
    return ZVNDocumentsManager::transferredPaymentsPath() + QStringLiteral("_Taken");
}

enum class DocumentsManagerTakenRead { Missing, Read, Unreadable };

DocumentsManagerTakenRead documentsManagerReadTaken(QHash<QString, QSet<QString>>& out, QString* error)
{
    out.clear();
    QByteArray data;
    switch (FileReading::readAtMost(documentsManagerTakenPath(), 16 * 1024 * 1024, &data, error)) {
    case FileReading::Outcome::Missing:
        return DocumentsManagerTakenRead::Missing;
    case FileReading::Outcome::Unreadable:
    case FileReading::Outcome::TooLarge:
        return DocumentsManagerTakenRead::Unreadable;
    case FileReading::Outcome::Read:
        break;
    }
    const auto root = PropertyList::read(data, error);
    if (!root || !root->isDictionary()) {
        if (error && error->isEmpty())
            *error = QStringLiteral("The record of taken payments holds no dictionary.");
        return DocumentsManagerTakenRead::Unreadable;
    }
    for (const auto& [source, serials] : root->entries())
        for (const PlistValue& serial : serials.items())
            if (serial.isString())
                out[source].insert(serial.toString());
    return DocumentsManagerTakenRead::Read;
}

bool documentsManagerWriteTaken(const QHash<QString, QSet<QString>>& taken, const char* context)
{
    const QString path = documentsManagerTakenPath();
    PlistValue root = PlistValue::dictionary();
    for (auto it = taken.cbegin(); it != taken.cend(); ++it) {
        if (it->isEmpty())
            continue;
        QStringList sorted(it->cbegin(), it->cend());
        sorted.sort();
        PlistValue serials = PlistValue::array();
        for (const QString& serial : std::as_const(sorted))
            serials.append(serial);
        root.insert(it.key(), serials);
    }
    if (root.size() == 0) {
        if (QFile::remove(path) || !QFileInfo::exists(path))
            return true;
        documentsManagerReport(QStringLiteral("Could not remove the file %1").arg(path), context);
        return false;
    }
    QString error;
    if (PropertyList::writeFile(path, root, PropertyList::Format::Xml, &error))
        return true;
    documentsManagerReport(QStringLiteral("Could not write the file %1: %2").arg(path, error), context);
    return false;
}

// Adds what a binder just took in to the record; an unreadable record is set aside, never written over.
bool documentsManagerRecordTaken(const QHash<QString, QSet<QString>>& added, const char* context)
{
    QHash<QString, QSet<QString>> taken;
    QString error;
    if (documentsManagerReadTaken(taken, &error) == DocumentsManagerTakenRead::Unreadable) {
        documentsManagerReport(error, context);
        if (!documentsManagerMoveAside(documentsManagerTakenPath(), context))
            return false;
        taken.clear();
    }
    for (auto it = added.cbegin(); it != added.cend(); ++it)
        taken[it.key()].unite(*it);
    return documentsManagerWriteTaken(taken, context);
}

// Takes the entries of these payments (sent by `source`) out of the receiving binder's list while they wait;
// answers the payments whose entries were there.
PaymentList documentsManagerTakeBackTransfer(const PaymentList& payments, const QString& binderName,
                                             const QString& source, const char* context)
{
    const SharedFileGuard guard(ZVNDocumentsManager::transferredPaymentsPath());
    if (!guard.held()) {
        documentsManagerReport(guard.errorString(), context);
        return {};
    }
    std::shared_ptr<ArchiveDictionary> dictionary;
    QString error;
    if (documentsManagerReadTransfer(dictionary, &error) != DocumentsManagerTransferRead::Read)
        return {};
    const auto items = dictionary->value(ArchiveValue(binderName)).toArray();
    if (!items)
        return {};
    QHash<QString, std::shared_ptr<Payment>> bySerial;
    for (const auto& payment : payments)
        bySerial.insert(payment->serialAsString(), payment);
    // An entry still in the file may have been taken in already, by a receiving binder that ended before
    // it could clear its entries: that payment is the receiver's and does not come back.
    // Unreadable, nobody can tell: the entries then stay for the receiver.
    QHash<QString, QSet<QString>> taken;
    if (documentsManagerReadTaken(taken, &error) == DocumentsManagerTakenRead::Unreadable)
        return {};
    for (const QString& serial : taken.value(source))
        bySerial.remove(serial);
    PaymentList back;
    std::vector<ArchiveValue> kept;
    for (const auto& item : items->items) {
        const auto entry = item.toDictionary();
        const QString serial = entry->value(ArchiveValue("sourceSerial")).toString();
        if (entry->value(ArchiveValue("sourceBinder")).toString() == source && bySerial.contains(serial)) {
            back << bySerial.value(serial);
            continue;
        }
        kept.push_back(item);
    }
    if (back.isEmpty())
        return {};
    items->items = std::move(kept);
    if (items->items.empty())
        dictionary->remove(ArchiveValue(binderName));
    if (!documentsManagerWriteTransfer(dictionary, context))
        return {};
    return back;
}

} // namespace

ZVNDocumentsManager& ZVNDocumentsManager::sharedDocumentsManager()
{
    static ZVNDocumentsManager manager;
    return manager;
}

ZVNDocumentsManager::ZVNDocumentsManager() : recurrenceTimer_(std::make_unique<ZVNRecurrenceTimer>())
{
    // The signals' arguments, for queued connections and spies.
    qRegisterMetaType<ZVNDocument*>();
    qRegisterMetaType<ZVNError>();
    ZVNBindersManager::setMainWindowDocumentNameProvider(
        [this] { return current_ ? QFileInfo(current_->fileURL()).fileName() : QString(); });
    NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("ZVNDocumentsMenusShouldBeRefreshedNotification"), nullptr, this,
        [this](const Notification&) { refreshDocumentsMenus(); });
    // The preferences window's change of the database's place.
    NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("ZVNDatabaseShouldBeMovedNotification"), nullptr, this,
        [this](const Notification& note) {
            shouldMoveDatabaseToLocation(
                note.userInfo.value(QStringLiteral("selectorString")).toString(),
                note.userInfo.value(QStringLiteral("ZVNCustomLocationOfDatabaseUDKey")).toString());
        });
}

ZVNDocumentsManager::~ZVNDocumentsManager()
{
    recurrenceTimer_->invalidate();
    ZVNBindersManager::setMainWindowDocumentNameProvider({});
}

QString ZVNDocumentsManager::packagePath()
{
    return currentDatabasePath();
}

QString ZVNDocumentsManager::transferredPaymentsPath()
{
    return QDir(packagePath()).filePath(transferredPaymentsFileName());
}

QString ZVNDocumentsManager::documentsNameWithoutExtension(const QString& fileName)
{
    const QString suffix = QLatin1Char('.') + ZVNDocument::fileExtension();
    return fileName.endsWith(suffix) ? fileName.chopped(suffix.size()) : fileName;
}

QString ZVNDocumentsManager::safeBinderName(const QString& name)
{
    QString safe = pathSavyString(documentsNameWithoutExtension(name.trimmed())).trimmed();
    for (QChar& c : safe)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    if (safe.size() > documentsManagerMaxNameLength)
        safe = safe.left(documentsManagerMaxNameLength).trimmed();
    return isPlainFileName(safe) ? safe : QString();
}

QStringList ZVNDocumentsManager::binderNames() const
{
    return ZVNBinderLists::documentsNamesForMenu();
}

QSet<QString> ZVNDocumentsManager::allPdfFileNamesNotInCurrentBinder() const
{
    // Without a binder shown, every binder's names count as another's.
    return ZVNBinderLists::allPdfFileNamesNotInBinder(
        currentBinderName_.isEmpty() ? QString() : documentsNameWithExtension(currentBinderName_));
}

QStringList ZVNDocumentsManager::takenNames() const
{
    QStringList names = ZVNBinderLists::documentsNamesForMenu();
    for (const QString& hidden : ZVNBinderLists::hiddenDocumentsNames())
        names << documentsNameWithoutExtension(hidden);
    return names;
}

QString ZVNDocumentsManager::uniqueBinderName(const QString& name) const
{
    QString safe = safeBinderName(name);
    if (safe.isEmpty())
        safe = safeBinderName(localizedMiscString(QStringLiteral("defaultDocumentTitle")));
    if (safe.isEmpty())
        return QString();
    return incrementedStringForStringsInArray(safe, takenNames());
}

bool ZVNDocumentsManager::databaseUsedBySomebodyElse(const char* context) const
{
    if (!ZVNLock::locks()->isDatabaseUsedBySomebodyElse())
        return false;
    documentsManagerReport(QStringLiteral("The database is used by somebody else"), context);
    return true;
}

// --- Creating ---------------------------------------------------------------------------------------------

bool ZVNDocumentsManager::createEmptyDatabase(const QString& firstBinderName)
{
    const char* context = "-[ZVNDocumentsManager createEmptyDatabase]";
    const QString path = defaultDatabasePath();
    if (!FileSystem::makePath(QFileInfo(path).absolutePath()))
        return false;
    if (QFileInfo::exists(path)) {
        const QString stamped = localizedMiscString(QStringLiteral("defaultDatabaseName"))
                                    .arg(QDate::currentDate().toString(QStringLiteral("yyyy'-'MM'-'dd"))) +
                                QLatin1Char('.') + databasePackageExtension();
        QString target = QDir(QFileInfo(path).absolutePath()).filePath(pathSavyString(stamped));
        for (int n = 2; QFileInfo::exists(target); ++n)
            target = QDir(QFileInfo(path).absolutePath())
                         .filePath(pathSavyString(QFileInfo(stamped).completeBaseName()) +
                                   QStringLiteral("-%1.").arg(n) + databasePackageExtension());
        if (!QFile::rename(path, target)) {
            documentsManagerReport(QStringLiteral("Could not rename database, the error is:\n%1").arg(path),
                                   context);
            return false;
        }
    }
    QDir package(path);
    // Logins, logs and statements live here: the package is its owner's alone.
    if (!FileSystem::makePrivateFolder(path) || !FileSystem::makePath(package.filePath(QStringLiteral("Downloads"))) ||
        !FileSystem::makePath(package.filePath(QStringLiteral("EDocuments"))))
        return false;
    if (!PropertyList::writeFile(package.filePath(edition4DatabaseInfoFileName()), PlistValue::dictionary(),
                                 PropertyList::Format::Xml))
        return false;
    if (currentDatabasePath() != path)
        return true; // a custom location is in use: the new package waits at the default place
    return createDocumentNamed(firstBinderName);
}

bool ZVNDocumentsManager::createDocumentNamed(const QString& name, QString* createdName)
{
    const char* context = "-[ZVNDocumentsManager createDocumentNamedZV6:]";
    if (databaseUsedBySomebodyElse(context))
        return false;
    const QString newName = uniqueBinderName(name);
    if (newName.isEmpty())
        return false;
    ZVNDocument document;
    document.setupZvnData();
    QString error;
    if (!document.writeToURL(documentsManagerBinderPath(newName), &error)) {
        documentsManagerReport(error, context);
        return false;
    }
    if (createdName)
        *createdName = newName;
    return defineDocumentNamedAsCurrent(newName + QLatin1Char('.') + ZVNDocument::fileExtension());
}

bool ZVNDocumentsManager::createNewDocumentNamedWithPartialDataFrom(const QString& name,
                                                                    const QString& sourceFileName,
                                                                    QString* createdName)
{
    const char* context = "-[ZVNDocumentsManager createNewDocumentNamed:withPartialDataFrom:]";
    if (databaseUsedBySomebodyElse(context))
        return false;
    if (!isPlainFileName(sourceFileName)) {
        documentsManagerReport(QStringLiteral("Not a binder of the package: %1").arg(sourceFileName),
                               context);
        return false;
    }
    const QString newName = uniqueBinderName(name);
    if (newName.isEmpty())
        return false;
    if (current_ && QFileInfo(current_->fileURL()).fileName() == sourceFileName)
        current_->saveWithWaitPanel();
    // Read from the source and written once, so no plain copy of the source stays behind on a failure.
    ZVNDocument document;
    QString error;
    if (!document.readFromURL(QDir(packagePath()).filePath(sourceFileName), &error)) {
        documentsManagerReport(error, context);
        return false;
    }
    document.zvnData().removeDataExceptBeneficiariesGroupsMyAccounts();
    if (!document.writeToURL(documentsManagerBinderPath(newName), &error)) {
        documentsManagerReport(error, context);
        return false;
    }
    document.closeSuper();
    if (createdName)
        *createdName = newName;
    return defineDocumentNamedAsCurrent(newName + QLatin1Char('.') + ZVNDocument::fileExtension());
}

// --- Deleting and renaming ---------------------------------------------------------------------------------

bool ZVNDocumentsManager::deleteCurrentDocument()
{
    const char* context = "-[ZVNDocumentsManager deleteCurrentDocument]";
    if (!current_ || databaseUsedBySomebodyElse(context))
        return false;
    const QString name = currentBinderName_;
    const QString path = documentsManagerBinderPath(name);
    const qsizetype bindersBefore = ZVNBinderLists::documentsNames().size();
    // The file goes first: when it cannot, the binder stays shown as it is, changes and crash backup kept.
    QString error;
    if (!FileSystem::moveToTrash(path, &error) && !FileSystem::removeItem(path, &error)) {
        documentsManagerReport(error, context);
        return false;
    }
    ZVNFastSaveManager::sharedFastSaveManager().deleteTemporaryBackup();
    databaseIsBeingRestored_ = true;
    // The binder went as it was on disk: nothing of it is saved any more.
    releaseCurrent(false);
    ZVNLock::locks()->unlockDocument(name);
    // Its own accounts leave the shared registry before another binder is shown.
    emit binderDeleted(name);
    refreshDocumentsMenus();
    bool shown = false;
    if (bindersBefore < 2)
        shown = createDocumentNamed(QString());
    else
        shown = showFirstDocumentNotUsed();
    databaseIsBeingRestored_ = false;
    return shown || bindersBefore >= 2;
}

bool ZVNDocumentsManager::renameCurrentDocument(const QString& newName, QString* givenName)
{
    const char* context = "-[ZVNDocumentsManager renameDocument6:]";
    if (!current_ || databaseUsedBySomebodyElse(context))
        return false;
    const QString oldName = currentBinderName_;
    const QString safe = safeBinderName(newName);
    if (safe.isEmpty())
        return false;
    if (safe == oldName) {
        if (givenName)
            *givenName = oldName;
        return true;
    }
    if (takenNames().contains(safe)) {
        documentsManagerReport(QStringLiteral("A binder named %1 exists already").arg(safe), context);
        return false;
    }
    QString error;
    if (!current_->saveWithWaitPanel(&error)) {
        documentsManagerReport(error, context);
        return false;
    }
    ZVNFastSaveManager::sharedFastSaveManager().deleteTemporaryBackup();
    const QString oldPath = documentsManagerBinderPath(oldName);
    const QString newPath = documentsManagerBinderPath(safe);
    // QFile::rename never replaces an existing file.
    if (!QFile::rename(oldPath, newPath)) {
        documentsManagerReport(QStringLiteral("Could not rename %1 to %2").arg(oldPath, newPath), context);
        return false;
    }
    // The old document would save to the old path: it is let go (it was just saved) and the binder opened
    // afresh under its new name, taking that name's lock.
    releaseCurrent(false);
    auto lock = ZVNLock::locks();
    lock->unlockDocument(oldName);
    lock->unlockDocument(safe);
    // The renamed binder was unlocked before: its reopening asks for no password; any other binder does.
    renamedBinderSkippingCheck_ = safe;
    const bool reopened = defineDocumentNamedAsCurrent(documentsNameWithExtension(safe));
    renamedBinderSkippingCheck_.clear();
    if (!reopened) {
        // The binder must stay reachable: it goes back to its old name and is shown again.
        documentsManagerReport(QStringLiteral("Could not open the renamed binder %1").arg(safe), context);
        if (QFile::rename(newPath, oldPath))
            defineDocumentNamedAsCurrent(documentsNameWithExtension(oldName));
        else
            displayFirstDocumentNotUsed();
        return false;
    }
    emit binderRenamed(oldName, safe);
    if (givenName)
        *givenName = safe;
    return true;
}

// --- Transferred payments ----------------------------------------------------------------------------------

bool ZVNDocumentsManager::transferPaymentsToBinder(const PaymentList& payments, const QString& binderName)
{
    const char* context = "-[ZVNDocumentsManager transferPaymentsToBinder:]";
    if (!current_ || payments.isEmpty() || binderName == currentBinderName_ ||
        !ZVNBinderLists::documentsNamesForMenu().contains(binderName))
        return false;
    if (!documentsManagerAppendTransfer(payments, binderName, currentBinderName_, *current_, context))
        return false;
    // Only now does this binder change, as one step; its undo takes the entries back while they wait.
    ZVNTransferPaymentsCommand::Hooks hooks;
    const QString source = currentBinderName_;
    ZVNDocument* document = current_.get();
    hooks.send = [this, document, binderName, source, context](const PaymentList& again) {
        return current_.get() == document &&
               documentsManagerAppendTransfer(again, binderName, source, *document, context);
    };
    hooks.takeBack = [binderName, source, context](const PaymentList& waiting) {
        return documentsManagerTakeBackTransfer(waiting, binderName, source, context);
    };
    current_->undoStack().push(new ZVNTransferPaymentsCommand(
        *current_, payments, std::move(hooks), localizedMiscString(QStringLiteral("undoTransferPayments"))));
    // Written at once: killed before this, the binder finishes the transfer when it is opened again.
    QString error;
    if (!current_->saveDocument(&error))
        documentsManagerReport(error, context);
    return true;
}

int ZVNDocumentsManager::finishTransfersFromCurrentBinder()
{
    const char* context = "-[ZVNDocumentsManager finishTransfersFromCurrentBinder]";
    if (!current_ ||
        (!QFileInfo::exists(transferredPaymentsPath()) && !QFileInfo::exists(documentsManagerTakenPath())))
        return 0;
    const SharedFileGuard guard(transferredPaymentsPath());
    if (!guard.held()) {
        documentsManagerReport(guard.errorString(), context);
        return 0;
    }
    // Whatever copy of a payment of this binder waits in the transfer file or was taken in already: these
    // payments left this binder, only its file did not know yet.
    QSet<QString> sent;
    std::shared_ptr<ArchiveDictionary> dictionary;
    QString error;
    if (documentsManagerReadTransfer(dictionary, &error) == DocumentsManagerTransferRead::Read)
        sent = documentsManagerSentSerials(*dictionary, currentBinderName_);
    QHash<QString, QSet<QString>> taken;
    error.clear();
    const auto takenRead = documentsManagerReadTaken(taken, &error);
    if (takenRead == DocumentsManagerTakenRead::Unreadable)
        documentsManagerReport(error, context);
    const bool recorded = taken.contains(currentBinderName_);
    sent.unite(taken.value(currentBinderName_));
    PaymentList handedOver;
    for (const auto& payment : current_->zvnData().allPayments())
        if (sent.contains(payment->serialAsString()))
            handedOver << payment;
    if (handedOver.isEmpty() && !recorded)
        return 0;
    for (const auto& payment : std::as_const(handedOver)) {
        if (ZVNPdfOcrManager* bills = current_->zvnData().pdfOcrManager().get())
            bills->resetIndexOfPayments({payment});
        current_->zvnData().deletePayment(payment);
    }
    if (!handedOver.isEmpty()) {
        if (!current_->saveDocument(&error)) {
            // The record stays: the next opening lets them go again.
            documentsManagerReport(error, context);
            return int(handedOver.size());
        }
        NotificationCenter::defaultCenter().post(QStringLiteral("ZVNPaymentAddedNotification"));
    }
    // This binder's file holds none of them any more: their record may go.
    if (recorded) {
        taken.remove(currentBinderName_);
        documentsManagerWriteTaken(taken, context);
    }
    return int(handedOver.size());
}

int ZVNDocumentsManager::importTransferredPayments()
{
    const char* context = "-[ZVNDocumentsManager importTransferredPayments]";
    finishTransfersFromCurrentBinder();
    if (!current_ || !QFileInfo::exists(transferredPaymentsPath()))
        return 0;
    // Held until the payments are in the binder's file and out of the transfer file: a transfer arriving
    // meanwhile waits, so it is neither written over nor taken in twice.
    const SharedFileGuard guard(transferredPaymentsPath());
    if (!guard.held()) {
        documentsManagerReport(guard.errorString(), context);
        return 0;
    }
    std::shared_ptr<ArchiveDictionary> dictionary;
    QString error;
    const auto read = documentsManagerReadTransfer(dictionary, &error);
    if (read == DocumentsManagerTransferRead::Unreadable)
        documentsManagerReport(error, context); // stays for the next opening (or a transfer moves it aside)
    if (read != DocumentsManagerTransferRead::Read)
        return 0;
    const auto items = dictionary->value(ArchiveValue(currentBinderName_)).toArray();
    if (!items)
        return 0;
    // A payment whose copy this binder holds already was taken in before, and the process ended before its
    // entry left the file: it is not taken twice.
    QSet<QString> held;
    for (const auto& payment : current_->zvnData().allPayments())
        held.insert(payment->serialAsString());
    PaymentList added;
    QStringList bills;
    QHash<QString, QSet<QString>> taken;
    for (const auto& item : items->items) {
        const auto entry = item.toDictionary();
        const QString source = entry->value(ArchiveValue("sourceBinder")).toString();
        const QString sourceSerial = entry->value(ArchiveValue("sourceSerial")).toString();
        if (!source.isEmpty() && !sourceSerial.isEmpty())
            taken[source].insert(sourceSerial);
        const auto payment = entry->value(ArchiveValue("payment")).toObjectOfClass<Payment>();
        if (held.contains(payment->serialAsString()))
            continue;
        held.insert(payment->serialAsString());
        current_->setAutomaticItemsInPayment(payment);
        added << payment;
        // Only a plain name of a file in the shared bills folder is attached; anything else stays out.
        const QString bill = entry->value(ArchiveValue("pdf")).toString();
        const bool plain = !bill.isEmpty() && QFileInfo(bill).fileName() == bill && bill != QLatin1String("..");
        bills << (plain && QFileInfo::exists(QDir(billsPDFFolderPath()).filePath(bill)) ? bill : QString());
    }
    if (!added.isEmpty()) {
        // All of them in one step; the step is not kept to undo (below): the payments are this binder's now.
        current_->undoStack().push(new ZVNAddPaymentsCommand(
            *current_, added, -1, ZVNDocumentCommand::Announce::Batch,
            localizedMiscString(QStringLiteral("undoAddPayments"))));
        ZVNPdfOcrManager* index = current_->zvnData().pdfOcrManager().get();
        for (qsizetype i = 0; index && i < added.size(); ++i)
            if (!bills.at(i).isEmpty())
                index->indexPaymentWithPdfFileName(*added.at(i), bills.at(i));
        // The payments must be in the binder's file before they leave the transfer file; when the binder
        // cannot be written they are taken out again and wait for the next opening.
        if (!current_->saveDocument(&error)) {
            documentsManagerReport(error, context);
            if (index)
                index->resetIndexOfPayments(added);
            current_->undoStack().undo();
            current_->undoStack().clear();
            return 0;
        }
        // Undoing the taking-in would drop payments that exist nowhere else any more.
        current_->undoStack().clear();
    }
    // The sources learn what was taken before the entries go; should either write fail, the entries stay
    // and are passed over next time, since this binder holds their payments now.
    if (!documentsManagerRecordTaken(taken, context))
        return int(added.size());
    dictionary->remove(ArchiveValue(currentBinderName_));
    documentsManagerWriteTransfer(dictionary, context);
    return int(added.size());
}

void ZVNDocumentsManager::cleanupTemporaryBackups()
{
    if (shouldNotDeleteBackup_)
        return;
    const QDir package(packagePath());
    for (const QFileInfo& info : package.entryInfoList(QDir::Files | QDir::NoDotAndDotDot)) {
        if (info.fileName().startsWith(QLatin1Char('.')) || info.suffix() != QStringLiteral("zvnTemp"))
            continue;
        if (!QFile::remove(info.filePath()))
            documentsManagerReport(
                QStringLiteral("Could not delete temporary backup, error %1").arg(info.fileName()),
                "-[ZVNDocumentsManager cleanupTemporaryBackups]");
    }
}
