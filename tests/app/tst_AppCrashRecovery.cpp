// The real executable killed while it runs: the next start knows the run crashed, opens the binder despite
// the crashed run's lock and brings the unsaved payments, beneficiaries, groups, own accounts and
// recurrences back from the crash backup; a clean quit then leaves no marker, no lock and no backup behind.
// Also what the real start does with what a run left or what it is handed: PDFs on the command line (all of
// them, in order), bills a killed run had claimed from the PDF inbox, and a second copy of the same user on
// the same binder (refused while the first runs).
#include "PdfTestFiles.h"
#include "TestMain.h"
#include "app/ZVNCrashMarker.h"
#include "binder/ZVNData.h"
#include "binder/ZVNPdfOcrManager.h"
#include "model/Payment.h"
#include "platform/ArchiveValue.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

namespace {

class CrashRecoveryChild
{
public:
    CrashRecoveryChild(const QString& root, const QString& actions, const QStringList& arguments = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ZOLVAN_ROOT"), root);
        // The desktop's Trash below the root too.
        env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("ZOLVAN_TEST_ACTIONS"), actions);
        env.remove(QStringLiteral("ZV_SCREENSHOT_DIR"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(ZV_APP_EXECUTABLE), arguments);
    }

    // The "ready" line, or an empty text when none came in time.
    QString waitForReady() { return waitForLine({QByteArray("ready ")}); }

    // The first line that starts with one of `starts`, or an empty text when none came in time.
    QString waitForLine(const QList<QByteArray>& starts)
    {
        for (int i = 0; i < 1200; ++i) {
            for (const QByteArray& start : starts) {
                const int at = output.indexOf(start);
                if (at >= 0 && output.indexOf('\n', at) > at)
                    return QString::fromUtf8(output.mid(at, output.indexOf('\n', at) - at));
            }
            if (process.state() == QProcess::NotRunning)
                break;
            process.waitForReadyRead(100);
            output += process.readAllStandardOutput();
        }
        return QString();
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

// The folder of the first item named `name` below `root` (files and folders, hidden ones too).
QString crashRecoveryFolderOf(const QString& root, const QString& name)
{
    QDirIterator it(root, {name}, QDir::AllEntries | QDir::Hidden, QDirIterator::Subdirectories);
    return it.hasNext() ? QFileInfo(it.next()).absolutePath() : QString();
}

QString crashRecoveryWrite(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

QByteArray crashRecoveryRead(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray crashRecoveryBill(const QString& text)
{
    return pdftest::drawnPdf({[text](QPainter& p) { p.drawText(QPointF(60, 80), text); }});
}

// The bills of a binder's payments as saved in the package, the payments in the order they were made.
QList<QByteArray> crashRecoveryBillsOf(const QString& package, const QString& binder)
{
    const auto data =
        ZVNData::zvnDataWithContentsOfFile(QDir(package).filePath(binder + QStringLiteral(".ZVda")));
    if (!data)
        return {};
    PaymentList payments = data->allPayments();
    std::sort(payments.begin(), payments.end(),
              [](const auto& a, const auto& b) { return a->serial() < b->serial(); });
    const auto index = data->pdfOcrManager()->value(QStringLiteral("indexedPDFs")).toDictionary();
    const auto withPdf = index ? index->value(ArchiveValue("withPDF")).toDictionary() : nullptr;
    QList<QByteArray> bills;
    for (const auto& payment : payments) {
        const QString name =
            withPdf ? withPdf->value(ArchiveValue(int64_t(payment->serial()))).toString() : QString();
        bills << crashRecoveryRead(QDir(package).filePath(QStringLiteral("Bills-PDF/") + name));
    }
    return bills;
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

    // Several PDFs opened with the application while it is not running: every one becomes a payment with
    // its bill, in the order handed over.
    void severalPdfsOpenedAtStartAreAllRead()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        QStringList files;
        QList<QByteArray> bills;
        for (int i = 0; i < 3; ++i) {
            bills << crashRecoveryBill(QStringLiteral("Bill number %1").arg(i));
            files << crashRecoveryWrite(root.filePath(QStringLiteral("Downloads/bill-%1.pdf").arg(i)),
                                        bills.last());
        }
        CrashRecoveryChild run(root.path(), QStringLiteral("first-binder=Bills,wait-bills,quit"), files);
        const QString ready = run.waitForReady();
        QVERIFY2(!ready.isEmpty(), run.process.readAllStandardError().constData());
        QCOMPARE(ready, QStringLiteral("ready binder=Bills recovered=0 restored=0 payments=3"));
        QVERIFY(run.process.waitForFinished(60000));
        QCOMPARE(run.process.exitCode(), 0);
        QCOMPARE(crashRecoveryBillsOf(crashRecoveryPackage(root.path()), QStringLiteral("Bills")), bills);
        for (const QString& file : files)
            QVERIFY(QFileInfo::exists(file)); // opened files stay where they were
    }

    // Bills a killed run had claimed from the PDF inbox: at the next start, once the binder is open, the
    // one whose bill the binder holds goes to the Trash, the other back into the inbox and becomes a
    // payment.
    void billsClaimedByAKilledRunAreSortedOutAtTheNextStart()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QByteArray held = crashRecoveryBill(QStringLiteral("Held bill"));
        const QByteArray lost = crashRecoveryBill(QStringLiteral("Lost bill"));
        const QString opened = crashRecoveryWrite(root.filePath(QStringLiteral("Downloads/held.pdf")), held);
        {
            CrashRecoveryChild first(root.path(), QStringLiteral("first-binder=Bills,wait-bills,quit"),
                                     {opened});
            QCOMPARE(first.waitForReady(),
                     QStringLiteral("ready binder=Bills recovered=0 restored=0 payments=1"));
            QVERIFY(first.process.waitForFinished(60000));
        }
        const QString inbox =
            crashRecoveryFolderOf(root.path(), QStringLiteral("PDF Inbox")) + QStringLiteral("/PDF Inbox");
        QVERIFY(QFileInfo(inbox).isDir());
        const QString claimed = inbox + QStringLiteral("/.claimed");
        QVERIFY(!crashRecoveryWrite(claimed + QStringLiteral("/held.pdf"), held).isNull());
        QVERIFY(!crashRecoveryWrite(claimed + QStringLiteral("/lost.pdf"), lost).isNull());

        CrashRecoveryChild second(root.path(), QStringLiteral("wait-bills,quit"));
        const QString ready = second.waitForReady();
        QVERIFY2(!ready.isEmpty(), second.process.readAllStandardError().constData());
        QCOMPARE(ready, QStringLiteral("ready binder=Bills recovered=0 restored=0 payments=2"));
        QVERIFY(second.process.waitForFinished(60000));
        QCOMPARE(second.process.exitCode(), 0);
        QVERIFY(QDir(claimed).entryList(QDir::Files).isEmpty());
        QVERIFY(QDir(inbox).entryList(QDir::Files).isEmpty());
        const QString trash = root.filePath(QStringLiteral(".local/share/Trash/files"));
        QCOMPARE(crashRecoveryRead(trash + QStringLiteral("/held.pdf")), held);
        QCOMPARE(crashRecoveryBillsOf(crashRecoveryPackage(root.path()), QStringLiteral("Bills")),
                 (QList<QByteArray>{held, lost}));
    }

    // A second copy of the program of the same user that the single-instance check does not see (another
    // home, the same database at a custom place) is refused the binder the first copy has open, instead of
    // saving over it; the first copy's payments survive.
    void secondCopyOfTheSameUserIsRefusedTheOpenBinder()
    {
        QTemporaryDir first;
        QTemporaryDir second;
        QVERIFY(first.isValid() && second.isValid());
        CrashRecoveryChild running(first.path(), QStringLiteral("first-binder=Shared,add-payments=2"));
        QCOMPARE(running.waitForReady(),
                 QStringLiteral("ready binder=Shared recovered=0 restored=0 payments=2"));
        const QString package = crashRecoveryPackage(first.path());
        const QString settings =
            crashRecoveryFolderOf(first.path(), QStringLiteral("ZolvanPreferences.ZVPrefs"));
        QVERIFY(!package.isEmpty() && !settings.isEmpty());
        {
            const QString mirrored = second.path() + settings.mid(first.path().size());
            QDir().mkpath(mirrored);
            QVERIFY(QFile::copy(settings + QStringLiteral("/ZolvanPreferences.ZVPrefs"),
                                mirrored + QStringLiteral("/ZolvanPreferences.ZVPrefs")));
            ZVNAppsPreferences preferences(mirrored);
            preferences.loadPreferences();
            preferences.setCustomDatabaseLocation(package);
            QVERIFY(preferences.savePreferencesToDisk());
        }
        {
            CrashRecoveryChild other(second.path(), QStringLiteral("add-payments=1"));
            const QString line = other.waitForLine({QByteArray("ready "), QByteArray("locked ")});
            other.process.kill();
            other.process.waitForFinished(10000);
            QCOMPARE(line, QStringLiteral("locked binder=Shared"));
        }
        running.process.terminate(); // the clean quit: saved and released
        QVERIFY(running.process.waitForFinished(60000));
        QCOMPARE(running.process.exitCode(), 0);
        CrashRecoveryChild again(first.path(), QStringLiteral("quit"));
        QCOMPARE(again.waitForReady(),
                 QStringLiteral("ready binder=Shared recovered=0 restored=0 payments=2"));
        QVERIFY(again.process.waitForFinished(60000));
    }
};

ZV_TEST_CLASS(AppCrashRecovery)
#include "tst_AppCrashRecovery.moc"
