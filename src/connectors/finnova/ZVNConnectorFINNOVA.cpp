// The FINNOVA connection: the request frame, the texts of statuses, the pre-login notice, the login with
// its second factor, the change of password, the new SMS and the logoff.
#include "connectors/finnova/ZVNConnectorFINNOVA.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "connection/ZVNConnectorSheet.h"
#include "connection/ZVNDatesForRequests.h"
#include "connection/ZVNHttpStatusTexts.h"
#include "connectors/finnova/ZVNXMLParserFINNOVA.h"
#include "database/ZVNDocumentsManager.h"
#include "foundation/ApplicationIdentity.h"
#include "foundation/Localization.h"
#include "platform/HttpSession.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QImage>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>

namespace {

const QString finlogin_status_ok = QStringLiteral("I0000");
const QString finlogin_status_newPassword = QStringLiteral("I0001");
const QString finlogin_status_changeRefused = QStringLiteral("E0001");
const QString finlogin_login1Error = QStringLiteral("ZVNLogin1Error");
const QString finlogin_passwordMask = QStringLiteral("***password***");

// The base address and a path with exactly one "/" between them; null without a base address.
QString finlogin_joined(const QString& base, const char* path)
{
    if (base.isEmpty())
        return QString();
    QString joined = base;
    while (joined.endsWith(QLatin1Char('/')))
        joined.chop(1);
    return joined + QLatin1Char('/') + QLatin1String(path);
}

// A localized format with its one "%@" filled.
QString finlogin_filled(const char* key, const QString& value)
{
    QString format = localizedMiscString(QLatin1String(key));
    format.replace(QLatin1String("%@"), value);
    return format;
}

// A form-encoded bank text: "+" for spaces, percent escapes for the rest. The escapes are read as UTF-8
// when they form UTF-8, else as the platform's code page; a "%" that starts no escape stays.
QString finlogin_formDecoded(QString text)
{
    text.replace(QLatin1Char('+'), QLatin1Char(' '));
    const QByteArray bytes = QByteArray::fromPercentEncoding(
        TextEncoding::encode(text, TextEncoding::Encoding::Windows1252).value_or(text.toUtf8()));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString asUtf8 = utf8.decode(bytes);
    if (!utf8.hasError())
        return asUtf8;
    return TextEncoding::decode(bytes, TextEncoding::Encoding::Windows1252).value_or(asUtf8);
}

} // namespace

QStringList ZVNConnectorFINNOVA::generalCodes()
{
    return {QStringLiteral("E0000"), QStringLiteral("E9989"), QStringLiteral("E9995"),
            QStringLiteral("E9996"), QStringLiteral("E9997"), QStringLiteral("E9998")};
}

QString ZVNConnectorFINNOVA::language() const
{
    const QString word = interfaceLanguageName();
    static const QStringList words = {QStringLiteral("french"), QStringLiteral("german"),
                                      QStringLiteral("italian"), QStringLiteral("english")};
    return words.contains(word) ? word : QStringLiteral("german");
}

QString ZVNConnectorFINNOVA::loginURLString() const
{
    return finlogin_joined(baseURLString(), "authen/autologin.eval");
}

QString ZVNConnectorFINNOVA::functionURLString() const
{
    return finlogin_joined(baseURLString(), "ebanking/extInterface.file");
}

ZVNConnectorFINNOVA::FormFields ZVNConnectorFINNOVA::commonFields(const QString& function) const
{
    return {{QStringLiteral("FUNCTION"), function},
            {QStringLiteral("BANK"), bankName()},
            {QStringLiteral("LANGUAGE"), language()}};
}

bool ZVNConnectorFINNOVA::postForm(const QString& urlString, const FormFields& fields, const QString& title,
                                   std::function<void(const HttpResponse&)> done,
                                   const FormFields* loggedFields)
{
    // Every value travels percent-encoded in the platform's code page; a character the code page lacks
    // would reach the bank altered (or dropped), so the request is not sent at all.
    const QByteArray body = formBody(fields, TextEncoding::Encoding::Windows1252);
    if (body.isNull()) {
        displayErrorMessageForIdentifierMessage(
            finlogin_login1Error, localizedMiscString(QStringLiteral("finnovaUnencodableCharacter")));
        return false;
    }
    const QByteArray logged = loggedFields ? formBody(*loggedFields, TextEncoding::Encoding::Windows1252) : QByteArray();
    sendFormRequest(QUrl(urlString), body, title, std::move(done), loggedFields ? &logged : nullptr);
    return true;
}

QString ZVNConnectorFINNOVA::transportFailureText(const HttpResponse& response)
{
    if (response.error == HttpErrorKind::Timeout)
        return localizedMiscString(QStringLiteral("finnovaNoAnswer"));
    if (response.error == HttpErrorKind::HttpStatus || (response.ok() && response.body.isEmpty())) {
        QString message;
        if (!httpStatusCodeIsOkInURLResponse(&response, &message) && !message.isEmpty())
            return message;
        return ZVNHttpStatusTexts::localizedStringForStatusCode(response.status);
    }
    if (!response.ok())
        return response.errorString.isNull() ? QStringLiteral("") : response.errorString;
    return QString();
}

QString ZVNConnectorFINNOVA::localizedMessageForCodeContextXmlParser(const QString& code, qint64 context,
                                                                     const ZVNXMLParserFINNOVA& parser) const
{
    QString bankText = parser.errorMessage();
    if (bankText.contains(QLatin1String("%2C")))
        bankText = finlogin_formDecoded(bankText);
    const qint64 keyContext = generalCodes().contains(code) ? 0 : context;
    const QString key = QStringLiteral("FINNOVA_error_%1_%2").arg(keyContext).arg(code);
    QString text = localizedMiscString(key);
    if (text == key) // no text of its own
        text.clear();
    if (!text.isEmpty())
        return bankText.isEmpty() ? text : text + QLatin1Char('\n') + bankText;
    return bankText.isEmpty() ? QStringLiteral("Zolvan unknown FINNOVA error") : bankText;
}

QSet<qint64> ZVNConnectorFINNOVA::previousInfoNumbers() const
{
    return ZVNAppsPreferences::sharedAppsPreferences().infosNumbersForKey(infoNumbersKey());
}

void ZVNConnectorFINNOVA::savePreviousInfoNumberToPrefs(const QString& number)
{
    bool isNumber = false;
    const qint64 value = number.trimmed().toLongLong(&isNumber);
    if (!isNumber)
        return;
    QSet<qint64> seen = previousInfoNumbers();
    seen.insert(value);
    ZVNAppsPreferences& preferences = ZVNAppsPreferences::sharedAppsPreferences();
    preferences.setInfosNumbersForKey(seen, infoNumbersKey());
    // Saved at once: a notice shown is not shown again, also after a crash.
    preferences.savePreferencesToDisk();
}

QString ZVNConnectorFINNOVA::formattedChallenge(const QString& challenge)
{
    QString compact = challenge;
    compact.remove(QLatin1Char(' '));
    QString formatted;
    for (qsizetype i = 0; i < compact.size(); i += 2) {
        formatted += compact.mid(i, 2);
        if (i + 2 <= compact.size())
            formatted += QLatin1Char(' ');
    }
    return formatted;
}

void ZVNConnectorFINNOVA::setupWithMyAccount(const std::shared_ptr<MyAccount>& account, bool isDownloadOnly)
{
    ZVNConnector::setupWithMyAccount(account, isDownloadOnly);
    // The statement dates of the own accounts of this bank connection, in the current binder.
    QStringList accounts;
    if (ZVNDocument* document = ZVNDocumentsManager::sharedDocumentsManager().currentDocument())
        accounts =
            document->zvnData().myAccountsForBankConnectionForBankContract(bank(), currentLoginContract());
    datesForRequestsManager_ =
        std::make_unique<ZVNDatesForRequests>(bank(), accounts, currentLoginContract());
}

bool ZVNConnectorFINNOVA::isPasswordValid(const QString& password, QVariantMap* errorMessage) const
{
    if (wantsDongle())
        return true;
    return ZVNConnector::isPasswordValid(password, errorMessage);
}

void ZVNConnectorFINNOVA::authRequest()
{
    ZVNConnector::authRequest();
    ++logoffRound_; // a logoff still waiting for its bound belongs to the connection before
    // A session still ending (the logoff after a password change, the user already logging in again) is
    // not this login's: its end would cancel this login's exchanges and drop its cookie.
    if (hasUrlSession())
        killUrlSession();
    ZVNConnectorSheet* sheet = connectorDelegatesManager();
    if (wantsDongle() && !isDongleConnected()) {
        const QString title = localizedAlertString(QStringLiteral("538a"));
        const QString message = localizedAlertString(QStringLiteral("538b"));
        addToFileLogWithTitle(message, title);
        if (sheet) {
            sheet->displayErrorMessageWithTitle(message, title);
            sheet->enableLoginAndPasswordOKButton();
            sheet->animatePaneLoginAndPasswordProgress(false);
        }
        return;
    }
    // The key's program is the user's to start: the login goes on once the key is present.
    if (wantsInfos() && !wantsPasswordChanged())
        infoRequest();
    else
        loginStepOneRequestWithoutPassword();
}

void ZVNConnectorFINNOVA::login()
{
    loginStepTwoWithSecure(secure());
}

void ZVNConnectorFINNOVA::changePasswordRequestWithPassword(const QString& password)
{
    setChangedPassword(password);
    FormFields fields = commonFields(QStringLiteral("CHANGEPW"));
    FormFields logged = fields;
    fields.append({QStringLiteral("PASSWORT"), password});
    logged.append({QStringLiteral("PASSWORT"), finlogin_passwordMask});
    if (!postForm(loginURLString(), fields, QStringLiteral("Change password request"),
                  answerHandler(&ZVNConnectorFINNOVA::dealChangePasswordRequestResponse), &logged)) {
        if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
            sheet->refreshPaneNewPassword();
    }
}

void ZVNConnectorFINNOVA::resendSMSRequest()
{
    // The bank sends the new code; its answer says nothing the connection needs.
    postForm(loginURLString(), commonFields(QStringLiteral("RESEND_SMS")), QStringLiteral("Resend SMS"),
             [](const HttpResponse&) {});
}

void ZVNConnectorFINNOVA::logoff()
{
    ZVNConnector::logoff();
    // Nothing to log off from once the session is gone (the sheet's second logoff after the upload's).
    if (!hasUrlSession())
        return;
    endUrlSession();
    const quint64 round = ++logoffRound_;
    auto finished = [this, round](const HttpResponse&) {
        if (round == logoffRound_)
            finalizeLogoff();
    };
    if (!postForm(functionURLString(), commonFields(QStringLiteral("LOGOFF")), QStringLiteral("Logoff"),
                  finished)) {
        finalizeLogoff();
        return;
    }
    // A bank that never answers the logoff loses the session at the bound; what the connection fetched is
    // filed all the same.
    QTimer::singleShot((logoffBoundSeconds + 1) * 1000, this, [finished] { finished(HttpResponse()); });
}

void ZVNConnectorFINNOVA::finalizeLogoff()
{
    ++logoffRound_; // once per logoff: a late answer or the bound finds it done
    ZVNConnector::finalizeLogoff();
    finalizeEDocuments();
}

void ZVNConnectorFINNOVA::infoRequest()
{
    postForm(loginURLString(), commonFields(QStringLiteral("GETPRELOGINTXT")), QStringLiteral("Info request"),
             answerHandler(&ZVNConnectorFINNOVA::dealInfoRequestResponse));
}

void ZVNConnectorFINNOVA::dealInfoRequestResponse(const HttpResponse& response)
{
    if (!response.ok()) {
        // The notice is not worth the login: the failure is shown and the login goes on.
        const QString text = transportFailureText(response);
        QVariantMap info{{QStringLiteral("type"), text.isEmpty()
                                                      ? QStringLiteral("ZVNGenericBankConnectionError")
                                                      : finlogin_login1Error}};
        if (!text.isEmpty())
            info.insert(QStringLiteral("message"), text);
        displayMessageForInfo(info);
        loginStepOneRequestWithoutPassword();
        return;
    }
    if (response.body.isEmpty()) {
        displayMessageForInfo({{QStringLiteral("type"), QStringLiteral("ZVNGenericBankConnectionError")}});
        loginStepOneRequestWithPassword();
        return;
    }
    const ZVNXMLParserFINNOVA parser = readAnswer(response);
    if (parser.status() == finlogin_status_ok) {
        const QString number = parser.preloginNumber();
        bool isNumber = false;
        const qint64 value = number.trimmed().toLongLong(&isNumber);
        const QString text = parser.preloginText();
        if (isNumber && !previousInfoNumbers().contains(value)) {
            savePreviousInfoNumberToPrefs(number);
            // The notice stops this login once; the information pane leads back to the login pane.
            if (!text.isEmpty()) {
                if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
                    sheet->displayInfo(text);
                return;
            }
        } else if (!isNumber && !text.isEmpty()) {
            // A notice without a number cannot be remembered as seen: it is shown beside the login rather
            // than stopping every login.
            if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
                sheet->displayMessage(text);
        }
    }
    loginStepOneRequestWithoutPassword();
}

void ZVNConnectorFINNOVA::loginStepOneRequestWithoutPassword()
{
    FormFields fields = commonFields(QStringLiteral("LOGON_STEPONE"));
    fields.append({QStringLiteral("VERTRAG"), loginContract()});
    if (!postForm(loginURLString(), fields, QStringLiteral("Login step 1 (without password)"),
                  answerHandler(&ZVNConnectorFINNOVA::dealAuthRequestResponseFINNOVAWithoutPassword)))
        backToLoginAfterStep(contextLoginStepOne);
}

void ZVNConnectorFINNOVA::dealAuthRequestResponseFINNOVAWithoutPassword(const HttpResponse& response)
{
    if (failLoginStepOnTransport(response, contextLoginStepOne))
        return;
    const ZVNXMLParserFINNOVA parser = readAnswer(response);
    if (parser.isPasswordNeeded()) {
        loginStepOneRequestWithPassword();
        return;
    }
    dealLoginStepStatus(parser, contextLoginStepOne);
}

void ZVNConnectorFINNOVA::loginStepOneRequestWithPassword()
{
    FormFields fields = commonFields(QStringLiteral("LOGON_STEPONE"));
    fields.append({QStringLiteral("VERTRAG"), loginContract()});
    FormFields logged = fields;
    fields.append({QStringLiteral("PASSWORT"), password()});
    logged.append({QStringLiteral("PASSWORT"), finlogin_passwordMask});
    if (!postForm(loginURLString(), fields, QStringLiteral("Login step 1 (with password)"),
                  answerHandler(&ZVNConnectorFINNOVA::dealAuthRequestResponse), &logged))
        backToLoginAfterStep(contextLoginStepOne);
}

void ZVNConnectorFINNOVA::dealAuthRequestResponse(const HttpResponse& response)
{
    if (failLoginStepOnTransport(response, contextLoginStepOne))
        return;
    dealLoginStepStatus(readAnswer(response), contextLoginStepOne);
}

void ZVNConnectorFINNOVA::loginStepTwoWithoutPassword()
{
    FormFields fields = commonFields(QStringLiteral("LOGON_STEPTWO"));
    if (wantsPasswordChanged())
        fields.append({QStringLiteral("CHANGEPW"), QStringLiteral("1")});
    postForm(loginURLString(), fields, QStringLiteral("Login step 2"),
             answerHandler(&ZVNConnectorFINNOVA::dealLoginRequestResponse));
}

void ZVNConnectorFINNOVA::loginStepTwoWithSecure(const QString& secureCode)
{
    FormFields fields = commonFields(QStringLiteral("LOGON_STEPTWO"));
    FormFields logged = fields;
    fields.append({QStringLiteral("SECURID"), secureCode});
    logged.append({QStringLiteral("SECURID"), QStringLiteral("***")});
    if (wantsPasswordChanged()) {
        fields.append({QStringLiteral("CHANGEPW"), QStringLiteral("true")});
        logged.append({QStringLiteral("CHANGEPW"), QStringLiteral("true")});
    }
    if (!postForm(loginURLString(), fields, QStringLiteral("Login step 2"),
                  answerHandler(&ZVNConnectorFINNOVA::dealLoginRequestResponse), &logged))
        backToLoginAfterStep(contextLoginStepTwo);
}

void ZVNConnectorFINNOVA::dealLoginRequestResponse(const HttpResponse& response)
{
    if (failLoginStepOnTransport(response, contextLoginStepTwo))
        return;
    dealLoginStepStatus(readAnswer(response), contextLoginStepTwo);
}

void ZVNConnectorFINNOVA::dealChangePasswordRequestResponse(const HttpResponse& response)
{
    ZVNConnectorSheet* sheet = connectorDelegatesManager();
    auto backToLogin = [this, sheet](const QString& message) {
        displayErrorMessageForIdentifierMessage(finlogin_login1Error, message);
        if (sheet) {
            sheet->goPaneLoginAndPassword();
            sheet->refreshPaneLoginAndPassword();
        }
    };
    const QString failure = transportFailureText(response);
    if (!failure.isNull()) {
        backToLogin(failure.isEmpty() ? localizedMiscString(QStringLiteral("loginFailed")) : failure);
        return;
    }
    const ZVNXMLParserFINNOVA parser = readAnswer(response);
    const QString status = parser.status();
    if (status == finlogin_status_ok) {
        if (sheet)
            sheet->displayErrorMessageWithTitle(localizedAlertString(QStringLiteral("539b")),
                                                localizedAlertString(QStringLiteral("539a")));
        // The session of the old password ends; the user logs in again with the new one.
        setWantsPasswordChanged(false);
        logoff();
        if (sheet) {
            sheet->goPaneLoginAndPassword();
            sheet->putNewPasswordInPasswordField(changedPassword());
            sheet->refreshPaneLoginAndPassword();
        }
        return;
    }
    if (status == finlogin_status_changeRefused) {
        backToLogin(localizedMessageForCodeContextXmlParser(status, contextChangePasswordE0001, parser));
        return;
    }
    if (status.isNull()) {
        backToLogin(localizedMiscString(QStringLiteral("FINNOVANoStatusFound")));
        return;
    }
    // Any other refusal leaves the new-password pane open for another try.
    displayErrorMessageForIdentifierMessage(
        finlogin_login1Error, localizedMessageForCodeContextXmlParser(status, contextChangePassword, parser));
    if (sheet)
        sheet->refreshPaneNewPassword();
}

void ZVNConnectorFINNOVA::dealTokenTypeWithParser(const ZVNXMLParserFINNOVA& parser)
{
    // Always on a later turn of the main thread, after the handler of the answer is done.
    QTimer::singleShot(0, this, [this, parser] { dealTokenTypeWithParserNoThread(parser); });
}

void ZVNConnectorFINNOVA::dealTokenTypeWithParserNoThread(const ZVNXMLParserFINNOVA& parser)
{
    ZVNConnectorSheet* sheet = connectorDelegatesManager();
    if (!sheet)
        return;
    const QString token = parser.tokenType();
    auto refuse = [this, sheet](const char* key) {
        displayErrorMessageForIdentifierMessage(finlogin_login1Error,
                                                localizedMiscString(QLatin1String(key)));
        sheet->refreshPaneLoginAndPassword();
    };
    if (token == QLatin1String("GRIDCARD")) {
        const QString position = parser.stlPosition();
        if (position.isEmpty())
            refuse("FINNOVACouldNotReadGridCard");
        else
            sheet->goPaneSecureWithChallenge(finlogin_filled("authentificationChallengeMessage2", position));
    } else if (token == QLatin1String("CHALLENGE_RESPONSE")) {
        sheet->goPaneSecureWithChallenge(
            finlogin_filled("authentificationChallengeMessage6", formattedChallenge(parser.challenge())));
    } else if (token == QLatin1String("KEYFILE")) {
        sheet->goPaneSecureKeyFileWithChallenge(parser.challenge());
    } else if (token == QLatin1String("M_TAN")) {
        sheet->goPaneSecureSMS();
    } else if (token == QLatin1String("SERVER_DISPLAY")) {
        if (isDownloadOnly())
            sheet->goPaneBalancesDownloadResult();
        else
            sheet->goPaneAccountsBalancesBeforeUpload();
        // The user confirms on the bank's own device; step 2 follows only once the alert is closed.
        const QString title = dongleName().isEmpty() ? bankLong() : dongleName();
        QPointer<ZVNConnectorFINNOVA> self(this);
        const quint64 round = logoffRound_;
        sheet->showConnectorAlertThen(title, parser.infoMessage(), [self, round] {
            if (self && round == self->logoffRound_)
                self->loginStepTwoWithoutPassword();
        });
    } else if (token == QLatin1String("OPTICAL_CHALLENGE")) {
        const QImage image = parser.qrCode();
        if (image.isNull())
            refuse("FINNOVACouldNotReadOpticalChallenge");
        else
            sheet->goPaneSecureQRCodeWithImage(image);
    } else if (token == QLatin1String("OTP") || token == QLatin1String("OAUTH")) {
        sheet->goPaneSecureOTP();
    } else {
        refuse("FINNOVAUnknownSecurityToken");
    }
}

// --- Helpers of the login

std::function<void(const HttpResponse&)>
ZVNConnectorFINNOVA::answerHandler(void (ZVNConnectorFINNOVA::*handler)(const HttpResponse&))
{
    return [this, handler](const HttpResponse& response) { (this->*handler)(response); };
}

ZVNXMLParserFINNOVA ZVNConnectorFINNOVA::readAnswer(const HttpResponse& response)
{
    ZVNXMLParserFINNOVA parser(response.body);
    // The session identifier is a secret of the session: masked from now on in every log and alert.
    const QString sid = parser.sessionId();
    if (!sid.isEmpty())
        addSessionSecret(sid);
    return parser;
}

QString ZVNConnectorFINNOVA::loginContract() const
{
    const QString accountContract = contract();
    return accountContract.isEmpty() ? loginID() : accountContract;
}

bool ZVNConnectorFINNOVA::failLoginStepOnTransport(const HttpResponse& response, qint64 context)
{
    const QString failure = transportFailureText(response);
    if (failure.isNull())
        return false;
    displayErrorMessageForIdentifierMessage(
        finlogin_login1Error,
        failure.isEmpty() ? localizedMiscString(QStringLiteral("loginFailed")) : failure);
    backToLoginAfterStep(context);
    return true;
}

void ZVNConnectorFINNOVA::backToLoginAfterStep(qint64 context)
{
    // Step 1 leaves the login pane as it is for another try; a failed step 2 starts the login afresh.
    if (ZVNConnectorSheet* sheet = connectorDelegatesManager()) {
        if (context == contextLoginStepOne)
            sheet->refreshPaneLoginAndPassword();
        else
            sheet->goPaneLoginAndPassword();
    }
}

void ZVNConnectorFINNOVA::dealLoginStepStatus(const ZVNXMLParserFINNOVA& parser, qint64 context)
{
    const QString status = parser.status();
    if (status == finlogin_status_ok) {
        if (context == contextLoginStepOne) {
            dealTokenTypeWithParser(parser);
        } else {
            downloadsAfterLogin();
            logBankMessageOfType(QString(), finnovaLogLoginComplete);
        }
        return;
    }
    if (status == finlogin_status_newPassword) {
        if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
            sheet->goPaneNewPassword();
        return;
    }
    displayErrorMessageForIdentifierMessage(finlogin_login1Error,
                                            localizedMessageForCodeContextXmlParser(status, context, parser));
    backToLoginAfterStep(context);
}
