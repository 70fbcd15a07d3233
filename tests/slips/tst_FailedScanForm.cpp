// The form of a bill that could not be read, on its logic over a list that really replaces its placeholder
// and a real bills index: the code line cleaned as typed and read (alert "82a"/"82b" otherwise), the pop-up
// of slip types, the beneficiaries dropped on either pane, the bill to the Desktop, and the bills index
// itself on a small fixture.
#include "PaperSlipFakes.h"
#include "QRBillSample.h"
#include "TestMain.h"

#include "binder/DraggedPayments.h"
#include "binder/ZVNPdfOcrManager.h"
#include "foundation/DataTreePaths.h"
#include "foundation/PathUtilities.h"
#include "model/AllPayments.h"
#include "model/ZVNOpticalReader.h"
#include "model/kinds/PaymentOCRFailed.h"
#include "model/kinds/PaymentOptical.h"
#include "model/kinds/PaymentQR.h"
#include "platform/ArchiveValue.h"
#include "slips/SlipControllerOpticalScanFailed.h"
#include "slips/SlipControllerOpticalServices.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace slipfakes;

namespace {

// A full code line as it is typed, with its ">" and "+ " marks still in place. Without them it is
// 13 + 27 + 9 = 49 digits, the form codeLineOutcomes expects on the read payment.
const QString failedScanCodeLine = QStringLiteral("0100003949753>210000000003139471430009017+ 010001628>");
const QString failedScanIban = QStringLiteral("CH9300762011623852957");

// Gives the full path of the written file, or a null string when it cannot be opened. The file
// object closes on return, so the bytes are on disk before the caller uses the path.
QString failedScanWriteFile(const QString& folder, const QString& name, const QByteArray& bytes)
{
    QFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(bytes);
    return file.fileName();
}

// The current payments with a placeholder selected, a real bills index, and the window's answers recorded.
class FailedScanList : public ZVNSlipDataSource,
                       public ZVNSlipListSelection,
                       public ZVNSlipHost,
                       public SlipControllerServices,
                       public SlipControllerOpticalServices
{
public:
    // Each list starts with one payment, the placeholder at row 0, which is why selectedRowIndex
    // can always answer 0.
    FailedScanList() { payments << AllPayments::newPaymentOfClass(QStringLiteral("PaymentOCRFailed")); }

    QVariant slipControllerObjectValueForIdentifierRow(AbstractSC*, const QString& identifier,
                                                       int at) const override
    {
        // value() gives a null pointer for a row outside the list, so such a row reads as an
        // invalid QVariant instead of failing an assertion as at() would.
        return payments.value(at) ? payments.value(at)->valueForKey(identifier) : QVariant();
    }
    bool slipControllerSetObjectValueForIdentifierRow(AbstractSC*, const QVariant& value,
                                                      const QString& identifier, int at) override
    {
        return payments.value(at) && payments.value(at)->setValueForKey(identifier, value);
    }
    int selectedRowIndex() const override { return 0; }
    int numberOfPayments() const override { return int(payments.size()); }
    std::shared_ptr<Payment> paymentAtRow(int at) const override { return payments.value(at); }

    bool isCurrentPaymentsTabSelected() const override { return true; }
    void setMainWindowEnabled(bool) override {}
    void dateWasCommitted(const QDateTime&) override {}
    void raiseSimpleAlert(const QString&, const QString&) override {}
    // Replaces only while the row still holds the very object the caller means to replace,
    // compared by pointer and not by content. Each success is also kept in replacements, so a test
    // can tell a real replacement from a refused one.
    bool replacePaymentWithPaymentAtRow(const std::shared_ptr<Payment>& old,
                                        const std::shared_ptr<Payment>& replacement, int at) override
    {
        if (payments.value(at) != old)
            return false;
        payments[at] = replacement;
        replacements << replacement;
        return true;
    }

    // Stands in for the window's reading service: whatever the line, the result is a
    // PaymentOpticalBP. The text passes through ZVNOpticalReader first, so the payment holds the
    // reader's form of the line, while readLines keeps the text exactly as the form handed it
    // over.
    std::shared_ptr<Payment> opticalPaymentWithCodingLine(const QString& codingLine) override
    {
        readLines << codingLine;
        auto read = std::dynamic_pointer_cast<PaymentOptical>(
            AllPayments::newPaymentOfClass(QStringLiteral("PaymentOpticalBP")));
        read->setCodingLine(ZVNOpticalReader::withCodingLine(codingLine).codingLine());
        return read;
    }
    // Bill questions go to the real index, so the tests see where a bill ends up and not merely
    // that it was asked for.
    QString pdfPathForPayment(const Payment& payment) const override
    {
        return bills->pdfPathForPayment(&payment);
    }
    bool addPDFAtPathForPayment(const QString& path, const Payment& payment) override
    {
        return bills->addPDFAtPathForPayment(path, &payment);
    }
    void setAutomaticItemsInPayment(const std::shared_ptr<Payment>& payment) override
    {
        automaticItems << payment;
    }
    void deleteSelectedPayments() override { ++deletions; }
    void newPaymentFromMenu(int tag) override { newPayments << tag; }
    QStringList slipTypeTitles() const override { return {QStringLiteral("Orange"), QStringLiteral("Red")}; }
    void paymentWasCompletedInPlace(const std::shared_ptr<Payment>&) override {}

    // The placeholder's bill: a small file in the bills folder, indexed for it.
    QString giveBill()
    {
        // The index stores only the file name and rebuilds the path from the bills folder, so the
        // file has to be written into that folder under the same name as is indexed below.
        const QString path = failedScanWriteFile(billsPDFFolderPath(), QStringLiteral("Bill-placeholder.pdf"),
                                                 "%PDF-1.4\n%%EOF\n");
        bills->indexPaymentWithPdfFileName(*payments.first(), QStringLiteral("Bill-placeholder.pdf"));
        return path;
    }
    // The latest payment put in the placeholder's place, or null when nothing has been replaced.
    std::shared_ptr<Payment> made() const { return replacements.isEmpty() ? nullptr : replacements.last(); }

    std::shared_ptr<ZVNPdfOcrManager> bills = ZVNPdfOcrManager::makeNew();
    PaymentList payments;
    PaymentList replacements;
    PaymentList automaticItems;
    QStringList readLines;
    QList<int> newPayments;
    int deletions = 0;
};

// Adds the pane and the slip type pop-up to the text fields and beeps of PopupTextView. The
// answers are plain members, so a test sets the pane or the chosen tag directly before calling the
// form.
class FailedScanView : public PopupTextView, public SlipControllerOCRFailedView
{
public:
    using PopupTextView::PopupTextView;
    bool isQrPaneShown() const override { return qrPane; }
    int selectedSlipTypeTag() const override { return slipTag; }
    // Tag 0 is the pop-up's title, so going back to the title means resetting the tag.
    void selectSlipTypeTitle() override { slipTag = 0; }
    void setSlipTypes(const QStringList& titles) override { slipTypes = titles; }

    bool qrPane = false;
    int slipTag = 0;
    QStringList slipTypes;
};

struct FailedScanSlip
{
    // view takes the form in its constructor. Members are built in the order they are declared, so
    // form must stay declared ahead of view.
    FailedScanSlip() : view(form)
    {
        form.init();
        form.setHost(&list);
        form.setServices(&list);
        form.setOpticalServices(&list);
        form.setCorrections(&sheets);
        // One list plays both the current and the done payments, and is both data source and
        // selection for each, so every route the form takes leads to the same placeholder.
        form.setCurrentPaymentsDataSource(&list, &list);
        form.setDonePaymentsDataSource(&list, &list);
        form.setView(&view);
        // The host, services and view are connected before this call. By the end of the
        // constructor the titles from slipTypeTitles have reached setSlipTypes, which
        // slipTypePopup checks.
        form.setupPopup();
        form.updateFields();
    }
    SlipControllerOCRFailed6 form;
    FailedScanList list;
    FailedScanView view;
    SheetsThatWait sheets;
};

// Builds the payment that is dragged. The account is ignored for "PaymentQR", whose account comes
// from its code, which is why that row of drops_data expects a different IBAN from the one it
// passes in.
std::shared_ptr<Payment> failedScanBeneficiary(const QString& kind, const QString& account)
{
    // A QR-bill payment is made again from its code: it holds one.
    if (kind == QLatin1String("PaymentQR")) {
        auto bill = PaymentQR::initWithQrImage(QImage(), qrbilltest::qrrLines().join(QLatin1Char('\n')));
        bill->parse();
        // Deliberately differs from the creditor in the code: drops expects "Robert Schneider AG"
        // afterwards, which shows that the payment was rebuilt from the code and not copied.
        bill->setBeneficiary(QStringLiteral("Alpha Club"));
        bill->setOrderNumber(7);
        return bill;
    }
    auto beneficiary = AllPayments::newPaymentOfClass(kind);
    beneficiary->setBeneficiary(QStringLiteral("Alpha Club"));
    // The name differs from the label set above, so a mix-up of the two would show when drops
    // compares beneficiary() with "Alpha Club".
    beneficiary->setBenName(QStringLiteral("Alpha Club Zürich"));
    beneficiary->setBenAccount(account);
    beneficiary->setBenZip(QStringLiteral("8001"));
    beneficiary->setBenCity(QStringLiteral("Zürich"));
    beneficiary->setBenStreet(QStringLiteral("Seestrasse"));
    beneficiary->setBenStreetNumber(QStringLiteral("12"));
    beneficiary->setMemo(QStringLiteral("club fees"));
    beneficiary->setAmount(*Decimal::fromString(QStringLiteral("50.00")));
    // Dragged from the archives: an order already sent.
    beneficiary->setOrderNumber(7);
    return beneficiary;
}

} // namespace

// Qt Test runs the private slots, and a slot with a matching _data slot runs once per row. As the
// class is declared in a .cpp file, its moc output has to be included at the end.
class TestFailedScanForm : public QObject
{
    Q_OBJECT

private slots:
    void codeLineIsCleanedAsTyped()
    {
        FailedScanSlip slip;
        // The text is put straight into the view, which tells the form nothing, so the change has
        // to be reported by hand. The blank and the line break must go while the ">" stays.
        slip.view.texts.insert(SlipControllerOCRFailed5::TagCodingLine,
                               QStringLiteral("0100003949753> 21000\n0000"));
        slip.form.codingLineTextDidChange();
        QCOMPARE(slip.view.fieldText(SlipControllerOCRFailed5::TagCodingLine),
                 QStringLiteral("0100003949753>210000000"));
    }

    void codeLineOutcomes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("withBill");
        QTest::addColumn<bool>("read");
        QTest::newRow("a code line, the bill indexed") << failedScanCodeLine << true << true;
        // 28 digits whose digits 4 to 19 fail their check digit.
        QTest::newRow("a damaged 28-digit line")
            << QStringLiteral("0000000000000000001234567890") << true << false;
        // The same line as in the first row, so the missing bill alone causes the refusal.
        QTest::newRow("a code line, no bill") << failedScanCodeLine << false << false;
        QTest::newRow("no code line") << QStringLiteral("12345") << true << false;
    }
    // A code line of a placeholder with its bill becomes the read payment in its place, with the bill;
    // anything else gives alert "82a"/"82b" and leaves the placeholder.
    void codeLineOutcomes()
    {
        QFETCH(QString, typed);
        QFETCH(bool, withBill);
        QFETCH(bool, read);
        FailedScanSlip slip;
        // Kept so that a refusal can be checked by identity: the same object must still be in row
        // 0, not an equal copy.
        const auto placeholder = slip.list.payments.first();
        if (withBill)
            slip.list.giveBill();
        slip.view.texts.insert(SlipControllerOCRFailed5::TagCodingLine, typed);
        slip.form.codingLineTextDidChange();
        slip.form.validateWithCodingLine();
        if (!read) {
            // The recorded alert is just "82", so these rows do not tell "82a" from "82b".
            QCOMPARE(slip.sheets.alerts, QStringList{QStringLiteral("82")});
            QCOMPARE(slip.list.payments.first(), placeholder);
            return;
        }
        QVERIFY(slip.sheets.alerts.isEmpty());
        QVERIFY(slip.list.made());
        QCOMPARE(slip.list.made()->className(), QStringLiteral("PaymentOpticalBP"));
        // The line must be read exactly once per validation; a second reading would add another
        // entry.
        QCOMPARE(slip.list.readLines.size(), 1);
        QCOMPARE(std::dynamic_pointer_cast<PaymentOptical>(slip.list.made())->codingLine(),
                 QStringLiteral("0100003949753210000000003139471430009017010001628"));
        // The bill was indexed for the placeholder, so finding it under the new payment shows that
        // the index entry moved along with the replacement.
        const QString bill = slip.list.pdfPathForPayment(*slip.list.made());
        QVERIFY(!bill.isNull());
        QVERIFY(QFile::exists(bill));
        QCOMPARE(QFileInfo(bill).dir().absolutePath(), QDir(billsPDFFolderPath()).absolutePath());
    }

    void slipTypePopup_data()
    {
        // Tags are one above the place in slipTypeTitles because 0 is the title: "Red" is at index
        // 1 and has tag 2.
        QTest::addColumn<int>("tag");
        QTest::newRow("its title") << 0;
        QTest::newRow("red slip") << 2;
    }
    // The title only beeps; a slip type asks the window for a payment of it and the pop-up shows its title
    // again.
    void slipTypePopup()
    {
        QFETCH(int, tag);
        FailedScanSlip slip;
        QCOMPARE(slip.view.slipTypes, (QStringList{"Orange", "Red"}));
        slip.view.slipTag = tag;
        // Beeps are counted from here, so any that came while the slip was being set up do not
        // matter.
        const int beeps = slip.view.beeps;
        slip.form.validateWithSlip();
        QCOMPARE(slip.view.beeps, beeps + (tag == 0 ? 1 : 0));
        QCOMPARE(slip.list.newPayments, tag == 0 ? QList<int>() : QList<int>{tag});
        QCOMPARE(slip.view.slipTag, 0);
    }

    void drops_data()
    {
        // An empty madeKind marks a drop that must be refused; the made columns are then not
        // compared.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("account");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("qrPane");
        QTest::addColumn<QString>("madeKind");
        QTest::addColumn<QString>("madeAccount");
        QTest::addColumn<QString>("madeZip");
        // The slip pane is showing, yet the result is still a PaymentQRMANUAL: for a dragged
        // QR-bill the kind decides, not the pane. Account and zip are those of the code, not the
        // "8001" of the other rows.
        QTest::newRow("QR-bill payment on the slip pane")
            << "PaymentQR" << failedScanIban << 1 << false << "PaymentQRMANUAL"
            << "CH4431999123000889012"
            << "2501";
        QTest::newRow("hand-entered QR payment") << "PaymentQRMANUAL" << failedScanIban << 1 << true
                                                 << "PaymentQRMANUAL" << failedScanIban << "8001";
        QTest::newRow("IBAN transfer on the QR pane")
            << "PaymentCH" << failedScanIban << 1 << true << "PaymentQRMANUAL" << failedScanIban << "8001";
        // "01-162-8" is no IBAN, so the account is left empty, while the zip and the label still
        // carry over.
        QTest::newRow("orange slip on the QR pane") << "PaymentBP"
                                                    << "01-162-8" << 1 << true << "PaymentQRMANUAL"
                                                    << ""
                                                    << "8001";
        // The same transfer as in the row above keeps its own kind here, so the pane alone makes
        // the difference.
        QTest::newRow("IBAN transfer on the slip pane")
            << "PaymentCH" << failedScanIban << 1 << false << "PaymentCH" << failedScanIban << "8001";
        QTest::newRow("two beneficiaries") << "PaymentCH" << failedScanIban << 2 << false << ""
                                           << ""
                                           << "";
        // Even an empty list must give a non-empty archive, as drops checks, so this refusal comes
        // from the number of beneficiaries and not from unreadable data.
        QTest::newRow("no beneficiary") << "PaymentCH" << failedScanIban << 0 << false << ""
                                        << ""
                                        << "";
    }
    // A dropped beneficiary (read only through the dragged-payments reader) becomes a new current payment in
    // the placeholder's place, with the bill: a QR-bill one on the QR pane or when it is one; a beneficiary
    // paid to a Swiss IBAN keeps its account there, any other leaves it to be typed.
    void drops()
    {
        QFETCH(QString, kind);
        QFETCH(QString, account);
        QFETCH(int, count);
        QFETCH(bool, qrPane);
        QFETCH(QString, madeKind);
        QFETCH(QString, madeAccount);
        QFETCH(QString, madeZip);
        FailedScanSlip slip;
        slip.list.giveBill();
        // The pane has to be set before the drop, because the form asks the view for it through
        // isQrPaneShown.
        slip.view.qrPane = qrPane;
        PaymentList dropped;
        for (int i = 0; i < count; ++i)
            dropped << failedScanBeneficiary(kind, account);
        const QByteArray data = DraggedPayments::dataWithPayments(dropped);
        QVERIFY(!data.isEmpty());
        const bool accepted = slip.form.performDragOperation(data);
        QCOMPARE(accepted, !madeKind.isEmpty());
        if (!accepted) {
            QVERIFY(slip.list.replacements.isEmpty());
            return;
        }
        const auto made = slip.list.made();
        QVERIFY(made);
        QCOMPARE(made->className(), madeKind);
        QCOMPARE(made->benAccount(), madeAccount);
        // A QR-bill payment is labelled by its code's creditor.
        QCOMPARE(made->beneficiary(), kind == QLatin1String("PaymentQR")
                                          ? QStringLiteral("Robert Schneider AG")
                                          : QStringLiteral("Alpha Club"));
        QCOMPARE(made->benZip(), madeZip);
        // The dragged payment had order number 7. The new one has not been sent, so it may not
        // keep that number; a missing number and 0 both pass.
        QCOMPARE(made->orderNumber().value_or(0), 0);
        // Compares the whole list, so the automatic items must be set exactly once, and on the
        // payment that was made.
        QCOMPARE(slip.list.automaticItems, PaymentList{made});
        QVERIFY(!slip.list.pdfPathForPayment(*made).isNull());
    }

    // A drop that is no dragged-payments archive is refused and leaves everything.
    void unreadableDropIsRefused()
    {
        FailedScanSlip slip;
        // The bytes begin like a binary property list, so looking at the signature alone would not
        // be enough to refuse them. The empty array below covers a drop that carries no data.
        QVERIFY(!slip.form.performDragOperation(QByteArray("bplist00 not really")));
        QVERIFY(!slip.form.performDragOperation(QByteArray()));
        QVERIFY(slip.list.replacements.isEmpty());
    }

    void newQrPaymentTakesThePlace()
    {
        FailedScanSlip slip;
        // No bill is given here, and the placeholder is still replaced, unlike with the code line,
        // which needs one.
        slip.form.newPaymentQR();
        QVERIFY(slip.list.made());
        QCOMPARE(slip.list.made()->className(), QStringLiteral("PaymentQRMANUAL"));
    }

    // The bill goes to the Desktop under its own name; the trash asks the window to delete the placeholder.
    void billToDesktopAndTrash()
    {
        FailedScanSlip slip;
        const QString bill = slip.list.giveBill();
        slip.form.savePDFToDesktop();
        // The bill is moved and not copied: it has to be gone from the bills folder as well as
        // present on the Desktop.
        QVERIFY(!QFile::exists(bill));
        QVERIFY(QFile::exists(QDir(desktopPath()).filePath(QStringLiteral("Bill-placeholder.pdf"))));
        // Removed again so that a later run does not find a file of the same name on the Desktop.
        QFile::remove(QDir(desktopPath()).filePath(QStringLiteral("Bill-placeholder.pdf")));
        slip.form.sendToTrash();
        QCOMPARE(slip.list.deletions, 1);
    }

    // The bills index: a bill indexed both ways, handed to the payment that replaces its own, never a path
    // from a stored name that is not one plain file name, and nothing indexed for a file that cannot be
    // brought in.
    void billsIndex()
    {
        auto bills = ZVNPdfOcrManager::makeNew();
        auto read = AllPayments::newPaymentOfClass(QStringLiteral("PaymentOpticalBP"));
        auto made = AllPayments::newPaymentOfClass(QStringLiteral("PaymentBP"));
        // Lists the second payment as having no bill beforehand, so the mapping below has an entry
        // it must take out once that payment receives one.
        bills->withoutPDF()->items.push_back(ArchiveValue(int64_t(made->serial())));
        bills->indexPaymentWithPdfFileName(*read, QStringLiteral("Bill-1.pdf"));
        // No file of this name is written in this test: the path is worked out from the index and
        // the bills folder alone.
        QCOMPARE(bills->pdfPathForPayment(read.get()),
                 QDir(billsPDFFolderPath()).filePath(QStringLiteral("Bill-1.pdf")));
        // withPDF holds both directions in one dictionary, from file name to serial and from
        // serial to file name, so a change to one entry has to keep its counterpart in step.
        QCOMPARE(bills->withPDF()->value(ArchiveValue("Bill-1.pdf")).toInt64(), int64_t(read->serial()));
        bills->mapOpticalPaymentToPayment(*read, *made);
        QVERIFY(!bills->hasPaymentAPdfAttached(read.get()));
        QCOMPARE(bills->pdfFileNameForPayment(made.get()), QStringLiteral("Bill-1.pdf"));
        QVERIFY(!bills->withoutPDF()->contains(ArchiveValue(int64_t(made->serial()))));

        // Written straight into the dictionary to imitate a stored index with a bad name, since
        // indexPaymentWithPdfFileName would not let such a name in. The lookup must then answer
        // null and not a path outside the bills folder.
        bills->withPDF()->insert(ArchiveValue(int64_t(read->serial())), ArchiveValue("../../outside.pdf"));
        QVERIFY(bills->pdfPathForPayment(read.get()).isNull());
        bills->indexPaymentWithPdfFileName(*read, QStringLiteral("sub/Bill-2.pdf"));
        QVERIFY(!bills->withPDF()->contains(ArchiveValue("sub/Bill-2.pdf")));

        // The entry planted above is still there, so the size is compared with this count and not
        // with a fixed number.
        const auto entries = bills->withPDF()->entries.size();
        QVERIFY(!bills->addPDFAtPathForPayment(
            QDir(zvtest::isolatedRoot()).filePath(QStringLiteral("missing.pdf")), read.get()));
        QCOMPARE(bills->withPDF()->entries.size(), entries);
    }
};

ZV_TEST_CLASS(TestFailedScanForm)
#include "tst_FailedScanForm.moc"
