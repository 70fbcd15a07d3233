// The accounting export's reliability run: a child process exports rounds of sent payments into an automatic
// folder in a loop and is killed with SIGKILL at random moments (ZV_KILL_COUNT times, 5 in the ordinary run;
// tools/accounting-kill-test runs 200). The child journals every booking mark the moment the exporter sets
// it (the payment's index notification), so a mark set before its file is in place would be seen. After
// every kill: each journalled payment's file is there and whole, and every export file at its name is
// whole (no half-written file).
#include "TestMain.h"
#include "model/AllPayments.h"
#include "model/Payment.h"
#include "paymentfiles/accounting/ZVNAccountingExport.h"
#include "platform/AtomicFile.h"
#include "platform/Decimal.h"
#include "platform/NotificationCenter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

constexpr int kKillRoundSize = 40;

QString killRef(int round, int k)
{
    return QStringLiteral("R%1-P%2").arg(round).arg(k);
}

QString killAmount(int k)
{
    return QStringLiteral("%1.%2").arg(k * 37).arg(k % 100, 2, 10, QLatin1Char('0'));
}

// The whole text of a round's file: one line per payment, each closed by a line feed.
QByteArray killExpectedFile(int round)
{
    QByteArray text;
    for (int k = 0; k < kKillRoundSize; ++k)
        text += (killRef(round, k) + QLatin1Char(';') + killAmount(k) + QLatin1Char('\n')).toUtf8();
    return text;
}

QVariantMap killPlugin(const QString& folder)
{
    return QVariantMap{{"fields", QStringList{"beneficiary", "amount"}},
                       {"fieldSeparator", QStringLiteral(";")},
                       {"lineFeed", QStringLiteral("n")},
                       {"hasEndingCR", true},
                       {"encoding", 4},
                       {"automaticExportDirectory", folder}};
}

// The sender of a payment's notifications.
const void* killIdentity(const Payment& payment)
{
    return static_cast<const Entry*>(&payment);
}

// The child: exports round after round until it is killed.
[[noreturn]] void killChildLoop(const QString& folder)
{
    const QString exports = QDir(folder).filePath(QStringLiteral("exports"));
    ZVNAccountingExport exporter(QVariantMap{{"plugins", QVariantMap{{"K", killPlugin(exports)}}}});
    QFile journal(QDir(folder).filePath(QStringLiteral("journal")));
    if (!journal.open(QIODevice::Append))
        std::exit(3);
    int round = 0;
    while (QFileInfo::exists(QDir(exports).filePath(QStringLiteral("round-%1.txt").arg(round))))
        ++round;
    PaymentList payments;
    QHash<const void*, QString> refs;
    // Written straight to the file at the moment of the mark: a kill right after keeps it.
    NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("ZVNPaymentShouldBeIndexedNotification"), nullptr, nullptr,
        [&](const Notification& notification) {
            const auto it = refs.constFind(notification.object);
            if (it == refs.constEnd())
                return;
            for (const auto& payment : payments)
                if (killIdentity(*payment) == notification.object && payment->status().value_or(0) == 13) {
                    journal.write((it.value() + QLatin1Char('\n')).toUtf8());
                    journal.flush();
                    refs.remove(notification.object);
                    break;
                }
        });
    std::fprintf(stdout, "READY\n");
    std::fflush(stdout);
    for (;; ++round) {
        payments.clear();
        refs.clear();
        for (int k = 0; k < kKillRoundSize; ++k) {
            auto payment = AllPayments::newPaymentOfClass(QStringLiteral("PaymentCH"));
            payment->setBeneficiary(killRef(round, k));
            payment->setAmount(Decimal::fromString(killAmount(k)));
            payment->setStatus(12);
            refs.insert(killIdentity(*payment), QStringLiteral("round-%1.txt %2").arg(round).arg(killRef(round, k)));
            payments.append(payment);
        }
        exporter.exportPaymentsWithPluginProposedFileName(payments, QStringLiteral("K"),
                                                          QStringLiteral("round-%1").arg(round));
        if (exporter.lastWrittenPath().isEmpty())
            std::exit(4);
    }
}

QByteArray killRead(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class AccountingExportKillTest : public QObject
{
    Q_OBJECT

private slots:
    void child()
    {
        const QString folder = qEnvironmentVariable("ZV_ACCOUNTING_KILL_CHILD");
        if (folder.isEmpty())
            QSKIP("the child of the kill run only runs under it");
        killChildLoop(folder);
    }

    void killedExports()
    {
        const int kills = qMax(1, qEnvironmentVariableIntValue("ZV_KILL_COUNT") > 0
                                      ? qEnvironmentVariableIntValue("ZV_KILL_COUNT")
                                      : 5);
        QTemporaryDir root;
        const QString exports = root.filePath(QStringLiteral("exports"));
        QVERIFY(QDir().mkpath(exports));
        int marksChecked = 0;
        int filesChecked = 0;
        for (int kill = 0; kill < kills; ++kill) {
            QProcess child;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("ZV_ACCOUNTING_KILL_CHILD"), root.path());
            child.setProcessEnvironment(environment);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("AccountingExportKillTest"), QStringLiteral("child")});
            QVERIFY(child.waitForStarted());
            QVERIFY2(QTest::qWaitFor(
                         [&] {
                             while (child.canReadLine())
                                 if (child.readLine().startsWith("READY"))
                                     return true;
                             return child.state() != QProcess::Running;
                         },
                         120000),
                     "the child did not get ready");
            QVERIFY2(child.state() == QProcess::Running, qPrintable(QString::fromUtf8(child.readAllStandardError())));
            QTest::qWait(int(QRandomGenerator::global()->bounded(5, 400)));
            child.kill();
            QVERIFY(child.waitForFinished(30000));

            // Every file at its name is whole.
            for (const QString& name : QDir(exports).entryList(QDir::Files | QDir::Hidden)) {
                if (AtomicFile::isTemporaryName(QFile::encodeName(name)))
                    continue; // the writer's own temporary, never at the file's name
                QVERIFY2(name.startsWith(QLatin1String("round-")) && name.endsWith(QLatin1String(".txt")),
                         qPrintable(name));
                const int round = name.mid(6, name.size() - 10).toInt();
                QVERIFY2(killRead(QDir(exports).filePath(name)) == killExpectedFile(round),
                         qPrintable(QStringLiteral("%1 is not whole").arg(name)));
                ++filesChecked;
            }
            // Every mark has its file, holding its payment's line.
            const QList<QByteArray> marks = killRead(root.filePath(QStringLiteral("journal"))).split('\n');
            for (const QByteArray& mark : marks) {
                if (mark.isEmpty())
                    continue;
                const QList<QByteArray> parts = mark.split(' ');
                QCOMPARE(parts.size(), 2);
                const QByteArray text = killRead(QDir(exports).filePath(QString::fromUtf8(parts.at(0))));
                QVERIFY2(text.contains(parts.at(1) + ';'),
                         qPrintable(QStringLiteral("%1 marked without its file").arg(QString::fromUtf8(mark))));
                ++marksChecked;
            }
        }
        qInfo("accounting kill run: %d kills, %d file checks, %d mark checks", kills, filesChecked, marksChecked);
        QVERIFY(marksChecked > 0 || kills < 3);
    }
};

ZV_TEST_CLASS(AccountingExportKillTest)

#include "tst_AccountingExportKill.moc"
