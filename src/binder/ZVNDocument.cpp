// The binder document's life: its data root, reading and writing its file, the full save, Save As and the
// clone, closing, and what it hands on to the data root.
#include "binder/ZVNDocument.h"

#include "binder/ZVNCommonInDocument6And7.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocPrefs.h"
#include "binder/ZVNDocumentHost.h"
#include "binder/ZVNFastSaveManager.h"
#include "foundation/Localization.h"
#include "foundation/ZVNErrorsReporting.h"
#include "model/MyAccount.h"
#include "model/Payment.h"
#include "platform/AtomicFile.h"
#include "platform/KeyedArchiver.h"
#include "platform/NotificationCenter.h"
#include "platform/PropertyList.h"

#include <QFileInfo>
#include <QThreadPool>
#include <QTimer>
#include <QUndoStack>

namespace {

// The crash backup when it is this binder's; null while the shared manager keeps another binder's.
ZVNFastSaveManager* zvnDocumentCrashBackup(const ZVNDocument& document)
{
    ZVNFastSaveManager& manager = ZVNFastSaveManager::sharedFastSaveManager();
    if (document.fileURL().isEmpty() || manager.currentBinderName() != document.currentBinderName() ||
        QFileInfo(manager.packagePath()).absoluteFilePath() != QFileInfo(document.fileURL()).absolutePath())
        return nullptr;
    return &manager;
}

// A map or list of plain values as a property list; None when something inside has no plist form.
PlistValue zvnDocumentPlistOf(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        PlistValue::Array items;
        for (const QVariant& item : value.toList()) {
            PlistValue converted = zvnDocumentPlistOf(item);
            if (converted.isNone())
                return {};
            items.push_back(std::move(converted));
        }
        return PlistValue::array(std::move(items));
    }
    case QMetaType::QVariantMap: {
        std::vector<PlistValue::Entry> entries;
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) {
            PlistValue converted = zvnDocumentPlistOf(it.value());
            if (converted.isNone())
                return {};
            entries.emplace_back(it.key(), std::move(converted));
        }
        return PlistValue::dictionary(std::move(entries));
    }
    case QMetaType::QString:
        return PlistValue(value.toString());
    case QMetaType::Bool:
        return PlistValue(value.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        return PlistValue(int64_t(value.toLongLong()));
    case QMetaType::Double:
        return PlistValue(value.toDouble());
    case QMetaType::QByteArray:
        return PlistValue(value.toByteArray());
    case QMetaType::QDateTime:
        return PlistValue::fromDateTime(value.toDateTime());
    default:
        return {};
    }
}

bool zvnDocumentWriteBytes(const QString& path, const QByteArray& bytes, QString* error)
{
    AtomicFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

ZVNDocument::ZVNDocument(QObject* parent) : QObject(parent), undoStack_(new QUndoStack(this))
{
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(QStringLiteral("ZVNMyAccountShouldBeFlagedAsExportedNotification"), nullptr, this,
                       [this](const Notification& n) { flagMyAccountAsExported(n); });
    // The bills reader's progress belongs to the PDF queue, which registers itself when it is built.
    setupZvnData();
    connect(undoStack_, &QUndoStack::indexChanged, this, &ZVNDocument::changed);
}

ZVNDocument::~ZVNDocument()
{
    // A file still being finished is waited for: it holds the last save, and its end is told.
    concludeSaveFinishingElsewhere();
    NotificationCenter::defaultCenter().removeObserver(this);
    if (recurrentPaymentsTimer_)
        recurrentPaymentsTimer_->stop();
}

void ZVNDocument::setZvnData(std::shared_ptr<ZVNData> data)
{
    undoStack_->clear();
    zvnData_ = data ? std::move(data) : std::make_shared<ZVNData>();
    // The accounting manager belongs to the data root it was read from.
    storedAccountingManager_.reset();
    accountingManager_.reset();
}

void ZVNDocument::setupZvnData()
{
    setZvnData(std::make_shared<ZVNData>());
}

const ArchiveClassSet& ZVNDocument::secureCodingClasses()
{
    return ZVNData::secureCodingClasses();
}

QString ZVNDocument::currentBinderName() const
{
    return fileURL_.isEmpty() ? QString() : QFileInfo(fileURL_).completeBaseName();
}

// --- Reading and writing ---------------------------------------------------------------------------------

QByteArray ZVNDocument::dataOfType(const QString& typeName, QString* error) const
{
    if (typeName != documentTypeName()) {
        if (error)
            *error = QStringLiteral("A binder is not written as \"%1\".").arg(typeName);
        return {};
    }
    QString reason;
    const QByteArray bytes =
        storeAccountingManagerForPath(fileURL_, &reason) ? zvnData_->archivedData(&reason) : QByteArray();
    if (bytes.isEmpty()) {
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            reason, "-[ZVNDocument dataOfType:error:]");
        if (error)
            *error = reason;
    }
    return bytes;
}

bool ZVNDocument::readFromDataOfType(const QByteArray& data, const QString& typeName, QString* error)
{
    if (typeName != documentTypeName()) {
        if (error)
            *error = QStringLiteral("A binder is not read from \"%1\".").arg(typeName);
        return false;
    }
    QString reason;
    return adoptReadData(ZVNData::zvnDataWithArchivedData(data, &reason), reason, error);
}

bool ZVNDocument::adoptReadData(std::shared_ptr<ZVNData> read, const QString& reason, QString* error)
{
    if (!read) {
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            QStringLiteral("ZVNData could not be decoded, the error is %1").arg(reason),
            "-[ZVNDocument readFromData:ofType:error:]");
        if (error)
            *error = reason;
        return false;
    }
    setZvnData(std::move(read));
    return true;
}

bool ZVNDocument::readFromURL(const QString& path, QString* error)
{
    QString reason;
    if (!adoptReadData(ZVNData::zvnDataWithContentsOfFile(path, &reason), reason, error))
        return false;
    fileURL_ = path;
    return true;
}

bool ZVNDocument::writeToURL(const QString& path, QString* error) const
{
    QString reason;
    if (path.isEmpty())
        reason = QStringLiteral("The binder has no file to be saved to.");
    else if (storeAccountingManagerForPath(path, &reason) && zvnData_->writeToFile(path, &reason))
        return true;
    ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
        QStringLiteral("%1: %2").arg(path, reason), "-[ZVNDocument dataOfType:error:]");
    if (error)
        *error = reason;
    return false;
}

bool ZVNDocument::writeObjectToFileSaveImmediately(const QVariant& object, const QString& path,
                                                   bool saveImmediately)
{
    Q_UNUSED(saveImmediately);
    const char* context = "-[ZVNDocument writeObject:toFile:saveImmediately:]";
    auto& log = ZVNErrorsReporting::sharedErrorsReporting();
    if (!object.isValid() || object.isNull() || path.isEmpty()) {
        log.reportErrorDescriptionContext(QStringLiteral("Object or URL was nil"), context);
        return false;
    }
    QString error;
    bool written = false;
    switch (object.typeId()) {
    case QMetaType::QString:
        written = zvnDocumentWriteBytes(path, object.toString().toUtf8(), &error);
        break;
    case QMetaType::QByteArray:
        written = zvnDocumentWriteBytes(path, object.toByteArray(), &error);
        break;
    case QMetaType::QVariantMap:
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        const PlistValue plist = zvnDocumentPlistOf(object);
        if (plist.isNone())
            error = QStringLiteral("The object holds a value a property list cannot hold.");
        else
            written = PropertyList::writeFile(path, plist, PropertyList::Format::Xml, &error);
        break;
    }
    default:
        // Answering success here would make the caller believe a file exists that was never written.
        error = QStringLiteral("An object of type %1 cannot be written to a file.")
                    .arg(QString::fromLatin1(object.metaType().name()));
        break;
    }
    if (!written)
        log.reportErrorDescriptionContext(error, context);
    return written;
}

// --- Saving ----------------------------------------------------------------------------------------------

bool ZVNDocument::saveDocument(QString* error)
{
    concludeSaveFinishingElsewhere();
    if (shouldNotSaveDocument_)
        return true;
    ZVNDocumentHost& host = ZVNDocumentHost::current();
    host.incrementDocumentsAreSavingCount();
    // The backup on disk must be at least as new as the binder about to be written: else a crash right
    // after the save would restore an older state over it.
    ZVNFastSaveManager* backup = zvnDocumentCrashBackup(*this);
    if (backup)
        backup->waitUntilWritten();
    QString reason;
    const bool ok = writeToURL(fileURL_, &reason);
    host.decrementDocumentsAreSavingCount();
    if (ok) {
        didCancelNewDocument_ = true;
        // The binder on disk now holds every change: the backup is written again without its entry. Not
        // removed before the save: until the new file is in place the backup is the only copy of the
        // changes since the last save.
        if (backup)
            backup->binderWasSaved();
    } else {
        // The binder stays to be saved on closing and its window stays open: what is in memory (and in the
        // crash backup) is the only copy of the changes since the last save.
        reportSaveFailure(reason);
        if (error)
            *error = reason;
    }
    emit saved(ok, reason);
    return ok;
}

struct ZVNDocument::SaveFinishingElsewhere
{
    std::unique_ptr<FinishingArchiveWrite> write;
    QString path;
};

bool ZVNDocument::saveDocumentFinishingElsewhere(
    std::function<void(bool ok, const QString& error)> whenWritten, QString* error)
{
    concludeSaveFinishingElsewhere();
    if (shouldNotSaveDocument_) {
        QThreadPool::globalInstance()->start(
            [whenWritten = std::move(whenWritten)] { whenWritten(true, QString()); });
        return true;
    }
    // As in saveDocument: the crash backup on disk is at least as new as the binder about to be written.
    if (ZVNFastSaveManager* backup = zvnDocumentCrashBackup(*this))
        backup->waitUntilWritten();
    QString reason;
    std::unique_ptr<FinishingArchiveWrite> write;
    if (fileURL_.isEmpty()) {
        reason = QStringLiteral("The binder has no file to be saved to.");
    } else if (!storeAccountingManagerForPath(fileURL_, &reason)) {
        // reason says why; nothing was written
    } else {
        // On the writing thread. The document's end waits for that thread, so the document is there; its
        // conclusion is queued before the caller hears, so it comes before anything the caller queues.
        write = zvnData_->writeToFileFinishingElsewhere(
            fileURL_,
            [this, whenWritten = std::move(whenWritten)](bool ok, const QString& outcome) {
                QMetaObject::invokeMethod(this, [this] { concludeSaveFinishingElsewhere(); },
                                          Qt::QueuedConnection);
                if (whenWritten)
                    whenWritten(ok, outcome);
            },
            &reason);
    }
    if (!write) {
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            QStringLiteral("%1: %2").arg(fileURL_, reason), "-[ZVNDocument dataOfType:error:]");
        reportSaveFailure(reason);
        if (error)
            *error = reason;
        emit saved(false, reason);
        return false;
    }
    ZVNDocumentHost::current().incrementDocumentsAreSavingCount();
    saveFinishingElsewhere_.reset(new SaveFinishingElsewhere{std::move(write), fileURL_});
    return true;
}

void ZVNDocument::concludeSaveFinishingElsewhere()
{
    if (!saveFinishingElsewhere_)
        return;
    const std::unique_ptr<SaveFinishingElsewhere> pending = std::move(saveFinishingElsewhere_);
    QString reason;
    const bool ok = pending->write->wait(&reason);
    ZVNDocumentHost::current().decrementDocumentsAreSavingCount();
    if (ok) {
        didCancelNewDocument_ = true;
        // The binder on disk holds every change up to its encoding; the crash backup is written again
        // from the payments as they are now, which may be newer still.
        if (ZVNFastSaveManager* backup = zvnDocumentCrashBackup(*this))
            backup->binderWasSaved();
    } else {
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            QStringLiteral("%1: %2").arg(pending->path, reason), "-[ZVNDocument dataOfType:error:]");
        reportSaveFailure(reason);
    }
    emit saved(ok, reason);
}

void ZVNDocument::reportSaveFailure(const QString& error)
{
    ZVNDocumentHost::current().showAlert(
        localizedAlertString(QStringLiteral("binderNotSavedA")),
        localizedAlertString(QStringLiteral("binderNotSavedB")).arg(currentBinderName(), error));
}

bool ZVNDocument::saveWithWaitPanel(QString* error)
{
    return saveWithWaitPanelResettingGraphs(false, error);
}

bool ZVNDocument::saveWithWaitPanelAndResetGraphs(QString* error)
{
    return saveWithWaitPanelResettingGraphs(true, error);
}

// The save every operation that needs the file up to date goes through. The crash backup of the current
// payments is replaced only once the binder is safely on disk: a failed save keeps it.
bool ZVNDocument::saveWithWaitPanelResettingGraphs(bool resetGraphs, QString* error)
{
    const QString message = localizedMiscString(QStringLiteral("waitSaving"));
    if (resetGraphs)
        NotificationCenter::defaultCenter().post(QStringLiteral("ZVNGraphDataShouldBeResetNotification"));
    ZVNDocumentHost& host = ZVNDocumentHost::current();
    host.startWaitPanelWithMessage(message);
    const bool ok = saveDocument(error);
    host.closeWaitPanel();
    // The crash backup follows the save in saveDocument; after a failure it stays.
    return ok;
}

bool ZVNDocument::saveDocumentAs(const QString& path, QString* error)
{
    if (path.isEmpty()) {
        shouldCloneDocument_ = false;
        return false;
    }
    concludeSaveFinishingElsewhere();
    QString reason;
    ZVNDocumentHost& host = ZVNDocumentHost::current();
    host.incrementDocumentsAreSavingCount();
    const bool ok = writeToURL(path, &reason);
    host.decrementDocumentsAreSavingCount();
    if (!ok) {
        shouldCloneDocument_ = false;
        reportSaveFailure(reason);
        if (error)
            *error = reason;
        emit saved(false, reason);
        return false;
    }
    fileURL_ = path;
    didCancelNewDocument_ = true;
    emit saved(true, QString());
    if (shouldCloneDocument_) {
        shouldCloneDocument_ = false;
        clone();
    }
    return true;
}

bool ZVNDocument::saveAsClone(const QString& path, QString* error)
{
    shouldCloneDocument_ = true;
    return saveDocumentAs(path, error);
}

void ZVNDocument::clone()
{
    const PaymentList current = zvnData_->currentPaymentsArray();
    shouldCloneDocument_ = false;
    ZVNDocumentHost::current().selectCurrentPayments();
    undoStack_->clear();
    zvnData_->setAllPayments(current);
    zvnData_->setupPaymentsDictionary();
    zvnData_->indexZvnData();
    NotificationCenter::defaultCenter().post(QStringLiteral("ZVNGraphDataShouldBeResetNotification"));
    emit changed();
}

// --- Accounting manager ----------------------------------------------------------------------------------

void ZVNDocument::accountingManagerFileWrapperShouldBeRemoved(const void* unused)
{
    Q_UNUSED(unused);
    // Every save writes a manager that was made; this makes sure the binder is saved when it closes even
    // when the manager is all that changed.
    didCancelNewDocument_ = true;
}

bool ZVNDocument::storeAccountingManagerForPath(const QString& path, QString* error) const
{
    if (!storedAccountingManager_)
        return true;
    const QString binderName = QFileInfo(path).completeBaseName();
    if (!binderName.isEmpty())
        storedAccountingManager_->fileUnderBinderName(binderName);
    QString reason;
    const QByteArray bytes = storedAccountingManager_->archivedManagerData(&reason);
    if (bytes.isEmpty()) {
        if (error)
            *error = QStringLiteral("The chart of accounts could not be archived: %1").arg(reason);
        return false;
    }
    zvnData_->setAccountingManagerArchive(bytes);
    return true;
}

// --- Closing ---------------------------------------------------------------------------------------------

bool ZVNDocument::close()
{
    return closeSaving(false, true);
}

bool ZVNDocument::closeInThread()
{
    return closeSaving(true, false);
}

// The shared stores are saved on this (the main) thread, which owns them: saved on a worker, the statement
// store was walked and its indexes filed while the binder shown next queried and filed them too.
bool ZVNDocument::closeSaving(bool storesAfterBinder, bool honourSkipSaving)
{
    if (closed_)
        return true;
    ZVNDocumentHost& host = ZVNDocumentHost::current();
    const bool skipSaving = honourSkipSaving && host.shouldSkipSaving();
    const bool restoring = host.databaseIsBeingRestored();
    host.rememberSettingsForDocument(*this);
    if (didCancelNewDocument_ && !restoring && !skipSaving) {
        if (!storesAfterBinder)
            host.saveSharedStores();
        if (!saveDocument())
            return false; // open, still to be saved, the crash backup kept
        didCancelNewDocument_ = false;
        if (storesAfterBinder)
            host.saveSharedStores();
    }
    // Once the binder is saved or deliberately not saved, its crash backup goes.
    if (ZVNFastSaveManager* backup = zvnDocumentCrashBackup(*this))
        backup->deleteTemporaryBackup();
    recurrentPaymentsTimer_ = nullptr;
    closeSuper();
    return true;
}

void ZVNDocument::closeSuper()
{
    if (closed_)
        return;
    closed_ = true;
    ZVNCommonInDocument6And7::sharedCommonInDocument6And7().documentWillClose(this);
}

void ZVNDocument::killRecurrentPaymentsTimer()
{
    if (recurrentPaymentsTimer_)
        recurrentPaymentsTimer_->stop();
    recurrentPaymentsTimer_ = nullptr;
}

// --- Forwarded
// ----------------------------------------------------------------------------------------------

const PaymentList& ZVNDocument::allPayments() const
{
    return zvnData_->allPayments();
}

const PaymentList& ZVNDocument::currentPaymentsArray() const
{
    return zvnData_->currentPaymentsArray();
}

std::shared_ptr<ZVNDocPrefs> ZVNDocument::docPrefs() const
{
    return zvnData_->docPrefs();
}

QString ZVNDocument::lastDebitedMyAccount() const
{
    return zvnData_->docPrefs()->lastDebitedMyAccount();
}

void ZVNDocument::setLastDebitedMyAccount(const QString& name)
{
    zvnData_->docPrefs()->setLastDebitedMyAccount(name);
}

QStringList ZVNDocument::allMyIbans() const
{
    QStringList ibans;
    for (const auto& account : zvnData_->allMyAccounts())
        if (!account->myIBAN().isEmpty())
            ibans.append(account->myIBAN());
    return ibans;
}

bool ZVNDocument::isDocumentProtected() const
{
    return zvnData_->isDocumentProtected();
}
