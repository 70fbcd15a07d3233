// The orders preview: the pages of several orders one after the other, each order from its own page, the
// "no payment" page without orders in every interface language, the window's first and stored frame, and
// the sheet's buttons and check box: Export goes on once, Cancel stops, the box is stored at once.
#include "ExportServicesFake.h"
#include "PdfTestFiles.h"
#include "TestMain.h"
#include "bills/ZVNPrintController.h"
#include "bills/ui/ZVNOrdersPreviewSheetController.h"
#include "bills/ui/ZVNPDFView.h"
#include "model/AllPayments.h"
#include "model/ExportServices.h"
#include "model/Payment.h"
#include "model/PaymentsOrder.h"
#include "platform/PdfDocument.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QCheckBox>
#include <QDir>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// What the application installs for orders' PDFs, without the rest of the application.
class OrdersPreviewPrinting : public ExportServicesFake
{
public:
    QByteArray paymentsAsPdfDocument(const QList<std::shared_ptr<Payment>>& payments,
                                     const QString& documentsName, const QString& title,
                                     QString* error) const override
    {
        return ZVNPrintController(payments, documentsName, title, true).pdfDocument(error);
    }
};

// An order of `count` payments to beneficiaries named after the account.
std::shared_ptr<PaymentsOrder> ordersPreviewOrder(const QString& account, int count)
{
    auto order = std::make_shared<PaymentsOrder>();
    order->setMyAccountName(account);
    order->setDocumentsName(QStringLiteral("Household"));
    for (int i = 0; i < count; ++i) {
        auto payment = AllPayments::newPaymentOfClass(QStringLiteral("PaymentISO"));
        payment->setCurrency(QStringLiteral("CHF"));
        payment->setAmount(Decimal(100 + i));
        payment->setBeneficiary(QStringLiteral("%1 beneficiary %2").arg(account).arg(i + 1));
        order->addPayment(payment);
    }
    return order;
}

// The text of each page of a PDF, read back by our reader.
QStringList ordersPreviewPageTexts(const QByteArray& bytes)
{
    QStringList texts;
    const auto pdf = PdfDocument::fromData(bytes);
    if (!pdf)
        return texts;
    for (int page = 0; page < pdf->pageCount(); ++page)
        texts << pdf->pageText(page);
    return texts;
}

struct OrdersPreviewFixture
{
    QTemporaryDir folder;
    ZVNAppsPreferences preferences{folder.path()};
    OrdersPreviewPrinting printing;
    QMainWindow main;

    OrdersPreviewFixture()
    {
        ExportServices::install(&printing);
        main.setCentralWidget(new QWidget);
        main.setGeometry(100, 80, 1100, 760);
        main.show();
    }
    ~OrdersPreviewFixture() { ExportServices::install(nullptr); }
};

} // namespace

class TestOrdersPreview : public QObject
{
    Q_OBJECT

private slots:
    // Each order from a page of its own, in the orders' order, its pages numbered on their own.
    void joinsOrdersInOrder()
    {
        OrdersPreviewFixture fixture;
        const auto savings = ordersPreviewOrder(QStringLiteral("Savings"), 46);
        const int savingsPages =
            int(ZVNPrintController(savings->payments(), QString(), QString(), true).pagesWithLines().size());
        QVERIFY(savingsPages >= 2);
        const QByteArray joined = ZVNPdfPreviewController::joinedDocumentForOrders(
            {savings, ordersPreviewOrder(QStringLiteral("Private"), 1)});
        const QStringList pages = ordersPreviewPageTexts(joined);
        QCOMPARE(pages.size(), savingsPages + 1);
        QVERIFY(pages.first().contains(QStringLiteral("Savings beneficiary 1")));
        QVERIFY(pages.first().contains(QStringLiteral("1/%1").arg(savingsPages)));
        QVERIFY(pages[savingsPages - 1].contains(QStringLiteral("Savings beneficiary 46")));
        QVERIFY(pages[savingsPages - 1].contains(QStringLiteral("%1/%1").arg(savingsPages)));
        QVERIFY(pages.last().contains(QStringLiteral("Private beneficiary 1")));
        QVERIFY(pages.last().contains(QStringLiteral("1/1")));
        QVERIFY(!pages.last().contains(QStringLiteral("Savings")));

        // The window shows them all, for looking at when asked for.
        if (const QString keep = qEnvironmentVariable("ZV_SCREENSHOT_DIR"); !keep.isEmpty()) {
            ZVNPdfPreviewController preview(fixture.preferences, &fixture.main);
            preview.displayWindowForOrders({savings, ordersPreviewOrder(QStringLiteral("Private"), 1)});
            QTest::qWait(300);
            preview.grab().save(QDir(keep).filePath(QStringLiteral("preview-window.png")));
        }
    }

    // Without orders the preview shows the page made at build time, in each interface language.
    void noOrdersShowTheNoPaymentPage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        QTest::newRow("en") << "en"
                            << "No payment to export";
        QTest::newRow("de") << "de"
                            << "Keine Zahlung zu exportieren";
        QTest::newRow("fr") << "fr"
                            << "Aucun paiement à exporter";
        QTest::newRow("it") << "it"
                            << "Nessun pagamento da esportare";
    }
    void noOrdersShowTheNoPaymentPage()
    {
        QFETCH(QString, language);
        QFETCH(QString, title);
        QFile file(QStringLiteral(":/NoPaymentPDF.%1.pdf").arg(language));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList pages = ordersPreviewPageTexts(file.readAll());
        QCOMPARE(pages.size(), 1);
        QVERIFY2(pages[0].simplified().contains(title), qPrintable(pages[0]));
        const QStringList english =
            ordersPreviewPageTexts(ZVNPdfPreviewController::joinedDocumentForOrders({}));
        QCOMPARE(english.size(), 1);
    }

    // The first frame is the main window's height at A4's width; a moved window is found there again.
    void windowFrame()
    {
        OrdersPreviewFixture fixture;
        {
            ZVNPdfPreviewController preview(fixture.preferences, &fixture.main);
            preview.displayWindowForOrders({ordersPreviewOrder(QStringLiteral("Savings"), 2)});
            QVERIFY(preview.isVisible());
            QCOMPARE(preview.geometry(), QRect(fixture.main.geometry().topLeft(), QSize(595, 760)));
            QCOMPARE(preview.pdfView().document()->pageCount(), 1);
            preview.setGeometry(300, 120, 640, 700);
            preview.cancel();
            QVERIFY(!preview.isVisible());
        }
        QVERIFY(!fixture.preferences.pdfPreviewWindowFrame().isEmpty());
        ZVNPdfPreviewController again(fixture.preferences, &fixture.main);
        again.displayWindowForOneOrder(ordersPreviewOrder(QStringLiteral("Savings"), 1));
        QCOMPARE(again.geometry(), QRect(300, 120, 640, 700));
    }

    // Export ends the sheet with 1 and goes on once; Cancel and Escape stop; the box is stored as it changes.
    void sheetButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("result");
        QTest::newRow("Export") << "export" << 1;
        QTest::newRow("Cancel") << "cancel" << 0;
        QTest::newRow("Escape") << "escape" << 0;
    }
    void sheetButtons()
    {
        QFETCH(QString, button);
        QFETCH(int, result);
        OrdersPreviewFixture fixture;
        ZVNOrdersPreviewSheetController sheet(fixture.preferences, &fixture.main);
        int continued = 0;
        sheet.displayWindowForOrdersOnWindow({ordersPreviewOrder(QStringLiteral("Savings"), 3)},
                                             &fixture.main, [&continued] { ++continued; });
        QVERIFY(sheet.isVisible());
        QCOMPARE(sheet.windowModality(), Qt::WindowModal);
        QCOMPARE(sheet.startWindow(), &fixture.main);
        // No export sheet to match: the sheet still has a width to read the pages in.
        QVERIFY(sheet.width() >= 480);
        QCOMPARE(sheet.height(), fixture.main.centralWidget()->height() - 30);

        QVERIFY(!sheet.dontDisplayCheckBox().isChecked());
        sheet.dontDisplayCheckBox().click();
        QVERIFY(fixture.preferences.dontDisplayOrdersPreviewBeforeExport());
        sheet.dontDisplayCheckBox().click();
        QVERIFY(!fixture.preferences.dontDisplayOrdersPreviewBeforeExport());

        QSignalSpy finished(&sheet, &QDialog::finished);
        if (button == QLatin1String("export"))
            sheet.exportButton().click();
        else if (button == QLatin1String("cancel"))
            sheet.cancelButton().click();
        else
            QTest::keyClick(&sheet, Qt::Key_Escape);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toInt(), result);
        QCOMPARE(continued, result);
        QVERIFY(!sheet.isVisible());
        // Shown again, the continuation of the earlier showing is gone.
        sheet.displayWindowForOrdersOnWindow({}, &fixture.main, {});
        sheet.exportButton().click();
        QCOMPARE(continued, result);
    }
};

ZV_TEST_CLASS(TestOrdersPreview)
#include "tst_OrdersPreview.moc"
