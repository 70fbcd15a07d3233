// Which menu items are enabled, decided in one table over a snapshot of the window's state: the commands of
// the application (preferences, help, binders, database) and those of the main window (payments, orders,
// statements, e-documents). The menu registry runs it whenever a menu opens and whenever the tab, the
// selection, the key window or the window's enabled state changes, so key chords follow the same answers.
// Pure functions, main thread or any.
#pragma once

#include <QString>
#include <functional>

namespace ZVNMenuValidation {

// The window as the items see it.
struct State
{
    bool mainWindowIsKey = true; // no other window of ours (preferences, a side window) is active
    bool windowIsEnabled = true; // false while a slip form's correction sheet holds the window
    bool binderShown = false;    // the window shows a binder
    bool binderLocked = false;   // a protected binder not unlocked yet: its payments stay out of reach
    QString selectedTab;      // "currentPayments", "donePayments", "accountsAbstracts", "eDocuments", "empty"
    int selectedPayments = 0; // selected payments of the list shown
    bool archivesPaneRowSelected = false;
    bool toolbarVisible = true;
    bool onlyOnePdfBillSelected = false;
    bool pdfBillsSelected = false;
    bool oneAccountWantsDownloads = false;
    int beneficiariesPaneSelectedRows = 0; // rows selected in the beneficiaries pane of the current payments
    int beneficiaryGroups = 0;             // groups of the binder shown
    int archiveType = 0;                   // the archives pane's type: 0 all, 1 beneficiaries, 2 orders, ...
    bool archivesPaneHasFocus = false;     // the archives pane's list holds the keyboard focus
    int selectedEDocuments = 0;            // rows selected in the e-documents tab's list
};

// The tags of items that act on the selected payments: the toolbar's menu forms, and the items of the
// current and archived payments' menus standing for the same command.
enum Tag { toolbarMenuFormTag = 777, currentPaymentsMenuTag = 502, archivesMenuTag = 605 };
// The items of the beneficiaries manager's context menu.
enum BeneficiariesManagerTag { beneficiariesManagerMergeTag = 111, beneficiariesManagerDeleteTag = 112 };

// The infos sheet of the archives menu: a menu holds each command once, so the archives' item carries a
// command of its own and is validated as the infos sheet's item of tag 605.
inline constexpr char raiseInfosSheetInArchives[] = "raiseInfosSheetInArchives:";

struct Answer
{
    bool enabled = true;
    QString titleKey; // a "LocalizedMiscs" key to title the item with; empty keeps its title
};

// The item's command ("saveDatabase:", "raiseInfosSheet:", ...) and tag. `ownAnswer` is what the command's
// owner (the list shown, the e-documents view, a subsystem) says of it when the table leaves it the last
// word; none counts as yes.
Answer validateMenuItem(const QString& action, int tag, const State& state,
                        const std::function<bool()>& ownAnswer = {});

// What the archived payments' list says of a command of its own (its contextual menu, the archives' menu
// items, the toolbar's menu forms) over its selection, the archives pane and the tab shown: the last word
// that validateMenuItem leaves to the list. Commands it does not know are never enabled.
bool validateArchivedPaymentsListItem(const QString& action, const State& state);

// The application's commands (the binder, the database, help, side windows): their items stay with their
// own answer wherever they are copied, while the window's commands take the answer of the list they act on.
bool isApplicationCommand(const QString& action);

// An item of a payments list's contextual menu, most of them copies of the menu bar's: the table decides
// over the list's state, and where it leaves the last word, a window's command needs the list's answer
// (`listAnswer` of the command) and the menu bar's item (as validated just before) to agree; an
// application's command only the menu bar's item.
Answer validateContextualMenuItem(const QString& action, int tag, const State& state,
                                  const std::function<bool(const QString&)>& listAnswer,
                                  bool menuBarItemEnabled = true);

// The beneficiaries manager's own items (its context menu), by tag, over the rows selected in its table: a
// merge needs two beneficiaries, a deletion one.
bool validateBeneficiariesManagerItem(int tag, int selectedRows);

// Commands that never read nor change the payments of the binder shown: they stay available while a
// protected binder is locked. Every other command waits for the unlock.
bool isAvailableWhileBinderIsLocked(const QString& action);

} // namespace ZVNMenuValidation
