#include "app/ApplicationShell.h"

#include "app/ZVNAppController.h"
#include "app/ui/ZVNConnectionServices.h"
#include "app/ui/ZVNDatabaseCommands.h"
#include "app/ui/ZVNImportZV4PanelController.h" // the commands' inline accessors need the complete class
#include "app/ui/ZVNPdfImportCommands.h"
#include "app/ui/ZVNImportSheetCommands.h"
#include "app/ui/ZVNAccountingExportCommands.h"
#include "app/ui/ZVNPreferencesWindow.h"
#include "foundation/ApplicationInfo.h"
#include "foundation/DateHelpers.h"
#include "foundation/Localization.h"
#include "interface/WindowCloseKey.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "paymentfiles/ZVNPain001.h"
#include "platform/MemoryReuse.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMainWindow>
#include <QTranslator>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder (not a link) of this user that no one else may enter; with `mend`, a folder of this user
// with other permissions is closed to the others first.
bool isPrivateFolder(const QByteArray& path, bool mend)
{
    struct stat status = {};
    if (::lstat(path.constData(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::getuid())
        return false;
    return (status.st_mode & 07777) == 0700 || (mend && ::chmod(path.constData(), 0700) == 0);
}

// The platform named by "-platform <name>" among the arguments, else by the environment.
QString askedPlatform(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return QString::fromLocal8Bit(argv[i + 1]);
    }
    return qEnvironmentVariable("QT_QPA_PLATFORM");
}

} // namespace

namespace ApplicationShell {

bool displayMissing(const QString& platform, const QString& x11Display, const QString& waylandDisplay)
{
    // The toolkit tries each platform of a "wayland;xcb" list in turn; one that can start is enough.
    const QStringList choices = platform.split(QLatin1Char(';'));
    for (const QString& choice : choices) {
        const QString name = choice.section(QLatin1Char(':'), 0, 0).trimmed().toLower();
        bool canStart = true; // offscreen, vnc, framebuffers: no display needed
        if (name.isEmpty())
            canStart = !x11Display.isEmpty() || !waylandDisplay.isEmpty();
        else if (name == QLatin1String("xcb"))
            canStart = !x11Display.isEmpty();
        else if (name.startsWith(QLatin1String("wayland")))
            canStart = !waylandDisplay.isEmpty();
        if (canStart)
            return false;
    }
    return true;
}

QString privateRuntimeFolder(const QString& sessionFolders, const QString& base)
{
    const QString uid = QString::number(::getuid());
    const QByteArray session = QFile::encodeName(sessionFolders + QLatin1Char('/') + uid);
    if (isPrivateFolder(session, false))
        return QFile::decodeName(session);
    const QByteArray own = QFile::encodeName(base + QStringLiteral("/runtime-") + uid);
    if ((::mkdir(own.constData(), 0700) == 0 || errno == EEXIST) && isPrivateFolder(own, true))
        return QFile::decodeName(own);
    // The usual name is taken by something that is not ours to use.
    QByteArray fresh = QFile::encodeName(base + QStringLiteral("/runtime-%1-XXXXXX").arg(uid));
    return ::mkdtemp(fresh.data()) ? QFile::decodeName(fresh) : QString();
}

bool prepareStart(int argc, char** argv)
{
    // A write past a file-size limit (ulimit -f) would end the process by its signal in the middle of a
    // save; ignored, the write fails with EFBIG and the save reports it as it does a full disk.
    ::signal(SIGXFSZ, SIG_IGN);
    keepFreedMemoryForReuse();
    readLocalTimeZoneOnce();
    if (displayMissing(askedPlatform(argc, argv), qEnvironmentVariable("DISPLAY"),
                       qEnvironmentVariable("WAYLAND_DISPLAY"))) {
        const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
        std::fprintf(stderr,
                     "No display found: %s needs a desktop session.\n"
                     "Start it from a terminal of the desktop, or inside a virtual display with:\n"
                     "  xvfb-run -a %s\n",
                     qPrintable(ApplicationInfo::displayName()),
                     qPrintable(executable.isEmpty() ? QString::fromLocal8Bit(argv[0]) : executable));
        return false;
    }
    // Without a runtime folder the toolkit warns and makes one of its own; sessions started by su or
    // from a service manager often have none.
    if (qEnvironmentVariable("XDG_RUNTIME_DIR").isEmpty()) {
        const QString folder = privateRuntimeFolder(QStringLiteral("/run/user"), QDir::tempPath());
        if (!folder.isNull())
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
    }
    return true;
}

void configure(QApplication& app)
{
    app.setApplicationName(ApplicationInfo::executableName());
    app.setApplicationDisplayName(ApplicationInfo::displayName());
    app.setApplicationVersion(ApplicationInfo::version());
    app.setOrganizationName(ApplicationInfo::displayName());
    // Loads the preferences and serves them to the helpers below the application from now on.
    applyInterfaceLanguage(ZVNAppsPreferences::sharedAppsPreferences(), &app);
    // Payment files ask for their text through the model; the writer lives above it.
    ZVNPain001::installAsPain001Writer();
    WindowCloseKey::install(app);
}

QString applyInterfaceLanguage(const ZVNAppsPreferences& preferences, QCoreApplication* app)
{
    setChosenInterfaceLanguage(preferences.interfaceLanguages().value(0));
    const QString language = interfaceLanguageCode();
    if (app && language != QLatin1String("en")) {
        auto* translator = new QTranslator(app);
        if (translator->load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            app->installTranslator(translator);
        else
            delete translator;
    }
    return language;
}

std::unique_ptr<QMainWindow> createMainWindow()
{
    std::unique_ptr<ZVNWindow> window = ZVNWindowController::createMainWindow();
    window->setObjectName(QStringLiteral("mainWindow"));
    WindowCloseKey::keepKeyFor(*window);
    window->setWindowTitle(ApplicationInfo::displayName());
    // What the window asks of the application is answered by the controller running at that moment (none
    // in the smoke test: then the window's defaults hold). Closing is asked of the application before the
    // window sees it (ZVNAppWindows), so the window itself neither asks again nor quits a second time.
    ZVNWindowController::ApplicationHooks hooks;
    hooks.applicationShouldTerminate = [] { return true; };
    hooks.terminate = [] {
        if (!ZVNAppController::sharedAppController())
            QCoreApplication::quit();
    };
    hooks.databaseIsBeingRestored = [] {
        ZVNAppController* controller = ZVNAppController::sharedAppController();
        return controller && controller->databaseIsBeingRestored();
    };
    hooks.recoveredFromCrash = [] {
        ZVNAppController* controller = ZVNAppController::sharedAppController();
        return controller && controller->recoveredFromCrash();
    };
    window->controller()->setApplicationHooks(std::move(hooks));
    ZVNPreferencesWindow::registerMenuItem(*window->controller());
    ZVNDatabaseCommands::registerMenuItems(*window->controller());
    ZVNPdfImportCommands::registerMenuItems(*window->controller());
    ZVNImportSheetCommands::registerMenuItems(*window->controller());
    ZVNAccountingExportCommands::registerWithWindow(*window->controller());
    ZVNConnectionServices::registerWithWindow(*window->controller());
    return window;
}

void showBinderInMainWindow(QMainWindow& window, const QString& binderName, ZVNDocument* document)
{
    window.setProperty("zvnBinderName", binderName);
    auto* zvnWindow = qobject_cast<ZVNWindow*>(&window);
    if (zvnWindow && zvnWindow->controller() && document) {
        // A binder shown again (the same document) keeps the lists as they are.
        if (zvnWindow->controller()->document() != document)
            zvnWindow->controller()->setDocument(document);
        return;
    }
    if (zvnWindow && zvnWindow->controller())
        zvnWindow->controller()->setDocument(nullptr);
    // The desktop adds the application's name to the title.
    window.setWindowTitle(binderName.isEmpty() ? ApplicationInfo::displayName() : binderName);
}

TestActions parseTestActions(const QString& text)
{
    TestActions actions;
    for (const QString& item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString key = item.section(QLatin1Char('='), 0, 0).trimmed();
        const QString value = item.section(QLatin1Char('='), 1).trimmed();
        if (key == QLatin1String("first-binder"))
            actions.firstBinderName = value;
        else if (key == QLatin1String("add-payments"))
            actions.paymentsToAdd = qBound(0, value.toInt(), 1000);
        else if (key == QLatin1String("wait-bills"))
            actions.waitForBills = true;
        else if (key == QLatin1String("edit-records"))
            actions.recordsToAdd = qBound(0, value.toInt(), 100);
        else if (key == QLatin1String("quit"))
            actions.quitWhenReady = true;
        else if (key == QLatin1String("change"))
            actions.storeChange = value;
        else if (key == QLatin1String("input"))
            actions.storeInput = value;
        else if (key == QLatin1String("report"))
            actions.storeReport = value;
    }
    return actions;
}

} // namespace ApplicationShell
