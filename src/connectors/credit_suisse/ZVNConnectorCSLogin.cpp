// The login of a Credit Suisse connection: id and password (DxiLogin), the token (the sheet asks when the
// bank offers several), the token's challenge as text or as a picture (DxiLoginChallenge), and the contract
// collection that holds the account when the id reaches several; then the e-documents or the statements.
//
// Every failure hands one info to the sheet, which shows it and goes back to the login pane. Once the bank
// has accepted the id and password, it holds a login open for us: a failure from then on also ends that
// login with the bank's logout, and so does the sheet's return to the login pane (a cancelled token choice
// or challenge), once.
#include "connectors/credit_suisse/ZVNConnectorCS.h"

#include "connection/ZVNChallengeImage.h"
#include "connection/ZVNConnectorSheet.h"
#include "connectors/credit_suisse/ZVNXMLParserCS.h"
#include "foundation/Localization.h"
#include "foundation/StringExtensions.h"
#include "platform/HttpSession.h"

#include <QUrl>

namespace {

constexpr qint64 cslogin_loggedInLogType = 1;
constexpr qsizetype cslogin_longestUserID = 7;

QVariantMap cslogin_info(const QString& type, const QString& message = QString())
{
    QVariantMap info{{QStringLiteral("type"), type}};
    if (!message.isNull())
        info.insert(QStringLiteral("message"), message);
    return info;
}

QString cslogin_loginFailed()
{
    return localizedMiscString(QStringLiteral("loginFailed"));
}

// The bank's description when it gave one, else the fallback.
QString cslogin_descriptionOr(const ZVNXMLParserCS& parser, const QString& fallback)
{
    const QString description = parser.resultDescription();
    return description.isEmpty() ? fallback : description;
}

} // namespace

bool ZVNConnectorCS::isUserIDValid(const QString& userID, QVariantMap* errorMessage) const
{
    // Characters, not UTF-16 units: a letter outside the basic plane is still one character.
    const qsizetype length = userID.toUcs4().size();
    if (length >= 1 && length <= cslogin_longestUserID)
        return true;
    if (errorMessage)
        *errorMessage = cslogin_info(QStringLiteral("ZVNMisFormedLoginErrorCS"));
    return false;
}

// --- DxiLogin ----------------------------------------------------------------------------------------------

void ZVNConnectorCS::authRequest()
{
    // A new attempt: a login an earlier one left open is replaced by this one on the same session.
    bankLoginOpen_ = false;
    QVariantMap refusal;
    if (!isUserIDValid(loginID(), &refusal)) {
        // Nothing is sent with an id the bank cannot take.
        failAuthStep(refusal);
        return;
    }
    ZVNConnector::authRequest();
    const QByteArray logged = xmlDataAuthRequestPasswordStrippedForLog();
    sendCSRequest(loginBaseString(), xmlDataAuthRequest(), QStringLiteral("DxiLogin"),
                  &ZVNConnectorCS::dealTokenRequestResponse, &logged);
}

void ZVNConnectorCS::dealTokenRequestResponse(const HttpResponse& response)
{
    const QString failure = exchangeFailureText(response);
    if (!failure.isNull()) {
        failAuthStep(cslogin_info(QStringLiteral("ZVNLogin2ErrorWithMessage"),
                                  failure.isEmpty() ? cslogin_loginFailed() : failure));
        return;
    }
    ZVNXMLParserCS parser(response.body);
    if (!parser.parse()) {
        failAuthStep(cslogin_info(QStringLiteral("ZVNFetchingTokensError")));
        return;
    }
    if (parser.resultCode() != QLatin1String("1")) {
        failAuthStep(cslogin_info(QStringLiteral("ZVNLogin1Error"), parser.resultDescription()));
        return;
    }
    bankLoginOpen_ = true;
    const QVariantList tokens = parser.dxiLoginResponse();
    if (tokens.size() == 1) {
        tokenSelectionRequest(tokens.first().toMap());
        return;
    }
    if (tokens.isEmpty()) {
        failAuthStep(cslogin_info(QStringLiteral("ZVNFetchingTokensError")));
        return;
    }
    if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
        sheet->handleAuthRequestFailureWithInfo(
            {{QStringLiteral("type"), QStringLiteral("csTokenMustBeChosen")},
             {QStringLiteral("tokens"), tokens}});
}

// --- DxiLoginTokenSelection --------------------------------------------------------------------------------

void ZVNConnectorCS::tokenSelectionRequest(const QVariantMap& token)
{
    setChosenToken(token);
    sendCSRequest(loginBaseString(), xmlDataTokenSelection(token.value(QStringLiteral("index")).toString()),
                  QStringLiteral("DxiLoginTokenSelection"),
                  &ZVNConnectorCS::dealTokenSelectionRequestResponse);
}

void ZVNConnectorCS::dealTokenSelectionRequestResponse(const HttpResponse& response)
{
    const QString failure = exchangeFailureText(response);
    if (!failure.isNull()) {
        failAuthStep(failure.isEmpty() ? cslogin_info(QStringLiteral("ZVNFetchingTokensError"))
                                       : cslogin_info(QStringLiteral("ZVNFetchingTokensError2"), failure));
        return;
    }
    ZVNXMLParserCS parser(response.body);
    if (!parser.parse()) {
        failAuthStep(cslogin_info(QStringLiteral("ZVNFetchingTokensError")));
        return;
    }
    if (parser.resultCode() != QLatin1String("2")) {
        const QString description = parser.resultDescription();
        failAuthStep(description.isEmpty()
                         ? cslogin_info(QStringLiteral("ZVNFetchingTokensError"))
                         : cslogin_info(QStringLiteral("ZVNFetchingTokensError2"), description));
        return;
    }
    ZVNConnectorSheet* sheet = connectorDelegatesManager();
    if (parser.tokenType() == QLatin1String("securesign")) {
        const QImage image =
            ZVNChallengeImage::decode(stringByRemovingCRAndSpaces(parser.tokenChallenge()).toLatin1());
        if (image.isNull()) {
            // A picture that cannot be read leaves nothing to answer: the step fails as unreadable.
            failAuthStep(cslogin_info(QStringLiteral("ZVNFetchingTokensError")));
            return;
        }
        if (sheet)
            sheet->goPaneSecureQRCodeWithImage(image);
        return;
    }
    if (sheet)
        sheet->goPaneSecureWithChallenge(parser.tokenDesc());
}

// --- DxiLoginChallenge -------------------------------------------------------------------------------------

void ZVNConnectorCS::login()
{
    loginRequest();
}

void ZVNConnectorCS::loginRequest()
{
    setCurrentLoginContract(loginID());
    sendCSRequest(loginBaseString(), xmlDataLogin(), QStringLiteral("DxiLoginChallenge"),
                  &ZVNConnectorCS::dealLoginRequestResponse);
}

void ZVNConnectorCS::dealLoginRequestResponse(const HttpResponse& response)
{
    const QString failure = exchangeFailureText(response);
    if (!failure.isNull()) {
        failLoginStep(
            cslogin_info(QStringLiteral("ZVNLogin1Error"), failure.isEmpty() ? QString() : failure));
        return;
    }
    ZVNXMLParserCS parser(response.body);
    if (!parser.parse()) {
        failLoginStep(cslogin_info(QStringLiteral("ZVNFileDownloadError"),
                                   localizedMiscString(QStringLiteral("errorReadingData"))));
        return;
    }
    const QString code = parser.resultCode();
    if (code == QLatin1String("0")) {
        bankLoginOpen_ = false;
        setCurrentLoginContract(loginID());
        logBankMessageOfType(QString(), cslogin_loggedInLogType);
        if (wantsEDocuments())
            getInitialEDocumentsRequest();
        else
            dealGetFileListRequestAfterContractsChoice();
        return;
    }
    if (code == QLatin1String("3")) {
        const QString index = indexOfContractInList(contract(), parser.dxiLoginChallengeResponse());
        if (index.isNull()) {
            failLoginStep(cslogin_info(QStringLiteral("ZVNLogin2ErrorWithMessage"), cslogin_loginFailed()));
            return;
        }
        setCurrentLoginContract(contract());
        contractCollectionSelectionRequestWithIndex(index);
        logBankMessageOfType(QString(), cslogin_loggedInLogType);
        return;
    }
    // "4" included: a login that goes no further is a refusal the user sees, never a sheet left waiting.
    failLoginStep(cslogin_info(QStringLiteral("ZVNLogin2ErrorWithMessage"),
                               cslogin_descriptionOr(parser, cslogin_loginFailed())));
}

// --- DxiLoginContractCollectionSelection -------------------------------------------------------------------

void ZVNConnectorCS::contractCollectionSelectionRequestWithIndex(const QString& index)
{
    sendCSRequest(loginBaseString(), xmlDataContractCollectionSelectionWithIndex(index),
                  QStringLiteral("DxiLoginContractCollectionSelection"),
                  &ZVNConnectorCS::dealContractCollectionSelectionRequestResponse);
}

QString ZVNConnectorCS::indexOfContractInList(const QString& contract, const QVariantList& list)
{
    // An absent contract is contained in every text: it picks none.
    if (contract.isEmpty())
        return QString();
    for (const QVariant& item : list) {
        const QVariantMap collection = item.toMap();
        if (collection.value(QStringLiteral("value")).toString().contains(contract))
            return collection.value(QStringLiteral("index")).toString();
    }
    return QString();
}

void ZVNConnectorCS::dealContractCollectionSelectionRequestResponse(const HttpResponse& response)
{
    const QString failure = exchangeFailureText(response);
    if (!failure.isNull()) {
        failLoginStep(cslogin_info(QStringLiteral("ZVNLogin2ErrorWithMessage"),
                                   failure.isEmpty() ? QString() : failure));
        return;
    }
    ZVNXMLParserCS parser(response.body);
    if (!parser.parse()) {
        failLoginStep(cslogin_info(QStringLiteral("ZVNLogin2Error")));
        return;
    }
    if (parser.resultCode() != QLatin1String("0")) {
        const QString description = parser.resultDescription();
        failLoginStep(description.isEmpty()
                          ? cslogin_info(QStringLiteral("ZVNLogin2Error"))
                          : cslogin_info(QStringLiteral("ZVNLogin2ErrorWithMessage"), description));
        return;
    }
    bankLoginOpen_ = false;
    if (wantsEDocuments())
        dealEDocumentsAfterContractChoice();
    else
        dealGetFileListRequestAfterContractsChoice();
}

void ZVNConnectorCS::dealEDocumentsAfterContractChoice()
{
    getInitialEDocumentsRequest();
}

// --- Failures ----------------------------------------------------------------------------------------------

void ZVNConnectorCS::failAuthStep(const QVariantMap& info)
{
    // The logout goes first: the sheet's return to the login pane ends the connection's exchanges, and
    // the logout is then already the session's last one.
    endBankLoginAfterFailure();
    if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
        sheet->handleAuthRequestFailureWithInfo(info);
}

void ZVNConnectorCS::failLoginStep(const QVariantMap& info)
{
    endBankLoginAfterFailure();
    if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
        sheet->handleLoginRequestFailureWithInfo(info);
}

void ZVNConnectorCS::endBankLoginAfterFailure()
{
    // The framework's plain logoff sends nothing; a login the bank opened is ended by its logout.
    ZVNConnector::logoff();
    if (!bankLoginOpen_)
        return;
    bankLoginOpen_ = false;
    logoffWithObjectAndType(QVariant(), QString());
}

void ZVNConnectorCS::logoffIfNeededAfterGoingPaneLoginAndPassword()
{
    if (!bankLoginOpen_)
        return;
    bankLoginOpen_ = false;
    // The sheet has ended the connection's exchanges already and keeps the session for this last one: the
    // logout is sent on it now, in the same turn, and the session goes once it has answered.
    logBankMessageOfType(QString(), 7);
    HttpRequest request = requestWithURL(QUrl(logoutURLString()));
    request.method = "GET";
    sendRequest(request, QStringLiteral("logout after the login pane"), [](const HttpResponse&) {});
}
