#include "app/ApplicationShell.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (!ApplicationShell::prepareStart(argc, argv))
        return 1;
    QApplication app(argc, argv);
    ApplicationShell::configure(app);

    // --smoke-test: show the window, report its title and quit, touching no database (used by the test
    // suite and packagers).
    bool smokeTest = false;
    QStringList files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke-test") == 0)
            smokeTest = true;
        else if (argv[i][0] != '-')
            files << QString::fromLocal8Bit(argv[i]);
    }
    if (!smokeTest)
        return ApplicationShell::run(app, files);

    std::unique_ptr<QMainWindow> window = ApplicationShell::createMainWindow();
    window->show();
    QTimer::singleShot(0, &app, [&] {
        std::printf("window shown: %s visible=%d\n", qPrintable(window->windowTitle()),
                    int(window->isVisible()));
        std::fflush(stdout);
        app.quit();
    });
    return app.exec();
}
