// Opening, switching and closing binders: the one sequence by which a binder becomes the shown one.
//
// The order matters for what survives a failure. The new binder's lock is taken first (under the lock file's
// guard, so nobody can take it between the question and the answer), then this user's record is written,
// then the file is read, and only then is the binder shown before saved and closed. Whatever fails on the
// way undoes the steps before it: the binder shown before stays open, locked and recorded.
#include "binder/ZVNPdfOcrManager.h"
#include "database/ZVNDocumentsManager.h"

#include "binder/ZVNCommonInDocument6And7.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "binder/ZVNDocumentHost.h"
#include "binder/ZVNFastSaveManager.h"
#include "binder/ZVNRecurrenceTimer.h"
#include "database/ZVNBinderLists.h"
#include "database/ZVNBindersManager.h"
#include "database/ZVNLock.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"
#include "foundation/ZVNErrorsReporting.h"
#include "platform/NotificationCenter.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace {

QString documentsSwitchingText(const char* key)
{
    return localizedAlertString(QString::fromLatin1(key));
}

// Writes this user's record back as it was before an opening that did not happen.
void documentsSwitchingRestoreRecord(const QString& previousRecord)
{
    ZVNBindersManager::sharedBindersManager().setCurrentDocumentNameDefinedInDatabasePlist(
        previousRecord.isNull() ? QStringLiteral("") : previousRecord);
}

} // namespace

// --- Names and paths ---------------------------------------------------------------------------------------

QString ZVNDocumentsManager::documentsNameWithExtension(const QString& name)
{
    const QString suffix = QLatin1Char('.') + ZVNDocument::fileExtension();
    return name.endsWith(suffix) ? name : name + suffix;
}

QString ZVNDocumentsManager::fullPathOfDocument(const QString& name)
{
    if (name.isEmpty())
        return QString();
    const QString fileName = documentsNameWithExtension(name);
    if (!isPlainFileName(fileName))
        return QString();
    return QDir(packagePath()).filePath(fileName);
}

QString ZVNDocumentsManager::firstDocumentPathInBundle()
{
    const QStringList names = ZVNBinderLists::documentsNames();
    return names.isEmpty() ? QString() : QDir(packagePath()).filePath(names.first());
}

bool ZVNDocumentsManager::checkCurrentDocumentExists() const
{
    const QString path = fullPathOfDocument(
        ZVNBindersManager::sharedBindersManager().currentDocumentNameDefinedInDatabasePlist());
    return !path.isNull() && QFileInfo(path).isFile();
}

// --- The define operations ---------------------------------------------------------------------------------

bool ZVNDocumentsManager::defineDocumentNamedAsCurrent(const QString& fileName, ZVNError* error)
{
    return switchToBinder(fileName, false, error);
}

bool ZVNDocumentsManager::defineLockedDocumentNamedAsCurrent(const QString& name, ZVNError* error)
{
    return switchToBinder(name, true, error);
}

bool ZVNDocumentsManager::defineDocumentNamedAsCurrentAfterDeletion(const QString& name, ZVNError* error)
{
    return switchToBinder(name, false, error);
}

bool ZVNDocumentsManager::defineCurrentDocument(const QString& itemTitle, bool fromPopup)
{
    NotificationCenter::defaultCenter().post(
        QStringLiteral("ZVNBeneficiariesManagerWindowShouldBeClosedNotification"));
    const QString target = fromPopup ? ZVNBinderLists::menuTitleForPopupTitle(itemTitle) : itemTitle;
    if (!ZVNBinderLists::documentsNamesForMenu().contains(target))
        return false;
    if (target == currentBinderName_ && current_ && ZVNLock::locks()->isMeUsingDocument(target))
        return false;
    // The menu that was chosen from closes before the binder is read.
    QTimer::singleShot(0, this, [this, target] { defineLockedDocumentNamedAsCurrent(target); });
    return true;
}

bool ZVNDocumentsManager::defineCurrentDocumentFromPasswordSheet(const QString& name, ZVNError* error)
{
    NotificationCenter::defaultCenter().post(
        QStringLiteral("ZVNBeneficiariesManagerWindowShouldBeClosedNotification"));
    if (documentsNameWithoutExtension(name) == currentBinderName_)
        return false;
    return defineDocumentNamedAsCurrent(name, error);
}

ZVNDocumentsManager::ContinueOutcome
ZVNDocumentsManager::defineCurrentDocumentIfCurrentIsUsed(const QString& selectedBinder, ZVNError* error)
{
    NotificationCenter::defaultCenter().post(
        QStringLiteral("ZVNBeneficiariesManagerWindowShouldBeClosedNotification"));
    const QString fileName = documentsNameWithExtension(selectedBinder);
    if (current_)
        return openDocumentInDatabaseUsedBySomebodyElse(fileName, error) ? ContinueOutcome::Opened
                                                                         : ContinueOutcome::Failed;
    // At launch the binder is recorded and the next start opens it.
    if (fullPathOfDocument(fileName).isNull()) {
        failOpening(error, NotABinderNameError,
                    documentsSwitchingText("binderNotOpenedName").arg(selectedBinder));
        return ContinueOutcome::Failed;
    }
    if (!ZVNBindersManager::sharedBindersManager().setCurrentDocumentNameDefinedInDatabasePlist(fileName)) {
        failOpening(error, RecordNotWrittenError,
                    documentsSwitchingText("binderNotOpenedRecord").arg(selectedBinder));
        return ContinueOutcome::Failed;
    }
    emit quitAndRelaunchRequested();
    return ContinueOutcome::RecordedForRelaunch;
}

bool ZVNDocumentsManager::openDocumentInDatabaseUsedBySomebodyElse(const QString& fileName, ZVNError* error)
{
    if (!switchToBinder(fileName, false, error))
        return false;
    emit documentsPopupSelectionRequested(ZVNBinderLists::popupTitleForMenuTitle(currentBinderName_));
    return true;
}

// --- Opening the recorded binder and falling back ----------------------------------------------------------

bool ZVNDocumentsManager::openCurrentDocument(ZVNError* error)
{
    const QString recorded =
        ZVNBindersManager::sharedBindersManager().currentDocumentNameDefinedInDatabasePlist();
    const QString path = fullPathOfDocument(recorded);
    if (path.isNull())
        return resetCurrentDocument();
    if (!QFileInfo(path).isFile())
        return displayFirstDocumentNotUsed();
    if (current_ && current_->fileURL() == path)
        return true;
    const QString name = documentsNameWithoutExtension(recorded);
    const auto lock = ZVNLock::locks();
    if (!current_ && (lock->cannotTell() || lock->isBinderUsedBySomebodyElse(name))) {
        // At launch the lock panel offers the ways out (quit, another binder, remove the locks).
        failOpening(error, BinderUsedBySomebodyElseError, lock->messageForUsedDocument(name));
        emit lockPanelRequested(name);
        return false;
    }
    if (switchToBinder(recorded, false, error))
        return true;
    return current_ ? false : resetCurrentDocument();
}

bool ZVNDocumentsManager::resetCurrentDocument()
{
    const QString first = firstDocumentPathInBundle();
    const QString recorded = fullPathOfDocument(
        ZVNBindersManager::sharedBindersManager().currentDocumentNameDefinedInDatabasePlist());
    if (!first.isNull() && first != recorded && switchToBinder(QFileInfo(first).fileName(), false, nullptr))
        return true;
    // The first binder of the listing may be held by somebody else or unreadable: any other will do.
    return displayFirstDocumentNotUsed();
}

bool ZVNDocumentsManager::displayFirstDocument()
{
    const QStringList names = ZVNBinderLists::documentsNamesForMenu();
    if (names.isEmpty()) {
        emit firstDocumentWindowRequested();
        return false;
    }
    return defineDocumentNamedAsCurrent(names.first());
}

bool ZVNDocumentsManager::displayFirstDocumentNotUsed()
{
    const auto lock = ZVNLock::locks();
    for (const QString& name : ZVNBinderLists::documentsNamesForMenu())
        if (!lock->isBinderUsedBySomebodyElse(name) && switchToBinder(name, false, nullptr))
            return true;
    if (!current_)
        emit firstDocumentWindowRequested();
    return false;
}

// --- The switch --------------------------------------------------------------------------------------------

bool ZVNDocumentsManager::failOpening(ZVNError* error, int code, const QString& description)
{
    const ZVNError failure(errorDomain(), code, {{ZVNError::localizedDescriptionKey(), description}});
    // A refusal by the locks or a missing binder is the user's business, not a fault worth logging.
    if (code >= LockNotTakenError)
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            description, "-[ZVNDocumentsManager openCurrentDocument]");
    if (error)
        *error = failure;
    emit openingFailed(failure);
    return false;
}

void ZVNDocumentsManager::beginOpening()
{
    documentIsOpening_ = true;
    shouldPreventTableViewsUpdate_ = true;
    emit documentIsOpeningChanged(true);
    NotificationCenter::defaultCenter().post(QStringLiteral("ZVNShouldStopIndexingBankEntriesNotification"));
    ZVNDocumentHost::current().startWaitPanelWithMessage(localizedMiscString(QStringLiteral("waitOpening")));
}

void ZVNDocumentsManager::endOpening()
{
    NotificationCenter::defaultCenter().post(QStringLiteral("ZVNGraphDataShouldBeResetNotification"));
    reEnableDisplayedTableView();
    ZVNDocumentHost::current().closeWaitPanel();
    documentIsOpening_ = false;
    emit documentIsOpeningChanged(false);
    NotificationCenter::defaultCenter().post(QStringLiteral("ZVNShouldAllowIndexingBankEntriesNotification"));
}

bool ZVNDocumentsManager::switchToBinder(const QString& rawName, bool evenWhenShown, ZVNError* error,
                                         std::shared_ptr<ZVNData> readElsewhere)
{
    const QString fileName = documentsNameWithExtension(rawName);
    const QString path = fullPathOfDocument(fileName);
    if (path.isNull())
        return failOpening(error, NotABinderNameError,
                           documentsSwitchingText("binderNotOpenedName").arg(rawName));
    const QString name = documentsNameWithoutExtension(fileName);
    const bool shown = current_ && current_->fileURL() == path;
    if (shown && !evenWhenShown)
        return true;
    if (!QFileInfo(path).isFile())
        return failOpening(error, BinderMissingError,
                           documentsSwitchingText("binderNotOpenedMissing").arg(name));
    auto lock = ZVNLock::locks();
    if (lock->cannotTell())
        return failOpening(error, LocksCannotBeReadError,
                           documentsSwitchingText("binderNotOpenedLocks").arg(name));
    if (lock->isBinderUsedBySomebodyElse(name))
        return failOpening(error, BinderUsedBySomebodyElseError, lock->messageForUsedDocument(name));

    auto& binders = ZVNBindersManager::sharedBindersManager();
    const QString previousRecord = binders.currentDocumentNameForCurrentUserDefinedInDatabasePlist();
    // Taken under the lock file's guard: somebody who took it since the question above makes this fail.
    if (!lock->lockDocument(name)) {
        const auto now = ZVNLock::locks();
        return now->isBinderUsedBySomebodyElse(name)
                   ? failOpening(error, BinderUsedBySomebodyElseError, now->messageForUsedDocument(name))
                   : failOpening(error, LockNotTakenError,
                                 documentsSwitchingText("binderNotOpenedLockNotTaken").arg(name));
    }
    if (!binders.setCurrentDocumentNameDefinedInDatabasePlist(fileName)) {
        if (!shown)
            lock->unlockDocument(name);
        return failOpening(error, RecordNotWrittenError,
                           documentsSwitchingText("binderNotOpenedRecord").arg(name));
    }
    if (shown)
        return true;

    beginOpening();
    auto document = std::make_unique<ZVNDocument>();
    QString reason;
    if (readElsewhere) {
        // Read on a worker, so this thread kept answering meanwhile: it is this thread's binder now.
        readElsewhere->adoptOnMainThread();
        document->setZvnData(std::move(readElsewhere));
        document->setFileURL(path);
    } else if (!document->readFromURL(path, &reason)) {
        lock->unlockDocument(name);
        documentsSwitchingRestoreRecord(previousRecord);
        endOpening();
        return failOpening(error, BinderUnreadableError,
                           documentsSwitchingText("binderNotOpenedUnreadable").arg(name, reason));
    }
    const QString previousName = currentBinderName_;
    if (current_ && !closePreviousDocument(current_.get())) {
        document->closeSuper();
        lock->unlockDocument(name);
        documentsSwitchingRestoreRecord(previousRecord);
        endOpening();
        return failOpening(error, PreviousBinderNotSavedError,
                           documentsSwitchingText("binderNotOpenedPreviousNotSaved").arg(previousName, name));
    }
    if (!previousName.isEmpty() && previousName != name)
        ZVNLock::locks()->unlockDocument(previousName);

    current_ = std::move(document);
    current_->makeWindowControllers();
    currentBinderName_ = name;
    auto& common = ZVNCommonInDocument6And7::sharedCommonInDocument6And7();
    common.setCurrentDocument(current_.get());
    common.setCachedDocument(current_.get());
    ZVNFastSaveManager::sharedFastSaveManager().setupWithPackagePathBinderNamedPaymentsToSavePdfBillsIndexes(
        packagePath(), name, current_->zvnData().currentPaymentsArray(),
        ArchiveValue(current_->zvnData().pdfOcrManager()->indexedPDFs()));
    binders.cacheCurrentDocumentNameDefinedInMainWindow();
    didShowDocument();
    endOpening();
    emit myAccountsCompletenessCheckRequested();
    importTransferredPayments();
    NotificationCenter::defaultCenter().post(
        QStringLiteral("ZVNAccountsBalancesShouldBeUpdatedNotification"));
    return true;
}

// The window moves over to the binder: its menus, its recurring orders, its protection.
void ZVNDocumentsManager::didShowDocument()
{
    NotificationCenter::defaultCenter().post(QStringLiteral("ZVNShouldSetDocumentIsOpeningNotification"),
                                             nullptr, {{QStringLiteral("value"), true}});
    emit currentDocumentChanged(current_.get(), currentBinderName_);
    refreshDocumentsMenus();
    updateMyAccountsMenus();
    NotificationCenter::defaultCenter().post(QStringLiteral("ZVNShouldSetDocumentIsOpeningNotification"),
                                             nullptr, {{QStringLiteral("value"), false}});
    // Checks once now, then every six hours while the binder is shown.
    recurrenceTimer_->scheduleForManager(current_->zvnData().recurrenceManager());
    checkProtection();
}

ZVNDocumentsManager::ProtectionCheck ZVNDocumentsManager::checkProtection()
{
    if (!current_)
        return ProtectionCheck::NotProtected;
    // Only the binder just renamed skips it: a failed reopening shows another binder, which is checked.
    const bool renamed =
        !renamedBinderSkippingCheck_.isNull() && renamedBinderSkippingCheck_ == currentBinderName_;
    renamedBinderSkippingCheck_.clear();
    if (!current_->isDocumentProtected())
        return ProtectionCheck::NotProtected;
    if (renamed) {
        emit protectedBinderStaysUnlocked(current_.get());
        return ProtectionCheck::SkippedAfterRename;
    }
    emit protectionCheckRequested(current_.get());
    return ProtectionCheck::PasswordAsked;
}

// --- Closing -----------------------------------------------------------------------------------------------

// Saves the binder shown before a switch (with a fresh crash backup first) and closes it; the shared stores
// are saved after it. False, the binder open and its timer running again, when the save failed.
bool ZVNDocumentsManager::closePreviousDocument(ZVNDocument* document)
{
    if (!shouldNotDeleteBackup_) {
        auto& fastSave = ZVNFastSaveManager::sharedFastSaveManager();
        fastSave.setPaymentsToSave(document->zvnData().currentPaymentsArray());
        fastSave.saveDocumentFastRemovingPreviousBackup();
    }
    if (!document->closeInThread())
        return false;
    recurrenceTimer_->invalidate();
    document->killRecurrentPaymentsTimer();
    return true;
}

void ZVNDocumentsManager::releaseCurrent(bool save)
{
    if (!current_)
        return;
    recurrenceTimer_->invalidate();
    if (save)
        current_->close();
    else
        current_->closeSuper();
    current_.reset();
    currentBinderName_.clear();
    ZVNCommonInDocument6And7::sharedCommonInDocument6And7().setCurrentDocument(nullptr);
    ZVNBindersManager::sharedBindersManager().cacheCurrentDocumentNameDefinedInMainWindow();
    emit currentDocumentChanged(nullptr, QString());
}

bool ZVNDocumentsManager::closeDocument(ZVNDocument* document)
{
    if (!document)
        return false;
    if (document == current_.get() && !shouldNotDeleteBackup_) {
        auto& fastSave = ZVNFastSaveManager::sharedFastSaveManager();
        fastSave.setPaymentsToSave(document->zvnData().currentPaymentsArray());
        fastSave.saveDocumentFastRemovingPreviousBackup();
    }
    return document->close();
}

bool ZVNDocumentsManager::closeCurrentDocument()
{
    if (!current_)
        return true;
    if (!closeDocument(current_.get()))
        return false;
    // A binder nobody shows is held by nobody: other people may open it now.
    const QString name = currentBinderName_;
    releaseCurrent(false);
    ZVNLock::locks()->unlockDocument(name);
    return true;
}

bool ZVNDocumentsManager::closeAllDocuments()
{
    const bool closed = closeCurrentDocument();
    // The crash backup the closing asked for is written on its own thread: on disk before the caller goes
    // on, who may copy, move or remove the package next (a late write would land in it or bring a removed
    // folder's name back).
    ZVNFastSaveManager::sharedFastSaveManager().waitUntilWritten();
    return closed;
}
