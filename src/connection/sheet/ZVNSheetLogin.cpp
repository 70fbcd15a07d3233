/*
 * Runs the login panes of a connection, from filling in a remembered login to asking the bank. OK
 * on the login pane follows one of four roads chosen by the connector's capabilities; they check
 * the entries, hand them to the connector and call authRequest, while the road with a second login
 * first moves to another pane. What the user typed is held in typedLogin_ and written by
 * rememberTypedLogin, not at OK, whereas forgetting a login happens at once. The login pane must
 * be emptied before the remembered login is looked up, because a late keyring answer does not
 * overwrite fields that hold text.
 */
#include "connection/sheet/ZVNSheetLogin.h"

#include "connection/ZVNConnector.h"
#include "connection/ZVNPasswordManager.h"
#include "connection/sheet/ZVNConnectionSheetView.h"
#include "connection/sheet/ZVNConnectorDelegatesManager.h"
#include "connection/sheet/ZVNSheetCourse.h"
#include "foundation/Localization.h"
#include "foundation/SystemServices.h"

#include <QTimer>

namespace {
namespace Panes = ZVNConnectionPanes;

// The label under which failures to remove, store or replace a password are reported to the error
// log.
const char* const rememberingContext = "-[ZVNConnectorDelegatesManager storeOrRemovePasswordInKeychain]";
} // namespace

// Also empties the second login and both new-password fields. The secure field is not among them;
// callers clear it through the sheet.
void ZVNSheetLogin::emptyLoginFields()
{
    for (const char* outlet :
         {"loginField", "passwordField", "user2Field", "changedPasswordField", "changedPasswordField2"})
        course_.setText(QLatin1String(outlet), QString());
}

// Unticks the box along with the fields, so the pane does not offer to remember a login that is no
// longer there.
void ZVNSheetLogin::resetPasswordFields()
{
    if (course_.view())
        course_.view()->setControlChecked(QStringLiteral("shouldRememberPasswordCheckBox"), false);
    emptyLoginFields();
}

// An empty password or second login leaves its field untouched. Callers use this for a bank
// without a password by passing an empty one.
void ZVNSheetLogin::fillRememberedLogin(const QString& login, const QString& password, const QString& login2)
{
    if (course_.view())
        course_.view()->setControlChecked(QStringLiteral("shouldRememberPasswordCheckBox"), true);
    course_.setText(QStringLiteral("loginField"), login);
    if (!password.isEmpty())
        course_.setText(QStringLiteral("passwordField"), password);
    if (!login2.isEmpty())
        course_.setText(QStringLiteral("user2Field"), login2);
}

// Fills the pane from what is remembered. The login is looked up directly, but the password comes
// from the keyring through a callback, so this returns before the fields are certain to be filled.
// Without a remembered login or a binder name the fields are reset.
void ZVNSheetLogin::setupLoginAndPasswordFields()
{
    ZVNConnector* connector = course_.connector();
    const QString binder = ZVNPasswordManager::currentBinderName();
    const QString login =
        (connector && passwords_)
            ? passwords_->loginForBankIbanLoginNumber(connector->bank(), connector->iban(), 1)
            : QString();
    // A login that is not empty also proves that connector and passwords_ are set, which the code
    // below relies on when it uses both unchecked.
    if (login.isEmpty() || binder.isEmpty()) {
        resetPasswordFields();
        showHideChangePasswordButton();
        return;
    }
    // Taken now and compared in the callback, so an answer meant for an earlier connection is
    // dropped.
    const quint64 number = course_.number();
    const QString login2 =
        connector->capabilities().secondLogin
            ? passwords_->loginForBankIbanLoginNumber(connector->bank(), connector->iban(), 2)
            : QString();
    // A bank that asks for no password has only the login remembered (see noteTypedLogin): it stands for
    // itself, or the login the user chose to keep would be emptied and then forgotten at the next OK.
    if (!connector->needsPasswordField()) {
        fillRememberedLogin(login, QString(), login2);
        showHideChangePasswordButton();
        return;
    }
    ZVNPasswordManager::passwordForBinderBankLogin(
        binder, connector->bank(), login, &course_.owner(),
        [this, number, login, login2](const QString& password, int) {
            // The keyring answered after the connection ended or the user started typing.
            if (number != course_.number() || course_.currentPane() != Panes::loginPassword)
                return;
            // Text in either field means the user was faster than the keyring, and the typed text
            // wins.
            if (!course_.text(QStringLiteral("loginField")).isEmpty() ||
                !course_.text(QStringLiteral("passwordField")).isEmpty())
                return;
            // Without its password the remembered login is not shown either; the pane starts blank
            // with the box unticked.
            if (password.isEmpty())
                resetPasswordFields();
            else
                fillRememberedLogin(login, password, login2);
            showHideChangePasswordButton();
        });
    // Sets the button for the time until the keyring answers; the callback sets it again once the
    // fields have changed.
    showHideChangePasswordButton();
}

// Adapts the labels and optional controls of the login pane to the connector. The login and
// password texts are not touched, so it can be called while the user is typing. Without a
// connector the labels are empty, the password field is shown, and the key box and the radio are
// hidden.
void ZVNSheetLogin::dealInterfaceInPaneLoginAndPassword()
{
    course_.hop([this] {
        if (!course_.view())
            return;
        ZVNConnector* connector = course_.connector();
        course_.setText(QStringLiteral("loginLabel"), connector ? connector->loginLabel() : QString());
        course_.setText(QStringLiteral("passwordLabel"), connector ? connector->passwordLabel() : QString());
        const bool passwordShown = !connector || connector->needsPasswordField();
        course_.view()->setControlVisible(QStringLiteral("passwordLabel"), passwordShown);
        course_.view()->setControlVisible(QStringLiteral("passwordField"), passwordShown);
        // The box promises just what will be kept: the password, or the login alone where the bank
        // asks for no password.
        course_.setText(QStringLiteral("shouldRememberPasswordCheckBox"),
                        localizedMiscString(passwordShown ? QStringLiteral("rememberPassword")
                                                          : QStringLiteral("rememberLogin")));
        const bool dongle = connector && connector->hasDongle();
        course_.setText(QStringLiteral("connectWithDongleCheckBox"),
                        connector ? connector->connectsWithDongleCheckboxLabel() : QString());
        course_.view()->setControlVisible(QStringLiteral("connectWithDongleCheckBox"), dongle);
        course_.enable(QStringLiteral("connectWithDongleCheckBox"), dongle);
        if (dongle)
            course_.view()->setControlChecked(QStringLiteral("connectWithDongleCheckBox"),
                                              connector->wantsDongle());
        // The choice is offered when both methods exist and there is no login key; with a single
        // method there would be nothing to choose.
        const bool choice =
            !dongle && connector && connector->hasMobileID() && connector->hasAuthentificationApp();
        course_.view()->setControlVisible(QStringLiteral("mobileIdChoiceRadio"), choice);
        course_.enable(QStringLiteral("mobileIdChoiceRadio"), choice);
        if (choice) {
            // Tag 2 is the mobile ID, 3 the authentication app and 1 neither. The mobile ID wins
            // if both are wanted. storeWantsMobileIDConnection reads the same numbers back.
            const int tag = connector->wantsMobileID() ? 2 : connector->wantsAuthentificationApp() ? 3 : 1;
            course_.setText(QStringLiteral("mobileIdChoiceRadio"), QString::number(tag));
        }
    });
}

// Visibility depends on the connector, enabling also on both fields being filled. It has to be run
// again after each change of these fields, which controlTextDidChange does for typing.
void ZVNSheetLogin::showHideChangePasswordButton()
{
    if (!course_.view())
        return;
    const bool offered = course_.connector() && course_.connector()->enablesPasswordChange();
    const bool filled = !course_.text(QStringLiteral("loginField")).isEmpty() &&
                        !course_.text(QStringLiteral("passwordField")).isEmpty();
    course_.view()->setControlVisible(QStringLiteral("paneLoginAndPasswordChangePasswordButton"), offered);
    course_.enable(QStringLiteral("paneLoginAndPasswordChangePasswordButton"), offered && filled);
}

// Without a connector the resend button is shown and enabled, since only a connector can ask for
// it to be hidden.
void ZVNSheetLogin::showHideResendSMSButton()
{
    if (!course_.view())
        return;
    const bool hidden = course_.connector() && course_.connector()->resendSMSButtonShouldBeHidden();
    course_.view()->setControlVisible(QStringLiteral("paneSecureSMSResendButton"), !hidden);
    course_.enable(QStringLiteral("paneSecureSMSResendButton"), !hidden);
}

void ZVNSheetLogin::goPaneLoginAndPassword()
{
    course_.hop([this] { goPaneLoginAndPasswordNoThread(); });
}

// Opens the login pane for a fresh attempt. It does no hop of its own, so it must be called from
// inside one, as goPaneLoginAndPassword and the failure handlers do.
void ZVNSheetLogin::goPaneLoginAndPasswordNoThread()
{
    // No current pane means the sheet is just starting; a balances-only connection then uses its
    // own event. In other cases the ordinary login event applies.
    const bool ownerStart = course_.currentPane().isEmpty() && course_.balancesOnly();
    if (!course_.move(ownerStart ? ZVNConnectionEvent::OwnerStartsBalances : ZVNConnectionEvent::GoLogin))
        return;
    // A login the bank turned back is not remembered.
    typedLogin_.reset();
    if (course_.connector()) {
        // Timers and the session of the previous attempt end before the pane is set up again.
        course_.connector()->killAllTimers();
        course_.connector()->endUrlSession();
    }
    // This must come before setupLoginAndPasswordFields: its keyring callback gives up when the
    // login or password field still has text.
    emptyLoginFields();
    sheet_.clearSecureField();
    course_.animate(QStringLiteral("paneLoginAndPasswordProgress"), false);
    course_.enable(QStringLiteral("paneLoginAndPasswordOKButton"), true);
    setupLoginAndPasswordFields();
    refreshPaneLoginAndPassword();
    course_.enable(QStringLiteral("shouldRememberPasswordCheckBox"), true);
    sheet_.setupBankLogos();
    showHideResendSMSButton();
    showHideChangePasswordButton();
    if (course_.connector())
        course_.connector()->logoffIfNeededAfterGoingPaneLoginAndPassword();
}

// Makes the login pane ready for input again without clearing what was typed; clearing is left to
// goPaneLoginAndPasswordNoThread.
void ZVNSheetLogin::refreshPaneLoginAndPassword()
{
    course_.hop([this] {
        dealInterfaceInPaneLoginAndPassword();
        course_.animate(QStringLiteral("paneLoginAndPasswordProgress"), false);
        course_.enable(QStringLiteral("paneLoginAndPasswordOKButton"), true);
        sheet_.enableSecureOKButton();
    });
}

void ZVNSheetLogin::enableLoginAndPasswordOKButton()
{
    course_.hop([this] { course_.enable(QStringLiteral("paneLoginAndPasswordOKButton"), true); });
}

void ZVNSheetLogin::animatePaneLoginAndPasswordProgress(bool animating)
{
    course_.hop(
        [this, animating] { course_.animate(QStringLiteral("paneLoginAndPasswordProgress"), animating); });
}

// Leaves the orders pane for the login pane. The preparation resembles
// goPaneLoginAndPasswordNoThread, with the fields emptied before the lookup for the same reason,
// but the connector's timers and session are left alone.
void ZVNSheetLogin::okPaneOrders()
{
    if (!course_.connector() || !course_.move(ZVNConnectionEvent::LeaveOrders))
        return;
    course_.enable(QStringLiteral("connectWithDongleCheckBox"), true);
    course_.enable(QStringLiteral("shouldRememberPasswordCheckBox"), true);
    emptyLoginFields();
    sheet_.clearSecureField();
    course_.animate(QStringLiteral("paneLoginAndPasswordProgress"), false);
    course_.enable(QStringLiteral("paneLoginAndPasswordOKButton"), true);
    setupLoginAndPasswordFields();
    dealInterfaceInPaneLoginAndPassword();
    sheet_.enableSecureOKButton();
    sheet_.setupBankLogos();
    showHideResendSMSButton();
}

// Checks both entries before deciding. If both are wrong, the password error is the one shown, so
// the user sees one message at a time. The caller must have made sure that there is a connector.
bool ZVNSheetLogin::loginAndPasswordValid(bool showErrors)
{
    QVariantMap passwordError, loginError;
    const bool passwordOk =
        course_.connector()->isPasswordValid(course_.text(QStringLiteral("passwordField")), &passwordError);
    const bool loginOk =
        course_.connector()->isUserIDValid(course_.text(QStringLiteral("loginField")), &loginError);
    if (passwordOk && loginOk)
        return true;
    if (showErrors)
        sheet_.displayMessageForInfo(!passwordOk ? passwordError : loginError);
    return false;
}

// A function set in reachable_ takes the place of the system's own check.
bool ZVNSheetLogin::internetReachable() const
{
    return reachable_ ? reachable_() : isInternetReachable();
}

// Takes a snapshot of the login for rememberTypedLogin. Bank, IBAN and binder are part of it, so
// the later write belongs to the login that was sent even if the current ones have changed since.
// Nothing is stored here.
void ZVNSheetLogin::noteTypedLogin()
{
    TypedLogin typed;
    typed.login = course_.text(QStringLiteral("loginField"));
    // Blanks typed for readability are dropped: "12 34" is kept as "1234".
    typed.login2 = course_.text(QStringLiteral("user2Field")).remove(QLatin1Char(' '));
    typed.password = course_.text(QStringLiteral("passwordField"));
    typed.bank = course_.connector()->bank();
    typed.iban = course_.connector()->iban();
    typed.binder = ZVNPasswordManager::currentBinderName();
    typed.remember =
        course_.view() && course_.view()->isControlChecked(QStringLiteral("shouldRememberPasswordCheckBox"));
    // An empty password is acceptable only where the bank asks for none; otherwise there is
    // nothing worth remembering.
    const bool usable = !typed.password.isEmpty() || !course_.connector()->needsPasswordField();
    if (!typed.remember || !usable || typed.login.isEmpty()) {
        // Forgetting is safe at once: it cannot replace a good password by a wrong one.
        forgetRememberedLogin();
        typedLogin_.reset();
        return;
    }
    typedLogin_ = typed;
}

// Removes the remembered login, the second one where the bank has it, and the password in the
// keyring.
void ZVNSheetLogin::forgetRememberedLogin()
{
    if (!passwords_ || !course_.connector())
        return;
    const QString bank = course_.connector()->bank();
    const QString iban = course_.connector()->iban();
    // Read before the removal below: the keyring entry is filed under the binder, the bank and
    // this login, and could not be found afterwards.
    const QString remembered = passwords_->loginForBankIbanLoginNumber(bank, iban, 1);
    passwords_->removeLoginForBankIbanLoginNumber(bank, iban, 1);
    if (course_.connector()->capabilities().secondLogin)
        passwords_->removeLoginForBankIbanLoginNumber(bank, iban, 2);
    const QString binder = ZVNPasswordManager::currentBinderName();
    // If no login was remembered, the typed one is tried, so a password left in the keyring under
    // it is removed too.
    const QString login = remembered.isEmpty() ? course_.text(QStringLiteral("loginField")) : remembered;
    if (!login.isEmpty() && !iban.isEmpty() && !binder.isEmpty())
        ZVNPasswordManager::deletePasswordForBinderBankLogin(
            binder, bank, login, &course_.owner(),
            ZVNPasswordManager::reportingFailureToErrorLog("remove", rememberingContext));
}

// Writes the snapshot taken by noteTypedLogin. The keyring is asked first, because a password that
// is already there has to be replaced and not stored a second time.
void ZVNSheetLogin::rememberTypedLogin()
{
    if (!typedLogin_ || !passwords_)
        return;
    const TypedLogin typed = *typedLogin_;
    // Cleared before the keyring is asked, so a second call finds nothing pending and writes
    // nothing twice.
    typedLogin_.reset();
    // The callback keeps its own share of the manager, which therefore lives until the answer has
    // been handled.
    std::shared_ptr<ZVNPasswordManager> passwords = passwords_;
    // Read now, since the connector may be another one or gone by the time the keyring answers.
    const bool secondLogin = course_.connector() && course_.connector()->capabilities().secondLogin;
    ZVNPasswordManager::passwordForBinderBankLogin(
        typed.binder, typed.bank, typed.login, &course_.owner(),
        [this, typed, passwords, secondLogin](const QString& stored, int) {
            // The keyring already holds this very password, so nothing is written again.
            if (!stored.isEmpty() && stored == typed.password)
                return;
            passwords->storeLoginForBankIbanLoginNumber(typed.login, typed.bank, typed.iban, 1);
            if (secondLogin && !typed.login2.isEmpty())
                passwords->storeLoginForBankIbanLoginNumber(typed.login2, typed.bank, typed.iban, 2);
            // For a bank without a password the logins just stored are all there is to keep.
            if (typed.password.isEmpty())
                return;
            auto done = ZVNPasswordManager::reportingFailureToErrorLog(stored.isEmpty() ? "store" : "replace",
                                                                       rememberingContext);
            // An empty answer leads to a new entry, another one to an update: stored "old" and
            // typed "new" replaces the entry.
            if (stored.isEmpty())
                ZVNPasswordManager::storePasswordForBinderBankLogin(typed.password, typed.binder, typed.bank,
                                                                    typed.login, &course_.owner(), done);
            else
                ZVNPasswordManager::updateWithPasswordForBinderBankLogin(
                    typed.password, typed.binder, typed.bank, typed.login, &course_.owner(), done);
        });
}

void ZVNSheetLogin::okPaneLoginAndPassword()
{
    followLoginRoad(false);
}

void ZVNSheetLogin::changePassword()
{
    followLoginRoad(true);
}

// These are the two fields the password change button depends on; typing elsewhere cannot alter
// its state.
void ZVNSheetLogin::controlTextDidChange(const QString& outlet)
{
    if (outlet == QLatin1String("loginField") || outlet == QLatin1String("passwordField"))
        showHideChangePasswordButton();
}

// Common entry for OK and for the password change. It does nothing outside the login pane, so a
// repeated click after the pane has changed starts no second login.
void ZVNSheetLogin::followLoginRoad(bool changingPassword)
{
    if (!course_.connector() || course_.currentPane() != Panes::loginPassword)
        return;
    // Set for both values, so a plain OK also takes back a password change asked for earlier.
    course_.connector()->setWantsPasswordChanged(changingPassword);
    switch (course_.connector()->capabilities().loginRoad) {
    case ZVNConnectorCapabilities::LoginRoad::DongleSheet:
        loginDongleSheetRoad();
        break;
    case ZVNConnectorCapabilities::LoginRoad::SecondLoginPane:
        loginSecondPaneRoad();
        break;
    case ZVNConnectorCapabilities::LoginRoad::DonglePin:
        // A password is changed without the PIN of a login key.
        if (changingPassword)
            loginCommonRoad();
        else
            loginDonglePinRoad();
        break;
    case ZVNConnectorCapabilities::LoginRoad::Common:
        loginCommonRoad();
        break;
    }
}

// Sends login and password to the bank. The other roads end here too when no login key is involved
// or when the key needs no PIN step.
void ZVNSheetLogin::loginCommonRoad()
{
    if (!loginAndPasswordValid(true))
        return;
    // Runs before the network check, so a login that is no longer to be remembered is forgotten
    // even without a connection.
    noteTypedLogin();
    if (!internetReachable()) {
        sheet_.displayMessageForInfo({{QStringLiteral("type"), QStringLiteral("ZVNNoInternetError")}});
        return;
    }
    course_.connector()->setLoginID(course_.text(QStringLiteral("loginField")));
    course_.connector()->setPassword(course_.text(QStringLiteral("passwordField")));
    course_.animate(QStringLiteral("paneLoginAndPasswordProgress"), true);
    course_.enable(QStringLiteral("paneLoginAndPasswordOKButton"), false);
    // The request comes after the pane is put into its waiting state: were it answered at once
    // with a failure, the handler's enabling of OK would otherwise be undone by the lines above.
    course_.connector()->authRequest();
}

void ZVNSheetLogin::loginDongleSheetRoad()
{
    // An unticked box is stored as the user's choice, and the login goes on without the key.
    if (!course_.view()->isControlChecked(QStringLiteral("connectWithDongleCheckBox"))) {
        course_.connector()->storeWantsDongle(false);
        loginCommonRoad();
        return;
    }
    if (!loginAndPasswordValid(true))
        return;
    if (!course_.connector()->isDongleConnected()) {
        const QString message = course_.connector()->noDongleMessage();
        // The sheet opens half a second later and not from within this call. The owner as context
        // cancels it if the owner is destroyed first. When the key has been found, the sheet's OK
        // can run this road again, this time past this check.
        QTimer::singleShot(500, &course_.owner(),
                           [this, message] { sheet_.checkDongleAndDisplayMessage(message); });
        return;
    }
    // The key's own program is never started from here: the user starts it, and its connection then
    // goes through the login as on every other road.
    loginCommonRoad();
}

// The road for a key that asks for its PIN. Without the wish for a key it is the common road; with
// a key wanted but not plugged in, an alert tells the user and the pane stays ready for another
// OK.
void ZVNSheetLogin::loginDonglePinRoad()
{
    if (!course_.connector()->wantsDongle()) {
        loginCommonRoad();
        return;
    }
    if (!course_.connector()->isDongleConnected()) {
        course_.showAlert(QString(), course_.connector()->noDongleMessage(), true);
        return;
    }
    noteTypedLogin();
    if (!internetReachable()) {
        sheet_.displayMessageForInfo({{QStringLiteral("type"), QStringLiteral("ZVNNoInternetError")}});
        return;
    }
    // Disabled before the alert opens, so the login cannot be started a second time while the user
    // reads it.
    course_.enable(QStringLiteral("paneLoginAndPasswordOKButton"), false);
    ZVNConnector* connector = course_.connector();
    connector->setLoginID(course_.text(QStringLiteral("loginField")));
    connector->setPassword(course_.text(QStringLiteral("passwordField")));
    course_.animate(QStringLiteral("paneLoginAndPasswordProgress"), true);
    // The key asks for its PIN as soon as the bank is asked: the login waits until the user has read
    // how to type it and closed the alert.
    course_.showAlert(
        connector->enterPinInDongleTitle(), connector->enterPinInDongleMessage(), true, [this, connector] {
            // The alert may be closed after the connection was cancelled or replaced. The captured
            // pointer is compared before it is used, and it is used only if it is still the
            // current connector.
            if (course_.connector() == connector && course_.currentPane() == Panes::loginPassword)
                connector->authRequest();
        });
}

// Takes the first login and the password, then asks for the second login on its own pane. The bank
// is not asked yet and nothing is noted for remembering; okPaneLoginAndPassword2 does both once
// the second login is typed.
void ZVNSheetLogin::loginSecondPaneRoad()
{
    QVariantMap error;
    if (!course_.connector()->isPasswordValid(course_.text(QStringLiteral("passwordField")), &error)) {
        course_.connector()->displayMessageForInfo(error);
        return;
    }
    course_.connector()->setLoginID(course_.text(QStringLiteral("loginField")));
    course_.connector()->setPassword(course_.text(QStringLiteral("passwordField")));
    if (course_.move(ZVNConnectionEvent::LoginOkSecondPane))
        course_.enable(QStringLiteral("paneLoginAndPassword2OKButton"), true);
}

void ZVNSheetLogin::okPaneLoginAndPassword2()
{
    if (!course_.connector() || course_.currentPane() != Panes::loginPassword2)
        return;
    const QString login2 = course_.text(QStringLiteral("user2Field"));
    course_.connector()->setLoginID(course_.text(QStringLiteral("loginField")));
    course_.connector()->setLoginID2(QString(login2).remove(QLatin1Char(' ')));
    course_.connector()->setPassword(course_.text(QStringLiteral("passwordField")));
    noteTypedLogin();
    course_.connector()->setLoginID2(login2);
    course_.enable(QStringLiteral("paneLoginAndPasswordOKButton"), false);
    course_.enable(QStringLiteral("paneLoginAndPassword2OKButton"), false);
    // The wait pane of the chosen method comes first: its cancel must be at hand while the bank is asked.
    ZVNConnector* connector = course_.connector();
    // The mobile ID goes before the app if both are wanted, in the same order as the radio on the
    // login pane. With neither there is no wait pane, and the progress runs instead.
    if (connector->wantsMobileID())
        sheet_.goPaneSecureMobileIdWithMessage(localizedMiscString(QStringLiteral("mobileIdWaitMessage")));
    else if (connector->wantsAuthentificationApp())
        sheet_.goPaneSecureAuthentificationApp();
    else
        course_.animate(QStringLiteral("paneLoginAndPasswordProgress"), true);
    connector->authRequest();
}

// Forgetting needs the connector's bank and IBAN and perhaps the typed login, so it is done before
// the logoff and before the pane is left.
void ZVNSheetLogin::cancelPaneLoginAndPassword()
{
    course_.hop([this] {
        // Cancelling never stores a password the bank has not seen; it only forgets when asked to.
        if (course_.view() &&
            !course_.view()->isControlChecked(QStringLiteral("shouldRememberPasswordCheckBox")))
            forgetRememberedLogin();
        if (course_.connector())
            course_.connector()->logoffCancellingLoginAndPassword();
        course_.move(ZVNConnectionEvent::CancelLogin);
    });
}

void ZVNSheetLogin::okPaneInfos()
{
    if (course_.currentPane() != Panes::info)
        return;
    // Back to the login pane with the fields as they were.
    if (course_.move(ZVNConnectionEvent::SecondFactorCancel)) {
        course_.enable(QStringLiteral("paneLoginAndPasswordOKButton"), true);
        course_.animate(QStringLiteral("paneLoginAndPasswordProgress"), false);
    }
}

void ZVNSheetLogin::cancelPaneInfos()
{
    cancelPaneLoginAndPassword();
}

// Compares the two entries first and then lets the connector judge the password. Either failure
// shows a message and leaves the pane open with its fields, so the user can correct them.
void ZVNSheetLogin::okPaneNewPassword()
{
    if (!course_.connector() || course_.currentPane() != Panes::newPassword)
        return;
    const QString first = course_.text(QStringLiteral("changedPasswordField"));
    if (first != course_.text(QStringLiteral("changedPasswordField2"))) {
        sheet_.displayMessageForInfo(
            {{QStringLiteral("type"), QStringLiteral("ZVNDissimilarPasswordsError")}});
        return;
    }
    QVariantMap error;
    if (!course_.connector()->isPasswordValid(first, &error)) {
        sheet_.displayMessageForInfo(error);
        return;
    }
    course_.animate(QStringLiteral("paneNewPasswordProgress"), true);
    course_.enable(QStringLiteral("paneNewPasswordOKButton"), false);
    // Cancel is closed as well while the bank changes the password; refreshPaneNewPassword opens
    // both buttons again.
    course_.enable(QStringLiteral("paneNewPasswordCancelButton"), false);
    course_.connector()->changePasswordRequestWithPassword(first);
}

void ZVNSheetLogin::cancelPaneNewPassword()
{
    goPaneLoginAndPassword();
    if (course_.connector())
        course_.connector()->logoff();
}

// Both connector calls come before the redraw, which ticks the box from the connector's
// wantsDongle().
void ZVNSheetLogin::storeWantsDongleConnection(bool wants)
{
    if (!course_.connector())
        return;
    course_.connector()->storeWantsDongle(wants);
    course_.connector()->setWantsDongle(wants);
    course_.resizeSheetForIdentifier(Panes::loginPassword);
    dealInterfaceInPaneLoginAndPassword();
}

// Tag 2 stores the mobile ID, 3 the app, and another value such as 1 switches both off, so the two
// are never stored as wanted together.
void ZVNSheetLogin::storeWantsMobileIDConnection(int tag)
{
    if (!course_.connector())
        return;
    course_.connector()->storeWantsMobileID(tag == 2);
    course_.connector()->storeWantsAuthentificationApp(tag == 3);
}

void ZVNSheetLogin::goPaneNewPassword()
{
    course_.hop([this] {
        // The login pane's progress and OK are reset while it is out of sight, so it is usable
        // when the user comes back to it.
        if (course_.move(ZVNConnectionEvent::NewPasswordPane))
            refreshPaneLoginAndPassword();
    });
}

void ZVNSheetLogin::putNewPasswordInPasswordField(const QString& password)
{
    course_.hop([this, password] {
        ZVNConnector* connector = course_.connector();
        if (!connector || !course_.view() || course_.currentPane() != Panes::loginPassword)
            return;
        // A login that is already in the field stays; an empty field gets the one the connector
        // used.
        if (course_.text(QStringLiteral("loginField")).isEmpty())
            course_.setText(QStringLiteral("loginField"), connector->loginID());
        course_.setText(QStringLiteral("passwordField"), password);
        // Remembering stays the choice made for the login that changed the password: ticked when that
        // login is remembered. The keyring still holds the old password; the new one replaces it only
        // once a login with it gets through (rememberTypedLogin), so a password the bank did not take
        // after all never replaces one it takes.
        const QString remembered =
            passwords_ ? passwords_->loginForBankIbanLoginNumber(connector->bank(), connector->iban(), 1)
                       : QString();
        // With "anna" remembered and "anna" in the field the box is ticked; with "bert" in the
        // field, or nothing remembered, it is not.
        course_.view()->setControlChecked(QStringLiteral("shouldRememberPasswordCheckBox"),
                                          !remembered.isEmpty() &&
                                              remembered == course_.text(QStringLiteral("loginField")));
        // Both fields may have been filled just now by the code and not by typing, so the button's
        // state is worked out here.
        showHideChangePasswordButton();
    });
}

// Takes back the waiting state set by okPaneNewPassword. The typed passwords stay in their fields.
void ZVNSheetLogin::refreshPaneNewPassword()
{
    course_.hop([this] {
        course_.enable(QStringLiteral("paneNewPasswordOKButton"), true);
        course_.enable(QStringLiteral("paneNewPasswordCancelButton"), true);
        course_.animate(QStringLiteral("paneNewPasswordProgress"), false);
    });
}

// Handles a refused authentication. The request to choose a token is no failure: it raises the
// choice sheet and leaves the login pane and the pending typed login as they are. Otherwise the
// message is shown and the login pane starts afresh, without the typed entries.
void ZVNSheetLogin::handleAuthRequestFailureWithInfo(const QVariantMap& info)
{
    course_.hop([this, info] {
        if (info.value(QStringLiteral("type")).toString() == QLatin1String("csTokenMustBeChosen")) {
            sheet_.raiseCSTokenChoiceSheetWithTokens(info.value(QStringLiteral("tokens")).toList());
            return;
        }
        if (course_.connector())
            course_.connector()->displayMessageForInfo(info);
        // Done apart from the move below, so that the controls are released even if the course
        // refuses the move.
        refreshPaneLoginAndPassword();
        goPaneLoginAndPasswordNoThread();
    });
}

// Follows the same steps as handleAuthRequestFailureWithInfo, except that the message goes through
// the sheet and not the connector, so it is shown even when there is no connector left.
void ZVNSheetLogin::handleLoginRequestFailureWithInfo(const QVariantMap& info)
{
    course_.hop([this, info] {
        if (info.value(QStringLiteral("type")).toString() == QLatin1String("csTokenMustBeChosen")) {
            sheet_.raiseCSTokenChoiceSheetWithTokens(info.value(QStringLiteral("tokens")).toList());
            return;
        }
        sheet_.displayMessageForInfo(info);
        refreshPaneLoginAndPassword();
        goPaneLoginAndPasswordNoThread();
    });
}
