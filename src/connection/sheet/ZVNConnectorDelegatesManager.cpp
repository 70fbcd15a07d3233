/*
 * Coordinates a bank connection sheet between the window that shows it, the connectors that talk
 * to the banks, and helper objects for login, hardware key, second factor, accounts and downloads.
 * User actions and connector callbacks enter through the same object: many are passed straight to
 * the helper in charge, while picking an order, leaving a result pane and ending a connection are
 * handled here. The helpers share course_, which holds the view, the current connector and the
 * pane shown, and which calls back when the login pane is left, the connection ends or the sheet
 * ends. Connector factories have to be registered before a manager is constructed, because the
 * constructor creates its connectors once; view, preferences and orders list are set afterwards.
 */
#include "connection/sheet/ZVNConnectorDelegatesManager.h"

#include "binder/ZVNData.h"
#include "connection/ZVNConnector.h"
#include "connection/ZVNPasswordManager.h"
#include "connection/sheet/ZVNConnectionSheetView.h"
#include "connection/sheet/ZVNConnectorTable.h"
#include "connection/sheet/ZVNSheetAccountsState.h"
#include "connection/sheet/ZVNSheetAlerts.h"
#include "connection/sheet/ZVNSheetDongle.h"
#include "connection/sheet/ZVNSheetLogin.h"
#include "connection/sheet/ZVNSheetSecondFactor.h"
#include "connection/sheet/ZVNUploadSettings.h"
#include "foundation/Localization.h"
#include "model/MyAccount.h"
#include "paymentfiles/ZVNOrdersListSource.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

namespace Panes = ZVNConnectionPanes;

// The registry is built on the first call, so a factory can be registered from another file's
// static initializer whatever the initialization order. It is shared by all managers of the
// process.
QHash<QString, ZVNConnectorDelegatesManager::Factory>& managerConnectorFactories()
{
    static QHash<QString, ZVNConnectorDelegatesManager::Factory> factories;
    return factories;
}

// Image outlets that setupBankLogos fills with one and the same logo. A pane with a logo view of
// its own needs its outlet in this list, or setupBankLogos leaves it as it was. The logo beside
// the orders is not here: expandSheetAndDisplayPaneForSelectedIndex sets it for each row.
const QStringList managerLogoViews = {
    QStringLiteral("bankLogoViewInfos"),
    QStringLiteral("bankLogoViewLoginAndPassword"),
    QStringLiteral("bankLogoViewLoginAndPassword2"),
    QStringLiteral("bankLogoViewNewPassword"),
    QStringLiteral("bankLogoViewSecureChallenge"),
    QStringLiteral("bankLogoViewSecureChallengeSMS"),
    QStringLiteral("bankLogoViewSecureChallengeSMSAndMessage"),
    QStringLiteral("bankLogoViewSecureChallengeQRCode"),
    QStringLiteral("bankLogoViewSecureChallengeIdentyCode"),
    QStringLiteral("bankLogoViewSecureChoice"),
    QStringLiteral("bankLogoViewAccountBalance"),
    QStringLiteral("bankLogoViewConfirmIdentyKey"),
    QStringLiteral("bankLogoViewResult"),
};

} // namespace

// --- Factories ------------------------------------------------------------------------------------------

void ZVNConnectorDelegatesManager::registerConnectorFactory(const QString& className, Factory factory)
{
    // A second registration under the same name replaces the first. Managers that already exist
    // keep the connectors they built, since they read the registry only in their constructor.
    managerConnectorFactories().insert(className, std::move(factory));
}

// Takes effect for managers constructed later and for canConnectForMyAccount at once. A connector
// already created stays with its manager until that manager is destroyed.
void ZVNConnectorDelegatesManager::unregisterConnectorFactory(const QString& className)
{
    managerConnectorFactories().remove(className);
}

bool ZVNConnectorDelegatesManager::hasConnectorFactory(const QString& className)
{
    return managerConnectorFactories().contains(className);
}

// The connection interface set on the account wins over the IBAN. The result can still be empty
// when neither source names a class, so callers test for that before they look up a connector.
QString ZVNConnectorDelegatesManager::connectorClassNameForMyAccount(const MyAccount& account)
{
    const QString className = ZVNConnectorTable::classNameForShortName(account.shortNameOfConnectionInterfaceID());
    // An account whose connection interface is not set is served by the bank its IBAN names.
    return className.isEmpty() ? ZVNConnectorTable::connectorClassNameForIBAN(account.myIBAN()) : className;
}

// Asks the registry, not a manager's connectors, so the answer is available without building a
// sheet. Both conditions count: a bank known to the table but without a registered factory gives
// false.
bool ZVNConnectorDelegatesManager::canConnectForMyAccount(const MyAccount& account)
{
    const QString className = connectorClassNameForMyAccount(account);
    return !className.isEmpty() && hasConnectorFactory(className);
}

namespace {

// Process-wide services, default-constructed until installServices is called. A manager does not
// follow later changes: it copies what it needs when useInstalledServices runs.
ZVNConnectionSheetServices& managerInstalledServices()
{
    static ZVNConnectionSheetServices services;
    return services;
}

} // namespace

void ZVNConnectorDelegatesManager::installServices(ZVNConnectionSheetServices services)
{
    managerInstalledServices() = std::move(services);
}

const ZVNConnectionSheetServices& ZVNConnectorDelegatesManager::installedServices()
{
    return managerInstalledServices();
}

// The creation order matters. The hardware key and second-factor helpers take a reference to
// *login_, and the downloads helper one to *accounts_, so login_ and accounts_ must exist before
// them. Moving a line up would dereference an empty pointer.
ZVNConnectorDelegatesManager::ZVNConnectorDelegatesManager(QObject* parent) : QObject(parent)
{
    alerts_ = std::make_unique<ZVNSheetAlerts>(course_);
    login_ = std::make_unique<ZVNSheetLogin>(course_, *this);
    dongle_ = std::make_unique<ZVNSheetDongle>(course_, *login_);
    secondFactor_ = std::make_unique<ZVNSheetSecondFactor>(course_, *this, *login_);
    accounts_ = std::make_unique<ZVNSheetAccountsState>(course_, *this);
    downloads_ = std::make_unique<ZVNSheetDownloads>(course_, *this, *accounts_);
    // These callbacks are how course_ reaches back into the manager. They capture this, and
    // sheetEnded is tested when the sheet ends rather than here, so the owner can set it after
    // construction.
    ZVNSheetCourse::Turns turns;
    turns.leftLoginPane = [this] { login_->rememberTypedLogin(); };
    turns.connectionEnds = [this] { endConnection(); };
    turns.sheetEnds = [this](int code) {
        if (sheetEnded)
            sheetEnded(code);
    };
    course_.setTurns(std::move(turns));
    // Connectors are created in the order of the table's rows, not in that of registration. Only
    // classes that have a row are considered: a factory registered under a name the table lacks is
    // never called here.
    for (const auto& row : ZVNConnectorTable::rows()) {
        const auto factory = managerConnectorFactories().constFind(row.className);
        if (factory == managerConnectorFactories().constEnd() || !*factory)
            continue;
        // A factory may decline by returning null. The class then gets no entry in
        // connectorsByClass_, and expandSheetAndDisplayPaneForSelectedIndex treats its bank as one
        // whose connector is missing.
        std::unique_ptr<ZVNConnector> connector = (*factory)();
        if (!connector)
            continue;
        connector->setConnectorDelegatesManager(this);
        // connectors_ owns the object, while the map and the ordered list hold plain pointers to
        // it. Both pointers are taken before the move, since connector is null afterwards; moving
        // the unique_ptr leaves the object at its address.
        connectorsByClass_.insert(row.className, connector.get());
        allConnectorsOrdered_.push_back(connector.get());
        connectors_.push_back(std::move(connector));
    }
}

// The timer is stopped while the helper behind it still exists. Clearing the back pointer tells
// each connector that the manager is gone, so that nothing it does during the members' destruction
// goes to a half-destroyed object.
ZVNConnectorDelegatesManager::~ZVNConnectorDelegatesManager()
{
    dongle_->invalidateCheckDongleTimer();
    for (auto& connector : connectors_)
        connector->setConnectorDelegatesManager(nullptr);
}

// The upload settings hold a reference to the view, so they are rebuilt for each view and dropped
// with a null one. Other methods therefore test uploadSettings_ before they use it.
void ZVNConnectorDelegatesManager::setView(ZVNConnectionSheetView* view)
{
    course_.setView(view);
    uploadSettings_ = view ? std::make_unique<ZVNUploadSettings>(*view, preferences_) : nullptr;
    if (uploadSettings_) {
        // The three callbacks read orders_ and hooks_ when they are called, not now. setOrdersList
        // may thus come after setView, and replacing the list needs no new settings object.
        // Without a list the summary is an empty map.
        uploadSettings_->selectedOrdersSummary = [this] {
            return orders_ ? orders_->selectedOrdersSummary() : QVariantMap();
        };
        uploadSettings_->writeToSelectedOrder = [this](int type, bool batch) {
            if (hooks_.setAdviceTypeBatchBooking)
                hooks_.setAdviceTypeBatchBooking(type, batch);
        };
        uploadSettings_->flagExpress = [this](bool express) {
            if (hooks_.flagExpress)
                hooks_.flagExpress(express);
        };
    }
}

void ZVNConnectorDelegatesManager::setPreferences(ZVNAppsPreferences* preferences)
{
    preferences_ = preferences;
    // ZVNUploadSettings receives the preferences in its constructor only, so setting the same view
    // again is what rebuilds it with the new ones. Without a view nothing is built, and the next
    // setView picks the preferences up.
    setView(course_.view());
}

void ZVNConnectorDelegatesManager::setOrdersList(ZVNOrdersListSource* orders, ZVNOrdersListHooks hooks)
{
    orders_ = orders;
    hooks_ = std::move(hooks);
}

// Gives null for a class this manager has no connector for, as the map's default value is a null
// pointer.
ZVNConnector* ZVNConnectorDelegatesManager::connectorForClassName(const QString& className) const
{
    return connectorsByClass_.value(className);
}

// Choosing a connector clears the missing-connector name; choosing none leaves it alone. Callers
// that pass null must set or clear the name themselves, after this call if they want to record a
// missing bank.
void ZVNConnectorDelegatesManager::setCurrentConnector(ZVNConnector* connector)
{
    course_.setConnector(connector);
    if (connector)
        missingConnectorClassName_.clear();
}

void ZVNConnectorDelegatesManager::clearConnectors()
{
    for (ZVNConnector* connector : allConnectorsOrdered_)
        connector->clear();
}

ZVNConnector* ZVNConnectorDelegatesManager::connectorForIBAN(const QString& iban) const
{
    const QString className = ZVNConnectorTable::connectorClassNameForIBAN(iban);
    return className.isEmpty() ? nullptr : connectorForClassName(className);
}

// The connector has to be chosen before the last call, because
// setupConnectorWithMyAccountIsDownloadOnly hands the account to whichever connector is current.
// An unknown account name, or no data_ at all, gives a null account: the choice is skipped, but
// the old results are still cleared.
void ZVNConnectorDelegatesManager::setupBanksAndContractsWithAccountIsDownloadOnly(const QString& accountName,
                                                                                   bool isDownloadOnly)
{
    const std::shared_ptr<MyAccount> account = data_ ? data_->myAccountWithName(accountName) : nullptr;
    if (account && hooks_.addBankForAccount)
        hooks_.addBankForAccount(account);
    if (account) {
        // Never whatever connector the sheet held before.
        const QString className = connectorClassNameForMyAccount(*account);
        if (!className.isEmpty()) {
            if (ZVNConnector* connector = connectorForClassName(className))
                setCurrentConnector(connector);
            else
                missingConnectorClassName_ = className;
        }
    }
    setupConnectorWithMyAccountIsDownloadOnly(account, isDownloadOnly);
}

// Clears what the previous connection left: the collected results and, with a view, the message
// text. The progress indicator starts here, before anything is downloaded. The connector is set up
// only when both it and the account exist.
void ZVNConnectorDelegatesManager::setupConnectorWithMyAccountIsDownloadOnly(
    const std::shared_ptr<MyAccount>& account, bool isDownloadOnly)
{
    downloads_->clearResults();
    if (course_.view()) {
        course_.view()->setControlText(QStringLiteral("paneBalanceResultMessageView"), QString());
        course_.animate(QStringLiteral("paneBalanceResultProgress"), true);
    }
    if (course_.connector() && account)
        course_.connector()->setupWithMyAccount(account, isDownloadOnly);
}

void ZVNConnectorDelegatesManager::orderRowSelected(int row, const std::shared_ptr<MyAccount>& account)
{
    // A negative row means that no order is selected. The sheet shrinks to 210, the lower part
    // shows the miscellaneous item, and the missing-bank name is cleared by hand because
    // setCurrentConnector(nullptr) keeps it.
    if (row < 0) {
        if (course_.view())
            course_.view()->resizeSheetToHeight(210);
        selectMiscInPaneOrdersSummary();
        setCurrentConnector(nullptr);
        missingConnectorClassName_.clear();
        return;
    }
    const QString iban = account ? account->myIBAN() : QString();
    ZVNConnector* connector = connectorForIBAN(iban);
    missingConnectorClassName_.clear();
    if (connector && account)
        connector->setupWithMyAccount(account, false);
    // This choice by IBAN is provisional. The next call chooses again from the row's tab, and its
    // result is the one that stays current.
    setCurrentConnector(connector);
    expandSheetAndDisplayPaneForSelectedIndex(row);
}

// Fits the orders pane to one row: the row gives a tab, the tab a layout, and the layout the
// connector class, texts, lower item and height. Connector and missing name are updated even
// without a view; the rest needs one.
void ZVNConnectorDelegatesManager::expandSheetAndDisplayPaneForSelectedIndex(int row)
{
    // Without the hook every row counts as tab 0, so layoutForTab(0) decides what is shown.
    const int tab = hooks_.tabIdForSelectedRow ? hooks_.tabIdForSelectedRow(row) : 0;
    const ZVNOrderRowLayout layout = ZVNConnectorTable::layoutForTab(tab);
    ZVNConnector* connector = layout.className.isEmpty() ? nullptr : connectorForClassName(layout.className);
    setCurrentConnector(connector);
    // A bank whose connector is not part of this edition: the row stays listed and says so.
    missingConnectorClassName_ = (!layout.className.isEmpty() && !connector) ? layout.className : QString();
    if (uploadSettings_)
        uploadSettings_->setupPain001SettingsInInterface();
    if (!course_.view())
        return;
    if (connector)
        course_.view()->setImage(QStringLiteral("bankLogoAutomaticAdvice"), connector->bankLogo());
    if (!missingConnectorClassName_.isEmpty()) {
        // The bank's localized short name goes into the message. If the table has no row for the
        // class, the class name itself stands in, so the label still says which connector is
        // meant.
        const ZVNConnectorTableRow* tableRow = ZVNConnectorTable::rowForClassName(missingConnectorClassName_);
        const QString bank = tableRow ? localizedMiscString(tableRow->shortName) : missingConnectorClassName_;
        course_.view()->setControlText(
            QStringLiteral("connectorMissingLabel"),
            localizedMiscString(QStringLiteral("connectorNotAvailable")).arg(bank));
    }
    // Three cases follow from the layout. Class with a connector: label hidden, both buttons
    // enabled. Class without one: label shown, both buttons disabled. No class at all: label
    // hidden, both buttons still disabled, since there is nothing to connect with.
    course_.view()->setControlVisible(QStringLiteral("connectorMissingLabel"),
                                      !missingConnectorClassName_.isEmpty());
    course_.view()->setControlEnabled(QStringLiteral("paneOrdersOKButton"), connector != nullptr);
    course_.view()->setControlEnabled(QStringLiteral("paneOrdersDownloadAccountBalancesButton"),
                                      connector != nullptr);
    // A bank without its own explanation shows none rather than the bare key.
    auto explanation = [](const QString& key) {
        // localizedMiscString is expected to return the key itself when it has no translation, so
        // text equal to its key counts as missing. For a key "abc" without an entry, text is "abc"
        // and the result is an empty string.
        const QString text = key.isEmpty() ? QString() : localizedMiscString(key);
        return text == key ? QString() : text;
    };
    course_.setText(QStringLiteral("authentificationMethodAutomaticAdviceA"), explanation(layout.textKeyA));
    course_.setText(QStringLiteral("authentificationMethodAutomaticAdviceB"), explanation(layout.textKeyB));
    course_.view()->showTabItem(QStringLiteral("subTabView"), layout.subTabItem);
    course_.view()->resizeSheetToHeight(layout.height);
}

// This query and the four after it answer for the current connector only, and give false when
// there is none. The answer can change with each selected row, so callers should ask again rather
// than keep it.
bool ZVNConnectorDelegatesManager::isIso() const
{
    return course_.connector() && course_.connector()->isIso();
}

bool ZVNConnectorDelegatesManager::wantsDongle() const
{
    return course_.connector() && course_.connector()->wantsDongle();
}

bool ZVNConnectorDelegatesManager::hasDongle() const
{
    return course_.connector() && course_.connector()->hasDongle();
}

bool ZVNConnectorDelegatesManager::wantsMobileID() const
{
    return course_.connector() && course_.connector()->wantsMobileID();
}

bool ZVNConnectorDelegatesManager::wantsAuthentificationApp() const
{
    return course_.connector() && course_.connector()->wantsAuthentificationApp();
}

// Leaves no credentials behind for the next connection. The order counts: the connection number
// advances first so late replies no longer match, timers stop before the session ends, and the
// logoff is sent before password, code and login are emptied. Without a connector the typed login,
// the login fields and the code field are still cleared.
void ZVNConnectorDelegatesManager::endConnection()
{
    // Whatever a worker still sends for this connection is dropped from now on.
    course_.advanceNumber();
    dongle_->invalidateCheckDongleTimer();
    login_->forgetTypedLogin();
    if (course_.connector()) {
        course_.connector()->killAllTimers();
        // The logoff goes out on the ended session, with its cookies (one sent before ending was canceled).
        if (course_.connector()->endUrlSession())
            course_.connector()->logoff();
        course_.connector()->setPassword(QString());
        course_.connector()->setSecure(QString());
        course_.connector()->setChangedPassword(QString());
        course_.connector()->setLoginID(QString());
        course_.connector()->setLoginID2(QString());
    }
    login_->emptyLoginFields();
    clearSecureField();
}

// Unlike goPaneOrdersSummary, this does not look at the result of the move: the layout of row 0 is
// applied either way. It also sets that layout itself, where goPaneOrdersSummary only calls the
// selection hook.
void ZVNConnectorDelegatesManager::selectFirstOrder()
{
    course_.hop([this] {
        if (hooks_.selectFirstOrder)
            hooks_.selectFirstOrder();
        course_.move(ZVNConnectionEvent::ShowOrders);
        expandSheetAndDisplayPaneForSelectedIndex(0);
    });
}

void ZVNConnectorDelegatesManager::selectMiscInPaneOrdersSummary()
{
    course_.hop([this] {
        if (course_.view())
            course_.view()->showTabItem(QStringLiteral("subTabView"), QStringLiteral("0_misc"));
    });
}

void ZVNConnectorDelegatesManager::goPaneOrdersSummary()
{
    course_.hop([this] {
        // If the transitions table refuses ShowOrders from the current pane, the selection is left
        // untouched, so a callback out of turn cannot change the selected order during a running
        // connection.
        if (!course_.move(ZVNConnectionEvent::ShowOrders))
            return;
        if (hooks_.selectFirstOrder)
            hooks_.selectFirstOrder();
    });
}

void ZVNConnectorDelegatesManager::setupBankLogos()
{
    if (!course_.view())
        return;
    // Without a connector a null image is sent to every outlet in the list, so the previous bank's
    // logo is not kept.
    const QImage logo = course_.connector() ? course_.connector()->bankLogo() : QImage();
    for (const QString& outlet : managerLogoViews)
        course_.view()->setImage(outlet, logo);
}

// The flag is set after okPaneOrders because that method resets it to false; in the reverse order
// the request for balances would be lost. Without a connector it stays false.
void ZVNConnectorDelegatesManager::okPaneOrdersDownloadAccountBalances()
{
    okPaneOrders();
    shouldDownloadAccountsBalances_ = course_.connector() != nullptr;
}

// OK has two meanings here. In a balances-only sheet it logs off and finishes; in an upload it is
// the go-ahead to send the payments file. From any pane but the two tested below it does nothing,
// which also covers a click that arrives after the sheet has moved on.
void ZVNConnectorDelegatesManager::okPaneBalanceResult()
{
    const QString from = course_.currentPane();
    if (from != Panes::downloadResult && from != Panes::accountsBeforeUpload)
        return;
    if (course_.balancesOnly()) {
        if (postNotification) {
            postNotification(QStringLiteral("ZVNButtonBarShouldBeUptadedNotification"));
            postNotification(QStringLiteral("ZVNAccountsBalancesShouldBeUpdatedNotification"));
        }
        ZVNConnector* connector = course_.connector();
        if (connector)
            connector->logoff();
        // The connector is dropped only after the move. endConnection works on the current
        // connector, so with none set it would skip the timers, the session and the stored
        // credentials.
        course_.move(ZVNConnectionEvent::BalanceResultOk);
        setCurrentConnector(nullptr);
        if (postNotification)
            postNotification(QStringLiteral("ZVNCurrentButtonBarSettingsShouldBeRefreshedNotification"));
        return;
    }
    if (!course_.connector())
        return;
    // The account rows are flushed and both buttons disabled before the upload starts, so that a
    // second click cannot send the same payments file again.
    accounts_->flushDatasource();
    course_.enable(QStringLiteral("accountsStateContinueButton"), false);
    course_.enable(QStringLiteral("paneBalanceResultOKButton"), false);
    course_.move(ZVNConnectionEvent::BalanceResultOk);
    course_.connector()->uploadPaymentsFileImmediately();
    if (postNotification) {
        postNotification(QStringLiteral("ZVNButtonBarShouldBeUptadedNotification"));
        postNotification(QStringLiteral("ZVNAccountsBalancesShouldBeUpdatedNotification"));
    }
}

// The connector is kept in a local pointer because its cookies are deleted last, after the move.
// The logoff needs them, so deleting them earlier would send it without its session. In an upload
// sheet the first order is selected again; a balances-only sheet has no orders to return to.
void ZVNConnectorDelegatesManager::cancelPaneBalanceResult()
{
    ZVNConnector* connector = course_.connector();
    if (connector)
        connector->logoff();
    if (!course_.move(ZVNConnectionEvent::BalanceResultCancel))
        return;
    if (!course_.balancesOnly() && hooks_.selectFirstOrder)
        hooks_.selectFirstOrder();
    if (postNotification)
        postNotification(QStringLiteral("ZVNAccountsBalancesShouldBeUpdatedNotification"));
    if (connector)
        connector->deleteCookies();
}

// Decides between the next order and the end of the sheet. With two orders, the first sent
// successfully and the second open, allDone is false and the sheet goes on. A failed upload, no
// connector, or a balances-only sheet ends it, even with orders left.
void ZVNConnectorDelegatesManager::okFileUploadResult()
{
    if (course_.currentPane() != Panes::uploadResult)
        return;
    // Without the hook everything counts as done, so the sheet ends instead of returning to orders
    // it cannot check. Both values are read before the move, because the move ends the connection
    // they describe.
    const bool allDone = hooks_.areAllFilesExportedOrUploaded ? hooks_.areAllFilesExportedOrUploaded() : true;
    const bool succeeded = course_.connector() && course_.connector()->paymentsUploadSucceeded();
    // Both moves end the connection, which logs off.
    if (succeeded && !allDone && !course_.balancesOnly()) {
        course_.move(ZVNConnectionEvent::UploadResultOk);
        if (hooks_.selectFirstOrder)
            hooks_.selectFirstOrder();
        return;
    }
    course_.move(ZVNConnectionEvent::UploadResultOkEnd);
    if (postNotification)
        postNotification(QStringLiteral("ZVNCurrentButtonBarSettingsShouldBeRefreshedNotification"));
}

// Each service is applied only when it is installed, so a missing one does not overwrite what was
// set on this manager directly. Passing preferences on also rebuilds the upload settings, by way
// of setPreferences and setView.
void ZVNConnectorDelegatesManager::useInstalledServices()
{
    const ZVNConnectionSheetServices& services = managerInstalledServices();
    if (services.passwords)
        login_->setPasswordManager(services.passwords);
    if (services.readFiles)
        downloads_->setFilesReader(services.readFiles);
    if (services.preferences)
        setPreferences(services.preferences);
    if (services.internetReachable)
        login_->setInternetReachable(services.internetReachable);
}

// --- The jobs' operations ------------------------------------------------------------------------------

void ZVNConnectorDelegatesManager::setPasswordManager(std::shared_ptr<ZVNPasswordManager> manager)
{
    login_->setPasswordManager(std::move(manager));
}

void ZVNConnectorDelegatesManager::setInternetReachable(std::function<bool()> reachable)
{
    login_->setInternetReachable(std::move(reachable));
}

void ZVNConnectorDelegatesManager::setFileConverter(
    std::function<bool(const QString& path, const QString& bank)> convert)
{
    downloads_->setFileConverter(std::move(convert));
}

void ZVNConnectorDelegatesManager::setFilesReader(ZVNConnectionFilesReader reader)
{
    downloads_->setFilesReader(std::move(reader));
}

bool ZVNConnectorDelegatesManager::isReadingFiles() const
{
    return downloads_->isReadingFiles();
}

// An ordinary OK asks for no balances, so the flag left by an earlier order is reset before the
// login starts. okPaneOrdersDownloadAccountBalances relies on this and sets the flag again
// afterwards.
void ZVNConnectorDelegatesManager::okPaneOrders()
{
    shouldDownloadAccountsBalances_ = false;
    login_->okPaneOrders();
}

void ZVNConnectorDelegatesManager::okPaneLoginAndPassword()
{
    login_->okPaneLoginAndPassword();
}

void ZVNConnectorDelegatesManager::changePassword()
{
    login_->changePassword();
}

// outlet is the name of the edited control, in the same naming that ZVNConnectionSheetView uses
// for its controls.
void ZVNConnectorDelegatesManager::controlTextDidChange(const QString& outlet)
{
    login_->controlTextDidChange(outlet);
}

void ZVNConnectorDelegatesManager::okPaneLoginAndPassword2()
{
    login_->okPaneLoginAndPassword2();
}

void ZVNConnectorDelegatesManager::okPaneInfos()
{
    login_->okPaneInfos();
}

void ZVNConnectorDelegatesManager::cancelPaneInfos()
{
    login_->cancelPaneInfos();
}

void ZVNConnectorDelegatesManager::okPaneNewPassword()
{
    login_->okPaneNewPassword();
}

void ZVNConnectorDelegatesManager::cancelPaneNewPassword()
{
    login_->cancelPaneNewPassword();
}

void ZVNConnectorDelegatesManager::storeWantsDongleConnection(bool wants)
{
    login_->storeWantsDongleConnection(wants);
}

void ZVNConnectorDelegatesManager::storeWantsMobileIDConnection(int tag)
{
    login_->storeWantsMobileIDConnection(tag);
}

void ZVNConnectorDelegatesManager::okCheckDongleSheet()
{
    dongle_->okCheckDongleSheet();
}

void ZVNConnectorDelegatesManager::cancelCheckDongleSheet()
{
    dongle_->cancelCheckDongleSheet();
}

void ZVNConnectorDelegatesManager::okPaneSecureChallenge()
{
    secondFactor_->okPaneSecureChallenge();
}

void ZVNConnectorDelegatesManager::okPaneSecureSMS()
{
    secondFactor_->okPaneSecureSMS();
}

void ZVNConnectorDelegatesManager::okPaneSecureQRCode()
{
    secondFactor_->okPaneSecureQRCode();
}

void ZVNConnectorDelegatesManager::okPaneSecureIdentyKey()
{
    secondFactor_->okPaneSecureIdentyKey();
}

void ZVNConnectorDelegatesManager::cancelPaneSecureChallenge()
{
    secondFactor_->cancelPaneSecureChallenge();
}

void ZVNConnectorDelegatesManager::cancelPaneSecureQRCode()
{
    secondFactor_->cancelPaneSecureQRCode();
}

void ZVNConnectorDelegatesManager::cancelPaneSecureMobileId()
{
    secondFactor_->cancelPaneSecureMobileId();
}

void ZVNConnectorDelegatesManager::cancelPaneSecureAuthentificationApp()
{
    secondFactor_->cancelPaneSecureAuthentificationApp();
}

void ZVNConnectorDelegatesManager::okPaneTokenChoice()
{
    secondFactor_->okPaneTokenChoice();
}

void ZVNConnectorDelegatesManager::requestNewSMS()
{
    secondFactor_->requestNewSMS();
}

void ZVNConnectorDelegatesManager::okConfirmPaymentsWithSMS()
{
    secondFactor_->okConfirmPaymentsWithSMS();
}

void ZVNConnectorDelegatesManager::okConfirmPaymentsWithPhototan()
{
    secondFactor_->okConfirmPaymentsWithPhototan();
}

void ZVNConnectorDelegatesManager::continueAfterDongleConfirmation()
{
    secondFactor_->continueAfterDongleConfirmation();
}

void ZVNConnectorDelegatesManager::cancelConfirmPayments()
{
    secondFactor_->cancelConfirmPayments();
}

bool ZVNConnectorDelegatesManager::isCheckDongleTimerActive() const
{
    return dongle_->isCheckDongleTimerActive();
}

void ZVNConnectorDelegatesManager::checkDongleConnected()
{
    dongle_->checkDongleConnected();
}

void ZVNConnectorDelegatesManager::parseFiles(const QSet<QString>& paths, const QSet<QString>& failures,
                                              std::function<void(const QSet<QString>& failures)> then)
{
    downloads_->parseFiles(paths, failures, then);
}

QString ZVNConnectorDelegatesManager::successMessageForPaths(const QSet<QString>& paths) const
{
    return downloads_->successMessageForPaths(paths);
}

QString ZVNConnectorDelegatesManager::failureMessageForPaths(const QSet<QString>& paths) const
{
    return downloads_->failureMessageForPaths(paths);
}

QString ZVNConnectorDelegatesManager::accountsStringInSet(const QSet<QString>& entries, bool* isOne) const
{
    return downloads_->accountsStringInSet(entries, isOne);
}

// Passes on the reference it gets from accounts_ instead of a copy. A caller that needs the rows
// beyond a later change, such as flushDatasource, should copy them first.
const QList<QStringList>& ZVNConnectorDelegatesManager::accountsStateRows() const
{
    return accounts_->accountsStateRows();
}

void ZVNConnectorDelegatesManager::setupAccountsBalances()
{
    accounts_->setupAccountsBalances();
}

void ZVNConnectorDelegatesManager::addSummaryRowForAccount(const QString& representation)
{
    accounts_->addSummaryRowForAccount(representation);
}

void ZVNConnectorDelegatesManager::addSummaryRowForUnMatchedAccount(const QString& representation)
{
    accounts_->addSummaryRowForUnMatchedAccount(representation);
}

// okPaneBalanceResult does the same directly on accounts_ before it starts an upload.
void ZVNConnectorDelegatesManager::flushDatasource()
{
    accounts_->flushDatasource();
}

QVariantList ZVNConnectorDelegatesManager::accountsToMatch() const
{
    return accounts_->accountsToMatch();
}

void ZVNConnectorDelegatesManager::displayErrorMessageForIdentifierMessage(const QString& identifier,
                                                                           const QString& message)
{
    alerts_->displayErrorMessageForIdentifierMessage(identifier, message);
}

namespace {

// Empty by default, which makes offerToOpenBankPage use the desktop's own way of opening a URL.
// Being one function-local object, an opener that is set applies to all managers.
std::function<bool(const QUrl&)>& delegatesBankPageOpener()
{
    static std::function<bool(const QUrl&)> opener;
    return opener;
}

} // namespace

// Passing an empty function restores the default, QDesktopServices. The opener is looked up when
// the user answers, so a change made while the question is open still counts.
void ZVNConnectorDelegatesManager::setBankPageOpener(std::function<bool(const QUrl&)> opener)
{
    delegatesBankPageOpener() = std::move(opener);
}

// Opens the page only after the user agrees. Without a view there is no way to ask, so nothing is
// opened, and a view that keeps the default showOpenQuestion answers no, with the same effect.
void ZVNConnectorDelegatesManager::offerToOpenBankPage(const QUrl& url)
{
    if (!view() || !url.isValid())
        return;
    // The message marks the address with "%@", which QString::arg does not know, so it is filled
    // in by replace. url.toDisplayString leaves out a password contained in the URL, and the url
    // itself is what gets opened.
    const QString text =
        localizedMiscString(QStringLiteral("openBankPageMessage")).replace(QLatin1String("%@"), url.toDisplayString());
    // The url is captured by value because the answer may come after this method has returned and
    // its argument is gone.
    view()->showOpenQuestion(localizedMiscString(QStringLiteral("openBankPageTitle")), text, [url](bool open) {
        if (!open)
            return;
        if (const auto& opener = delegatesBankPageOpener())
            opener(url);
        else
            QDesktopServices::openUrl(url);
    });
}

void ZVNConnectorDelegatesManager::showConnectorAlert(const QString& title, const QString& text)
{
    alerts_->showConnectorAlert(title, text);
}

// closed is moved on and not used here again. Work that must wait until the user has read the
// alert belongs in it, since code after this call may run while the alert is still open.
void ZVNConnectorDelegatesManager::showConnectorAlertThen(const QString& title, const QString& text,
                                                          std::function<void()> closed)
{
    alerts_->showConnectorAlertThen(title, text, std::move(closed));
}

void ZVNConnectorDelegatesManager::displayErrorMessageWithTitle(const QString& message, const QString& title)
{
    alerts_->displayErrorMessageWithTitle(message, title);
}

void ZVNConnectorDelegatesManager::displayMessage(const QString& text)
{
    alerts_->displayMessage(text);
}

void ZVNConnectorDelegatesManager::displayInfo(const QString& text)
{
    alerts_->displayInfo(text);
}

void ZVNConnectorDelegatesManager::displayMessageForInfo(const QVariantMap& info)
{
    alerts_->displayMessageForInfo(info);
}

void ZVNConnectorDelegatesManager::goPaneLoginAndPassword()
{
    login_->goPaneLoginAndPassword();
}

void ZVNConnectorDelegatesManager::refreshPaneLoginAndPassword()
{
    login_->refreshPaneLoginAndPassword();
}

void ZVNConnectorDelegatesManager::enableLoginAndPasswordOKButton()
{
    login_->enableLoginAndPasswordOKButton();
}

void ZVNConnectorDelegatesManager::animatePaneLoginAndPasswordProgress(bool animate)
{
    login_->animatePaneLoginAndPasswordProgress(animate);
}

void ZVNConnectorDelegatesManager::cancelPaneLoginAndPassword()
{
    login_->cancelPaneLoginAndPassword();
}

void ZVNConnectorDelegatesManager::handleAuthRequestFailureWithInfo(const QVariantMap& info)
{
    login_->handleAuthRequestFailureWithInfo(info);
}

void ZVNConnectorDelegatesManager::handleLoginRequestFailureWithInfo(const QVariantMap& info)
{
    login_->handleLoginRequestFailureWithInfo(info);
}

void ZVNConnectorDelegatesManager::checkDongleAndDisplayMessage(const QString& text)
{
    dongle_->checkDongleAndDisplayMessage(text);
}

void ZVNConnectorDelegatesManager::raiseTokenChoiceSheetWithTokens(const QVariantList& tokens)
{
    secondFactor_->raiseTokenChoiceSheetWithTokens(tokens);
}

void ZVNConnectorDelegatesManager::raiseCSTokenChoiceSheetWithTokens(const QVariantList& tokens)
{
    secondFactor_->raiseCSTokenChoiceSheetWithTokens(tokens);
}

void ZVNConnectorDelegatesManager::goPaneSecureWithChallenge(const QString& challenge)
{
    secondFactor_->goPaneSecureWithChallenge(challenge);
}

void ZVNConnectorDelegatesManager::goPaneSecureWithChallengeLastLogin(const QString& challenge,
                                                                      const QString& lastLogin)
{
    secondFactor_->goPaneSecureWithChallengeLastLogin(challenge, lastLogin);
}

void ZVNConnectorDelegatesManager::goPaneSecureWithChallengeForAuthType(const QString& challenge, qint64 kind)
{
    secondFactor_->goPaneSecureWithChallengeForAuthType(challenge, kind);
}

void ZVNConnectorDelegatesManager::goPaneSecureSMS()
{
    secondFactor_->goPaneSecureSMS();
}

void ZVNConnectorDelegatesManager::goPaneSecureIdentyKey()
{
    secondFactor_->goPaneSecureIdentyKey();
}

void ZVNConnectorDelegatesManager::goPaneSecureOTP()
{
    secondFactor_->goPaneSecureOTP();
}

void ZVNConnectorDelegatesManager::goPaneConfirmPaymentsWithSMS() {}

void ZVNConnectorDelegatesManager::goPaneConfirmPaymentsWithIdentykey() {}

void ZVNConnectorDelegatesManager::goPaneConfirmPaymentsWithPhototan(const QImage& image)
{
    (void)image;
}

void ZVNConnectorDelegatesManager::goPaneSecureQRCodeWithImage(const QImage& image)
{
    secondFactor_->goPaneSecureQRCodeWithImage(image);
}

void ZVNConnectorDelegatesManager::goPaneSecureKeyFileWithChallenge(const QString& challenge)
{
    secondFactor_->goPaneSecureKeyFileWithChallenge(challenge);
}

void ZVNConnectorDelegatesManager::goPaneSecureChoicesWithItems(const QVariantList& items)
{
    secondFactor_->goPaneSecureChoicesWithItems(items);
}

// The code as the second-factor helper holds it. The connector has its own value, set through
// setSecure, and endConnection clears the two separately.
QString ZVNConnectorDelegatesManager::secure() const
{
    return secondFactor_->secure();
}

void ZVNConnectorDelegatesManager::cancelPaneSecure()
{
    secondFactor_->cancelPaneSecure();
}

void ZVNConnectorDelegatesManager::animatePaneSecureProgress(bool animate)
{
    secondFactor_->animatePaneSecureProgress(animate);
}

void ZVNConnectorDelegatesManager::goPaneSecureMobileIdWithMessage(const QString& text)
{
    secondFactor_->goPaneSecureMobileIdWithMessage(text);
}

void ZVNConnectorDelegatesManager::goPaneSecureAuthentificationApp()
{
    secondFactor_->goPaneSecureAuthentificationApp();
}

void ZVNConnectorDelegatesManager::displayMobileIdMessage(const QString& text)
{
    secondFactor_->displayMobileIdMessage(text);
}

void ZVNConnectorDelegatesManager::displayAuthentificationAppErrorMessage(const QString& text)
{
    secondFactor_->displayAuthentificationAppErrorMessage(text);
}

void ZVNConnectorDelegatesManager::displayFidoKey(const QString& key)
{
    secondFactor_->displayFidoKey(key);
}

void ZVNConnectorDelegatesManager::goPaneNewPassword()
{
    login_->goPaneNewPassword();
}

void ZVNConnectorDelegatesManager::refreshPaneNewPassword()
{
    login_->refreshPaneNewPassword();
}

void ZVNConnectorDelegatesManager::putNewPasswordInPasswordField(const QString& password)
{
    login_->putNewPasswordInPasswordField(password);
}

void ZVNConnectorDelegatesManager::updateGetBalancesInProgressWithMessage(const QString& text)
{
    downloads_->updateGetBalancesInProgressWithMessage(text);
}

void ZVNConnectorDelegatesManager::goPaneBalancesDownloadResult()
{
    downloads_->goPaneBalancesDownloadResult();
}

void ZVNConnectorDelegatesManager::goPaneAccountsBalancesBeforeUpload()
{
    accounts_->goPaneAccountsBalancesBeforeUpload();
}

void ZVNConnectorDelegatesManager::goPanePaymentsUploadResult()
{
    downloads_->goPanePaymentsUploadResult();
}

void ZVNConnectorDelegatesManager::enablePaneBalanceResultOKButton()
{
    downloads_->enablePaneBalanceResultOKButton();
}

void ZVNConnectorDelegatesManager::disablePaneBalanceResultOKButton()
{
    downloads_->disablePaneBalanceResultOKButton();
}

void ZVNConnectorDelegatesManager::animatePaneDtaExportResultProgress(bool animate)
{
    downloads_->animatePaneDtaExportResultProgress(animate);
}

void ZVNConnectorDelegatesManager::displayAccountsBalances(const QSet<QString>& success,
                                                           const QSet<QString>& failure)
{
    downloads_->displayAccountsBalances(success, failure);
}

void ZVNConnectorDelegatesManager::displayEDocumentsDownloadResultMessage(const QString& text)
{
    downloads_->displayEDocumentsDownloadResultMessage(text);
}

void ZVNConnectorDelegatesManager::displayFileUploadInProgress()
{
    downloads_->displayFileUploadInProgress();
}

void ZVNConnectorDelegatesManager::displayPaymentsUploadResultMessageSuccess(const QString& text,
                                                                             bool success)
{
    downloads_->displayPaymentsUploadResultMessageSuccess(text, success);
}

// The text is passed on as markup, so names or bank messages from outside must already be escaped
// by the caller. Plain text belongs in displayPaymentsUploadResultMessageSuccess instead.
void ZVNConnectorDelegatesManager::displayPaymentsUploadResultRichMessageSuccess(const QString& html,
                                                                                 bool success)
{
    downloads_->displayPaymentsUploadResultRichMessage(html, success);
}

void ZVNConnectorDelegatesManager::displayPaymentsUploadResultMessage(const QString& text)
{
    downloads_->displayPaymentsUploadResultMessage(text);
}

void ZVNConnectorDelegatesManager::addAccountForBankInterfaceMatch(const QVariantMap& record)
{
    accounts_->addAccountForBankInterfaceMatch(record);
}

// Gives an empty map when no orders list is set, so a connector sees no files rather than a null
// list.
QVariantMap ZVNConnectorDelegatesManager::filesDictionaryForTelebankingContract(const QString& contract) const
{
    // The orders list answers for the contract asked, whatever order is selected.
    return orders_ ? orders_->filesDictionaryForTelebankingContract(contract) : QVariantMap();
}

void ZVNConnectorDelegatesManager::enableSecureOKButton()
{
    secondFactor_->enableSecureOKButton();
}

// endConnection calls this last, together with emptying the login fields, so a code typed for one
// connection is not still there when the next one opens its pane.
void ZVNConnectorDelegatesManager::clearSecureField()
{
    secondFactor_->clearSecureField();
}

void ZVNConnectorDelegatesManager::goPaneWithIdentifier(const QString& pane)
{
    course_.goPaneWithIdentifier(pane);
}

void ZVNConnectorDelegatesManager::resizeSheetForIdentifier(const QString& pane)
{
    course_.resizeSheetForIdentifier(pane);
}
