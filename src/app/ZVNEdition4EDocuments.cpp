#include "app/ZVNEdition4EDocuments.h"

#include "foundation/DataTreePaths.h"
#include "foundation/Localization.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QDir>
#include <QDirIterator>

bool ZVNEdition4EDocuments::isDue(const ZVNAppsPreferences& preferences, const QString& packagePath)
{
    if (preferences.eDocumentsOfEdition4Imported() || packagePath.isEmpty())
        return false;
    // Listed, never created: a package without the folder has nothing of edition 4 to take in.
    const QString folder = QDir(packagePath).filePath(eDocumentsFolderName());
    QDirIterator items(folder, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (items.hasNext()) {
        items.next();
        if (items.fileInfo().isFile())
            return true;
    }
    return false;
}

void ZVNEdition4EDocuments::run(ZVNEDocumentsManager& store, ZVNAppsPreferences& preferences,
                                const QStringList& binderPaths,
                                std::function<void(const ZVNEDocumentsImport::Edition4Outcome&)> done)
{
    ZVNAppsPreferences* settings = &preferences;
    ZVNEDocumentsImport::importZV4EDocumentsInThread(
        store, binderPaths,
        [settings, done = std::move(done)](const ZVNEDocumentsImport::Edition4Outcome& outcome) {
            if (outcome.whole()) {
                settings->setEDocumentsOfEdition4Imported(true);
                // Not written: the import runs again at the next start and finds every record known.
                settings->savePreferencesToDisk();
            }
            if (done)
                done(outcome);
        });
}

QString ZVNEdition4EDocuments::failureText(const ZVNEDocumentsImport::Edition4Outcome& outcome)
{
    QStringList reasons = outcome.unreadBinders;
    if (!outcome.saveError.isEmpty())
        reasons << outcome.saveError;
    return localizedMiscString(QStringLiteral("eDocumentsOfEdition4NotImported")).arg(reasons.join(QLatin1Char('\n')));
}
