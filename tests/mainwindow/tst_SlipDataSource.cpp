// The payments list as the slip forms' data source: a typed field reaches the payment and the binder's
// indexes, an amount is read strictly or refused, a value of the wrong type is refused with the payment
// untouched; the date fills the accounting date and reloads the slip; dragged payments are written under
// the beneficiary's name inside a private folder, and a crafted drop is refused.
#include "TestMain.h"
#include "binder/DraggedPayments.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "mainwindow/PaymentColumns.h"
#include "mainwindow/PaymentsTableModel.h"
#include "mainwindow/ZVNPaymentsPasteboard.h"
#include "mainwindow/ZVNViewController.h"
#include "model/MyAccount.h"
#include "model/kinds/PaymentQR.h"
#include "platform/ArchiveValue.h"
#include "platform/KeyedArchiver.h"
#include "platform/NotificationCenter.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::shared_ptr<PaymentQR> slipDataSourcePayment(const QString& beneficiary, const char* amount)
{
    auto payment = Entry::create<PaymentQR>();
    payment->setBeneficiary(beneficiary);
    payment->setBenName(beneficiary);
    payment->setMyCurrency(QStringLiteral("CHF"));
    payment->setAmount(Decimal::fromString(QString::fromLatin1(amount)));
    payment->setDate(QDateTime(QDate(2026, 5, 20), QTime(9, 0)));
    return payment;
}

struct SlipDataSourceFixture
{
    QTemporaryDir folder;
    ZVNDocument document;
    PaymentsTableModel model{PaymentsTableModel::Kind::CurrentPayments};
    ZVNViewController list{model};
    int backups = 0;
    QList<AbstractSC*> reloaded;
    int undebits = 0;

    SlipDataSourceFixture()
    {
        PaymentList payments{slipDataSourcePayment(QStringLiteral("Electricity"), "120.50"),
                             slipDataSourcePayment(QStringLiteral("Garage"), "80.00"),
                             slipDataSourcePayment(QStringLiteral("Rent"), "1500.00")};
        document.setFileURL(folder.filePath(QStringLiteral("Home.ZVda")));
        model.setColumns(PaymentColumns::defaultTableColumns());
        document.zvnData().setAllPayments(payments);
        model.setPaymentsDatasourceArray(document.zvnData().currentPaymentsArray());
        list.setDocument(&document);
        ZVNViewController::Hooks hooks;
        hooks.saveDocumentFast = [this](ZVNDocument&) { ++backups; };
        hooks.reloadSlip = [this](AbstractSC* slip) { reloaded.append(slip); };
        hooks.doNotDebitSelectedPayments = [this] { ++undebits; };
        hooks.temporaryFolder = folder.filePath(QStringLiteral("tmp"));
        hooks.pdfReferenceClipboardPath = folder.filePath(QStringLiteral("PDFRefClipboard"));
        list.setHooks(std::move(hooks));
    }
    std::shared_ptr<Payment> payment(int row) const { return model.paymentAtRow(row); }
    const PaymentList& lookUp(const QString& attribute, const QVariant& value) const
    {
        return document.zvnData().paymentsForAttributeValue(attribute, value);
    }
};

// A slip controller is only passed through, never used: any address stands for one.
AbstractSC* slipDataSourceFakeSlip()
{
    static int slip = 0;
    return reinterpret_cast<AbstractSC*>(&slip);
}

mode_t slipDataSourceMode(const QString& path)
{
    struct stat status = {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? (status.st_mode & 07777) : 0;
}

} // namespace

class SlipDataSource : public QObject
{
    Q_OBJECT

private slots:
    // A field written through the data source is the payment's, and the binder's index finds the payment
    // under the new value only; the crash backup follows and the row is redrawn.
    void typedFieldReachesPaymentAndIndex_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QVariant>("typed");
        QTest::addColumn<QString>("indexAttribute");
        QTest::addColumn<QVariant>("indexValue");
        QTest::addColumn<QVariant>("formerIndexValue");
        QTest::newRow("beneficiary") << "beneficiary" << QVariant(QStringLiteral("Garage Müller & Co"))
                                     << "beneficiary" << QVariant(QStringLiteral("Garage Müller & Co"))
                                     << QVariant(QStringLiteral("Garage"));
        QTest::newRow("ben name") << "benName" << QVariant(QStringLiteral("Müller AG")) << "benName"
                                  << QVariant(QStringLiteral("Müller AG"))
                                  << QVariant(QStringLiteral("Garage"));
        QTest::newRow("amount printed") << "amount" << QVariant(QStringLiteral("1'250.50")) << "amount"
                                        << QVariant::fromValue(*Decimal::fromString(QStringLiteral("1250.5")))
                                        << QVariant::fromValue(*Decimal::fromString(QStringLiteral("80")));
        QTest::newRow("date typed") << "date" << QVariant(QStringLiteral("15.3.2027")) << "paymentsYear"
                                    << QVariant(QStringLiteral("2027")) << QVariant(QStringLiteral("2026"));
        QTest::newRow("date month") << "date" << QVariant(QDateTime(QDate(2026, 11, 2), QTime(8, 0)))
                                    << "paymentsMonth" << QVariant(QStringLiteral("11"))
                                    << QVariant(QStringLiteral("5"));
    }
    void typedFieldReachesPaymentAndIndex()
    {
        QFETCH(QString, identifier);
        QFETCH(QVariant, typed);
        QFETCH(QString, indexAttribute);
        QFETCH(QVariant, indexValue);
        QFETCH(QVariant, formerIndexValue);
        SlipDataSourceFixture f;
        const auto payment = f.payment(1);
        // The index's own form of the month ("05" or "5") decides what the former value is filed under.
        const QVariant former = indexAttribute == QLatin1String("paymentsMonth")
                                    ? QVariant(payment->paymentsMonth())
                                    : formerIndexValue;
        const QVariant wanted = indexAttribute == QLatin1String("paymentsMonth")
                                    ? QVariant(monthStringOf(typed.toDateTime()))
                                    : indexValue;
        QVERIFY(f.lookUp(indexAttribute, former).contains(payment));
        QSignalSpy redraws(&f.model, &QAbstractItemModel::dataChanged);

        QVERIFY(f.list.slipControllerSetObjectValueForIdentifierRow(slipDataSourceFakeSlip(), typed,
                                                                    identifier, 1));

        if (identifier == QLatin1String("amount"))
            QCOMPARE(payment->amountAsDecimalNumber().toString(2, Decimal::RoundingMode::Bankers),
                     QStringLiteral("1250.50"));
        else if (identifier == QLatin1String("date"))
            QVERIFY(payment->date().isValid());
        else
            QCOMPARE(payment->valueForKey(identifier), typed);
        QVERIFY(f.lookUp(indexAttribute, wanted).contains(payment));
        QVERIFY(!f.lookUp(indexAttribute, former).contains(payment));
        QCOMPARE(f.backups, 1);
        QVERIFY(redraws.count() >= 1);
        QCOMPARE(f.list.slipControllerObjectValueForIdentifierRow(nullptr, identifier, 1),
                 payment->valueForKey(identifier));
    }

    // Amounts are read exactly as the amount field prints them, or refused; a refusal leaves the amount
    // and the summary alone.
    void strictAmounts_data()
    {
        QTest::addColumn<QVariant>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("stored");
        QTest::newRow("printed") << QVariant(QStringLiteral("1'250.50")) << true << "1250.50";
        QTest::newRow("plain") << QVariant(QStringLiteral("1250.5")) << true << "1250.50";
        QTest::newRow("blanks") << QVariant(QStringLiteral(" 12 ")) << true << "12.00";
        QTest::newRow("cleared") << QVariant(QStringLiteral("")) << true << "0.00";
        QTest::newRow("none") << QVariant() << true << "0.00";
        QTest::newRow("zero") << QVariant(QStringLiteral("0.00")) << true << "0.00";
        QTest::newRow("decimal") << QVariant::fromValue(*Decimal::fromString(QStringLiteral("12.3"))) << true
                                 << "12.30";
        QTest::newRow("whole") << QVariant(qlonglong(7)) << true << "7.00";
        QTest::newRow("comma decimal") << QVariant(QStringLiteral("1,50")) << false << "80.00";
        QTest::newRow("comma thousands") << QVariant(QStringLiteral("1,500.00")) << false << "80.00";
        QTest::newRow("negative") << QVariant(QStringLiteral("-50")) << false << "80.00";
        QTest::newRow("letters") << QVariant(QStringLiteral("12abc")) << false << "80.00";
        QTest::newRow("third decimal") << QVariant(QStringLiteral("1.234")) << false << "80.00";
        QTest::newRow("two stops") << QVariant(QStringLiteral("1.2.3")) << false << "80.00";
        QTest::newRow("negative decimal")
            << QVariant::fromValue(*Decimal::fromString(QStringLiteral("-5"))) << false << "80.00";
        QTest::newRow("flag") << QVariant(true) << false << "80.00";
        QTest::newRow("list") << QVariant(QStringList{QStringLiteral("5")}) << false << "80.00";
    }
    void strictAmounts()
    {
        QFETCH(QVariant, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, stored);
        SlipDataSourceFixture f;
        QSignalSpy summary(&f.list, &ZVNViewController::summaryShouldBeUpdated);
        QCOMPARE(
            f.list.slipControllerSetObjectValueForIdentifierRow(nullptr, typed, QStringLiteral("amount"), 1),
            accepted);
        QCOMPARE(f.payment(1)->amountAsDecimalNumber().toString(2, Decimal::RoundingMode::Bankers), stored);
        QCOMPARE(summary.count(), accepted ? 1 : 0);
        QCOMPARE(f.backups, accepted ? 1 : 0);
    }

    // A value the attribute cannot hold is refused, the payment and its indexes as they were.
    void wrongTypeRefused_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("row");
        QTest::newRow("map into text") << "beneficiary" << QVariant(QVariantMap{{"a", 1}}) << 1;
        QTest::newRow("number into text") << "beneficiary" << QVariant(qlonglong(5)) << 1;
        QTest::newRow("bytes into text") << "benName" << QVariant(QByteArray("x")) << 1;
        QTest::newRow("text no date") << "date" << QVariant(QStringLiteral("tomorrow")) << 1;
        QTest::newRow("list into date") << "date" << QVariant(QVariantList{1, 2}) << 1;
        QTest::newRow("unknown field") << "noSuchField" << QVariant(QStringLiteral("x")) << 1;
        QTest::newRow("empty identifier") << "" << QVariant(QStringLiteral("x")) << 1;
        QTest::newRow("row below") << "beneficiary" << QVariant(QStringLiteral("x")) << -1;
        QTest::newRow("row past the end") << "beneficiary" << QVariant(QStringLiteral("x")) << 3;
    }
    void wrongTypeRefused()
    {
        QFETCH(QString, identifier);
        QFETCH(QVariant, value);
        QFETCH(int, row);
        SlipDataSourceFixture f;
        const auto payment = f.payment(1);
        const QVariantMap before = payment->archiveValues();
        QVERIFY(!f.list.slipControllerSetObjectValueForIdentifierRow(nullptr, value, identifier, row));
        QCOMPARE(payment->archiveValues(), before);
        QVERIFY(f.lookUp(QStringLiteral("beneficiary"), QStringLiteral("Garage")).contains(payment));
        QCOMPARE(f.backups, 0);
    }

    // A new date fills an empty accounting date and has the slip show it; a kept accounting date stays. The
    // lists are told the date changed either way.
    void dateFillsAccountingDate()
    {
        SlipDataSourceFixture f;
        const auto empty = f.payment(0);
        const auto kept = f.payment(2);
        kept->setAccDate(QStringLiteral("01.01.2026"));
        QList<const void*> announced;
        QObject context;
        NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("ZVNPaymentsDateChangedNotification"), nullptr, &context,
            [&announced](const Notification& n) { announced.append(n.object); });

        QVERIFY(f.list.slipControllerSetObjectValueForIdentifierRow(
            slipDataSourceFakeSlip(), QStringLiteral("3.6.2026"), QStringLiteral("date"), 0));
        QCOMPARE(empty->accDate(), QStringLiteral("03.06.2026"));
        QCOMPARE(f.reloaded.size(), 1);
        QVERIFY(f.reloaded.first() == slipDataSourceFakeSlip());

        QVERIFY(f.list.slipControllerSetObjectValueForIdentifierRow(
            slipDataSourceFakeSlip(), QStringLiteral("4.6.2026"), QStringLiteral("date"), 2));
        QCOMPARE(kept->accDate(), QStringLiteral("01.01.2026"));
        QCOMPARE(f.reloaded.size(), 1);
        QCOMPARE(announced.size(), 2);
        QVERIFY(announced.at(0) == empty.get());
        QVERIFY(announced.at(1) == kept.get());
    }

    // The debit-account pop-up without an account has the window undebit the selection; a named account
    // does not.
    void noAccountUndebits()
    {
        SlipDataSourceFixture f;
        QVERIFY(f.list.slipControllerSetObjectValueForIdentifierRow(nullptr, QStringLiteral("Postkonto"),
                                                                    QStringLiteral("myAccountName"), 0));
        QCOMPARE(f.undebits, 0);
        QVERIFY(f.list.slipControllerSetObjectValueForIdentifierRow(nullptr, QVariant(),
                                                                    QStringLiteral("myAccountName"), 0));
        QCOMPARE(f.undebits, 1);
    }

    void draggedFileNames_data()
    {
        QTest::addColumn<QStringList>("beneficiaries");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("slash") << QStringList{"A/B Services"} << "A B Services.ZVDrag";
        QTest::newRow("several") << QStringList{"Electricity", "Rent"} << "Electricity,etc.ZVDrag";
        QTest::newRow("first unnamed") << QStringList{"", "Rent", "Garage"} << "???,etc.ZVDrag";
        QTest::newRow("one unnamed") << QStringList{""} << "???.ZVDrag";
        QTest::newRow("none") << QStringList{} << "???.ZVDrag";
        QTest::newRow("dots stay a name") << QStringList{"../.."} << ".. ...ZVDrag";
    }
    void draggedFileNames()
    {
        QFETCH(QStringList, beneficiaries);
        QFETCH(QString, fileName);
        PaymentList payments;
        for (const QString& name : beneficiaries)
            payments.append(slipDataSourcePayment(name, "1"));
        QCOMPARE(ZVNViewController::draggedFileNameForPayments(payments), fileName);
    }

    // The drag writes its file under the beneficiary's name in a fresh folder of random name, both closed
    // to other users; the clipboard gets the archive, the file's URL and the text.
    void draggedFileIsPrivate()
    {
        SlipDataSourceFixture f;
        f.payment(0)->setBeneficiary(QStringLiteral("A/B Services"));
        const std::unique_ptr<QMimeData> first = f.list.mimeDataForRows({0});
        const std::unique_ptr<QMimeData> second = f.list.mimeDataForRows({0});
        QVERIFY(first && second);
        QVERIFY(first->hasFormat(QStringLiteral("ZVNPaymentPBType")));
        QCOMPARE(first->urls().size(), 1);
        const QFileInfo file(first->urls().first().toLocalFile());
        QCOMPARE(file.fileName(), QStringLiteral("A B Services.ZVDrag"));
        QVERIFY(file.exists());
        const QString folder = file.absolutePath();
        QVERIFY(folder != QFileInfo(second->urls().first().toLocalFile()).absolutePath());
        QCOMPARE(slipDataSourceMode(folder), mode_t(0700));
        const QFileInfo parent(folder);
        QCOMPARE(parent.dir().dirName(), QStringLiteral("zolvan-drags-%1").arg(::getuid()));
        QCOMPARE(slipDataSourceMode(parent.dir().absolutePath()), mode_t(0700));
        QString error;
        const auto read = DraggedPayments::paymentsFromFile(file.absoluteFilePath(), &error);
        QVERIFY2(read, qPrintable(error));
        QCOMPARE(read->size(), 1);
        QCOMPARE(read->first()->beneficiary(), QStringLiteral("A/B Services"));
        QVERIFY(first->text().contains(QStringLiteral("A/B Services")));
        QCOMPARE(first->data(QStringLiteral("ZVNPaymentPBType")),
                 DraggedPayments::dataWithPayments({f.payment(0)}));
    }

    // A drag folder that someone else made, or a link, is never used.
    void foreignDragFolderRefused()
    {
        QTemporaryDir temporary;
        const QString own = temporary.filePath(QStringLiteral("zolvan-drags-%1").arg(::getuid()));
        QVERIFY(QFile::link(temporary.path(), own));
        QString error;
        QVERIFY(ZVNPaymentsPasteboard::privateDragFolder(temporary.path(), &error).isNull());
        QVERIFY(!error.isEmpty());
        QVERIFY(ZVNPaymentsPasteboard::writeDraggedPaymentsFile("x", "a.ZVDrag", temporary.path()).isNull());
    }

    // Pasted or dropped data holding anything but payments, too much or too deep, is refused with a reason.
    void craftedDropsRefused_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("reasonPart");
        QTest::newRow("foreign class") << KeyedArchiver::archivedDataWithRootObject(ArchiveValue(
                                              ArchiveArray::make({ArchiveValue(MyAccount::create())})))
                                       << "MyAccount";
        ArchiveValue deep(QStringLiteral("x"));
        for (int i = 0; i < 40; ++i)
            deep = ArchiveValue(ArchiveArray::make({deep}));
        QTest::newRow("too deep") << KeyedArchiver::archivedDataWithRootObject(deep) << "";
        QTest::newRow("not an archive") << QByteArray("bplist00 garbage") << "";
        QTest::newRow("oversize") << QByteArray(65 * 1024 * 1024, 'x') << "";
        QTest::newRow("root no list")
            << KeyedArchiver::archivedDataWithRootObject(ArchiveValue(QStringLiteral("x"))) << "";
    }
    void craftedDropsRefused()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, reasonPart);
        QMimeData mime;
        mime.setData(QStringLiteral("ZVNPaymentPBType"), data);
        QString error;
        QVERIFY(!ZVNPaymentsPasteboard::paymentsFromMimeData(mime, &error));
        QVERIFY(!error.isEmpty());
        if (!reasonPart.isEmpty())
            QVERIFY2(error.contains(reasonPart), qPrintable(error));
    }

    // Copying writes the bills references of the copied payments only, anew each time.
    void pdfReferencesOfCopiedPayments()
    {
        SlipDataSourceFixture f;
        ZVNViewController::Hooks hooks = f.list.hooks();
        const auto billed = f.payment(2);
        hooks.pdfPathForPayment = [billed](const Payment& p) {
            return &p == billed.get() ? QStringLiteral("/bills/rent-2026.pdf") : QString();
        };
        f.list.setHooks(hooks);
        f.list.savePDFRefClipboardForPaymentsAtIndexes({2, 0});
        auto read = ZVNPaymentsPasteboard::readPdfReferenceClipboard(f.list.pdfReferenceClipboardPath());
        QVERIFY(read);
        QCOMPARE(*read,
                 (QMap<QString, QString>{{billed->serialAsString(), QStringLiteral("rent-2026.pdf")}}));
        f.list.savePDFRefClipboardForPaymentsAtIndexes({0, 1});
        read = ZVNPaymentsPasteboard::readPdfReferenceClipboard(f.list.pdfReferenceClipboardPath());
        QVERIFY(read);
        QVERIFY(read->isEmpty());
    }

    // The selected payments with a beneficiary name become beneficiaries; one without a name is skipped.
    void selectedPaymentsBecomeBeneficiaries()
    {
        SlipDataSourceFixture f;
        f.payment(1)->setBeneficiary(QString());
        f.list.selectRows({0, 1, 2});
        f.list.addPaymentToBeneficiaries();
        QCOMPARE(f.document.zvnData().allBeneficiariesNames(), (QStringList{"Electricity", "Rent"}));
    }

private:
    static QString monthStringOf(const QDateTime& date);
};

QString SlipDataSource::monthStringOf(const QDateTime& date)
{
    auto probe = Entry::create<PaymentQR>();
    probe->setDate(date);
    return probe->paymentsMonth();
}

ZV_TEST_CLASS(SlipDataSource)
#include "tst_SlipDataSource.moc"
