// The application started whole, for the tests of what it installs: its objects made and installed in the
// order of its run (main, then ApplicationShell::run), quit as the menu quits, and the database and the
// preferences removed between runs so that each run starts as a first start.
#pragma once

#include "app/ApplicationShell.h"
#include "app/ZVNAppController.h"
#include "app/ZVNAppServices.h"
#include "app/ui/ZVNAppWindows.h"
#include "app/ui/ZVNBinderManagementWindows.h"
#include "database/ZVNDocumentsManager.h"
#include "foundation/DataTreePaths.h"
#include "foundation/PathUtilities.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

inline void appRunRemoveEverything()
{
    ZVNDocumentsManager::sharedDocumentsManager().closeAllDocuments();
    QDir(defaultDatabasePath()).removeRecursively();
    QFile::remove(ZVNAppsPreferences::sharedAppsPreferences().preferencesFilePath());
}

struct AppRun
{
    static bool configure()
    {
        ApplicationShell::configure(*qobject_cast<QApplication*>(QCoreApplication::instance()));
        ZVNAppController::initializeClass();
        return true;
    }
    // As the Quit command: false when the application refuses to end.
    bool quit()
    {
        if (controller.applicationShouldTerminate() == ZVNAppController::TerminateReply::Cancel)
            return false;
        controller.applicationWillTerminate();
        return true;
    }
    // Starts as the application starts and creates the first binder in the welcome window as the user
    // does (a name, then the button): the binder opened, or null when none opened.
    ZVNDocument* startWithFirstBinder(const QString& name)
    {
        QSignalSpy opened(&controller, &ZVNAppController::binderOpened);
        controller.applicationDidFinishLaunching();
        ZVNFirstBinderWindow* first = windows.firstBinderWindow();
        if (!first)
            return nullptr;
        first->nameField()->setText(name);
        QTest::mouseClick(first->createButton(), Qt::LeftButton);
        if (!QTest::qWaitFor([&opened] { return opened.size() == 1; }, 5000))
            return nullptr;
        return controller.currentDocument();
    }
    ZVNWindowController* windowController() const
    {
        auto* window = qobject_cast<ZVNWindow*>(windows.mainWindowWidget());
        return window ? window->controller() : nullptr;
    }

    bool configured = configure();
    ZVNAppController controller;
    ZVNAppServices services{controller};
    ZVNAppWindows windows{&ApplicationShell::createMainWindow};
    bool windowsSet = (controller.setWindows(&windows), true);
};
