#include "connection/ZVNConnectionClock.h"

#include <QTimer>
#include <algorithm>
#include <limits>

namespace {

std::function<QDateTime()>& connectionClockFunction()
{
    static std::function<QDateTime()> clock;
    return clock;
}

ZVNConnectionClock::TimerScheduler& connectionTimerScheduler()
{
    static ZVNConnectionClock::TimerScheduler scheduler;
    return scheduler;
}

} // namespace

namespace ZVNConnectionClock {

// Lets singleShot() attach the real timer.
struct PendingTimerAccess
{
    static void setRealTimer(PendingTimer& timer, QObject* real) { timer.realTimer_ = real; }
};

QDateTime now()
{
    const auto& clock = connectionClockFunction();
    return clock ? clock() : QDateTime::currentDateTime();
}

void install(std::function<QDateTime()> clock)
{
    connectionClockFunction() = std::move(clock);
}

PendingTimer::PendingTimer(qint64 intervalMs, QObject* context, std::function<void()> work)
    : intervalMs_(std::max<qint64>(0, intervalMs)), context_(context), work_(std::move(work))
{}

void PendingTimer::fire()
{
    if (!isActive())
        return;
    active_ = false;
    // The work may cancel or re-arm timers (this one's handle included): it runs from a copy.
    const std::function<void()> work = std::move(work_);
    work_ = nullptr;
    if (work)
        work();
}

void PendingTimer::cancel()
{
    active_ = false;
    work_ = nullptr;
    if (realTimer_)
        realTimer_->deleteLater();
    realTimer_.clear();
}

TimerHandle singleShot(qint64 intervalMs, QObject* context, std::function<void()> work)
{
    auto timer = std::make_shared<PendingTimer>(intervalMs, context, std::move(work));
    if (const TimerScheduler& scheduler = connectionTimerScheduler()) {
        scheduler(timer);
        return TimerHandle(timer);
    }
    // The QTimer belongs to the context, so it goes with it; cancel() deletes it, and with it the
    // pending work.
    auto* real = new QTimer(context);
    real->setSingleShot(true);
    real->setTimerType(Qt::PreciseTimer);
    QObject::connect(real, &QTimer::timeout, real, [timer, real] {
        real->deleteLater();
        timer->fire();
    });
    PendingTimerAccess::setRealTimer(*timer, real);
    real->start(static_cast<int>(std::min<qint64>(timer->intervalMs(), std::numeric_limits<int>::max())));
    return TimerHandle(timer);
}

void installTimerScheduler(TimerScheduler scheduler)
{
    connectionTimerScheduler() = std::move(scheduler);
}

} // namespace ZVNConnectionClock
