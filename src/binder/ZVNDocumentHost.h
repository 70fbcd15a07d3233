// What a binder document asks of the application around it, which lives higher up: the wait panel, alerts,
// the count of running saves that keeps the application from quitting, the shared stores saved beside a
// binder and the main window's tab and remembered settings. Every answer is the application's to give: it
// installs its host at start-up. Until then (tests of the lower folders that install nothing) current()
// is a host that shows nothing, saves nothing beside the binder and answers "not quitting".
// (The last date typed into a payment is the preferences': AppPreferencesProvider::lastDateUsed.)
// Main thread.
#pragma once

#include <QString>

class ZVNDocument;

class ZVNDocumentHost
{
public:
    virtual ~ZVNDocumentHost() = default;

    // The wait panel around long work (a save); calls come in pairs.
    virtual void startWaitPanelWithMessage(const QString& message) = 0;
    virtual void closeWaitPanel() = 0;
    // While the count is above zero the application refuses to quit.
    virtual void incrementDocumentsAreSavingCount() = 0;
    virtual void decrementDocumentsAreSavingCount() = 0;

    // An alert with a title and a message, shown as a sheet on the main window with its default button.
    virtual void showAlert(const QString& title, const QString& message) = 0;
    // The current payments list's alert about payment kinds no longer offered.
    virtual void raiseDeprecatedPaymentTypeAlertSheet() = 0;
    // The main window shows the tab of the current payments.
    virtual void selectCurrentPayments() = 0;

    // Closing: whether the application quits without saving, whether the database is being restored.
    virtual bool shouldSkipSaving() const = 0;
    virtual bool databaseIsBeingRestored() const = 0;
    // The main window remembers this binder's window settings.
    virtual void rememberSettingsForDocument(const ZVNDocument& document) = 0;
    // The stores all binders share (statement entries, then e-documents) save themselves. On the main
    // thread, which owns them (also when closing while switching binders).
    virtual void saveSharedStores() = 0;

    // The installed host, or the quiet one while none is installed.
    static ZVNDocumentHost& current();
    // Installs the host (not owned; it must outlive its use). Null takes it out again.
    static void install(ZVNDocumentHost* host);
};
