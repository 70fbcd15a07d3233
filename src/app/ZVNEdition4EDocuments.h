// The e-documents that binders of edition 4 kept inside their data, taken into the database's shared
// e-documents store once: at the first start that finds PDFs in the package's EDocuments folder while the
// preferences do not say it was done. The binders are read on a worker; the store takes the records in place
// (the tab and its badge follow at once, no new start of the program). Only a whole import sets the flag, so
// a failed one is tried again at the next start, and nothing is ever removed from the binders or the folder.
#pragma once

#include "connection/ZVNEDocumentsImport.h"

#include <QString>
#include <QStringList>
#include <functional>

class ZVNAppsPreferences;
class ZVNEDocumentsManager;

class ZVNEdition4EDocuments
{
public:
    // Not done yet by the preferences, and the package's EDocuments folder holds a visible item.
    static bool isDue(const ZVNAppsPreferences& preferences, const QString& packagePath);
    // Reads the binders into the store; a whole import sets the preferences' flag and saves them. `done` is
    // called on the main thread.
    static void run(ZVNEDocumentsManager& store, ZVNAppsPreferences& preferences,
                    const QStringList& binderPaths,
                    std::function<void(const ZVNEDocumentsImport::Edition4Outcome&)> done);
    // The user's text of a failed import: what was not read or not saved.
    static QString failureText(const ZVNEDocumentsImport::Edition4Outcome& outcome);
};
