// The AVALOQ connection: setup, the platform's requests, the login with its second factor, the logout and
// the texts of the platform's refusals; and the KBTG bank's constants.
#include "connectors/avaloq/ZVNConnectorAVALOQ.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "connection/ZVNChallengeImage.h"
#include "connection/ZVNConnectorSheet.h"
#include "connection/ZVNDatesForRequests.h"
#include "connection/ZVNEDocumentRules.h"
#include "database/ZVNDocumentsManager.h"
#include "foundation/DataTreePaths.h"
#include "foundation/Localization.h"
#include "foundation/ZVNErrorsReporting.h"
#include "model/MyAccount.h"
#include "platform/HttpSession.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QNetworkCookie>

#include <cmath>

namespace {

// The steps this connector can carry out. They are compared exactly, case included; in
// goToAuthStep every other text ends the login with a message.
const QString avqcore_passwordRequired = QStringLiteral("PASSWORD_REQUIRED");
const QString avqcore_crontoRequired = QStringLiteral("CRONTO_OTP_REQUIRED");
const QString avqcore_mtanRequired = QStringLiteral("MTAN_OTP_REQUIRED");

// A value of an answer as text: a text unchanged, a number as its decimal text, anything else "?".
QString avqcore_valueText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Double: {
        // A whole number within 64 bits as such; any other number (a fraction, a huge value) in its
        // shortest exact form.
        const double number = value.toDouble();
        // The range is tested before the cast because a double beyond 64 bits has no defined
        // conversion to qint64. So 401.0 becomes "401", while 0.5 fails the trunc test and becomes
        // "0.5" below.
        if (std::isfinite(number) && std::abs(number) < 9.0e18 && number == std::trunc(number))
            return QString::number(qint64(number));
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toString();
    default:
        return QStringLiteral("?");
    }
}

QVariantList avqcore_errorsIn(const QVariant& answer)
{
    // A QVariant of the wrong type converts to an empty map or list, so a missing "errors", or an
    // answer that is no object, simply reads as no errors.
    return answer.toMap().value(QStringLiteral("errors")).toList();
}

// The text of a failed exchange: the transport's own, or the status's.
QString avqcore_transportMessage(const HttpResponse& response)
{
    // A refused status can arrive in two forms, as an HttpStatus error or as an ok exchange with a
    // status of 400 or more. Both ask the base for the status's text; when it has none, the checks
    // below still supply a message.
    if (response.error == HttpErrorKind::HttpStatus || (response.ok() && response.status > 399)) {
        QString message;
        ZVNConnector::httpStatusCodeIsOkInURLResponse(&response, &message);
        if (!message.isEmpty())
            return message;
    }
    if (response.error == HttpErrorKind::Timeout)
        return localizedMiscString(QStringLiteral("clxLoginTimedOut"));
    return response.errorString.isEmpty() ? QStringLiteral("?") : response.errorString;
}

// True when the exchange itself failed (no answer to read); an answer with a status of 400 or more still
// carries the platform's JSON and is read.
bool avqcore_failedExchange(const HttpResponse& response)
{
    return response.error != HttpErrorKind::None && response.error != HttpErrorKind::HttpStatus;
}

void avqcore_errorLog(const QString& description, const char* context)
{
    ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(description, context);
}

} // namespace

ZVNConnectorAVALOQ::ZVNConnectorAVALOQ(QObject* parent) : ZVNConnector(parent) {}

ZVNConnectorAVALOQ::~ZVNConnectorAVALOQ() = default;

void ZVNConnectorAVALOQ::setupWithMyAccount(const std::shared_ptr<MyAccount>& account, bool isDownloadOnly)
{
    // Without an account the contract stays null, and without a bank or an open document the list
    // of own accounts stays empty; the setup goes on in both cases.
    const QString contract = account ? account->myTelebankingContract() : QString();
    AccountList own;
    ZVNDocument* document = ZVNDocumentsManager::sharedDocumentsManager().currentDocument();
    if (document && !bank().isNull())
        own = document->zvnData().myAccountsForBankContract(bank(), contract);
    QStringList ibans;
    for (const auto& candidate : own) {
        if (!candidate->myIBAN().isEmpty())
            ibans << candidate->myIBAN();
    }
    // Made anew at each setup, from the IBANs just collected, and already in place when the base
    // setup runs. Accounts without an IBAN are left out, as both the request dates and the folders
    // are keyed by it.
    datesForRequestsManager_ = std::make_unique<ZVNDatesForRequests>(bank(), ibans, contract);
    datesForRequestsManager_->setupFromDatesForRequestForAbstractsAndEDocuments();
    ZVNConnector::setupWithMyAccount(account, isDownloadOnly);
    // Replaces what an earlier connection left behind, so that neither its accounts nor its
    // pending login step carry over. sessionOpen_ is not touched here: authRequest sets it and
    // logoff clears it.
    accounts_ = own;
    accountsToDecrement_.clear();
    nextAuthStep_.clear();
    // The statements' and e-documents' folders of every account; the first that cannot be made stops the
    // others of its kind (the setup goes on: the filing reports what it could not store).
    if (bank().isNull())
        return;
    // mkpath also succeeds when the folder already exists, so repeated setups pass. The statements
    // and the e-documents have separate loops, so a failure in the first still lets the second
    // run.
    for (const QString& iban : std::as_const(ibans)) {
        const QString path = accountDownloadsFolderPath(bank(), iban);
        if (path.isEmpty() || !QDir().mkpath(path)) {
            avqcore_errorLog(QStringLiteral("Could not create the Download directory (%1) with the error %2")
                                 .arg(path, QStringLiteral("mkpath")),
                             "-[ZVNConnectorAVALOQ setupWithMyAccount:isDownloadOnly:]");
            break;
        }
    }
    for (const QString& iban : std::as_const(ibans)) {
        const QString path = eDocumentsAccountFolderPath(bank(), accountFolderNameForAccount(iban));
        if (path.isEmpty() || !QDir().mkpath(path)) {
            avqcore_errorLog(
                QStringLiteral("Could not create the E-Documents directory (%1) with the error %2")
                    .arg(path, QStringLiteral("mkpath")),
                "-[ZVNConnectorAVALOQ setupWithMyAccount:isDownloadOnly:]");
            break;
        }
    }
}

QString ZVNConnectorAVALOQ::language() const
{
    return ZVNConnector::language();
}

QString ZVNConnectorAVALOQ::domain() const
{
    return host();
}

QString ZVNConnectorAVALOQ::baseURLString() const
{
    // Has no port, unlike authBaseURLString and restBaseURLString, which put it between the host
    // and the context path.
    return QStringLiteral("https://") + host();
}

QUrl ZVNConnectorAVALOQ::avaloqURLWithText(const QString& text)
{
    // Built as text, then parsed leniently: characters a URL cannot carry are percent-encoded.
    return QUrl(text, QUrl::TolerantMode);
}

QString ZVNConnectorAVALOQ::authBaseURLString() const
{
    // With KBTG's constants and no configured port, the host is followed by ":443/auth/rest". The
    // context path must come without slashes at its ends, since the slash before it is added here
    // and the callers' paths begin with one.
    return QStringLiteral("https://") + host() + QLatin1Char(':') + port() + QLatin1Char('/') +
           contextPathAuth();
}

QUrl ZVNConnectorAVALOQ::authURL() const
{
    return avaloqURLWithText(authBaseURLString() + QStringLiteral("/public/authentication/applications/") +
                             applicationId() + QStringLiteral("/access/"));
}

QUrl ZVNConnectorAVALOQ::loginURL() const
{
    return avaloqURLWithText(authBaseURLString() + QStringLiteral("/public/authentication/password/check/"));
}

QUrl ZVNConnectorAVALOQ::crontoImageRequestURL() const
{
    return avaloqURLWithText(authBaseURLString() +
                             QStringLiteral("/public/authentication/cronto/challenge/retrieve/"));
}

QUrl ZVNConnectorAVALOQ::loginCrontoURL() const
{
    return avaloqURLWithText(authBaseURLString() +
                             QStringLiteral("/public/authentication/cronto/otp/check/"));
}

QUrl ZVNConnectorAVALOQ::loginMtanURL() const
{
    return avaloqURLWithText(authBaseURLString() + QStringLiteral("/public/authentication/mtan/otp/check/"));
}

QUrl ZVNConnectorAVALOQ::logoutURL() const
{
    // The bare authentication path; it is the DELETE method set in logoff that makes the request a
    // logout.
    return avaloqURLWithText(authBaseURLString() + QStringLiteral("/public/authentication/"));
}

QString ZVNConnectorAVALOQ::restBaseURLString() const
{
    // Ends without a slash, so the download and upload paths, which begin with one, can be
    // appended directly.
    return QStringLiteral("https://") + host() + QLatin1Char(':') + port() + QLatin1Char('/') +
           contextPathRest() + QStringLiteral("/com.avaloq.afs.rest.services/rest");
}

HttpRequest ZVNConnectorAVALOQ::avaloqRequestWithURL(const QUrl& url) const
{
    // Adds no XSRF token: a request that needs one gets it from setXsrfHeaderInRequest, or
    // directly as in logoff.
    HttpRequest request = requestWithURL(url);
    request.setHeader("User-Agent", "Zolvan");
    request.setHeader("Content-Type", "application/json");
    request.setHeader("X-Same-Domain", "1");
    return request;
}

bool ZVNConnectorAVALOQ::isConfiguredHostURL(const QUrl& url) const
{
    // The test for an empty host matters: a bank without one would otherwise match a URL that has
    // no host either. Host names compare without regard to case; the port is not compared.
    const QString own = host();
    return url.scheme() == QLatin1String("https") && !own.isEmpty() &&
           url.host().compare(own, Qt::CaseInsensitive) == 0;
}

void ZVNConnectorAVALOQ::setXsrfHeaderInRequest(HttpRequest& request)
{
    // The token goes only to the bank's own host: a request elsewhere never carries it.
    if (!isConfiguredHostURL(request.url))
        return;
    // Null means that no such cookie exists and the header is left out; a cookie with an empty
    // value still gives a header, with an empty value.
    const QString token = xsrfTokenForURL(request.url);
    if (!token.isNull())
        request.setHeader("X-XSRF-TOKEN", token.toUtf8());
}

QByteArray ZVNConnectorAVALOQ::login2PostDataGetError(QString* error) const
{
    // The null array returned here is the signal loginRequest tests for. A body that was built is
    // never null, so the two cases cannot be confused.
    if (currentLoginContract().isEmpty() || password().isEmpty()) {
        if (error)
            *error = localizedStringFromTable(QStringLiteral("LocalizedErrorStrings"), QStringLiteral("160"));
        return QByteArray();
    }
    // QJsonObject keeps its keys sorted: "password" before "username".
    const QJsonObject credentials{{QStringLiteral("username"), currentLoginContract()},
                                  {QStringLiteral("password"), password()}};
    return QJsonDocument(credentials).toJson(QJsonDocument::Compact);
}

QByteArray ZVNConnectorAVALOQ::loginPostData() const
{
    // The "otp" key is present even when no code was entered; login does not stop for an empty
    // code.
    const QJsonObject code{{QStringLiteral("otp"), secure().isNull() ? QStringLiteral("") : secure()}};
    return QJsonDocument(code).toJson(QJsonDocument::Compact);
}

QVariant ZVNConnectorAVALOQ::jsonObjectWithResponseDataGetError(const QByteArray& data, QString* error)
{
    // Reads one byte sequence, first as an object or a list, then as a lone value. The outer code
    // calls it up to twice, so `error` can still hold the first attempt's text when the second
    // succeeds: callers must judge by the validity of the value, as readAnswer does.
    const auto parse = [error](const QByteArray& bytes) -> QVariant {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
        if (parseError.error == QJsonParseError::NoError)
            return document.isObject() ? QVariant(document.object().toVariantMap())
                                       : QVariant(document.array().toVariantList());
        // A lone value (a number, a text) is read as the one element of a list.
        const QJsonDocument wrapped =
            QJsonDocument::fromJson(QByteArray("[") + bytes + QByteArray("]"), nullptr);
        // Exactly one element is required. The bytes 42 become [42] and give 42, while 1,2 would
        // become a list of two and is refused, as is an empty body, which becomes an empty list.
        if (wrapped.isArray() && wrapped.array().size() == 1)
            return wrapped.array().first().toVariant();
        if (error)
            *error = parseError.errorString();
        return QVariant();
    };
    QVariant value = parse(data);
    if (value.isValid())
        return value;
    // Some answers carry text before the object: read again from the first "{".
    const QString text = QString::fromUtf8(data);
    // Position 0 is not tried again, since the whole text has just failed from there, and -1 means
    // there is no object at all. For abc{"a":1} the brace is at 3 and the object after it is read;
    // text following the object would still make it fail.
    const qsizetype brace = text.indexOf(QLatin1Char('{'));
    if (brace > 0)
        value = parse(text.mid(brace).toUtf8());
    return value;
}

QString ZVNConnectorAVALOQ::localizedErrorMessageForCode(const QString& code)
{
    // The codes that have a localized text, stored under "AVALOQ-" plus the code, for example
    // "AVALOQ-USER_LOCKED". A new code needs both an entry here and that text. Any other code
    // comes back unchanged, which is how errorMessageWithErrors sees that there is nothing to add
    // in brackets.
    static const QStringList known = {QStringLiteral("USERNAME_PASSWORD_WRONG"),
                                      QStringLiteral("MTAN_OTP_WRONG"),
                                      QStringLiteral("CRONTO_OTP_WRONG"),
                                      QStringLiteral("AUTHENTICATION_FAILED"),
                                      QStringLiteral("USER_LOCKED"),
                                      QStringLiteral("USER_NOT_FOUND"),
                                      QStringLiteral("USER_INVALID"),
                                      QStringLiteral("TOKEN_WRONG"),
                                      QStringLiteral("TOKEN_WRONG_TRY_AGAIN"),
                                      QStringLiteral("TOKEN_EXPIRED"),
                                      QStringLiteral("CREDENTIAL_NOT_ASSIGNED"),
                                      QStringLiteral("UNSPECIFIED")};
    if (!known.contains(code))
        return code;
    return localizedMiscString(QStringLiteral("AVALOQ-%1").arg(code));
}

QString ZVNConnectorAVALOQ::errorMessageWithErrors(const QVariantList& errors)
{
    QString message = QStringLiteral("Errors:\n\n");
    if (errors.isEmpty())
        return message + QStringLiteral("No errors found");
    for (const QVariant& entry : errors) {
        const QVariantMap error = entry.toMap();
        const QVariant code = error.value(QStringLiteral("code"));
        // A code that is not text becomes "?", which is not in the known list, so no bracketed
        // text follows it.
        const QString codeText = code.typeId() == QMetaType::QString ? code.toString() : QStringLiteral("?");
        message += QStringLiteral("Code:   ") + codeText;
        const QString localized = localizedErrorMessageForCode(codeText);
        if (localized != codeText)
            message += QStringLiteral(" (") + localized + QLatin1Char(')');
        message += QLatin1Char('\n');
        const QVariant id = error.value(QStringLiteral("id"));
        message += QStringLiteral("ID:     ") +
                   (id.typeId() == QMetaType::QString ? id.toString() : QStringLiteral("?")) +
                   QLatin1Char('\n');
        // The status may come as a number or as text; 401 and "401" print alike.
        message += QStringLiteral("Status: ") + avqcore_valueText(error.value(QStringLiteral("status"))) +
                   QStringLiteral("\n\n");
    }
    return message;
}

QString ZVNConnectorAVALOQ::errorMessageWithMeta(const QVariantMap& meta)
{
    // A missing or non-text entry prints as "?". That is what login gets for type and timestamp,
    // because it passes a map holding only the next step.
    const auto text = [&meta](const char* key) {
        const QVariant value = meta.value(QLatin1String(key));
        return value.typeId() == QMetaType::QString ? value.toString() : QStringLiteral("?");
    };
    return QStringLiteral("Unexpected next step:\n\n") + QStringLiteral("Type:      ") + text("type") +
           QLatin1Char('\n') + QStringLiteral("Timestamp: ") + text("timestamp") + QLatin1Char('\n') +
           QStringLiteral("Next step: ") + text("nextAuthStep");
}

QImage ZVNConnectorAVALOQ::crontoImageWithCrontoString(const QString& crontoString)
{
    if (crontoString.trimmed().isEmpty())
        return QImage();
    // Encoded text may be wrapped over several lines: simplified() turns each run of white space
    // into one space and replace() removes those, so "QUJD", a line break and "REVG" are decoded
    // as "QUJDREVG". Any other foreign character aborts the decoding.
    const QByteArray text = crontoString.toUtf8();
    // Base64 only: bytes that are no Base64 text are no challenge, whatever they happen to hold.
    const auto decoded = QByteArray::fromBase64Encoding(text.simplified().replace(' ', QByteArray()),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.isEmpty())
        return QImage();
    return ZVNChallengeImage::decode(*decoded);
}

QString ZVNConnectorAVALOQ::xsrfTokenForURL(const QUrl& url)
{
    // Without a session there are no cookies to search; the null result makes
    // setXsrfHeaderInRequest leave the request alone.
    if (!hasUrlSession())
        return QString();
    const QList<QNetworkCookie> cookies = urlSession().cookiesForUrl(url);
    for (const QNetworkCookie& cookie : cookies) {
        // The cookie's name is matched in any case, and the first match wins.
        if (QString::fromUtf8(cookie.name()).toUpper() == QLatin1String("XSRF-TOKEN")) {
            const QString token = QString::fromUtf8(cookie.value());
            addSessionSecret(token);
            // An empty cookie value is returned as empty but not null, which keeps null for "no
            // such cookie".
            return token.isNull() ? QStringLiteral("") : token;
        }
    }
    return QString();
}

QString ZVNConnectorAVALOQ::xsrfToken()
{
    // Turns the null of a missing cookie into an empty text, so logoff can set its header without
    // a test.
    const QString token = xsrfTokenForURL(QUrl(QStringLiteral("https://") + host() + QLatin1Char('/')));
    return token.isNull() ? QStringLiteral("") : token;
}

bool ZVNConnectorAVALOQ::wantsEDocuments() const
{
    if (!isDownloadOnly() || !datesForRequestsManager_)
        return false;
    // Asks only about the connection's own account, not the contract's others; an empty start date
    // means that no request is due.
    const QString own = iban();
    return !own.isEmpty() &&
           !datesForRequestsManager_->eDocumentsFromDateForAVALOQRequestForAccount(own).isEmpty();
}

void ZVNConnectorAVALOQ::sendAvaloqPost(const QUrl& url, const QByteArray& body, const QString& title,
                                        void (ZVNConnectorAVALOQ::*done)(const HttpResponse&))
{
    // Shared by the login steps that need no masked copy in the log; loginRequest builds its own
    // request for that reason. The handler comes as a member pointer and is called on this
    // connector when the answer arrives.
    HttpRequest request = avaloqRequestWithURL(url);
    request.method = "POST";
    request.body = body;
    sendRequest(request, title, [this, done](const HttpResponse& response) { (this->*done)(response); });
}

void ZVNConnectorAVALOQ::authRequest()
{
    ZVNConnector::authRequest();
    nextAuthStep_.clear();
    accountsToDecrement_.clear();
    // Set before the first request goes out, so that even a failure of this step, which returns to
    // the login pane, leads to a logoff.
    sessionOpen_ = true;
    sendAvaloqPost(authURL(), QByteArray(), QStringLiteral("Login step 1 request"),
                   &ZVNConnectorAVALOQ::dealAuthRequestResponse);
}

void ZVNConnectorAVALOQ::loginRequest()
{
    QString error;
    const QByteArray body = login2PostDataGetError(&error);
    if (body.isNull()) {
        // Nothing to send: the user is told what is missing and is back on the login pane.
        avqcore_errorLog(error, "-[ZVNConnectorAVALOQ loginRequest]");
        // The reason goes to the bank log whether or not a sheet is attached; the dialog and the
        // return to the login pane need one.
        logBankMessageOfType(error, avqcoreLogLoginFailed);
        if (ZVNConnectorSheet* sheet = connectorDelegatesManager()) {
            sheet->displayErrorMessageWithTitle(error, localizedAlertString(QStringLiteral("55a")));
            sheet->goPaneLoginAndPassword();
        }
        return;
    }
    HttpRequest request = avaloqRequestWithURL(loginURL());
    request.method = "POST";
    request.body = body;
    // A copy whose contract and password are replaced by placeholders, handed to the log call
    // beside the real request. Only `request` is sent; a change to the credentials body must be
    // mirrored here.
    HttpRequest logged = request;
    logged.body = QJsonDocument(QJsonObject{{QStringLiteral("username"), QStringLiteral("*username*")},
                                            {QStringLiteral("password"), QStringLiteral("*password*")}})
                      .toJson(QJsonDocument::Compact);
    addSensitiveUrlRequestToFileLogNotStrippedStrippedWithTitle(request, logged,
                                                                QStringLiteral("Login step 2 request"));
    sendRequest(request, QStringLiteral("Login step 2 request"),
                [this](const HttpResponse& response) { dealLoginRequestResponse(response); });
}

void ZVNConnectorAVALOQ::crontoImageRequest()
{
    sendAvaloqPost(crontoImageRequestURL(), QByteArray(), QStringLiteral("Cronto image request"),
                   &ZVNConnectorAVALOQ::dealCrontoImageRequestResponse);
}

void ZVNConnectorAVALOQ::login()
{
    QUrl url;
    // Relies on the step that goToAuthStep stored when it opened the code pane: it decides which
    // address checks the code. An empty step or the password step has no code to check and fails
    // the login.
    if (nextAuthStep_ == avqcore_crontoRequired)
        url = loginCrontoURL();
    else if (nextAuthStep_ == avqcore_mtanRequired)
        url = loginMtanURL();
    else {
        failLoginStep(QStringLiteral("ZVNLogin2Error"),
                      errorMessageWithMeta({{QStringLiteral("nextAuthStep"), nextAuthStep_}}));
        return;
    }
    // Registered before the request is sent, so the code is already known as a secret when the
    // exchange is logged.
    if (!secure().isEmpty())
        addSessionSecret(secure());
    sendAvaloqPost(url, loginPostData(), QStringLiteral("Login with OTP request"),
                   &ZVNConnectorAVALOQ::dealLoginWithOtpRequestResponse);
}

void ZVNConnectorAVALOQ::logoff()
{
    // The base's part runs on every call, even when the guard below finds no session to end.
    ZVNConnector::logoff();
    // Once per session: nothing to end before a login began, nor twice.
    if (!sessionOpen_ || !hasUrlSession())
        return;
    // Cleared before anything is sent, so a second call, such as the one from the return to the
    // login pane, stops at the guard.
    sessionOpen_ = false;
    // Must be read before endUrlSession: xsrfToken searches the session's cookies and gives an
    // empty text once there is no session.
    const QString token = xsrfToken();
    endUrlSession();
    HttpRequest request = avaloqRequestWithURL(logoutURL());
    request.method = "DELETE";
    // Set directly from the saved token; setXsrfHeaderInRequest would search the cookies again,
    // after the session was ended.
    request.setHeader("X-XSRF-TOKEN", token.toUtf8());
    // The answer says nothing the connection needs.
    sendRequest(request, QStringLiteral("Logout request"), [](const HttpResponse&) {});
}

void ZVNConnectorAVALOQ::logoffIfNeededAfterGoingPaneLoginAndPassword()
{
    // May run after a logoff was already sent: logoff's own guard keeps a second DELETE from going
    // out.
    logoff();
}

void ZVNConnectorAVALOQ::failLoginStep(const QString& type, const QString& message)
{
    // The second step's plain text would hide the platform's code: a message goes with the template.
    const QString shownType = type == QLatin1String("ZVNLogin2Error") && !message.isEmpty()
                                  ? QStringLiteral("ZVNLogin2ErrorWithMessage")
                                  : type;
    // The log keeps the original type, while the dialog gets the adapted one: "ZVNLogin2Error"
    // with the message "Cronto image" is shown as "ZVNLogin2ErrorWithMessage", and
    // "ZVNLogin1Error" passes unchanged.
    addToFileLogWithTitle(message, type);
    displayMessageForInfo({{QStringLiteral("type"), shownType}, {QStringLiteral("message"), message}});
    if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
        sheet->goPaneLoginAndPassword();
}

bool ZVNConnectorAVALOQ::readAnswer(const HttpResponse& response, const QString& errorType, QVariant* answer,
                                    bool errorsRefuse)
{
    // The checks go from the outside in: the exchange, the readability of the JSON, then the
    // platform's errors. Every false result has already shown its message and left for the login
    // pane, so a caller must just return and not fail the step again.
    if (avqcore_failedExchange(response)) {
        failLoginStep(errorType, avqcore_transportMessage(response));
        return false;
    }
    QString error;
    *answer = jsonObjectWithResponseDataGetError(response.body, &error);
    if (!answer->isValid()) {
        // An unreadable refusal says its status; an unreadable answer says why it could not be read.
        failLoginStep(errorType, response.status > 399 ? avqcore_transportMessage(response)
                                                       : (error.isEmpty() ? QStringLiteral("?") : error));
        return false;
    }
    // An answer with a refused status but no listed errors still counts as read;
    // dealLoginWithOtpRequestResponse therefore tests the status itself.
    const QVariantList errors = avqcore_errorsIn(*answer);
    if (errorsRefuse && !errors.isEmpty()) {
        failLoginStep(errorType, errorMessageWithErrors(errors));
        return false;
    }
    return true;
}

void ZVNConnectorAVALOQ::goToAuthStep(const QString& step, const QString& errorType,
                                      const QVariantMap& described)
{
    // Stored before the step is carried out, because login reads it later, once the user has
    // entered the code.
    nextAuthStep_ = step;
    if (step == avqcore_passwordRequired) {
        loginRequest();
    } else if (step == avqcore_crontoRequired) {
        crontoImageRequest();
    } else if (step == avqcore_mtanRequired) {
        // No request goes out here; the chain waits until the sheet calls login with the code.
        if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
            sheet->goPaneSecureSMS();
    } else {
        failLoginStep(errorType, errorMessageWithMeta(described));
    }
}

void ZVNConnectorAVALOQ::dealAuthRequestResponse(const HttpResponse& response)
{
    const QString type = QStringLiteral("ZVNLogin1Error");
    QVariant answer;
    // Listed errors do not refuse this answer, since here they are the expected way for the
    // platform to say that a login is needed.
    if (!readAnswer(response, type, &answer, false))
        return;
    const QVariantList errors = avqcore_errorsIn(answer);
    if (errors.isEmpty()) {
        failLoginStep(type, QStringLiteral("?"));
        return;
    }
    for (const QVariant& entry : errors) {
        // The first NOT_AUTHORIZED entry decides and the entries after it are not looked at. With
        // "PASSWORD_REQUIRED" as nextAuthStep in "meta", for example, goToAuthStep sends the
        // credentials. Without such an entry all errors are shown.
        if (entry.toMap().value(QStringLiteral("code")) != QLatin1String("NOT_AUTHORIZED"))
            continue;
        const QVariant meta = answer.toMap().value(QStringLiteral("meta"));
        if (meta.typeId() != QMetaType::QVariantMap) {
            failLoginStep(type, errorMessageWithErrors(errors));
            return;
        }
        const QVariantMap metaMap = meta.toMap();
        // A missing nextAuthStep gives an empty step, which goToAuthStep reports as unexpected
        // together with the meta values.
        goToAuthStep(metaMap.value(QStringLiteral("nextAuthStep")).toString(), type, metaMap);
        return;
    }
    failLoginStep(type, errorMessageWithErrors(errors));
}

void ZVNConnectorAVALOQ::dealLoginRequestResponse(const HttpResponse& response)
{
    const QString type = QStringLiteral("ZVNLogin2Error");
    QVariant answer;
    if (!readAnswer(response, type, &answer, true))
        return;
    // After the password the next step is found under data and attributes, not under "meta" as in
    // the access answer. A missing level reads as an empty map, so the step comes out empty and
    // the login fails with a message.
    const QVariantMap data = answer.toMap().value(QStringLiteral("data")).toMap();
    const QString step =
        data.value(QStringLiteral("attributes")).toMap().value(QStringLiteral("nextAuthStep")).toString();
    goToAuthStep(step, type, data);
}

void ZVNConnectorAVALOQ::dealCrontoImageRequestResponse(const HttpResponse& response)
{
    const QString type = QStringLiteral("ZVNLogin2Error");
    QVariant answer;
    if (!readAnswer(response, type, &answer, true))
        return;
    const QVariant attributes =
        answer.toMap().value(QStringLiteral("data")).toMap().value(QStringLiteral("attributes"));
    // A challenge that is missing, is not text or cannot be decoded gives a null image in each
    // case, so the one test below covers them all.
    const QVariant challenge = attributes.toMap().value(QStringLiteral("challengeImage"));
    const QImage image = challenge.typeId() == QMetaType::QString
                             ? crontoImageWithCrontoString(challenge.toString())
                             : QImage();
    if (image.isNull()) {
        failLoginStep(type, QStringLiteral("Cronto image"));
        return;
    }
    if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
        sheet->goPaneSecureQRCodeWithImage(image);
}

void ZVNConnectorAVALOQ::dealLoginWithOtpRequestResponse(const HttpResponse& response)
{
    const QString type = QStringLiteral("ZVNLogin2Error");
    QVariant answer;
    if (!readAnswer(response, type, &answer, true))
        return;
    // Only an accepted exchange is a login: a refusal without the platform's errors is none.
    QString statusMessage;
    // The lower bound is tested here separately, as readAnswer does not look at the status of a
    // readable answer.
    if (response.status < 200 || !httpStatusCodeIsOkInURLResponse(&response, &statusMessage)) {
        failLoginStep(type, statusMessage.isEmpty() ? avqcore_transportMessage(response) : statusMessage);
        return;
    }
    ZVNConnectorSheet* sheet = connectorDelegatesManager();
    // The order sets the priority: e-documents that are due come first, then the balances the
    // sheet asked for, and the upload is what remains, also when no sheet is attached.
    if (wantsEDocuments()) {
        // A copy, so that taking accounts off the list as they are served leaves accounts_
        // complete. It is filled on the e-documents path too, because the statements follow there.
        accountsToDecrement_ = accounts_;
        downloadEDocuments();
    } else if (sheet && sheet->wantsAccountsBalances()) {
        accountsToDecrement_ = accounts_;
        downloadAbstracts();
    } else {
        uploadPaymentsFileImmediately();
    }
}

// --- KBTG

ZVNConnectorKBTG::ZVNConnectorKBTG(QObject* parent) : ZVNConnectorAVALOQ(parent) {}

QString ZVNConnectorKBTG::bank() const
{
    // More than a label: this code selects the contract's accounts, the download folders and the
    // configured address, and it is the end of the registered class name.
    return QStringLiteral("KBTG");
}

QString ZVNConnectorKBTG::bankLong() const
{
    return QStringLiteral("Thurgauer Kantonalbank");
}

QString ZVNConnectorKBTG::applicationId() const
{
    // Becomes part of the access address, between "/applications/" and "/access/".
    return QStringLiteral("tkb-offline-tool");
}

QString ZVNConnectorKBTG::contextPathAuth() const
{
    return QStringLiteral("auth/rest");
}

QString ZVNConnectorKBTG::contextPathRest() const
{
    return QStringLiteral("app-afp");
}

// Parsed anew on each call. Only its host and port are used: the addresses are always built with
// https, and a path in the configured address has no effect.
QUrl ZVNConnectorKBTG::configuredAddress() const
{
    // One address serves production and test: the configuration names the one to reach.
    return QUrl(configuredBaseURLString(bank(), QStringLiteral("https://") + defaultHost()));
}

QString ZVNConnectorKBTG::port() const
{
    // QUrl gives -1 when the address names no port, so 443 is used; an address ending in ":8443"
    // gives "8443".
    const int configured = configuredAddress().port();
    return configured > 0 ? QString::number(configured) : QStringLiteral("443");
}

QString ZVNConnectorKBTG::language() const
{
    return QStringLiteral("de");
}

QString ZVNConnectorKBTG::host() const
{
    return configuredAddress().host();
}

const ZVNEDocumentRules& ZVNConnectorKBTG::eDocumentRules()
{
    return ZVNEDocumentRulesKBTG::rules();
}
