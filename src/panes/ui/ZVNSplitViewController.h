// The left pane of the current payments: the beneficiaries outline above, the collapsible balances list
// below. The toggle expands the list to the height its rows want (at most a third of the pane) or folds
// it to its header; whether it is expanded is kept in the preferences and applied again when the window
// changes size. Main thread.
#pragma once

#include <QSplitter>
#include <functional>

class ZVNAccountsBalancesView5Controller;

class ZVNSplitViewController : public QSplitter
{
    Q_OBJECT

public:
    // `expanded` reads and `setExpanded` stores the preference.
    ZVNSplitViewController(QWidget* outline, ZVNAccountsBalancesView5Controller* balances,
                           std::function<bool()> expanded, std::function<void(bool)> setExpanded,
                           QWidget* parent = nullptr);

    ZVNAccountsBalancesView5Controller& accountsBalancesViewController() const { return *balances_; }
    bool isExpanded() const;
    void toggle();
    void expandForced();
    void collapseForced();
    // Expands or collapses as the preference says.
    void dealExpansion();
    // Rebuilds the list and applies the preference.
    void setupDatasource();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ZVNAccountsBalancesView5Controller* balances_;
    std::function<bool()> expanded_;
    std::function<void(bool)> setExpanded_;
};
