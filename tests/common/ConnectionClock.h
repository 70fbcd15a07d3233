// Sets the connection framework's clock for the life of a test scope, then gives the system clock back.
// The connection timers armed meanwhile (ZVNConnectionClock::singleShot) wait for the test: advanceMs()
// moves the clock on and fires each timer that falls due, in the order they fall due, with the clock at
// its time, so a wait of a minute is tested without waiting. Timers armed by a firing timer fire in the
// same advance when they fall due within it.
#pragma once

#include "connection/ZVNConnectionClock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <memory>
#include <vector>

namespace zvtest {

class ConnectionClock
{
public:
    explicit ConnectionClock(const QDateTime& now) : state_(std::make_shared<State>())
    {
        state_->now = now;
        ZVNConnectionClock::install([state = state_] { return state->now; });
        ZVNConnectionClock::installTimerScheduler(
            [state = state_](const std::shared_ptr<ZVNConnectionClock::PendingTimer>& timer) {
                state->timers.push_back({state->now.addMSecs(timer->intervalMs()), state->sequence++, timer});
            });
    }
    ~ConnectionClock()
    {
        ZVNConnectionClock::install({});
        ZVNConnectionClock::installTimerScheduler({});
    }
    ConnectionClock(const ConnectionClock&) = delete;
    ConnectionClock& operator=(const ConnectionClock&) = delete;

    QDateTime now() const { return state_->now; }
    void set(const QDateTime& now) { state_->now = now; }
    void advanceDays(int days) { state_->now = state_->now.addDays(days); }

    // Moves the clock on by `milliseconds`, firing the timers due on the way; the events their work posted
    // are processed after each one (answers already in are delivered before the next timer).
    void advanceMs(qint64 milliseconds)
    {
        const QDateTime target = state_->now.addMSecs(milliseconds);
        for (;;) {
            const auto next = nextDue(target);
            if (next == state_->timers.end())
                break;
            const Armed armed = *next;
            state_->timers.erase(next);
            state_->now = armed.due;
            armed.timer->fire();
            QCoreApplication::processEvents();
        }
        state_->now = target;
    }

    // Timers armed and neither fired nor canceled.
    int activeTimers() const
    {
        int count = 0;
        for (const Armed& armed : state_->timers)
            count += armed.timer->isActive() ? 1 : 0;
        return count;
    }

private:
    struct Armed
    {
        QDateTime due;
        quint64 sequence = 0;
        std::shared_ptr<ZVNConnectionClock::PendingTimer> timer;
    };
    struct State
    {
        QDateTime now;
        quint64 sequence = 0;
        std::vector<Armed> timers;
    };

    std::vector<Armed>::iterator nextDue(const QDateTime& limit)
    {
        auto best = state_->timers.end();
        for (auto it = state_->timers.begin(); it != state_->timers.end(); ++it) {
            if (!it->timer->isActive() || it->due > limit)
                continue;
            if (best == state_->timers.end() || it->due < best->due ||
                (it->due == best->due && it->sequence < best->sequence))
                best = it;
        }
        return best;
    }

    std::shared_ptr<State> state_;
};

} // namespace zvtest
