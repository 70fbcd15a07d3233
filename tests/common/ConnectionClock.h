// Sets the connection framework's clock for the life of a test scope, then gives the system clock back.
#pragma once

#include "connection/ZVNConnectionClock.h"

#include <QDateTime>
#include <memory>

namespace zvtest {

class ConnectionClock
{
public:
    explicit ConnectionClock(const QDateTime& now) : now_(std::make_shared<QDateTime>(now))
    {
        ZVNConnectionClock::install([now = now_] { return *now; });
    }
    ~ConnectionClock() { ZVNConnectionClock::install({}); }
    ConnectionClock(const ConnectionClock&) = delete;
    ConnectionClock& operator=(const ConnectionClock&) = delete;

    void set(const QDateTime& now) { *now_ = now; }
    void advanceDays(int days) { *now_ = now_->addDays(days); }

private:
    std::shared_ptr<QDateTime> now_;
};

} // namespace zvtest
