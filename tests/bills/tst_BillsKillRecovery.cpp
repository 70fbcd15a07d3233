// The bills' reliability run: a child process reads bills from the inbox into payments, appends pages,
// turns pages and deletes payments with their bills in a loop and is killed with SIGKILL at random
// moments (ZV_KILL_COUNT times, 8 in the ordinary run; tools/bills-kill-test runs 200). After every kill
// the binder opens, every bill it indexes is in the bills folder and opens as a PDF, no inbox file is lost
// (each is still in the inbox, claimed, in the Trash or a bill) and none is attached twice.
#include "PdfTestFiles.h"
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "binder/ZVNPdfOcrManager.h"
#include "foundation/DataTreePaths.h"
#include "platform/PdfDocument.h"
#include "platform/PdfPages.h"
#include "foundation/PathUtilities.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QPageSize>
#include <QPdfWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A one-page bill whose document title is its mark: copies, appended pages and turns keep it.
QByteArray billsKillInboxPdf(const QString& mark)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setTitle(mark);
    writer.setResolution(72);
    // A small page reads fast, so that many readings end between two kills.
    writer.setPageSize(QPageSize(QSizeF(144, 144), QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    painter.drawText(QPointF(10, 40), mark);
    painter.end();
    return bytes;
}

QByteArray billsKillBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(PdfDocument::maximumFileSize()) : QByteArray();
}

// Read from the file's own bytes: opening by path sets aside room for the largest PDF each time, which
// the sanitizers fill, and the checks after each kill open every file there is.
QString billsKillMark(const QString& path)
{
    const auto pdf = PdfDocument::fromData(billsKillBytes(path));
    return pdf ? pdf->metadata().title : QString();
}


// The desktop's Trash of the isolated test home: moving to the Trash goes where trashPath() looks.
inline void billsKillIsolatedTrash()
{
    qputenv("XDG_DATA_HOME", QFile::encodeName(QDir::cleanPath(trashPath() + QStringLiteral("/../.."))));
}

} // namespace

class TestBillsKillRecovery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { billsKillIsolatedTrash(); }

    void everyKillLeavesTheBillsWhole()
    {
        const int kills = qMax(1, qEnvironmentVariableIntValue("ZV_KILL_COUNT") > 0
                                      ? qEnvironmentVariableIntValue("ZV_KILL_COUNT")
                                      : 8);
        QTemporaryDir package;
        QTemporaryDir inbox;
        QDir(billsPDFFolderPath()).removeRecursively();
        QDir(QFileInfo(trashPath()).absolutePath()).removeRecursively();
        QStringList marks;
        int made = 0;
        const auto refill = [&] {
            while (QDir(inbox.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files).size() < 3) {
                const QString mark = QStringLiteral("Inbox-%1").arg(++made);
                QFile file(inbox.filePath(mark + QStringLiteral(".pdf")));
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write(billsKillInboxPdf(mark));
                marks << mark;
            }
        };
        QElapsedTimer clock;
        clock.start();
        int maxIndexed = 0;
        int attachedAtEnd = 0;
        for (int kill = 0; kill < kills; ++kill) {
            refill();
            QProcess child;
            child.setProcessChannelMode(QProcess::SeparateChannels);
            child.start(QStringLiteral(ZV_BILLS_KILL_CHILD),
                        {package.path(), inbox.path(), QString::number(1000 + kill)});
            QVERIFY(child.waitForStarted());
            QVERIFY2(QTest::qWaitFor([&] { return child.canReadLine() || child.state() != QProcess::Running; }, 60000),
                     "the child did not get ready");
            QVERIFY2(child.readLine().startsWith("READY"), qPrintable(QString::fromUtf8(child.readAllStandardError())));
            QTest::qWait(int(QRandomGenerator::global()->bounded(100, 2500)));
            child.kill();
            QVERIFY(child.waitForFinished(30000));

            // The binder opens.
            const QString binder = QDir(package.path()).filePath(QStringLiteral("Kill.ZVda"));
            ZVNDocument reopened;
            QString error;
            if (QFileInfo::exists(binder))
                QVERIFY2(reopened.readFromURL(binder, &error), qPrintable(error));
            // Every indexed bill is there and opens.
            const auto& bills = reopened.zvnData().pdfOcrManager();
            QHash<QString, int> attached;
            const QSet<QString> indexed = bills->allPdfsReferencedInBinder();
            maxIndexed = qMax(maxIndexed, int(indexed.size()));
            for (const QString& name : indexed) {
                const QString path = QDir(billsPDFFolderPath()).filePath(name);
                QVERIFY2(QFileInfo(path).isFile(), qPrintable(QStringLiteral("kill %1: %2 missing").arg(kill).arg(name)));
                QVERIFY2(PdfPages::fromData(billsKillBytes(path)), qPrintable(QStringLiteral("kill %1: %2 broken").arg(kill).arg(name)));
                ++attached[billsKillMark(path)];
            }
            attachedAtEnd = int(indexed.size());
            // No inbox file attached twice, none lost.
            QSet<QString> found;
            for (auto it = attached.cbegin(); it != attached.cend(); ++it) {
                QVERIFY2(it.value() == 1, qPrintable(QStringLiteral("kill %1: %2 attached %3 times").arg(kill).arg(it.key()).arg(it.value())));
                found.insert(it.key());
            }
            const QStringList places = {inbox.path(), QDir(inbox.path()).filePath(QStringLiteral(".claimed")),
                                        trashPath(), billsPDFFolderPath()};
            for (const QString& place : places)
                for (const QFileInfo& file : QDir(place).entryInfoList(QDir::Files))
                    found.insert(billsKillMark(file.filePath()));
            for (const QString& mark : marks)
                QVERIFY2(found.contains(mark), qPrintable(QStringLiteral("kill %1: %2 lost").arg(kill).arg(mark)));
            qInfo("kill %d: binder opens, %d bills indexed and whole, %d inbox bills all found once", kill + 1,
                  int(indexed.size()), int(marks.size()));
        }
        // The run must have attached bills, or it proved nothing about them.
        if (kills >= 8)
            QVERIFY(maxIndexed > 0);
        qInfo("%d kills in %.1f s: %d inbox bills made, at most %d bills indexed at once, %d at the end",
              kills, clock.elapsed() / 1000.0, made, maxIndexed, attachedAtEnd);
    }
};

ZV_TEST_CLASS(TestBillsKillRecovery)
#include "tst_BillsKillRecovery.moc"
