// Start-up of the application object and the first window. The real main window comes with the
// main-window work; until then a plain window titled with the application's name stands in.
#pragma once

#include <QString>
#include <memory>

class QApplication;
class QMainWindow;

namespace ApplicationShell {

// Names the application (display name, version, organisation) so settings and folders are found.
void configure(QApplication& app);

// The main window, not yet shown.
std::unique_ptr<QMainWindow> createMainWindow();

}  // namespace ApplicationShell
