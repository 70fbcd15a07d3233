// What a connector asks of the connection sheet that drives it: the panes it moves on, the alerts it
// shows, the state of the login pane and the file chosen for upload. The connection sheet implements it;
// connectors reach it only through this interface (tests use a recording fake). Every operation is called
// on the main thread: the connector hops there first when an answer arrives on a worker.
#pragma once

#include <QImage>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

class ZVNOrdersListSource;

class ZVNConnectorSheet
{
public:
    virtual ~ZVNConnectorSheet() = default;

    // --- Alerts and messages
    // Beeps and shows an alert with the title and text as a sheet on the connection window.
    virtual void showConnectorAlert(const QString& title, const QString& text) = 0;
    // The same alert, then `closed` once the user has closed it (never when the connection ended first).
    virtual void showConnectorAlertThen(const QString& title, const QString& text, std::function<void()> closed) = 0;
    virtual void displayErrorMessageWithTitle(const QString& message, const QString& title) = 0;
    virtual void displayMessage(const QString& text) = 0;
    virtual void displayInfo(const QString& text) = 0;
    virtual void displayMessageForInfo(const QVariantMap& info) = 0;
    // Asks the user whether to open a page of the bank's own site (an https address the connector checked)
    // in the desktop's browser, and opens it only on yes. A sheet that cannot ask opens nothing.
    virtual void offerToOpenBankPage(const QUrl& url) { (void)url; }

    // --- Login pane
    virtual void goPaneLoginAndPassword() = 0;
    virtual void refreshPaneLoginAndPassword() = 0;
    virtual void enableLoginAndPasswordOKButton() = 0;
    virtual void animatePaneLoginAndPasswordProgress(bool animate) = 0;
    virtual void cancelPaneLoginAndPassword() = 0;
    virtual void handleAuthRequestFailureWithInfo(const QVariantMap& info) = 0;
    virtual void handleLoginRequestFailureWithInfo(const QVariantMap& info) = 0;
    virtual bool wantsMobileID() const = 0;
    virtual bool wantsAuthentificationApp() const = 0;
    virtual void checkDongleAndDisplayMessage(const QString& text) = 0;

    // --- Second factor
    virtual void raiseTokenChoiceSheetWithTokens(const QVariantList& tokens) = 0;
    // The choice among the login tokens a Credit Suisse user holds (records {"index", "type", "value"}): a
    // pop-up of their "value" texts with the binder's last choice preselected; the chosen text becomes the
    // binder's last choice and its record goes to the connector's tokenSelectionRequest(). No token, or
    // none with the chosen text, is the "ZVNFetchingTokensError" failure of the login.
    virtual void raiseCSTokenChoiceSheetWithTokens(const QVariantList& tokens) = 0;
    virtual void goPaneSecureWithChallenge(const QString& challenge) = 0;
    virtual void goPaneSecureWithChallengeLastLogin(const QString& challenge, const QString& lastLogin) = 0;
    virtual void goPaneSecureWithChallengeForAuthType(const QString& challenge, qint64 kind) = 0;
    virtual void goPaneSecureSMS() = 0;
    virtual void goPaneSecureIdentyKey() = 0;
    virtual void goPaneSecureOTP() = 0;
    virtual void goPaneSecureQRCodeWithImage(const QImage& image) = 0;
    virtual void goPaneSecureKeyFileWithChallenge(const QString& challenge) = 0;
    virtual void goPaneSecureChoicesWithItems(const QVariantList& items) = 0;
    // The confirmation of an uploaded payments file: by a code sent as SMS, on the user's identity key (no
    // code to type), or by a photoTAN read from the image.
    virtual void goPaneConfirmPaymentsWithSMS() = 0;
    virtual void goPaneConfirmPaymentsWithIdentykey() = 0;
    virtual void goPaneConfirmPaymentsWithPhototan(const QImage& image) = 0;
    virtual QString secure() const = 0;
    virtual void cancelPaneSecure() = 0;
    virtual void animatePaneSecureProgress(bool animate) = 0;
    // The wait for a confirmation on the user's phone: the mobile-ID pane with the text, or the app's pane;
    // each starts its progress and clears the connector's cancel flag of that method.
    virtual void goPaneSecureMobileIdWithMessage(const QString& text) = 0;
    virtual void goPaneSecureAuthentificationApp() = 0;
    virtual void displayMobileIdMessage(const QString& text) = 0;
    virtual void displayAuthentificationAppErrorMessage(const QString& text) = 0;
    virtual void displayFidoKey(const QString& key) = 0;
    virtual void goPaneNewPassword() = 0;
    virtual void refreshPaneNewPassword() = 0;
    // After the bank accepted a new password: the login pane's password field holds it, so the next login
    // uses it (it is remembered only once a login with it succeeds).
    virtual void putNewPasswordInPasswordField(const QString& password) = 0;

    // --- Downloads, balances and upload
    virtual bool isGetBalancesOnly() const = 0;
    virtual bool wantsAccountsBalances() const = 0;
    virtual bool wantsPaymentsDataUpload() const = 0;
    virtual bool isIso() const = 0;
    virtual void updateGetBalancesInProgressWithMessage(const QString& text) = 0;
    virtual void goPaneBalancesDownloadResult() = 0;
    virtual void goPaneAccountsBalancesBeforeUpload() = 0;
    virtual void goPanePaymentsUploadResult() = 0;
    virtual void goPaneOrdersSummary() = 0;
    virtual void enablePaneBalanceResultOKButton() = 0;
    virtual void disablePaneBalanceResultOKButton() = 0;
    virtual void animatePaneDtaExportResultProgress(bool animate) = 0;
    // {"success": set of stored statement paths, "failure": set of paths or texts}
    virtual void displayAccountsBalances(const QSet<QString>& success, const QSet<QString>& failure) = 0;
    virtual void displayEDocumentsDownloadResultMessage(const QString& text) = 0;
    virtual void displayFileUploadInProgress() = 0;
    virtual void displayPaymentsUploadResultMessageSuccess(const QString& text, bool success) = 0;
    virtual void displayPaymentsUploadResultMessage(const QString& text) = 0;
    // The same as rich text: markup made by the connector, in which every text of the bank is escaped.
    virtual void displayPaymentsUploadResultRichMessageSuccess(const QString& html, bool success) = 0;
    // {"bank", "account" (the own account's IBAN), "accountsOnServer"}
    virtual void addAccountForBankInterfaceMatch(const QVariantMap& record) = 0;

    // --- The order chosen for upload
    virtual ZVNOrdersListSource* ordersDatasourceController() const = 0;
    virtual QVariantMap filesDictionaryForTelebankingContract(const QString& contract) const = 0;
};
