// Login and session of the ZKB connector: logon1Tan, the device choice, logon2Tan, the new initial
// password, a new SMS code, the logout and the order of a connection.
//
// Every failure of a login step is one info {"type": "ZVNLogin1Error", "message": text} (a time-out:
// "ZVNTimoutFired") followed by the login pane. Once a logon1Tan answer gave a session, the bank holds a
// login open for us: a failure from then on, and the sheet's return to its login pane, end it with the
// bank's logout, once. Nothing is started for the IDENTYKEY key and nothing waits for it: the sheet's
// key-check sheet waits for the user instead.
#include "connectors/zkb/ZVNConnectorZKB.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "connection/ZVNConnectionClock.h"
#include "connection/ZVNConnectorSheet.h"
#include "connection/ZVNDatesForRequests.h"
#include "connectors/zkb/ZVNResponseParserZKB.h"
#include "database/ZVNDocumentsManager.h"
#include "foundation/Localization.h"
#include "platform/HttpSession.h"

#include <QPointer>

namespace {

constexpr qint64 zkblogin_loggedInLogType = 1;

const QString& zkblogin_unexpected()
{
    static const QString text = QStringLiteral("Unerwarteter Fehler");
    return text;
}

QVariantMap zkblogin_loginError(const QString& message)
{
    return {{QStringLiteral("type"), QStringLiteral("ZVNLogin1Error")}, {QStringLiteral("message"), message}};
}

QString zkblogin_orLogType0(const QString& text)
{
    return text.isEmpty() ? localizedMiscString(QStringLiteral("logType0")) : text;
}

// The code-list challenge, in the bank's words.
QString zkblogin_codeListChallenge(qint64 position, const QString& lastTan)
{
    QString challenge = QStringLiteral("Bitten geben Sie die Streichlistennummer ") +
                        QString::number(position) + QStringLiteral(" ein.");
    if (!lastTan.isEmpty())
        challenge += QStringLiteral("\n\nDer letzte TAN war ") + lastTan;
    return challenge;
}

} // namespace

void ZVNConnectorZKB::setupWithMyAccount(const std::shared_ptr<MyAccount>& account, bool isDownloadOnly)
{
    ZVNConnector::setupWithMyAccount(account, isDownloadOnly);
    // The statement dates of the own accounts of this bank connection, in the current binder.
    QStringList accounts;
    if (ZVNDocument* document = ZVNDocumentsManager::sharedDocumentsManager().currentDocument())
        accounts = document->zvnData().myAccountsForBankConnectionForBankContract(bank(), contract());
    datesForRequestsManager_ = std::make_unique<ZVNDatesForRequests>(bank(), accounts, contract());
}

// --- logon1Tan ---------------------------------------------------------------------------------------------

void ZVNConnectorZKB::authRequest()
{
    // A new attempt: nothing of an earlier one (its logout still on its way included) ends this one.
    ++logoffRound_;
    bankSessionOpen_ = false;
    logoutPending_ = false;
    finalizeAfterLogout_ = false;
    pendingNewPassword_.clear();
    ZVNConnector::authRequest();
    // The contract number identifies the customer: kept out of every log like the password.
    addSessionSecret(loginID());
    const QString sprachCode = QStringLiteral("DE");
    const QByteArray body = soap_.logon1TanRequestDataWithSprachCodeVertragnummerPasswortSoftwareVersion(
        sprachCode, loginID(), password(), zolVanName(), zolVanVersion());
    const QByteArray logged = soap_.logon1TanRequestDataWithSprachCodeVertragnummerPasswortSoftwareVersion(
        sprachCode, loginID(), QStringLiteral("***password***"), zolVanName(), zolVanVersion());
    QPointer<ZVNConnectorZKB> self(this);
    sendSoapRequest(
        QStringLiteral("logon1Tan"), body, QStringLiteral("ZKB-authRequest"),
        [self](const HttpResponse& response) {
            if (self)
                self->dealAuthRequestResponse(response);
        },
        &logged);
}

void ZVNConnectorZKB::dealAuthRequestResponse(const HttpResponse& response)
{
    ZVNResponseParserZKBLogonTan1 parser(response.body);
    if (!loginAnswerParsed(response, parser))
        return;
    const QString kind = parser.verfuegbareLegitimationArt();
    showLogonHintForKind(parser.logonHinweis(), kind);
    setSessionID(parser.sessionId());
    bankSessionOpen_ = !parser.sessionId().isEmpty();

    ZVNConnectorSheet* sheet = connectorDelegatesManager();
    const QList<ZKBLegitimationsmittel>& devices = parser.legitimationsmittel();
    if (devices.size() >= 2) {
        QVariantList items;
        for (const ZKBLegitimationsmittel& device : devices)
            items.append(device.toVariantMap());
        if (sheet)
            sheet->goPaneSecureChoicesWithItems(items);
        return;
    }
    if (devices.size() == 1) {
        if (kind == QLatin1String("MTAN")) {
            if (sheet)
                sheet->goPaneSecureSMS();
            return;
        }
        if (kind == QLatin1String("ZTAN")) {
            if (sheet)
                sheet->goPaneSecureIdentyKey();
            return;
        }
        if (kind == QLatin1String("TAN")) {
            if (sheet && parser.aktivierbareLegitimationsmittelVorhanden())
                sheet->displayMessage(QStringLiteral(
                    "Es sind noch weiter Telefonnummern oder ZKB Identy Keys zur Aktivierung bereit. Die "
                    "Aktivierung können Sie mit Ihrem Browser betätigen"));
            if (sheet)
                sheet->goPaneSecureWithChallenge(
                    zkblogin_codeListChallenge(parser.aktuelleTanPosition(), parser.letzterTan()));
            return;
        }
        if (kind == QLatin1String("PHOTOTAN")) {
            // The only device gives the image: chosen without asking the user.
            notifySecureChoiceRequestWithLegitimationsmittel(devices.last());
            return;
        }
    }
    failLoginWithInfo(zkblogin_loginError(zkblogin_unexpected()));
}

// --- auswaehlenLegitimationsmittel -------------------------------------------------------------------------

void ZVNConnectorZKB::notifySecureChoiceRequest(const QVariantMap& device)
{
    notifySecureChoiceRequestWithLegitimationsmittel(ZKBLegitimationsmittel::fromVariantMap(device));
}

void ZVNConnectorZKB::notifySecureChoiceRequestWithLegitimationsmittel(const ZKBLegitimationsmittel& device)
{
    legitimationsmittel_ = device;
    QPointer<ZVNConnectorZKB> self(this);
    sendSoapRequest(
        QStringLiteral("auswaehlenLegitimationsmittel"),
        soap_.auswaehlenLegitimationsmittelDataWithSessionIdLegitimationsmittel(sessionID_, device),
        QStringLiteral("ZKB-notifySecureChoiceRequest"), [self](const HttpResponse& response) {
            if (self)
                self->dealNotifySecureChoiceRequestResponse(response);
        });
}

void ZVNConnectorZKB::dealNotifySecureChoiceRequestResponse(const HttpResponse& response)
{
    ZVNResponseParserZKBNotifySecureChoice parser(response.body);
    if (!loginAnswerParsed(response, parser))
        return;
    const QString kind = legitimationsmittel_.art();
    showLogonHintForKind(parser.logonHinweis(), kind);
    ZVNConnectorSheet* sheet = connectorDelegatesManager();
    if (kind == QLatin1String("MTAN")) {
        if (sheet)
            sheet->goPaneSecureSMS();
    } else if (kind == QLatin1String("ZTAN")) {
        if (sheet)
            sheet->goPaneSecureIdentyKey();
    } else if (kind == QLatin1String("PHOTOTAN")) {
        if (parser.photoTanImage().isNull())
            failLoginWithInfo(zkblogin_loginError(zkblogin_orLogType0(parser.error())));
        else if (sheet)
            sheet->goPaneSecureQRCodeWithImage(parser.photoTanImage());
    } else {
        failLoginWithInfo(zkblogin_loginError(zkblogin_unexpected()));
    }
}

// --- logon2Tan and the initial password --------------------------------------------------------------------

void ZVNConnectorZKB::login()
{
    loginStepTwoWithSecureTan(secure(), tanUsed_);
}

void ZVNConnectorZKB::loginStepTwoWithSecureTan(const QString& secure, const QString& tan)
{
    // The kind of code stays here: the bank knows which device it asked for.
    (void)tan;
    pendingNewPassword_.clear();
    QPointer<ZVNConnectorZKB> self(this);
    sendSoapRequest(QStringLiteral("logon2Tan"),
                    soap_.logon2TanRequestDataWithSessionIdTan(sessionID_, secure),
                    QStringLiteral("ZKB-loginRequest"), [self](const HttpResponse& response) {
                        if (self)
                            self->dealLoginRequestResponse(response);
                    });
}

void ZVNConnectorZKB::changePasswordRequestWithPassword(const QString& password)
{
    setChangedPassword(password);
    pendingNewPassword_ = password;
    QPointer<ZVNConnectorZKB> self(this);
    sendSoapRequest(QStringLiteral("aendernInitialPasswort"),
                    soap_.aendernInitialPasswortDataWithSessionIdPasswortNeu(sessionID_, password),
                    QStringLiteral("ZKB-changePasswordRequest"), [self](const HttpResponse& response) {
                        if (self)
                            self->dealLoginRequestResponse(response);
                    });
}

void ZVNConnectorZKB::dealLoginRequestResponse(const HttpResponse& response)
{
    const QString newPassword = pendingNewPassword_;
    pendingNewPassword_.clear();
    ZVNResponseParserZKBLogonTan2 parser(response.body);
    if (!loginAnswerParsed(response, parser))
        return;
    setSessionID(parser.sessionId());
    ZVNConnectorSheet* sheet = connectorDelegatesManager();
    if (parser.passwortaenderungNotwendig()) {
        if (sheet)
            sheet->goPaneNewPassword();
        return;
    }
    // The bank took the new password: the next login of this sheet uses it.
    if (!newPassword.isEmpty() && sheet)
        sheet->putNewPasswordInPasswordField(newPassword);
    dealLoginRequestResponseOK();
}

// --- After the login ---------------------------------------------------------------------------------------

void ZVNConnectorZKB::dealLoginRequestResponseOK()
{
    if (wantsEDocuments()) {
        eDocumentsToDownload().clear();
        eDocumentsToParse().clear();
        getDokumentUebersichtRequestAlreadyDownloaded(false);
        return;
    }
    dealLoginRequestResponseOKAfterEDocuments();
}

void ZVNConnectorZKB::continueAfterFinalizingEDocuments()
{
    ZVNConnectorSheet* sheet = connectorDelegatesManager();
    if (sheet && sheet->wantsAccountsBalances()) {
        if (datesForRequestsManager_)
            datesForRequestsManager_->setupFromDatesForRequestIsForEDocuments(false);
        if (datesForRequestsManager_ && datesForRequestsManager_->foundDatesCount() != 0)
            downloadNextAbstract();
        else
            sheet->displayAccountsBalances(mt940Successes(), mt940Failures());
    } else if (sheet && sheet->wantsPaymentsDataUpload()) {
        uploadPaymentsFileImmediately();
    } else {
        // Nothing left to do for this connection: it ends with the bank's logout rather than wait.
        logoff();
    }
    logBankMessageOfType(QString(), zkblogin_loggedInLogType);
}

// --- A new SMS code ----------------------------------------------------------------------------------------

void ZVNConnectorZKB::resendSMSRequest()
{
    resendSMSRequestConfirmUpload(false);
}

void ZVNConnectorZKB::resendSMSRequestConfirmUpload(bool confirmUpload)
{
    QPointer<ZVNConnectorZKB> self(this);
    sendSoapRequest(QStringLiteral("anfordernMtanNeuversandLogon"),
                    soap_.anfordernMtanNeuversandLogonRequestDataWithSessionID(sessionID_),
                    QStringLiteral("ZKB-resendSMSRequest"),
                    [self, confirmUpload](const HttpResponse& response) {
                        if (self)
                            self->dealResendSMSRequestResponseConfirmUpload(response, confirmUpload);
                    });
}

void ZVNConnectorZKB::dealResendSMSRequestResponseConfirmUpload(const HttpResponse& response,
                                                                bool confirmUpload)
{
    (void)confirmUpload;
    // Only a refusal is shown; the SMS pane stays open either way and the user types the new code there.
    QString refusal;
    if (isTransportFailure(response)) {
        refusal = zkblogin_orLogType0(response.errorString);
    } else {
        ZVNResponseParserZKBResendSMS parser(response.body);
        if (!parser.parse())
            refusal = parser.errorFaultFailureString();
        else if (!response.ok())
            refusal = statusCodeText(response);
    }
    if (refusal.isEmpty())
        return;
    if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
        sheet->displayErrorMessageWithTitle(masker().masked(refusal), QStringLiteral("SMS"));
}

// --- Logout ------------------------------------------------------------------------------------------------

void ZVNConnectorZKB::logoff()
{
    ZVNConnector::logoff();
    // One logout per connection, whoever asks (the end of the statements, the upload's result, the sheet).
    if (logoutPending_) {
        finalizeAfterLogout_ = true;
        return;
    }
    if (bankSessionOpen_) {
        sendLogoutFinalizing(true);
        return;
    }
    if (hasUrlSession())
        finalizeLogoff();
}

void ZVNConnectorZKB::logoffIfNeededAfterGoingPaneLoginAndPassword()
{
    // The sheet has ended the connection's exchanges and keeps the session for this last one.
    if (bankSessionOpen_)
        sendLogoutFinalizing(false);
}

void ZVNConnectorZKB::sendLogoutFinalizing(bool finalize)
{
    bankSessionOpen_ = false;
    logoutPending_ = true;
    finalizeAfterLogout_ = finalize;
    const quint64 round = ++logoffRound_;
    // The connection's exchanges end; the logout still travels on the session.
    endUrlSession();
    QPointer<ZVNConnectorZKB> self(this);
    const auto finish = [self, round] {
        if (!self || round != self->logoffRound_)
            return;
        ++self->logoffRound_; // once: a late answer or the bound finds it done
        self->logoutPending_ = false;
        if (self->finalizeAfterLogout_)
            self->finalizeLogoff();
    };
    sendSoapRequest(QStringLiteral("logout"), soap_.logoutRequestDataWithSessionID(sessionID_),
                    QStringLiteral("ZKB-logoff"), [self, finish](const HttpResponse& response) {
                        if (self)
                            self->dealLogoffResponse(response);
                        finish();
                    });
    // A bank that never answers the logout loses its session at the bound all the same.
    ZVNConnectionClock::singleShot((logoffBoundSeconds + 1) * 1000, this, finish);
}

void ZVNConnectorZKB::dealLogoffResponse(const HttpResponse& response)
{
    // Whatever the bank answers, the session ends on our side: the answer is in the debug log only.
    (void)response;
}

// --- Failures ----------------------------------------------------------------------------------------------

QVariantMap ZVNConnectorZKB::loginFailureInfoForResponse(const HttpResponse& response)
{
    if (response.error == HttpErrorKind::Timeout)
        return {{QStringLiteral("type"), QStringLiteral("ZVNTimoutFired")}};
    const QString failure = exchangeFailureText(response);
    if (failure.isNull())
        return {};
    return zkblogin_loginError(zkblogin_orLogType0(failure));
}

bool ZVNConnectorZKB::loginAnswerParsed(const HttpResponse& response, ZVNResponseParserZKB& parser)
{
    const QVariantMap exchangeFailure = loginFailureInfoForResponse(response);
    if (!exchangeFailure.isEmpty()) {
        failLoginWithInfo(exchangeFailure);
        return false;
    }
    if (!parser.parse()) {
        failLoginWithInfo(zkblogin_loginError(parser.errorFaultFailureString()));
        return false;
    }
    return true;
}

void ZVNConnectorZKB::failLoginWithMessage(const QString& message)
{
    failLoginWithInfo(zkblogin_loginError(message));
}

void ZVNConnectorZKB::failLoginWithInfo(const QVariantMap& info)
{
    // The logout goes first: the sheet's return to the login pane ends the connection's exchanges, and the
    // logout is then already the session's last one.
    pendingNewPassword_.clear();
    if (bankSessionOpen_)
        sendLogoutFinalizing(false);
    displayMessageForInfo(info);
    if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
        sheet->goPaneLoginAndPassword();
}

void ZVNConnectorZKB::showLogonHintForKind(const QString& hint, const QString& kind)
{
    ZVNConnectorSheet* sheet = connectorDelegatesManager();
    if (hint.isEmpty() || !sheet)
        return;
    // With the key plugged in the hint is only shown: the key-check sheet would send the user back to the
    // login pane for nothing.
    if (kind == QLatin1String("ZTAN") && !isDongleConnected())
        sheet->checkDongleAndDisplayMessage(hint);
    else
        sheet->displayMessage(hint);
}

void ZVNConnectorZKB::setDatesForRequestsManager(std::unique_ptr<ZVNDatesForRequests> manager)
{
    datesForRequestsManager_ = std::move(manager);
}
