// The CLX connection: requests, the login with its second factor, the logout and the texts of failures.
#include "connectors/clx/ZVNConnectorCLX.h"

#include "connection/ZVNConnectorSheet.h"
#include "connection/ZVNHttpStatusTexts.h"
#include "connectors/clx/ZVNXMLParserCLX.h"
#include "foundation/LeadingInteger.h"
#include "foundation/Localization.h"
#include "platform/HttpSession.h"

#include <QLocale>
#include <QTimer>

// Runs the login as a chain of form posts to one URL, where each answer decides the next step:
// another post, a pane of the sheet, or the data requests. authRequest and
// authRequestWithAuthMethod share one answer handler, so the choice of a method simply goes round
// it once more, and methodAsked_ keeps that from repeating itself. The code post has its own
// handler, which starts the downloads or the upload. Failures pass through failLoginStep, with
// texts made by transportFailureMessage or refusalMessage. The logout can be ended by its answer
// or by a timer, and logoffRound_ lets the first of them win.
ZVNConnectorCLX::ZVNConnectorCLX(QObject* parent) : ZVNConnector(parent) {}

ZVNConnectorCLX::~ZVNConnectorCLX() = default;

QString ZVNConnectorCLX::bank() const
{
    logEmptyImplementationIn("bank");
    return {};
}

QString ZVNConnectorCLX::bankLong() const
{
    logEmptyImplementationIn("bankLong");
    return {};
}

QString ZVNConnectorCLX::baseURLString() const
{
    return QStringLiteral("https://") + fqdn();
}

QString ZVNConnectorCLX::domain() const
{
    logEmptyImplementationIn("domain");
    return {};
}

QStringList ZVNConnectorCLX::redirectAllowList() const
{
    return {};
}

QString ZVNConnectorCLX::fqdnProduction() const
{
    return {};
}

QString ZVNConnectorCLX::authenticationpathProduction() const
{
    return {};
}

QString ZVNConnectorCLX::clientpathProduction() const
{
    return {};
}

std::unique_ptr<ZVNXMLParserCLX> ZVNConnectorCLX::xmlParserWithData(const QByteArray&) const
{
    // Without a bank there is no reader. Both answer handlers test for null before parsing, so the
    // login then ends as a failed step.
    logEmptyImplementationIn("xmlParserWithData");
    return nullptr;
}

QString ZVNConnectorCLX::language() const
{
    static const QStringList spoken = {QStringLiteral("de"), QStringLiteral("fr"), QStringLiteral("it")};
    const QString interface = ZVNConnector::language();
    if (spoken.contains(interface))
        return interface;
    // Keeps the part before the underscore, so "fr_CH" gives "fr". With an English interface, a
    // system set to "it_CH" gives "it" and one set to "en_US" falls through to "de".
    const QString system = QLocale().name().section(QLatin1Char('_'), 0, 0);
    return spoken.contains(system) ? system : QStringLiteral("de");
}

QString ZVNConnectorCLX::authrequestURLString() const
{
    return QStringLiteral("https://") + fqdn() + authenticationpath() + QStringLiteral("/offlinetool/");
}

QString ZVNConnectorCLX::logoutURLString() const
{
    return QStringLiteral("https://") + fqdn() + clientpath() + QStringLiteral("/root/extras/logout");
}

QString ZVNConnectorCLX::dataTransferURLString(const QString& path) const
{
    return QStringLiteral("https://") + fqdn() + clientpath() + QStringLiteral("/root/datatransfer/") + path;
}

ZVNConnectorCLX::FormFields ZVNConnectorCLX::authRequestPostData() const
{
    return {{QStringLiteral("lang"), language()},
            {QStringLiteral("contractid"), loginID()},
            {QStringLiteral("password"), password()}};
}

ZVNConnectorCLX::FormFields ZVNConnectorCLX::authRequestPostDataPasswordStrippedForLog() const
{
    // Built from the virtual authRequestPostData, so the log shows the same fields and order that
    // a bank's override sends.
    FormFields fields = authRequestPostData();
    for (auto& field : fields) {
        // The password is found by its value, not by its field name, which still works when a bank
        // names the field differently. The test for an empty password keeps other empty fields
        // from being shown as masked.
        if (field.second == password() && !password().isEmpty())
            field.second = QStringLiteral("***password***");
    }
    return fields;
}

ZVNConnectorCLX::FormFields ZVNConnectorCLX::challengeRequestPostData() const
{
    return {{QStringLiteral("TAN"), secure()}};
}

QString ZVNConnectorCLX::cidNumInContract(const QString& loginID)
{
    const QStringList parts = loginID.split(QLatin1Char('-'));
    // "12345-678" gives "12345" here and "678" in cidClearInContract. "1-2-3" splits into three
    // parts and "12345" into one, so both give the empty text.
    return parts.size() == 2 ? parts.first() : QString();
}

QString ZVNConnectorCLX::cidClearInContract(const QString& loginID)
{
    const QStringList parts = loginID.split(QLatin1Char('-'));
    return parts.size() == 2 ? parts.last() : QString();
}

void ZVNConnectorCLX::authRequest()
{
    ZVNConnector::authRequest();
    // A new login starts with no method chosen. If the old one stayed, a lone photoTAN method of
    // the same name would go straight to its pane without being requested in this login.
    methodAsked_.clear();
    postLoginForm(authRequestPostData(), authRequestPostDataPasswordStrippedForLog(), QStringLiteral("authRequest"),
                  &ZVNConnectorCLX::dealAuthRequestResponse);
}

void ZVNConnectorCLX::authRequestWithAuthMethod(const QString& method)
{
    // Set before the post, because dealAuthRequestResponse compares the method offered in the
    // answer with it.
    methodAsked_ = method;
    // These fields hold nothing but the method's name, so the same list serves as the logged copy.
    const FormFields fields = {{QStringLiteral("AuthOptionMethod"), method}};
    postLoginForm(fields, fields, QStringLiteral("authRequestWithAuthMethod"),
                  &ZVNConnectorCLX::dealAuthRequestResponse);
}

void ZVNConnectorCLX::login()
{
    challengeRequest();
}

void ZVNConnectorCLX::challengeRequest()
{
    FormFields logged = challengeRequestPostData();
    // Masks each value and keeps the names, so the code stays out of the log also when a bank's
    // override uses other fields.
    for (auto& field : logged)
        field.second = QStringLiteral("***");
    postLoginForm(challengeRequestPostData(), logged, QStringLiteral("challengeRequest"),
                  &ZVNConnectorCLX::dealChallengeRequestResponse);
}

void ZVNConnectorCLX::cancelPaneSecure()
{
    // The logout request has to be handed over before the cookies are deleted, so this order
    // matters.
    logoff();
    deleteCookies();
}

void ZVNConnectorCLX::logoff()
{
    ZVNConnector::logoff();
    // Nothing to log out of once the session is gone (a second logoff after the upload's).
    if (!hasUrlSession())
        return;
    endUrlSession();
    HttpRequest request = requestWithURL(QUrl(logoutURLString()));
    request.method = "POST";
    request.setHeader("Content-Type", "application/x-www-form-urlencoded; charset=UTF-8");
    request.body = formBody({{QStringLiteral("output"), QStringLiteral("xml")}});
    logBankMessageOfType(QString(), clxLogLogout);
    // Both callbacks keep this number by value. On the first logoff it is 1: the answer finds 1,
    // finalizes and moves the counter to 2, and the timer, still holding 1, then does nothing. If
    // the timer comes first, the late answer is dropped in the same way.
    const quint64 round = ++logoffRound_;
    sendRequest(request, QStringLiteral("logout"), [this, round](const HttpResponse& response) {
        if (round == logoffRound_)
            finalizeLogoff(response);
    });
    // A bank that never answers the logout loses its session at the bound; what the connection fetched
    // is filed all the same.
    QTimer::singleShot((logoffBoundSeconds + 1) * 1000, this, [this, round] {
        if (round != logoffRound_)
            return;
        // A made-up timed-out answer lets the timer use the same ending as a real one.
        // finalizeLogoff takes nothing from it but the log entry.
        HttpResponse silence;
        silence.error = HttpErrorKind::Timeout;
        silence.errorString = QStringLiteral("no answer to the logout");
        finalizeLogoff(silence);
    });
}

void ZVNConnectorCLX::failLoginStep(const QString& type, const QString& message, bool handleAsAuthFailure)
{
    QVariantMap info{{QStringLiteral("type"), type}};
    // A null message leaves the key out, so the type alone describes the failure. An empty text
    // that is not null is still passed on.
    if (!message.isNull())
        info.insert(QStringLiteral("message"), message);
    ZVNConnectorSheet* sheet = connectorDelegatesManager();
    // On this path the sheet takes over the whole failure, and neither the message nor the login
    // pane is touched here. Without a sheet nothing is shown.
    if (handleAsAuthFailure) {
        if (sheet)
            sheet->handleAuthRequestFailureWithInfo(info);
        return;
    }
    displayMessageForInfo(info);
    if (sheet)
        sheet->goPaneLoginAndPassword();
}

QString ZVNConnectorCLX::transportFailureMessage(const HttpResponse& response)
{
    // The status is tested before ok(), because an answer with an error status can also count as a
    // failed exchange, and the status gives the better text. The maintenance text comes first,
    // then the text for the status, then the general one.
    if (response.status > 399) {
        QString message;
        if (serverDownWithURLResponse(response, &message) && !message.isEmpty())
            return message;
        if (!httpStatusCodeIsOkInURLResponse(&response, &message) && !message.isEmpty())
            return message;
        return localizedMiscString(QStringLiteral("loginFailed"));
    }
    if (!response.ok()) {
        // A time-out says so; other failures name what went wrong on the way.
        if (response.error == HttpErrorKind::Timeout)
            return localizedMiscString(QStringLiteral("clxLoginTimedOut"));
        return response.errorString.isEmpty() ? localizedMiscString(QStringLiteral("loginFailed"))
                                              : response.errorString;
    }
    // Reached when the exchange itself went well but brought no bytes, such as a 200 with an empty
    // body.
    const QString statusText = ZVNHttpStatusTexts::localizedStringForStatusCode(response.status);
    return statusText.isEmpty() ? localizedMiscString(QStringLiteral("loginFailed")) : statusText;
}

QString ZVNConnectorCLX::refusalMessage(const ZVNXMLParserCLX& reader, const HttpResponse& response)
{
    // The bank's own words win. Without them the user sees the number and a text below it, for
    // code 5 "Error: 5" and then either the maintenance notice or the text for that code.
    const QString status = reader.statusMsg();
    if (!status.isEmpty())
        return status;
    const qint64 code = reader.errorCode();
    QString maintenance;
    const QString detail = serverDownWithURLResponse(response, &maintenance) && !maintenance.isEmpty()
                               ? maintenance
                               : messageForUnknownError(code);
    return QStringLiteral("Error: %1\n%2").arg(code).arg(detail);
}

void ZVNConnectorCLX::dealAuthRequestResponse(const HttpResponse& response)
{
    setLastURLInResponse(response.url);
    // An exchange that failed or brought nothing goes to the sheet's failure handling and ends the
    // session. The later failures in this method show a message and return to the login pane
    // instead.
    if (response.status > 399 || !response.ok() || response.body.isEmpty()) {
        failLoginStep(QStringLiteral("ZVNLogin1Error"), transportFailureMessage(response), true);
        logoff();
        return;
    }
    const std::unique_ptr<ZVNXMLParserCLX> reader = xmlParserWithData(response.body);
    if (!reader || !reader->parse()) {
        failLoginStep(QStringLiteral("ZVNLogin1Error"), localizedMiscString(QStringLiteral("loginFailed")), false);
        return;
    }
    const qint64 code = reader->errorCode();
    if (code != 0) {
        const QString message = refusalMessage(*reader, response);
        openBankInBrowserWithResponse(response.body);
        failLoginStep(QStringLiteral("ZVNLogin1Error"), message, false);
        return;
    }
    ZVNConnectorSheet* sheet = connectorDelegatesManager();
    // The number of methods offered decides what follows: none means the answer itself carries the
    // type and challenge, several let the user choose, and a single one is handled below.
    const QVariantList options = reader->authentInfosAndChallenges();
    if (options.isEmpty()) {
        const qint64 kind = reader->authType();
        if (sheet) {
            // Without a type there is no challenge to look up, so the pane gets an empty text and
            // -1.
            if (kind == ZVNXMLParserCLX::missingAuthType)
                sheet->goPaneSecureWithChallengeForAuthType(QStringLiteral(""), -1);
            else
                sheet->goPaneSecureWithChallengeForAuthType(reader->challengeForAuthType(kind), kind);
        }
        return;
    }
    if (options.size() > 1) {
        if (sheet)
            sheet->raiseTokenChoiceSheetWithTokens(options);
        return;
    }
    const QVariantMap option = options.first().toMap();
    const qint64 kind = leadingIntegerValue(option.value(QStringLiteral("AuthOptionType")).toString());
    const QString method = option.value(QStringLiteral("AuthOptionMethod")).toString();
    // A lone photoTAN method is chosen at once; when the bank offers it again after the choice, its
    // picture is shown rather than asked for once more.
    if (ZVNXMLParserCLX::isPhotoTANType(kind) && method != methodAsked_) {
        authRequestWithAuthMethod(method);
        return;
    }
    if (sheet)
        sheet->goPaneSecureWithChallengeForAuthType(
            option.value(QStringLiteral("challenge"), QStringLiteral("")).toString(), kind);
}

void ZVNConnectorCLX::dealChallengeRequestResponse(const HttpResponse& response)
{
    setLastURLInResponse(response.url);
    // Each failure branch of this method deletes the cookies after reporting, so a new attempt
    // does not go on with those of the failed one. An error status is the one case here that uses
    // the sheet's failure handling.
    if (response.status > 399) {
        failLoginStep(QStringLiteral("ZVNLogin2Error"), transportFailureMessage(response), true);
        deleteCookies();
        return;
    }
    if (!response.ok() || response.body.isEmpty()) {
        failLoginStep(QStringLiteral("ZVNLogin2Error"), transportFailureMessage(response), false);
        deleteCookies();
        return;
    }
    const std::unique_ptr<ZVNXMLParserCLX> reader = xmlParserWithData(response.body);
    if (!reader || !reader->parse()) {
        failLoginStep(QStringLiteral("ZVNLogin2Error"), QString(), false);
        deleteCookies();
        return;
    }
    const qint64 code = reader->errorCode();
    // Code 1 has its own message type for a wrong code, so it must be tested before the general
    // check for a code other than 0.
    if (code == 1) {
        failLoginStep(QStringLiteral("ZVNWrongSecureError"), QString(), false);
        deleteCookies();
        return;
    }
    if (code != 0) {
        failLoginStep(QStringLiteral("ZVNLogin1Error"), refusalMessage(*reader, response), false);
        deleteCookies();
        return;
    }
    // The login is complete.
    if (wantsEDocuments()) {
        downloadEDocumentsWithoutDataRequest();
        return;
    }
    dataRequestsAfterLogin();
}

void ZVNConnectorCLX::finalizeLogoff(const HttpResponse& response)
{
    ++logoffRound_; // once per logoff: a late answer or the bound finds it done
    addUrlResponseToFileLogWithTitle(response, QStringLiteral("logout"));
    // The session's cookies of the bank go first; ending the session then drops it with its jar.
    finalizeLogoffAndEDocuments();
}

QString ZVNConnectorCLX::messageForUnknownError(qint64 code)
{
    const QString key = ZVNXMLParserCLX::keyForMissingElement(code);
    return localizedMiscString(key.isNull() ? QStringLiteral("clxGenericCodeNotFound") : key);
}

bool ZVNConnectorCLX::serverDownWithURLResponse(const HttpResponse& response, QString* errorMessage)
{
    // Judged by the address of the answer and not by its content, so it also works for a body that
    // cannot be parsed.
    const bool down = response.url.toString(QUrl::FullyEncoded).contains(QLatin1String("maintenance.html"));
    // The text is written in both cases and emptied when the server is up, so a caller never reads
    // a leftover from an earlier call.
    if (errorMessage)
        *errorMessage = down ? localizedMiscString(QStringLiteral("clxServerMaintainedDown")) : QString();
    return down;
}

QUrl ZVNConnectorCLX::bankAddressInResponse(const QByteArray& data)
{
    const QString text = QString::fromUtf8(data);
    const qsizetype marker = text.indexOf(QLatin1String("URL="));
    if (marker < 0)
        return QUrl();
    const qsizetype from = marker + 4;
    const qsizetype close = text.indexOf(QLatin1Char('>'), from);
    // At least one character must stand before the closing quote, otherwise there is no address to
    // cut out.
    if (close < 0 || close - from < 2)
        return QUrl();
    // The last character before ">" is the closing quote; an opening quote goes as well.
    QString address = text.mid(from, close - from - 1).trimmed();
    if (address.startsWith(QLatin1Char('"')) || address.startsWith(QLatin1Char('\'')))
        address.remove(0, 1);
    if (address.isEmpty())
        return QUrl();
    // Strict parsing makes a malformed address invalid instead of repairing it, and isBankAddress
    // then refuses it.
    return QUrl(address, QUrl::StrictMode);
}

bool ZVNConnectorCLX::isBankAddress(const QUrl& url) const
{
    // An address with a user name or password before the host is refused even when the host
    // matches.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || !url.userInfo().isEmpty())
        return false;
    const QString host = url.host().toLower();
    // The configured host goes through QUrl too, so both sides are compared in the same form and a
    // port is left out.
    const QString bankHost = QUrl(QStringLiteral("https://") + fqdn()).host().toLower();
    // Without a configured host nothing matches. The suffix test below would otherwise look for a
    // bare dot.
    if (bankHost.isEmpty() || host.isEmpty())
        return false;
    // The dot keeps the match on whole labels: for the host "a.b", "x.a.b" is accepted and "xa.b"
    // is not.
    return host == bankHost || host.endsWith(QLatin1Char('.') + bankHost);
}

void ZVNConnectorCLX::openBankInBrowserWithResponse(const QByteArray& data)
{
    const QUrl url = bankAddressInResponse(data);
    // An address of the answer is opened only when it leads to the bank's own site over https, and only
    // when the user agrees; any other address is dropped.
    if (!isBankAddress(url))
        return;
    if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
        sheet->offerToOpenBankPage(url);
}

void ZVNConnectorCLX::postLoginForm(const FormFields& fields, const FormFields& loggedFields, const QString& title,
                                    void (ZVNConnectorCLX::*done)(const HttpResponse&))
{
    // A text that cannot be written as UTF-8 (a broken character) would reach the bank altered: nothing is
    // sent, the user is told and stays on the login pane.
    bool encodable = true;
    for (const auto& field : fields)
        encodable = encodable && field.first.isValidUtf16() && field.second.isValidUtf16();
    const QByteArray body = encodable ? formBody(fields, postEncoding()) : QByteArray();
    // Null, not empty, is the sign for a body that could not be made. It covers the check above
    // and a null result of formBody.
    if (body.isNull()) {
        failLoginStep(QStringLiteral("ZVNLogin1Error"), localizedMiscString(QStringLiteral("clxUnencodableCharacter")),
                      false);
        return;
    }
    HttpRequest request = requestWithURL(QUrl(authrequestURLString()));
    request.method = "POST";
    request.setHeader("Content-Type", "application/x-www-form-urlencoded; charset=UTF-8");
    request.body = body;
    // Copied after the headers are set, so the logged request differs from the sent one in its
    // body alone.
    HttpRequest logged = request;
    logged.body = formBody(loggedFields, postEncoding());
    addSensitiveUrlRequestToFileLogNotStrippedStrippedWithTitle(request, logged, title);
    // `done` is the handler chosen by the calling step and runs on this connector when the answer
    // arrives.
    sendRequest(request, title, [this, done](const HttpResponse& response) { (this->*done)(response); });
}
