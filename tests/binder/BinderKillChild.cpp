// The child process of the kill test: opens the binder "Kill.ZVda" of a package folder as the application
// does after a crash (restoring its current payments from the crash backup), then edits and saves it in a
// loop until it is killed. It tells the test on standard output, one line per write(2), what it is about
// to do, so the test can tell which states the files may hold when the kill comes:
//   "STATE <next sequence> <digest>"  the state every backup snapshot from that sequence on holds
//   "WRITTEN <sequence> <ok>"         a snapshot (or removal) is on disk (from the writer's thread)
//   "SAVE-BEGIN <digest>", "SAVE-END <ok>"  around each full save
//   "READY <digest>"                  the binder is open, with what was restored
// Usage: binder_kill_child <package folder> <seed>
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "binder/ZVNFastSaveManager.h"
#include "model/kinds/PaymentQR.h"

#include <QCoreApplication>
#include <QDir>
#include <random>
#include <unistd.h>

namespace {

void killChildLine(const QByteArray& line)
{
    const QByteArray text = line + '\n';
    [[maybe_unused]] const auto written = ::write(STDOUT_FILENO, text.constData(), size_t(text.size()));
}

QByteArray killChildDigest(const PaymentList& payments)
{
    QByteArrayList parts;
    for (const auto& payment : payments)
        parts << (payment->beneficiary() + QLatin1Char(':') +
                  payment->amount().value_or(Decimal()).toString())
                     .toUtf8();
    return parts.isEmpty() ? QByteArray("-") : parts.join(',');
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QString package = QString::fromLocal8Bit(argv[1]);
    std::mt19937 random(uint32_t(std::stoul(argv[2])));
    auto chance = [&](int percent) { return int(random() % 100) < percent; };

    ZVNDocument document;
    const QString path = QDir(package).filePath(QStringLiteral("Kill.ZVda"));
    QString error;
    if (!document.readFromURL(path, &error)) {
        killChildLine("ERROR " + error.toUtf8());
        return 3;
    }
    document.makeWindowControllers();
    ZVNFastSaveManager& backup = ZVNFastSaveManager::sharedFastSaveManager();
    backup.setWriteObserver([](quint64 sequence, bool ok) {
        killChildLine("WRITTEN " + QByteArray::number(sequence) + ' ' + QByteArray::number(int(ok)));
    });
    auto announce = [&] {
        killChildLine("STATE " + QByteArray::number(backup.lastSnapshotSequence() + 1) + ' ' +
                      killChildDigest(document.currentPaymentsArray()));
    };
    // What the lists do after each change of the current payments.
    auto backUp = [&] {
        announce();
        backup.setPaymentsToSave(document.currentPaymentsArray());
        backup.saveDocumentFast();
    };
    QObject::connect(&document, &ZVNDocument::changed, backUp);

    // Opening: the binder's backup is set up, the run follows a crash, the window is reset.
    backup.setupWithPackagePathBinderNamedPaymentsToSavePdfBillsIndexes(
        package, document.currentBinderName(), document.currentPaymentsArray(), ArchiveValue());
    backup.checkCrashedForZvnData(document.zvnData());
    announce();
    backup.saveDocumentFastRemovingPreviousBackup();
    killChildLine("READY " + killChildDigest(document.currentPaymentsArray()));

    for (int step = 0;; ++step) {
        const PaymentList current = document.currentPaymentsArray();
        const auto some = current.isEmpty() ? nullptr : current.at(qsizetype(random() % current.size()));
        if (chance(15)) {
            announce();
            killChildLine("SAVE-BEGIN " + killChildDigest(document.currentPaymentsArray()));
            const bool saved = document.saveWithWaitPanel();
            killChildLine("SAVE-END " + QByteArray::number(int(saved)));
        } else if (some && (current.size() > 12 || chance(25))) {
            document.deletePayment(some);
        } else if (some && chance(40)) {
            // An edit in a slip: the payment changes, then the list hands the payments over.
            some->setAmount(Decimal(int(random() % 100000)));
            backUp();
        } else {
            auto payment = Entry::create<PaymentQR>();
            payment->setBeneficiary(QStringLiteral("P%1-%2").arg(argv[2]).arg(step));
            payment->setAmount(Decimal(int(random() % 100000)));
            payment->setOrderNumber(0);
            document.addPayment(payment);
        }
        ::usleep(useconds_t(random() % 2000));
    }
}
