// The windows of binder protection, merging and importing, and the commands the menus call: the password
// prompt after every opening of a protected binder (the window shows only its empty tab until a right
// password), the protection sheet, the merge of another binder with its confirmation and wait panel, and
// the import of binders from another database package. Owned beside the application's windows; main
// thread.
#pragma once

#include "database/ZVNPasswordBackoff.h"

#include <QObject>
#include <QPointer>
#include <functional>

class ZVNAppWindows;
class ZVNDocument;
class ZVNImportBindersSheetController;
class ZVNMergeBindersWaitPanelController;
class ZVNPasswordSheetController;
class ZVNProtectDocumentSheetController;
class ZVNWindowController;

class ZVNBinderProtectionWindows : public QObject
{
    Q_OBJECT

public:
    struct Hooks
    {
        std::function<void()> terminate;       // the prompt's Quit, the import's done
        std::function<void()> quitAndRelaunch; // the merge's Restart
        // Whether somebody else uses the database (the import is refused then, with the locked alert).
        std::function<bool()> databaseUsedBySomebodyElse;
        QString desktopPath; // where the import's error file goes
    };
    // Also the command of the windows' import item, for as long as this lives.
    ZVNBinderProtectionWindows(ZVNAppWindows& windows, Hooks hooks, QObject* parent = nullptr);
    ~ZVNBinderProtectionWindows() override;

    // --- Commands of the menus ---------------------------------------------------------------------------
    // "Protect Binder…": the protection sheet on the binder shown; OK stores its users and saves it.
    void protectDocument();
    // An item of the merge submenu (a binder name): asks, then merges.
    void mergeBinder(const QString& name);
    // The merge after the confirmation: the wait panel, the merge, its outcome in the panel.
    void importAndMergeBinder(const QString& name);
    // "Import Binders from Another Database…": the import sheet.
    void importBindersFromAnotherDatabase();

    // The protection check of the binder shown (after each opening).
    void checkProtection(ZVNDocument* document);

    ZVNPasswordSheetController* passwordSheet() const;
    ZVNProtectDocumentSheetController* protectionSheet() const;
    ZVNMergeBindersWaitPanelController* mergeWaitPanel() const;
    ZVNImportBindersSheetController* importSheet() const;
    ZVNPasswordBackoff& backoff() { return backoff_; }

private:
    ZVNWindowController* windowController() const;

    ZVNAppWindows& windows_;
    Hooks hooks_;
    ZVNPasswordBackoff backoff_;
    QPointer<ZVNPasswordSheetController> passwordSheet_;
    QPointer<ZVNProtectDocumentSheetController> protectionSheet_;
    QPointer<ZVNMergeBindersWaitPanelController> mergeWaitPanel_;
    QPointer<ZVNImportBindersSheetController> importSheet_;
};
