// The sheet that pairs own accounts with the accounts a bank names its own way: one row per own account,
// with a pop-up of its bank's identifiers, "select" (no choice yet) and "disable" (no bank connection for
// this account). OK warns first when an account is to be disabled ("351a/b") and then ends with 1; Cancel
// ends with 0. The state and the rules are ZVNAccountsMatching's; this only shows and forwards.
//
// raiseMatchAccountsSheet() is the main window's hand-off: it builds the rows from what a connection
// gathered, opens the sheet on the window when any remain, and on OK writes the choices into the binder.
#pragma once

#include "connection/ZVNAccountsMatching.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QDialogButtonBox;
class QMessageBox;
class QTableWidget;
class ZVNData;

class ZVNMatchAccountsSheetController : public QDialog
{
    Q_OBJECT

public:
    explicit ZVNMatchAccountsSheetController(QWidget* parent = nullptr);

    void setupWithInfos(const QList<QVariantMap>& infos);
    const QList<QVariantMap>& myAccountsDictionaries() const { return matching_.myAccountsDictionaries(); }
    const ZVNAccountsMatching& matching() const { return matching_; }
    QTableWidget* tableView() const { return table_; }
    // The pop-up of a row.
    QComboBox* menuOfRow(int row) const;
    // The OK action: warns about disabled accounts first.
    void ok();
    QMessageBox* disableWarning() const { return warning_; }

    // The hand-off: builds the rows (matching automatically or not) and, when any remain, opens the kept
    // sheet on `window`; on OK the binder takes the choices, the registry of own accounts learns them and
    // "ZVNAccountsBalancesShouldBeUpdatedNotification" is posted; then `applied` (when given) runs.
    // Answers the sheet, or null when nothing was to be matched.
    static ZVNMatchAccountsSheetController* raiseMatchAccountsSheet(QWidget* window, ZVNData& data,
                                                                    const QList<QVariantMap>& items,
                                                                    bool matchAutomatically,
                                                                    std::function<void()> applied = {});

private:
    void reloadTable();

    ZVNAccountsMatching matching_;
    QTableWidget* table_;
    QDialogButtonBox* buttons_;
    QMessageBox* warning_ = nullptr;
};
