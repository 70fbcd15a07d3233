// The Credit Suisse connector as the connector tests run it against the local peer: the peer answers under
// the connector's own default host name (setHostNames(CSTestBank::hostNames()) and the peer's relay, see
// ConnectorsPeerRun::useNetworkOf), and a test may shorten the request time-out for the rows about a
// silent bank. Everything else is the product's connector.
//
// loginAtPeer() opens a session at the peer's cs_login module with the product's own request documents
// (DxiLogin, the token, the challenge), without the login steps, so that tests of what follows the login
// start with the session cookie in the connector's jar.
#pragma once

#include "connectors/credit_suisse/ZVNConnectorCS.h"
#include "platform/HttpSession.h"

#include <QJsonObject>
#include <QStringList>
#include <QTest>
#include <QUrl>
#include <memory>

namespace zvtest {

class CSTestBank : public ZVNConnectorCS
{
public:
    using ZVNConnectorCS::ZVNConnectorCS;

    // The product's 60 s unless a silent-bank row sets less.
    double timeout = 60.0;
    double timeoutInterval() const override { return timeout; }

    static QStringList hostNames() { return {defaultHost()}; }
    // https://<host>/dn/c/<tail> as the peer sees it: the path of a route.
    static QString routePath(const QString& tail) { return QStringLiteral("/dn/c/") + tail; }
    static QString loginPath() { return routePath(QStringLiteral("cls/dxi21/xmlauth")); }
    static QString servicePath() { return routePath(QStringLiteral("d/dxi20/serviceinterface.do")); }
    static QString logoutPath() { return routePath(QStringLiteral("d/logout.do")); }

    // The route of the peer's login module with its settings (see tests/peers/cs_login.py).
    static QJsonObject loginRoute(const QJsonObject& settings = {})
    {
        QJsonObject route = settings;
        route.insert(QStringLiteral("path"), loginPath());
        route.insert(QStringLiteral("method"), QStringLiteral("POST"));
        route.insert(QStringLiteral("handler"), QStringLiteral("cs_login:xmlauth"));
        return route;
    }
    static QJsonObject logoutRoute()
    {
        return {{QStringLiteral("path"), logoutPath()}, {QStringLiteral("handler"), QStringLiteral("cs_login:logout")}};
    }

    // Opens a session at the peer with the module's default id, password, one token and code; true when
    // every step answered the code that leads on.
    bool loginAtPeer(const QString& identID = QStringLiteral("anna"),
                     const QString& password = QStringLiteral("Pässwörd+&"),
                     const QString& secret = QStringLiteral("123456"))
    {
        setLoginID(identID);
        setPassword(password);
        setSecure(secret);
        return postAndExpect(xmlDataAuthRequest(), "1") && postAndExpect(xmlDataTokenSelection(QStringLiteral("1")), "2") &&
               postAndExpect(xmlDataLogin(), "0");
    }

private:
    bool postAndExpect(const QByteArray& body, const QByteArray& resultCode)
    {
        struct Answer
        {
            bool done = false;
            HttpResponse response;
        };
        auto answer = std::make_shared<Answer>();
        sendFormRequest(QUrl(loginBaseString()), body, QStringLiteral("test login"),
                        [answer](const HttpResponse& response) {
                            answer->response = response;
                            answer->done = true;
                        });
        if (!QTest::qWaitFor([answer] { return answer->done; }, 30000))
            return false;
        return answer->response.ok() &&
               answer->response.body.contains("<ResultCode>" + resultCode + "</ResultCode>");
    }
};

} // namespace zvtest
