/*
 * Gives windows their bank connections: install hands the shared services to the connector manager
 * and registers the opener that sends an export sheet's order, registerWithWindow registers the
 * fetcher that raises a balances sheet. Both kinds of connection are an owner object with a
 * manager of its own, which gets preferences, services, binder data and an orders list before a
 * pane is chosen and the sheet opened. When the sheet finishes, the owner deletes itself later,
 * and its destructor removes the sheet before the manager.
 */
#include "app/ui/ZVNConnectionServices.h"

#include "app/ZVNAppController.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "connection/ZVNConnector.h"
#include "connection/ZVNDownloadsReader.h"
#include "connection/ZVNPasswordManager.h"
#include "connection/sheet/ZVNConnectorDelegatesManager.h"
#include "connection/sheet/ZVNConnectorTable.h"
#include "connection/ui/ZVNConnectionSheet.h"
#include "connectors/ZVNBankConnectors.h"
#include "database/ZVNDocumentsManager.h"
#include "foundation/Localization.h"
#include "mainwindow/ZVNExportController.h"
#include "mainwindow/ZVNOrdersDatasourceController.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "mainwindow/ui/ZVNWindowExportPaymentsController.h"
#include "model/PaymentsFile.h"
#include "model/PaymentsOrder.h"
#include "paymentfiles/ZVNPaymentsParser.h"
#include "preferences/ZVNAppsPreferences.h"
#include "model/MyAccount.h"
#include "platform/NotificationCenter.h"

#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QMessageBox>

namespace {

// One entry per window with a balances sheet. The window pointer serves only as a key, and an
// entry whose controller has been deleted reads as null through its QPointer, the same as no
// entry.
QHash<const ZVNWindowController*, QPointer<ZVNGetAccountBalanceSheetController2>>& connectionShownBalancesSheets()
{
    static QHash<const ZVNWindowController*, QPointer<ZVNGetAccountBalanceSheetController2>> sheets;
    return sheets;
}

// The application controller's remembered logins, not owned: the controller outlives every window.
std::shared_ptr<ZVNPasswordManager> connectionApplicationPasswords()
{
    ZVNAppController* controller = ZVNAppController::sharedAppController();
    if (!controller)
        return nullptr;
    // The empty deleter makes this a borrowing pointer: releasing the last copy leaves the
    // controller's manager untouched, where a plain shared_ptr would delete it.
    return std::shared_ptr<ZVNPasswordManager>(&controller->passwordManager(), [](ZVNPasswordManager*) {});
}

// One connection from the export sheet to the bank of its selected order: the connection sheet over the
// export sheet, its questions about the order answered by the export's orders list.
class ZVNUploadConnection : public QObject
{
public:
    explicit ZVNUploadConnection(ZVNWindowExportPaymentsController& exportSheet)
        : QObject(&exportSheet), exportSheet_(exportSheet)
    {}
    ~ZVNUploadConnection() override
    {
        // The sheet is a child of the export sheet, not of this object, so it has to be deleted by
        // hand, and before the manager it was built on. After a start that found no order both
        // pointers are still null, hence the test below.
        delete sheet_.data();
        if (manager_)
            manager_->setView(nullptr);
    }

    // Builds the manager and the sheet and shows them. True means started, not sent, as open
    // returns at once; false means there is no order to send, and nothing has been built by then.
    bool start()
    {
        const int row = exportSheet_.uploadRow();
        ZVNOrdersDatasourceController& orders = exportSheet_.ordersDatasourceController();
        ZVNDocument& document = exportSheet_.controller().document();
        if (row < 0)
            return false;
        manager_ = std::make_unique<ZVNConnectorDelegatesManager>();
        // The upload settings per IBAN live in the preferences of the window the export sheet is on.
        auto* window = qobject_cast<ZVNWindow*>(exportSheet_.parentWidget());
        manager_->setPreferences(window && window->controller() ? &window->controller()->preferences()
                                                                : &ZVNAppsPreferences::sharedAppsPreferences());
        manager_->useInstalledServices();
        manager_->setData(&document.zvnData());
        ZVNOrdersListHooks hooks;
        // The hooks hold the orders list by reference for as long as manager_ keeps them, so the
        // list must not be deleted or replaced under an open connection.
        hooks.tabIdForSelectedRow = [&orders](int at) { return orders.tabIdForSelectedRow(at); };
        hooks.selectedRow = [&orders] { return orders.selectedRow(); };
        // selectOrder asks the export sheet for its upload row again instead of reusing the row
        // read above, so label and manager follow the order due at that moment.
        hooks.selectFirstOrder = [this] { selectOrder(); };
        hooks.deselectAll = [&orders] { orders.deselectAll(); };
        hooks.ordersTotalForAccount = [&orders](const QString& name) { return orders.ordersTotalForAccount(name); };
        hooks.addBankForAccount = [&orders](const std::shared_ptr<MyAccount>& account) {
            orders.addBankForAccount(account);
        };
        hooks.setAdviceTypeBatchBooking = [&orders](int adviceType, bool batchBooking) {
            orders.inSelectedOrderSummarySetAdviceTypeBatchbookingFlag(orders.selectedRow(), adviceType,
                                                                        batchBooking);
        };
        hooks.flagExpress = [&orders](bool express) { orders.flagPaymentsInSelectedOrderWithExpressFlag(express); };
        // The connection goes back to the orders while any order still waits for its bank.
        hooks.areAllFilesExportedOrUploaded = [&orders] {
            // Stops at the first order still waiting: with wantsUpload false, true, false in rows
            // 0 to 2 the answer is false at row 1. Null orders are passed over, and an empty list
            // counts as done.
            for (int at = 0; at < orders.rowCount(); ++at)
                if (const auto order = orders.orderAtRow(at); order && order->wantsUpload())
                    return false;
            return true;
        };
        manager_->setOrdersList(&orders, std::move(hooks));
        // The order the connection is for, above its upload settings.
        orderLabel_ = new QLabel;
        orderLabel_->setObjectName(QStringLiteral("uploadOrderLabel"));
        orderLabel_->setTextFormat(Qt::PlainText);
        orderLabel_->setWordWrap(true);
        QFont bold = orderLabel_->font();
        bold.setBold(true);
        orderLabel_->setFont(bold);
        sheet_ = new ZVNConnectionSheet(*manager_, orderLabel_, &exportSheet_);
        sheet_->setObjectName(QStringLiteral("uploadConnectionSheet"));
        // Every end of the sheet (the connection's end, Close on the orders, the close box) comes here.
        connect(sheet_, &QDialog::finished, this, [this] {
            // The export sheet is told while this object still exists. Deletion is deferred
            // because the destructor deletes the very sheet whose signal is being handled.
            exportSheet_.uploadSheetEnded();
            deleteLater();
        });
        manager_->setIsGetBalancesOnly(false);
        manager_->goPaneOrdersSummary();
        selectOrder();
        sheet_->open();
        return true;
    }

    ZVNConnectionSheet* sheet() const { return sheet_; }

private:
    void selectOrder()
    {
        const int row = exportSheet_.uploadRow();
        ZVNOrdersDatasourceController& orders = exportSheet_.ordersDatasourceController();
        const QString name = row < 0 ? QString() : orders.rowSummary(row).value(QStringLiteral("myAccountName")).toString();
        if (orderLabel_) {
            QStringList shown;
            // Unknown columns and empty values are left out, so no separator stands alone: if only
            // the contract is empty, three parts appear with two separators between them.
            for (const char* column : {"myAccountName", "myTelebankingContract", "numberOfPayments", "orderTotal"}) {
                const int at = ZVNOrdersDatasourceController::columnForIdentifier(QLatin1String(column));
                const QString value = row < 0 || at < 0 ? QString() : orders.data(orders.index(row, at)).toString();
                if (!value.isEmpty())
                    shown << value;
            }
            orderLabel_->setText(shown.join(QStringLiteral("  ·  ")));
        }
        manager_->orderRowSelected(row, exportSheet_.controller().document().zvnData().myAccountWithName(name));
    }

    ZVNWindowExportPaymentsController& exportSheet_;
    std::unique_ptr<ZVNConnectorDelegatesManager> manager_;
    QPointer<ZVNConnectionSheet> sheet_;
    QPointer<QLabel> orderLabel_;
};

void connectionReadFiles(const QStringList& paths, const QString& bank, QObject* context,
                         std::function<void(const QSet<QString>&)> done)
{
    // Of the reader's result only the unread set is passed on. done moves into the callback, which
    // may run after this function has returned.
    ZVNDownloadsReader::readFiles(paths, bank, context,
                                  [done = std::move(done)](const ZVNDownloadsReader::Result& result) {
                                      done(result.unread);
                                  });
}

} // namespace

void ZVNConnectionServices::install(std::shared_ptr<ZVNPasswordManager> passwords)
{
    ZVNConnectionSheetServices services;
    services.passwords = passwords ? std::move(passwords) : connectionApplicationPasswords();
    services.readFiles = &connectionReadFiles;
    ZVNConnectorDelegatesManager::installServices(std::move(services));
    registerBankConnectors();
    // What connections of a run that was killed downloaded does not wait for a connection of this run.
    ZVNConnector::sweepLeftoverPrivateTemporaryDirectories();
    ZVNWindowExportPaymentsController::setUploadSheetOpener([](ZVNWindowExportPaymentsController& exportSheet) {
        // One connection at a time over an export sheet.
        if (exportSheet.findChild<ZVNConnectionSheet*>(QStringLiteral("uploadConnectionSheet"))) {
            // The search goes by object name, so it depends on the name start gives the sheet. A
            // sheet that has finished still counts until the deferred deletion of its connection
            // has run.
            QApplication::beep();
            return;
        }
        auto* connection = new ZVNUploadConnection(exportSheet);
        // A failed start has built no sheet and connected no signal, so the object can go at once
        // instead of through deleteLater.
        if (!connection->start())
            delete connection;
    });
}

void ZVNConnectionServices::registerWithWindow(ZVNWindowController& controller)
{
    // install sets readFiles each time, so an empty one tells that it has not run. Services
    // installed earlier, perhaps with another password manager, are kept.
    if (!ZVNConnectorDelegatesManager::installedServices().readFiles)
        install();
    controller.setBalanceFetcher([](ZVNWindowController& window, const QString& accountName) {
        // One balances sheet per window: a second request while one is up is refused.
        if (ZVNGetAccountBalanceSheetController2::shownOn(window)) {
            QApplication::beep();
            return;
        }
        auto* owner = new ZVNGetAccountBalanceSheetController2(window);
        if (!owner->raiseForAccountName(accountName))
            owner->deleteLater();
    });
}

// --- The balances sheet ------------------------------------------------------------------------------------

ZVNGetAccountBalanceSheetController2::ZVNGetAccountBalanceSheetController2(ZVNWindowController& window)
    : QObject(&window), window_(window), document_(window.document()),
      manager_(std::make_unique<ZVNConnectorDelegatesManager>())
{
    // document_ remembers the binder shown now, for sheetEnded to compare with the one shown then.
    // The class declares orders_ before manager_, so the manager, which points to the list, is
    // destroyed first.
    manager_->setPreferences(&window.preferences());
    manager_->useInstalledServices();
    if (document_)
        manager_->setData(&document_->zvnData());
    resetOrdersDatasourceController();
}

ZVNGetAccountBalanceSheetController2::~ZVNGetAccountBalanceSheetController2()
{
    auto& shown = connectionShownBalancesSheets();
    // Another live controller's entry is left alone, so a controller that was refused before it
    // registered does not unregister the sheet on screen. A null value means a dead entry or none,
    // and removing either is harmless.
    if (shown.value(&window_) == this || !shown.value(&window_))
        shown.remove(&window_);
    // The sheet goes before the manager its pages call.
    delete sheet_.data();
    manager_->setView(nullptr);
}

ZVNGetAccountBalanceSheetController2* ZVNGetAccountBalanceSheetController2::shownOn(const ZVNWindowController& window)
{
    return connectionShownBalancesSheets().value(&window).data();
}

ZVNConnectionSheet* ZVNGetAccountBalanceSheetController2::sheet() const
{
    return sheet_;
}

void ZVNGetAccountBalanceSheetController2::resetOrdersDatasourceController()
{
    // The hooks capture this rather than the list, so they reach whichever list orders_ holds. On
    // a later reset the assignment deletes the old list while the manager still points to it, so
    // setOrdersList must follow before the manager is used.
    orders_ = std::make_unique<ZVNOrdersDatasourceController>(&window_.preferences());
    ZVNOrdersListHooks hooks;
    hooks.addBankForAccount = [this](const std::shared_ptr<MyAccount>& account) {
        orders_->addBankForAccount(account);
    };
    hooks.ordersTotalForAccount = [this](const QString& name) { return orders_->ordersTotalForAccount(name); };
    manager_->setOrdersList(orders_.get(), std::move(hooks));
}

bool ZVNGetAccountBalanceSheetController2::raiseForAccountName(const QString& accountName)
{
    if (!document_)
        return false;
    manager_->setupBanksAndContractsWithAccountIsDownloadOnly(accountName, true);
    if (!manager_->currentConnector()) {
        // Nothing to log in to: say which bank, rather than show a login that leads nowhere.
        const std::shared_ptr<MyAccount> account = document_->zvnData().myAccountWithName(accountName);
        const ZVNConnectorTableRow* row =
            ZVNConnectorTable::rowForClassName(manager_->missingConnectorClassName());
        // The name falls back in steps: the connector table's localized short name, the account's
        // own bank name, then the account name asked for. With neither table row nor account
        // found, the alert names the account.
        QString bank = row ? localizedMiscString(row->shortName) : QString();
        if (bank.isEmpty() && account)
            bank = account->myBankShortComputed();
        if (bank.isEmpty())
            bank = accountName;
        QApplication::beep();
        auto* alert = new QMessageBox(QMessageBox::Warning, localizedMiscString(QStringLiteral("updateBalances")),
                                      localizedMiscString(QStringLiteral("balancesConnectorNotAvailable")).arg(bank),
                                      QMessageBox::Ok, &window_.window());
        alert->setObjectName(QStringLiteral("balancesConnectorMissingAlert"));
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->setWindowModality(Qt::WindowModal);
        alert->open();
        return false;
    }
    sheet_ = new ZVNConnectionSheet(*manager_, nullptr, &window_.window());
    sheet_->setObjectName(QStringLiteral("balancesConnectionSheet"));
    connect(sheet_, &QDialog::finished, this, &ZVNGetAccountBalanceSheetController2::sheetEnded);
    // Registered only once a connector is found. From here shownOn makes a second request beep,
    // and sheetEnded does its work only while this entry stands.
    connectionShownBalancesSheets().insert(&window_, this);
    manager_->setIsGetBalancesOnly(true);
    manager_->setIsFirstShot(true);
    manager_->goPaneLoginAndPassword();
    sheet_->open();
    return true;
}

void ZVNGetAccountBalanceSheetController2::sheetEnded(int code)
{
    // The entry is removed just below, so a second finished signal ends here and the binder is
    // saved and matched once.
    if (shownOn(window_) != this)
        return;
    connectionShownBalancesSheets().remove(&window_);
    const QVariantList gathered = manager_->accountsToMatch();
    // The statements are in the store already; the binder keeps what the connection changed in it.
    if (document_ && document_ == window_.document())
        document_->saveWithWaitPanel();
    window_.window().activateWindow();
    window_.window().raise();
    NotificationCenter::defaultCenter().post(QStringLiteral("ZVNAccountsBalancesShouldBeUpdatedNotification"));
    QList<QVariantMap> infos;
    for (const QVariant& item : gathered)
        infos.append(item.toMap());
    // The binder is compared again because the save, the raising of the window and the
    // notification run other code in between; accounts gathered for one binder must not be matched
    // in another.
    if (!infos.isEmpty() && document_ && document_ == window_.document())
        window_.matchAccountForBankInterfaceWithModalDelegateInfosMatchAutomatically(nullptr, infos, true);
    emit finished(code);
    // Deferred, since this runs inside the finished signal of the sheet that the destructor
    // deletes.
    deleteLater();
}
