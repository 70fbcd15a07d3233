// The repeating check of the open binder's recurring orders: every six hours on the main thread's event
// loop, and once right when a binder's manager is scheduled. Scheduling another binder's manager replaces
// the previous one; a manager that is gone is not checked. Owned by whoever opens binders; main thread only.
#pragma once

#include <chrono>
#include <memory>

class QTimer;
class ZVNRecurrenceManager;

class ZVNRecurrenceTimer
{
public:
    static constexpr std::chrono::seconds defaultInterval{21600};

    explicit ZVNRecurrenceTimer(std::chrono::milliseconds interval = defaultInterval);
    ~ZVNRecurrenceTimer();
    ZVNRecurrenceTimer(const ZVNRecurrenceTimer&) = delete;
    ZVNRecurrenceTimer& operator=(const ZVNRecurrenceTimer&) = delete;

    // Checks the manager now and then at every interval.
    void scheduleForManager(const std::shared_ptr<ZVNRecurrenceManager>& manager);
    // Stops the checks (the binder is closed).
    void invalidate();
    bool isActive() const;
    std::chrono::milliseconds interval() const;

private:
    void fire();

    std::unique_ptr<QTimer> timer_;
    std::weak_ptr<ZVNRecurrenceManager> manager_;
};
