// What a binder document asks of the application around it, which lives higher up: the wait panel, alerts,
// the count of running saves that keeps the application from quitting, the shared stores saved beside a
// binder, the main window's remembered settings and the last date the user typed. The application installs
// its host at start-up (the windows' part comes from zv_binder_ui); until then, and in tests that install
// nothing, the default host shows nothing, saves nothing beside the binder and answers "not quitting".
// Main thread only.
#pragma once

#include <QDateTime>
#include <QString>

class ZVNDocument;

class ZVNDocumentHost
{
public:
    virtual ~ZVNDocumentHost() = default;

    // The wait panel around long work (a save); calls come in pairs.
    virtual void startWaitPanelWithMessage(const QString& message) { Q_UNUSED(message); }
    virtual void closeWaitPanel() {}
    // While the count is above zero the application refuses to quit.
    virtual void incrementDocumentsAreSavingCount() {}
    virtual void decrementDocumentsAreSavingCount() {}

    // An alert with a title and a message, shown as a sheet on the main window with its default button.
    virtual void showAlert(const QString& title, const QString& message)
    {
        Q_UNUSED(title);
        Q_UNUSED(message);
    }
    // The current payments list's alert about payment kinds no longer offered.
    virtual void raiseDeprecatedPaymentTypeAlertSheet() {}
    // The main window shows the tab of the current payments.
    virtual void selectCurrentPayments() {}

    // Closing: whether the application quits without saving, whether the database is being restored.
    virtual bool shouldSkipSaving() const { return false; }
    virtual bool databaseIsBeingRestored() const { return false; }
    // The main window remembers this binder's window settings.
    virtual void rememberSettingsForDocument(const ZVNDocument& document) { Q_UNUSED(document); }
    // The stores all binders share (statement entries, then e-documents) save themselves. On the main
    // thread, which owns them (also when closing while switching binders).
    virtual void saveSharedStores() {}

    // The last date the user typed into a payment; invalid when none.
    virtual QDateTime lastDateUsed() const { return QDateTime(); }

    // The installed host, or the default one.
    static ZVNDocumentHost& current();
    // Installs the host (not owned; it must outlive its use). Null restores the default.
    static void install(ZVNDocumentHost* host);
};
