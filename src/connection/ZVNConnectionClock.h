// The current time as the connection framework reads it (request dates, file names, log stamps). Tests
// install a fixed or stepping clock; the application leaves the system clock in place.
#pragma once

#include <QDateTime>
#include <functional>

namespace ZVNConnectionClock {

QDateTime now();
// Replaces the clock; an empty function restores the system clock. Main thread, before connections run.
void install(std::function<QDateTime()> clock);

} // namespace ZVNConnectionClock
