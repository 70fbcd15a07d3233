// Where the main window hands the commands of its other tabs: the statements' marks and exports go to the
// statements view, the e-documents' commands to the e-documents view, the menus' rebuilds to the
// application, the archives' export and graph to the archived list and its pane. Some go only while their
// tab is shown; the others wherever the command comes from. A pure table, any thread.
#pragma once

#include <QString>

namespace ZVNWindowForwarding {

enum class Target { None, Statements, EDocuments, Application, ArchivedList, ArchivesPane };

struct Route
{
    Target target = Target::None;
    bool passesSender = true; // false: the target is asked without the sender (or without any argument)
};

// The route of a command ("flagEntryYES:", "setupEDocumentsMenu", ...) with the tab shown ("currentPayments",
// "donePayments", "accountsAbstracts", "eDocuments", "empty"). A command outside the table, or whose
// condition fails, has no target: the window does nothing with it.
Route routeForCommand(const QString& action, const QString& selectedTab);

} // namespace ZVNWindowForwarding
