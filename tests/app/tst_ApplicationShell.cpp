#include "TestMain.h"
#include "app/ApplicationShell.h"
#include "foundation/ApplicationInfo.h"

#include <QMainWindow>
#include <QProcess>
#include <QTest>

class TestApplicationShell : public QObject
{
    Q_OBJECT
private slots:
    void mainWindowShowsTheApplicationName()
    {
        std::unique_ptr<QMainWindow> window = ApplicationShell::createMainWindow();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCOMPARE(window->windowTitle(), QStringLiteral("Zolvan+"));
        QCOMPARE(window->windowTitle(), ApplicationInfo::displayName());
    }

    // The real executable starts, shows its window and quits by itself.
    void executableStartsAndQuits()
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(ZV_APP_EXECUTABLE), {QStringLiteral("--smoke-test")});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
                 QStringLiteral("window shown: Zolvan+ visible=1"));
    }
};

ZV_TEST_CLASS(TestApplicationShell)
#include "tst_ApplicationShell.moc"
