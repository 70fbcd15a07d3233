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
// Main thread; the ZVNConnectorSheet operations may be called from any thread.
#pragma once

#include "connection/ZVNConnectorSheet.h"
#include "connection/sheet/ZVNConnectionPaneState.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class MyAccount;
class QThread;
class ZVNAppsPreferences;
class ZVNConnector;
class ZVNConnectionSheetView;
class ZVNData;
class ZVNPasswordManager;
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

// Reads downloaded statement files into the binder's statements and calls back on the main thread with the
// files that gave nothing (a reader for the application reads on a worker, ZVNDownloadsReader).
using ZVNConnectionFilesReader = std::function<void(const QStringList& paths, const QString& bank,
                                                    QObject* context,
                                                    std::function<void(const QSet<QString>& unread)> done)>;

// What the running application gives every connection sheet it opens: the remembered logins, the reader
// of downloaded files and the binder's name. Installed once by the application; tests install their own.
struct ZVNConnectionSheetServices
{
    std::shared_ptr<ZVNPasswordManager> passwords;
    ZVNConnectionFilesReader readFiles;
    std::function<QString()> binderName;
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

    explicit ZVNConnectorDelegatesManager(QObject* parent = nullptr);
    ~ZVNConnectorDelegatesManager() override;

    // --- Set-up by the owner
    void setView(ZVNConnectionSheetView* view);
    ZVNConnectionSheetView* view() const { return view_; }
    void setOrdersList(ZVNOrdersListSource* orders, ZVNOrdersListHooks hooks);
    void setData(ZVNData* data) { data_ = data; }
    void setPreferences(ZVNAppsPreferences* preferences);
    void setPasswordManager(std::shared_ptr<ZVNPasswordManager> manager) { passwords_ = std::move(manager); }
    void setBinderName(std::function<QString()> binderName) { binderName_ = std::move(binderName); }
    // Whether the network answers (the platform's test by default).
    void setInternetReachable(std::function<bool()> reachable) { reachable_ = std::move(reachable); }
    // Converts one downloaded statement file into the binder's entries; false when no reader accepts it.
    void setFileConverter(std::function<bool(const QString& path, const QString& bank)> convert);
    // The same, answered later: the sheet waits (result OK disabled) until `done` is called.
    void setFilesReader(ZVNConnectionFilesReader reader) { readFiles_ = std::move(reader); }
    // Downloaded files are being read into the binder.
    bool isReadingFiles() const { return readingFiles_; }
    // The sheet has ended with the code (after endSheet on the view).
    std::function<void(int code)> sheetEnded;
    // Posted notifications ("ZVNAccountsBalancesShouldBeUpdatedNotification", …).
    std::function<void(const QString& name)> postNotification;

    // --- Connectors
    const std::vector<ZVNConnector*>& allConnectors() const { return allConnectorsOrdered_; }
    ZVNConnector* connectorForClassName(const QString& className) const;
    ZVNConnector* currentConnector() const { return currentConnector_; }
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
    void setIsGetBalancesOnly(bool value) { isGetBalancesOnly_ = value; }
    bool isGetBalancesOnly() const override { return isGetBalancesOnly_; }
    bool shouldDownloadAccountsBalances() const { return shouldDownloadAccountsBalances_; }
    bool wantsPaymentsDataUpload() const override { return !isGetBalancesOnly_; }
    bool wantsAccountsBalances() const override
    {
        return isGetBalancesOnly_ || shouldDownloadAccountsBalances_;
    }
    bool isIso() const override;
    bool wantsDongle() const;
    bool hasDongle() const;
    bool wantsMobileID() const override;
    bool wantsAuthentificationApp() const override;

    // --- The course of a connection
    const ZVNConnectionPaneState& paneState() const { return paneState_; }
    QString currentPane() const { return paneState_.currentPane(); }
    quint64 connectionNumber() const { return connectionNumber_.load(); }
    // Callbacks that arrived after their connection had ended, and callbacks out of turn.
    int droppedLateCallbacks() const { return droppedLate_; }
    int refusedCallbacks() const { return refused_; }
    ZVNUploadSettings& uploadSettings() const { return *uploadSettings_; }
    void setIsFirstShot(bool value) { paneState_.setIsFirstShot(value); }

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
    bool isCheckDongleTimerActive() const { return checkDongleTimer_.isActive(); }
    void checkDongleConnected();

    // --- Downloads, accounts state and matching
    // Reads the files; `then` runs with the files that gave nothing added to `failures`, on the main thread
    // and only while the connection that asked is still the current one.
    void parseFiles(const QSet<QString>& paths, const QSet<QString>& failures,
                    std::function<void(const QSet<QString>& failures)> then);
    QString successMessageForPaths(const QSet<QString>& paths) const;
    QString failureMessageForPaths(const QSet<QString>& paths) const;
    QString accountsStringInSet(const QSet<QString>& entries, bool* isOne) const;
    const QList<QStringList>& accountsStateRows() const { return accountsState_; }
    void setupAccountsBalances();
    void addSummaryRowForAccount(const QString& representation);
    void addSummaryRowForUnMatchedAccount(const QString& representation);
    void flushDatasource();
    QVariantList accountsToMatch() const;

    // --- Messages
    void displayErrorMessageForIdentifierMessage(const QString& identifier, const QString& message);

    // --- ZVNConnectorSheet
    void showConnectorAlert(const QString& title, const QString& text) override;
    void displayErrorMessageWithTitle(const QString& message, const QString& title) override;
    void displayMessage(const QString& text) override;
    void displayInfo(const QString& text) override;
    void displayMessageForInfo(const QVariantMap& info) override;
    void goPaneLoginAndPassword() override;
    void refreshPaneLoginAndPassword() override;
    void enableLoginAndPasswordOKButton() override;
    void animatePaneLoginAndPasswordProgress(bool animate) override;
    void cancelPaneLoginAndPassword() override;
    void handleAuthRequestFailureWithInfo(const QVariantMap& info) override;
    void handleLoginRequestFailureWithInfo(const QVariantMap& info) override;
    void checkDongleAndDisplayMessage(const QString& text) override;
    void raiseTokenChoiceSheetWithTokens(const QVariantList& tokens) override;
    void goPaneSecureWithChallenge(const QString& challenge) override;
    void goPaneSecureWithChallengeLastLogin(const QString& challenge, const QString& lastLogin) override;
    void goPaneSecureWithChallengeForAuthType(const QString& challenge, qint64 kind) override;
    void goPaneSecureSMS() override;
    void goPaneSecureIdentyKey() override;
    void goPaneSecureOTP() override;
    void goPaneSecureQRCodeWithImage(const QImage& image) override;
    void goPaneSecureKeyFileWithChallenge(const QString& challenge) override;
    void goPaneSecureChoicesWithItems(const QVariantList& items) override;
    QString secure() const override;
    void cancelPaneSecure() override;
    void animatePaneSecureProgress(bool animate) override;
    void displayMobileIdMessage(const QString& text) override;
    void displayAuthentificationAppErrorMessage(const QString& text) override;
    void displayFidoKey(const QString& key) override;
    void goPaneNewPassword() override;
    void refreshPaneNewPassword() override;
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
    void addAccountForBankInterfaceMatch(const QVariantMap& record) override;
    ZVNOrdersListSource* ordersDatasourceController() const override { return orders_; }
    QVariantMap filesDictionaryForTelebankingContract(const QString& contract) const override;

    // The secure pane's progress indicators and OK buttons.
    void enableSecureOKButton();
    void clearSecureField();

private:
    // Runs the work now on the main thread; from another thread queues it with the connection's number.
    void hop(std::function<void()> work);
    // Moves the sheet by the event when the course allows it from the pane shown; false (and the user
    // told, for a connector's callback) when not.
    bool move(ZVNConnectionEvent event, const QString& requested = QString());
    void showPaneNow(const QString& pane);
    void beginConnection();
    void endConnection();
    void endSheet(int code);
    ZVNConnectionPaneState::Sizing sizing() const;
    void setText(const QString& outlet, const QString& text);
    QString text(const QString& outlet) const;
    void enable(const QString& outlet, bool enabled);
    void animate(const QString& outlet, bool animate);
    void goPaneLoginAndPasswordNoThread();
    void setupLoginAndPasswordFields();
    void resetPasswordFields();
    void emptyLoginFields();
    void dealInterfaceInPaneLoginAndPassword();
    void showHideChangePasswordButton();
    void showHideResendSMSButton();
    void loginCommonRoad();
    void loginUbsRoad();
    void loginBcnRoad();
    void loginPostFinanceRoad();
    bool loginAndPasswordValid(bool showErrors);
    void noteTypedLogin();
    void rememberTypedLogin();
    void forgetRememberedLogin();
    void sendSecureCode(const QString& code, bool qrPane);
    bool internetReachable() const;
    void scheduleCheckDongleTimer();
    void invalidateCheckDongleTimer();
    void parseAndHandleErrorsForFiles(const QSet<QString>& success, const QSet<QString>& failure);
    void showBalancesResult(const QSet<QString>& successes, const QSet<QString>& failures);
    QString accountNameForRepresentation(const QString& representation) const;
    QString balanceOfAccount(const QString& representation) const;
    QString ordersTotalForAccount(const QString& accountName) const;
    void reloadAccountsStateTableView();

    struct TypedLogin
    {
        QString login, login2, password, bank, iban, binder;
        bool remember = false;
    };

    ZVNConnectionSheetView* view_ = nullptr;
    ZVNOrdersListSource* orders_ = nullptr;
    ZVNOrdersListHooks hooks_;
    ZVNData* data_ = nullptr;
    ZVNAppsPreferences* preferences_ = nullptr;
    std::shared_ptr<ZVNPasswordManager> passwords_;
    std::function<QString()> binderName_;
    std::function<bool()> reachable_;
    ZVNConnectionFilesReader readFiles_;
    bool readingFiles_ = false;
    std::unique_ptr<ZVNUploadSettings> uploadSettings_;

    std::vector<std::unique_ptr<ZVNConnector>> connectors_;
    std::vector<ZVNConnector*> allConnectorsOrdered_;
    QHash<QString, ZVNConnector*> connectorsByClass_;
    ZVNConnector* currentConnector_ = nullptr;
    QString missingConnectorClassName_;

    ZVNConnectionPaneState paneState_;
    std::atomic<quint64> connectionNumber_{1};
    int droppedLate_ = 0;
    int refused_ = 0;
    bool isGetBalancesOnly_ = false;
    bool shouldDownloadAccountsBalances_ = false;
    std::optional<TypedLogin> typedLogin_;
    QTimer checkDongleTimer_;
    QList<QStringList> accountsState_;
    QList<QStringList> failedAccountRows_;
    QVariantList tokenChoices_;
    QVariantList devices_;
    QHash<QString, QPair<QSet<QString>, QSet<QString>>> accountsToMatchByBank_;
};
