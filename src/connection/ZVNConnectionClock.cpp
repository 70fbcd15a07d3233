#include "connection/ZVNConnectionClock.h"

namespace {

std::function<QDateTime()>& connectionClockFunction()
{
    static std::function<QDateTime()> clock;
    return clock;
}

} // namespace

namespace ZVNConnectionClock {

QDateTime now()
{
    const auto& clock = connectionClockFunction();
    return clock ? clock() : QDateTime::currentDateTime();
}

void install(std::function<QDateTime()> clock)
{
    connectionClockFunction() = std::move(clock);
}

} // namespace ZVNConnectionClock
