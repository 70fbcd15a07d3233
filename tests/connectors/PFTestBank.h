// The PostFinance connector as the connector tests run it against the local peer: the peer answers under
// the connector's own default host names (setHostNames(PFTestBank::hostNames()) and the peer's relay, see
// ConnectorsPeerRun::useNetworkOf), and a test may shorten the request time-out for the rows about a
// silent bank. Everything else is the product's connector.
#pragma once

#include "connectors/postfinance/ZVNConnectorPF.h"

#include <QStringList>

namespace zvtest {

class PFTestBank : public ZVNConnectorPF
{
public:
    using ZVNConnectorPF::ZVNConnectorPF;
    using ZVNConnectorPF::answerHandler;
    using ZVNConnectorPF::postFormPF;

    // The product's 600 s unless a silent-bank row sets less.
    double timeout = 600.0;
    double timeoutInterval() const override { return timeout; }

    // The names the peer's certificate and relay must carry: the e-banking and the e-finance host.
    static QStringList hostNames() { return {defaultHost(), defaultEFinanceHost()}; }
    // https://<e-banking host>/ap/ba/ef/fsw/<procedure> as the peer sees it: the path of a route.
    static QString routePath(const QString& procedure) { return QStringLiteral("/ap/ba/ef/fsw/") + procedure; }
};

} // namespace zvtest
