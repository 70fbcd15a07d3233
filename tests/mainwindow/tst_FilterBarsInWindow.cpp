// The drawn filter bars and the archives pane in the real main window (off-screen): a press on a due-date
// pill narrows the current payments at once and is kept in the preferences; the archives bar's years and
// currencies come with the binder, a press on a year reaches the interface state and the orders list; the
// archives selector switches the pane to the beneficiaries, whose selection narrows the archived payments.
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "mainwindow/PaymentsTableModel.h"
#include "mainwindow/ZVNButtonsBar.h"
#include "mainwindow/ZVNButtonsBarInput.h"
#include "mainwindow/ZVNInterfacePersistence.h"
#include "mainwindow/ZVNTabViewController5.h"
#include "mainwindow/ui/PaymentsTableView.h"
#include "mainwindow/ui/ZVNButtonsBarInputView.h"
#include "mainwindow/ui/ZVNButtonsBarView.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/kinds/PaymentCH.h"
#include "model/kinds/PaymentQR.h"
#include "panes/ArchiveDrawerController.h"
#include "panes/ArchiveDrawerOrdersController.h"
#include "panes/ui/ArchiveDrawerView.h"
#include "panes/ui/ZVNSelectionsButtonViewInArchives.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds an open payment: its order number is 0 and its status is worked out by updateStatus().
// The date is counted from now, so a payment 10 days ahead stays 10 days ahead whenever the test
// runs, and the due-date pills split the list the same way each time.
std::shared_ptr<Payment> filterBarsCurrentPayment(const QString& beneficiary, int daysAhead)
{
    auto payment = Entry::create<PaymentQR>();
    payment->setBeneficiary(beneficiary);
    payment->setBenName(beneficiary);
    payment->setMyCurrency(QStringLiteral("CHF"));
    payment->setAmount(Decimal(int64_t(100)));
    payment->setDate(QDateTime::currentDateTime().addDays(daysAhead));
    payment->setOrderNumber(0);
    // Comes last, once the fields are filled, so that the status is worked out from the finished
    // payment.
    payment->updateStatus();
    return payment;
}

// Builds a payment of a past order. Unlike the open ones it has fixed dates, because the test
// presses the year 2025 by its title; the order number is what the orders list is checked for
// later.
std::shared_ptr<Payment> filterBarsArchivedPayment(const QString& beneficiary, qint64 order,
                                                   const QDate& date, const QString& currency)
{
    auto payment = Entry::create<PaymentCH>();
    payment->setBeneficiary(beneficiary);
    payment->setMyCurrency(currency);
    payment->setMyAccountName(QStringLiteral("Main"));
    payment->setAmount(Decimal(int64_t(200)));
    payment->setDate(QDateTime(date, QTime(10, 0)));
    payment->setOrderNumber(order);
    payment->setOrderDate(QDateTime(date, QTime(9, 0)));
    // The status is written directly and updateStatus() is not called afterwards, so the payment
    // keeps exactly this value.
    payment->setStatus(12);
    return payment;
}

// Finds a button by its title, since its position depends on the years and currencies the binder
// supplies. The result is the item's own index, the one centreOfItem() is given; the first match
// wins and -1 means that no button has the title.
int filterBarsIndexOfTitle(const ZVNButtonsBar& bar, const QString& title)
{
    for (const ZVNButtonsBar::Item& item : bar.buttons())
        if (item.title == title)
            return item.index;
    return -1;
}

} // namespace

// One slot drives one window from start to end, and each step starts from the selection the step
// before it left. A step moved or removed therefore changes the row counts expected further down.
class FilterBarsInWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { qputenv("ZOLVAN_LANGUAGE", "en"); }

    void pressesFilterTheLists()
    {
        QTemporaryDir folder;
        ZVNAppsPreferences preferences(folder.filePath(QStringLiteral("prefs")));
        std::unique_ptr<ZVNWindow> window = ZVNWindowController::createMainWindow(preferences);
        ZVNWindowController& controller = *window->controller();
        ZVNDocument document;
        document.setFileURL(folder.filePath(QStringLiteral("Home.ZVda")));
        // Each filter must leave a different count. The open payments lie 10 and 100 days ahead;
        // the archived ones differ in year, currency and order, so 2025 leaves just Meier AG, and
        // 2025 together with Obermeier leaves nothing.
        document.zvnData().setAllPayments(
            {filterBarsCurrentPayment(QStringLiteral("Soon"), 10),
             filterBarsCurrentPayment(QStringLiteral("Far"), 100),
             filterBarsArchivedPayment(QStringLiteral("Meier AG"), 3, QDate(2025, 3, 3),
                                       QStringLiteral("CHF")),
             filterBarsArchivedPayment(QStringLiteral("Obermeier"), 7, QDate(2026, 2, 2),
                                       QStringLiteral("EUR"))});
        // The binder gets its beneficiaries separately from its payments. The names are spelled as
        // in the archived payments, so that a name picked in the pane can be set against them.
        for (const QString name : {"Meier AG", "Obermeier"}) {
            auto beneficiary = Entry::create<PaymentCH>();
            beneficiary->setBeneficiary(name);
            document.zvnData().addToBeneficiaries(beneficiary);
        }
        // Handed over only when it is filled, so that the window's lists and bars start from the
        // complete binder.
        controller.setDocument(&document);
        // Wide enough for the archives bar to show each year and currency as a button of its own;
        // the check for no overflow items further down relies on it.
        window->resize(2000, 800);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));

        // The due-date bar above the current payments.
        auto* dueBar = window->findChild<ZVNButtonsBarInputView*>(QStringLiteral("buttonsBarInput"));
        QVERIFY(dueBar && dueBar->isVisible());
        auto* current = qobject_cast<PaymentsTableView*>(controller.currentPaymentsVC());
        QVERIFY(current);
        // The starting point: both open payments are listed and neither archived one is.
        QCOMPARE(current->model()->rowCount(), 2);
        // The press on pill 1 is followed to three places: the interface state, the preferences
        // and the list, which drops the payment 100 days ahead and goes from 2 rows to 1. Nothing
        // waits in between, so the filter has to act within the click itself.
        QTest::mouseClick(dueBar, Qt::LeftButton, {}, dueBar->centreOfButton(1));
        QCOMPARE(controller.interfacePersistence().selectedInputDateRange(), 1);
        QCOMPARE(preferences.currentPaymentsShownInDateRange(), 1);
        QCOMPARE(current->model()->rowCount(), 1);
        QTest::mouseClick(dueBar, Qt::LeftButton, {}, dueBar->centreOfButton(0));
        QCOMPARE(current->model()->rowCount(), 2);
        const QString screenshots = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
        // Pill 2 is pressed while the pointer rests on pill 3, so the picture shows both looks.
        // The block ends on pill 0 again, which leaves the later steps the same state with or
        // without pictures.
        if (!screenshots.isEmpty()) {
            QTest::mouseClick(dueBar, Qt::LeftButton, {}, dueBar->centreOfButton(2));
            QTest::mouseMove(dueBar, dueBar->centreOfButton(3));
            QTest::qWait(100);
            window->grab().save(QDir(screenshots).filePath(QStringLiteral("current-payments-due-bar.png")));
            QTest::mouseClick(dueBar, Qt::LeftButton, {}, dueBar->centreOfButton(0));
        }

        // The archives bar offers the binder's years and currencies; a year reaches the state and the orders.
        controller.tabsController().selectTag(ZVNTabViewController5::donePaymentsTag);
        auto* archivesBar = window->findChild<ZVNButtonsBarView*>(QStringLiteral("archivesButtonsBar"));
        auto* drawer = window->findChild<ArchiveDrawerView*>(QStringLiteral("archiveDrawer"));
        QVERIFY(archivesBar && drawer);
        QTRY_VERIFY(archivesBar->isVisible());
        QCOMPARE(archivesBar->bar().years(), document.zvnData().allYearsForButtons());
        const QStringList currencies = document.zvnData().allCurrenciesForButtons();
        // Two empty lists would compare equal and prove nothing, and last() further down needs at
        // least one entry.
        QVERIFY(!currencies.isEmpty());
        QCOMPARE(archivesBar->bar().currencies(), currencies);
        QCOMPARE(archivesBar->bar().overFlowItemsNeeded(), 0);
        const int year2025 = filterBarsIndexOfTitle(archivesBar->bar(), QStringLiteral("2025"));
        // Above 0 rather than above -1: this rejects a missing title as well as the bar's item 0.
        QVERIFY(year2025 > 0);
        auto* archived = qobject_cast<PaymentsTableView*>(controller.donePaymentsVC());
        QVERIFY(archived);
        QTest::mouseClick(archivesBar, Qt::LeftButton, {}, archivesBar->centreOfItem(year2025));
        QCOMPARE(controller.interfacePersistence().selectedYear(), QStringLiteral("2025"));
        // The archived list itself follows the bar at once, not only the state behind it.
        QTRY_COMPARE(archived->model()->rowCount(), 1);
        // Of orders 3 and 7 only the one from 2025 is left. The number is compared as qint64
        // because QCOMPARE wants the same type on both sides.
        QCOMPARE(drawer->controller().archiveDrawerOrdersController().rows().size(), 1);
        QCOMPARE(drawer->controller().archiveDrawerOrdersController().rows().first().number, qint64(3));
        // Only the state is compared after this press. Which archived payment would remain depends
        // on which currency the binder lists last.
        const int currency = filterBarsIndexOfTitle(archivesBar->bar(), currencies.last());
        QTest::mouseClick(archivesBar, Qt::LeftButton, {}, archivesBar->centreOfItem(currency));
        QCOMPARE(controller.interfacePersistence().selectedCurrency(), currencies.last());

        // The selector switches the pane to the beneficiaries; a picked name narrows the archived list.
        ZVNSelectionsButtonViewInArchives& selector = drawer->selector();
        const QRectF beneficiaries =
            selector.viewRect(ZVNSelectionsButtonViewInArchives::buttonRectAtIndex(2, selector.width()));
        // The rectangle was turned into widget coordinates by viewRect() before its centre is
        // pressed. The button's index and the archive type are different numbers: button 2 selects
        // type 1.
        QTest::mouseClick(&selector, Qt::LeftButton, {}, beneficiaries.center().toPoint());
        QCOMPARE(controller.interfacePersistence().selectedArchiveType(), 1);
        QVERIFY(drawer->searchField().isVisible());
        // The order counts too, as the next press takes row 1 to be Obermeier.
        QCOMPARE(drawer->controller().rowTitles(), (QStringList{"Meier AG", "Obermeier"}));
        QListView& list = drawer->drawersTableView();
        const QRect second = list.visualRect(drawer->controller().index(1, 0));
        // visualRect() answers in the viewport's coordinates, so the click goes to the viewport
        // and not to the list itself.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, second.center());
        // The selection is kept as a list of names, even when just one is picked.
        QCOMPARE(controller.interfacePersistence().selectedArchiveTypeSubItem(),
                 QVariant(QVariantList{"Obermeier"}));
        // Obermeier paid only in 2026, and the bar still says 2025.
        QTRY_COMPARE(archived->model()->rowCount(), 0);
        if (!screenshots.isEmpty()) {
            QTest::qWait(100);
            window->grab().save(QDir(screenshots).filePath(QStringLiteral("archives-tab-pane-and-bar.png")));
            // Many years in a narrow bar: the oldest fold into the overflow button.
            ZVNButtonsBarView folded;
            QStringList years;
            for (int year = 2012; year <= 2026; ++year)
                years << QString::number(year);
            // A bar of its own, outside the window: the fifteen years from 2012 to 2026 and two
            // currencies have to share 900 pixels.
            folded.bar().setYearsCurrenciesConfig(years, {"CHF", "EUR"}, 3);
            folded.resize(900, folded.height());
            folded.bar().selectYearCurrencyQuarterSynchronize("2025", "EUR", "Q2", false);
            folded.show();
            QVERIFY(QTest::qWaitForWindowExposed(&folded));
            folded.grab().save(QDir(screenshots).filePath(QStringLiteral("folded-year-bar.png")));
        }

        // The binder's choices come back with it: a range stored outside 0..3 shows the first pill.
        controller.rememberSettingsForDocument(document);
        // Written after the settings are remembered, so that step cannot replace the 9 before
        // setDocument() reads the preferences again. With 9 outside the range the bar falls back
        // to pill 0, and both open payments are listed.
        preferences.setCurrentPaymentsShownInDateRange(9);
        controller.setDocument(&document);
        QCOMPARE(dueBar->bar().selectedIndex(), 0);
        QCOMPARE(current->model()->rowCount(), 2);
    }
};

ZV_TEST_CLASS(FilterBarsInWindow)
#include "tst_FilterBarsInWindow.moc"
