// The login and session of the PostFinance connector: the first step with the chosen method, the wait for
// a confirmation by mobile ID or app (polls with a watchdog on the connection clock), the challenge's second
// step, and the end of the session.
#include "connectors/postfinance/ZVNConnectorPF.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocPrefs.h"
#include "binder/ZVNDocument.h"
#include "connection/ZVNConnectorSheet.h"
#include "connectors/postfinance/PFResponseParser.h"
#include "database/ZVNDocumentsManager.h"
#include "foundation/DateExtensions.h"
#include "foundation/Localization.h"
#include "platform/HttpSession.h"

#include <QTimer>
#include <QUrl>

namespace {

const QString pflogin_login1Error = QStringLiteral("ZVNLogin1Error");
const QString pflogin_login2Error = QStringLiteral("ZVNLogin2Error");
const QString pflogin_missingMessage = QStringLiteral("Error message is missing");
const QString pflogin_passwordField = QStringLiteral("p_passw");
constexpr qint64 pflogin_loggedInLogType = 1;

// The current binder's preferences, where the chosen login method lives; none without a binder.
ZVNDocPrefs* pflogin_docPrefs()
{
    // The pointer is borrowed from the binder's data and may be null. The callers below fetch it
    // anew each time and test it, so none of them holds on to the preferences of a binder that is
    // no longer current.
    ZVNDocument* document = ZVNDocumentsManager::sharedDocumentsManager().currentDocument();
    return document ? document->zvnData().docPrefs().get() : nullptr;
}

QString pflogin_text(const char* key)
{
    return localizedMiscString(QLatin1String(key));
}

QString pflogin_errorTitle(bool app)
{
    return pflogin_text(app ? "authentificationAppGenericErrorTitle" : "mobileIdGenericErrorTitle");
}

} // namespace

bool ZVNConnectorPF::wantsMobileID() const
{
    // False without a binder. With the app's answer false too, login1Data() then falls back to
    // "PFID".
    const ZVNDocPrefs* prefs = pflogin_docPrefs();
    return prefs && prefs->wantsPfMobileID();
}

bool ZVNConnectorPF::wantsAuthentificationApp() const
{
    const ZVNDocPrefs* prefs = pflogin_docPrefs();
    return prefs && prefs->wantsPFAuthentificationApp();
}

void ZVNConnectorPF::storeWantsMobileID(bool wants)
{
    // Without a binder there is nowhere to keep the choice, and it is dropped without a message.
    if (ZVNDocPrefs* prefs = pflogin_docPrefs())
        prefs->setWantsPfMobileID(wants);
}

void ZVNConnectorPF::storeWantsAuthentificationApp(bool wants)
{
    if (ZVNDocPrefs* prefs = pflogin_docPrefs())
        prefs->setWantsPFAuthentificationApp(wants);
}

// --- First step -------------------------------------------------------------------------------------------

void ZVNConnectorPF::authRequest()
{
    // A new try starts clean: a wait of an earlier one ends, its key shown or not, its cancel and counts.
    killAllTimers();
    // Polls and the second step both send this id, so the one of an earlier try must not survive
    // into this one.
    tempSessionID_.clear();
    receivedFidoKey_ = false;
    // pollTurn() returns at once while the flag of its method is set; left over from an earlier
    // try, it would stop the new wait before its first poll.
    canceledMobileID_ = false;
    canceledAuthentificationApp_ = false;
    mobileIDPollsCount_ = 0;
    authentificationAppPollCount_ = 0;
    deleteSecurityTokenCookie();
    ZVNConnector::authRequest();
    // The copy without the password is what the debug log shows. It is a local whose address is
    // handed over, so it can be used during the call only.
    const FormFields logged = login1DataPasswordStrippedForLog();
    // When false comes back nothing was sent and the handler will not run, so the login pane has
    // to be brought back here. Naming the password field has its value encoded as UTF-8 while the
    // others go as Windows-1252.
    if (!postFormPF(loginAURLString(), login1Data(), QStringLiteral("Login step 1"),
                    answerHandler(&ZVNConnectorPF::dealAuthRequestResponse), pflogin_passwordField,
                    &logged)) {
        if (connectorDelegatesManager())
            connectorDelegatesManager()->goPaneLoginAndPassword();
    }
}

void ZVNConnectorPF::deleteSecurityTokenCookie()
{
    // The session's own cookies are all there is: a fresh session has none to remove.
    if (hasUrlSession())
        urlSession().deleteCookiesNamedForHost(QByteArrayLiteral("EF_LOG_VER"), eFinanceHost());
}

ZVNConnectorPF::FormFields ZVNConnectorPF::login1Data() const
{
    FormFields fields{
        {QStringLiteral("p_etn_nr"), loginID()},
        {QStringLiteral("p_userid"), loginID2()},
        {pflogin_passwordField, password()},
        {QStringLiteral("p_spr_cd"), language()},
        {QStringLiteral("p_ursprung"), softwareID()},
        {QStringLiteral("p_ursprung_vers"), softwareVersion()},
        {QStringLiteral("p_ss_vers_major"), p_ss_vers_major()},
        {QStringLiteral("p_ss_vers_minor"), p_ss_vers_minor()},
    };
    // Mobile ID wins when both preferences are set. dealAuthRequestResponse() asks the preferences
    // again in the same order; a different order there would wait for another method than the one
    // requested.
    const QString method = wantsMobileID()              ? QStringLiteral("MobileSignature")
                           : wantsAuthentificationApp() ? QStringLiteral("FIDO-Push")
                                                        : QStringLiteral("PFID");
    // This field has to stay the last one: login1DataPasswordStrippedForLog() looks at the end of
    // the list to find the method.
    fields.append({QStringLiteral("p_log_ver"), method});
    return fields;
}

ZVNConnectorPF::FormFields ZVNConnectorPF::login1DataPasswordStrippedForLog() const
{
    FormFields fields = login1Data();
    // Found by name and not by position, so the password stays masked if fields are added or
    // moved.
    for (auto& field : fields) {
        if (field.first == pflogin_passwordField)
            field.second = QStringLiteral("***password***");
    }
    // The method appears in the log only for "MobileSignature" and "FIDO-Push"; with "PFID" the
    // field is left out. last() needs no test for an empty list, since login1Data() always appends
    // the method.
    if (fields.last().second == QLatin1String("PFID"))
        fields.removeLast();
    return fields;
}

void ZVNConnectorPF::dealAuthRequestResponse(const HttpResponse& response)
{
    const QString failure = exchangeFailureText(response);
    // The test is for null, not for empty: null alone means there is an answer to parse, and an
    // empty but non-null text still counts as a failure.
    if (!failure.isNull()) {
        failLoginStep(pflogin_login2Error, failure);
        return;
    }
    PFResponseParser parser(response.body, PFResponseParser::authRequestResponse());
    parser.parse();
    const qint64 code = parser.errorCode();
    if (code == -1) {
        // The null message makes failLoginStep() leave "message" out, so the type alone is passed
        // on.
        failLoginStep(pflogin_login2Error, QString());
        return;
    }
    if (code != 0) {
        const QString message = parser.errorMessage();
        // Here the bank refused the step, and its own words go to the user, or the fixed text when
        // it sent none.
        failLoginStep(pflogin_login1Error, message.isEmpty() ? pflogin_missingMessage : message);
        return;
    }
    // From here on this id ties the polls or the challenge's answer to the step just made, and it
    // is registered as a secret before the first request that carries it.
    tempSessionID_ = parser.temporarySessionID();
    addSessionSecret(tempSessionID_);
    if (wantsMobileID()) {
        // The wait has to be started before its first poll: the poll and its watchdog take the
        // current wait number with them, and both do nothing useful unless a wait is running.
        startWait(false);
        pollMobileID(false);
    } else if (wantsAuthentificationApp()) {
        startWait(true);
        pollAuthentificationApp(false);
    } else if (connectorDelegatesManager()) {
        // No wait in this case: the sheet shows the challenge, and login() sends the answer later
        // with the temporary id kept above.
        connectorDelegatesManager()->goPaneSecureWithChallengeLastLogin(parser.challenge(),
                                                                        lastLoginText(parser.lastLogin()));
    }
}

QString ZVNConnectorPF::lastLoginText(const QDateTime& lastLogin)
{
    if (!lastLogin.isValid())
        return QString();
    // "HH": the 24-hour clock, so a login at 14:15 reads 14:15.
    return zvnDescriptionWithFormat(lastLogin, QStringLiteral("dd'.'MM'.'yyyy' ('HH':'mm')'"));
}

void ZVNConnectorPF::failLoginStep(const QString& type, const QString& message)
{
    QVariantMap info{{QStringLiteral("type"), type}};
    // Null leaves the key out altogether, while an empty text that is not null is still passed on.
    if (!message.isNull())
        info.insert(QStringLiteral("message"), message);
    displayMessageForInfo(info);
    if (connectorDelegatesManager())
        connectorDelegatesManager()->goPaneLoginAndPassword();
}

// --- The confirmation wait ---------------------------------------------------------------------------------

void ZVNConnectorPF::startWait(bool app)
{
    // Ends whatever wait is running before the new one gets its number. From 4, endWait() goes to
    // 5 and this wait becomes 6, so polls and watchdogs that carry 4 match nothing any more.
    endWait();
    ++waitNumber_;
    waitRunning_ = true;
    waitForApp_ = app;
}

void ZVNConnectorPF::endWait()
{
    // Canceling the timers stops the watchdogs, but polls already sent will still be answered; the
    // raised number is what makes those answers late. Calling this with no wait running only moves
    // the number on.
    mobileIDTimer_.cancel();
    authentificationAppTimer_.cancel();
    ++waitNumber_;
    waitRunning_ = false;
}

void ZVNConnectorPF::killAllTimers()
{
    // More than the timers: polls in flight are disowned too, which authRequest() and logoff()
    // rely on.
    endWait();
}

void ZVNConnectorPF::setCanceledMobileID(bool canceled)
{
    canceledMobileID_ = canceled;
    // waitForApp_ keeps its value after a wait has ended, so it counts only together with
    // waitRunning_. Canceling mobile ID leaves a wait for the app alone, and setting the flag back
    // to false does not resume anything.
    if (canceled && waitRunning_ && !waitForApp_)
        endWait();
}

void ZVNConnectorPF::setCanceledAuthentificationApp(bool canceled)
{
    canceledAuthentificationApp_ = canceled;
    if (canceled && waitRunning_ && waitForApp_)
        endWait();
}

void ZVNConnectorPF::pollMobileID(bool fromTimer)
{
    pollTurn(false, fromTimer);
}

void ZVNConnectorPF::pollAuthentificationApp(bool fromTimer)
{
    pollTurn(true, fromTimer);
}

void ZVNConnectorPF::pollTurn(bool app, bool fromTimer)
{
    // One turn either gives up or sends a poll and arms the watchdog for the next turn. A canceled
    // method does neither.
    if (app ? canceledAuthentificationApp_ : canceledMobileID_)
        return;
    qint64& count = app ? authentificationAppPollCount_ : mobileIDPollsCount_;
    ZVNConnectionClock::TimerHandle& timer = app ? authentificationAppTimer_ : mobileIDTimer_;
    // An answer starts the count again; only the watchdog, firing after a silent interval, raises it.
    count = fromTimer ? count + 1 : 1;
    timer.cancel();
    // With the default of 20, the first turn counts 1 and polls; if nothing is answered the
    // watchdog makes it 2, 3 and so on, and the turn that reaches 20 gives up without polling.
    // That is 19 polls and 19 intervals of 3 seconds, about 57 seconds of silence.
    if (count >= numberOfPollTries()) {
        const QString title = pflogin_errorTitle(app);
        dealPollErrorWithMessageTitle(app, title + QLatin1Char('\n') + pflogin_text("mobileIdTimeoutMessage"),
                                      title);
        return;
    }
    pollRequest();
    // Read after pollRequest(), which ends the wait when the form could not be sent. The number
    // then matches, but waitRunning_ is false, so the timer armed here fires without effect.
    const quint64 wait = waitNumber_;
    timer = ZVNConnectionClock::singleShot(qRound64(pollDelay() * 1000.0), this, [this, app, wait] {
        if (wait == waitNumber_ && waitRunning_)
            pollTurn(app, true);
    });
}

ZVNConnectorPF::FormFields ZVNConnectorPF::pollData() const
{
    // Polls go to the same address as login2Data(), but without "p_passcode"; the answer has the
    // same form, which is why dealLoginAnswer() serves both.
    return {{QStringLiteral("p_sess_temp_id"), tempSessionID_}};
}

void ZVNConnectorPF::pollRequest()
{
    // Taken when the poll leaves, so its answer is judged against the wait that sent it and not
    // against the one running when it arrives.
    const quint64 wait = waitNumber_;
    if (!postFormPF(loginBURLString(), pollData(), QStringLiteral("Poll"),
                    [this, wait](const HttpResponse& response) { dealPollAnswerOfWait(response, wait); })) {
        endWait();
        if (connectorDelegatesManager())
            connectorDelegatesManager()->goPaneLoginAndPassword();
    }
}

void ZVNConnectorPF::dealPollRequestResponse(const HttpResponse& response)
{
    // Taken as an answer of the current wait; with none running it goes the way of a late one.
    dealPollAnswerOfWait(response, waitNumber_);
}

void ZVNConnectorPF::dealPollAnswerOfWait(const HttpResponse& response, quint64 wait)
{
    // A canceled or ended wait never logs in later: its answer only ends a session the bank opened.
    if (wait != waitNumber_ || !waitRunning_) {
        endSessionOfLateAnswer(response);
        return;
    }
    const bool app = waitForApp_;
    // The preferences can change while the wait runs. With neither method wanted any more, the
    // wait ends and the login pane returns.
    if (!wantsMobileID() && !wantsAuthentificationApp()) {
        const QString title = pflogin_errorTitle(false);
        dealPollAuthentificationAppErrorWithMessageTitle(title + QLatin1Char('\n') + pflogin_text("logType0"),
                                                         title);
        return;
    }
    // The failure text is asked for only when the body is empty, so an error status that comes
    // with a body still reaches the parser. An empty answer without a failure polls again at once
    // and sets the count back to 1.
    if (response.body.isEmpty()) {
        const QString failure = exchangeFailureText(response);
        if (failure.isNull()) {
            pollTurn(app, false);
            return;
        }
        const QString title = pflogin_errorTitle(app);
        dealPollErrorWithMessageTitle(app, title + QLatin1Char('\n') + failure, title);
        return;
    }
    PFResponseParser parser(response.body, PFResponseParser::loginRequestResponse());
    parser.parse();
    const qint64 code = parser.errorCode();
    if (code != 0) {
        const QString bankText = parser.errorMessage().isNull() ? QString() : parser.errorMessage();
        // The bank's text is filled in last, so a "%1" inside it stays as it is. Code 12 with the
        // text "Refused" reads "Error: 12", then "Refused" on the next line.
        const QString message = app ? pflogin_text("accessApplicationErrorMessage").arg(code).arg(bankText)
                                    : QStringLiteral("Error: %1\n%2").arg(code).arg(bankText);
        // Told on the pane of the method waited for, which is the one shown.
        dealPollErrorWithMessageTitle(app, message, pflogin_errorTitle(app));
        return;
    }
    if (!parser.sessionID().isEmpty()) {
        addSessionSecret(parser.sessionID());
        // The wait ends and the result pane is up before the login is dealt with, because
        // dealLoginAnswer() may start the next request right away. Another poll's answer arriving
        // afterwards counts as late. The code is 0 and the session is there, so dealLoginAnswer()
        // cannot turn to its error branches.
        goPaneResultAfterMobileIdOrAuthentificationApp();
        dealLoginAnswer(parser);
        return;
    }
    if (app) {
        // Once the key is shown the user confirms in the app: only the watchdog polls from then on.
        if (receivedFidoKey_)
            return;
        const QString key = parser.fidoKey();
        // An answer may come before the key does; polling then goes on below. The answer that
        // brings the key also goes on to one more turn, which sets the count to 1, so the user
        // starts with the full time to confirm.
        if (!key.isEmpty()) {
            if (connectorDelegatesManager())
                connectorDelegatesManager()->displayFidoKey(key);
            receivedFidoKey_ = true;
        }
    }
    pollTurn(app, false);
}

void ZVNConnectorPF::endSessionOfLateAnswer(const HttpResponse& response)
{
    if (response.body.isEmpty())
        return;
    PFResponseParser parser(response.body, PFResponseParser::loginRequestResponse());
    parser.parse();
    // Only an answer with code 0 and a session other than the running one leads to a logoff. Two
    // polls may be under way at once and both bring the same session; without the comparison the
    // second would log off the login the first had made.
    const QString session = parser.sessionID();
    // The session the connection runs on (an earlier answer of the same wait carried it) stays.
    if (parser.errorCode() != 0 || session.isEmpty() || session == sessionID_)
        return;
    addSessionSecret(session);
    // Sent apart from logoff(): sessionID_ and the logoff round stay untouched, and there is
    // nothing to do with the answer.
    postFormPF(logoffURLString(), {{QStringLiteral("p_sess_id"), session}},
               QStringLiteral("Logoff of a late session"), [](const HttpResponse&) {});
}

void ZVNConnectorPF::goPaneResultAfterMobileIdOrAuthentificationApp()
{
    // Done even without a sheet, so that the wait ends in any case once a session is there.
    killAllTimers();
    ZVNConnectorSheet* sheet = connectorDelegatesManager();
    if (!sheet)
        return;
    // Balances only is asked first; the pane shown before an upload is for balances wanted on the
    // way to it.
    if (sheet->isGetBalancesOnly())
        sheet->goPaneBalancesDownloadResult();
    else if (sheet->wantsAccountsBalances())
        sheet->goPaneAccountsBalancesBeforeUpload();
    else
        sheet->goPanePaymentsUploadResult();
}

void ZVNConnectorPF::dealPollMobileIdErrorWithMessageTitle(const QString& message, const QString& title)
{
    dealPollErrorWithMessageTitle(false, message, title);
}

void ZVNConnectorPF::dealPollAuthentificationAppErrorWithMessageTitle(const QString& message,
                                                                      const QString& title)
{
    dealPollErrorWithMessageTitle(true, message, title);
}

void ZVNConnectorPF::dealPollErrorWithMessageTitle(bool app, const QString& message, const QString& title)
{
    // Keeps pollTurn() from polling for the app again until authRequest() clears the flag.
    if (app)
        canceledAuthentificationApp_ = true;
    // The wait ends before the sheet is touched, and also when there is none, so no watchdog or
    // answer acts on a wait that has already failed.
    endWait();
    ZVNConnectorSheet* sheet = connectorDelegatesManager();
    if (!sheet)
        return;
    if (app)
        sheet->displayAuthentificationAppErrorMessage(message);
    else
        sheet->displayMobileIdMessage(message);
    sheet->goPaneLoginAndPassword();
    // The wait pane is gone with the login pane: the user reads why in an alert.
    QString detail = message;
    // Messages built as title, line break, text would show the title twice in the alert. With the
    // title "Error" and "Error\nToo late", mid(6) leaves "Too late"; a message without the title
    // in front stays whole.
    if (detail.startsWith(title + QLatin1Char('\n')))
        detail = detail.mid(title.size() + 1);
    sheet->displayErrorMessageWithTitle(detail, title);
}

// --- Second step and session
// --------------------------------------------------------------------------------

ZVNConnectorPF::FormFields ZVNConnectorPF::login2Data() const
{
    return {{QStringLiteral("p_passcode"), secure()}, {QStringLiteral("p_sess_temp_id"), tempSessionID_}};
}

void ZVNConnectorPF::login()
{
    // No wait and no watchdog here: the one answer decides, and a form that could not be sent
    // leads back to the login pane.
    if (!postFormPF(loginBURLString(), login2Data(), QStringLiteral("Login step 2"),
                    answerHandler(&ZVNConnectorPF::dealLoginRequestResponse))) {
        if (connectorDelegatesManager())
            connectorDelegatesManager()->goPaneLoginAndPassword();
    }
}

void ZVNConnectorPF::dealLoginRequestResponse(const HttpResponse& response)
{
    const QString failure = exchangeFailureText(response);
    if (!failure.isNull()) {
        failLoginStep(pflogin_login2Error, failure);
        return;
    }
    PFResponseParser parser(response.body, PFResponseParser::loginRequestResponse());
    parser.parse();
    dealLoginAnswer(parser);
}

void ZVNConnectorPF::dealLoginAnswer(const PFResponseParser& parser)
{
    const qint64 code = parser.errorCode();
    // Worked out before the code is tested because the case without a session needs it too, where
    // the code is 0 and the bank often has no reason to send a text.
    const QString message = parser.errorMessage().isEmpty() ? pflogin_missingMessage : parser.errorMessage();
    if (code != 0) {
        failLoginStep(code == -1 ? pflogin_login2Error : pflogin_login1Error, message);
        return;
    }
    // Without a session there is nothing to go on with: a login error, not a login.
    if (parser.sessionID().isEmpty()) {
        failLoginStep(pflogin_login2Error, message);
        return;
    }
    // Stored before anything else starts: uploadSessionID(), the logoff and the check of late
    // answers all read it.
    sessionID_ = parser.sessionID();
    addSessionSecret(sessionID_);
    logBankMessageOfType(QString(), pflogin_loggedInLogType);
    ZVNConnectorSheet* sheet = connectorDelegatesManager();
    if (!sheet)
        return;
    // One follow-up at most: when balances are wanted the upload is not started here, even if the
    // sheet wants both.
    if (sheet->wantsAccountsBalances())
        mt940GetFileListRequest();
    else if (sheet->wantsPaymentsDataUpload())
        uploadPaymentsFileImmediately();
}

ZVNConnectorPF::FormFields ZVNConnectorPF::pfLogoffData() const
{
    return {{QStringLiteral("p_sess_id"), sessionID_}};
}

void ZVNConnectorPF::logoff()
{
    killAllTimers();
    ZVNConnector::logoff();
    // Nothing to end once the session is gone (the sheet's second logoff after the upload's).
    if (!hasUrlSession())
        return;
    // The number of this logoff. A second call while the first still waits takes a higher one, and
    // the first one's answer then finishes nothing.
    const quint64 round = ++logoffRound_;
    // Without a session there is nothing to tell the bank, so the logoff finishes without a
    // request.
    if (sessionID_.isEmpty()) {
        finishLogoff(round);
        return;
    }
    endUrlSession();
    // The fields are taken before the id is cleared, or the form would go out with an empty
    // session. Clearing it at once keeps a repeated logoff from sending the same session again.
    const FormFields fields = pfLogoffData();
    sessionID_.clear();
    if (!postFormPF(logoffURLString(), fields, QStringLiteral("Logoff"),
                    [this, round](const HttpResponse&) { finishLogoff(round); })) {
        // No answer will come for a form that was not sent, so the logoff finishes now, and the
        // bound below is not armed.
        finishLogoff(round);
        return;
    }
    // A bank that never answers the logoff loses the session at the bound.
    QTimer::singleShot((logoffBoundSeconds + 1) * 1000, this, [this, round] { finishLogoff(round); });
}

void ZVNConnectorPF::finishLogoff(quint64 round)
{
    // The answer and the bound both end up here with the same number. In round 1, whichever comes
    // first matches, moves the number to 2 and finalizes; the other still carries 1 and returns.
    if (round != logoffRound_)
        return;
    ++logoffRound_; // once per logoff: a late answer or the bound finds it done
    finalizeLogoff();
}
