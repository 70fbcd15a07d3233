#include "app/ApplicationShell.h"

#include "foundation/ApplicationInfo.h"

#include <QApplication>
#include <QMainWindow>

namespace ApplicationShell {

void configure(QApplication& app)
{
    app.setApplicationName(ApplicationInfo::executableName());
    app.setApplicationDisplayName(ApplicationInfo::displayName());
    app.setApplicationVersion(ApplicationInfo::version());
    app.setOrganizationName(ApplicationInfo::displayName());
}

std::unique_ptr<QMainWindow> createMainWindow()
{
    auto window = std::make_unique<QMainWindow>();
    window->setObjectName(QStringLiteral("mainWindow"));
    window->setWindowTitle(ApplicationInfo::displayName());
    window->resize(1100, 720);
    return window;
}

}  // namespace ApplicationShell
