// The child process of the bills kill test: opens the binder "Kill.ZVda" of a package folder, takes back
// what a killed run left claimed in the inbox, then in a loop reads the inbox's bills into payments,
// appends pages to bills, turns pages and deletes payments with their bills, saving the binder after each
// change, until it is killed. "READY" on standard output once the binder is open; "STEP <n>" before each
// step.
// Usage: bills_kill_child <package folder> <inbox folder> <seed>
#include "PdfTestFiles.h"
#include "binder/ZVNCommonInDocument6And7.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "binder/ZVNPdfImportHost.h"
#include "binder/ZVNPdfOcrManager.h"
#include "foundation/SystemServices.h"
#include "model/Payment.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <random>
#include <unistd.h>

namespace {

void billsKillLine(const QByteArray& line)
{
    const QByteArray text = line + '\n';
    [[maybe_unused]] const auto written = ::write(STDOUT_FILENO, text.constData(), size_t(text.size()));
}

// The binder file is the truth here: every change is saved before a file leaves its place.
class BillsKillHost : public ZVNPdfImportHost
{
public:
    explicit BillsKillHost(ZVNDocument& document) : document_(document) {}
    bool persistCurrentPayments() override { return document_.saveDocument(); }

private:
    ZVNDocument& document_;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 4)
        return 2;
    const QString package = QString::fromLocal8Bit(argv[1]);
    const QString inbox = QString::fromLocal8Bit(argv[2]);
    std::mt19937 random(uint32_t(std::stoul(argv[3])));
    auto chance = [&](int percent) { return int(random() % 100) < percent; };

    ZVNDocument document;
    const QString path = QDir(package).filePath(QStringLiteral("Kill.ZVda"));
    QString error;
    if (QFileInfo::exists(path)) {
        if (!document.readFromURL(path, &error)) {
            billsKillLine("ERROR " + error.toUtf8());
            return 3;
        }
    } else {
        document.setFileURL(path);
    }
    document.makeWindowControllers();
    BillsKillHost host(document);
    ZVNPdfImportHost::install(&host);
    auto& common = ZVNCommonInDocument6And7::sharedCommonInDocument6And7();
    common.setCurrentDocument(&document);
    common.recoverClaimedInboxFiles(inbox);
    billsKillLine("READY");

    QTemporaryDir scratch;
    const QString extra = scratch.filePath(QStringLiteral("extra.pdf"));
    {
        QFile file(extra);
        file.open(QIODevice::WriteOnly);
        file.write(pdftest::drawnPdf({[](QPainter& p) { p.drawText(QPointF(40, 40), "Appended page"); }}));
    }
    ZVNPdfOcrManager& bills = *document.zvnData().pdfOcrManager();
    for (int step = 0;; ++step) {
        billsKillLine("STEP " + QByteArray::number(step));
        const PaymentList current = document.currentPaymentsArray();
        const auto some = current.isEmpty() ? nullptr : current.at(qsizetype(random() % current.size()));
        const QStringList waiting = QDir(inbox).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
        if (!waiting.isEmpty() && chance(50)) {
            common.importInboxPDFAtPath(QDir(inbox).filePath(waiting.first()));
            if (!QTest::qWaitFor([&] { return common.isAllOcrActivityFinished(); }, 60000))
                billsKillLine("SLOW");
            // Saved as after every other step, so that kills also meet the index of bills just read on disk
            // (without it a short run could end with no bill indexed and prove nothing).
            document.saveDocument();
        } else if (some && chance(30)) {
            if (bills.appendPDFsAtPathsForPayment({extra}, some.get()))
                document.saveDocument();
        } else if (some && chance(40)) {
            if (bills.rotatePageOfPaymentBy(some.get(), 0, 90))
                document.saveDocument();
        } else if (some && (current.size() > 6 || chance(2))) {
            // Rarely below seven payments: deleted at once, the bills would seldom be indexed when the kill
            // comes.
            const QString bill = bills.detachPDFForPayment(some.get());
            document.deletePayment(some);
            if (document.saveDocument() && !bill.isNull())
                moveFileToTrash(bill);
        } else {
            QCoreApplication::processEvents();
        }
        ::usleep(useconds_t(random() % 3000));
    }
}
