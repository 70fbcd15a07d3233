#include "app/ui/ZVNAppMenuItems.h"

#include "app/ui/ZVNAppWindows.h"
#include "connection/ZVNBankConnectionLog.h"
#include "connection/ui/ZVNLogWindow.h"
#include "database/ZVNBinderLists.h"
#include "database/ZVNDocumentsManager.h"
#include "foundation/Localization.h"
#include "mainwindow/ZVNMenuRegistry.h"
#include "mainwindow/ui/ZVNMainMenuBar.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <memory>

namespace ZVNAppMenuItems {

void install(ZVNAppWindows& windows, QMainWindow& window)
{
    auto* bar = window.findChild<ZVNMainMenuBar*>(QStringLiteral("mainMenuBar"));
    if (!bar)
        return;
    ZVNMenuRegistry& registry = bar->registry();
    ZVNDocumentsManager& manager = ZVNDocumentsManager::sharedDocumentsManager();

    ZVNMenuRegistry::Item log;
    log.menu = ZVNMenuRegistry::viewMenu;
    log.action = QStringLiteral("showLog:");
    log.title = localizedMiscString(QStringLiteral("menuShowBankLog"));
    log.group = 3;
    log.enabledWhen = [] { return ZVNBankConnectionLog::installed() != nullptr; };
    QPointer<QMainWindow> guard(&window);
    log.handler = [guard] {
        if (guard)
            showBankLogWindow(guard);
    };
    registry.registerItem(std::move(log));

    ZVNMenuRegistry::Item importing;
    importing.menu = ZVNMenuRegistry::bindersMenu;
    importing.action = QStringLiteral("importBinder:");
    importing.title = localizedMiscString(QStringLiteral("menuImportBinders"));
    importing.group = 10;
    importing.enabledWhen = [&windows, &manager] {
        return bool(windows.importBindersFromAnotherDatabase) && !manager.documentIsOpening();
    };
    importing.handler = [&windows] {
        if (windows.importBindersFromAnotherDatabase)
            windows.importBindersFromAnotherDatabase();
    };
    registry.registerItem(std::move(importing));

    // Shift shows the merge item; its submenu lists the binders the one shown can take in.
    ZVNMenuRegistry::Item merge;
    merge.menu = ZVNMenuRegistry::bindersMenu;
    merge.action = QStringLiteral("mergeBinder:");
    merge.title = localizedMiscString(QStringLiteral("mergeBindersMenuTitle"));
    merge.group = 20;
    merge.shownWhile = ZVNMenuRegistry::Held::Shift;
    // The binder list is read only while the item shows.
    auto shown = std::make_shared<QPointer<QAction>>();
    merge.enabledWhen = [&manager, shown] {
        return *shown && (*shown)->isVisible() && !manager.documentIsOpening() &&
               manager.validateMenuItem(QStringLiteral("mergeBinder:"), true) &&
               !manager.binderMenus().mergeSubmenu.isEmpty();
    };
    QAction* mergeAction = registry.registerItem(std::move(merge));
    *shown = mergeAction;
    auto* binders = new QMenu(mergeAction->text(), &window);
    binders->setObjectName(QStringLiteral("mergeBinderMenu"));
    mergeAction->setMenu(binders);
    QObject::connect(binders, &QMenu::aboutToShow, binders, [binders, &manager] {
        binders->clear();
        for (const QString& name : manager.binderMenus().mergeSubmenu)
            QObject::connect(binders->addAction(name), &QAction::triggered, binders,
                             [&manager, name] { manager.mergeBinder(name); });
    });
    bar->revalidate();
}

QMenu* mergeBinderMenu(const QMainWindow& window)
{
    return window.findChild<QMenu*>(QStringLiteral("mergeBinderMenu"));
}

} // namespace ZVNAppMenuItems
