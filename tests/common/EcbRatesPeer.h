// The European Central Bank's feed served by a local HTTPS peer (HttpsPeer), so that ZVNExchangeRates
// fetches its rates end to end: the configured exchange-rates host points at the peer, and downloadedRates()
// gives a rates object that has downloaded the feed through a session trusting the peer's authority.
// For tests only; main thread. Needs tests/common/HttpsPeer.cpp in the test's sources.
#pragma once

#include "HttpsPeer.h"
#include "foundation/ServiceHosts.h"
#include "platform/HttpSession.h"
#include "rules/ZVNExchangeRates.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QThread>
#include <memory>

namespace zvtest {

class EcbRatesPeer
{
public:
    // Starts the peer serving `feed` at the feed's path and makes it the configured host.
    bool start(const QByteArray& feed, QString* error)
    {
        if (!peer_.start()) {
            *error = peer_.errorString();
            return false;
        }
        const QJsonObject route{{QStringLiteral("path"), ZVNExchangeRates::feedPath()},
                                {QStringLiteral("status"), 200},
                                {QStringLiteral("body"), QString::fromUtf8(feed)},
                                {QStringLiteral("contentType"), QStringLiteral("text/xml")}};
        if (!peer_.setRoutes(QJsonArray{route})) {
            *error = QStringLiteral("the peer refused the feed's route");
            return false;
        }
        ServiceHosts hosts = ServiceHosts::load();
        return hosts.setAddress(ServiceHosts::exchangeRatesHostKey(), peer_.url(QStringLiteral("/")), error) &&
               hosts.save(error);
    }

    // Rates fetched from the peer (clock `now`, network reachable); null with the reason when no rates came.
    std::unique_ptr<ZVNExchangeRates> downloadedRates(const QDateTime& now, QString* error)
    {
        session_ = std::make_unique<HttpSession>();
        session_->addCertificateAuthority(peer_.certificateAuthority());
        session_->setIdleTimeoutMs(10000);
        session_->setOverallTimeoutMs(20000);
        ZVNExchangeRates::resetDownloadFailure();
        auto rates = std::make_unique<ZVNExchangeRates>();
        rates->setClock([now] { return now; });
        rates->setReachability([] { return true; });
        rates->setHttpSession(session_.get());
        rates->updateBaseRates();
        const QDeadlineTimer deadline(30000);
        while (!rates->lastUpdate().isValid() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(5);
        }
        if (!rates->lastUpdate().isValid()) {
            *error = ZVNExchangeRates::downloadHasFailed() ? QStringLiteral("the download failed")
                                                           : QStringLiteral("no rates within 30 s");
            return nullptr;
        }
        return rates;
    }

    // How many times the feed was asked for.
    int feedRequests()
    {
        int count = 0;
        for (const auto& request : peer_.requests())
            count += request.path == ZVNExchangeRates::feedPath().toLatin1() ? 1 : 0;
        return count;
    }

private:
    HttpsPeer peer_;
    std::unique_ptr<HttpSession> session_;
};

} // namespace zvtest
