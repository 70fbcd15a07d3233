// The main of a benchmark that shows windows: off-screen, with the binder window host the application
// installs, then started as every benchmark is.
#pragma once

#include "BenchMain.h"
#include "binder/ui/ZVNBinderWindowHost.h"

#include <QApplication>

inline int runWindowBenchmarks(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ZVNBinderWindowHost host;
    ZVNDocumentHost::install(&host);
    const int result = runBenchmarksAsTheApplicationStarts(argc, argv);
    ZVNDocumentHost::install(nullptr);
    return result;
}
