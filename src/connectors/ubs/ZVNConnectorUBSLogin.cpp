// The UBS login (three screens and the challenge answer) and the end of the connection.
#include "connectors/ubs/ZVNConnectorUBS.h"

#include "connectors/ubs/ZVNXMLParserUBS.h"
#include "platform/HttpSession.h"

// Adds nothing to the base class's request, so a change made there reaches UBS connections too.
void ZVNConnectorUBS::authRequest()
{
    ZVNConnector::authRequest();
}

void ZVNConnectorUBS::login() {}

// On a download-only connection endStatementsDownload() calls this last, after the sheet was given
// the balances.
void ZVNConnectorUBS::logoff() {}

ZVNConnectorUBS::FormFields ZVNConnectorUBS::loginHiddenStringInNSXMLElements(const QList<XmlNode>& elements)
{
    (void)elements;
    return {};
}

void ZVNConnectorUBS::login1WithTargetHidden(const QString& target, const FormFields& hidden)
{
    (void)target;
    (void)hidden;
}

ZVNConnectorUBS::FormFields ZVNConnectorUBS::formattedChallengeResponse() const
{
    // The overload is called from a const method without being const itself, so it has to stay
    // static: it sees the answer text only through its argument.
    return formattedChallengeResponseForText(secure());
}

ZVNConnectorUBS::FormFields ZVNConnectorUBS::formattedChallengeResponseForText(const QString& secure)
{
    (void)secure;
    return {};
}

void ZVNConnectorUBS::dealAuthRequestResponse(const HttpResponse& response)
{
    (void)response;
}

void ZVNConnectorUBS::dealLogin1RequestResponse(const HttpResponse& response)
{
    (void)response;
}

void ZVNConnectorUBS::dealLoginRequestResponse(const HttpResponse& response)
{
    (void)response;
}

void ZVNConnectorUBS::dealLogin1UnknownError() {}

QByteArray ZVNConnectorUBS::logoffPostData() const
{
    // A null array, so both isNull() and isEmpty() hold for the caller.
    return QByteArray();
}

void ZVNConnectorUBS::finalizeLogoff()
{
    // The closing work is the base class's; the UBS account lists are not cleared here but in
    // setupWithMyAccount().
    ZVNConnector::finalizeLogoff();
}
