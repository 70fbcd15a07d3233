// Reliability of the e-documents store: a child process (this test program, run on its child slot) adds
// documents and saves the store, or rebuilds an account's e-documents (set aside, deleted, put back) over and
// over, and is killed with SIGKILL at random moments. After every kill the store must open, every record in
// it must have its PDF, it must list exactly the records the child reported saved (and at most the one whose
// save the kill cut short), and a rebuild cut short must give back every document once its second step
// runs. ZV_KILL_COUNT sets the kills per kind (default 4); tools/edocuments-kill-test runs
// hundreds and prints the figures.
#include "TestMain.h"

#include "database/ZVNEDocumentsManager.h"
#include "foundation/PathUtilities.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <sys/types.h>

namespace {

const QString edocKillIban = QStringLiteral("CH9300762011623852957");
constexpr int edocKillRebuildCount = 12;

QByteArray edocKillPdf(const QString& id)
{
    // Large enough that a write takes a while, so kills land inside writes too.
    return "%PDF-1.4\n% " + id.toUtf8() + '\n' + QByteArray(64 * 1024, 'x') + "\n%%EOF\n";
}

ZVNEDocumentPtr edocKillRecord(const QString& id, int day)
{
    auto record = std::make_shared<ZVNEDocument>();
    record->setBank(QStringLiteral("UBS"));
    record->setAccountForBankConnectionAsDirectory(edocKillIban);
    record->setFile(id + QStringLiteral(".pdf"));
    record->setDate(QDateTime(QDate(2024, 1, 1).addDays(day), QTime(10, 0)));
    record->setType(3);
    record->setUniqueIDFromBank(id);
    return record;
}

QString edocKillStorePath()
{
    return currentDatabasePath() + QStringLiteral("/SharedEDocuments");
}

struct EdocKillRun
{
    bool killed = false;
    int exitCode = -1;
    QStringList saved; // the records the child reported saved, in order
};

EdocKillRun edocKillStart(const QString& mode, int killAfterMs)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZV_EDOCS_KILL_CHILD"), mode);
    environment.insert(QStringLiteral("ZV_EDOCS_KILL_ROOT"), QString::fromLocal8Bit(qgetenv("ZOLVAN_ROOT")));
    environment.insert(QStringLiteral("ZV_EDOCS_KILL_DATA"),
                       QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("tst_EDocumentsKill"), QStringLiteral("childLoop")});
    EdocKillRun run;
    if (!child.waitForStarted())
        return run;
    QByteArray output;
    while (!output.contains("started") && child.state() == QProcess::Running) {
        child.waitForReadyRead(10);
        output += child.readAllStandardOutput();
    }
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < killAfterMs && child.state() == QProcess::Running)
        child.waitForFinished(1);
    if (child.state() == QProcess::Running) {
        ::kill(pid_t(child.processId()), SIGKILL);
        run.killed = true;
    }
    child.waitForFinished(120000);
    run.exitCode = run.killed ? -1 : child.exitCode();
    output += child.readAllStandardOutput();
    for (const QByteArray& line : output.split('\n'))
        if (line.startsWith("saved "))
            run.saved << QString::fromUtf8(line.mid(6));
    return run;
}

// What a start after the kill finds: the store opens, and every record in it has its whole PDF.
QString edocKillCheckStore(std::shared_ptr<ZVNEDocumentsManager>* opened)
{
    QString error;
    bool missing = false;
    auto store = ZVNEDocumentsManager::loadedEDocumentsManager(edocKillStorePath(), &error, &missing);
    if (!store && !missing)
        return QStringLiteral("the store does not open: ") + error;
    if (!store)
        store = std::make_shared<ZVNEDocumentsManager>();
    store->setPath(edocKillStorePath());
    for (const auto& [id, record] : store->eDocuments()) {
        QFile pdf(record->pdfPath());
        if (!pdf.open(QIODevice::ReadOnly))
            return QStringLiteral("the PDF of %1 is missing").arg(id);
        if (pdf.readAll() != edocKillPdf(id))
            return QStringLiteral("the PDF of %1 is torn").arg(id);
    }
    *opened = store;
    return QString();
}

int edocKillCount()
{
    bool ok = false;
    const int count = qEnvironmentVariableIntValue("ZV_KILL_COUNT", &ok);
    return ok && count > 0 ? count : 4;
}

} // namespace

class tst_EDocumentsKill : public QObject
{
    Q_OBJECT

private slots:
    // The child's side; skipped unless the test started this program as its child.
    void childLoop()
    {
        const QByteArray mode = qgetenv("ZV_EDOCS_KILL_CHILD");
        if (mode.isEmpty())
            QSKIP("run as the child of the kill test only");
        qputenv("ZOLVAN_ROOT", qgetenv("ZV_EDOCS_KILL_ROOT"));
        qputenv("XDG_DATA_HOME", qgetenv("ZV_EDOCS_KILL_DATA"));
        auto store = ZVNEDocumentsManager::loadedOrNewEDocumentsManager(edocKillStorePath());
        std::printf("started\n");
        std::fflush(stdout);
        if (mode == "save") {
            for (int n = int(store->eDocuments().size());; ++n) {
                const QString id = QStringLiteral("S%1").arg(n);
                QVERIFY(store->addEDocumentPdfData(edocKillRecord(id, n % 300), edocKillPdf(id)));
                QVERIFY(store->save());
                std::printf("saved %s\n", qPrintable(id));
                std::fflush(stdout);
            }
        }
        for (;;) {
            QVERIFY(store->cacheAndDeleteEDocumentsForIBAN(edocKillIban));
            store->restoreCachedEdocumentsForAccount(edocKillIban);
        }
    }

    void killsDuringSaves()
    {
        QDir(currentDatabasePath()).removeRecursively();
        QVERIFY(QDir().mkpath(currentDatabasePath()));
        QSet<QString> saved; // every record a child reported saved, or found saved after a kill
        const int kills = edocKillCount();
        int killed = 0;
        for (int i = 0; i < kills; ++i) {
            const EdocKillRun run =
                edocKillStart(QStringLiteral("save"), 20 + QRandomGenerator::global()->bounded(200));
            killed += run.killed ? 1 : 0;
            std::shared_ptr<ZVNEDocumentsManager> store;
            const QString problem = edocKillCheckStore(&store);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
            saved.unite(QSet<QString>(run.saved.begin(), run.saved.end()));
            QSet<QString> found;
            for (const auto& [id, record] : store->eDocuments())
                found.insert(id);
            // Nothing reported saved is missing; the only record more is the one whose save the kill cut
            // short after its file was in place.
            const QSet<QString> lost = saved - found;
            QVERIFY2(lost.isEmpty(),
                     qPrintable(QStringLiteral("saved records gone: ") +
                                QStringList(lost.begin(), lost.end()).join(QLatin1Char(' '))));
            const QSet<QString> unreported = found - saved;
            QVERIFY2(unreported.size() <= 1,
                     qPrintable(QStringLiteral("records never reported saved: ") +
                                QStringList(unreported.begin(), unreported.end()).join(QLatin1Char(' '))));
            saved = found;
        }
        QVERIFY(!saved.isEmpty());
        std::printf("e-documents kill test (saves): %d kills, %lld records saved\n", killed,
                    static_cast<long long>(saved.size()));
    }

    void killsDuringRebuilds()
    {
        QDir(currentDatabasePath()).removeRecursively();
        QVERIFY(QDir().mkpath(currentDatabasePath()));
        {
            ZVNEDocumentsManager store;
            store.setPath(edocKillStorePath());
            for (int n = 0; n < edocKillRebuildCount; ++n) {
                const QString id = QStringLiteral("R%1").arg(n);
                QVERIFY(store.addEDocumentPdfData(edocKillRecord(id, n), edocKillPdf(id)));
            }
            QVERIFY(store.save());
        }
        QStringList rebuilt;
        for (int n = 0; n < edocKillRebuildCount; ++n)
            rebuilt << QStringLiteral("R%1").arg(n);
        rebuilt.sort();
        const int kills = edocKillCount();
        int killed = 0, cutShort = 0;
        for (int i = 0; i < kills; ++i) {
            const EdocKillRun run =
                edocKillStart(QStringLiteral("rebuild"), QRandomGenerator::global()->bounded(150));
            killed += run.killed ? 1 : 0;
            std::shared_ptr<ZVNEDocumentsManager> store;
            QString problem = edocKillCheckStore(&store);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
            // The next download's second step puts back what the first step set aside.
            if (store->areEDocumentsCachedForAccount(edocKillIban)) {
                ++cutShort;
                store->restoreCachedEdocumentsForAccount(edocKillIban);
            }
            problem = edocKillCheckStore(&store);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
            QStringList found;
            for (const auto& [id, record] : store->eDocuments())
                found << id;
            found.sort();
            QCOMPARE(found, rebuilt);
        }
        std::printf("e-documents kill test (rebuilds): %d kills, %d between the two steps\n", killed,
                    cutShort);
    }
};

ZV_TEST_CLASS(tst_EDocumentsKill)
#include "tst_EDocumentsKill.moc"
