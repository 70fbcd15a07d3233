// The database's commands in the main window's File menu: back up the database (Shift: without its PDFs),
// restore it from a backup, import an edition-4 database, import edition-3 binder files; and what the
// documents manager's package operations show: the copying wait sheet, the move's progress window, the
// questions ("51", "62", "66") and the failure alerts ("550a", "67a", "551a"). Owned by the main window;
// main thread. The file dialogs are replaceable (tests answer them).
#pragma once

#include "database/ZVNDocumentsManager.h"

#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;
class ZVNCopyDatabaseSheet;
class ZVNImportZV4PanelController;
class ZVNSaveProgressWindowController;
class ZVNWindowController;

class ZVNDatabaseCommands : public QObject
{
    Q_OBJECT

public:
    ZVNDatabaseCommands(ZVNDocumentsManager& manager, QWidget* window);
    ~ZVNDatabaseCommands() override;

    // Adds the File menu's database items to the main window and keeps their commands with it.
    static ZVNDatabaseCommands* registerMenuItems(ZVNWindowController& controller);
    static ZVNDatabaseCommands* of(const QWidget* window);

    // Dialogs: an empty answer cancels.
    std::function<QString(const QString& proposedName)> chooseBackupPath;
    std::function<QString()> chooseRestorePath;
    std::function<QString()> chooseEdition4Package;
    std::function<QStringList()> chooseEdition3Files;
    // Whether somebody else uses the database (then the locked-database alert is shown instead).
    std::function<bool()> databaseUsedBySomebodyElse;

    void saveDatabase(bool withoutPDFs);
    void restoreDatabase();
    void importEdition4Database();
    void importEdition3Documents();

    ZVNCopyDatabaseSheet* copySheet() const { return copySheet_; }
    ZVNSaveProgressWindowController* progressWindow() const { return progressWindow_; }
    ZVNImportZV4PanelController* edition4Panel() const { return edition4Panel_; }
    QMessageBox* currentAlert() const { return alert_; }

private:
    void copySheetRequested(bool shown, ZVNDocumentsManager::PackageOperation operation);
    void operationFinished(ZVNDocumentsManager::PackageOperation operation, bool ok,
                           const QString& information);
    void askMoveReplacement(const QString& destination);
    void askEdition3Rename(const QString& from, const QString& to);
    void showAlert(const QString& message, const QString& information, const QStringList& buttons,
                   std::function<void(int)> done = {});

    ZVNDocumentsManager& manager_;
    QPointer<QWidget> window_;
    ZVNCopyDatabaseSheet* copySheet_ = nullptr;
    ZVNSaveProgressWindowController* progressWindow_ = nullptr;
    QPointer<ZVNImportZV4PanelController> edition4Panel_;
    QPointer<QMessageBox> alert_;
    QString backupDestination_; // where the running backup goes, as the copy names it
};
