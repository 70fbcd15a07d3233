// The statements tab's left side: the drawn summaries of the own accounts, per bank, in place of the plain
// account list. A click (or the arrow keys and Enter) chooses the account whose statements are listed, the
// check box every account, an arrow fetches the account's balance; when the tab's account is set otherwise
// (a binder opened, its remembered choice) the summaries follow. The plain list stays inside, hidden: the
// statements view keeps choosing through it.
#pragma once

class QWidget;
class ZVNMyAccountsAbstractsView;
class ZVNWindowController;

namespace ZVNStatementsSummaries {

// The pane for the statements tab, owning the statements view's own pane (drawer()).
QWidget* makeDrawer(ZVNWindowController& controller, ZVNMyAccountsAbstractsView& statements);

} // namespace ZVNStatementsSummaries
