// PDF bills read into payments through the binder's import queue: each published QR-bill becomes a QR
// payment whose payload is the published one byte for byte, whose fields are that payload's, and whose
// IBAN, reference, currency and amount are what the payment part prints (read with pdftotext); an invoice
// without a code, a damaged, an encrypted and an oversized file each become a failed reading with the file
// attached; the stored bills pass qpdf --check. The queue reads one bill at a time in drop order while the
// busy panel counts down, holds bills back while they cannot be taken and retries them, passes over the
// locked binder silently, and lets an inbox file go to the Trash only once its bill is attached.
#include "PdfTestFiles.h"
#include "QRBillSample.h"
#include "TestMain.h"
#include "bills/ZVNBillQrSearch.h"
#include "binder/ZVNCommonInDocument6And7.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "binder/ZVNPdfImportHost.h"
#include "binder/ZVNPdfOcrManager.h"
#include "foundation/DataTreePaths.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"
#include "model/kinds/PaymentOCRFailed.h"
#include "model/kinds/PaymentOpticalQR.h"
#include "model/kinds/PaymentQR.h"
#include "platform/Barcode.h"
#include "platform/PdfDocument.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

namespace {

class BillReadingHost : public ZVNPdfImportHost
{
public:
    bool refuses = false;
    bool locked = false;
    bool persists = true;
    int beeps = 0;
    int alerts = 0;
    QList<int> counts;
    bool refusesBillsNow() override { return refuses; }
    bool showsLockedBinder() override { return locked; }
    void showBusySheet(int count) override
    {
        if (counts.isEmpty() || counts.last() != count)
            counts << count;
    }
    QStringList alertMessages;
    void showAlert(const QString&, const QString& message) override
    {
        ++alerts;
        alertMessages << message;
    }
    void beep() override { ++beeps; }
    bool persistCurrentPayments() override { return persists; }
};

// What a reading reports, in order.
struct BillReadingRecorder : ZVNPdfOcrManagerDelegate
{
    QStringList reports;
    void addPdfPathToQueue(const QString&) override {}
    void displayPdfConversionProgress() override {}
    void handleConvertedPDFWithInfo(const QString&, const QString&, const QImage&) override { reports << "found"; }
    void handleMissingSwissQrAtPath(const QString&) override { reports << "missing"; }
    void handleFailedSwissQrAtPath(const QString&) override { reports << "misformSwissQR"; }
    void noteUnsearchedPagesAtPath(const QString&, int searched, int pages) override
    {
        reports << QStringLiteral("unsearched %1 of %2").arg(searched).arg(pages);
    }
};

// A page with the code of `text` where a payment part has it.
std::function<void(QPainter&)> billReadingCodePage(const QString& text)
{
    const QImage code = Barcode::makeQrImage(text, 8);
    return [code](QPainter& p) { p.drawImage(QRectF(200, 500, 166, 166), code); };
}

QString billReadingWrite(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

QByteArray billReadingRead(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// "987 654 321.50": the amount as the payment part prints it.
QString billReadingPrintedAmount(const QString& amount)
{
    const QString whole = amount.section(u'.', 0, 0);
    QString grouped;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0)
            grouped += u' ';
        grouped += whole.at(i);
    }
    return grouped + u'.' + amount.section(u'.', 1, 1).leftJustified(2, u'0');
}

QString billReadingCollapsed(const QString& text)
{
    return QString(text).replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
}


// The desktop's Trash of the isolated test home: moving to the Trash goes where trashPath() looks.
inline void billReadingIsolatedTrash()
{
    qputenv("XDG_DATA_HOME", QFile::encodeName(QDir::cleanPath(trashPath() + QStringLiteral("/../.."))));
}

} // namespace

class TestBillReading : public QObject
{
    Q_OBJECT

    BillReadingHost host_;
    std::unique_ptr<ZVNDocument> document_;

    ZVNCommonInDocument6And7& common() { return ZVNCommonInDocument6And7::sharedCommonInDocument6And7(); }

    bool waitUntilRead(int timeout = 120000)
    {
        return QTest::qWaitFor([this] { return common().isAllOcrActivityFinished(); }, timeout);
    }

    ZVNPdfOcrManager& bills() { return *document_->zvnData().pdfOcrManager(); }

private slots:
    void initTestCase() { billReadingIsolatedTrash(); }

    void init()
    {
        host_ = BillReadingHost();
        ZVNPdfImportHost::install(&host_);
        QDir(billsPDFFolderPath()).removeRecursively();
        document_ = std::make_unique<ZVNDocument>();
        common().setCurrentDocument(document_.get());
    }
    void cleanup()
    {
        QVERIFY(waitUntilRead());
        common().documentWillClose(document_.get());
        document_.reset();
        ZVNPdfImportHost::install(nullptr);
    }

    void publishedBillsBecomeTheirPayload_data()
    {
        QTest::addColumn<QString>("name");
        for (int example = 1; example <= 6; ++example)
            QTest::newRow(qPrintable(QStringLiteral("ex%1").arg(example)))
                << QStringLiteral("manuelbl_a4bill_ex%1.pdf").arg(example);
    }
    void publishedBillsBecomeTheirPayload()
    {
        QFETCH(QString, name);
        ZV_REQUIRE_SHARED(folder, "data/samples/qrbill");
        const QString pdf = folder + QStringLiteral("/pdf/") + name;
        const QString payload = QString::fromUtf8(billReadingRead(folder + QStringLiteral("/payloads/") + name +
                                                                 QStringLiteral(".page1.txt")));
        QVERIFY(!payload.isEmpty());

        QVERIFY(common().importPDFAtPath(pdf));
        QVERIFY(waitUntilRead());
        QCOMPARE(document_->allPayments().size(), 1);
        const auto optical = std::dynamic_pointer_cast<PaymentOpticalQR>(document_->allPayments().first());
        QVERIFY(optical);
        const auto read = optical->paymentQr();
        QVERIFY(read);
        QCOMPARE(read->parsedQrCode().toUtf8(), payload.toUtf8());

        // Field by field against the payload's lines (the QR-bill's fixed order).
        const QStringList lines = PaymentQR::linesWithString(payload);
        QVERIFY(lines.size() >= 31);
        QCOMPARE(read->benIban(), lines.at(3));
        QCOMPARE(read->benName(), lines.at(5));
        QCOMPARE(read->currency(), lines.at(19));
        QCOMPARE(read->amount(), PaymentQR::amountWithString(lines.at(18)));
        QCOMPARE(read->debtorName(), lines.at(21));
        // A bill without reference keeps no reference type.
        QCOMPARE(read->qrReferenceType().isEmpty() ? QStringLiteral("NON") : read->qrReferenceType(), lines.at(27));
        QCOMPARE(read->benReferenceQr(), lines.at(28));
        QCOMPARE(read->unstructuredCommunicationsQR(), lines.at(29));
        QCOMPARE(read->additionalInfosQr(), lines.value(31));

        // What the payment part prints agrees (pdftotext, not our reader).
        const QString pdftotext = pdftest::tool(QStringLiteral("pdftotext"));
        if (!pdftotext.isEmpty()) {
            const QString printed =
                billReadingCollapsed(QString::fromUtf8(pdftest::run(pdftotext, {QStringLiteral("-layout"), pdf, "-"})));
            QString groupedIban = lines.at(3);
            for (int at = 4; at < groupedIban.size(); at += 5)
                groupedIban.insert(at, u' ');
            QVERIFY2(printed.contains(groupedIban), qPrintable(groupedIban));
            if (!lines.at(28).isEmpty())
                QVERIFY(QString(printed).remove(u' ').contains(lines.at(28)));
            if (!lines.at(18).isEmpty()) {
                const QString amount = lines.at(19) + u' ' + billReadingPrintedAmount(lines.at(18));
                QVERIFY2(printed.contains(amount), qPrintable(amount));
            }
            if (name.contains(QLatin1String("ex5")))
                QVERIFY(printed.contains(QStringLiteral("CHF 987 654 321.50")));
        }

        // The bill is kept whole beside the payment.
        const QString stored = bills().pdfPathForPayment(optical.get());
        QCOMPARE(billReadingRead(stored), billReadingRead(pdf));
        const QString qpdf = pdftest::tool(QStringLiteral("qpdf"));
        if (!qpdf.isEmpty()) {
            // As sound as the published file: the examples carry a warning (an object count one too high)
            // that the copy keeps; errors (exit code 2) never.
            int exitCode = -1;
            int published = -1;
            pdftest::run(qpdf, {QStringLiteral("--check"), stored}, &exitCode);
            pdftest::run(qpdf, {QStringLiteral("--check"), pdf}, &published);
            QVERIFY(exitCode == 0 || exitCode == 3);
            QCOMPARE(exitCode, published);
        }
    }

    void unreadableFilesBecomeFailedReadingsWithTheirFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("invoice without a QR code") << "invoice";
        QTest::newRow("damaged") << "damaged";
        QTest::newRow("encrypted") << "encrypted";
        QTest::newRow("oversized") << "oversized";
        QTest::newRow("empty") << "empty";
        QTest::newRow("Swiss code that does not parse") << "misformed";
        QTest::newRow("QR-bill code cut short") << "cut";
    }
    void unreadableFilesBecomeFailedReadingsWithTheirFile()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("bill.pdf"));
        if (kind == QLatin1String("invoice")) {
            ZV_REQUIRE_SHARED(folder, "data/samples/qrbill/pdf");
            path = folder + QStringLiteral("/manuelbl_invoice_without_qr.pdf");
        } else if (kind == QLatin1String("damaged")) {
            QByteArray bytes = pdftest::drawnPdf({[](QPainter& p) { p.drawText(QPointF(50, 50), "Bill"); }});
            bytes.truncate(bytes.size() / 2);
            billReadingWrite(path, bytes);
        } else if (kind == QLatin1String("encrypted")) {
            billReadingWrite(path, pdftest::encryptedPdf());
        } else if (kind == QLatin1String("oversized")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("%PDF-1.4\n");
            QVERIFY(file.resize(PdfDocument::maximumFileSize() + 1));
        } else if (kind == QLatin1String("misformed")) {
            // Starts as a QR-bill and has its lines, but version and account are no QR-bill's.
            QStringList lines(31, QString());
            lines[0] = QStringLiteral("SPC");
            lines[1] = QStringLiteral("9999");
            lines[2] = QStringLiteral("1");
            lines[3] = QStringLiteral("not an account");
            const QImage code = Barcode::makeQrImage(lines.join(u'\n'), 8);
            billReadingWrite(path, pdftest::drawnPdf({[code](QPainter& p) { p.drawImage(QRectF(200, 500, 166, 166), code); }}));
        } else if (kind == QLatin1String("cut")) {
            billReadingWrite(path, pdftest::drawnPdf({billReadingCodePage(QStringLiteral("SPC\n0200\n1"))}));
        } else {
            billReadingWrite(path, QByteArray());
        }
        QVERIFY(common().importPDFAtPath(path));
        QVERIFY(waitUntilRead());
        QCOMPARE(document_->allPayments().size(), 1);
        const auto failed = std::dynamic_pointer_cast<PaymentOCRFailed>(document_->allPayments().first());
        QVERIFY(failed);
        const QString stored = bills().pdfPathForPayment(failed.get());
        QVERIFY(QFileInfo(stored).isFile());
        QCOMPARE(QFileInfo(stored).size(), QFileInfo(path).size());
        // Only a Swiss code that does not parse is told ("555a"/"555b"); its bill is kept all the same.
        QCOMPARE(host_.alerts, kind == QLatin1String("misformed") ? 1 : 0);
    }

    // A bill longer than the pages searched: when none of those holds a code, its failed reading says that
    // only they were searched; a code within them is read as ever, and a bill searched whole says nothing.
    void longBillsTellThePagesNotSearched_data()
    {
        const int limit = ZVNBillQrSearch::maximumPages();
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("codePage"); // counted from 1; 0: none
        QTest::addColumn<bool>("read");
        QTest::addColumn<bool>("told");
        QTest::newRow("code after the last page searched") << limit + 1 << limit + 1 << false << true;
        QTest::newRow("no code in a bill searched whole") << limit << 0 << false << false;
        QTest::newRow("code on the first page of a long bill") << limit + 1 << 1 << true << false;
    }
    void longBillsTellThePagesNotSearched()
    {
        QFETCH(int, pages);
        QFETCH(int, codePage);
        QFETCH(bool, read);
        QFETCH(bool, told);
        const QImage code = Barcode::makeQrImage(qrbilltest::joined(qrbilltest::qrrLines()), 4);
        const std::function<void(QPainter&)> codePageDrawn = [code](QPainter& p) {
            p.drawImage(QRectF(2, 2, 76, 76), code);
        };
        const std::function<void(QPainter&)> textPageDrawn = [](QPainter& p) {
            p.drawText(QPointF(10, 40), "Terms");
        };
        const QByteArray codePdf = pdftest::drawnPdf({codePageDrawn}, QSizeF(80, 80));
        const QByteArray textPdf = pdftest::drawnPdf({textPageDrawn}, QSizeF(80, 80));
        QList<QByteArray> onePagePdfs;
        for (int page = 1; page <= pages; ++page)
            onePagePdfs << (page == codePage ? codePdf : textPdf);
        const QByteArray longPdf = pdftest::joinedPdf(onePagePdfs);
        QCOMPARE(PdfDocument::fromData(longPdf)->pageCount(), pages);
        QTemporaryDir dir;
        const QString path = billReadingWrite(dir.filePath(QStringLiteral("long-bill.pdf")), longPdf);
        QVERIFY(common().importPDFAtPath(path));
        QVERIFY(waitUntilRead());
        QCOMPARE(document_->allPayments().size(), 1);
        const auto payment = document_->allPayments().first();
        QCOMPARE(bool(std::dynamic_pointer_cast<PaymentOpticalQR>(payment)), read);
        QCOMPARE(bool(std::dynamic_pointer_cast<PaymentOCRFailed>(payment)), !read);
        QCOMPARE(host_.alerts, told ? 1 : 0);
        if (told) {
            const QString message = host_.alertMessages.value(0);
            QVERIFY2(message.contains(QStringLiteral("long-bill.pdf")) &&
                         message.contains(QString::number(ZVNBillQrSearch::maximumPages())) &&
                         message.contains(QString::number(pages)),
                     qPrintable(message));
        }
    }

    // A code opening with the QR-bill's "SPC" line that is no whole payload is told apart
    // ("misformSwissQR") from a bill with no code or another code only; a whole payload on a later page wins.
    void readingsTellWhatTheCodeWas_data()
    {
        const QString cut = QStringLiteral("SPC\n0200\n1\nCH4431999123000889012\nS");
        const QString whole = qrbilltest::joined(qrbilltest::qrrLines());
        QTest::addColumn<QList<QString>>("codes"); // one page each; empty: no code
        QTest::addColumn<QString>("report");
        QTest::newRow("no code") << QList<QString>{QString()} << "missing";
        QTest::newRow("another code") << QList<QString>{QStringLiteral("https://example.org/invoice/2026-2")}
                                      << "missing";
        QTest::newRow("QR-bill cut short") << QList<QString>{cut} << "misformSwissQR";
        QTest::newRow("cut short, then whole") << QList<QString>{cut, whole} << "found";
    }
    void readingsTellWhatTheCodeWas()
    {
        QFETCH(QList<QString>, codes);
        QFETCH(QString, report);
        QTemporaryDir dir;
        QList<std::function<void(QPainter&)>> pages;
        for (const QString& code : codes)
            pages << (code.isEmpty() ? std::function<void(QPainter&)>([](QPainter& p) { p.drawText(QPointF(50, 50), "Bill"); })
                                     : billReadingCodePage(code));
        const QString path = billReadingWrite(dir.filePath(QStringLiteral("bill.pdf")), pdftest::drawnPdf(pages));
        BillReadingRecorder recorder;
        const auto manager = ZVNPdfOcrManager::makeNew();
        manager->setDelegate(&recorder);
        manager->convertPDFAtPath(path);
        QTRY_VERIFY_WITH_TIMEOUT(!recorder.reports.isEmpty(), 120000);
        QCOMPARE(recorder.reports, QStringList{report});
    }

    void threeDropsAreReadInOrderWhileThePanelCountsDown()
    {
        QTemporaryDir dir;
        QStringList paths;
        for (int i = 0; i < 3; ++i)
            paths << billReadingWrite(dir.filePath(QStringLiteral("bill-%1.pdf").arg(i)),
                                      pdftest::drawnPdf({[i](QPainter& p) {
                                          p.drawText(QPointF(50, 50 + 10 * i), QStringLiteral("Bill %1").arg(i));
                                      }}));
        common().importPDFsAtPaths(paths);
        QCOMPARE(common().pdfBillsStillToRead(), 3);
        QCOMPARE(common().pdfQueueToConvert(), paths.mid(1));
        QVERIFY(waitUntilRead());
        QCOMPARE(host_.counts, (QList<int>{1, 2, 3, 2, 1, 0}));
        const PaymentList payments = document_->allPayments();
        QCOMPARE(payments.size(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(billReadingRead(bills().pdfPathForPayment(payments.at(i).get())), billReadingRead(paths.at(i)));
        QVERIFY(payments.at(0)->serial() < payments.at(1)->serial());
        QVERIFY(payments.at(1)->serial() < payments.at(2)->serial());
    }

    void refusedBillsWaitAndAreRetriedInOrder()
    {
        QTemporaryDir dir;
        const QString first = billReadingWrite(dir.filePath("a.pdf"), pdftest::drawnPdf({[](QPainter& p) { p.drawText(QPointF(50, 50), "A"); }}));
        const QString second = billReadingWrite(dir.filePath("b.pdf"), pdftest::drawnPdf({[](QPainter& p) { p.drawText(QPointF(50, 50), "B"); }}));
        host_.refuses = true;
        QVERIFY(common().importPDFAtPath(first));
        QVERIFY(common().importPDFAtPath(second));
        QCOMPARE(host_.beeps, 2);
        QTest::qWait(700);
        QVERIFY(document_->allPayments().isEmpty());
        QCOMPARE(common().pdfQueueToConvert(), (QStringList{first, second}));
        // Once bills may be taken again, neither stalls the other.
        host_.refuses = false;
        QVERIFY(waitUntilRead());
        QCOMPARE(document_->allPayments().size(), 2);
        QCOMPARE(billReadingRead(bills().pdfPathForPayment(document_->allPayments().at(0).get())), billReadingRead(first));
        QCOMPARE(host_.beeps, 2);
    }

    // Another binder shown while bills are read: the one being read and those queued belong to the binder
    // they were dropped on. While it stays open they go on into it; once it is closed they wait, counted,
    // and are read into it when it is shown again. The binder shown meanwhile gets only its own bill.
    void billsOfASwitchedBinderStayInIt_data()
    {
        QTest::addColumn<bool>("closed");
        QTest::newRow("binder left open") << false;
        QTest::newRow("binder closed and shown again") << true;
    }
    void billsOfASwitchedBinderStayInIt()
    {
        QFETCH(bool, closed);
        QTemporaryDir dir;
        QStringList paths;
        for (int i = 0; i < 4; ++i)
            paths << billReadingWrite(dir.filePath(QStringLiteral("bill-%1.pdf").arg(i)),
                                      pdftest::drawnPdf({[i](QPainter& p) {
                                          p.drawText(QPointF(50, 50 + 10 * i), QStringLiteral("Switch %1").arg(i));
                                      }}));
        document_->setFileURL(dir.filePath(QStringLiteral("Home.zvn")));
        common().importPDFsAtPaths(paths.mid(0, 3));
        QCOMPARE(common().pdfBillsStillToRead(), 3);

        // The switch happens before the first reading reports.
        auto other = std::make_unique<ZVNDocument>();
        other->setFileURL(dir.filePath(QStringLiteral("Office.zvn")));
        if (closed)
            document_->closeSuper();
        common().setCurrentDocument(other.get());
        QVERIFY(common().importPDFAtPath(paths.at(3)));
        QVERIFY(QTest::qWaitFor([&] { return other->allPayments().size() == 1 && common().isAllOcrActivityFinished(); },
                                120000));
        const auto otherBills = other->zvnData().pdfOcrManager();
        QCOMPARE(billReadingRead(otherBills->pdfPathForPayment(other->allPayments().first().get())),
                 billReadingRead(paths.at(3)));

        std::unique_ptr<ZVNDocument> shownAgain;
        ZVNDocument* home = document_.get();
        if (closed) {
            QTest::qWait(500);
            QVERIFY(document_->allPayments().isEmpty());
            QCOMPARE(common().pdfBillsWaitingForOtherBinders(), 3);
            common().documentWillClose(other.get());
            // The binder is read anew from its file when it is shown again.
            shownAgain = std::make_unique<ZVNDocument>();
            shownAgain->setFileURL(document_->fileURL());
            common().setCurrentDocument(shownAgain.get());
            home = shownAgain.get();
        }
        QVERIFY(QTest::qWaitFor([&] { return home->allPayments().size() == 3 && common().isAllOcrActivityFinished(); },
                                120000));
        QCOMPARE(common().pdfBillsWaitingForOtherBinders(), 0);
        QCOMPARE(other->allPayments().size(), 1);
        const PaymentList payments = home->allPayments();
        for (int i = 0; i < 3; ++i)
            QCOMPARE(billReadingRead(home->zvnData().pdfOcrManager()->pdfPathForPayment(payments.at(i).get())),
                     billReadingRead(paths.at(i)));
        if (closed) {
            common().documentWillClose(shownAgain.get());
            common().setCurrentDocument(document_.get());
        }
        common().documentWillClose(other.get());
    }

    // Without write permission on the bills folder (under a user id of its own: root writes anywhere) no
    // payment is made from a bill: the user is told ("93a"/"93b", with a beep) and the file stays where it
    // was; with it, the bill becomes a payment without a word.
    void aBillsFolderWithoutWritePermissionIsTold_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("told");
        QTest::newRow("read-only bills folder")
            << "readonly"
            << QStringLiteral("PAYMENTS 0\nALERT %1\nBEEPS 1\nSOURCE 1\n").arg(localizedAlertString(QStringLiteral("93a")));
        QTest::newRow("writable bills folder") << "writable" << QStringLiteral("PAYMENTS 1\nBEEPS 0\nSOURCE 1\n");
    }
    void aBillsFolderWithoutWritePermissionIsTold()
    {
        if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
            QSKIP("a second user id needs root and setpriv");
        QFETCH(QString, mode);
        QFETCH(QString, told);
        QTemporaryDir root(QStringLiteral("/tmp/zv-bills-no-write-XXXXXX"));
        QVERIFY(root.isValid());
        const auto everybody = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                               QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
                               QFile::ExeOther;
        QVERIFY(QFile::setPermissions(root.path(), everybody));
        const QString bill = billReadingWrite(root.filePath(QStringLiteral("bill.pdf")),
                                              pdftest::drawnPdf({[](QPainter& p) { p.drawText(QPointF(50, 50), "Bill"); }}));
        QVERIFY(QFile::setPermissions(bill, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ZOLVAN_ROOT"), root.path());
        environment.insert(QStringLiteral("HOME"), root.path());
        environment.insert(QStringLiteral("TMPDIR"), root.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral(".local/share")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.path());
        QProcess child;
        child.setProcessEnvironment(environment);
        child.start(QStringLiteral("setpriv"),
                    {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                     QStringLiteral(ZV_BILLS_NO_WRITE_CHILD), bill, mode});
        QVERIFY(child.waitForFinished(180000));
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 child.readAllStandardError().constData());
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()), told);
    }

    void theLockedBinderPassesBillsOverSilently()
    {
        QTemporaryDir dir;
        const QString path = billReadingWrite(dir.filePath("a.pdf"), pdftest::drawnPdf({[](QPainter& p) { p.drawText(QPointF(50, 50), "A"); }}));
        host_.locked = true;
        QVERIFY(!common().importPDFAtPath(path));
        QCOMPARE(host_.beeps, 0);
        QVERIFY(common().isAllOcrActivityFinished());
        QVERIFY(document_->allPayments().isEmpty());
    }

    void inboxFilesLeaveOnlyOnceAttached()
    {
        QTemporaryDir inbox;
        const QByteArray bytes = pdftest::drawnPdf({[](QPainter& p) { p.drawText(QPointF(50, 50), "Printed"); }});
        const QString printed = billReadingWrite(inbox.filePath("printed.pdf"), bytes);
        const QString claimed = ZVNCommonInDocument6And7::claimedInboxFolder(inbox.path());

        // The crash backup could not be written: the file waits, claimed, and is not read again.
        host_.persists = false;
        QVERIFY(common().importInboxPDFAtPath(printed));
        QVERIFY(!QFileInfo::exists(printed));
        QVERIFY(waitUntilRead());
        QCOMPARE(document_->allPayments().size(), 1);
        QCOMPARE(QDir(claimed).entryList(QDir::Files).size(), 1);

        // A later run: attached ones go to the Trash, another claimed file comes back into the inbox.
        const QString stray = billReadingWrite(QDir(claimed).filePath("stray.pdf"), bytes + "\n% another");
        common().recoverClaimedInboxFiles(inbox.path());
        QVERIFY(QDir(claimed).entryList(QDir::Files).isEmpty());
        QVERIFY(QFileInfo(inbox.filePath("stray.pdf")).isFile());
        QVERIFY(!QFileInfo::exists(stray));
        QVERIFY(QFileInfo(QDir(trashPath()).filePath("printed.pdf")).isFile());

        // With the backup written, the bill goes to the Trash once attached.
        host_.persists = true;
        QVERIFY(common().importInboxPDFAtPath(inbox.filePath("stray.pdf")));
        QVERIFY(waitUntilRead());
        QCOMPARE(document_->allPayments().size(), 2);
        QVERIFY(QDir(claimed).entryList(QDir::Files).isEmpty());
        QVERIFY(QDir(inbox.path()).entryList(QDir::Files).isEmpty());
    }
};

ZV_TEST_CLASS(TestBillReading)
#include "tst_BillReading.moc"
