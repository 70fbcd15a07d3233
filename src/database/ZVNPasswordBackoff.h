// How long the password prompt refuses the next try after wrong passwords: after each wrong password of a
// user of a binder the next try waits, 1 s after the first, doubling up to 30 s; a right password clears it.
// Counted per binder and user for the run of the program. The clock is injected so that the waits can be
// checked without waiting. Main thread only.
#pragma once

#include <QHash>
#include <QString>
#include <functional>

class ZVNPasswordBackoff
{
public:
    // Milliseconds of a monotonic clock; the default is the process's steady clock.
    using Clock = std::function<qint64()>;
    explicit ZVNPasswordBackoff(Clock clock = {});

    static constexpr qint64 firstDelayMs = 1000;
    static constexpr qint64 longestDelayMs = 30000;

    // Milliseconds until the binder's user may try again; 0 when he may now.
    qint64 remainingMs(const QString& binder, const QString& user) const;
    // A wrong password: the next try waits longer.
    void recordFailure(const QString& binder, const QString& user);
    // A right password: no more waiting for him.
    void recordSuccess(const QString& binder, const QString& user);
    // The wait after `failures` wrong passwords in a row.
    static qint64 delayAfterFailures(int failures);

private:
    struct State
    {
        int failures = 0;
        qint64 refusedUntil = 0;
    };
    static QString key(const QString& binder, const QString& user);

    Clock clock_;
    QHash<QString, State> states_;
};
