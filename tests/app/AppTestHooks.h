// The hooks of an application without its services, for the tests that run the controller alone: a sound
// data tree, no statements to read or index, nothing saved beside the binder, no PDF bill taken in. The
// controller takes its hooks whole; a test changes the few it looks at.
#pragma once

#include "app/ZVNAppController.h"

#include <QStringList>

inline ZVNAppController::Hooks appTestInertHooks()
{
    ZVNAppController::Hooks hooks;
    hooks.databaseFolderProblems = [] { return QStringList(); };
    hooks.rebuildDatabaseFolders = [](const QStringList&, std::function<void()> done) {
        if (done)
            done();
    };
    hooks.shouldParseBankEntries = [] { return false; };
    hooks.reloadAllBankEntriesInThreadOnLaunch = [] {};
    hooks.shouldIndexAllBankEntries = [] { return false; };
    hooks.indexAllBankEntriesOnLaunch = [](std::function<void()> done) {
        if (done)
            done();
    };
    hooks.isIndexingBankEntries = [] { return false; };
    hooks.checkBankEntriesIndexForCurrentBinder = [] {};
    hooks.setAppControllerInRegistries = [](ZVNAppController*) {};
    hooks.resetSharedMyAccounts = [] {};
    hooks.saveSharedStores = [] {};
    hooks.importPDFAtPath = [](ZVNDocument&, const QString&) { return false; };
    return hooks;
}
