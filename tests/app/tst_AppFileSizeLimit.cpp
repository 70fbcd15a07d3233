// A file-size limit (ulimit -f, a quota set that way) reached in the middle of a save: the process started
// as the application starts is not killed by the limit's signal; the write fails and is reported, as on a
// full disk, and the binder saved before stays as it was.
#include "TestMain.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>

namespace {

struct FileSizeRun
{
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
    QString output;
};

// The child saves `payments` more into the binder, with writes limited to `limit` bytes a file (0: none).
FileSizeRun fileSizeRun(const QString& root, const QString& binder, int payments, rlim_t limit)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("ZOLVAN_ROOT"), root);
    process.setProcessEnvironment(environment);
    process.setChildProcessModifier([limit] {
        // The signal as a fresh process has it, whatever this test process does with it.
        ::signal(SIGXFSZ, SIG_DFL);
        if (limit > 0) {
            const rlimit bound{limit, limit};
            ::setrlimit(RLIMIT_FSIZE, &bound);
        }
    });
    process.start(QStringLiteral(ZV_APP_FILE_SIZE_CHILD), {binder, QString::number(payments)});
    FileSizeRun run;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.status = process.exitStatus();
    run.code = process.exitCode();
    run.output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    return run;
}

QByteArray fileSizeRead(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class AppFileSizeLimit : public QObject
{
    Q_OBJECT

private slots:
    void saveBeyondTheLimitFailsAndKeepsTheBinder()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString binder = root.filePath(QStringLiteral("Limit.ZVda"));
        const FileSizeRun first = fileSizeRun(root.path(), binder, 1, 0);
        QCOMPARE(first.output, QStringLiteral("SAVED 1"));
        const QByteArray before = fileSizeRead(binder);
        QVERIFY(!before.isEmpty());

        // Room for the binder as it is, not for a thousand payments more.
        const rlim_t limit = rlim_t(before.size()) + 64 * 1024;
        const FileSizeRun limited = fileSizeRun(root.path(), binder, 1000, limit);
        QCOMPARE(limited.status, QProcess::NormalExit);
        QCOMPARE(limited.code, 0);
        QVERIFY2(limited.output.startsWith(QLatin1String("SAVED 0 ")) && limited.output.size() > 8,
                 qPrintable(limited.output));
        QCOMPARE(fileSizeRead(binder), before);

        // The same save without the limit goes through: it was the limit that failed the save.
        const FileSizeRun free = fileSizeRun(root.path(), binder, 1000, 0);
        QCOMPARE(free.output, QStringLiteral("SAVED 1"));
        QVERIFY(fileSizeRead(binder).size() > qsizetype(limit));
    }
};

ZV_TEST_CLASS(AppFileSizeLimit)
#include "tst_AppFileSizeLimit.moc"
