// The login panes of the connection sheet and the remembered logins: the fields filled from the keyring,
// the road to the bank's login a connector asks for, the new-password pane. A typed password is remembered
// (when the user asked) only once the bank has let the connection past the login pane, so a mistyped
// password never replaces a good one.
#pragma once

#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class ZVNConnectorDelegatesManager;
class ZVNPasswordManager;
class ZVNSheetCourse;

class ZVNSheetLogin
{
public:
    ZVNSheetLogin(ZVNSheetCourse& course, ZVNConnectorDelegatesManager& sheet)
        : course_(course), sheet_(sheet)
    {}

    void setPasswordManager(std::shared_ptr<ZVNPasswordManager> manager) { passwords_ = std::move(manager); }
    void setInternetReachable(std::function<bool()> reachable) { reachable_ = std::move(reachable); }

    void okPaneOrders();
    void goPaneLoginAndPassword();
    void goPaneLoginAndPasswordNoThread();
    void refreshPaneLoginAndPassword();
    void enableLoginAndPasswordOKButton();
    void animatePaneLoginAndPasswordProgress(bool animate);
    void cancelPaneLoginAndPassword();
    void okPaneLoginAndPassword();
    void changePassword();
    // The change of password is offered only while the login and the password field hold text.
    void controlTextDidChange(const QString& outlet);
    void okPaneLoginAndPassword2();
    void okPaneInfos();
    void cancelPaneInfos();
    void goPaneNewPassword();
    void refreshPaneNewPassword();
    // After a change of password the bank accepted: the login pane holds the new password for the next
    // login.
    void putNewPasswordInPasswordField(const QString& password);
    void okPaneNewPassword();
    void cancelPaneNewPassword();
    void storeWantsDongleConnection(bool wants);
    void storeWantsMobileIDConnection(int tag);
    void handleAuthRequestFailureWithInfo(const QVariantMap& info);
    void handleLoginRequestFailureWithInfo(const QVariantMap& info);

    void dealInterfaceInPaneLoginAndPassword();
    void showHideResendSMSButton();
    void emptyLoginFields();
    // The bank let the connection past the login pane: the typed login is remembered when asked.
    void rememberTypedLogin();
    // A login not (yet) let through is never remembered.
    void forgetTypedLogin() { typedLogin_.reset(); }

private:
    void setupLoginAndPasswordFields();
    // The pane filled with what was remembered, the box ticked (no password: the field is left as it is).
    void fillRememberedLogin(const QString& login, const QString& password, const QString& login2);
    void resetPasswordFields();
    void showHideChangePasswordButton();
    void followLoginRoad(bool changingPassword);
    void loginCommonRoad();
    void loginDongleSheetRoad();
    void loginDonglePinRoad();
    void loginSecondPaneRoad();
    bool loginAndPasswordValid(bool showErrors);
    bool internetReachable() const;
    void noteTypedLogin();
    void forgetRememberedLogin();

    struct TypedLogin
    {
        QString login, login2, password, bank, iban, binder;
        bool remember = false;
    };

    ZVNSheetCourse& course_;
    ZVNConnectorDelegatesManager& sheet_;
    std::shared_ptr<ZVNPasswordManager> passwords_;
    std::function<bool()> reachable_;
    std::optional<TypedLogin> typedLogin_;
};
