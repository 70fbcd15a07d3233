// A child that logs bank messages and stores downloads is killed with SIGKILL at random moments: the
// shared bank log must read whole after every kill, and every statement in Downloads must be complete.
// ZV_KILL_COUNT sets the number of kills (default 6; tools/connection-kill-test runs hundreds).
#include "ConnectionChildWork.h"
#include "TestMain.h"
#include "connection/ZVNBankConnectionLog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <csignal>

class ConnectionKill : public QObject
{
    Q_OBJECT
private slots:
    void killedChildLeavesWholeFiles()
    {
        const int kills = qEnvironmentVariableIntValue("ZV_KILL_COUNT") > 0
                              ? qEnvironmentVariableIntValue("ZV_KILL_COUNT")
                              : 6;
        QDir(connectionChildFolder()).removeRecursively();
        QFile::remove(sharedBankLogsPath());
        const QByteArray statement = connectionChildStatement();
        int statements = 0;
        for (int kill = 0; kill < kills; ++kill) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("ZV_CONNECTION_CHILD"), QStringLiteral("kill"));
            environment.insert(QStringLiteral("ZV_CONNECTION_CHILD_ROOT"), zvtest::isolatedRoot());
            child.setProcessEnvironment(environment);
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("TestConnectionChild")});
            QVERIFY(child.waitForStarted(30000));
            QByteArray output;
            QElapsedTimer started;
            started.start();
            while (!output.contains("READY") && child.state() == QProcess::Running &&
                   started.elapsed() < 120000) {
                child.waitForReadyRead(1000);
                output += child.readAllStandardOutput();
            }
            QVERIFY2(child.state() == QProcess::Running, output.right(500).constData());
            QTest::qWait(QRandomGenerator::global()->bounded(5, 120));
            ::kill(pid_t(child.processId()), SIGKILL);
            QVERIFY(child.waitForFinished(30000));

            QString error;
            ZVNBankConnectionLog::readSharedLog(sharedBankLogsPath(), &error);
            QVERIFY2(error.isEmpty(), qPrintable(QStringLiteral("kill %1: %2").arg(kill).arg(error)));
            const QStringList names = QDir(connectionChildFolder()).entryList(QDir::Files);
            for (const QString& name : names) {
                if (!isVisibleFileName(name))
                    continue;
                QFile file(connectionChildFolder() + QLatin1Char('/') + name);
                QVERIFY(file.open(QIODevice::ReadOnly));
                QVERIFY2(file.readAll() == statement,
                         qPrintable(QStringLiteral("kill %1: %2 partial").arg(kill).arg(name)));
                file.remove(); // checked: the next rounds start from a small folder
                ++statements;
            }
            if (kill % 20 == 19)
                QFile::remove(sharedBankLogsPath());
        }
        QVERIFY(statements > 0);
        qInfo("%d kills, %d statements stored whole", kills, statements);
    }
};

ZV_TEST_CLASS(ConnectionKill)
#include "tst_ConnectionKill.moc"
