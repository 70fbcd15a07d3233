// Runs a test's body in another time zone (the TZ variable) and puts the process's zone back afterwards.
#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <time.h>

namespace zvtest {

class TimeZoneScope
{
public:
    explicit TimeZoneScope(const QByteArray& zone)
        : hadZone_(qEnvironmentVariableIsSet("TZ")), previous_(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~TimeZoneScope()
    {
        if (hadZone_)
            qputenv("TZ", previous_);
        else
            qunsetenv("TZ");
        tzset();
    }
    TimeZoneScope(const TimeZoneScope&) = delete;
    TimeZoneScope& operator=(const TimeZoneScope&) = delete;

private:
    bool hadZone_;
    QByteArray previous_;
};

} // namespace zvtest
