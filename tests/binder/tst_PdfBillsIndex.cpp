// The binder's bills index and bill files: both directions and the no-bill flag kept by every edit, a
// first-edition index (full paths, one flat table) upgraded on reading, bills brought in only when their
// copy lies whole in the bills folder, joined, appended and turned in place (atomically, checked by qpdf),
// duplicated from the Trash only when the bills folder put them there, the deleted e-bills list (a folder
// in its place set aside, its payments read against the payment classes only), the code line from a
// PDF's text layer, and the crash backup carrying the index.
#include "BinderTestSupport.h"
#include "PdfTestFiles.h"
#include "TestMain.h"
#include "binder/DraggedPayments.h"
#include "binder/ZVNCommonInDocument6And7.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "binder/ZVNFastSaveManager.h"
#include "binder/ZVNPdfOcrManager.h"
#include "foundation/DataTreePaths.h"
#include "foundation/PathUtilities.h"
#include "model/kinds/PaymentOCRFailed.h"
#include "model/kinds/PaymentQR.h"
#include "platform/ArchiveValue.h"
#include "platform/PdfPages.h"
#include "bills/ZVNPDFDocument.h"
#include "foundation/PathUtilities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString billsIndexCodeLine = QStringLiteral("0100003949753>210000000003139471430009017+ 010001628>");

QString billsIndexWrite(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

QByteArray billsIndexPdf(int pages, const QString& text = QStringLiteral("Bill"))
{
    QList<std::function<void(QPainter&)>> drawn;
    for (int page = 0; page < pages; ++page)
        drawn << [text, page](QPainter& painter) {
            painter.drawText(QPointF(60, 100), QStringLiteral("%1 page %2").arg(text).arg(page + 1));
        };
    return pdftest::drawnPdf(drawn);
}

int billsIndexPages(const QString& path)
{
    const auto pages = PdfPages::open(path);
    return pages ? pages->pageCount() : -1;
}

bool billsIndexQpdfCheck(const QString& path)
{
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
    return qpdf.waitForFinished(30000) && qpdf.exitStatus() == QProcess::NormalExit && qpdf.exitCode() == 0;
}

std::shared_ptr<Payment> billsIndexPayment()
{
    return Entry::create<PaymentOCRFailed>();
}


// The desktop's Trash of the isolated test home: moving to the Trash goes where trashPath() looks.
inline void billsIndexIsolatedTrash()
{
    qputenv("XDG_DATA_HOME", QFile::encodeName(QDir::cleanPath(trashPath() + QStringLiteral("/../.."))));
}

} // namespace

class TestPdfBillsIndex : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { billsIndexIsolatedTrash(); }

    void init()
    {
        // Every case starts from an empty bills folder and Trash.
        QDir(billsPDFFolderPath()).removeRecursively();
        QDir(QFileInfo(trashPath()).absolutePath()).removeRecursively();
    }

    // A document's bill operations go into that document even while another binder is the current one:
    // a bill read through it, a failed reading made through it, and its own index.
    void aDocumentsBillOperationsStayInIt()
    {
        auto& common = ZVNCommonInDocument6And7::sharedCommonInDocument6And7();
        QTemporaryDir dir;
        ZVNDocument shown;
        ZVNDocument other;
        shown.setFileURL(dir.filePath(QStringLiteral("Shown.ZVda")));
        other.setFileURL(dir.filePath(QStringLiteral("Other.ZVda")));
        common.setCurrentDocument(&shown);
        const QString read = billsIndexWrite(dir.filePath(QStringLiteral("read.pdf")), billsIndexPdf(1, "Read"));
        const QString made = billsIndexWrite(dir.filePath(QStringLiteral("made.pdf")), billsIndexPdf(2, "Made"));

        QVERIFY(other.importPDFAtPath(read));
        QVERIFY(QTest::qWaitFor([&] { return other.allPayments().size() == 1 && common.isAllOcrActivityFinished(); },
                                120000));
        const auto failed = other.newQRCodeFailedPaymentFromPDFAtPath(made);
        QVERIFY(std::dynamic_pointer_cast<PaymentOCRFailed>(failed));
        QCOMPARE(other.allPayments().size(), 2);
        QVERIFY(shown.allPayments().isEmpty());
        const auto& bills = other.zvnData().pdfOcrManager();
        QCOMPARE(billsIndexPages(bills->pdfPathForPayment(other.allPayments().at(0).get())), 1);
        QCOMPARE(billsIndexPages(bills->pdfPathForPayment(failed.get())), 2);
        QCOMPARE(other.pdfBillsIndexes(), bills->indexedPDFs());
        QVERIFY(shown.pdfBillsIndexes() != other.pdfBillsIndexes());
        common.documentWillClose(&other);
        common.documentWillClose(&shown);
    }

    void indexEditsKeepBothDirectionsAndTheFlag()
    {
        auto manager = ZVNPdfOcrManager::makeNew();
        const auto a = billsIndexPayment();
        const auto b = billsIndexPayment();
        QVERIFY(manager->shouldPaymentHaveAPdfAttached(a.get()));
        QVERIFY(!manager->shouldPaymentHaveAPdfAttached(nullptr));

        manager->setShouldPaymentHaveAPdfAttachedFlag(a.get(), false);
        QVERIFY(!manager->shouldPaymentHaveAPdfAttached(a.get()));
        // Attaching takes the flag off; both directions stand.
        manager->indexPaymentWithPdfFileName(*a, QStringLiteral("Bill-1.PDF"));
        QVERIFY(manager->shouldPaymentHaveAPdfAttached(a.get()));
        QCOMPARE(manager->pdfFileNameForPayment(a.get()), QStringLiteral("Bill-1.PDF"));
        QCOMPARE(manager->withPDF()->value(ArchiveValue("Bill-1.PDF")).toInt64(), int64_t(a->serial()));
        // A path is never indexed.
        manager->indexPaymentWithPdfFileName(*b, QStringLiteral("../Bill-2.pdf"));
        QVERIFY(!manager->hasPaymentAPdfAttached(b.get()));

        // Names with a capital extension count, serial keys do not.
        QCOMPARE(manager->allPdfsReferencedInBinder(), (QSet<QString>{QStringLiteral("Bill-1.PDF")}));

        // The bill moves to the replacement: the old serial's entry goes, the name points to the new one.
        manager->setShouldPaymentHaveAPdfAttachedFlag(b.get(), false);
        manager->mapOpticalPaymentToPayment(*a, *b);
        QVERIFY(!manager->hasPaymentAPdfAttached(a.get()));
        QCOMPARE(manager->pdfFileNameForPayment(b.get()), QStringLiteral("Bill-1.PDF"));
        QCOMPARE(manager->withPDF()->value(ArchiveValue("Bill-1.PDF")).toInt64(), int64_t(b->serial()));
        QVERIFY(manager->shouldPaymentHaveAPdfAttached(b.get()));
        QCOMPARE(manager->withPDF()->entries.size(), size_t(2));

        // A second bill for the same payment replaces the first in both directions.
        manager->indexPaymentWithPdfFileName(*b, QStringLiteral("Bill-3.pdf"));
        QVERIFY(!manager->withPDF()->contains(ArchiveValue("Bill-1.PDF")));
        QCOMPARE(manager->withPDF()->entries.size(), size_t(2));

        manager->setShouldPaymentHaveAPdfAttachedFlag(a.get(), false);
        manager->resetIndexOfPayments({b, a});
        QVERIFY(manager->withPDF()->entries.empty());
        QVERIFY(manager->withoutPDF()->items.empty());

        manager->indexPaymentWithPdfFileName(*a, QStringLiteral("Bill-4.pdf"));
        manager->setShouldPaymentHaveAPdfAttachedFlag(b.get(), false);
        manager->clearWithoutPdfIndex();
        QVERIFY(manager->withPDF()->entries.empty());
        QVERIFY(manager->withoutPDF()->items.empty());
    }

    void firstEditionIndexIsUpgradedOnReading_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("stored"); // the name or path stored for the bill
        QTest::addColumn<bool>("flat");      // the old one-table form
        QTest::newRow("version 0: full paths in one table") << 0 << "/Users/anna/Zolvan/Bills-PDF/Bill-7.pdf" << true;
        QTest::newRow("version 1: names in the two halves") << 1 << "Bill-7.pdf" << false;
        QTest::newRow("version 1: one flat table of names") << 1 << "Bill-7.pdf" << true;
    }
    void firstEditionIndexIsUpgradedOnReading()
    {
        QFETCH(int, version);
        QFETCH(QString, stored);
        QFETCH(bool, flat);
        const int64_t serial = 2024011512000012300;
        const QByteArray archive = bindertest::archiveOf(QStringLiteral("ZVNPdfOcrManager"), [&](KeyedArchiver& coder) {
            auto table = ArchiveDictionary::make(true);
            table->insert(ArchiveValue(serial), ArchiveValue(stored));
            table->insert(ArchiveValue(stored), ArchiveValue(serial));
            table->insert(ArchiveValue(int64_t(5)), ArchiveValue(int64_t(6))); // number to number: dropped at v0
            auto index = table;
            if (!flat) {
                index = ArchiveDictionary::make(true);
                index->insert(ArchiveValue("withPDF"), ArchiveValue(table));
                index->insert(ArchiveValue("withoutPDF"), ArchiveValue(ArchiveSet::make({ArchiveValue(int64_t(9))}, true)));
            }
            coder.encodeObjectForKey(ArchiveValue(index), "indexedPDFs");
            coder.encodeInt64ForKey(version, "version");
        });
        ArchiveClassSet classes;
        classes.add<ZVNPdfOcrManager>();
        classes.addFoundation({"NSMutableDictionary", "NSDictionary", "NSMutableSet", "NSSet", "NSString",
                               "NSMutableString", "NSNumber", "NSNull"});
        QString error;
        const auto manager = KeyedUnarchiver::unarchivedObjectOfClasses(classes, archive, &error)
                                 .toObjectOfClass<ZVNPdfOcrManager>();
        QVERIFY2(manager, qPrintable(error));
        QCOMPARE(manager->version(), int64_t(1));
        QVERIFY(manager->withPDF() && manager->withoutPDF());
        QCOMPARE(manager->withPDF()->value(ArchiveValue(serial)).toString(), QStringLiteral("Bill-7.pdf"));
        QCOMPARE(manager->withPDF()->value(ArchiveValue("Bill-7.pdf")).toInt64(), serial);
        QCOMPARE(manager->withoutPDF()->items.size(), size_t(flat ? 0 : 1));
        if (version == 0)
            QVERIFY(!manager->withPDF()->contains(ArchiveValue(int64_t(5))));

        // Written back in the current form, and read again the same.
        const QByteArray again = KeyedArchiver::archivedDataWithRootObject(ArchiveValue(manager));
        const auto reread = KeyedUnarchiver::unarchivedObjectOfClasses(classes, again, &error)
                                .toObjectOfClass<ZVNPdfOcrManager>();
        QVERIFY2(reread, qPrintable(error));
        QCOMPARE(reread->version(), int64_t(1));
        QCOMPARE(reread->withPDF()->value(ArchiveValue("Bill-7.pdf")).toInt64(), serial);
    }

    void billFilesAreBroughtInJoinedAppendedAndTurned()
    {
        QTemporaryDir outside;
        const QString one = billsIndexWrite(outside.filePath("one.pdf"), billsIndexPdf(1));
        const QString two = billsIndexWrite(outside.filePath("two.pdf"), billsIndexPdf(2));
        const QString broken = billsIndexWrite(outside.filePath("broken.pdf"), "%PDF-1.4 not really");
        auto manager = ZVNPdfOcrManager::makeNew();
        const auto payment = billsIndexPayment();

        // A file that cannot be copied is never indexed; a pasted image's PDF is refused.
        QVERIFY(!manager->addPDFAtPathForPayment(outside.filePath("missing.pdf"), payment.get()));
        QVERIFY(!manager->hasPaymentAPdfAttached(payment.get()));
        manager->addContinuityPhotoPath(one);
        QVERIFY(!manager->addPDFAtPathForPayment(one, payment.get()));

        auto other = ZVNPdfOcrManager::makeNew();
        QVERIFY(other->addPDFAtPathForPayment(two, payment.get()));
        QVERIFY(QFileInfo::exists(two)); // the source stays where it was
        const QString bill = other->pdfPathForPayment(payment.get());
        QCOMPARE(QFileInfo(bill).absolutePath(), QDir(billsPDFFolderPath()).absolutePath());
        QCOMPARE(bindertest::readFile(bill), bindertest::readFile(two));
        QVERIFY(QDir(temporaryBillsFolderPath()).isEmpty());

        // Joined into a new bill; a file that is no PDF refuses the whole join.
        const auto joined = billsIndexPayment();
        QVERIFY(!manager->addPDFsAtPathsForPayment({one, broken}, joined.get()));
        QVERIFY(!manager->hasPaymentAPdfAttached(joined.get()));
        QVERIFY(manager->addPDFsAtPathsForPayment({one, two}, joined.get()));
        QCOMPARE(billsIndexPages(manager->pdfPathForPayment(joined.get())), 3);

        // Appended in place; a payment without a bill has nothing to append to.
        QVERIFY(!manager->appendPDFsAtPathsForPayment({one}, billsIndexPayment().get()));
        QVERIFY(!manager->appendPDFsAtPathsForPayment({broken}, joined.get()));
        QCOMPARE(billsIndexPages(manager->pdfPathForPayment(joined.get())), 3);
        QVERIFY(manager->appendPDFsAtPathsForPayment({two}, joined.get()));
        const QString joinedPath = manager->pdfPathForPayment(joined.get());
        QCOMPARE(billsIndexPages(joinedPath), 5);

        // Turned: only that page's /Rotate changes, in the stored file.
        QVERIFY(manager->rotatePageOfPaymentBy(joined.get(), 1, 90));
        QVERIFY(manager->rotatePageOfPaymentBy(joined.get(), 1, 180));
        QVERIFY(!manager->rotatePageOfPaymentBy(joined.get(), 9, 90));
        const auto turned = PdfPages::open(joinedPath);
        QVERIFY(turned);
        QCOMPARE(turned->rotation(1), 270);
        QCOMPARE(turned->rotation(0), 0);
        if (!QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty())
            QVERIFY(billsIndexQpdfCheck(joinedPath));

        // Bytes written to a new bill; none gives no path.
        QString written = QStringLiteral("x");
        QVERIFY(!ZVNPdfOcrManager::writePdfDataGetPath(QByteArray(), &written));
        QVERIFY(written.isNull());
        QVERIFY(ZVNPdfOcrManager::writePdfDataGetPath(billsIndexPdf(1), &written));
        QCOMPARE(billsIndexPages(written), 1);
    }

    // A done payment's bill shows its stamp on every page, a current one's none; the bills of several
    // payments are joined in order from the first that has one, with a progress count per payment.
    void billDocumentsAreStampedAndJoined()
    {
        QTemporaryDir outside;
        const QString one = billsIndexWrite(outside.filePath("one.pdf"), billsIndexPdf(1));
        const QString two = billsIndexWrite(outside.filePath("two.pdf"), billsIndexPdf(2));
        auto manager = ZVNPdfOcrManager::makeNew();
        const auto none = billsIndexPayment();
        const auto current = billsIndexPayment();
        const auto done = billsIndexPayment();
        done->setOrderNumber(7);
        QVERIFY(manager->addPDFAtPathForPayment(one, current.get()));
        QVERIFY(manager->addPDFAtPathForPayment(two, done.get()));

        QVERIFY(!manager->pdfDocumentForPayment(none.get()));
        const auto plain = manager->pdfDocumentForPayment(current.get());
        QVERIFY(plain);
        QVERIFY(!plain->page(0).hasStamp());
        const auto stamped = manager->pdfDocumentForPayment(done.get());
        QVERIFY(stamped);
        QCOMPARE(stamped->pageCount(), 2);
        QVERIFY(stamped->page(0).hasStamp() && stamped->page(1).hasStamp());

        const auto joined = manager->pdfDocumentForPayments({none, current, done, none});
        QVERIFY(joined);
        QCOMPARE(joined->pageCount(), 3);
        QVERIFY(!joined->page(0).hasStamp());
        QVERIFY(joined->page(1).hasStamp() && joined->page(2).hasStamp());
        QVERIFY(!manager->pdfDocumentForPayments({none}));
    }

    void removedBillsGoToTheTrashAndDuplicateFromThereOnlyIfTheyCameFromTheBills()
    {
        QTemporaryDir outside;
        const QString one = billsIndexWrite(outside.filePath("one.pdf"), billsIndexPdf(1));
        auto manager = ZVNPdfOcrManager::makeNew();
        const auto payment = billsIndexPayment();
        QVERIFY(manager->addPDFAtPathForPayment(one, payment.get()));
        const QString name = manager->pdfFileNameForPayment(payment.get());

        // Without a bill nothing happens, not even the flag.
        const auto none = billsIndexPayment();
        manager->removePDFForPayment(none.get());
        QVERIFY(manager->shouldPaymentHaveAPdfAttached(none.get()));

        manager->removePDFForPayment(payment.get());
        QVERIFY(!manager->hasPaymentAPdfAttached(payment.get()));
        QVERIFY(!manager->shouldPaymentHaveAPdfAttached(payment.get()));
        QVERIFY(!manager->withPDF()->contains(ArchiveValue(name)));
        QVERIFY(QFileInfo(QDir(trashPath()).filePath(name)).isFile());

        // A duplicate of the removed payment finds its bill in the Trash.
        const auto duplicate = billsIndexPayment();
        QVERIFY(manager->addExistingPDFNamedForPayment(name, duplicate.get()));
        QCOMPARE(bindertest::readFile(manager->pdfPathForPayment(duplicate.get())), bindertest::readFile(one));

        // A Trash item of a bill's name that came from elsewhere is not taken.
        const QString foreign = QStringLiteral("Bill-20200101010101000.pdf");
        const QString elsewhere = billsIndexWrite(outside.filePath(foreign), billsIndexPdf(1, "Private"));
        QVERIFY(QFile(elsewhere).moveToTrash());
        QVERIFY(QFileInfo(QDir(trashPath()).filePath(foreign)).isFile());
        const auto third = billsIndexPayment();
        QVERIFY(!manager->addExistingPDFNamedForPayment(foreign, third.get()));
        QVERIFY(!manager->hasPaymentAPdfAttached(third.get()));
        QVERIFY(!manager->addExistingPDFNamedForPayment(QStringLiteral("../") + foreign, third.get()));
    }

    void deletedEBillsListSetsAFolderAsideAndReadsOnlyPayments()
    {
        const QString path = deletedEBillsFolderPath();
        QFile::remove(path);
        // Someone's folder where the list belongs: kept, under another name, with its content.
        QVERIFY(QDir().mkpath(path));
        QVERIFY(!billsIndexWrite(QDir(path).filePath("note.txt"), "mine").isNull());
        QVERIFY(ZVNPdfOcrManager::allDeletedEBillPayments().empty());
        QVERIFY(!QFileInfo(path).isDir());
        const QStringList aside = QDir(QFileInfo(path).absolutePath())
                                      .entryList({QFileInfo(path).fileName() + "*"}, QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(aside.size(), 1);
        QVERIFY(QFileInfo::exists(QDir(QFileInfo(path).absolutePath()).filePath(aside.first() + "/note.txt")));

        const auto kept = Entry::create<PaymentQR>();
        const auto undone = Entry::create<PaymentQR>();
        const auto entry = [](const std::shared_ptr<Payment>& payment) {
            return PlistValue::dictionary(
                {{QStringLiteral("payment"),
                  PlistValue(KeyedArchiver::archivedDataWithRootObject(ArchiveValue(payment)))},
                 {QStringLiteral("pdfData"), PlistValue(QByteArray("%PDF"))},
                 {QStringLiteral("pdfPath"), PlistValue(QStringLiteral("Bill-1.pdf"))}});
        };
        // An archive of something that is not a payment reads as nothing.
        const PlistValue foreign = PlistValue::dictionary(
            {{QStringLiteral("payment"),
              PlistValue(bindertest::archiveOf(QStringLiteral("NSURL"), [](KeyedArchiver&) {}))}});
        QVERIFY(ZVNPdfOcrManager::saveAllDeletedEBillPayments({entry(kept), entry(undone), foreign}));
        const PlistValue::Array read = ZVNPdfOcrManager::allDeletedEBillPayments();
        QCOMPARE(read.size(), size_t(3));
        QCOMPARE(ZVNPdfOcrManager::paymentOfDeletedEBillEntry(read.at(0))->serial(), kept->serial());
        QVERIFY(!ZVNPdfOcrManager::paymentOfDeletedEBillEntry(read.at(2)));

        ZVNPdfOcrManager::removeUndonePayments({undone});
        const PlistValue::Array pruned = ZVNPdfOcrManager::allDeletedEBillPayments();
        QCOMPARE(pruned.size(), size_t(2));
        QCOMPARE(ZVNPdfOcrManager::paymentOfDeletedEBillEntry(pruned.at(0))->serial(), kept->serial());
    }

    void codeLineFromTheTextLayer_data()
    {
        QTest::addColumn<QString>("printed");
        QTest::addColumn<QString>("expected");
        const QString digits = QStringLiteral("0100003949753210000000003139471430009017010001628");
        QTest::newRow("printed with its separators") << billsIndexCodeLine << digits;
        QTest::newRow("O for zeros, l for ones")
            << QStringLiteral("O1OOOO3949753>2lOOOOOOOOO3l39471430009017+ 010001628>") << digits;
        QTest::newRow("too few digits") << QStringLiteral("0100003949753>2100+ 0100>") << QString();
        QTest::newRow("28 digits failing their check") << QStringLiteral("0000000000000000001234567890>")
                                                        << QString();
    }
    void codeLineFromTheTextLayer()
    {
        QFETCH(QString, printed);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = billsIndexWrite(dir.filePath("slip.pdf"), pdftest::drawnPdf({[printed](QPainter& painter) {
            QFont font(QStringLiteral("DejaVu Sans Mono"));
            font.setPointSizeF(9);
            painter.setFont(font);
            painter.drawText(QPointF(595 - 400, 800), printed);
        }}));
        QCOMPARE(ZVNPdfOcrManager::codingLineInPdfWithOcrAtPath(path), expected);
        QVERIFY(ZVNPdfOcrManager::codingLineInPdfWithOcrAtPath(dir.filePath("none.pdf")).isNull());
    }

    void crashBackupCarriesTheIndex()
    {
        QTemporaryDir package;
        auto& backup = ZVNFastSaveManager::sharedFastSaveManager();
        ZVNData data;
        const auto payment = billsIndexPayment();
        data.addPayment(payment);
        data.pdfOcrManager()->indexPaymentWithPdfFileName(*payment, QStringLiteral("Bill-9.pdf"));
        backup.setupWithPackagePathBinderNamedPaymentsToSavePdfBillsIndexes(
            package.path(), QStringLiteral("Household"), data.currentPaymentsArray(),
            ArchiveValue(data.pdfOcrManager()->indexedPDFs()));
        backup.saveDocumentFast();
        backup.waitUntilWritten();

        // What a crashed run left: the file alone.
        backup.setCurrentPaymentsBackupForCrash({});
        ZVNData restored;
        QVERIFY(backup.checkCrashedForZvnData(restored));
        QCOMPARE(restored.pdfOcrManager()->pdfFileNameForPayment(payment.get()), QStringLiteral("Bill-9.pdf"));
        QCOMPARE(restored.pdfOcrManager()->withPDF()->value(ArchiveValue("Bill-9.pdf")).toInt64(),
                 int64_t(payment->serial()));
        backup.binderWasSaved();
        backup.waitUntilWritten();
        backup.setCurrentBinderName(QString());
        backup.setPackagePath(QString());
        backup.setCurrentPaymentsBackupForCrash({});
    }
};

ZV_TEST_CLASS(TestPdfBillsIndex)
#include "tst_PdfBillsIndex.moc"
