// Reliability of the binder's files when the program dies at any moment: a child process opens a binder,
// edits and saves it in a loop and writes crash backups; the test kills it with SIGKILL at random moments.
// After every kill the binder file must open and hold the state of the last save or of the one before, its
// archived payments unchanged, and the crash backup must restore the current payments of the last change
// whose snapshot may have reached the disk (between the last one reported written and the last one asked
// for). The next child then opens the binder as the application does after a crash.
//
// ZV_KILL_COUNT sets the number of kills (default 8; tools/binder-kill-test runs hundreds).
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNFastSaveManager.h"
#include "model/kinds/PaymentQR.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <random>
#include <sys/types.h>

namespace {

QByteArray killTestDigest(const PaymentList& payments)
{
    QByteArrayList parts;
    for (const auto& payment : payments)
        parts << (payment->beneficiary() + QLatin1Char(':') +
                  payment->amount().value_or(Decimal()).toString())
                     .toUtf8();
    return parts.isEmpty() ? QByteArray("-") : parts.join(',');
}

// What one child's output says about the moment it was killed.
struct KillTestLife
{
    QList<QPair<quint64, QByteArray>> states; // (first sequence, digest), in order
    quint64 lastWritten = 0;                  // 0: none reported in this life
    QList<QByteArray> savesBegun;
    QList<qsizetype> saveStates; // for each save, the state announced right before it
    int savesEnded = 0;
    QByteArray ready;
    bool hasReady = false;

    void read(const QByteArray& output)
    {
        for (const QByteArray& line : output.split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            if (words.size() == 3 && words[0] == "STATE")
                states.append({words[1].toULongLong(), words[2]});
            else if (words.size() == 3 && words[0] == "WRITTEN" && words[2] == "1")
                lastWritten = std::max(lastWritten, words[1].toULongLong());
            else if (words.size() == 2 && words[0] == "SAVE-BEGIN") {
                savesBegun.append(words[1]);
                saveStates.append(states.size() - 1);
            } else if (words.size() == 2 && words[0] == "SAVE-END" && words[1] == "1")
                ++savesEnded;
            else if (words.size() == 2 && words[0] == "READY") {
                ready = words[1];
                hasReady = true;
            }
        }
    }
    // The digests a backup snapshot on disk may hold: those of the snapshots from the last one reported
    // written to the last one asked for; the previous life's when none was written in this one. When the
    // binder file holds a save of this life, never a state older than that save's.
    QSet<QByteArray> possibleBackupStates(const QByteArray& previous, qsizetype oldestState) const
    {
        QSet<QByteArray> possible;
        if (lastWritten == 0 && oldestState < 0)
            possible.insert(previous);
        for (qsizetype i = std::max<qsizetype>(oldestState, 0); i < states.size(); ++i) {
            const quint64 next = i + 1 < states.size() ? states[i + 1].first : ~quint64(0);
            if (next > lastWritten)
                possible.insert(states[i].second);
        }
        return possible;
    }
};

} // namespace

class BinderKillRecovery : public QObject
{
    Q_OBJECT

private slots:
    void killedAtRandomMoments()
    {
        const int kills = qEnvironmentVariableIntValue("ZV_KILL_COUNT") > 0
                              ? qEnvironmentVariableIntValue("ZV_KILL_COUNT")
                              : 8;
        QTemporaryDir package;
        const QString binderPath = package.filePath("Kill.ZVda");
        {
            ZVNData initial;
            auto archived = Entry::create<PaymentQR>();
            archived->setBeneficiary(QStringLiteral("Archived"));
            archived->setAmount(Decimal(5));
            archived->setOrderNumber(1);
            initial.addPayment(archived);
            QVERIFY(initial.writeToFile(binderPath));
        }
        const QByteArray archivedDigest = "Archived:5";
        QByteArray fileState = "-";
        QByteArray restoredState = "-";
        std::mt19937 dice{uint32_t(QDateTime::currentMSecsSinceEpoch())};
        int duringStart = 0, duringSave = 0, afterSaves = 0, restoredChanges = 0, totalSaves = 0;
        QElapsedTimer clock;
        clock.start();

        for (int round = 0; round < kills; ++round) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QStringLiteral(ZV_BINDER_KILL_CHILD), {package.path(), QString::number(round + 1)});
            QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
            QByteArray output;
            // Some kills land while the child opens and restores, most while it works.
            const bool early = dice() % 5 == 0;
            if (!early) {
                while (!output.contains("READY") && child.state() == QProcess::Running) {
                    child.waitForReadyRead(20);
                    output += child.readAllStandardOutput();
                }
            }
            QElapsedTimer wait;
            wait.start();
            const int delay = int(dice() % (early ? 400 : 200));
            while (wait.elapsed() < delay && child.state() == QProcess::Running) {
                child.waitForReadyRead(5);
                output += child.readAllStandardOutput();
            }
            QVERIFY2(child.state() == QProcess::Running, output.right(500).constData());
            ::kill(pid_t(child.processId()), SIGKILL);
            QVERIFY(child.waitForFinished(10000));
            output += child.readAllStandardOutput();

            KillTestLife life;
            life.read(output);
            if (life.hasReady)
                QCOMPARE(life.ready, restoredState); // the child restored what the test restored
            else
                ++duringStart;

            // The binder file: the last save's state or the one before; archived payments untouched.
            QString error;
            auto data = ZVNData::zvnDataWithContentsOfFile(binderPath, &error);
            QVERIFY2(data, qPrintable(QStringLiteral("kill %1: %2").arg(round).arg(error)));
            QCOMPARE(killTestDigest(data->donePaymentsArray()), archivedDigest);
            const QByteArray onDisk = killTestDigest(data->currentPaymentsArray());
            QSet<QByteArray> possibleFiles{fileState};
            if (!life.savesBegun.isEmpty()) {
                possibleFiles = {life.savesBegun.last()};
                if (life.savesEnded < life.savesBegun.size())
                    possibleFiles.insert(life.savesBegun.size() > 1
                                             ? life.savesBegun.at(life.savesBegun.size() - 2)
                                             : fileState);
            }
            QVERIFY2(
                possibleFiles.contains(onDisk),
                qPrintable(
                    QStringLiteral("kill %1: binder holds %2").arg(round).arg(QString::fromUtf8(onDisk))));
            // The oldest save of this life the file may be, if any.
            qsizetype savedState = -1;
            for (qsizetype i = std::max<qsizetype>(0, life.savesBegun.size() - 2); i < life.savesBegun.size();
                 ++i)
                if (life.savesBegun.at(i) == onDisk && savedState < 0) {
                    // A save cut short leaves the file it replaces; when both hold the same payments (two
                    // empty lists, say), the digest cannot tell which is on disk, so nothing is assumed.
                    const QByteArray replaced = i > 0 ? life.savesBegun.at(i - 1) : fileState;
                    if (i >= life.savesEnded && replaced == onDisk)
                        continue;
                    savedState = life.saveStates.at(i);
                }
            totalSaves += life.savesEnded;
            duringSave += life.savesEnded < life.savesBegun.size() ? 1 : 0;
            afterSaves += life.savesEnded > 0 ? 1 : 0;
            fileState = onDisk;

            // The crash backup: the current payments of the last change that may be on disk.
            ZVNFastSaveManager manager;
            manager.setupWithPackagePathBinderNamedPaymentsToSavePdfBillsIndexes(
                package.path(), QStringLiteral("Kill"), data->currentPaymentsArray(), ArchiveValue());
            manager.checkCrashedForZvnData(*data);
            const QByteArray restored = killTestDigest(data->currentPaymentsArray());
            const QSet<QByteArray> possible = life.possibleBackupStates(restoredState, savedState);
            QVERIFY2(possible.contains(restored),
                     qPrintable(QStringLiteral("kill %1: restored %2, last written %3, output tail:\n%4")
                                    .arg(round)
                                    .arg(QString::fromUtf8(restored))
                                    .arg(life.lastWritten)
                                    .arg(QString::fromUtf8(output.right(600)))));
            QCOMPARE(killTestDigest(data->donePaymentsArray()), archivedDigest);
            restoredChanges += restored != onDisk ? 1 : 0;
            restoredState = restored;
            if ((round + 1) % 50 == 0)
                qInfo("%d kills checked", round + 1);
        }
        qInfo("%d kills in %lld s: %d while opening and restoring, %d during a full save, %d after at least "
              "one "
              "full save (%d saves in all), %d restores that brought back unsaved changes; every binder file "
              "opened with the state of its last or previous save, every backup restored the last change",
              kills, clock.elapsed() / 1000, duringStart, duringSave, afterSaves, totalSaves,
              restoredChanges);
    }
};

ZV_TEST_CLASS(BinderKillRecovery)
#include "tst_BinderKillRecovery.moc"
