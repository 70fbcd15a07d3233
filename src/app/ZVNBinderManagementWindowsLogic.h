// What the binder windows decide, apart from their widgets: the binders a user may pick (those nobody else
// holds), the first-binder window's and the rename sheet's checks, the new-binder sheet's choice, and the
// database-not-found window's ways out (another package taken in under the package name, or the settings
// reset). The windows in ui/ show this and call it; everything here runs on the main thread.
#pragma once

#include <QString>
#include <QStringList>

namespace ZVNBinderManagementWindows {

// The binders of the menu that no other person holds, sorted as the menu sorts them.
QStringList editableDocumentsNamesForMenu();

// The first-binder window takes any name that is not empty and not blanks only.
bool isAcceptedFirstBinderName(const QString& typed);
// A name holding "/" or "\": no binder's file name can keep them, so every window that asks for a
// binder's name refuses such a name where it is typed ("binderNameSeparatorHint"), rather than the binder
// being made under another name than the one typed.
bool hasPathSeparator(const QString& typed);

enum class RenameOutcome {
    Unchanged,         // the binder's own name (with or without extension): nothing to do
    EmptyName,         // "319a"/"319b"
    NameWithSeparator, // "binderNameSeparatorHint"
    NameTaken,         // "45a"/"45b": a binder or hidden binder has the name
    Rename,
};
// `oldFileName` with its extension; `allNames` the binder and hidden binder names without extension.
// `novelName` receives the name without extension.
RenameOutcome renameOutcome(const QString& typed, const QString& oldFileName, const QStringList& allNames,
                            QString* novelName = nullptr);
// The rename sheet's message ("messageRenameDocument" with the binder's name).
QString renameMessageForFileName(const QString& fileName);

// The new-binder sheet's answer: the typed name and the binder whose beneficiaries, groups and own
// accounts the new one takes (null when the box is off).
struct NewBinderChoice
{
    QString chosenName;
    QString chosenImport;
};
NewBinderChoice newBinderChoice(const QString& typed, bool importChecked, const QString& selectedTitle);

// Database-not-found window: the message for the path, and the choices by radio tag.
QString databaseNotFoundMessage(const QString& path);
enum class NotFoundAction { Quit, SelectOtherDatabase, ResetSettings };
NotFoundAction notFoundActionForTag(int tag);
// The chosen package under the package name in its folder: as it is when it has that name, else copied
// beside it (an item already there goes to the Trash first). The copy is made under a temporary name and
// renamed when complete, so a failed copy leaves no half package. False (and the reason) on failure.
bool renameToLegitDatabaseNameGetNewPath(const QString& chosenPath, QString* newPath,
                                         QString* error = nullptr);
// The custom location stored and saved (a null path clears it).
bool storePreferencesForCustomLocation(const QString& path);

} // namespace ZVNBinderManagementWindows
