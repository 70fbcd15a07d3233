// The ZKB connector as the connector tests run it against the local peer: the peer answers under the
// connector's own default host name (setHostNames(ZKBTestBank::hostNames()) and the peer's relay, see
// ConnectorsPeerRun::useNetworkOf), every request on the one service path through the route of
// tests/peers/zkb_common.py, and a test may shorten the request time-out for the rows about a silent bank.
// Everything else is the product's connector.
//
// loginAgainstPeer() opens a session at the peer's zkb_login module with the product's own request bodies
// (logon1Tan, logon2Tan) and readers, without the connector's login steps, so that tests of what follows
// the login start with the bank's session id in the connector.
#pragma once

#include "connectors/zkb/ZVNConnectorZKB.h"
#include "connectors/zkb/ZVNResponseParserZKB.h"
#include "platform/HttpSession.h"

#include <QJsonObject>
#include <QStringList>
#include <QTest>
#include <memory>

namespace zvtest {

class ZKBTestBank : public ZVNConnectorZKB
{
public:
    using ZVNConnectorZKB::ZVNConnectorZKB;

    // The product's 60 s unless a silent-bank row sets less.
    double timeout = 60.0;
    double timeoutInterval() const override { return timeout; }

    static QStringList hostNames() { return {defaultHost()}; }

    // The route answering every request of the service, with its settings (see tests/peers/zkb_common.py:
    // withhold, delay, truncate, oversize, fault, failure, empty, status, garbage, modules, and the keys of
    // the answering modules).
    static QJsonObject serviceRoute(const QJsonObject& settings = {})
    {
        QJsonObject route = settings;
        route.insert(QStringLiteral("path"), servicePath());
        route.insert(QStringLiteral("method"), QStringLiteral("POST"));
        route.insert(QStringLiteral("handler"), QStringLiteral("zkb_common:service"));
        return route;
    }

    // One request with the connector's transport; the answer, or a response with error Canceled when
    // none came within the wait.
    HttpResponse exchange(const QString& soapAction, const QByteArray& body, int waitMs = 30000)
    {
        struct Answer
        {
            bool done = false;
            HttpResponse response;
        };
        auto answer = std::make_shared<Answer>();
        sendSoapRequest(soapAction, body, QStringLiteral("test ") + soapAction,
                        [answer](const HttpResponse& response) {
                            answer->response = response;
                            answer->done = true;
                        });
        if (!QTest::qWaitFor([answer] { return answer->done; }, waitMs)) {
            HttpResponse none;
            none.error = HttpErrorKind::Canceled;
            return none;
        }
        return answer->response;
    }

    // Logs in at the peer with the given contract, password and code (the module's MTAN device); true
    // when both steps parsed and gave a session id, which the connector then holds.
    bool loginAgainstPeer(const QString& contract = QStringLiteral("1234-5678"),
                          const QString& password = QStringLiteral("Pässwörd&<1"),
                          const QString& code = QStringLiteral("123456"))
    {
        setLoginID(contract);
        setPassword(password);
        setSecure(code);
        setTanUsed(QStringLiteral("MTAN"));
        const HttpResponse first =
            exchange(QStringLiteral("logon1Tan"),
                     soap().logon1TanRequestDataWithSprachCodeVertragnummerPasswortSoftwareVersion(
                         QStringLiteral("DE"), contract, password, zolVanName(), zolVanVersion()));
        ZVNResponseParserZKBLogonTan1 logon1(first.body);
        if (!logon1.parse() || logon1.sessionId().isEmpty())
            return false;
        setSessionID(logon1.sessionId());
        const HttpResponse second = exchange(QStringLiteral("logon2Tan"),
                                             soap().logon2TanRequestDataWithSessionIdTan(sessionID(), code));
        ZVNResponseParserZKBLogonTan2 logon2(second.body);
        if (!logon2.parse() || logon2.sessionId().isEmpty())
            return false;
        setSessionID(logon2.sessionId());
        return true;
    }
};

} // namespace zvtest
