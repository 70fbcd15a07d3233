#include "TestMain.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

namespace zvtest {

std::map<QString, Factory>& registry()
{
    static std::map<QString, Factory> classes;
    return classes;
}

static QTemporaryDir* rootDir = nullptr;

QString isolatedRoot()
{
    return rootDir ? rootDir->path() : QString();
}

QString sharedDataPath(const QString& relative)
{
    const QString path = QStringLiteral(ZV_SHARED_DIR "/") + relative;
    return QFileInfo::exists(path) ? path : QString();
}

}  // namespace zvtest

// Usage: tst_<folder> [ClassName [QtTest arguments...]]. Without a class name every class runs.
int main(int argc, char** argv)
{
    // Deterministic texts whatever the machine's settings.
    qputenv("LANG", "C.UTF-8");
    qputenv("LC_ALL", "C.UTF-8");
    qputenv("ZOLVAN_LANGUAGE", "en");

    QTemporaryDir root;
    if (!root.isValid()) {
        std::fprintf(stderr, "cannot create a temporary folder for the test run\n");
        return 2;
    }
    zvtest::rootDir = &root;
    qputenv("ZOLVAN_ROOT", QFile::encodeName(root.path()));
    // The freedesktop Trash follows XDG_DATA_HOME, not ZOLVAN_ROOT: without this, a test that deletes a
    // bill would fill the real Trash of whoever runs the tests.
    const QString dataHome = root.path() + QStringLiteral("/.local/share");
    QDir().mkpath(dataHome);
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));

    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("zolvan-tests"));

    QStringList names;
    QStringList args{QString::fromLocal8Bit(argv[0])};
    int first = 1;
    if (argc > 1 && argv[1][0] != '-') {
        names << QString::fromLocal8Bit(argv[1]);
        first = 2;
    } else {
        for (const auto& entry : zvtest::registry())
            names << entry.first;
    }
    for (int i = first; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    int failures = 0;
    for (const QString& name : names) {
        auto it = zvtest::registry().find(name);
        if (it == zvtest::registry().end()) {
            std::fprintf(stderr, "no test class named %s\n", qPrintable(name));
            return 2;
        }
        std::unique_ptr<QObject> object = it->second();
        failures += QTest::qExec(object.get(), args);
    }
    zvtest::rootDir = nullptr;
    return failures == 0 ? 0 : 1;
}
