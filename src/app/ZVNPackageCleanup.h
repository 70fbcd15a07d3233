// The clean-up at class load: files that another system's file manager leaves in folders it shows
// (".DS_Store", the "._" companions of copied files) are removed from the database package before anything
// reads it. Only a folder that is verifiably a database package is walked, and only those known names go:
// the path comes from the preferences file, which another program or a mistake may have pointed anywhere.
#pragma once

#include <QString>
#include <QStringList>

namespace ZVNPackageCleanup {

// A real folder (not a link) named "*.ZVdc" holding at least one of the files a package is made with.
bool isVerifiedPackage(const QString& path);
// A file name the clean-up removes.
bool isKnownJunkName(const QString& name);
// The junk files inside a verified package, links neither followed nor entered; empty otherwise.
QStringList junkFilesInPackage(const QString& path);
// Removes them; answers how many went. Failures are written to the console only.
int removeJunkFromPackage(const QString& path);
// The package the preferences file names (its custom location, else the default one); a null text when
// there is no preferences file or it cannot be read.
QString packagePathFromPreferencesFile(const QString& preferencesFile);

} // namespace ZVNPackageCleanup
