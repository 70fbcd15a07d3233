/*
 * Builds the alerts as plain data: each function fills a fresh ZVNAlertContent from localized
 * strings and returns it, showing nothing and keeping no state, so the caller must display it and
 * act on the button chosen.
 */
#include "database/ZVNDocumentsManagerAlerts.h"

#include "foundation/Localization.h"
#include "foundation/ZVNError.h"

namespace {

// Joins an alert's number and a part letter into one table key: "48" and 'a' look up "48a".
QString documentsAlertText(const QString& prefix, char letter)
{
    return localizedAlertString(prefix + QLatin1Char(letter));
}

} // namespace

namespace ZVNDocumentsManagerAlerts {

ZVNAlertContent deleteConfirmation(const QString& binderName, qsizetype binderCount, bool atDefaultLocation)
{
    ZVNAlertContent alert;
    // A count of 0 lands here too, and atDefaultLocation is then ignored.
    if (binderCount < 2) {
        const QString key = QStringLiteral("318");
        alert.messageText = documentsAlertText(key, 'a');
        alert.informativeText = documentsAlertText(key, 'b').arg(binderName);
        alert.buttonTitles = {documentsAlertText(key, 'c')};
        alert.beep = true;
        return alert;
    }
    const QString key = atDefaultLocation ? QStringLiteral("48") : QStringLiteral("71");
    alert.messageText = documentsAlertText(key, 'a');
    // The name replaces the %1 of the localized text; without that placeholder it would not
    // appear.
    alert.informativeText = documentsAlertText(key, 'b').arg(binderName);
    alert.buttonTitles = {documentsAlertText(key, 'd'), documentsAlertText(key, 'c')};
    // Index 1 is the "c" title, so reordering buttonTitles means changing this too.
    alert.confirmingButton = 1;
    return alert;
}

ZVNAlertContent renameError()
{
    ZVNAlertContent alert;
    alert.messageText = localizedAlertString(QStringLiteral("46a"));
    alert.informativeText = localizedAlertString(QStringLiteral("46b"));
    // "72c" also labels the button of lockedDatabase and openingFailed.
    alert.buttonTitles = {localizedAlertString(QStringLiteral("72c"))};
    return alert;
}

ZVNAlertContent lockedDatabase()
{
    ZVNAlertContent alert;
    alert.messageText = localizedAlertString(QStringLiteral("72a"));
    alert.informativeText = localizedAlertString(QStringLiteral("72b"));
    alert.buttonTitles = {localizedAlertString(QStringLiteral("72c"))};
    return alert;
}

ZVNAlertContent openingFailed(const ZVNError& error)
{
    ZVNAlertContent alert;
    alert.messageText = localizedAlertString(QStringLiteral("binderNotOpenedA"));
    alert.informativeText = error.localizedDescription();
    alert.buttonTitles = {localizedAlertString(QStringLiteral("72c"))};
    return alert;
}

} // namespace ZVNDocumentsManagerAlerts
