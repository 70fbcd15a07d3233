// The running application's name, version and interface language as the rest of the program writes them
// (error-log stamps, update checks, connector parameters, help pages), and the host-and-user key.
#pragma once

#include <QString>
#include <QVariant>

// The executable's name; "Zolvan" when the build gives none.
QString applicationName();
// The version; "Unknown" when the build gives none.
QString applicationVersion();
// "<name> <version>": the stamp of every error-log entry.
QString applicationNameAndVersion();
// The name of the full update image for this version: "Zolvan" + the version's digits + "P.dmg".
QString updateDiskImageName();
// The word under "language" in "LocalizedAccessStrings" ("german", "french", ...); "" when there is none.
QString interfaceLanguageName();
// "fr", "de", "it" or "en" for the interface language word; "de" for anything else.
QString languageCode();
// Splits "4.2.1b3" into "4", "2", "1" and "b3"; every missing part is "0". Any pointer may be null.
void splitVersionString(const QString& version, QString* major, QString* minor, QString* patch,
                        QString* beta);
// The login name of the user running the program, and the machine's host name.
QString loginUserName();
QString hostName();
// "<host name>-<login name>": the per-user key of the current binder in the database's list of binders.
QString hostAndUserName();
// A hook for diagnostics that keeps nothing: no object handed to it reaches a file or a log.
void debugLogObject(const QVariant& object);
