// The payments lists of the current and archived tabs, made by one function so the window does not depend
// on which view shows them: a PaymentsTableView over its PaymentsTableModel, filled from the window's
// binder, both tables sorting by one shared descriptor, their layouts kept in the application preferences.
// Pressing Delete in the current payments removes the selected payments through the binder (one undo step);
// copy, cut, paste, duplicate, undo and redo work on the key chords of the desktop while the list has the
// focus.
#pragma once

#include <QStringList>
#include <functional>

class QWidget;
class ZVNViewController;
class ZVNWindowController;

enum class ZVNPaymentsListKind { Current, Archived };

// The list view of a payments tab, a child of `parent` (the view owns its model). The one place the window
// makes its payments lists.
QWidget* makePaymentsListView(ZVNPaymentsListKind kind, ZVNWindowController& controller, QWidget* parent);

// The controller of a list made above (the slip data source of its rows; a ZVNCurrentPVC for the current
// payments); null for any other widget.
ZVNViewController* paymentsListController(QWidget* listView);

// Payment lists (".csv") dropped on the window come in as beneficiaries through this, each file's result
// told in its own alert; false with the reasons when a file was refused. The current list and the
// beneficiaries pane take them alike.
std::function<bool(const QStringList& paths, QString* reason)>
paymentsListsImporter(ZVNWindowController& controller);
