/*
 * Gives the documents manager's requests their windows: the password prompt for a protected
 * binder, the sheet that sets its users, the merge of another binder and the import from another
 * database. Signals from the manager start the first three, and a function placed in the
 * application's windows starts the import. The window controller's unlocked flag is cleared before
 * a prompt opens and set again once the password is accepted or protection has just been set.
 * Sheets open without blocking, so their handlers check again what may have changed meanwhile.
 * Quitting and relaunching go through hooks that may be empty.
 */
#include "app/ui/ZVNBinderProtectionWindows.h"

#include "app/ui/ZVNAppWindows.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "binder/ZVNFastSaveManager.h"
#include "database/ZVNDocumentsManager.h"
#include "database/ui/ZVNImportBindersSheetController.h"
#include "database/ui/ZVNMergeBindersWaitPanelController.h"
#include "database/ui/ZVNPasswordSheetController.h"
#include "database/ui/ZVNProtectDocumentSheetController.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"
#include "foundation/ZVNError.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

ZVNBinderProtectionWindows::ZVNBinderProtectionWindows(ZVNAppWindows& windows, Hooks hooks, QObject* parent)
    : QObject(parent), windows_(windows), hooks_(std::move(hooks))
{
    auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
    connect(&manager, &ZVNDocumentsManager::protectionCheckRequested, this,
            &ZVNBinderProtectionWindows::checkProtection);
    // No prompt is needed in this case, so setting the flag is all there is to do.
    connect(&manager, &ZVNDocumentsManager::protectedBinderStaysUnlocked, this, [this] {
        if (ZVNWindowController* controller = windowController())
            controller->setProtectedCurrentDocumentWasUnlocked(true);
    });
    connect(&manager, &ZVNDocumentsManager::protectionSheetRequested, this,
            &ZVNBinderProtectionWindows::protectDocument);
    connect(&manager, &ZVNDocumentsManager::mergeBinderRequested, this,
            &ZVNBinderProtectionWindows::mergeBinder);
    // The function stored in windows_ captures this object and would outlive it, which is why the
    // destructor clears it.
    windows_.importBindersFromAnotherDatabase = [this] { importBindersFromAnotherDatabase(); };
}

ZVNBinderProtectionWindows::~ZVNBinderProtectionWindows()
{
    // Writes to windows_, so the application's windows must outlive this object.
    windows_.importBindersFromAnotherDatabase = nullptr;
}

ZVNPasswordSheetController* ZVNBinderProtectionWindows::passwordSheet() const
{
    return passwordSheet_.data();
}

ZVNProtectDocumentSheetController* ZVNBinderProtectionWindows::protectionSheet() const
{
    return protectionSheet_.data();
}

ZVNMergeBindersWaitPanelController* ZVNBinderProtectionWindows::mergeWaitPanel() const
{
    return mergeWaitPanel_.data();
}

ZVNImportBindersSheetController* ZVNBinderProtectionWindows::importSheet() const
{
    return importSheet_.data();
}

// Null when there is no main window or it is not a ZVNWindow, so callers test the result.
ZVNWindowController* ZVNBinderProtectionWindows::windowController() const
{
    auto* window = qobject_cast<ZVNWindow*>(windows_.mainWindowWidget());
    return window ? window->controller() : nullptr;
}

// Locks the window and asks for the password of the binder shown. A document that is null, no
// longer current or unprotected is ignored. The delayed retry passes through the same tests, so
// switching to another binder while the window is still hidden ends the waiting.
void ZVNBinderProtectionWindows::checkProtection(ZVNDocument* document)
{
    auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
    if (!document || document != manager.currentDocument() || !document->isDocumentProtected())
        return;
    ZVNWindowController* controller = windowController();
    if (!controller || !windows_.mainWindowWidget()->isVisible()) {
        // The window comes up after the binder is read at launch: ask once it is there.
        QPointer<ZVNDocument> guard(document);
        // Tries again every 500 milliseconds until the window is visible. The guard turns null if
        // the document is destroyed in between.
        QTimer::singleShot(500, this, [this, guard] {
            if (guard)
                checkProtection(guard);
        });
        return;
    }
    // The flag goes down first, so the window already counts as locked during the steps that
    // follow.
    controller->setProtectedCurrentDocumentWasUnlocked(false);
    windows_.closeWaitPanel();
    // What the binder holds stays off the disk's crash backup while nobody has unlocked it.
    ZVNFastSaveManager::sharedFastSaveManager().deleteTemporaryBackup();
    controller->selectEmptyTab();
    // An earlier prompt is removed with deleteLater because this method can run inside that
    // prompt's own binderChosen signal, when the binder chosen there is protected as well.
    // Deleting it at once would destroy the sender during its signal.
    if (passwordSheet_)
        passwordSheet_->deleteLater();
    passwordSheet_ = new ZVNPasswordSheetController(backoff_, windows_.mainWindowWidget());
    passwordSheet_->setAttribute(Qt::WA_DeleteOnClose);
    passwordSheet_->setupWithBinder(manager.currentBinderName(), &document->zvnData(), manager.binderNames());
    // Writes the fast save again from the binder's current payments, since the backup was deleted
    // when the prompt came up, and then marks the binder as unlocked.
    connect(passwordSheet_, &ZVNPasswordSheetController::unlocked, this, [this, document](const QString&) {
        auto& fastSave = ZVNFastSaveManager::sharedFastSaveManager();
        fastSave.setPaymentsToSave(document->zvnData().currentPaymentsArray());
        fastSave.saveDocumentFast();
        if (ZVNWindowController* unlockedController = windowController()) {
            unlockedController->setProtectedCurrentDocumentWasUnlocked(true);
            // The tab is chosen on the next pass of the event loop, after the sheet's signal has
            // returned. With the controller as context the call is dropped if the controller is
            // destroyed first. Without a last used tab the current payments are shown.
            QTimer::singleShot(0, unlockedController, [unlockedController] {
                if (!unlockedController->selectTabLastUsed())
                    unlockedController->selectCurrentPayments();
            });
        }
    });
    connect(passwordSheet_, &ZVNPasswordSheetController::binderChosen, this, [this](const QString& name) {
        // Keeps hold of this prompt, because opening the other binder can put a new prompt into
        // passwordSheet_. Closing through the member would then close the new one.
        QPointer<ZVNPasswordSheetController> sheet = passwordSheet_;
        if (sheet)
            sheet->hide();
        ZVNError error;
        if (ZVNDocumentsManager::sharedDocumentsManager().defineCurrentDocumentFromPasswordSheet(name, &error)) {
            // Another binder is shown (with a prompt of its own when it is protected): this prompt goes.
            if (sheet)
                sheet->close();
            return;
        }
        // The other binder did not open: the protected one is still shown and still locked, and its prompt
        // is the only way on, so it comes back, saying why.
        if (sheet)
            sheet->binderNotOpened(error.localizedDescription());
    });
    connect(passwordSheet_, &ZVNPasswordSheetController::quitRequested, this, [this] {
        if (hooks_.terminate)
            hooks_.terminate();
    });
    passwordSheet_->open();
}

// Lets the user edit the users of the binder shown. The sheet is kept and reused, so it is filled
// with the document's users at each opening.
void ZVNBinderProtectionWindows::protectDocument()
{
    auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
    ZVNDocument* document = manager.currentDocument();
    if (!document || !windows_.mainWindowWidget())
        return;
    if (!protectionSheet_)
        protectionSheet_ = new ZVNProtectDocumentSheetController(windows_.mainWindowWidget());
    protectionSheet_->setupWithUsers(document->zvnData().users());
    QPointer<ZVNDocument> guard(document);
    // Because the sheet is reused, an older handler would still be connected. Without this line a
    // second opening would run two handlers on one acceptance, the older one holding the earlier
    // document.
    disconnect(protectionSheet_, &QDialog::finished, this, nullptr);
    connect(protectionSheet_, &QDialog::finished, this, [this, guard](int code) {
        // The binder may have been closed or switched while the sheet was open; its users are then
        // left unchanged.
        if (code != QDialog::Accepted || !guard ||
            guard != ZVNDocumentsManager::sharedDocumentsManager().currentDocument())
            return;
        guard->zvnData().setUsers(protectionSheet_->result());
        guard->saveDocument();
        if (ZVNWindowController* controller = windowController())
            controller->setProtectedCurrentDocumentWasUnlocked(true);
    });
    protectionSheet_->open();
}

// Asks before merging the named binder into the one shown. The current binder itself and names
// missing from the manager's list are refused with a beep.
void ZVNBinderProtectionWindows::mergeBinder(const QString& name)
{
    auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
    if (name == manager.currentBinderName() || !manager.binderNames().contains(name)) {
        QApplication::beep();
        return;
    }
    // Both placeholders are filled by one arg call, so a binder name that itself contains "%2" is
    // not substituted a second time.
    windows_.askQuestion(localizedMiscString(QStringLiteral("mergeBindersTitle")),
                         localizedMiscString(QStringLiteral("mergeBindersMessage")).arg(name, name),
                         {localizedMiscString(QStringLiteral("mergeBindersOK")),
                          localizedMiscString(QStringLiteral("mergeBindersCancel"))},
                         [this, name](int answer) {
                             // The answer is the index of the button in the list above, so 0 is
                             // the merge button and changing the order changes the meaning. The
                             // merge starts on the next event loop pass, after the question's
                             // callback has returned.
                             if (answer == 0)
                                 QTimer::singleShot(0, this, [this, name] { importAndMergeBinder(name); });
                         });
}

// Runs the merge behind a wait panel. The panel is opened first and the merge call then runs to
// its end on this thread before the panel gets its final message.
void ZVNBinderProtectionWindows::importAndMergeBinder(const QString& name)
{
    if (!windows_.mainWindowWidget())
        return;
    if (mergeWaitPanel_)
        mergeWaitPanel_->deleteLater();
    mergeWaitPanel_ = new ZVNMergeBindersWaitPanelController(windows_.mainWindowWidget());
    mergeWaitPanel_->setAttribute(Qt::WA_DeleteOnClose);
    connect(mergeWaitPanel_, &ZVNMergeBindersWaitPanelController::restartRequested, this, [this] {
        if (hooks_.quitAndRelaunch)
            hooks_.quitAndRelaunch();
    });
    mergeWaitPanel_->setMessage(localizedMiscString(QStringLiteral("mergeBindersStartMessage")),
                                ZVNMergeBindersWaitPanelController::Working);
    mergeWaitPanel_->open();
    QString message;
    const auto outcome = ZVNDocumentsManager::sharedDocumentsManager().importAndMergeBinder(name, &message);
    // The panel deletes itself on closing and may be gone when the merge returns, in which case
    // there is nowhere to show the outcome.
    if (!mergeWaitPanel_)
        return;
    // The text comes from the manager. Any outcome other than Merged puts the panel in its failed
    // state.
    mergeWaitPanel_->setMessage(message, outcome == ZVNDocumentsManager::MergeOutcome::Merged
                                             ? ZVNMergeBindersWaitPanelController::Done
                                             : ZVNMergeBindersWaitPanelController::Failed);
}

// Opens the import sheet on the current database. The lock test comes first, so a database in use
// elsewhere brings up the alert in place of the sheet.
void ZVNBinderProtectionWindows::importBindersFromAnotherDatabase()
{
    if (!windows_.mainWindowWidget())
        return;
    if (hooks_.databaseUsedBySomebodyElse && hooks_.databaseUsedBySomebodyElse()) {
        windows_.showLockedDatabaseAlert(windows_.mainWindowWidget());
        return;
    }
    if (importSheet_)
        importSheet_->deleteLater();
    // The second path is where the hooks can set a different desktop folder; an empty value means
    // the system's own.
    importSheet_ = new ZVNImportBindersSheetController(
        currentDatabasePath(), hooks_.desktopPath.isEmpty() ? desktopPath() : hooks_.desktopPath,
        windows_.mainWindowWidget());
    importSheet_->setAttribute(Qt::WA_DeleteOnClose);
    connect(importSheet_, &ZVNImportBindersSheetController::quitRequested, this, [this] {
        if (hooks_.terminate)
            hooks_.terminate();
    });
    importSheet_->open();
}
