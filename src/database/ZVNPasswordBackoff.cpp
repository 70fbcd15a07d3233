#include "database/ZVNPasswordBackoff.h"

#include <QElapsedTimer>
#include <algorithm>

ZVNPasswordBackoff::ZVNPasswordBackoff(Clock clock) : clock_(std::move(clock))
{
    if (!clock_) {
        clock_ = [] {
            // QElapsedTimer's monotonic clock, read through one started timer for the process.
            static QElapsedTimer started = [] {
                QElapsedTimer timer;
                timer.start();
                return timer;
            }();
            return started.elapsed();
        };
    }
}

QString ZVNPasswordBackoff::key(const QString& binder, const QString& user)
{
    // Binder names are single file-name components without line feeds: the pair cannot be mistaken.
    return binder + QLatin1Char('\n') + user;
}

qint64 ZVNPasswordBackoff::delayAfterFailures(int failures)
{
    if (failures <= 0)
        return 0;
    qint64 delay = firstDelayMs;
    for (int i = 1; i < failures && delay < longestDelayMs; ++i)
        delay *= 2;
    return std::min(delay, longestDelayMs);
}

qint64 ZVNPasswordBackoff::remainingMs(const QString& binder, const QString& user) const
{
    const auto found = states_.constFind(key(binder, user));
    if (found == states_.constEnd())
        return 0;
    return std::max<qint64>(0, found->refusedUntil - clock_());
}

void ZVNPasswordBackoff::recordFailure(const QString& binder, const QString& user)
{
    State& state = states_[key(binder, user)];
    state.failures = std::min(state.failures + 1, 64);
    state.refusedUntil = clock_() + delayAfterFailures(state.failures);
}

void ZVNPasswordBackoff::recordSuccess(const QString& binder, const QString& user)
{
    states_.remove(key(binder, user));
}
