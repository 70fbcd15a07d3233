// The main thread's longest pause while it waits for work elsewhere: the longest gap between two turns of
// its event loop, measured by a timer that fires at every turn.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

class BenchMainThreadPauses
{
public:
    BenchMainThreadPauses()
    {
        ticker_.setInterval(0);
        QObject::connect(&ticker_, &QTimer::timeout, [this] { turn(); });
    }

    void start()
    {
        longest_ = 0;
        sinceTurn_.start();
        ticker_.start();
    }

    // The longest pause since start(), in milliseconds, the last one up to now included.
    double stop()
    {
        ticker_.stop();
        turn();
        return longest_;
    }

private:
    void turn()
    {
        longest_ = std::max(longest_, double(sinceTurn_.nsecsElapsed()) / 1e6);
        sinceTurn_.restart();
    }

    QTimer ticker_;
    QElapsedTimer sinceTurn_;
    double longest_ = 0;
};
