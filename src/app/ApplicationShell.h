// Start-up of the application object and the main window: the window is the main window controller's,
// made once through createMainWindow and given each binder shown.
#pragma once

#include <QString>
#include <memory>

class QApplication;
class QCoreApplication;
class ZVNAppsPreferences;
class QMainWindow;
class ZVNDocument;

namespace ApplicationShell {

// What main() does before the application object exists, so that a start without a display or without a
// runtime folder ends with our own message or goes quietly instead of aborting inside the toolkit, and so
// that a file-size limit fails a write instead of killing the process.
// Returns false (after printing why on stderr) when the application cannot start; arguments as main's.
bool prepareStart(int argc, char** argv);

// The platform the toolkit will use needs a display that the environment does not name. `platform` is
// the one asked for (the -platform argument or QT_QPA_PLATFORM), empty for the default.
bool displayMissing(const QString& platform, const QString& x11Display, const QString& waylandDisplay);

// A runtime folder only this user may enter, for a start where XDG_RUNTIME_DIR is not set: the session's
// own folder below `sessionFolders` ("/run/user") when it is there, else "runtime-<uid>" below `base` (made
// with mode 0700 when missing, its mode mended when it is ours). A path that is a link, or someone else's,
// is never used: a fresh private folder below `base` is made instead. A null text when nothing can be made.
QString privateRuntimeFolder(const QString& sessionFolders, const QString& base);

// Names the application (display name, version, organisation) so settings and folders are found, and
// takes the interface language chosen in the preferences for the run.
void configure(QApplication& app);

// The interface language stored in the preferences becomes the run's (ZOLVAN_LANGUAGE still overrides
// it; none stored: the desktop's); the toolkit's own texts (standard buttons) follow where their
// translations are installed (with an application object). Returns the language in effect.
QString applyInterfaceLanguage(const ZVNAppsPreferences& preferences, QCoreApplication* app = nullptr);

// The main window, not yet shown: the one factory every start-up road makes its main window with.
std::unique_ptr<QMainWindow> createMainWindow();
// The main window shows the binder (file name without extension): its document's payments and title; with
// no document (none open) the window is emptied and titled with the name.
void showBinderInMainWindow(QMainWindow& window, const QString& binderName, ZVNDocument* document);

// Runs the application: class load, the controller with its windows, the start-up roads for the files
// handed on the command line, the event loop, and the clean quit. Returns the exit code.
int run(QApplication& app, const QStringList& files);

// Actions a test of the real executable asks for through ZOLVAN_TEST_ACTIONS (comma-separated), each
// harmless: "first-binder=<name>" answers the first-binder window with that name, "add-payments=<n>" adds
// n empty QR payments to the binder once it is open (with their crash backup written), "edit-records=<n>"
// makes a new group in the beneficiaries manager with n beneficiaries dropped into it, a monthly recurrence
// on the first, and a new own account in the own-accounts editor (the crash backup that follows written),
// "wait-bills" waits (a minute at most) until every PDF bill handed over, printed into the inbox or claimed
// from it is read, "quit" quits once the binder is open (and the bills read). When any is set, "records
// beneficiaries=<n> groups=<n> recurring=<n> accounts=<n> listed=<n>" and then "ready binder=<name>
// recovered=<0|1> payments=<count>" are printed on standard output when the binder is open (and the bills
// read), and "locked binder=<name>" when the binder to show at launch is held by somebody else. For the tests
// of the stores (ApplicationStoreProbe): "change=<kind>" makes that change once the binder is open (reading
// "input=<file>" where it needs one) and prints "changed <kind> made=<0|1>" once what the application saves
// on its own is written, then "ready"; "report=<file>" writes what the stores hold there before "ready" (with
// a change: "<file>.before" before it and "<file>" after it).
struct TestActions
{
    QString firstBinderName;
    int paymentsToAdd = 0;
    int recordsToAdd = 0;
    bool waitForBills = false;
    bool quitWhenReady = false;
    QString storeChange;
    QString storeInput;
    QString storeReport;
    bool any() const
    {
        return !firstBinderName.isEmpty() || paymentsToAdd > 0 || recordsToAdd > 0 || waitForBills ||
               quitWhenReady || !storeChange.isEmpty() || !storeReport.isEmpty();
    }
};
TestActions parseTestActions(const QString& text);

} // namespace ApplicationShell
