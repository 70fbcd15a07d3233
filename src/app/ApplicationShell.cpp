#include "app/ApplicationShell.h"

#include "app/ZVNAppsPreferences.h"
#include "foundation/ApplicationInfo.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

namespace ApplicationShell {

void configure(QApplication& app)
{
    app.setApplicationName(ApplicationInfo::executableName());
    app.setApplicationDisplayName(ApplicationInfo::displayName());
    app.setApplicationVersion(ApplicationInfo::version());
    app.setOrganizationName(ApplicationInfo::displayName());
    // Loads the preferences and serves them to the helpers below the application from now on.
    ZVNAppsPreferences::sharedAppsPreferences();
}

std::unique_ptr<QMainWindow> createMainWindow()
{
    auto window = std::make_unique<QMainWindow>();
    window->setObjectName(QStringLiteral("mainWindow"));
    window->setWindowTitle(ApplicationInfo::displayName());
    window->resize(1100, 720);
    auto* placeholder = new QLabel(QStringLiteral("%1 %2").arg(ApplicationInfo::displayName(), ApplicationInfo::version()));
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setStyleSheet(QStringLiteral("color: #808080; font-size: 20pt;"));
    window->setCentralWidget(placeholder);
    return window;
}

}  // namespace ApplicationShell
