// The check of a binder's bills index, without its window: date stamps, the inventory and the 60-day window
// of bill files without stamp, the scan with its cancel, the matching tables by kind of read payment, the
// filing of single perfect matches and the proposals left for review. A read payment is made from the QR
// text or code line a reading gives; the binder's payments are found through its attribute index.
#include "QRBillSample.h"
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "binder/ZVNPdfBillsIndexer.h"
#include "binder/ZVNPdfOcrManager.h"
#include "model/AllPayments.h"
#include "model/kinds/PaymentQR.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

using Indexer = ZVNPdfBillsIndexer;

// Gives each test a fresh binder whose file URL lies in a temporary folder that goes away with the
// fixture. Payments enter through qrPayment(); match() then plays the reading part of the check,
// turning each reading into a payment and dealing it into one Results. What a test files through
// manager() stays within its own binder.
struct CheckPdfsFixture
{
    // Declared before the binder, so the folder is created first and removed last, after the
    // binder is destroyed.
    QTemporaryDir folder;
    std::unique_ptr<ZVNDocument> binder = std::make_unique<ZVNDocument>();

    CheckPdfsFixture() { binder->setFileURL(folder.filePath(QStringLiteral("Check.ZVda"))); }
    // The pointer is dereferenced unchecked, so the binder must have a manager as soon as it is
    // built.
    ZVNPdfOcrManager& manager() const { return *binder->zvnData().pdfOcrManager(); }
    // A QR payment of the binder made on `day` ("yyyyMMdd") from the sample bill's lines.
    std::shared_ptr<Payment> qrPayment(const QString& day, const QStringList& lines = qrbilltest::qrrLines(),
                                       int sequence = 1) const
    {
        // The image is null, so the payment's data come from the joined lines. A text that gives
        // no payment or does not parse makes qrPayment() return null.
        auto qr = PaymentQR::initWithQrImage(QImage(), qrbilltest::joined(lines));
        if (!qr || !qr->parse())
            return nullptr;
        // Day, a fixed 1200000 and two digits of sequence make 17 digits: "20260301" with sequence
        // 1 gives 20260301120000001. Payments of one day need different sequences to have
        // different serials, and a sequence above 99 would lengthen the number.
        qr->setSerial((day + QStringLiteral("1200000%1").arg(sequence, 2, 10, QLatin1Char('0'))).toLongLong());
        // The payment is parsed and has its serial before the binder gets it.
        binder->addPaymentWithAutomaticItems(qr);
        return qr;
    }
    // Mirrors the check after the scan. A reading that gives no payment is not dealt at all, so
    // its file gets no entry in the results. The readings come from a hash, so tests must not
    // count on the order of files.
    Indexer::Results match(const QHash<QString, Indexer::Reading>& readings) const
    {
        Indexer::Results results;
        for (auto it = readings.cbegin(); it != readings.cend(); ++it)
            if (auto read = Indexer::paymentForReading(it.value(), binder->zvnData()))
                Indexer::dealScannedPayment(*read, it.key(), binder->zvnData(), results);
        return results;
    }
};

// Sets the QR text alone and leaves the code line empty. The default lines are those qrPayment()
// uses too, so reading and payment agree unless a test changes one side.
Indexer::Reading checkPdfsQrReading(const QStringList& lines = qrbilltest::qrrLines())
{
    Indexer::Reading reading;
    reading.qrPayload = qrbilltest::joined(lines);
    return reading;
}

} // namespace

// Calls the steps of the check one by one with hand-made input: file names, creation times, a
// reader function and ready readings. The bill files are names without a file behind them, which
// keeps the tests independent of PDF reading.
class TestCheckPdfsMatching : public QObject
{
    Q_OBJECT

private slots:
    void dateStamps_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stamp");
        // The upper limit moves with the calendar, so these two rows are computed: in 2026, 2027
        // is still a stamp and 2028 is not.
        const QString nextYear = QString::number(QDate::currentDate().year() + 1);
        const QString laterYear = QString::number(QDate::currentDate().year() + 2);
        QTest::newRow("bill name") << "Bill-20260301093000123.pdf" << "20260301";
        // The eight digits end the name, which shows that nothing need follow them, not even an
        // extension.
        QTest::newRow("bill name, shortest") << "Bill-20260301" << "20260301";
        // A name that starts with a year gives four digits, which cannot equal the eight-digit day
        // of a payment.
        QTest::newRow("year first") << "2019 invoice.pdf" << "2019";
        QTest::newRow("next year") << nextYear + "-abc.pdf" << nextYear;
        QTest::newRow("year too late") << laterYear + "-abc.pdf" << QString();
        QTest::newRow("year too early") << "2002-abc.pdf" << QString();
        QTest::newRow("no stamp") << "invoice.pdf" << QString();
        // Starts with an accepted year, but seven characters are too few for a stamp.
        QTest::newRow("too short") << "2019.pd" << QString();
    }
    void dateStamps()
    {
        QFETCH(QString, name);
        QFETCH(QString, stamp);
        // QCOMPARE takes a null and an empty QString as equal, so the rows without stamp accept
        // either.
        QCOMPARE(Indexer::dateStampForFileName(name), stamp);
    }

    void paymentDayIsItsSerialsFirstEightDigits()
    {
        auto payment = AllPayments::newPaymentOfClass(QStringLiteral("PaymentQR"));
        payment->setSerial(20260301120000001);
        QCOMPARE(Indexer::creationDateStampForPayment(*payment), QStringLiteral("20260301"));
        // Seven digits cannot hold a day, so the stamp must be null and not a shortened number.
        payment->setSerial(1234567);
        QVERIFY(Indexer::creationDateStampForPayment(*payment).isNull());
    }

    // Files by stamp, the 60-day window of unstamped files, files indexed or used by another binder left out.
    void inventoryAndPlan()
    {
        CheckPdfsFixture fixture;
        // Four payments for four cases: a day with stamped files, a day without, one that has its
        // bill and one that needs none. The sequences keep the three serials of 1 March apart.
        const auto dayPayment = fixture.qrPayment(QStringLiteral("20260301"));
        const auto otherDay = fixture.qrPayment(QStringLiteral("20260520"), qrbilltest::scorLines(), 2);
        const auto withBill = fixture.qrPayment(QStringLiteral("20260301"), qrbilltest::qrrLines(), 3);
        const auto noBillNeeded = fixture.qrPayment(QStringLiteral("20260301"), qrbilltest::qrrLines(), 4);
        // Filed before the inventory is taken, this removes two things from it: the payment from
        // those lacking a bill, and the file from those on offer.
        fixture.manager().indexPaymentWithPdfFileName(*withBill, QStringLiteral("Bill-20260301000000001.pdf"));
        // Works because this payment has no bill; the flag is refused for one that has.
        fixture.manager().setShouldPaymentHaveAPdfAttached(*noBillNeeded, false);
        const QStringList names = {QStringLiteral("Bill-20260301000000001.pdf"),
                                   QStringLiteral("Bill-20260301000000002.pdf"),
                                   QStringLiteral("Bill-20260301000000003.pdf"),
                                   QStringLiteral("created-59.pdf"),
                                   QStringLiteral("created-61.pdf"),
                                   QStringLiteral("created-later.pdf"),
                                   QStringLiteral("not-a-pdf.pdf"),
                                   QStringLiteral("2019 invoice.pdf")};
        // The present time is handed in, so the window does not depend on the day the test runs.
        // It falls on the day of otherDay, the payment without stamped files.
        const QDateTime now(QDate(2026, 5, 20), QTime(15, 0));
        const QDateTime day = QDateTime(QDate(2026, 5, 20), QTime(15, 0));
        // Stands in for the files' creation times. Names it does not know get an invalid
        // QDateTime, and not-a-pdf.pdf, which has no stamp either, thereby drops out of the
        // inventory.
        const auto created = [&](const QString& name) {
            if (name == QLatin1String("created-59.pdf"))
                return day.addDays(-59);
            if (name == QLatin1String("created-61.pdf"))
                return day.addDays(-61);
            if (name == QLatin1String("created-later.pdf"))
                return day.addDays(3);
            return QDateTime();
        };
        // The list before the last argument names files another binder uses; number 3 is free in
        // this binder and must still be left out.
        const auto inventory =
            Indexer::inventory({dayPayment, otherDay, withBill, noBillNeeded}, fixture.manager(), names,
                               {QStringLiteral("Bill-20260301000000003.pdf")}, created);
        // Compared as lists, so the payments must also keep the order they were given in.
        QCOMPARE(inventory.orphaned, PaymentList({dayPayment, otherDay}));
        // Of the three files of that day, number 1 is filed here and number 3 is used elsewhere,
        // which leaves number 2.
        QCOMPARE(inventory.filesByStamp.value(QStringLiteral("20260301")),
                 QStringList{QStringLiteral("Bill-20260301000000002.pdf")});
        QCOMPARE(inventory.filesByStamp.value(QStringLiteral("2019")), QStringList{QStringLiteral("2019 invoice.pdf")});
        // The file made 61 days ago is still listed: the inventory collects the dates, and the
        // window is applied by scanPlan().
        QCOMPARE(inventory.creationDates.keys(),
                 QStringList({QStringLiteral("created-59.pdf"), QStringLiteral("created-61.pdf"),
                              QStringLiteral("created-later.pdf")}));
        // The stamped day is read first; a day without stamped files reads the PDFs made within 60 days; a
        // file named by its year alone is never read.
        const QList<QStringList> plan = Indexer::scanPlan(inventory, now);
        QCOMPARE(plan.size(), 2);
        QCOMPARE(plan[0], QStringList{QStringLiteral("Bill-20260301000000002.pdf")});
        // An age of 59 days is within the window and 61 is not. A file made three days after the
        // present time is read as well.
        QCOMPARE(plan[1], QStringList({QStringLiteral("created-59.pdf"), QStringLiteral("created-later.pdf")}));
    }

    void scanReadsInOrderAndStopsWhenCancelled()
    {
        // a.pdf stands in two groups to show that a second mention is read again.
        const QList<QStringList> plan = {{QStringLiteral("a.pdf")},
                                         {QStringLiteral("b.pdf"), QStringLiteral("a.pdf")},
                                         {QStringLiteral("c.pdf")}};
        QStringList read;
        std::atomic_bool canceled{false};
        QList<int> progress;
        // Notes the name before answering, so `read` records the true order of calls. c.pdf gets a
        // reading with neither QR text nor code line.
        const auto reader = [&](const QString& name) {
            read << name;
            Indexer::Reading reading;
            if (name != QLatin1String("c.pdf"))
                reading.codingLine = name;
            return reading;
        };
        // Progress counts groups, not files: three groups report (1,3), (2,3) and (3,3), kept as
        // 13, 23 and 33, while four files are read.
        const auto readings =
            Indexer::scan(plan, reader, canceled, [&](int n, int total) { progress << n * 10 + total; });
        QVERIFY(readings);
        QCOMPARE(read, QStringList({"a.pdf", "b.pdf", "a.pdf", "c.pdf"}));
        QCOMPARE(progress, QList<int>({13, 23, 33}));
        // c.pdf was read but gave nothing, so it has no entry. Sets are compared because the order
        // of the keys is not part of the rule.
        QCOMPARE(QSet<QString>(readings->keyBegin(), readings->keyEnd()), QSet<QString>({"a.pdf", "b.pdf"}));

        read.clear();
        // Cancels during the first file and still returns its reading.
        const auto cancelling = [&](const QString& name) {
            canceled = true;
            return reader(name);
        };
        // A cancelled scan returns no result at all, so the reading of a.pdf is dropped too. The
        // file in progress is finished, and b.pdf is not started.
        QVERIFY(!Indexer::scan(plan, cancelling, canceled));
        QCOMPARE(read, QStringList{"a.pdf"});
    }

    // One payment with the bill's amount, IBAN and reference: filed at once, nothing left to review.
    void singlePerfectMatchIsFiledAtOnce()
    {
        CheckPdfsFixture fixture;
        const auto payment = fixture.qrPayment(QStringLiteral("20260301"));
        // Same day but another bill's lines: sharing the day must not be enough to get the file.
        const auto other = fixture.qrPayment(QStringLiteral("20260301"), qrbilltest::scorLines(), 2);
        const QString file = QStringLiteral("Bill-20260301000000002.pdf");
        const auto results = fixture.match({{file, checkPdfsQrReading()}});
        QCOMPARE(results.perfect.value(file), PaymentList{payment});
        const auto proposals = Indexer::dealProposals(results, {payment}, fixture.manager());
        QCOMPARE(proposals.outcome, Indexer::Outcome::IndexOk);
        // The index is checked in both directions, payment to file and file to payment, since the
        // two must agree.
        QCOMPARE(fixture.manager().pdfFileNameForPayment(payment.get()), file);
        QCOMPARE(fixture.manager().paymentSerialForPDFFileName(file), payment->serial());
        QVERIFY(!fixture.manager().hasPaymentAPdfAttached(other.get()));
        // The check flags nobody as needing no bill.
        QVERIFY(fixture.manager().shouldPaymentHaveAPdfAttached(other.get()));
    }

    // Two payments alike: both proposed for the file, nothing filed.
    void twoPerfectMatchesAreProposed()
    {
        CheckPdfsFixture fixture;
        const auto first = fixture.qrPayment(QStringLiteral("20260301"));
        // Differs from the first in its serial alone, so the reading cannot tell the two apart.
        const auto second = fixture.qrPayment(QStringLiteral("20260301"), qrbilltest::qrrLines(), 2);
        const QString file = QStringLiteral("Bill-20260301000000002.pdf");
        const auto proposals =
            Indexer::dealProposals(fixture.match({{file, checkPdfsQrReading()}}), {first, second}, fixture.manager());
        QCOMPARE(proposals.outcome, Indexer::Outcome::Review);
        QVERIFY(!fixture.manager().hasPaymentAPdfAttached(first.get()));
        QVERIFY(!fixture.manager().hasPaymentAPdfAttached(second.get()));
        // The proposals list a file's serials in ascending order, so the expected list is sorted
        // as well.
        QList<qint64> serials = {first->serial(), second->serial()};
        std::sort(serials.begin(), serials.end());
        QCOMPARE(proposals.serialsForFile.value(file), serials);
        QCOMPARE(proposals.filesForSerial.value(first->serial()), QStringList{file});
        QCOMPARE(proposals.toVerify, PaymentList({first, second}));
    }

    // Amount and IBAN agree, the reference differs: the payments of each list are maybes.
    void partialMatchesAreMaybes()
    {
        CheckPdfsFixture fixture;
        // Changes the payment's lines before it is parsed; the reading keeps the sample's own, so
        // the two differ in this one line.
        QStringList otherReference = qrbilltest::qrrLines();
        otherReference[28] = QStringLiteral("000000000000000000000000000");
        const auto payment = fixture.qrPayment(QStringLiteral("20260301"), otherReference);
        const QString file = QStringLiteral("Bill-20260301000000002.pdf");
        const auto results = fixture.match({{file, checkPdfsQrReading()}});
        // value() gives an empty list for a missing entry too, so this holds whether or not the
        // file is listed among the perfect matches.
        QVERIFY(results.perfect.value(file).isEmpty());
        QCOMPARE(results.maybe.value(file), PaymentList{payment});
        const auto proposals = Indexer::dealProposals(results, {payment}, fixture.manager());
        QCOMPARE(proposals.outcome, Indexer::Outcome::Review);
        QVERIFY(!fixture.manager().hasPaymentAPdfAttached(payment.get()));
    }

    // A red slip's code line gives no candidate, whatever shares its account; a reading that gives no
    // payment leaves the file out; nothing found flags nobody.
    void readingsThatFindNothing()
    {
        CheckPdfsFixture fixture;
        const auto payment = fixture.qrPayment(QStringLiteral("20260301"));
        Indexer::Reading red;
        red.codingLine = QStringLiteral("0100000000005>000000000000000000000000000+ 010001628>");
        Indexer::Reading nothing;
        nothing.codingLine = QStringLiteral("no code line");
        const auto results = fixture.match({{QStringLiteral("red.pdf"), red}, {QStringLiteral("none.pdf"), nothing}});
        // An entry without payments is allowed here; what counts is that no list holds a
        // candidate.
        for (const auto& list : results.perfect)
            QVERIFY(list.isEmpty());
        for (const auto& list : results.maybe)
            QVERIFY(list.isEmpty());
        // Asks for the key itself, because value() could not tell a missing file from one with an
        // empty list.
        QVERIFY(!results.maybe.contains(QStringLiteral("none.pdf")));
        const auto proposals = Indexer::dealProposals(results, {payment}, fixture.manager());
        QCOMPARE(proposals.outcome, Indexer::Outcome::NoneFound);
        QVERIFY(fixture.manager().shouldPaymentHaveAPdfAttached(payment.get()));
    }

    // A file already filed (by an earlier perfect match) is never filed again for another payment.
    void aFileIsFiledOnce()
    {
        CheckPdfsFixture fixture;
        const auto payment = fixture.qrPayment(QStringLiteral("20260301"));
        // Made from other lines than the reading, so the file belongs to the holder through the
        // index alone, while `payment` is the one that matches.
        const auto holder = fixture.qrPayment(QStringLiteral("20260301"), qrbilltest::scorLines(), 2);
        const QString file = QStringLiteral("Bill-20260301000000002.pdf");
        fixture.manager().indexPaymentWithPdfFileName(*holder, file);
        const auto proposals =
            Indexer::dealProposals(fixture.match({{file, checkPdfsQrReading()}}), {payment}, fixture.manager());
        QVERIFY(!fixture.manager().hasPaymentAPdfAttached(payment.get()));
        QCOMPARE(fixture.manager().paymentSerialForPDFFileName(file), holder->serial());
        // Leaves open which of the other outcomes is reported; the rule is that nothing counts as
        // filed.
        QVERIFY(proposals.outcome != Indexer::Outcome::IndexOk);
    }

    // Without reading: each payment's candidates are the unindexed files of its day, ascending.
    void proposalsByDayWithoutReading()
    {
        CheckPdfsFixture fixture;
        const auto first = fixture.qrPayment(QStringLiteral("20260301"));
        const auto second = fixture.qrPayment(QStringLiteral("20260302"), qrbilltest::scorLines(), 2);
        const auto third = fixture.qrPayment(QStringLiteral("20260303"), qrbilltest::scorLines(), 3);
        // The two files of 1 March are given in descending order to show the sorting. x.pdf has no
        // stamp and fits no day.
        const QStringList names = {QStringLiteral("Bill-20260301000000009.pdf"),
                                   QStringLiteral("Bill-20260301000000001.pdf"),
                                   QStringLiteral("Bill-20260302000000001.pdf"), QStringLiteral("x.pdf")};
        const auto proposals = Indexer::proposalsWithoutScan({first, second, third}, fixture.manager(), names);
        QCOMPARE(proposals.outcome, Indexer::Outcome::Review);
        // The third payment has no file of its day, so there is nothing to verify for it and it is
        // left out.
        QCOMPARE(proposals.toVerify, PaymentList({first, second}));
        QCOMPARE(proposals.filesForSerial.value(first->serial()),
                 QStringList({QStringLiteral("Bill-20260301000000001.pdf"), QStringLiteral("Bill-20260301000000009.pdf")}));
        QCOMPARE(proposals.filesForSerial.value(second->serial()), QStringList{QStringLiteral("Bill-20260302000000001.pdf")});
    }

    // "Needs no bill" is refused for a payment that has one.
    void noBillFlagOnlyWithoutBill()
    {
        CheckPdfsFixture fixture;
        const auto payment = fixture.qrPayment(QStringLiteral("20260301"));
        // The bill has to be filed first: the refusal depends on what the payment holds when the
        // flag is set.
        fixture.manager().indexPaymentWithPdfFileName(*payment, QStringLiteral("Bill-20260301000000002.pdf"));
        fixture.manager().setShouldPaymentHaveAPdfAttached(*payment, false);
        QVERIFY(fixture.manager().shouldPaymentHaveAPdfAttached(payment.get()));
    }
};

// The class is defined in a .cpp file, so its moc output is included below, where the full class
// definition is already known.
ZV_TEST_CLASS(TestCheckPdfsMatching)
#include "tst_CheckPdfsMatching.moc"
