// The small files every copy of the program on a database shares (the remembered logins "PWM", the
// e-documents request dates, the index of status reports, the shared bank log), changed by two real processes at the same moment,
// each holding the file as it was when it started: every change of both survives, and each copy finds the
// other's changes.
#include "SharedFilesWork.h"
#include "TestMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

namespace {

constexpr int smallSharedWait = 60000; // a bound for a hang, not a speed target
constexpr int smallSharedChanges = 40;

} // namespace

class SmallSharedFilesBetweenProcesses : public QObject
{
    Q_OBJECT

private slots:
    void bothCopiesKeepTheirChanges_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("remembered logins") << "PWM";
        QTest::newRow("e-documents request dates") << "DatesForRequestsForEDocuments";
        QTest::newRow("index of status reports") << "PAIN002_Index";
        QTest::newRow("shared bank log") << "SharedBankLogs.plist";
    }
    void bothCopiesKeepTheirChanges()
    {
        QFETCH(QString, kind);
        const QString folder = QDir(zvtest::isolatedRoot()).filePath(QStringLiteral("SmallShared-") + kind);
        QDir(folder).removeRecursively();
        QVERIFY(QDir().mkpath(folder));
        const QString path = QDir(folder).filePath(kind);

        // This copy has read the file before the other starts.
        SharedFilesWork mine(kind, path);
        QProcess other;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ZV_CONNECTION_CHILD"), QStringLiteral("shared"));
        environment.insert(QStringLiteral("ZV_CONNECTION_CHILD_ROOT"), zvtest::isolatedRoot());
        environment.insert(QStringLiteral("ZV_CONNECTION_CHILD_KIND"), kind);
        environment.insert(QStringLiteral("ZV_CONNECTION_CHILD_PATH"), path);
        environment.insert(QStringLiteral("ZV_CONNECTION_CHILD_COUNT"), QString::number(smallSharedChanges));
        other.setProcessEnvironment(environment);
        other.start(QCoreApplication::applicationFilePath(), {QStringLiteral("TestConnectionChild")});
        QVERIFY2(other.waitForStarted(smallSharedWait), "the other process did not start");
        // The test framework's own lines come first.
        for (bool ready = false; !ready;) {
            while (!other.canReadLine())
                QVERIFY2(other.waitForReadyRead(smallSharedWait), other.readAllStandardError().constData());
            ready = other.readLine().trimmed() == "READY";
        }

        // Both change the file at once.
        other.write("go\n");
        for (int n = 0; n < smallSharedChanges; ++n)
            mine.change(QStringLiteral("parent"), n);
        QVERIFY2(other.waitForFinished(smallSharedWait), "the other process did not come back");
        QVERIFY2(other.exitStatus() == QProcess::NormalExit && other.exitCode() == 0,
                 other.readAllStandardError().constData());

        // The other's changes reach this copy, and a copy started now finds every change of both.
        QCOMPARE(mine.missing(QStringLiteral("child"), smallSharedChanges), QStringList());
        const SharedFilesWork fresh(kind, path);
        QCOMPARE(fresh.missing(QStringLiteral("parent"), smallSharedChanges), QStringList());
        QCOMPARE(fresh.missing(QStringLiteral("child"), smallSharedChanges), QStringList());
    }
};

ZV_TEST_CLASS(SmallSharedFilesBetweenProcesses)
#include "tst_SmallSharedFilesBetweenProcesses.moc"
