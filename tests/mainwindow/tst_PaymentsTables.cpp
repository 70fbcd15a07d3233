// The payments tables as the main window makes them: filled from the binder shown (and emptied without
// one), one sort shared by both tables and kept by the window, Delete taking payments out of the binder as
// one undo step, the layouts written into the window's preferences as column dictionaries.
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "mainwindow/PaymentsTableModel.h"
#include "mainwindow/ui/PaymentsTableView.h"
#include "mainwindow/ui/ZVNTableView.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/AllPayments.h"
#include "model/kinds/PaymentQR.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <QUndoStack>

namespace {

// A binder of `count` payments, every fourth one archived (exported in an order).
std::unique_ptr<ZVNDocument> paymentsTablesTestBinder(const QString& folder, const QString& name, int count)
{
    auto document = std::make_unique<ZVNDocument>();
    document->setFileURL(folder + QLatin1Char('/') + name + QStringLiteral(".ZVda"));
    PaymentList payments;
    for (int i = 0; i < count; ++i) {
        auto payment = Entry::create<PaymentQR>();
        // Stepping by 7 through the 26 letters gives A, H, O, V, C and so on: not alphabetical,
        // and without a repeat in the first 26 payments.
        payment->setBenName(QStringLiteral("Beneficiary %1").arg(QChar(QLatin1Char('A' + (i * 7) % 26))));
        payment->setMyCurrency(QStringLiteral("CHF"));
        // With 12 payments the factor 5 gives the steps 0, 5, 10, 3 and so on, so the amounts do
        // not arrive sorted; payment 1 gets 1000 + 977 * 5 = 5885 hundredths, or 58.85. The
        // amounts all differ as long as count is not a multiple of 5.
        payment->setAmount(Decimal::fromParts(Decimal::Mantissa(1000 + 977 * ((i * 5) % count)), -2, false));
        // Payments 3, 7 and 11 get the order numbers 1, 2 and 3 and count as archived; 0 leaves a
        // payment among the current ones. A binder of 12 thus has 9 current and 3 archived
        // payments.
        payment->setOrderNumber(i % 4 == 3 ? i / 4 + 1 : 0);
        payments << payment;
    }
    document->zvnData().setAllPayments(payments);
    return document;
}

// The window's picture binder: 50 payments of five kinds, some sent, some unseen, some archived.
std::unique_ptr<ZVNDocument> paymentsTablesPictureBinder(const QString& folder)
{
    auto document = std::make_unique<ZVNDocument>();
    document->setFileURL(folder + QStringLiteral("/Haushalt.ZVda"));
    static const char* const kinds[] = {"PaymentQR", "PaymentVP", "PaymentBP", "PaymentSEPA", "PaymentCH"};
    static const char* const names[] = {
        "Elektrizitätswerk Zürich", "Swisscom (Schweiz) AG", "Krankenkasse Helvetia",
        "Steueramt Kanton Bern",    "Migros Bank",           "Garage Müller & Co",
        "Verein Pro Natura",        "Hausverwaltung Alpen",  "Zahnarztpraxis Dr. Meier",
        "Stadtwerke Winterthur"};
    PaymentList payments;
    for (int i = 0; i < 50; ++i) {
        auto payment = AllPayments::newPaymentOfClass(QString::fromLatin1(kinds[i % 5]));
        // A class name that yields no payment is skipped, so the binder may then hold fewer than
        // 50.
        if (!payment)
            continue;
        payment->setBenName(QString::fromUtf8(names[i % 10]));
        payment->setBeneficiary(QString::fromUtf8(names[i % 10]));
        // Index 3 of the kinds is PaymentSEPA, so euros go with that kind and francs with the
        // other four.
        payment->setMyCurrency(i % 5 == 3 ? QStringLiteral("EUR") : QStringLiteral("CHF"));
        // 7 and 50 share no factor, so the 50 amounts all differ. They run from 24.50 to 2450 +
        // 13705 * 49 = 673995 hundredths, or 6739.95.
        payment->setAmount(Decimal::fromParts(Decimal::Mantissa(2450 + 13705 * ((i * 7) % 50)), -2, false));
        // Days stay between 1 and 25, since the multiples of 3 modulo 27 end at 24; that is valid
        // in every month, February too. Fixed values keep the picture the same from run to run.
        payment->setDate(QDateTime(QDate(2026, 1 + i % 12, 1 + (i * 3) % 27), QTime(9, 0)));
        // Payments 5, 11 and so on up to 47 are archived, under the order numbers 1 to 8.
        payment->setOrderNumber(i % 6 == 5 ? i / 6 + 1 : 0);
        // This marks 2, 11, 20, 29, 38 and 47. Of these 11, 29 and 47 are archived as well, so
        // both tables get unseen rows.
        payment->setIsUnseen(i % 9 == 2);
        if (i % 6 == 5)
            payment->setStatus(4);
        payments << payment;
    }
    document->zvnData().setAllPayments(payments);
    return document;
}

// A coarse colour histogram (4 levels per channel), each bin the share of the pixels.
QList<double> paymentsTablesHistogram(const QImage& image)
{
    // Red weighs 16, green 4 and blue 1, which gives 4 * 4 * 4 = 64 bins. A pixel of 200, 100, 30
    // has the levels 3, 1, 0 and falls into bin 3 * 16 + 1 * 4 + 0 = 52.
    QList<double> bins(64, 0.0);
    // A scan line may be read as QRgb only when each pixel takes 32 bits in this layout.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            bins[(qRed(line[x]) / 64) * 16 + (qGreen(line[x]) / 64) * 4 + qBlue(line[x]) / 64] += 1;
    }
    // Shares instead of counts make the bins add up to 1, whatever the size of the picture.
    const double total = double(rgb.width()) * rgb.height();
    for (double& bin : bins)
        bin /= total;
    return bins;
}

// The order of the members matters: the preferences lie under the temporary folder, and the window
// is made with those preferences. Destruction runs backwards, so the window goes first and the
// folder, with its files, last.
struct PaymentsTablesFixture
{
    QTemporaryDir folder;
    ZVNAppsPreferences preferences{folder.path() + QStringLiteral("/prefs")};
    std::unique_ptr<ZVNWindow> window = ZVNWindowController::createMainWindow(preferences);
    ZVNWindowController& controller() const { return *window->controller(); }
    PaymentsTableView* current() const
    {
        // The cast gives null when the controller holds another type of view; the first test
        // checks both tables for that.
        return qobject_cast<PaymentsTableView*>(controller().currentPaymentsVC());
    }
    PaymentsTableView* done() const
    {
        return qobject_cast<PaymentsTableView*>(controller().donePaymentsVC());
    }
};

} // namespace

// In each test the binder is a local declared after the fixture and handed to the controller as a
// raw pointer, so it is destroyed before the window.
class PaymentsTables : public QObject
{
    Q_OBJECT

private slots:
    void tablesFollowTheBinderShown()
    {
        PaymentsTablesFixture fixture;
        QVERIFY(fixture.current() && fixture.done());
        QCOMPARE(fixture.current()->model()->rowCount(), 0);
        auto first = paymentsTablesTestBinder(fixture.folder.path(), QStringLiteral("Firma"), 12);
        fixture.controller().setDocument(first.get());
        QCOMPARE(fixture.current()->model()->rowCount(), 9);
        QCOMPARE(fixture.done()->model()->rowCount(), 3);
        QVERIFY(fixture.current()->summaryField()->text().contains(QStringLiteral("9")));
        QVERIFY(!fixture.current()->model()->isColumnsWithIdentifierShown(QString()));

        // Another binder replaces the rows; a change of the one shown reloads them; none empties them.
        auto second = paymentsTablesTestBinder(fixture.folder.path(), QStringLiteral("Verein"), 4);
        fixture.controller().setDocument(second.get());
        QCOMPARE(fixture.current()->model()->rowCount(), 3);
        first->addPayment(Entry::create<PaymentQR>()); // no longer shown: no effect
        QCOMPARE(fixture.current()->model()->rowCount(), 3);
        // A payment added without an order number joins the current ones, so 3 become 4.
        second->addPayment(Entry::create<PaymentQR>());
        QCOMPARE(fixture.current()->model()->rowCount(), 4);
        fixture.controller().setDocument(nullptr);
        QCOMPARE(fixture.current()->model()->rowCount(), 0);
        QCOMPARE(fixture.done()->model()->rowCount(), 0);
        second.reset(); // a binder closed while shown leaves nothing behind
    }

    // One header click sorts both tables, and the window keeps the sort for the next run.
    void sortIsSharedAndKept()
    {
        PaymentsTablesFixture fixture;
        auto binder = paymentsTablesTestBinder(fixture.folder.path(), QStringLiteral("Firma"), 16);
        fixture.controller().setDocument(binder.get());
        PaymentsTableModel* current = fixture.current()->model();
        PaymentsTableModel* done = fixture.done()->model();
        QCOMPARE(current->sortDescriptor(), done->sortDescriptor());
        const int amountColumn = current->columnOfIdentifier(QStringLiteral("amount"));
        QVERIFY(amountColumn >= 0);
        fixture.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(fixture.window.get()));
        QHeaderView* header = fixture.current()->tableView()->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(amountColumn) + 5, header->height() / 2));
        QCOMPARE(current->sortDescriptor()->identifier, QStringLiteral("amount"));
        QCOMPARE(fixture.controller().sortedColumnIdentifier(), QStringLiteral("amount"));
        // The direction is read back instead of assumed, so the expected order below is built for
        // whichever way the click sorted.
        const bool descending = current->sortDescriptor()->isDescendingSort;
        const auto amounts = [](PaymentsTableModel* model) {
            QList<Decimal> out;
            for (const auto& payment : model->paymentsDatasourceArray())
                out << payment->amountAsDecimalNumber();
            return out;
        };
        // Sorts a copy of the amounts independently of the model and compares the two; 12 of the
        // 16 payments are current.
        QList<Decimal> sorted = amounts(current);
        std::sort(sorted.begin(), sorted.end(),
                  [descending](const Decimal& a, const Decimal& b) { return descending ? b < a : a < b; });
        QCOMPARE(amounts(current), sorted);
        // The archived table sorts by the same descriptor when it reloads.
        fixture.controller().updateTableViews();
        QCOMPARE(done->effectiveSortIdentifier(), QStringLiteral("amount"));

        fixture.controller().storeToolbarAndTableViewPreferencesOnce();
        QCOMPARE(fixture.preferences.columnsSort().value(u"identifier").toString(), QStringLiteral("amount"));
        const QVariantList stored = fixture.preferences.wantedTableColumnsInInput();
        // The stored list has one dictionary for each column shown, in the order of the columns.
        QCOMPARE(stored.size(), current->columnCount());
        QCOMPARE(stored.first().toMap().value(QStringLiteral("identifier")).toString(),
                 current->identifierAtColumn(0));
        QVERIFY(stored.first().toMap().value(QStringLiteral("width")).toDouble() > 0);
    }

    // An optional column chosen in a table's header menu: the other table shows it too, and both layouts
    // are in the preferences file at once (a fresh store reads them), not only after a clean quit.
    void optionalColumnsChosenInTheHeaderPersist()
    {
        PaymentsTablesFixture fixture;
        auto binder = paymentsTablesTestBinder(fixture.folder.path(), QStringLiteral("Firma"), 8);
        fixture.controller().setDocument(binder.get());
        fixture.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(fixture.window.get()));
        QVERIFY(!fixture.current()->model()->isColumnsWithIdentifierShown(QStringLiteral("currency")));
        bool chosen = false;
        // Queued before the signal below is sent: the menu has to be handled while it is open, and
        // chosen is checked as soon as the emit returns. The timer therefore has to fire inside
        // that call.
        QTimer::singleShot(0, [&chosen] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            // The action is matched by its data, not its text, so the language of the menu plays
            // no part.
            for (QAction* action : menu->actions())
                if (action->data().toString() == QLatin1String("currency")) {
                    menu->setActiveAction(action);
                    QTest::keyClick(menu, Qt::Key_Return);
                    chosen = true;
                    return;
                }
            // Without a matching action the menu is closed so that it does not stay open waiting
            // for input; chosen stays false and the test fails below.
            menu->close();
        });
        QHeaderView* header = fixture.current()->tableView()->horizontalHeader();
        emit header->customContextMenuRequested(QPoint(5, header->height() / 2));
        QVERIFY(chosen);
        QVERIFY(fixture.current()->model()->isColumnsWithIdentifierShown(QStringLiteral("currency")));
        QVERIFY(fixture.done()->model()->isColumnsWithIdentifierShown(QStringLiteral("currency")));

        // A second object on the same path sees only what has been written out. The test makes no
        // store call, so choosing the column must itself have saved both layouts.
        ZVNAppsPreferences reread(fixture.folder.path() + QStringLiteral("/prefs"));
        reread.loadPreferences();
        for (const QVariantList& stored : {reread.wantedTableColumnsInInput(), reread.wantedTableColumnsInArchives()}) {
            QStringList identifiers;
            for (const QVariant& column : stored)
                identifiers << column.toMap().value(QStringLiteral("identifier")).toString();
            QVERIFY2(identifiers.contains(QStringLiteral("currency")), qPrintable(identifiers.join(u',')));
        }
    }

    // Delete in the current payments takes the selected payments out of the binder in one undo step; the
    // archived table deletes nothing.
    void deleteRemovesFromTheBinder()
    {
        PaymentsTablesFixture fixture;
        auto binder = paymentsTablesTestBinder(fixture.folder.path(), QStringLiteral("Firma"), 12);
        fixture.controller().setDocument(binder.get());
        fixture.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(fixture.window.get()));
        ZVNTableView* table = fixture.current()->tableView();
        table->setFocus();
        table->selectRow(0);
        table->selectionModel()->select(table->model()->index(2, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // Taken before the key is sent, while both rows are still there; the list keeps the
        // payments for the lookup after the deletion.
        const PaymentList chosen = fixture.current()->selectedPayments();
        QCOMPARE(chosen.size(), 2);
        QTest::keyClick(table, Qt::Key_Delete);
        // 9 current payments without rows 0 and 2 leave 7. A single undo must bring back both,
        // which shows that the two removals form one step.
        QCOMPARE(binder->zvnData().currentPaymentsArray().size(), 7);
        QCOMPARE(fixture.current()->model()->rowCount(), 7);
        QCOMPARE(fixture.current()->model()->rowOfPayment(chosen.first().get()), -1);
        binder->undoStack().undo();
        QCOMPARE(binder->zvnData().currentPaymentsArray().size(), 9);
        QCOMPARE(fixture.current()->model()->rowCount(), 9);

        QVERIFY(!fixture.done()->model()->canDeleteRows());
    }

    // The real window with its picture binder: written as a PNG when ZV_SCREENSHOT_DIR is set; compared with
    // the golden picture (same size, coarse colours within 6 %) under a real X display when one is kept.
    void windowPicture()
    {
        const QString folder = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
        const QString golden = QStringLiteral(ZV_TEST_DATA_DIR "/golden/main-window-payments.png");
        const bool compare = QGuiApplication::platformName() == QLatin1String("xcb") && QFile::exists(golden);
        if (folder.isEmpty() && !compare)
            QSKIP("neither ZV_SCREENSHOT_DIR set nor a golden picture to compare under X");
        PaymentsTablesFixture fixture;
        auto binder = paymentsTablesPictureBinder(fixture.folder.path());
        fixture.controller().setDocument(binder.get());
        // The size is fixed because pictures of different sizes fail before any colours are
        // compared.
        fixture.window->resize(1280, 760);
        fixture.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(fixture.window.get()));
        // An exposed window may still have work pending; the wait lets remaining layout and paint
        // events run before the grab.
        QTest::qWait(300);
        const QImage picture = fixture.window->grab().toImage();
        // Saved before the comparison, so a failed comparison still leaves the new picture to look
        // at.
        if (!folder.isEmpty())
            QVERIFY(picture.save(QDir(folder).filePath(QStringLiteral("main-window-payments.png"))));
        if (!compare)
            return;
        const QImage expected(golden);
        QCOMPARE(picture.size(), expected.size());
        const QList<double> got = paymentsTablesHistogram(picture);
        const QList<double> want = paymentsTablesHistogram(expected);
        // A pixel that changes bins counts twice, once where it is missing and once where it is
        // added. The limit of 0.06 therefore lets just under 3 % of the pixels change bins, about
        // 29000 of 1280 * 760 = 972800 at a scale of 1. Where a colour sits in the picture plays
        // no part.
        double distance = 0;
        for (int i = 0; i < got.size(); ++i)
            distance += qAbs(got[i] - want[i]);
        QVERIFY2(distance < 0.06, qPrintable(QStringLiteral("colour distance %1").arg(distance)));
    }
};

ZV_TEST_CLASS(PaymentsTables)
#include "tst_PaymentsTables.moc"
