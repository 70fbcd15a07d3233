// The current time as the connection framework reads it (request dates, file names, log stamps), and the
// one-shot timers of connections (a watchdog that polls a bank while the user confirms a login). Tests
// install a fixed or stepping clock and a timer scheduler that fires the timers as the test advances its
// clock; the application leaves the system clock and real timers in place.
#pragma once

#include <QDateTime>
#include <QPointer>
#include <functional>
#include <memory>

namespace ZVNConnectionClock {

QDateTime now();
// Replaces the clock; an empty function restores the system clock. Main thread, before connections run.
void install(std::function<QDateTime()> clock);

// One timer armed by singleShot(): it runs its work once, on the main thread, unless it was canceled or
// its context object is gone by then.
class PendingTimer
{
public:
    PendingTimer(qint64 intervalMs, QObject* context, std::function<void()> work);
    qint64 intervalMs() const { return intervalMs_; }
    bool isActive() const { return active_ && !context_.isNull(); }
    // Runs the work when still active; a timer runs at most once.
    void fire();
    void cancel();

private:
    friend struct PendingTimerAccess;
    qint64 intervalMs_ = 0;
    QPointer<QObject> context_;
    std::function<void()> work_;
    QPointer<QObject> realTimer_; // the QTimer that fires it in the application
    bool active_ = true;
};

// A cancellable handle of a timer; an empty handle is inactive. Dropping the handle leaves the timer armed.
class TimerHandle
{
public:
    TimerHandle() = default;
    explicit TimerHandle(std::shared_ptr<PendingTimer> timer) : timer_(std::move(timer)) {}
    bool isActive() const { return timer_ && timer_->isActive(); }
    // Stops the timer (nothing when it already ran) and empties the handle.
    void cancel()
    {
        if (timer_)
            timer_->cancel();
        timer_.reset();
    }

private:
    std::shared_ptr<PendingTimer> timer_;
};

// Arms a one-shot timer of `intervalMs` milliseconds of the connection clock that runs `work` with
// `context` alive. Main thread.
TimerHandle singleShot(qint64 intervalMs, QObject* context, std::function<void()> work);

// Where armed timers go: by default a real QTimer each; a test's scheduler keeps them and fires them as it
// advances its clock. An empty scheduler restores real timers (timers already armed stay where they are).
using TimerScheduler = std::function<void(const std::shared_ptr<PendingTimer>& timer)>;
void installTimerScheduler(TimerScheduler scheduler);

} // namespace ZVNConnectionClock
