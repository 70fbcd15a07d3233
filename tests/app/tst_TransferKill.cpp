// Transfers killed at any moment: one child process sends the payments of "Private", each with its bill, to
// "Business" one at a time while a second child has "Business" open and takes in what arrives; both are
// killed with SIGKILL at a random moment. After every kill the next start opens the two binders, in turns
// the receiving one first or the sending one first, and finds every payment of "Private" in exactly one of
// them, with its bill, and nothing left waiting. The first round runs to its end and gives the time over
// which the kills are spread.
//
// ZV_KILL_COUNT sets the number of kills (default 6; tools/transfer-kill-test runs hundreds).
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "binder/ZVNPdfOcrManager.h"
#include "database/ZVNDocumentsManager.h"
#include "database/ZVNLock.h"
#include "foundation/DataTreePaths.h"
#include "foundation/PathUtilities.h"
#include "model/kinds/PaymentQR.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <csignal>

namespace {

constexpr int transferKillWait = 120000; // a bound for a hang, not a speed target
constexpr int transferKillPaymentCount = 20;

QString transferKillFixture()
{
    return QDir(zvtest::isolatedRoot()).filePath(QStringLiteral("transfer-kill-package"));
}

bool transferKillCopyTree(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(path);
        if (it.fileInfo().isDir() ? QDir().mkpath(target) : QFile::copy(path, target))
            continue;
        // A file written atomically elsewhere just then (its temporary name renamed away) is no part of the
        // package; anything else that cannot be copied fails the fixture.
        if (QFileInfo::exists(path))
            return false;
    }
    return true;
}

// "<beneficiary> <bill>" of every payment in the binder's file.
QStringList transferKillHoldings(const QString& binder)
{
    ZVNDocument document;
    QString error;
    if (!document.readFromURL(ZVNDocumentsManager::fullPathOfDocument(binder), &error))
        return {QStringLiteral("<unreadable %1: %2>").arg(binder, error)};
    QStringList found;
    for (const auto& payment : document.zvnData().allPayments())
        found << payment->beneficiary() + QLatin1Char(' ') +
                     document.zvnData().pdfOcrManager()->pdfFileNameForPayment(payment.get());
    document.closeSuper();
    return found;
}

QProcess* transferKillChild(QObject* parent, const QStringList& arguments)
{
    auto* child = new QProcess(parent);
    child->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child->start(QStringLiteral(ZV_LOCK_CONTENDER), arguments);
    return child;
}

} // namespace

class TransferKill : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
        manager.closeAllDocuments();
        ZVNLock::setProcessIdentity({QStringLiteral("me"), QStringLiteral("here"), QStringLiteral("1")});
        QDir(currentDatabasePath()).removeRecursively();
        QVERIFY(manager.createEmptyDatabase(QStringLiteral("Business")));
        auto supplier = Entry::create<PaymentQR>();
        supplier->setBeneficiary(QStringLiteral("Supplier"));
        manager.currentDocument()->zvnData().setAllPayments({supplier});
        QVERIFY(manager.currentDocument()->saveDocument());
        QVERIFY(manager.createDocumentNamed(QStringLiteral("Private")));
        ZVNData& data = manager.currentDocument()->zvnData();
        PaymentList payments;
        for (int i = 0; i < transferKillPaymentCount; ++i) {
            auto payment = Entry::create<PaymentQR>();
            payment->setBeneficiary(QStringLiteral("P%1").arg(i, 2, 10, QLatin1Char('0')));
            payments << payment;
        }
        data.setAllPayments(payments);
        for (const auto& payment : std::as_const(payments)) {
            const QString bill = payment->beneficiary() + QStringLiteral(".pdf");
            QFile file(QDir(billsPDFFolderPath()).filePath(bill));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("%PDF-1.4\n% a bill\n");
            file.close();
            data.pdfOcrManager()->indexPaymentWithPdfFileName(*payment, bill);
        }
        QVERIFY(manager.currentDocument()->saveDocument());
        QVERIFY(manager.closeAllDocuments());
        QDir(transferKillFixture()).removeRecursively();
        QVERIFY(transferKillCopyTree(currentDatabasePath(), transferKillFixture()));
    }
    void cleanupTestCase() { ZVNDocumentsManager::sharedDocumentsManager().closeAllDocuments(); }

    void killedTransfersLoseNothingAndDoubleNothing()
    {
        const int kills = qEnvironmentVariableIntValue("ZV_KILL_COUNT") > 0
                              ? qEnvironmentVariableIntValue("ZV_KILL_COUNT")
                              : 6;
        auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
        QStringList expected = transferKillHoldings(QStringLiteral("Private"));
        QCOMPARE(expected.size(), transferKillPaymentCount);
        expected << transferKillHoldings(QStringLiteral("Business"));
        expected.sort();
        const QString stop = QDir(zvtest::isolatedRoot()).filePath(QStringLiteral("transfer-kill-stop"));

        qint64 runMs = 0;
        int noneSent = 0, someSent = 0, allSent = 0, receiverFirst = 0;
        for (int round = 0; round <= kills; ++round) {
            manager.closeAllDocuments();
            QDir(currentDatabasePath()).removeRecursively();
            QFile::remove(stop);
            QVERIFY(transferKillCopyTree(transferKillFixture(), currentDatabasePath()));

            QObject children;
            QProcess* receiver = transferKillChild(&children, {QStringLiteral("receive"), QStringLiteral("them"),
                                                                QStringLiteral("here"), QStringLiteral("Business"),
                                                                stop});
            QProcess* sender = transferKillChild(&children, {QStringLiteral("transferAll"), QStringLiteral("child"),
                                                              QStringLiteral("here"), QStringLiteral("Private"),
                                                              QStringLiteral("Business")});
            QVERIFY(sender->waitForStarted(transferKillWait) && receiver->waitForStarted(transferKillWait));
            QByteArray output;
            while (!output.contains("opened\n") && sender->state() == QProcess::Running) {
                sender->waitForReadyRead(transferKillWait);
                output += sender->readAllStandardOutput();
            }
            QVERIFY2(output.contains("opened\n"), output.constData());
            QElapsedTimer running;
            running.start();
            if (round == 0) {
                QVERIFY(sender->waitForFinished(transferKillWait));
                QCOMPARE(sender->exitCode(), 0);
                QFile(stop).open(QIODevice::WriteOnly);
                QVERIFY(receiver->waitForFinished(transferKillWait));
                QCOMPARE(receiver->exitCode(), 0);
                runMs = std::max<qint64>(running.elapsed(), 1);
            } else {
                // The sender is killed within its run; the receiver at the same moment or a little later.
                const int wait = QRandomGenerator::global()->bounded(int(runMs * 11 / 10) + 1);
                // A child that ended by itself within the wait is not killed (nor waited for again).
                if (!sender->waitForFinished(wait) && sender->state() == QProcess::Running) {
                    ::kill(pid_t(sender->processId()), SIGKILL);
                    QVERIFY(sender->waitForFinished(transferKillWait));
                }
                QTest::qWait(QRandomGenerator::global()->bounded(int(runMs / 10) + 1));
                if (receiver->state() == QProcess::Running) {
                    ::kill(pid_t(receiver->processId()), SIGKILL);
                    QVERIFY(receiver->waitForFinished(transferKillWait));
                }
            }
            const QString round_ = QStringLiteral("round %1: ").arg(round);
            const qsizetype left = transferKillHoldings(QStringLiteral("Private")).size();
            ++(left == transferKillPaymentCount ? noneSent : left == 0 ? allSent : someSent);

            // The next start: the killed children's locks are gone with them.
            QFile::remove(ZVNLock::lockFilePath());
            const bool businessFirst = round % 2 == 1;
            receiverFirst += businessFirst ? 1 : 0;
            const QStringList order = businessFirst ? QStringList{QStringLiteral("Business"), QStringLiteral("Private")}
                                                    : QStringList{QStringLiteral("Private"), QStringLiteral("Business")};
            for (const QString& binder : order)
                QVERIFY2(manager.defineDocumentNamedAsCurrent(binder + QStringLiteral(".ZVda")),
                         qPrintable(round_ + binder));
            QVERIFY(manager.closeAllDocuments());
            QStringList now = transferKillHoldings(QStringLiteral("Private")) +
                              transferKillHoldings(QStringLiteral("Business"));
            now.sort();
            QVERIFY2(now == expected, qPrintable(round_ + now.join(QLatin1Char(','))));
            QVERIFY2(!QFileInfo::exists(ZVNDocumentsManager::transferredPaymentsPath()),
                     qPrintable(round_ + QStringLiteral("payments still waiting")));
        }
        qInfo("%d kills over transfers of %lld ms: %d before the first payment left, %d with some sent, %d "
              "with all sent (the first, unkilled round included); the receiving binder opened first after "
              "%d of them",
              kills, runMs, noneSent, someSent, allSent, receiverFirst);
    }
};

ZV_TEST_CLASS(TransferKill)
#include "tst_TransferKill.moc"
