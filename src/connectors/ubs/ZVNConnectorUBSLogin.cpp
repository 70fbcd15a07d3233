// The UBS login (three screens and the challenge answer) and the end of the connection.
//
// Each screen names the address of the next post. Only an https address on the configured UBS hosts is
// followed: a screen that sends the login anywhere else ends it, and nothing goes there. Every form is
// percent-encoded by formBody, so a hidden value or a typed answer can never add or change a field.
#include "connectors/ubs/ZVNConnectorUBS.h"

#include "connection/ZVNConnectorSheet.h"
#include "connection/ZVNHttpStatusTexts.h"
#include "connectors/ubs/ZVNXMLParserUBS.h"
#include "foundation/Localization.h"
#include "platform/HttpSession.h"
#include "platform/XmlElement.h"

#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

namespace {

const QString ubslogin_errorType = QStringLiteral("ZVNLogin1Error");
const QString ubslogin_authFallback = QStringLiteral("UBS: auth request Error");
const QString ubslogin_loginFallback = QStringLiteral("UBS: login request Error");
constexpr qint64 ubslogin_loggedInLogType = 1;
constexpr int ubslogin_challengeFields = 4;

// What to tell of an exchange that brought nothing to read: the transport's failure, or the status of an
// empty answer; a null text when there is a body to read (whatever its status).
QString ubslogin_failureWithoutBody(const HttpResponse& response, const QString& fallback)
{
    if (!response.ok() && response.error != HttpErrorKind::HttpStatus)
        return response.errorString.isEmpty() ? fallback : response.errorString;
    if (!response.body.isEmpty())
        return QString();
    return response.status >= 400 ? ZVNHttpStatusTexts::localizedStringForStatusCode(response.status)
                                  : fallback;
}

// The session's SONRQ with LOGOUT "Y" as its third child.
XmlElement ubslogin_sonrqWithLogout(const XmlElement& sonrq)
{
    XmlElement result(sonrq.name());
    int index = 0;
    for (const XmlElement& child : sonrq.children()) {
        if (index++ == 2)
            result.add(QStringLiteral("LOGOUT"), QStringLiteral("Y"));
        result.append(child);
    }
    return result;
}

} // namespace

// --- The three screens -------------------------------------------------------------------------------------

void ZVNConnectorUBS::authRequest()
{
    // A new try starts from nothing: no screen of an earlier one is followed, a logoff still on its way
    // ends nothing of this one, and this connection has its own logoff.
    login2Target_.clear();
    login2Hidden_.clear();
    logoffDone_ = false;
    ++logoffRound_;
    ZVNConnector::authRequest();
    // The contract number and the login text travel in the forms and the OFX sign-on: never in a log.
    addSessionSecret(contract());
    addSessionSecret(loginID());
    const QUrl url(baseURLString());
    if (!isUBSServiceURL(url)) {
        dealLogin1UnknownError();
        return;
    }
    HttpRequest request = requestWithURL(url);
    request.method = "POST";
    request.setHeader("Content-Type", "application/x-www-form-urlencoded");
    sendRequest(request, QStringLiteral("Login step 1"),
                [this](const HttpResponse& response) { dealAuthRequestResponse(response); });
}

void ZVNConnectorUBS::dealAuthRequestResponse(const HttpResponse& response)
{
    const QString failure = ubslogin_failureWithoutBody(response, ubslogin_authFallback);
    if (!failure.isNull()) {
        failLoginStep(failure);
        return;
    }
    const ZVNXMLParserUBS parser(response.body);
    const QString target = parser.target();
    const QList<XmlNode> hidden = parser.hiddenGuiElem();
    if (!target.isEmpty() && !hidden.isEmpty()) {
        login1WithTargetHidden(target, loginHiddenStringInNSXMLElements(hidden));
        return;
    }
    QString label;
    parser.loginErrorCodeGetMessage(&label);
    failLoginStep(label.isEmpty() ? ubslogin_authFallback : label);
}

void ZVNConnectorUBS::login1WithTargetHidden(const QString& target, const FormFields& hidden)
{
    FormFields fields = hidden;
    fields.append(
        {QStringLiteral("isiwebuserid"), contract().isNull() ? QString(QLatin1String("")) : contract()});
    postLoginForm(target, fields, QStringLiteral("Login step 2"),
                  &ZVNConnectorUBS::dealLogin1RequestResponse);
}

void ZVNConnectorUBS::dealLogin1RequestResponse(const HttpResponse& response)
{
    const QString failure = ubslogin_failureWithoutBody(response, ubslogin_loginFallback);
    if (!failure.isNull()) {
        failLoginStep(failure);
        return;
    }
    const ZVNXMLParserUBS parser(response.body);
    QString label;
    if (!parser.loginErrorCodeGetMessage(&label).isNull()) {
        failLoginStep(label.isEmpty() ? ubslogin_loginFallback : label);
        return;
    }
    const QString challenges[] = {parser.challenge1(), parser.challenge2(), parser.challenge3()};
    const QString target = parser.target();
    if (target.isEmpty() || challenges[0].isEmpty() || challenges[1].isEmpty() || challenges[2].isEmpty()) {
        dealLogin1UnknownError();
        return;
    }
    // Every later request of the connection goes to this address: it must be the bank's own.
    if (!isUBSServiceURL(QUrl(target))) {
        dealLogin1UnknownError();
        return;
    }
    login2Hidden_ = loginHiddenStringInNSXMLElements(parser.hiddenGuiElem());
    login2Target_ = target;
    ZVNConnectorSheet* sheet = connectorDelegatesManager();
    if (!sheet)
        return;
    // The bank's values stand on their own line after our text: the pane shows them as plain text.
    sheet->goPaneSecureWithChallenge(
        QStringLiteral("%1\n\n%2: %3")
            .arg(localizedMiscString(QStringLiteral("UBSChallengeMessage")),
                 localizedMiscString(QStringLiteral("UBSChallengLabel")),
                 challenges[0] + QLatin1Char(' ') + challenges[1] + QLatin1Char(' ') + challenges[2]));
}

void ZVNConnectorUBS::login()
{
    // Without a challenge screen there is no address for the answer.
    if (login2Target_.isEmpty()) {
        dealLogin1UnknownError();
        return;
    }
    const FormFields answer = formattedChallengeResponse();
    QString compact;
    for (const auto& field : answer)
        compact += field.second;
    addSessionSecret(compact);
    postLoginForm(login2Target_, login2Hidden_ + answer, QStringLiteral("Login step 3"),
                  &ZVNConnectorUBS::dealLoginRequestResponse);
}

void ZVNConnectorUBS::dealLoginRequestResponse(const HttpResponse& response)
{
    if (!response.ok() && response.error != HttpErrorKind::HttpStatus) {
        failLoginStep(response.errorString.isEmpty() ? ubslogin_loginFallback : response.errorString);
        return;
    }
    ZVNConnectorSheet* sheet = connectorDelegatesManager();
    // A download-only connection shows its result pane as soon as the bank answered.
    if (sheet && isDownloadOnly())
        sheet->goPaneBalancesDownloadResult();
    // A login is a 2xx answer that is empty or a screen without an error code; an error status, another
    // document or an error code is none, whatever the body holds.
    if (response.status < 200 || response.status > 299) {
        failLoginStep(ZVNHttpStatusTexts::localizedStringForStatusCode(response.status));
        return;
    }
    if (!response.body.isEmpty()) {
        const ZVNXMLParserUBS parser(response.body);
        QString label;
        if (!parser.loginErrorCodeGetMessage(&label).isNull()) {
            failLoginStep(label.isEmpty() ? ubslogin_loginFallback : label);
            return;
        }
        if (parser.rootName() != QLatin1String("Gui")) {
            failLoginStep(ubslogin_loginFallback);
            return;
        }
    }
    logBankMessageOfType(QString(), ubslogin_loggedInLogType);
    eDocumentsToDownload().clear();
    eDocumentsMappings().clear();
    eDocumentsToParse().clear();
    if (sheet && sheet->wantsAccountsBalances())
        getAccountListRequest();
    else if (sheet && sheet->wantsPaymentsDataUpload())
        uploadPaymentsFileImmediately();
    else
        logoff();
}

void ZVNConnectorUBS::dealLogin1UnknownError()
{
    // Queued like every answer: the sheet may be in the middle of the call that led here.
    QMetaObject::invokeMethod(
        this, [this] { failLoginStep(localizedMiscString(QStringLiteral("UBSLoginFailedUnknown"))); },
        Qt::QueuedConnection);
}

void ZVNConnectorUBS::failLoginStep(const QString& message)
{
    // A failed attempt leaves nothing behind: the next one starts again at the first screen.
    login2Target_.clear();
    login2Hidden_.clear();
    displayMessageForInfo(
        {{QStringLiteral("type"), ubslogin_errorType}, {QStringLiteral("message"), message}});
    if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
        sheet->goPaneLoginAndPassword();
}

void ZVNConnectorUBS::postLoginForm(const QString& target, const FormFields& fields, const QString& title,
                                    void (ZVNConnectorUBS::*handler)(const HttpResponse&))
{
    const QUrl url(target, QUrl::StrictMode);
    if (!isUBSServiceURL(url)) {
        dealLogin1UnknownError();
        return;
    }
    // Hidden values may be the bank's session tokens: masked from now on.
    for (const auto& field : fields)
        addSessionSecret(field.second);
    const QByteArray body = formBody(fields);
    if (body.isNull()) {
        failLoginStep(ubslogin_loginFallback);
        return;
    }
    sendFormRequest(url, body, title,
                    [this, handler](const HttpResponse& response) { (this->*handler)(response); });
}

// --- Forms -----------------------------------------------------------------------------------------------

ZVNConnectorUBS::FormFields ZVNConnectorUBS::loginHiddenStringInNSXMLElements(const QList<XmlNode>& elements)
{
    FormFields fields;
    for (const XmlNode& element : elements) {
        const QString name = element.attribute(QStringLiteral("name"));
        const QString value = element.attribute(QStringLiteral("value"));
        fields.append({name.isNull() ? QString(QLatin1String("")) : name,
                       value.isNull() ? QString(QLatin1String("")) : value});
    }
    return fields;
}

ZVNConnectorUBS::FormFields ZVNConnectorUBS::formattedChallengeResponse() const
{
    return formattedChallengeResponseForText(secure());
}

ZVNConnectorUBS::FormFields ZVNConnectorUBS::formattedChallengeResponseForText(const QString& secure)
{
    QString compact = secure;
    compact.remove(QRegularExpression(QStringLiteral("\\s")));
    FormFields fields;
    for (int n = 1; n <= ubslogin_challengeFields; ++n) {
        // Two characters a field; a short answer leaves the last fields with one or none, still sent.
        const QString part = compact.mid(2 * (n - 1), 2);
        fields.append(
            {QStringLiteral("response%1").arg(n), part.isNull() ? QString(QLatin1String("")) : part});
    }
    return fields;
}

// --- End of the connection ---------------------------------------------------------------------------------

QByteArray ZVNConnectorUBS::logoffPostData() const
{
    XmlElement ofx(QStringLiteral("OFX"));
    ofx.addElement(QStringLiteral("SIGNONMSGSRQV1")).append(ubslogin_sonrqWithLogout(sonrq()));
    return ofx.toXml(XmlElement::Output::Fragment);
}

void ZVNConnectorUBS::logoff()
{
    ZVNConnector::logoff();
    // One logoff per connection, whoever asks (the upload's answer, then the result pane's OK); nothing
    // to end once the session is gone.
    if (logoffDone_ || !hasUrlSession())
        return;
    logoffDone_ = true;
    const quint64 round = ++logoffRound_;
    // Before the challenge screen the bank gave no session address: the end is local only.
    if (!isUBSServiceURL(QUrl(functionURLString()))) {
        finishLogoff(round);
        return;
    }
    // The connection's exchanges end; the logoff still travels with the session's cookies.
    endUrlSession();
    postOFXRequest(logoffPostData(), {}, QStringLiteral("Logoff"),
                   [this, round](const HttpResponse&) { finishLogoff(round); });
    // A bank that never answers the logoff loses its session at the bound all the same.
    QTimer::singleShot((logoffBoundSeconds + 1) * 1000, this, [this, round] { finishLogoff(round); });
}

void ZVNConnectorUBS::finishLogoff(quint64 round)
{
    if (round != logoffRound_)
        return;
    ++logoffRound_; // once: a late answer or the bound finds it done
    finalizeLogoff();
}

void ZVNConnectorUBS::finalizeLogoff()
{
    // The cookies of the UBS domains go, the session ends, then what the connection fetched is filed.
    finalizeLogoffAndEDocuments();
}
