/*
 * Runs the panes where a second factor is chosen, awaited or typed, and those that confirm
 * uploaded payments. A request for a pane works inside course_.hop and fills controls only once
 * course_.move has allowed the change, so a refused move leaves the pane shown as it was. The OK
 * handlers take the code from a field, turn an empty one away with a message, lock the buttons and
 * hand the code to the connector. Two things noted when a pane opens are needed again at its OK:
 * the device behind each table row, and the TAN kind of the one-time code pane.
 */
#include "connection/sheet/ZVNSheetSecondFactor.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocPrefs.h"
#include "connection/ZVNChallengeImage.h"
#include "connection/ZVNConnector.h"
#include "connection/sheet/ZVNConnectionSheetView.h"
#include "connection/sheet/ZVNConnectorDelegatesManager.h"
#include "connection/sheet/ZVNSheetCourse.h"
#include "connection/sheet/ZVNSheetLogin.h"
#include "foundation/Localization.h"
#include "paymentfiles/ZVNOrdersListSource.h"

#include <QImage>
#include <algorithm>

namespace {

namespace Panes = ZVNConnectionPanes;

// Cleared together whichever pane opens, so that a code typed on one pane is not still there when
// another one appears. The payment confirmation fields belong to the same set.
const QStringList secondFactorFields = {
    QStringLiteral("secureWithChallengeField"),
    QStringLiteral("secureSMSField"),
    QStringLiteral("secureQRCodeField"),
    QStringLiteral("secureIdentyKeyField"),
    QStringLiteral("confirmPaymentsWithSMSField"),
    QStringLiteral("confirmPaymentsWithPhototanField"),
};

// The busy bars of the panes where a code is typed. The mobile ID and app panes are absent because
// their bars run while the user is being waited for, and the methods of those panes start and stop
// them.
const QStringList secondFactorProgress = {
    QStringLiteral("paneSecureWithChallengeProgress"),
    QStringLiteral("paneSecureSmsProgress"),
    QStringLiteral("paneSecureIdentyKeyProgress"),
    QStringLiteral("paneSecureQRCodeProgress"),
};

// The device table's groups, in the order shown, each under its title row; a device of another kind is
// not offered.
struct DeviceGroup
{
    // Compared as a whole, letter case included, with the device's "art" entry.
    const char* kind;
    // Shown as it stands, without a lookup in the localized strings.
    const char* title;
};
const DeviceGroup deviceGroups[] = {
    {"MTAN", "Telefonnummer"},
    {"ZTAN", "ZKB Identity Key"},
    {"PHOTOTAN", "Phototan"},
};

// The confirmation panes' buttons.
const char* const confirmPaymentsButtons[] = {
    "paneConfirmPaymentsWithMtanOKButton",     "paneConfirmPaymentsWithMtanCancelButton",
    "paneconfirmPaymentsSMSResendButton",      "paneConfirmPaymentsWithZTanOKButton",
    "paneConfirmPaymentsWithZTanCancelButton", "paneConfirmPaymentsWithPhototanOKButton",
    "paneConfirmPaymentsWithPhototanCancelButton",
};

const char* const confirmPaymentsProgress[] = {
    "mTanPaymentsConfirmationProgress",
    "zTanPaymentsConfirmationProgress",
    "photoTanPaymentsConfirmationProgress",
};

} // namespace

// Besides enabling the four OK buttons this empties three of the code fields, so it belongs to the
// opening of a pane: called while the user types, it would wipe the code. The identity key field
// is not among the three; clearSecureField covers it.
void ZVNSheetSecondFactor::enableSecureOKButton()
{
    course_.hop([this] {
        for (const char* outlet : {"paneSecureWithChallengeOKButton", "paneSecureSmsOKButton",
                                   "paneSecureIdentyKeyOKButton", "paneSecureQRCodeOKButton"})
            course_.enable(QLatin1String(outlet), true);
        for (const char* outlet : {"secureWithChallengeField", "secureSMSField", "secureQRCodeField"})
            course_.setText(QLatin1String(outlet), QString());
    });
}

void ZVNSheetSecondFactor::clearSecureField()
{
    course_.hop([this] {
        for (const QString& outlet : secondFactorFields)
            course_.setText(outlet, QString());
    });
}

void ZVNSheetSecondFactor::animatePaneSecureProgress(bool animating)
{
    course_.hop([this, animating] {
        for (const QString& outlet : secondFactorProgress)
            course_.animate(outlet, animating);
    });
}

void ZVNSheetSecondFactor::goPaneSecureWithChallenge(const QString& challenge)
{
    course_.hop([this, challenge] {
        // The move comes first because everything after it changes controls: when the course
        // refuses the pane, typed text and button states must stay untouched.
        if (!course_.move(ZVNConnectionEvent::SecondFactorPane, Panes::secureChallenge))
            return;
        animatePaneSecureProgress(false);
        enableSecureOKButton();
        clearSecureField();
        // A null challenge keeps the text already in the message field, while an empty one that is
        // not null blanks it.
        if (!challenge.isNull())
            course_.setText(QStringLiteral("secureChallengeMessageField"), challenge);
        course_.view()->focusControl(QStringLiteral("secureWithChallengeField"));
    });
}

void ZVNSheetSecondFactor::goPaneSecureWithChallengeLastLogin(const QString& challenge,
                                                              const QString& lastLogin)
{
    // The two texts use different placeholders: "%@" when there is no last login, numbered ones
    // otherwise. The two-argument arg() fills both in one pass, the last login in the lower number
    // and the challenge in the next, so a percent sign inside the last login is not taken for a
    // placeholder.
    const QString message =
        lastLogin.isEmpty()
            ? localizedMiscString(QStringLiteral("pfChallengeMessageNoDate"))
                  .replace(QLatin1String("%@"), challenge)
            : localizedMiscString(QStringLiteral("pfChallengeMessage")).arg(lastLogin, challenge);
    goPaneSecureWithChallenge(message);
}

// Chooses the pane by authentication type. Type 4 opens the SMS pane and drops the challenge, two
// types carry a picture in the challenge, and the rest become a text on the challenge pane.
void ZVNSheetSecondFactor::goPaneSecureWithChallengeForAuthType(const QString& challenge, qint64 kind)
{
    if (kind == 4) {
        goPaneSecureSMS();
        return;
    }
    if (kind == 10000000LL || kind == 100000000000LL) {
        // The bank's picture as bytes or Base64 text, read within the decoder's bounds.
        goPaneSecureQRCodeWithImage(ZVNChallengeImage::decode(challenge.toLatin1()));
        return;
    }
    // One text per authentication type; a type without its own text shows the challenge alone.
    const QString key = QStringLiteral("authentificationChallengeMessage") + QString::number(kind);
    // A lookup that returns the key itself means there is no text for this type. For type 7
    // without a text, the key "authentificationChallengeMessage7" comes back, the format becomes
    // "%@", and the message is the bare challenge.
    QString format = localizedMiscString(key);
    if (format == key)
        format = QStringLiteral("%@");
    // Type -1 never shows its challenge: the placeholder is replaced by nothing, so only the
    // surrounding text remains.
    format.replace(QLatin1String("%@"), kind == -1 ? QString() : challenge);
    goPaneSecureWithChallenge(format);
}

void ZVNSheetSecondFactor::goPaneSecureSMS()
{
    course_.hop([this] {
        if (!course_.move(ZVNConnectionEvent::SecondFactorPane, Panes::secureSms))
            return;
        clearSecureField();
        course_.enable(QStringLiteral("paneSecureSMSResendButton"), true);
        course_.enable(QStringLiteral("paneconfirmPaymentsSMSResendButton"), true);
        // Called after both resend buttons were enabled, so that whatever it decides about them is
        // not overwritten here.
        login_.showHideResendSMSButton();
        enableSecureOKButton();
        animatePaneSecureProgress(false);
        course_.view()->focusControl(QStringLiteral("secureSMSField"));
    });
}

// Shares the pane secureIdentyCode with goPaneSecureOTP. The label tells the user which code is
// wanted, and identyCodeTanUsed_ tells okPaneSecureIdentyKey, so both have to be set each time the
// pane opens.
void ZVNSheetSecondFactor::goPaneSecureIdentyKey()
{
    course_.hop([this] {
        if (!course_.move(ZVNConnectionEvent::SecondFactorPane, Panes::secureIdentyCode))
            return;
        // Set only after the move succeeded; a refused request must not change the TAN kind that
        // goes with the pane already open.
        identyCodeTanUsed_ = QStringLiteral("ZTAN");
        course_.setText(QStringLiteral("paneSecureIdentyKeyLabel"),
                        localizedMiscString(QStringLiteral("labelIdentykey")));
        clearSecureField();
        course_.enable(QStringLiteral("paneSecureIdentyKeyOKButton"), true);
        course_.enable(QStringLiteral("paneSecureIdentyKeyCancelButton"), true);
        // The pane waits for the user: no busy bar left from a code sent on another pane.
        animatePaneSecureProgress(false);
    });
}

void ZVNSheetSecondFactor::goPaneSecureOTP()
{
    course_.hop([this] {
        if (!course_.move(ZVNConnectionEvent::SecondFactorPane, Panes::secureIdentyCode))
            return;
        // An empty kind makes the send methods skip setTanUsed. Without this, "ZTAN" from an
        // earlier identity key pane would be sent along with a plain one-time code.
        identyCodeTanUsed_.clear();
        course_.setText(QStringLiteral("paneSecureIdentyKeyLabel"),
                        localizedMiscString(QStringLiteral("labelOTP")));
        clearSecureField();
        // The pane may come back after a code the bank refused, its OK and cancel still disabled and its
        // busy bar running (or running from a code sent on another pane).
        course_.enable(QStringLiteral("paneSecureIdentyKeyOKButton"), true);
        course_.enable(QStringLiteral("paneSecureIdentyKeyCancelButton"), true);
        animatePaneSecureProgress(false);
    });
}

void ZVNSheetSecondFactor::goPaneSecureQRCodeWithImage(const QImage& image)
{
    course_.hop([this, image] {
        if (!course_.move(ZVNConnectionEvent::SecondFactorPane, Panes::secureQrCode))
            return;
        course_.view()->setImage(QStringLiteral("qrCodeView"), image);
        clearSecureField();
        enableSecureOKButton();
        animatePaneSecureProgress(false);
    });
}

// A key file has no pane of its own here: the course goes to the login pane and the challenge is
// not used.
void ZVNSheetSecondFactor::goPaneSecureKeyFileWithChallenge(const QString&)
{
    course_.hop([this] {
        if (course_.move(ZVNConnectionEvent::GoLogin))
            enableSecureOKButton();
    });
}

// Builds the device table as two lists of equal length, the rows shown and the device behind each
// row, with an empty map standing behind a title. A selected row number can then be used directly
// as an index into deviceRows_.
void ZVNSheetSecondFactor::goPaneSecureChoicesWithItems(const QVariantList& items)
{
    course_.hop([this, items] {
        QList<QVariantMap> deviceRows;
        QList<QStringList> rows;
        QList<int> titleRows;
        // Walking the items once per group sorts them by group and keeps the bank's order within
        // it. Two MTAN devices and one PHOTOTAN device give five rows (title, device, device,
        // title, device) with titles at 0 and 3.
        for (const DeviceGroup& group : deviceGroups) {
            bool titled = false;
            for (const QVariant& item : items) {
                const QVariantMap device = item.toMap();
                if (device.value(QStringLiteral("art")).toString() != QLatin1String(group.kind))
                    continue;
                if (!titled) {
                    // The size before the title is appended is the index the title will have.
                    titleRows.append(int(rows.size()));
                    rows.append({QLatin1String(group.title)});
                    deviceRows.append(QVariantMap());
                    titled = true;
                }
                rows.append({device.value(QStringLiteral("bezeichnung")).toString()});
                deviceRows.append(device);
            }
        }
        if (rows.isEmpty()) {
            // A bank that offers no device this sheet knows leaves nothing to choose: the login pane stays
            // usable.
            sheet_.displayErrorMessageForIdentifierMessage(QStringLiteral("ZVNFetchingTokensError"),
                                                           QString());
            course_.move(ZVNConnectionEvent::GoLogin);
            return;
        }
        if (!course_.move(ZVNConnectionEvent::SecondFactorPane, Panes::secureChoice))
            return;
        // Kept only once the pane is accepted, so that the stored devices match the table on
        // screen.
        deviceRows_ = deviceRows;
        course_.view()->setTableRows(QStringLiteral("paneSecureTokenChoiceTableView"), rows);
        course_.view()->setTableTitleRows(QStringLiteral("paneSecureTokenChoiceTableView"), titleRows);
        course_.enable(QStringLiteral("paneSecureTokenChoiceOKButton"), false);
    });
}

// Reads the challenge pane's field alone; codes typed on the SMS, QR or identity key pane are not
// returned here.
QString ZVNSheetSecondFactor::secure() const
{
    return course_.text(QStringLiteral("secureWithChallengeField"));
}

// The connector is told of the cancel before this class asks for the way back to the login pane.
void ZVNSheetSecondFactor::cancelPaneSecure()
{
    course_.hop([this] {
        if (course_.connector())
            course_.connector()->cancelPaneSecure();
        cancelPaneSecureChallenge();
    });
}

// The common way of a typed code to the bank. The connector must hold the TAN kind and the code
// before login() starts, which is why login() comes last. An empty code returns before anything is
// locked, so the user can type again at once.
void ZVNSheetSecondFactor::sendSecureCode(const QString& code, bool qrPane, const QString& tanUsed)
{
    if (!course_.connector())
        return;
    if (code.isEmpty()) {
        course_.connector()->displayErrorMessageForIdentifierMessage(QStringLiteral("ZVNSecureNeeded"),
                                                                     QString());
        return;
    }
    // An empty kind means that the pane has nothing to say about it, and the connector keeps the
    // value it has.
    if (!tanUsed.isEmpty())
        course_.connector()->setTanUsed(tanUsed);
    course_.connector()->setSecure(code);
    // All four are locked, whichever pane is open, so that a second click cannot send the code
    // again. They stay disabled until a pane is opened anew.
    for (const char* outlet : {"paneSecureWithChallengeOKButton", "paneSecureSmsOKButton",
                               "paneSecureIdentyKeyOKButton", "paneSecureQRCodeOKButton"})
        course_.enable(QLatin1String(outlet), false);
    if (qrPane)
        course_.animate(QStringLiteral("paneSecureQRCodeProgress"), true);
    else
        animatePaneSecureProgress(true);
    // Done ahead of login(), so that the course has already left the code pane when the connector
    // starts its work.
    prepareBalancesResultPane();
    course_.connector()->login();
}

// Goes further than its name: the controls are filled for a balances-only course alone, but the
// move on from the second factor is made for every course.
void ZVNSheetSecondFactor::prepareBalancesResultPane()
{
    if (course_.balancesOnly()) {
        course_.enable(QStringLiteral("paneBalanceResultOKButton"), false);
        course_.animate(QStringLiteral("paneBalanceResultProgress"), true);
        course_.setText(QStringLiteral("paneBalanceResultMessageView"),
                        localizedMiscString(QStringLiteral("getBalancesInProgressMessage")));
        if (course_.view())
            course_.view()->setImage(QStringLiteral("statusViewResultGetBalances"),
                                     ZVNSheetCourse::statusImage(false));
    }
    course_.move(ZVNConnectionEvent::SecondFactorOk);
}

// For connectors whose capabilities say that a one-time code holds the pane. The caller must have
// checked that there is a connector. Unlike sendSecureCode this locks cancel as well as OK;
// goPaneSecureOTP and goPaneSecureIdentyKey enable both again.
void ZVNSheetSecondFactor::sendOneTimeCodeHoldingPane(const QString& code, const QString& tanUsed)
{
    ZVNConnector* connector = course_.connector();
    if (code.isEmpty()) {
        connector->displayErrorMessageForIdentifierMessage(QStringLiteral("ZVNSecureNeeded"), QString());
        return;
    }
    course_.enable(QStringLiteral("paneSecureIdentyKeyOKButton"), false);
    course_.enable(QStringLiteral("paneSecureIdentyKeyCancelButton"), false);
    // A change of password goes on from this pane to the new-password pane: the result pane would be
    // one the course cannot leave for it.
    if (!connector->wantsPasswordChanged())
        prepareBalancesResultPane();
    if (!tanUsed.isEmpty())
        connector->setTanUsed(tanUsed);
    connector->setSecure(code);
    connector->login();
}

void ZVNSheetSecondFactor::okPaneSecureChallenge()
{
    sendSecureCode(course_.text(QStringLiteral("secureWithChallengeField")), false);
}

void ZVNSheetSecondFactor::okPaneSecureSMS()
{
    sendSecureCode(course_.text(QStringLiteral("secureSMSField")), false, QStringLiteral("MTAN"));
}

void ZVNSheetSecondFactor::okPaneSecureQRCode()
{
    sendSecureCode(course_.text(QStringLiteral("secureQRCodeField")), true);
}

// The connector's capabilities decide whether the pane is held; either way the kind noted when the
// pane opened travels with the code.
void ZVNSheetSecondFactor::okPaneSecureIdentyKey()
{
    const QString code = course_.text(QStringLiteral("secureIdentyKeyField"));
    if (course_.connector() && course_.connector()->capabilities().oneTimeCodeHoldsPane)
        sendOneTimeCodeHoldingPane(code, identyCodeTanUsed_);
    else
        sendSecureCode(code, false, identyCodeTanUsed_);
}

// The transition is only looked up here, not made: the login method changes the pane. Where the
// course does not allow a cancel of the second factor, the call does nothing.
void ZVNSheetSecondFactor::cancelPaneSecureChallenge()
{
    if (ZVNConnectionPaneState::transition(course_.currentPane(), ZVNConnectionEvent::SecondFactorCancel,
                                           course_.balancesOnly())
            .allowed)
        login_.goPaneLoginAndPasswordNoThread();
}

void ZVNSheetSecondFactor::cancelPaneSecureQRCode()
{
    if (course_.view())
        course_.view()->resizeSheetToHeight(course_.balancesOnly() ? 352 : 360);
    cancelPaneSecureChallenge();
}

void ZVNSheetSecondFactor::cancelPaneSecureMobileId()
{
    course_.hop([this] {
        // Timers are stopped before the cancel is noted and the pane changes. The flag stays set
        // until goPaneSecureMobileIdWithMessage opens the pane again and clears it.
        if (ZVNConnector* connector = course_.connector()) {
            connector->killAllTimers();
            connector->setCanceledMobileID(true);
        }
        cancelPaneSecureChallenge();
    });
}

void ZVNSheetSecondFactor::cancelPaneSecureAuthentificationApp()
{
    course_.hop([this] {
        // The same order as for the mobile ID, with a flag of its own that
        // goPaneSecureAuthentificationApp clears.
        if (ZVNConnector* connector = course_.connector()) {
            connector->killAllTimers();
            connector->setCanceledAuthentificationApp(true);
        }
        cancelPaneSecureChallenge();
    });
}

void ZVNSheetSecondFactor::okPaneTokenChoice()
{
    // Without a view the row is -1, and value() returns an empty map for an index outside the
    // list. No selection and a title row therefore end in the same alert below.
    const int row = course_.view()
                        ? course_.view()->selectedTableRow(QStringLiteral("paneSecureTokenChoiceTableView"))
                        : -1;
    // A group's title row is no device.
    const QVariantMap device = deviceRows_.value(row);
    if (device.isEmpty() || !course_.connector()) {
        if (course_.view())
            course_.view()->showAlert(QString(), QString(), true);
        return;
    }
    // Disabled before the request goes out, so that the same device is not asked for twice.
    course_.enable(QStringLiteral("paneSecureTokenChoiceOKButton"), false);
    course_.connector()->notifySecureChoiceRequest(device);
}

void ZVNSheetSecondFactor::raiseTokenChoiceSheetWithTokens(const QVariantList& tokens)
{
    course_.animate(QStringLiteral("paneLoginAndPasswordProgress"), false);
    course_.enable(QStringLiteral("paneLoginAndPasswordOKButton"), true);
    if (tokens.isEmpty() || !course_.view()) {
        sheet_.displayErrorMessageForIdentifierMessage(QStringLiteral("ZVNFetchingTokensError"), QString());
        return;
    }
    // One title per token in the same order, since the index the choice sheet returns is used on
    // the token list.
    QStringList titles;
    for (const QVariant& token : tokens) {
        const QVariantMap option = token.toMap();
        titles.append(QStringLiteral("%1 %2").arg(option.value(QStringLiteral("AuthOptionMethod")).toString(),
                                                  option.value(QStringLiteral("AuthOptionInfo")).toString()));
    }
    // The course's number is taken along with a copy of the tokens, because the answer may come
    // after this method has returned. If the number has changed by then, the choice belongs to an
    // earlier course and is dropped.
    const quint64 number = course_.number();
    course_.view()->showChoiceSheet(titles, 0, [this, tokens, number](int index) {
        if (number != course_.number() || index < 0 || index >= tokens.size() || !course_.connector())
            return;
        const QVariantMap option = tokens.at(index).toMap();
        const qint64 type = option.value(QStringLiteral("AuthOptionType")).toLongLong();
        // For this type the connector is asked by method name and the option's challenge is not
        // read. For the others the challenge is already in the option, and its pane opens
        // directly.
        if (type == 10000000LL)
            course_.connector()->authRequestWithAuthMethod(
                option.value(QStringLiteral("AuthOptionMethod")).toString());
        else
            goPaneSecureWithChallengeForAuthType(option.value(QStringLiteral("challenge")).toString(), type);
    });
}

void ZVNSheetSecondFactor::raiseCSTokenChoiceSheetWithTokens(const QVariantList& tokens)
{
    course_.hop([this, tokens] {
        course_.animate(QStringLiteral("paneLoginAndPasswordProgress"), false);
        course_.enable(QStringLiteral("paneLoginAndPasswordOKButton"), true);
        // One failure record serves both an empty token list and a choice that matches no token.
        const QVariantMap noToken{{QStringLiteral("type"), QStringLiteral("ZVNFetchingTokensError")}};
        if (tokens.isEmpty() || !course_.view()) {
            login_.handleAuthRequestFailureWithInfo(noToken);
            return;
        }
        QStringList values;
        for (const QVariant& token : tokens)
            values.append(token.toMap().value(QStringLiteral("value")).toString());
        ZVNDocPrefs* prefs = sheet_.data() ? sheet_.data()->docPrefs().get() : nullptr;
        const QString remembered = prefs ? prefs->chosenCSToken() : QString();
        // With values A, B and C, a remembered C selects index 2. A remembered token the bank no
        // longer offers gives -1, which max raises to 0, the first entry.
        const int selected = remembered.isNull() ? 0 : std::max(0, int(values.indexOf(remembered)));
        const quint64 number = course_.number();
        course_.view()->showChoiceSheet(values, selected, [this, tokens, values, number, noToken](int index) {
            if (number != course_.number() || !course_.connector())
                return;
            if (index < 0) {
                // Cancelled: back to a fresh login pane; a connector whose bank already opened a login
                // ends it there.
                login_.goPaneLoginAndPasswordNoThread();
                return;
            }
            const QString chosen = values.value(index);
            // The preferences are fetched again instead of captured, as the sheet's document data
            // may differ by the time the user answers. The choice is stored before the request, so
            // it is preselected next time whatever the bank replies.
            if (ZVNDocPrefs* chosenPrefs = sheet_.data() ? sheet_.data()->docPrefs().get() : nullptr)
                chosenPrefs->setChosenCSToken(chosen);
            // The token is found by its value, not by the index: if two tokens share a value, the
            // first one is sent.
            for (const QVariant& token : tokens) {
                if (token.toMap().value(QStringLiteral("value")).toString() == chosen) {
                    course_.connector()->tokenSelectionRequest(token.toMap());
                    return;
                }
            }
            login_.handleAuthRequestFailureWithInfo(noToken);
        });
    });
}

void ZVNSheetSecondFactor::requestNewSMS()
{
    if (course_.connector())
        course_.connector()->resendSMSRequest();
}

void ZVNSheetSecondFactor::requestNewSMSConfirmUpload()
{
    if (course_.connector())
        course_.connector()->resendSMSConfirmUploadRequest();
}

void ZVNSheetSecondFactor::goPaneSecureMobileIdWithMessage(const QString& message)
{
    course_.hop([this, message] {
        if (!course_.move(ZVNConnectionEvent::SecondFactorPane, Panes::secureMobileId))
            return;
        course_.animate(QStringLiteral("paneSecureMobileIdProgress"), true);
        course_.setMessage(QStringLiteral("secureMobileIdDisplay"), message);
        // Clears a cancel left from an earlier wait, which would otherwise still be set for this
        // one. It follows the move, so a refused pane leaves the flag alone.
        if (course_.connector())
            course_.connector()->setCanceledMobileID(false);
    });
}

void ZVNSheetSecondFactor::goPaneSecureAuthentificationApp()
{
    course_.hop([this] {
        if (!course_.move(ZVNConnectionEvent::SecondFactorPane, Panes::secureApp))
            return;
        course_.animate(QStringLiteral("paneSecureAuthentificationAppProgress"), true);
        course_.setMessage(QStringLiteral("paneSecureAuthentificationAppMessageField"),
                           localizedMiscString(QStringLiteral("accessApplicationWaitMessage")));
        if (course_.connector())
            course_.connector()->setCanceledAuthentificationApp(false);
    });
}

// Ends the visible wait but stays on the pane, so the user can read the message and cancel from
// there.
void ZVNSheetSecondFactor::displayMobileIdMessage(const QString& message)
{
    course_.hop([this, message] {
        course_.animate(QStringLiteral("paneSecureMobileIdProgress"), false);
        course_.setMessage(QStringLiteral("secureMobileIdDisplay"), message);
    });
}

void ZVNSheetSecondFactor::displayAuthentificationAppErrorMessage(const QString& message)
{
    course_.hop([this, message] {
        course_.setMessage(QStringLiteral("paneSecureAuthentificationAppMessageField"), message);
        course_.animate(QStringLiteral("paneSecureAuthentificationAppProgress"), false);
    });
}

void ZVNSheetSecondFactor::displayFidoKey(const QString& key)
{
    course_.hop([this, key] {
        course_.setMessage(QStringLiteral("paneSecureAuthentificationAppMessageField"),
                           localizedMiscString(QStringLiteral("accessApplicationWaitMessageWithFidoKey")) +
                               (key.isNull() ? QStringLiteral("???") : key));
        course_.animate(QStringLiteral("paneSecureAuthentificationAppProgress"), false);
    });
}

// Treats the three confirmation panes as one, so callers need not say which is open. The busy bars
// run exactly while the buttons are disabled.
void ZVNSheetSecondFactor::enableConfirmPaymentsButtons(bool enabled)
{
    for (const char* outlet : confirmPaymentsButtons)
        course_.enable(QLatin1String(outlet), enabled);
    // The loop above has enabled the resend button with the others; here the connector may take it
    // away again. Without a connector it stays visible.
    if (enabled && course_.view()) {
        const bool hidden = course_.connector() && course_.connector()->resendSMSButtonShouldBeHidden();
        course_.view()->setControlVisible(QStringLiteral("paneconfirmPaymentsSMSResendButton"), !hidden);
        course_.enable(QStringLiteral("paneconfirmPaymentsSMSResendButton"), !hidden);
    }
    for (const char* outlet : confirmPaymentsProgress)
        course_.animate(QLatin1String(outlet), !enabled);
}

void ZVNSheetSecondFactor::goPaneConfirmPaymentsWithSMS()
{
    course_.hop([this] {
        if (!course_.move(ZVNConnectionEvent::ConfirmPaymentsPane, Panes::confirmSms))
            return;
        clearSecureField();
        enableConfirmPaymentsButtons(true);
        course_.focus(QStringLiteral("confirmPaymentsWithSMSField"));
    });
}

// No field to clear or focus: this pane takes no typed code, and continueAfterDongleConfirmation
// carries on without one.
void ZVNSheetSecondFactor::goPaneConfirmPaymentsWithIdentykey()
{
    course_.hop([this] {
        if (!course_.move(ZVNConnectionEvent::ConfirmPaymentsPane, Panes::confirmIdentyKey))
            return;
        enableConfirmPaymentsButtons(true);
    });
}

void ZVNSheetSecondFactor::goPaneConfirmPaymentsWithPhototan(const QImage& image)
{
    course_.hop([this, image] {
        if (!course_.move(ZVNConnectionEvent::ConfirmPaymentsPane, Panes::confirmPhototan))
            return;
        course_.setImage(QStringLiteral("confirmPaymentsWithPhototanImageView"), image);
        clearSecureField();
        enableConfirmPaymentsButtons(true);
        course_.focus(QStringLiteral("confirmPaymentsWithPhototanField"));
    });
}

void ZVNSheetSecondFactor::okConfirmPaymentsWithSMS()
{
    confirmPaymentsWithCode(QStringLiteral("confirmPaymentsWithSMSField"));
}

void ZVNSheetSecondFactor::okConfirmPaymentsWithPhototan()
{
    confirmPaymentsWithCode(QStringLiteral("confirmPaymentsWithPhototanField"));
}

void ZVNSheetSecondFactor::confirmPaymentsWithCode(const QString& field)
{
    const QString code = course_.text(field);
    // The pane is checked before the code, so that a click arriving after the confirmation pane
    // has gone is ignored silently rather than answered with a message about a missing code.
    if (!course_.connector() || !Panes::confirmations().contains(course_.currentPane()))
        return;
    if (code.isEmpty()) {
        course_.connector()->displayErrorMessageForIdentifierMessage(QStringLiteral("ZVNSecureNeeded"),
                                                                     QString());
        return;
    }
    enableConfirmPaymentsButtons(false);
    course_.connector()->confirmUploadedFileRequestWithTan(code);
}

// The counterpart of confirmPaymentsWithCode for the identity key, with the same check of the pane
// and the same locking, but a request that takes no code.
void ZVNSheetSecondFactor::continueAfterDongleConfirmation()
{
    if (!course_.connector() || !Panes::confirmations().contains(course_.currentPane()))
        return;
    enableConfirmPaymentsButtons(false);
    course_.connector()->confirmUploadedFileRequestWithZTan();
}

void ZVNSheetSecondFactor::cancelConfirmPayments()
{
    if (!course_.connector() || !Panes::confirmations().contains(course_.currentPane()))
        return;
    // The connector is told first; only then is the payments file taken off the selected order, if
    // there is an orders list.
    course_.connector()->cancelUploadedPaymentsConfimation();
    if (ZVNOrdersListSource* orders = sheet_.ordersDatasourceController())
        orders->removePaymentsFileOfSelectedOrder();
}
