// The real executable killed while it runs: the next start knows the run crashed, opens the binder despite
// the crashed run's lock and brings the unsaved payments, beneficiaries, groups, own accounts and
// recurrences back from the crash backup; a clean quit then leaves no marker, no lock and no backup behind.
#include "TestMain.h"
#include "app/ZVNCrashMarker.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

class CrashRecoveryChild
{
public:
    CrashRecoveryChild(const QString& root, const QString& actions)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ZOLVAN_ROOT"), root);
        env.insert(QStringLiteral("ZOLVAN_TEST_ACTIONS"), actions);
        env.remove(QStringLiteral("ZV_SCREENSHOT_DIR"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(ZV_APP_EXECUTABLE), {});
    }

    // The "ready" line, or an empty text when none came in time.
    QString waitForReady()
    {
        for (int i = 0; i < 1200 && !output.contains("ready "); ++i) {
            process.waitForReadyRead(100);
            output += process.readAllStandardOutput();
            if (process.state() == QProcess::NotRunning)
                break;
        }
        const int start = output.indexOf("ready ");
        if (start < 0)
            return QString();
        const int end = output.indexOf('\n', start);
        return QString::fromUtf8(output.mid(start, end < 0 ? -1 : end - start));
    }
    // The "records" line printed before the "ready" line.
    QString recordsLine() const
    {
        const int start = output.indexOf("records ");
        if (start < 0)
            return QString();
        const int end = output.indexOf('\n', start);
        return QString::fromUtf8(output.mid(start, end < 0 ? -1 : end - start));
    }

    QProcess process;
    QByteArray output;
};

QString crashRecoveryPackage(const QString& root)
{
    QDirIterator it(root, {QStringLiteral("*.ZVdc")}, QDir::Dirs | QDir::Hidden,
                    QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

} // namespace

class AppCrashRecovery : public QObject
{
    Q_OBJECT

private slots:
    void killedRunIsRecoveredAtTheNextStart()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        {
            CrashRecoveryChild first(root.path(), QStringLiteral("first-binder=Crash,add-payments=3"));
            const QString ready = first.waitForReady();
            QVERIFY2(!ready.isEmpty(), first.process.readAllStandardError().constData());
            QCOMPARE(ready, QStringLiteral("ready binder=Crash recovered=0 restored=0 payments=3"));
            first.process.kill(); // SIGKILL: nothing of the quit runs
            QVERIFY(first.process.waitForFinished(10000));
        }
        const QString package = crashRecoveryPackage(root.path());
        QVERIFY(!package.isEmpty());
        QVERIFY(QFileInfo::exists(QDir(package).filePath(ZVNCrashMarker::fileName())));
        QVERIFY(QFileInfo::exists(QDir(package).filePath(QStringLiteral("Crash-tempForBackup.zvnTemp"))));

        {
            CrashRecoveryChild second(root.path(), QStringLiteral("quit"));
            const QString ready = second.waitForReady();
            QVERIFY2(!ready.isEmpty(), second.process.readAllStandardError().constData());
            QCOMPARE(ready, QStringLiteral("ready binder=Crash recovered=1 restored=1 payments=3"));
            QVERIFY(second.process.waitForFinished(60000));
            QCOMPARE(second.process.exitStatus(), QProcess::NormalExit);
            QCOMPARE(second.process.exitCode(), 0);
        }
        QVERIFY(!QFileInfo::exists(QDir(package).filePath(ZVNCrashMarker::fileName())));
        QVERIFY(QDir(package).entryList({QStringLiteral("*.zvnTemp")}, QDir::Files).isEmpty());

        // The restored payments were saved into the binder at the clean quit.
        CrashRecoveryChild third(root.path(), QStringLiteral("quit"));
        QCOMPARE(third.waitForReady(),
                 QStringLiteral("ready binder=Crash recovered=0 restored=0 payments=3"));
        QVERIFY(third.process.waitForFinished(60000));
        QCOMPARE(third.process.exitCode(), 0);
    }

    // Beneficiaries, a group, a recurrence and an own account made in their windows reach the crash
    // backup as payments do: after a kill the next start has them back, and its clean quit saves them.
    void killedRunKeepsBeneficiariesGroupsAccountsAndRecurrences()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString edited = QStringLiteral("records beneficiaries=2 groups=1 recurring=1 accounts=1 listed=1");
        {
            CrashRecoveryChild first(root.path(), QStringLiteral("first-binder=Records,edit-records=2"));
            const QString ready = first.waitForReady();
            QVERIFY2(!ready.isEmpty(), first.process.readAllStandardError().constData());
            QCOMPARE(first.recordsLine(), edited);
            first.process.kill();
            QVERIFY(first.process.waitForFinished(10000));
        }
        {
            CrashRecoveryChild second(root.path(), QStringLiteral("quit"));
            const QString ready = second.waitForReady();
            QVERIFY2(ready.startsWith(QStringLiteral("ready binder=Records recovered=1 restored=1 ")),
                     qPrintable(ready + QString::fromUtf8(second.process.readAllStandardError())));
            QCOMPARE(second.recordsLine(), edited);
            QVERIFY(second.process.waitForFinished(60000));
            QCOMPARE(second.process.exitCode(), 0);
        }
        CrashRecoveryChild third(root.path(), QStringLiteral("quit"));
        QVERIFY(third.waitForReady().startsWith(QStringLiteral("ready binder=Records recovered=0 restored=0 ")));
        QCOMPARE(third.recordsLine(), edited);
        QVERIFY(third.process.waitForFinished(60000));
        QCOMPARE(third.process.exitCode(), 0);
    }

    // A request to end (logout, shutdown) is the clean quit: saved, released, no marker left.
    void terminationSignalQuitsCleanly()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        {
            CrashRecoveryChild first(root.path(), QStringLiteral("first-binder=Term,add-payments=2"));
            QCOMPARE(first.waitForReady(),
                     QStringLiteral("ready binder=Term recovered=0 restored=0 payments=2"));
            first.process.terminate(); // SIGTERM
            QVERIFY(first.process.waitForFinished(60000));
            QCOMPARE(first.process.exitStatus(), QProcess::NormalExit);
            QCOMPARE(first.process.exitCode(), 0);
        }
        const QString package = crashRecoveryPackage(root.path());
        QVERIFY(!QFileInfo::exists(QDir(package).filePath(ZVNCrashMarker::fileName())));
        QVERIFY(QDir(package).entryList({QStringLiteral("*.zvnTemp")}, QDir::Files).isEmpty());
        CrashRecoveryChild second(root.path(), QStringLiteral("quit"));
        QCOMPARE(second.waitForReady(),
                 QStringLiteral("ready binder=Term recovered=0 restored=0 payments=2"));
        QVERIFY(second.process.waitForFinished(60000));
        QCOMPARE(second.process.exitCode(), 0);
    }
};

ZV_TEST_CLASS(AppCrashRecovery)
#include "tst_AppCrashRecovery.moc"
