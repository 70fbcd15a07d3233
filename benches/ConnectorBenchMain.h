// The main of a connector's benchmark: a database root of its own, the application's account rules (an
// own account is known by them), then the benchmarks as the application starts; the binders they opened
// are closed before the rules go.
#pragma once

#include "BenchMain.h"
#include "database/ZVNDocumentsManager.h"
#include "foundation/AccountRulesProvider.h"
#include "model/ZVNAppAccountRules.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

inline int runConnectorBenchmarks(int argc, char** argv)
{
    QTemporaryDir root;
    qputenv("ZOLVAN_ROOT", QFile::encodeName(root.path()));
    QCoreApplication app(argc, argv);
    ZVNAppAccountRules rules;
    AccountRulesProvider::install(&rules);
    const int result = runBenchmarksAsTheApplicationStarts(argc, argv);
    ZVNDocumentsManager::sharedDocumentsManager().closeAllDocuments();
    AccountRulesProvider::install(nullptr);
    return result;
}
