// What a connector test against the local peer sets up around its connector: a bank log kept in memory
// (its text is what the connection wrote), and the network that reaches the peer under the banks' host
// names (the peer's authority trusted, its CONNECT relay as proxy), undone when the run goes.
#pragma once

#include "HttpsPeer.h"
#include "connection/ZVNBankConnectionLog.h"
#include "connection/ZVNConnector.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace zvtest {

class ConnectorsPeerRun
{
public:
    class LogStore : public ZVNBankConnectionLog::Store
    {
    public:
        QString text;
        QString shared;
        QString binderLog() const override { return text; }
        void setBinderLog(const QString& value) override { text = value; }
        QString binderName() const override { return QStringLiteral("Connectors"); }
        QString sharedLogPath() const override { return shared; }
    };

    // Trusts the running peer and goes through its relay.
    static void useNetworkOf(HttpsPeer& peer)
    {
        ZVNConnectorTestNetwork network;
        network.active = true;
        network.authority = peer.certificateAuthority();
        network.proxy = QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), peer.relayProxyPort());
        ZVNConnector::installTestNetwork(network);
    }
    // For initTestCase: the peer started under the banks' host names, and the network through it (a
    // failure fails the caller's initTestCase).
    static void startPeer(HttpsPeer& peer, const QStringList& hostNames)
    {
        peer.setHostNames(hostNames);
        QVERIFY2(peer.start(), qPrintable(peer.errorString()));
        useNetworkOf(peer);
    }
    static void leaveNetwork() { ZVNConnector::installTestNetwork(ZVNConnectorTestNetwork()); }

    // A fresh bank log for one test function (its shared file in a folder of its own).
    void startLog(const QString& name)
    {
        store_ = std::make_unique<LogStore>();
        store_->shared = folder_.filePath(name + QStringLiteral(".plist"));
        log_ = std::make_unique<ZVNBankConnectionLog>(store_.get());
        ZVNBankConnectionLog::install(log_.get());
    }
    void endLog() { ZVNBankConnectionLog::install(nullptr); }
    // What the connection wrote to the bank log so far.
    QString logText() const { return store_ ? store_->text : QString(); }

private:
    QTemporaryDir folder_;
    std::unique_ptr<LogStore> store_;
    std::unique_ptr<ZVNBankConnectionLog> log_;
};

} // namespace zvtest
