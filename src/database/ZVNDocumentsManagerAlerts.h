// What the documents manager's alerts say and which button confirms: the delete confirmation (or the
// refusal to delete the only binder), the failed rename, the database in use and a binder that could not be
// opened. The thin dialogs in zv_database_ui show these; the texts come from the alert table.
#pragma once

#include <QString>
#include <QStringList>

class ZVNError;

struct ZVNAlertContent
{
    QString messageText;
    QString informativeText;
    QStringList buttonTitles;  // the first is the default button
    int confirmingButton = -1; // the index of the button that goes ahead; -1: the alert only informs
    bool beep = false;
};

namespace ZVNDocumentsManagerAlerts {

// Deleting the binder shown: a confirmation ("48", or "71" when the package is at a custom location), or
// with a single binder the "318" refusal, which confirms nothing.
ZVNAlertContent deleteConfirmation(const QString& binderName, qsizetype binderCount, bool atDefaultLocation);
// A rename whose file could not be moved ("46").
ZVNAlertContent renameError();
// Somebody else uses a binder of the database: binders cannot be created, deleted or renamed ("72").
ZVNAlertContent lockedDatabase();
// A binder that could not be opened, with the reason; the binder shown before stays.
ZVNAlertContent openingFailed(const ZVNError& error);

} // namespace ZVNDocumentsManagerAlerts
