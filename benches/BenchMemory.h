// Memory figures the benchmarks report, read from /proc/self.
#pragma once

#include <QFile>
#include <QtGlobal>
#include <cstring>
#include <fstream>
#include <string>

namespace BenchMemory {

// A "Vm…:" line of /proc/self/status in kB, 0 when absent.
inline qint64 procStatusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stoll(line.substr(strlen(field)));
    return 0;
}

// Lets VmHWM measure from now on instead of from the process's start.
inline void resetPeakRss()
{
    QFile f("/proc/self/clear_refs");
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

} // namespace BenchMemory
