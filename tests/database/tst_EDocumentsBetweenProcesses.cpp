// The e-documents store of a database that two copies of the program use at once, one of them a real second
// process (under another user id where the machine allows it): each save takes in what the other saved
// since, so a document one copy imported is never lost when the other saves, a document one copy deleted does
// not come back, and the marks each copy changed stand.
#include "TestMain.h"
#include "database/ZVNDocumentsManager.h"
#include "database/ZVNEDocument.h"
#include "database/ZVNEDocumentsManager.h"
#include "foundation/PathUtilities.h"
#include "platform/SharedFileGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <atomic>
#include <memory>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int eDocProcWait = 60000; // a bound for a hang, not a speed target

ZVNEDocumentPtr eDocProcRecord(const QString& id, int type = 3)
{
    auto record = std::make_shared<ZVNEDocument>();
    record->setBank(QStringLiteral("BCV"));
    record->setAccountForBankConnectionAsDirectory(QStringLiteral("CH7500767000123456789"));
    record->setUniqueIDFromBank(id);
    record->setFile(id + QStringLiteral(".pdf"));
    record->setType(type);
    record->setDate(QDateTime(QDate(2026, 2, 28), QTime(12, 0)));
    return record;
}

// A folder every user may write, reached through folders every user may enter; the store's file in it.
QString eDocProcSharedStorePath()
{
    const QString root = QDir(zvtest::isolatedRoot()).canonicalPath();
    const QString folder = QDir(root).filePath(QStringLiteral("SharedEDocumentsFolder"));
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder) || ::chmod(QFile::encodeName(folder).constData(), 0777) != 0)
        return QString();
    // Up to the test's own root, never beyond it.
    for (QString up = QFileInfo(folder).absolutePath(); up.startsWith(root); up = QFileInfo(up).absolutePath()) {
        ::chmod(QFile::encodeName(up).constData(), 0755);
        if (up == root)
            break;
    }
    return QDir(folder).filePath(QStringLiteral("SharedEDocuments"));
}

bool eDocProcCanRunAsAnotherUser()
{
    return ::geteuid() == 0 && !QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty();
}

std::unique_ptr<QProcess> eDocProcStart(const QStringList& arguments, bool anotherUser)
{
    auto process = std::make_unique<QProcess>();
    if (anotherUser)
        process->start(QStringLiteral("setpriv"),
                       QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                   QStringLiteral("--clear-groups"), QStringLiteral(ZV_LOCK_CONTENDER)} +
                           arguments);
    else
        process->start(QStringLiteral(ZV_LOCK_CONTENDER), arguments);
    return process;
}

QByteArray eDocProcNextLine(QProcess& process)
{
    while (!process.canReadLine())
        if (!process.waitForReadyRead(eDocProcWait))
            return QByteArray();
    return process.readLine().trimmed();
}

QString eDocProcOutcome(QProcess& process)
{
    return QStringLiteral("exit %1: %2").arg(process.exitCode()).arg(QString::fromUtf8(process.readAllStandardError()));
}

// The ids in the file, each with "*" when seen, sorted.
QStringList eDocProcIdsInFile(const QString& path)
{
    QString error;
    const auto store = ZVNEDocumentsManager::loadedEDocumentsManager(path, &error);
    if (!store)
        return {error};
    QStringList ids;
    for (const auto& [id, record] : store->eDocuments())
        ids << id + (record->seen() ? QStringLiteral("*") : QString());
    ids.sort();
    return ids;
}

} // namespace

class EDocumentsBetweenProcesses : public QObject
{
    Q_OBJECT

private slots:
    // This copy and a second process (of another user in the second row) load the store of A, B, C; the
    // other adds X, deletes A and marks B seen and saves first; this copy adds Y and deletes C and saves
    // after. Neither's document is lost, neither's deletion comes back, the mark stands.
    void twoCopiesKeepEachOthersChanges_data()
    {
        QTest::addColumn<bool>("anotherUser");
        QTest::newRow("same user") << false;
        QTest::newRow("another user") << true;
    }
    void twoCopiesKeepEachOthersChanges()
    {
        QFETCH(bool, anotherUser);
        if (anotherUser && !eDocProcCanRunAsAnotherUser())
            QSKIP("a second user id needs root and setpriv");
        const QString path = eDocProcSharedStorePath();
        QVERIFY(!path.isEmpty());
        {
            ZVNEDocumentsManager first;
            first.setPath(path);
            for (const char* id : {"A", "B", "C"})
                first.addEDocument(eDocProcRecord(QString::fromLatin1(id)));
            QVERIFY(first.save());
        }
        QString error;
        const auto mine = ZVNEDocumentsManager::loadedEDocumentsManager(path, &error);
        QVERIFY2(mine, qPrintable(error));

        auto other = eDocProcStart({QStringLiteral("edocs"), path, QStringLiteral("X"), QStringLiteral("A"),
                                    QStringLiteral("B")},
                                   anotherUser);
        QVERIFY2(other->waitForStarted(eDocProcWait), "the second process did not start");
        QCOMPARE(eDocProcNextLine(*other), QByteArray("loaded"));
        mine->addEDocument(eDocProcRecord(QStringLiteral("Y")));
        mine->deleteEDocuments({mine->eDocumentForUniqueID(QStringLiteral("C"))});
        other->write("go\n");
        const QByteArray said = eDocProcNextLine(*other);
        QVERIFY2(said == "saved", qPrintable(said + ' ' + eDocProcOutcome(*other)));
        QVERIFY(other->waitForFinished(eDocProcWait));
        QCOMPARE(other->exitCode(), 0);

        QVERIFY(mine->save(&error));
        const QStringList expected{QStringLiteral("B*"), QStringLiteral("X"), QStringLiteral("Y")};
        QCOMPARE(eDocProcIdsInFile(path), expected);
        // This copy shows what the file holds, and indexes it: the other's document is found by its account.
        QStringList held;
        for (const auto& [id, record] : mine->eDocuments())
            held << id + (record->seen() ? QStringLiteral("*") : QString());
        held.sort();
        QCOMPARE(held, expected);
        QCOMPARE(mine->eDocumentsForBankAccountYearQuarterType(QStringLiteral("BCV"),
                                                               QStringLiteral("CH7500767000123456789"),
                                                               QStringLiteral("2026"), QStringLiteral("all"), 3)
                     .size(),
                 3);
        QVERIFY(!mine->isUniqueIDKnown(QStringLiteral("A"))); // deleted elsewhere: may be fetched again
        QVERIFY(mine->isUniqueIDKnown(QStringLiteral("X")));
    }

    // Two stores of one process on one file, saved in turn (the second one twice, also from another
    // thread): the type one copy filed a record under and the seen mark the other set both stand, the
    // documents not to download of both are kept, and a deletion saved from another thread is taken in.
    void marksAndListsOfBothCopiesStand()
    {
        const QString path = eDocProcSharedStorePath();
        QVERIFY(!path.isEmpty());
        {
            ZVNEDocumentsManager seed;
            seed.setPath(path);
            seed.addEDocument(eDocProcRecord(QStringLiteral("A")));
            seed.addEDocument(eDocProcRecord(QStringLiteral("B")));
            seed.toEDocumentsNotToDownloadAddIBANForBankID(QStringLiteral("CH1"), QStringLiteral("N0"));
            QVERIFY(seed.save());
        }
        const auto one = ZVNEDocumentsManager::loadedEDocumentsManager(path);
        const auto two = ZVNEDocumentsManager::loadedEDocumentsManager(path);
        QVERIFY(one && two);

        const ZVNEDocumentPtr filed = one->eDocumentForUniqueID(QStringLiteral("A"));
        filed->setType(1);
        one->reIndexEDocumentOldType(filed, 3);
        one->toEDocumentsNotToDownloadAddIBANForBankID(QStringLiteral("CH1"), QStringLiteral("N1"));
        QVERIFY(one->save());

        two->eDocumentForUniqueID(QStringLiteral("A"))->setSeen(true);
        two->toEDocumentsNotToDownloadAddIBANForBankID(QStringLiteral("CH2"), QStringLiteral("N2"));
        QVERIFY(two->save());
        QCOMPARE(two->eDocumentForUniqueID(QStringLiteral("A"))->type(), 1);
        QVERIFY(two->eDocumentForUniqueID(QStringLiteral("A"))->seen());
        QStringList notToDownload = two->allEDocumentsNotToDownload();
        notToDownload.sort();
        QCOMPARE(notToDownload, (QStringList{QStringLiteral("N0"), QStringLiteral("N1"), QStringLiteral("N2")}));

        // A deletion by the first, saved from another thread, reaches the second at its next save.
        one->deleteEDocuments({one->eDocumentForUniqueID(QStringLiteral("B"))});
        std::atomic<bool> saved = false;
        std::thread elsewhere([&] { saved = one->save(); });
        QTRY_VERIFY_WITH_TIMEOUT(saved, eDocProcWait);
        elsewhere.join();
        QCoreApplication::processEvents(); // the record of what the first wrote comes back here
        QVERIFY(two->save());
        QVERIFY(!two->eDocumentForUniqueID(QStringLiteral("B")));
        const auto reread = ZVNEDocumentsManager::loadedEDocumentsManager(path);
        QVERIFY(reread);
        QCOMPARE(int(reread->eDocuments().size()), 1);
        QCOMPARE(reread->eDocumentForUniqueID(QStringLiteral("A"))->type(), 1);
        QVERIFY(reread->eDocumentForUniqueID(QStringLiteral("A"))->seen());
    }
};

ZV_TEST_CLASS(EDocumentsBetweenProcesses)
#include "tst_EDocumentsBetweenProcesses.moc"
