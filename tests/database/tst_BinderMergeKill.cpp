// A merge killed at any moment: a child process opens "Private" and merges "Business" into it, and is killed
// with SIGKILL at a random moment of the merge. After every kill the binders read whole, as the next start
// finds them: either "Private" as it was with "Business" beside it, or "Private" merged with "Business"
// still beside it or in the Trash. Never a binder half written, never "Business" gone before "Private" holds
// its payments. The first round runs to its end and gives the time over which the kills are spread.
//
// ZV_KILL_COUNT sets the number of kills (default 6; tools/binder-merge-kill-test runs hundreds).
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "database/ZVNDocumentsManager.h"
#include "database/ZVNLock.h"
#include "foundation/PathUtilities.h"
#include "model/kinds/PaymentQR.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <csignal>

namespace {

constexpr int mergeKillWait = 120000; // a bound for a hang, not a speed target
constexpr int mergeKillPaymentCount = 1500;

QString mergeKillTrash()
{
    return QDir(zvtest::isolatedRoot()).filePath(QStringLiteral("merge-kill-xdg"));
}

QString mergeKillFixture()
{
    return QDir(zvtest::isolatedRoot()).filePath(QStringLiteral("merge-kill-package"));
}

PaymentList mergeKillPayments(const QString& prefix, qint64 firstSerial)
{
    PaymentList payments;
    for (int i = 0; i < mergeKillPaymentCount; ++i) {
        auto payment = Entry::create<PaymentQR>();
        payment->setBeneficiary(prefix + QString::number(i));
        payment->setSerial(firstSerial + i);
        payment->setOrderNumber(1 + i / 10);
        payment->setOrderDate(QDateTime(QDate(2025, 1 + i % 12, 1 + i % 28), QTime(12, 0)));
        payments.append(payment);
    }
    return payments;
}

QStringList mergeKillBeneficiaries(const QString& path, QString* error)
{
    const auto data = ZVNData::zvnDataWithContentsOfFile(path, error);
    if (!data)
        return {QStringLiteral("<unreadable>")};
    QStringList names;
    for (const auto& payment : data->allPayments())
        names << payment->beneficiary();
    names.sort();
    return names;
}

bool mergeKillCopyTree(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(path);
        // A file gone between the listing and its copy was a passing temporary of an atomic write.
        if (it.fileInfo().isDir() ? !QDir().mkpath(target)
                                  : !QFile::copy(path, target) && QFileInfo::exists(path))
            return false;
    }
    return true;
}

// The binder files the Trash holds under the name, with their paths.
QStringList mergeKillTrashed(const QString& fileName)
{
    QStringList found;
    QDirIterator it(mergeKillTrash(), {fileName}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

} // namespace

class BinderMergeKill : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QDir(mergeKillTrash()).removeRecursively();
        QVERIFY(QDir().mkpath(mergeKillTrash()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(QDir(mergeKillTrash()).canonicalPath()));
        // The package once, kept aside: every round starts from a copy of it.
        auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
        manager.closeAllDocuments();
        ZVNLock::setProcessIdentity({QStringLiteral("me"), QStringLiteral("here"), QStringLiteral("1")});
        QDir(currentDatabasePath()).removeRecursively();
        QVERIFY(manager.createEmptyDatabase(QStringLiteral("Business")));
        manager.currentDocument()->zvnData().setAllPayments(mergeKillPayments(QStringLiteral("B"), 100000));
        QVERIFY(manager.currentDocument()->saveDocument());
        QVERIFY(manager.createDocumentNamed(QStringLiteral("Private")));
        manager.currentDocument()->zvnData().setAllPayments(mergeKillPayments(QStringLiteral("P"), 1));
        QVERIFY(manager.currentDocument()->saveDocument());
        QVERIFY(manager.closeAllDocuments());
        QDir(mergeKillFixture()).removeRecursively();
        QVERIFY(mergeKillCopyTree(currentDatabasePath(), mergeKillFixture()));
    }
    void cleanupTestCase() { ZVNDocumentsManager::sharedDocumentsManager().closeAllDocuments(); }

    void killedMergeLeavesBothBindersWhole()
    {
        const int kills = qEnvironmentVariableIntValue("ZV_KILL_COUNT") > 0
                              ? qEnvironmentVariableIntValue("ZV_KILL_COUNT")
                              : 6;
        const QString privatePath = ZVNDocumentsManager::fullPathOfDocument(QStringLiteral("Private"));
        const QString businessPath = ZVNDocumentsManager::fullPathOfDocument(QStringLiteral("Business"));
        QString error;
        const QStringList privateNames = mergeKillBeneficiaries(privatePath, &error);
        const QStringList businessNames = mergeKillBeneficiaries(businessPath, &error);
        QCOMPARE(privateNames.size(), mergeKillPaymentCount);
        QCOMPARE(businessNames.size(), mergeKillPaymentCount);
        QStringList mergedNames = privateNames + businessNames;
        mergedNames.sort();

        qint64 mergeMs = 0;
        int before = 0;    // killed before "Private" was saved merged
        int bothThere = 0; // "Private" merged, "Business" not yet in the Trash
        int trashed = 0;   // merged and "Business" in the Trash
        for (int round = 0; round <= kills; ++round) {
            QDir(currentDatabasePath()).removeRecursively();
            QDir(mergeKillTrash()).removeRecursively();
            QVERIFY(QDir().mkpath(mergeKillTrash()));
            QVERIFY(mergeKillCopyTree(mergeKillFixture(), currentDatabasePath()));

            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QStringLiteral(ZV_LOCK_CONTENDER),
                        {QStringLiteral("merge"), QStringLiteral("child"), QStringLiteral("here"),
                         QStringLiteral("Private"), QStringLiteral("Business")});
            QVERIFY(child.waitForStarted(mergeKillWait));
            QByteArray output;
            while (!output.contains("opened\n") && child.state() == QProcess::Running) {
                child.waitForReadyRead(mergeKillWait);
                output += child.readAllStandardOutput();
            }
            QVERIFY2(output.contains("opened\n"), output.constData());
            QElapsedTimer merging;
            merging.start();
            if (round == 0) {
                // The first round runs whole: the merge works, and its length spreads the kills.
                QVERIFY(child.waitForFinished(mergeKillWait));
                mergeMs = std::max<qint64>(merging.elapsed(), 1);
                QCOMPARE(child.exitCode(), 0);
            } else {
                // A little past the merge's length, so some kills fall after its end too. Every other round
                // aims at the last third, where the merged binder is saved and the other one goes to the
                // Trash: spread evenly, almost every kill fell before the save.
                const int span = int(mergeMs * 11 / 10) + 1;
                const int from = round % 2 == 0 ? int(mergeMs * 2 / 3) : 0;
                const int wait = from + QRandomGenerator::global()->bounded(std::max(span - from, 1));
                // A child that ended by itself within the wait is not killed (nor waited for again).
                if (!child.waitForFinished(wait) && child.state() == QProcess::Running) {
                    ::kill(pid_t(child.processId()), SIGKILL);
                    QVERIFY(child.waitForFinished(mergeKillWait));
                }
            }

            const QString round_ = QStringLiteral("round %1: ").arg(round);
            error.clear();
            const QStringList privateNow = mergeKillBeneficiaries(privatePath, &error);
            QVERIFY2(privateNow == privateNames || privateNow == mergedNames,
                     qPrintable(
                         round_ +
                         QStringLiteral("Private holds %1 payments; %2").arg(privateNow.size()).arg(error)));
            const bool businessThere = QFileInfo::exists(businessPath);
            const QStringList inTrash = mergeKillTrashed(QStringLiteral("Business.ZVda"));
            if (privateNow == privateNames) {
                ++before;
                QVERIFY2(businessThere, qPrintable(round_ + QStringLiteral("Business left unmerged")));
            } else if (businessThere) {
                ++bothThere;
            } else {
                ++trashed;
                QVERIFY2(inTrash.size() == 1, qPrintable(round_ + QStringLiteral("Business is nowhere")));
            }
            // "Business" reads whole wherever it is.
            const QString businessNow = businessThere ? businessPath : inTrash.value(0);
            QVERIFY2(mergeKillBeneficiaries(businessNow, &error) == businessNames,
                     qPrintable(round_ + businessNow + QStringLiteral(": ") + error));
        }
        qInfo("%d kills over a merge of %lld ms: %d before the merged save, %d merged with the other binder "
              "still in place, %d merged with the other binder in the Trash (the first, unkilled round "
              "included)",
              kills, mergeMs, before, bothThere, trashed);
    }
};

ZV_TEST_CLASS(BinderMergeKill)
#include "tst_BinderMergeKill.moc"
