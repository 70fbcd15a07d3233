// The controller of the bank connection sheet. It owns one connector of every bank class that has
// registered its factory, chooses the connector of a connection (by the own account's interface, by the
// IBAN's clearing head, by the order row's tab), drives the connection through the sheet's panes and
// receives every callback of the connectors (ZVNConnectorSheet). Two sheets make one each: the export
// sheet (upload of the selected order, with or without balances first) and the balances sheet of the main
// window (balances and statements of one own account).
//
// Each connection has a number. A connector callback made on another thread is queued to the main thread
// with the number of the connection it was made in, and dropped when that connection has ended meanwhile; a
// callback the course of a connection does not allow from the pane shown (ZVNConnectionPaneState) moves
// nothing and tells the user. When a connection ends, the login, password and code fields and the
// connector's copies of them are emptied. A typed password is remembered (when the user asked) only once
// the bank has let the connection past the login pane, so a mistyped password never replaces a good one.
//
// The manager is the face the connectors and the sheet's window talk to; the work is done by one object
// per job: the course of the panes (ZVNSheetCourse), login and keyring (ZVNSheetLogin), second factor
// (ZVNSheetSecondFactor), hardware key (ZVNSheetDongle), downloads (ZVNSheetDownloads), accounts state
// (ZVNSheetAccountsState) and alerts (ZVNSheetAlerts).
//
// Main thread; the ZVNConnectorSheet operations may be called from any thread.
#pragma once

#include "connection/ZVNConnectorSheet.h"
#include "connection/sheet/ZVNSheetCourse.h"
#include "connection/sheet/ZVNSheetDownloads.h"

#include <QHash>
#include <QObject>
#include <functional>
#include <memory>
#include <vector>

class MyAccount;
class PaymentsFile;
class ZVNAppsPreferences;
class ZVNConnector;
class ZVNConnectionSheetView;
class ZVNData;
class ZVNPasswordManager;
class ZVNSheetAccountsState;
class ZVNSheetAlerts;
class ZVNSheetDongle;
class ZVNSheetLogin;
class ZVNSheetSecondFactor;
class ZVNUploadSettings;

// What the sheet needs of the export's orders list beyond ZVNOrdersListSource (the orders list lives with
// the main window's code; its owner fills these in).
struct ZVNOrdersListHooks
{
    std::function<int(int row)> tabIdForSelectedRow;
    std::function<int()> selectedRow;
    std::function<void()> selectFirstOrder;
    std::function<void()> deselectAll;
    std::function<QString(const QString& accountName)> ordersTotalForAccount;
    std::function<void(const std::shared_ptr<MyAccount>&)> addBankForAccount;
    std::function<void(int adviceType, bool batchBooking)> setAdviceTypeBatchBooking;
    std::function<void(bool express)> flagExpress;
    std::function<bool()> areAllFilesExportedOrUploaded;
};

// What the running application gives every connection sheet it opens: the remembered logins and the reader
// of downloaded files. Installed once by the application; tests install their own. The passwords in the
// keyring are kept for the binder the remembered logins are (ZVNPasswordManager::currentBinderName).
struct ZVNConnectionSheetServices
{
    std::shared_ptr<ZVNPasswordManager> passwords;
    ZVNConnectionFilesReader readFiles;
    ZVNAppsPreferences* preferences = nullptr;
    std::function<bool()> internetReachable; // the platform's test when empty
};

class ZVNConnectorDelegatesManager : public QObject, public ZVNConnectorSheet
{
    Q_OBJECT

public:
    static void installServices(ZVNConnectionSheetServices services);
    static const ZVNConnectionSheetServices& installedServices();
    // Takes the installed services (a manager made before an installation keeps what it had).
    void useInstalledServices();

    using Factory = std::function<std::unique_ptr<ZVNConnector>()>;
    // A bank class makes its connectors available by its class name (a row of ZVNConnectorTable). Managers
    // made afterwards own one connector of each registered class.
    static void registerConnectorFactory(const QString& className, Factory factory);
    static void unregisterConnectorFactory(const QString& className);
    static bool hasConnectorFactory(const QString& className);
    // The connector class that serves the account: its connection interface's, else that of the bank its
    // IBAN names; empty for none.
    static QString connectorClassNameForMyAccount(const MyAccount& account);
    // Whether this edition can connect to the account's bank (its connector class is registered).
    static bool canConnectForMyAccount(const MyAccount& account);

    explicit ZVNConnectorDelegatesManager(QObject* parent = nullptr);
    ~ZVNConnectorDelegatesManager() override;

    // --- Set-up by the owner
    void setView(ZVNConnectionSheetView* view);
    ZVNConnectionSheetView* view() const { return course_.view(); }
    void setOrdersList(ZVNOrdersListSource* orders, ZVNOrdersListHooks hooks);
    void setData(ZVNData* data) { data_ = data; }
    ZVNData* data() const { return data_; }
    const ZVNOrdersListHooks& ordersListHooks() const { return hooks_; }
    void setPreferences(ZVNAppsPreferences* preferences);
    void setPasswordManager(std::shared_ptr<ZVNPasswordManager> manager);
    // Whether the network answers (the platform's test by default).
    void setInternetReachable(std::function<bool()> reachable);
    // Converts one downloaded statement file into the binder's entries; false when no reader accepts it.
    void setFileConverter(std::function<bool(const QString& path, const QString& bank)> convert);
    // The same, answered later: the sheet waits (result OK disabled) until `done` is called.
    void setFilesReader(ZVNConnectionFilesReader reader);
    // Downloaded files are being read into the binder.
    bool isReadingFiles() const;
    // The sheet has ended with the code (after endSheet on the view).
    std::function<void(int code)> sheetEnded;
    // Posted notifications ("ZVNAccountsBalancesShouldBeUpdatedNotification", …).
    std::function<void(const QString& name)> postNotification;

    // --- Connectors
    const std::vector<ZVNConnector*>& allConnectors() const { return allConnectorsOrdered_; }
    ZVNConnector* connectorForClassName(const QString& className) const;
    ZVNConnector* currentConnector() const { return course_.connector(); }
    void setCurrentConnector(ZVNConnector* connector);
    // The class the current connection wants when its connector has not been registered yet; empty else.
    QString missingConnectorClassName() const { return missingConnectorClassName_; }
    void clearConnectors();
    ZVNConnector* connectorForIBAN(const QString& iban) const;
    void setupBanksAndContractsWithAccountIsDownloadOnly(const QString& accountName, bool isDownloadOnly);
    void setupConnectorWithMyAccountIsDownloadOnly(const std::shared_ptr<MyAccount>& account,
                                                   bool isDownloadOnly);
    // The orders list selected a row: its connector is set up and the summary shows the row's settings.
    void orderRowSelected(int row, const std::shared_ptr<MyAccount>& account);
    void expandSheetAndDisplayPaneForSelectedIndex(int row);

    // --- Mode
    void setIsGetBalancesOnly(bool value) { course_.setBalancesOnly(value); }
    bool isGetBalancesOnly() const override { return course_.balancesOnly(); }
    bool shouldDownloadAccountsBalances() const { return shouldDownloadAccountsBalances_; }
    bool wantsPaymentsDataUpload() const override { return !course_.balancesOnly(); }
    bool wantsAccountsBalances() const override
    {
        return course_.balancesOnly() || shouldDownloadAccountsBalances_;
    }
    bool isIso() const override;
    bool wantsDongle() const;
    bool hasDongle() const;
    bool wantsMobileID() const override;
    bool wantsAuthentificationApp() const override;

    // --- The course of a connection
    const ZVNConnectionPaneState& paneState() const { return course_.paneState(); }
    QString currentPane() const { return course_.currentPane(); }
    quint64 connectionNumber() const { return course_.number(); }
    // Callbacks that arrived after their connection had ended, and callbacks out of turn.
    int droppedLateCallbacks() const { return course_.droppedLateCallbacks(); }
    int refusedCallbacks() const { return course_.refusedCallbacks(); }
    ZVNUploadSettings& uploadSettings() const { return *uploadSettings_; }
    void setIsFirstShot(bool value) { course_.paneState().setIsFirstShot(value); }

    void goPaneWithIdentifier(const QString& pane);
    void resizeSheetForIdentifier(const QString& pane);
    void selectFirstOrder();
    void selectMiscInPaneOrdersSummary();
    void setupBankLogos();

    // --- User actions
    void okPaneOrders();
    void okPaneOrdersDownloadAccountBalances();
    void okPaneLoginAndPassword();
    void changePassword();
    // The user changed the text of a field of the window (its outlet): the login pane's buttons follow.
    void controlTextDidChange(const QString& outlet);
    void okPaneLoginAndPassword2();
    void okPaneInfos();
    void cancelPaneInfos();
    void okPaneNewPassword();
    void cancelPaneNewPassword();
    void storeWantsDongleConnection(bool wants);
    void storeWantsMobileIDConnection(int tag);
    void okCheckDongleSheet();
    void cancelCheckDongleSheet();
    void okPaneSecureChallenge();
    void okPaneSecureSMS();
    void okPaneSecureQRCode();
    void okPaneSecureIdentyKey();
    void cancelPaneSecureChallenge();
    void cancelPaneSecureQRCode();
    void cancelPaneSecureMobileId();
    void cancelPaneSecureAuthentificationApp();
    void okPaneTokenChoice();
    void requestNewSMS();
    void okConfirmPaymentsWithSMS();
    void okConfirmPaymentsWithPhototan();
    void continueAfterDongleConfirmation();
    void cancelConfirmPayments();
    void okPaneBalanceResult();
    void cancelPaneBalanceResult();
    void okFileUploadResult();
    // The key-check timer, running while its sheet is up.
    bool isCheckDongleTimerActive() const;
    void checkDongleConnected();

    // --- Downloads, accounts state and matching
    // Reads the files; `then` runs with the files that gave nothing added to `failures`, on the main thread
    // and only while the connection that asked is still the current one.
    void parseFiles(const QSet<QString>& paths, const QSet<QString>& failures,
                    std::function<void(const QSet<QString>& failures)> then);
    QString successMessageForPaths(const QSet<QString>& paths) const;
    QString failureMessageForPaths(const QSet<QString>& paths) const;
    QString accountsStringInSet(const QSet<QString>& entries, bool* isOne) const;
    const QList<QStringList>& accountsStateRows() const;
    void setupAccountsBalances();
    void addSummaryRowForAccount(const QString& representation);
    void addSummaryRowForUnMatchedAccount(const QString& representation);
    void flushDatasource();
    QVariantList accountsToMatch() const;

    // --- Messages
    void displayErrorMessageForIdentifierMessage(const QString& identifier, const QString& message);

    // --- ZVNConnectorSheet
    void showConnectorAlert(const QString& title, const QString& text) override;
    void showConnectorAlertThen(const QString& title, const QString& text,
                                std::function<void()> closed) override;
    void displayErrorMessageWithTitle(const QString& message, const QString& title) override;
    void displayMessage(const QString& text) override;
    void displayInfo(const QString& text) override;
    void displayMessageForInfo(const QVariantMap& info) override;
    // Asks through the window and, on yes, hands the address to the page opener.
    void offerToOpenBankPage(const QUrl& url) override;
    // What opens a bank's page (the desktop's browser; tests set their own); an empty one restores it.
    static void setBankPageOpener(std::function<bool(const QUrl&)> opener);
    void goPaneLoginAndPassword() override;
    void refreshPaneLoginAndPassword() override;
    void enableLoginAndPasswordOKButton() override;
    void animatePaneLoginAndPasswordProgress(bool animate) override;
    void cancelPaneLoginAndPassword() override;
    void handleAuthRequestFailureWithInfo(const QVariantMap& info) override;
    void handleLoginRequestFailureWithInfo(const QVariantMap& info) override;
    void checkDongleAndDisplayMessage(const QString& text) override;
    void raiseTokenChoiceSheetWithTokens(const QVariantList& tokens) override;
    void raiseCSTokenChoiceSheetWithTokens(const QVariantList& tokens) override;
    void goPaneSecureWithChallenge(const QString& challenge) override;
    void goPaneSecureWithChallengeLastLogin(const QString& challenge, const QString& lastLogin) override;
    void goPaneSecureWithChallengeForAuthType(const QString& challenge, qint64 kind) override;
    void goPaneSecureSMS() override;
    void goPaneSecureIdentyKey() override;
    void goPaneSecureOTP() override;
    void goPaneConfirmPaymentsWithSMS() override;
    void goPaneConfirmPaymentsWithIdentykey() override;
    void goPaneConfirmPaymentsWithPhototan(const QImage& image) override;
    void goPaneSecureQRCodeWithImage(const QImage& image) override;
    void goPaneSecureKeyFileWithChallenge(const QString& challenge) override;
    void goPaneSecureChoicesWithItems(const QVariantList& items) override;
    QString secure() const override;
    void cancelPaneSecure() override;
    void animatePaneSecureProgress(bool animate) override;
    void goPaneSecureMobileIdWithMessage(const QString& text) override;
    void goPaneSecureAuthentificationApp() override;
    void displayMobileIdMessage(const QString& text) override;
    void displayAuthentificationAppErrorMessage(const QString& text) override;
    void displayFidoKey(const QString& key) override;
    void goPaneNewPassword() override;
    void refreshPaneNewPassword() override;
    void putNewPasswordInPasswordField(const QString& password) override;
    void updateGetBalancesInProgressWithMessage(const QString& text) override;
    void goPaneBalancesDownloadResult() override;
    void goPaneAccountsBalancesBeforeUpload() override;
    void goPanePaymentsUploadResult() override;
    void goPaneOrdersSummary() override;
    void enablePaneBalanceResultOKButton() override;
    void disablePaneBalanceResultOKButton() override;
    void animatePaneDtaExportResultProgress(bool animate) override;
    void displayAccountsBalances(const QSet<QString>& success, const QSet<QString>& failure) override;
    void displayEDocumentsDownloadResultMessage(const QString& text) override;
    void displayFileUploadInProgress() override;
    void displayPaymentsUploadResultMessageSuccess(const QString& text, bool success) override;
    void displayPaymentsUploadResultMessage(const QString& text) override;
    void displayPaymentsUploadResultRichMessageSuccess(const QString& html, bool success) override;
    void addAccountForBankInterfaceMatch(const QVariantMap& record) override;
    ZVNOrdersListSource* ordersDatasourceController() const override { return orders_; }
    QVariantMap filesDictionaryForTelebankingContract(const QString& contract) const override;

    // The secure pane's progress indicators and OK buttons.
    void enableSecureOKButton();
    void clearSecureField();

private:
    void endConnection();

    ZVNSheetCourse course_{*this};
    ZVNOrdersListSource* orders_ = nullptr;
    ZVNOrdersListHooks hooks_;
    ZVNData* data_ = nullptr;
    ZVNAppsPreferences* preferences_ = nullptr;
    std::unique_ptr<ZVNUploadSettings> uploadSettings_;
    std::unique_ptr<ZVNSheetAlerts> alerts_;
    std::unique_ptr<ZVNSheetLogin> login_;
    std::unique_ptr<ZVNSheetDongle> dongle_;
    std::unique_ptr<ZVNSheetSecondFactor> secondFactor_;
    std::unique_ptr<ZVNSheetAccountsState> accounts_;
    std::unique_ptr<ZVNSheetDownloads> downloads_;

    std::vector<std::unique_ptr<ZVNConnector>> connectors_;
    std::vector<ZVNConnector*> allConnectorsOrdered_;
    QHash<QString, ZVNConnector*> connectorsByClass_;
    QString missingConnectorClassName_;
    bool shouldDownloadAccountsBalances_ = false;
};
