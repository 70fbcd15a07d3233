#include "binder/ZVNRecurrenceTimer.h"

#include "binder/ZVNRecurrenceManager.h"

#include <QTimer>

ZVNRecurrenceTimer::ZVNRecurrenceTimer(std::chrono::milliseconds interval)
    : timer_(std::make_unique<QTimer>())
{
    timer_->setInterval(interval);
    timer_->setSingleShot(false);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { fire(); });
}

ZVNRecurrenceTimer::~ZVNRecurrenceTimer() = default;

void ZVNRecurrenceTimer::scheduleForManager(const std::shared_ptr<ZVNRecurrenceManager>& manager)
{
    timer_->stop();
    manager_ = manager;
    if (!manager)
        return;
    timer_->start();
    fire();
}

void ZVNRecurrenceTimer::invalidate()
{
    timer_->stop();
    manager_.reset();
}

bool ZVNRecurrenceTimer::isActive() const
{
    return timer_->isActive();
}

std::chrono::milliseconds ZVNRecurrenceTimer::interval() const
{
    return timer_->intervalAsDuration();
}

void ZVNRecurrenceTimer::fire()
{
    if (const auto manager = manager_.lock())
        manager->checkRecurrencies();
    else
        timer_->stop();
}
