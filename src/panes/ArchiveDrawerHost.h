// What the archives pane asks of the main window: the binder, the interface state's archive type and year,
// the archived payments list, the slip container's graph, the application's order numbering and the
// preferences of the orders list. The window implements it and hands it to ArchiveDrawerController; tests
// give a fake.
#pragma once

#include <QList>
#include <QString>
#include <memory>

class Payment;
class ZVNData;

class ArchiveDrawerHost
{
public:
    virtual ~ArchiveDrawerHost() = default;
    // The binder shown; null for none.
    virtual ZVNData* zvnData() const = 0;
    // The interface state: the archive type it shows (0 all payments, 1 beneficiaries, 2 orders, 3 groups,
    // 4 own accounts) and the chosen year ("all" or a year).
    virtual int selectedArchiveType() const = 0;
    virtual QString selectedYear() const = 0;
    // A list's selection changed: the interface state stores the type and the archived list redisplays.
    virtual void archiveTypeSelected(int type) = 0;
    // An own account was chosen in the pane ("all" for none).
    virtual void myAccountSelected(const QString& account) = 0;
    // The archived list shows all payments of the chosen year, quarter and currency.
    virtual void displayAllPaymentsInChosenYearCurrencyAndQuarter() = 0;
    virtual void deselectArchivedPayments() = 0;
    // The archived payments selected, and one of them selected alone again once its order is shown.
    virtual QList<std::shared_ptr<Payment>> selectedArchivedPayments() const = 0;
    virtual void selectArchivedPayment(const std::shared_ptr<Payment>& payment) = 0;
    // The slip container shows this graph slip when no single archived payment is selected.
    virtual void displayTheGoodGraph(const QString& graphSlipName) = 0;
    // The binder remembers the graph wanted.
    virtual void setTagForWantedGraph(int tag) = 0;
    // The archives tab shows an order: the interface state takes its account, year and quarter, the tab
    // "donePayments" and the orders type, then updates and redisplays.
    virtual void showArchivesFor(const QString& account, const QString& year, const QString& quarter) = 0;
    // The highest order number of the application (0 for none) and the orders list's preferences.
    virtual qint64 highestOrderNumber() const = 0;
    virtual bool wantsOrderNumbersShownInDrawer() const = 0;
    virtual bool wantsInvertedSortForOrdersList() const = 0;
    virtual void beep() = 0;
    // The refresh arrow of an own account in the pane: its balance is fetched from the bank. Nothing where
    // the window offers no bank connection.
    virtual void updateBalanceOfAccount(const QString& accountName) { (void)accountName; }
};
