// What the PDF bill import queue asks of the application around the binder: whether a bill may be taken
// now, the main window's tab, busy panel, alerts and sort, and making the current payments survive a crash
// before a printed bill leaves the inbox. The application installs it; until then (tests of the lower
// folders) a quiet host takes every bill, shows nothing and keeps nothing beyond memory. Main thread.
#pragma once

#include <QString>

class ZVNPdfImportHost
{
public:
    virtual ~ZVNPdfImportHost() = default;
    // A binder is being opened, or the field being edited holds a value that is not valid: bills wait.
    virtual bool refusesBillsNow() { return false; }
    // The locked protected binder's empty tab shows: bills are passed over silently.
    virtual bool showsLockedBinder() { return false; }
    // The main window shows the current payments (switching from another tab).
    virtual void selectCurrentPayments() {}
    // The busy panel counting the bills still to read; 0 closes it.
    virtual void showBusySheet(int /*count*/) {}
    virtual void showAlert(const QString& /*title*/, const QString& /*message*/) {}
    virtual void beep() {}
    // The payments list sorted by serial, newest first.
    virtual void sortNewestFirst() {}
    // The current payments and the bills index are on disk (the crash backup written); true when they are.
    virtual bool persistCurrentPayments() { return false; }

    static ZVNPdfImportHost& current();
    // Not owned; null takes it out again.
    static void install(ZVNPdfImportHost* host);
};
