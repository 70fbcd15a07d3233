/*
 * Runs the File menu's database commands and shows what the documents manager asks and reports
 * while it works. A command obtains a path and hands it to the manager; progress, questions and
 * the outcome come back as signals connected in the constructor. Moving and defining use the
 * progress window, other operations the copy sheet, except that an edition-4 import with its panel
 * open reports there. Alerts do not block, so whatever follows an answer happens in the alert's
 * callback. backupDestination_ carries the path from the start of a backup to its end.
 */
#include "app/ui/ZVNDatabaseCommands.h"

#include "app/ui/ZVNCopyDatabaseSheet.h"
#include "app/ui/ZVNImportZV4PanelController.h"
#include "database/ZVNDocumentsManagerAlerts.h"
#include "database/ZVNLock.h"
#include "database/ui/ZVNDocumentsManagerAlert.h"
#include "database/ui/ZVNSaveProgressWindowController.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"
#include "mainwindow/ZVNMenuRegistry.h"
#include "mainwindow/ui/ZVNMainMenuBar.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <utility>

namespace {

const char* databaseCommandsProperty = "zvnDatabaseCommands";

} // namespace

ZVNDatabaseCommands::ZVNDatabaseCommands(ZVNDocumentsManager& manager, QWidget* window)
    : QObject(window), manager_(manager), window_(window)
{
    // of reads this property back to find the commands of a window. The pointer lasts as long as
    // the window does, since the window is also the parent of this object.
    if (window)
        window->setProperty(databaseCommandsProperty, QVariant::fromValue<QObject*>(this));
    copySheet_ = new ZVNCopyDatabaseSheet(window);
    progressWindow_ = new ZVNSaveProgressWindowController(window);
    connect(progressWindow_, &ZVNSaveProgressWindowController::cancelRequested, this,
            [this] { manager_.cancelPackageCopy(); });
    // The path questions are assignable functions, so a caller can put another source in place of
    // the dialogs. An empty result means cancelled, and the commands then do nothing.
    chooseBackupPath = [this](const QString& proposed) {
        return QFileDialog::getSaveFileName(window_, localizedMiscString(QStringLiteral("menuSaveDatabase")),
                                            QDir(desktopPath()).filePath(proposed),
                                            QStringLiteral("Zolvan+ (*.%1)").arg(databasePackageExtension()));
    };
    chooseRestorePath = [this] {
        return QFileDialog::getExistingDirectory(
            window_, localizedMiscString(QStringLiteral("menuRestoreDatabase")), desktopPath());
    };
    chooseEdition4Package = [this] {
        return QFileDialog::getExistingDirectory(
            window_, localizedMiscString(QStringLiteral("menuImportZV4Database")), applicationSupportPath());
    };
    chooseEdition3Files = [this] {
        return QFileDialog::getOpenFileNames(window_,
                                             localizedMiscString(QStringLiteral("menuImportZV3Documents")),
                                             QDir::homePath(), QStringLiteral("Zolvan (*.ZVda)"));
    };
    databaseUsedBySomebodyElse = [] { return ZVNLock::locks()->isDatabaseUsedBySomebodyElse(); };
    connect(&manager_, &ZVNDocumentsManager::packageCopySheetRequested, this,
            &ZVNDatabaseCommands::copySheetRequested);
    connect(&manager_, &ZVNDocumentsManager::packageCopyProgress, this, [this](qint64 done, qint64 total) {
        // The total is set again with each report, because the progress window is opened with 0
        // before the size is known here.
        progressWindow_->initProgress(double(total));
        progressWindow_->setCount(double(done));
    });
    connect(&manager_, &ZVNDocumentsManager::packageOperationFinished, this,
            &ZVNDatabaseCommands::operationFinished);
    connect(&manager_, &ZVNDocumentsManager::moveConfirmationRequested, this,
            &ZVNDatabaseCommands::askMoveReplacement);
    connect(&manager_, &ZVNDocumentsManager::zv3ImportConfirmationRequested, this,
            &ZVNDatabaseCommands::askEdition3Rename);
}

ZVNDatabaseCommands::~ZVNDatabaseCommands() = default;

ZVNDatabaseCommands* ZVNDatabaseCommands::of(const QWidget* window)
{
    return window ? qobject_cast<ZVNDatabaseCommands*>(
                        window->property(databaseCommandsProperty).value<QObject*>())
                  : nullptr;
}

ZVNDatabaseCommands* ZVNDatabaseCommands::registerMenuItems(ZVNWindowController& controller)
{
    ZVNMainMenuBar* bar = ZVNMainMenuBar::of(controller);
    auto* commands =
        new ZVNDatabaseCommands(ZVNDocumentsManager::sharedDocumentsManager(), &controller.window());
    // Without a menu bar the commands are still returned, since they also answer the manager's
    // signals with sheets and alerts.
    if (!bar)
        return commands;
    const auto add = [bar](const char* action, const char* titleKey, int group, std::function<void()> handler,
                           ZVNMenuRegistry::Alternate alternate = {}) {
        ZVNMenuRegistry::Item item;
        item.menu = ZVNMenuRegistry::fileMenu;
        item.action = QString::fromLatin1(action);
        item.title = localizedMiscString(QString::fromLatin1(titleKey));
        item.group = group;
        item.handler = std::move(handler);
        // Asks the manager whenever the registry evaluates the item, so the items are disabled
        // during a save and come back after it.
        item.enabledWhen = [] {
            return !ZVNDocumentsManager::sharedDocumentsManager().databaseIsBeingSaved();
        };
        item.alternate = std::move(alternate);
        bar->registry().registerItem(std::move(item));
    };
    // Backup and restore share group 60, the two imports group 61. The handlers keep a bare
    // pointer to commands, so they must not run once the window that owns it is gone.
    add("saveDatabase:", "menuSaveDatabase", 60, [commands] { commands->saveDatabase(false); },
        {QStringLiteral("saveDatabaseWithoutPDFs:"),
         localizedMiscString(QStringLiteral("menuSaveDatabaseWithoutPDFs")),
         [commands] { commands->saveDatabase(true); }});
    add("restoreDatabase:", "menuRestoreDatabase", 60, [commands] { commands->restoreDatabase(); });
    add("importZV4Document:", "menuImportZV4Database", 61,
        [commands] { commands->importEdition4Database(); });
    add("importZV3Document:", "menuImportZV3Documents", 61,
        [commands] { commands->importEdition3Documents(); });
    return commands;
}

// --- Commands ------------------------------------------------------------------------------------------

void ZVNDatabaseCommands::saveDatabase(bool withoutPDFs)
{
    const QString proposed = ZVNDocumentsManager::defaultDatabaseNameDateStamped();
    const QString chosen = chooseBackupPath(proposed);
    if (chosen.isEmpty())
        return;
    // Remembered before the start, so that an end reported while saveDatabaseTo is still running
    // already finds the path. If the manager refuses, the path is dropped, or the end of a later
    // backup could name it.
    backupDestination_ = ZVNDocumentsManager::backupPathForChosenPath(chosen);
    if (!manager_.saveDatabaseTo(chosen, withoutPDFs))
        backupDestination_.clear();
}

void ZVNDatabaseCommands::restoreDatabase()
{
    if (databaseUsedBySomebodyElse()) {
        alert_ = ZVNDocumentsManagerAlert::show(ZVNDocumentsManagerAlerts::lockedDatabase(), window_);
        return;
    }
    showAlert(localizedAlertString(QStringLiteral("51a")), localizedAlertString(QStringLiteral("51b")),
              {localizedAlertString(QStringLiteral("51c")), localizedAlertString(QStringLiteral("51d"))},
              [this](int button) {
                  if (button != 0)
                      return;
                  // The chooser comes half a second after the answer rather than inside the
                  // alert's finished signal. With this as context, the timer is dropped if the
                  // commands are deleted first.
                  QTimer::singleShot(500, this, [this] {
                      const QString chosen = chooseRestorePath();
                      if (!chosen.isEmpty())
                          manager_.restoreDatabaseAtURL(chosen);
                  });
              });
}

void ZVNDatabaseCommands::importEdition4Database()
{
    const QString chosen = chooseEdition4Package();
    if (chosen.isEmpty())
        return;
    // No import starts here. While edition4Panel_ is set, copySheetRequested shows no copy sheet
    // for an edition-4 import, and operationFinished gives the outcome to the panel instead of an
    // alert.
    edition4Panel_ = new ZVNImportZV4PanelController(chosen, window_);
    edition4Panel_->setAttribute(Qt::WA_DeleteOnClose);
    edition4Panel_->setOffersEmptyDatabase(false);
    edition4Panel_->setWindowModality(Qt::WindowModal);
    edition4Panel_->open();
}

void ZVNDatabaseCommands::importEdition3Documents()
{
    const QStringList files = chooseEdition3Files();
    if (files.isEmpty())
        return;
    manager_.importZV3Documents(files);
}

// --- What the operations show ----------------------------------------------------------------------------

void ZVNDatabaseCommands::copySheetRequested(bool shown, ZVNDocumentsManager::PackageOperation operation)
{
    using Operation = ZVNDocumentsManager::PackageOperation;
    const bool moving = operation == Operation::Move || operation == Operation::Define;
    // Both displays are closed whatever the operation was, so hiding does not depend on which of
    // them was shown.
    if (!shown) {
        copySheet_->dismissCopyDatabaseSheet();
        progressWindow_->closeWindow();
        return;
    }
    if (moving) {
        progressWindow_->initProgress(0);
        progressWindow_->openWindow();
    } else if (operation != Operation::ImportEdition4 || !edition4Panel_) {
        copySheet_->raiseCopyDatabaseSheet();
    }
}

void ZVNDatabaseCommands::operationFinished(ZVNDocumentsManager::PackageOperation operation, bool ok,
                                            const QString& information)
{
    using Operation = ZVNDocumentsManager::PackageOperation;
    if (operation == Operation::ImportEdition4 && edition4Panel_) {
        // The panel is told of success and failure alike, so neither the status line nor an alert
        // follows.
        edition4Panel_->importEnded(ok, information);
        return;
    }
    // Takes the path and clears it in one step, so it serves one backup only. The end of any other
    // operation leaves it in place for a backup still to finish.
    const QString backupDestination =
        operation == Operation::Backup ? std::exchange(backupDestination_, QString()) : QString();
    // Only a backup leaves a path here, so other successful operations go on to the next test and
    // end there silently. The message stays for 30000 ms, half a minute.
    if (ok && !backupDestination.isEmpty()) {
        // The copy ends in the background: the window's status line says where it went.
        if (auto* main = qobject_cast<QMainWindow*>(window_.data()))
            main->statusBar()->showMessage(
                localizedMiscString(QStringLiteral("databaseBackedUpNotification")).arg(backupDestination),
                30000);
        return;
    }
    // A failure told already (the binder shown could not be saved, said by the binder) brings no second
    // alert.
    if (ok || information.isEmpty())
        return;
    QApplication::beep();
    const bool moving = operation == Operation::Move || operation == Operation::Define;
    // A failed Define gives 67a, a failed edition-4 import without its panel 551a, and a failed
    // Backup or Restore 550a.
    const QString message =
        moving ? QStringLiteral("67a")
               : (operation == Operation::ImportEdition4 ? QStringLiteral("551a") : QStringLiteral("550a"));
    showAlert(localizedAlertString(message), information, {});
}

void ZVNDatabaseCommands::askMoveReplacement(const QString& destination)
{
    showAlert(localizedAlertString(QStringLiteral("66a")), localizedAlertString(QStringLiteral("66b")),
              {localizedAlertString(QStringLiteral("66c")), localizedAlertString(QStringLiteral("66d"))},
              [this, destination](int button) {
                  if (button == 1)
                      manager_.moveDatabaseToLocation(destination, true);
              });
}

void ZVNDatabaseCommands::askEdition3Rename(const QString& from, const QString& to)
{
    // Both names go into one arg call, which fills the two places together; with chained calls, a
    // document name containing %2 would itself be replaced.
    const QString information =
        localizedAlertString(QStringLiteral("62b"))
            .arg(ZVNDocumentsManager::documentsNameWithoutExtension(QFileInfo(from).fileName()),
                 ZVNDocumentsManager::documentsNameWithoutExtension(QFileInfo(to).fileName()));
    // from and to are references that may be gone when the timer fires, so the callbacks keep
    // copies of them.
    QTimer::singleShot(500, this, [this, from, to, information] {
        showAlert(localizedAlertString(QStringLiteral("62a")), information,
                  {localizedAlertString(QStringLiteral("62c")), localizedAlertString(QStringLiteral("62d"))},
                  [this, from, to](int button) {
                      // Only the first button copies, and a failed copy stops here. After a good
                      // one the menus are refreshed before the new document is made the current
                      // one.
                      if (button != 0 || !manager_.copyZV3FileFromTo(from, to))
                          return;
                      manager_.refreshDocumentsMenus();
                      manager_.defineDocumentNamedAsCurrent(QFileInfo(to).fileName());
                  });
    });
}

void ZVNDatabaseCommands::showAlert(const QString& message, const QString& information,
                                    const QStringList& buttons, std::function<void(int)> done)
{
    auto* box = new QMessageBox(QMessageBox::Warning, message, message, QMessageBox::NoButton, window_);
    box->setObjectName(QStringLiteral("databaseCommandsAlert"));
    box->setInformativeText(information);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    QList<QAbstractButton*> added;
    // added keeps the buttons in the order of the titles, because done receives a position in it.
    // An empty list of titles gives a single OK.
    for (const QString& title : buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : buttons)
        added << box->addButton(title, added.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
    // The signal's own number is not used, as for buttons added by title it is no index. Pressing
    // the second of two buttons gives 1, and a button not in the list gives -1, so callbacks
    // compare with the exact index they act on.
    connect(box, &QMessageBox::finished, this, [box, added, done] {
        if (done)
            done(int(added.indexOf(box->clickedButton())));
    });
    alert_ = box;
    box->open();
}
