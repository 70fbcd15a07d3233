// The application's bank connections: what every connection sheet is given (the remembered logins,
// downloaded statements read on a worker into the statement store, the binder's name), the balances sheet
// the main window raises for one own account, and the export sheet's road to the bank.
//
// The balances sheet (ZVNGetAccountBalanceSheetController2) is made for each request, window-modal on the
// main window, with a connection sheet and an orders list of its own. When it ends, the binder is saved,
// the window comes to the front, the balances are announced and the bank's accounts the connection named
// are handed to the account matching (automatic first). An account whose bank has no connector in this
// edition is refused with an alert naming the bank; the sheet is not shown then.
//
// Main thread.
#pragma once

#include <QObject>
#include <QPointer>
#include <memory>

class ZVNConnectionSheet;
class ZVNConnectorDelegatesManager;
class ZVNDocument;
class ZVNOrdersDatasourceController;
class ZVNPasswordManager;
class ZVNWindowController;

namespace ZVNConnectionServices {

// Installs the services of the running application for every connection sheet made afterwards; the
// password manager is the application controller's when none is given.
void install(std::shared_ptr<ZVNPasswordManager> passwords = nullptr);
// The window's balance fetcher (its balances pane's refresh arrow) and the export sheet's sending.
void registerWithWindow(ZVNWindowController& controller);

} // namespace ZVNConnectionServices

class ZVNGetAccountBalanceSheetController2 : public QObject
{
    Q_OBJECT

public:
    explicit ZVNGetAccountBalanceSheetController2(ZVNWindowController& window);
    ~ZVNGetAccountBalanceSheetController2() override;

    // The balances sheet of the window while one is shown, else null.
    static ZVNGetAccountBalanceSheetController2* shownOn(const ZVNWindowController& window);

    ZVNConnectorDelegatesManager& connectorDelegatesManager() const { return *manager_; }
    ZVNOrdersDatasourceController& ordersDatasourceController() const { return *orders_; }
    ZVNConnectionSheet* sheet() const;
    void resetOrdersDatasourceController();

    // Sets the connection up for the account and shows the sheet at its login pane; false (an alert on
    // the window, nothing shown) when the account's bank has no connector here.
    bool raiseForAccountName(const QString& accountName);

signals:
    void finished(int code);

private:
    void sheetEnded(int code);

    ZVNWindowController& window_;
    QPointer<ZVNDocument> document_;
    std::unique_ptr<ZVNOrdersDatasourceController> orders_;
    std::unique_ptr<ZVNConnectorDelegatesManager> manager_;
    QPointer<ZVNConnectionSheet> sheet_;
};
