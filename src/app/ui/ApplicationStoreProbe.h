// Test-only probe of the stores a user changes, for the tests that start the real executable: it makes one
// change the way the user's command makes it (the windows' and stores' own operations, never a file written
// by hand), and it writes what the stores hold into a small JSON report. Reached only through
// ZOLVAN_TEST_ACTIONS ("change=<kind>", "input=<file>", "report=<file>"); inert without it. Main thread.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class ZVNAppController;
class ZVNAppWindows;

namespace ApplicationStoreProbe {

// The kinds of change, each the name of its key in the report.
QStringList kinds();

// Makes the change of `kind` in the binder shown (`input`: the file the change reads, for statements,
// e-documents and bills); `done` runs once it is made, or failed (with the reason), on the main thread.
// What the application saves on its own after the change is left to it.
void makeChange(const QString& kind, const QString& input, ZVNAppController& controller,
                ZVNAppWindows& windows, std::function<void(bool made, const QString& reason)> done);

// Writes {"binder": name, "<kind>": [texts], ...} for every kind to `path`; false when it cannot be written.
bool writeReport(const QString& path, ZVNAppController& controller);

} // namespace ApplicationStoreProbe
