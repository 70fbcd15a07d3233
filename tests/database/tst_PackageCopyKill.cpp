// Reliability of the package copies: a child process backs up, restores, moves and imports the database and
// is killed with SIGKILL at random moments; every next start must find one complete package (old or new)
// whose binders all read, no half copy, and saving on. ZV_KILL_COUNT sets the number of kills (default 10;
// tools/package-copy-kill-test runs hundreds and prints the figures).
#include "TestMain.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <random>
#include <sys/types.h>

namespace {

struct CopyKillRun
{
    QByteArray output;
    int exitCode = -1;
    bool started = false; // the child said it had begun its operation ("started", not "not started")
    bool killed = false;
};

// Whether the child said that line, whole.
bool copyKillSaid(const QByteArray& output, const QByteArray& line)
{
    return output.startsWith(line + '\n') || output.contains('\n' + line + '\n');
}

CopyKillRun copyKillStart(const QString& root, const QStringList& arguments, int killAfterMs)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZOLVAN_ROOT"), root);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(ZV_PACKAGE_COPY_CHILD), arguments);
    CopyKillRun run;
    if (!child.waitForStarted())
        return run;
    if (killAfterMs >= 0) {
        // The clock starts once the child has said that its operation began: kills land in the operation. A
        // child whose operation never began is left to end by itself.
        while (!copyKillSaid(run.output, "started") && !copyKillSaid(run.output, "not started") &&
               child.state() == QProcess::Running) {
            child.waitForReadyRead(10);
            run.output += child.readAllStandardOutput();
        }
        run.started = copyKillSaid(run.output, "started");
        QElapsedTimer wait;
        wait.start();
        while (run.started && wait.elapsed() < killAfterMs && child.state() == QProcess::Running) {
            child.waitForReadyRead(2);
            run.output += child.readAllStandardOutput();
        }
        if (run.started && child.state() == QProcess::Running) {
            ::kill(pid_t(child.processId()), SIGKILL);
            run.killed = true;
        }
    }
    child.waitForFinished(120000);
    run.output += child.readAllStandardOutput();
    run.exitCode = run.killed ? -1 : child.exitCode();
    return run;
}

} // namespace

class PackageCopyKill : public QObject
{
    Q_OBJECT

private slots:
    void killedCopiesLeaveOneCompletePackage()
    {
        const int kills = qEnvironmentVariableIntValue("ZV_KILL_COUNT") > 0
                              ? qEnvironmentVariableIntValue("ZV_KILL_COUNT")
                              : 10;
        QTemporaryDir root;
        const QString fixture =
            QStringLiteral(ZV_TEST_DATA_DIR) + QStringLiteral("/archives/edition4/Zolvan4_DB.ZVdb");
        const CopyKillRun init = copyKillStart(root.path(), {QStringLiteral("init"), fixture}, -1);
        QCOMPARE(init.exitCode, 0);
        const auto seed = uint32_t(QDateTime::currentMSecsSinceEpoch());
        std::mt19937 random(seed);
        int killedInside = 0, finishedBeforeKill = 0, failed = 0, notStarted = 0;
        for (int round = 0; round < kills; ++round) {
            const int operation = int(random() % 5);
            const int delay = int(random() % 120);
            const CopyKillRun run =
                copyKillStart(root.path(), {QStringLiteral("run"), QString::number(operation)}, delay);
            QVERIFY2(run.output.contains("state ok"),
                     qPrintable(QStringLiteral("seed %1 round %2: %3")
                                    .arg(seed)
                                    .arg(round)
                                    .arg(QString::fromLocal8Bit(run.output))));
            if (!run.started)
                ++notStarted;
            else if (run.killed)
                ++killedInside;
            else if (copyKillSaid(run.output, "done"))
                ++finishedBeforeKill;
            else
                ++failed;
        }
        // The start after the last kill.
        const CopyKillRun last =
            copyKillStart(root.path(), {QStringLiteral("check"), QStringLiteral("-")}, -1);
        QVERIFY2(last.exitCode == 0, last.output.constData());
        qInfo("package copy kills: %d rounds, %d killed during the operation, %d finished first, %d refused, "
              "%d never started (seed %u)",
              kills, killedInside, finishedBeforeKill, failed, notStarted, seed);
    }
};

ZV_TEST_CLASS(PackageCopyKill)
#include "tst_PackageCopyKill.moc"
