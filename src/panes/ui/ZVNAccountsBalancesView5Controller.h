// The balances list of the current payments' left pane: a header with its title and the toggle, one row
// per listed account (name, "CHF 1'234.50", the date of the balance) with a refresh arrow, and a spinner
// over the rows while the shared statements are read again. The rows are rebuilt from a snapshot of the
// binder taken on the main thread; the arrow hands the account's name to the refresh handler (the main
// window's balance fetch for that account). Main thread.
#pragma once

#include "panes/ZVNAccountsBalances.h"

#include <QWidget>
#include <functional>

class QLabel;
class QProgressBar;
class QTableWidget;
class QToolButton;
class ZVNData;

class ZVNAccountsBalancesView5Controller : public QWidget
{
    Q_OBJECT

public:
    using DataProvider = std::function<ZVNData*()>;
    explicit ZVNAccountsBalancesView5Controller(DataProvider data, QWidget* parent = nullptr);
    ~ZVNAccountsBalancesView5Controller() override;

    // Where balances come from (default: the shared statement store) and what a refresh arrow does.
    void setBalanceSourceFactory(std::function<ZVNAccountsBalances::BalanceSource(const ZVNData&)> factory);
    void setRefreshHandler(std::function<void(const QString& accountName)> handler);

    // Rebuilds the rows from the binder now.
    void setupDatasource();
    const QList<QVariantMap>& zvn5AccountsInfos() const { return infos_; }
    QTableWidget& accountsTableView() const { return *table_; }
    QToolButton& toggleButton() const { return *toggle_; }
    bool isSpinnerShown() const;
    // The refresh arrow of a row, null outside the rows.
    QToolButton* refreshButtonOfRow(int row) const;
    int wantedHeight() const;
    // Folded, the pane is its header alone: the list (or its empty note) is hidden rather than squeezed
    // into the few points left under the header.
    void setListShown(bool shown);
    bool isListShown() const { return listShown_; }

    void displaySpinner();
    void hideSpinner();

signals:
    void toggleClicked();

private:
    void updateBalanceOfRow(int row);

    DataProvider data_;
    std::function<ZVNAccountsBalances::BalanceSource(const ZVNData&)> sourceFactory_;
    std::function<void(const QString&)> refresh_;
    QList<QVariantMap> infos_;
    QLabel* title_ = nullptr;
    QToolButton* toggle_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* empty_ = nullptr;
    QProgressBar* spinner_ = nullptr;
    bool rebuildQueued_ = false;
    bool listShown_ = true;
};
