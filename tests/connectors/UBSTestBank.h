// The UBS connector as the connector tests run it against the local peer: the peer answers under the
// connector's own default host names (setHostNames(UBSTestBank::hostNames()) and the peer's relay, see
// ConnectorsPeerRun::useNetworkOf); a test may shorten the request time-out for the rows about a silent
// bank, and turn on the camt.053 and e-document paths that the product leaves off. loginAgainstPeer() runs
// the three login steps against the peer's ubs_login routes (loginRoutes()) so that a statements or upload
// test starts logged in. Everything else is the product's connector.
#pragma once

#include "ConnectorSheetRecorder.h"
#include "HttpsPeer.h"
#include "connectors/ubs/ZVNConnectorUBS.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QTest>

namespace zvtest {

class UBSTestBank : public ZVNConnectorUBS
{
public:
    using ZVNConnectorUBS::ZVNConnectorUBS;

    // The product's 120 s unless a silent-bank row sets less.
    double timeout = 120.0;
    double timeoutInterval() const override { return timeout; }
    // The paths the product's settings leave off.
    bool camt053 = false;
    bool eDocuments = false;
    bool wantsCamt053Downloads() const override { return camt053; }
    bool wantsEDocuments() const override { return eDocuments; }

    // The names the peer's certificate and relay must carry: the service host and the second OFX host.
    static QStringList hostNames() { return {defaultHost(), defaultSecondHost()}; }
    // The service's path of the first login request as the peer sees it.
    static QString basePath(bool iso = false)
    {
        return iso ? QStringLiteral("/ofx/2_1_1_iso/") : QStringLiteral("/ofx/2_1_1/");
    }
    // The path of the challenge screen's target: every later request goes there.
    static QString ofxPath() { return QStringLiteral("/ofx/session"); }
    // The contract number and challenge answer the peer's login accepts by default.
    static QString contract() { return QStringLiteral("12345678"); }
    static QString challengeAnswer() { return QStringLiteral("12 34 56 78"); }

    // The three login routes of tests/peers/ubs_login.py (first screen, challenge screen, challenge
    // answer); `extra` keys go into each route (a test's settings for the handler).
    static QJsonArray loginRoutes(const QJsonObject& extra = QJsonObject(), bool iso = false)
    {
        QJsonArray routes;
        const auto route = [&](const QString& path, const char* handler) {
            QJsonObject object = extra;
            object.insert(QStringLiteral("path"), path);
            object.insert(QStringLiteral("method"), QStringLiteral("POST"));
            object.insert(QStringLiteral("handler"), QLatin1String(handler));
            return object;
        };
        routes.append(route(basePath(iso), "ubs_login:auth"));
        routes.append(route(QStringLiteral("/ofx/login1"), "ubs_login:login1"));
        routes.append(route(ofxPath(), "ubs_login:session"));
        return routes;
    }

    // Runs authRequest, waits for the challenge pane, types the answer and runs login; true once the
    // connector asked the sheet what comes after the login (the login succeeded and the next step began),
    // false (with a test failure message) when the login pane came back instead.
    bool loginAgainstPeer(ConnectorSheetRecorder& sheet, const QString& answer = challengeAnswer())
    {
        setConnectorDelegatesManager(&sheet);
        setLoginID(contract());
        authRequest();
        if (!QTest::qWaitFor([&] { return sheet.called(QStringLiteral("goPaneSecureWithChallenge")) ||
                                          sheet.called(QStringLiteral("goPaneLoginAndPassword")); },
                             30000) ||
            !sheet.called(QStringLiteral("goPaneSecureWithChallenge"))) {
            qWarning("UBS login: no challenge pane (calls: %s)", qPrintable(sheet.calls.join(QLatin1Char(' '))));
            return false;
        }
        sheet.typedSecure = answer;
        setSecure(answer);
        login();
        return !login2Target().isEmpty();
    }
};

} // namespace zvtest
