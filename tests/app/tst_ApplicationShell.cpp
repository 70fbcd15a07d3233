/*
 * Checks how the application starts, partly by calling ApplicationShell inside the test process
 * and partly by running the built executable with --smoke-test. The in-process tests cover the
 * main window, the payment file writer, the decision whether a display is missing and the choice
 * of a private runtime folder. The tests of the executable prepare an environment for the child,
 * wait for it to end and judge it by its exit code and what it printed. Where a slot has a partner
 * ending in _data, Qt Test runs it once per row of that table. The installed writer is state
 * shared by the whole process, so its test clears it before and after.
 */
#include "TestMain.h"
#include "app/ApplicationShell.h"
#include "foundation/ApplicationInfo.h"
#include "model/Pain001WriterInterface.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Starts from the full environment of the test run, so the child keeps PATH and library settings
// and lacks just the named variables. A name that is not set is passed over without effect.
QProcessEnvironment environmentWithout(const QStringList& names)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name : names)
        env.remove(name);
    return env;
}

// Uses lstat, so a symbolic link reports its own mode and not that of its target. The mask drops
// the file type bits: a folder with st_mode 040700 gives 0700. A path that cannot be read gives 0,
// which matches neither 0700 nor 0755, so the comparisons below fail on it.
mode_t modeOf(const QString& path)
{
    struct stat status = {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

} // namespace

class TestApplicationShell : public QObject
{
    Q_OBJECT
private slots:
    void mainWindowShowsTheApplicationName()
    {
        std::unique_ptr<QMainWindow> window = ApplicationShell::createMainWindow();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The title is held against the literal and against displayName(), so a change to the name
        // in one place alone is noticed.
        QCOMPARE(window->windowTitle(), QStringLiteral("Zolvan+"));
        QCOMPARE(window->windowTitle(), ApplicationInfo::displayName());
    }

    // Without the writer installed, every payment file would refuse to make its text.
    void startUpInstallsThePaymentFileWriter()
    {
        // Cleared first, so that a writer installed earlier in this process cannot make the check
        // after configure() pass.
        Pain001WriterInterface::install(nullptr);
        auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        QVERIFY(app);
        ApplicationShell::configure(*app);
        QVERIFY(Pain001WriterInterface::current());
        QString error;
        // A writer that is merely present would not be enough. Given nothing to write, it must
        // answer with a null string and put the reason in error, which shows that the installed
        // object does its work.
        const QString text = Pain001WriterInterface::current()->xmlStringNamed(
            {}, true, QStringLiteral("a.xml"), nullptr, &error);
        QVERIFY2(text.isNull() && !error.isEmpty(), "an empty file is refused with its reason");
        Pain001WriterInterface::install(nullptr);
    }

    // The real executable starts, shows its window and quits by itself.
    void executableStartsAndQuits()
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform needs no display, so this test also runs on a machine without a
        // desktop session.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(ZV_APP_EXECUTABLE), {QStringLiteral("--smoke-test")});
        // This also fails when the executable could not be started at all, or still runs after 60
        // seconds.
        QVERIFY(process.waitForFinished(60000));
        // Asked before the exit code, because the code has a meaning only after a normal exit.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        // The whole standard output must be this one line; trimming takes off just the line end.
        // Further output on that channel would fail the test.
        QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
                 QStringLiteral("window shown: Zolvan+ visible=1"));
    }

    // An empty string stands for a variable that is not set. With no platform named, either kind
    // of display is enough; a named platform needs the display that belongs to it.
    void displayMissing_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("x11");
        QTest::addColumn<QString>("wayland");
        QTest::addColumn<bool>("missing");
        QTest::newRow("default, nothing") << ""
                                          << ""
                                          << "" << true;
        QTest::newRow("default, X11") << ""
                                      << ":0"
                                      << "" << false;
        QTest::newRow("default, Wayland") << ""
                                          << ""
                                          << "wayland-0" << false;
        // A Wayland display is there, but xcb cannot use it, so the display counts as missing.
        QTest::newRow("xcb without X11") << "xcb"
                                         << ""
                                         << "wayland-0" << true;
        QTest::newRow("wayland without Wayland") << "wayland"
                                                 << ":0"
                                                 << "" << true;
        // The variant with a suffix is treated like plain wayland and is content with wayland-0.
        QTest::newRow("wayland-egl with Wayland") << "wayland-egl"
                                                  << ""
                                                  << "wayland-0" << false;
        // One usable entry is enough: wayland has no display here, but xcb can start on :0, so the
        // result is false.
        QTest::newRow("list, second can start") << "wayland;xcb"
                                                << ":0"
                                                << "" << false;
        QTest::newRow("offscreen") << "offscreen"
                                   << ""
                                   << "" << false;
        // The platform name ends at the colon. The options behind it must not hide that vnc needs
        // no display.
        QTest::newRow("vnc with options") << "vnc:size=800x600"
                                          << ""
                                          << "" << false;
    }

    void displayMissing()
    {
        QFETCH(QString, platform);
        QFETCH(QString, x11);
        QFETCH(QString, wayland);
        QFETCH(bool, missing);
        QCOMPARE(ApplicationShell::displayMissing(platform, x11, wayland), missing);
    }

    void privateRuntimeFolder_data()
    {
        QTest::addColumn<QString>("situation");
        // UID in an expected path is replaced by the real user id when the test runs: for user
        // 1000, "tmp/runtime-UID" becomes "tmp/runtime-1000".
        QTest::addColumn<QString>("expected"); // relative to the test folder; "fresh" for a new private one
        QTest::newRow("the session's folder") << "session"
                                              << "run/UID";
        // The session folder exists with mode 0755, so it is passed over for the one under tmp.
        QTest::newRow("a session folder open to others") << "open session"
                                                         << "tmp/runtime-UID";
        QTest::newRow("made when missing") << "nothing"
                                           << "tmp/runtime-UID";
        QTest::newRow("ours, its mode mended") << "open own"
                                               << "tmp/runtime-UID";
        // A link already sits at tmp/runtime-UID. The answer must be a new folder beside it, with
        // a dash and more after the same name.
        QTest::newRow("a link is not followed") << "link"
                                                << "fresh";
    }

    void privateRuntimeFolder()
    {
        QFETCH(QString, situation);
        QFETCH(QString, expected);
        QTemporaryDir root;
        const QString uid = QString::number(::getuid());
        // Only the two parents are made here. The folders inside them depend on the situation, and
        // for "nothing" both stay absent.
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("run")) &&
                QDir(root.path()).mkpath(QStringLiteral("tmp")));
        const QString session = root.filePath(QStringLiteral("run/") + uid);
        const QString own = root.filePath(QStringLiteral("tmp/runtime-") + uid);
        const QString elsewhere = root.filePath(QStringLiteral("elsewhere"));
        // Matches both "session" and "open session"; the mode set below tells them apart, 0700 for
        // the first and 0755 for the second.
        if (situation.endsWith(QLatin1String("session"))) {
            QVERIFY(QDir().mkdir(session));
            QVERIFY(::chmod(QFile::encodeName(session).constData(), situation == "session" ? 0700 : 0755) ==
                    0);
        } else if (situation == QLatin1String("open own")) {
            QVERIFY(QDir().mkdir(own));
            // The mode is set explicitly because the one mkdir gives depends on the umask of
            // whoever runs the tests.
            QVERIFY(::chmod(QFile::encodeName(own).constData(), 0755) == 0);
        } else if (situation == QLatin1String("link")) {
            QVERIFY(QDir().mkdir(elsewhere));
            // The target starts at 0755, so a chmod that went through the link would show up in
            // the check further down.
            QVERIFY(::chmod(QFile::encodeName(elsewhere).constData(), 0755) == 0);
            QVERIFY(QFile::link(elsewhere, own));
        }

        const QString folder = ApplicationShell::privateRuntimeFolder(root.filePath(QStringLiteral("run")),
                                                                      root.filePath(QStringLiteral("tmp")));
        QVERIFY(!folder.isNull());
        if (expected == QLatin1String("fresh")) {
            QVERIFY2(folder.startsWith(own + QLatin1Char('-')), qPrintable(folder));
            QCOMPARE(modeOf(elsewhere), mode_t(0755)); // what the link points to is left alone
        } else {
            QCOMPARE(folder, root.filePath(QString(expected).replace(QStringLiteral("UID"), uid)));
        }
        // isDir() follows links and would accept a link to a folder, hence the second question.
        QVERIFY(QFileInfo(folder).isDir() && !QFileInfo(folder).isSymLink());
        QCOMPARE(modeOf(folder), mode_t(0700));
    }

    // A start without any display ends with our own explanation, not with the toolkit's abort.
    void executableWithoutDisplaySaysHowToStart()
    {
        QProcess process;
        // QT_QPA_PLATFORM goes as well: if the test run itself is set to offscreen, the child
        // would inherit it and start without a display.
        process.setProcessEnvironment(
            environmentWithout({QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"),
                                QStringLiteral("QT_QPA_PLATFORM")}));
        process.start(QStringLiteral(ZV_APP_EXECUTABLE), {QStringLiteral("--smoke-test")});
        QVERIFY(process.waitForFinished(60000));
        const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        // A normal exit with code 1 is the application's own ending; an abort would be reported as
        // a crash exit.
        QCOMPARE(process.exitCode(), 1);
        // startsWith also demands that no toolkit message comes before the explanation.
        QVERIFY2(errors.startsWith(QStringLiteral("No display found: Zolvan+ needs a desktop session.")),
                 qPrintable(errors));
        QVERIFY2(errors.contains(QStringLiteral("xvfb-run -a ")), qPrintable(errors));
        QVERIFY(process.readAllStandardOutput().isEmpty());
    }

    // Sessions without XDG_RUNTIME_DIR (su, services) start without the toolkit's warning about it.
    void executableStartsQuietlyWithoutRuntimeFolder()
    {
        QTemporaryDir temporary;
        QProcess process;
        QProcessEnvironment env = environmentWithout({QStringLiteral("XDG_RUNTIME_DIR")});
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The child's temporary folder is a new empty one, so no runtime folder from an earlier
        // run is met, and what the child makes there goes when the test ends.
        env.insert(QStringLiteral("TMPDIR"), temporary.path());
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(ZV_APP_EXECUTABLE), {QStringLiteral("--smoke-test")});
        QVERIFY(process.waitForFinished(60000));
        const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
        QCOMPARE(process.exitCode(), 0);
        // Qt words its complaints in two ways, one naming the variable that is not set and one
        // about the runtime directory's owner or permissions. Both are looked for.
        QVERIFY2(!errors.contains(QStringLiteral("XDG_RUNTIME_DIR")), qPrintable(errors));
        QVERIFY2(!errors.contains(QStringLiteral("runtime directory")), qPrintable(errors));
    }
};

// The .moc file included below holds the meta-object code for the class. It is needed here because
// Q_OBJECT stands in a .cpp file and not in a header.
ZV_TEST_CLASS(TestApplicationShell)
#include "tst_ApplicationShell.moc"
