// The main window off-screen: tabs switched by clicking the drawn selector and by Ctrl+1..4, the lock
// rules of a protected binder, the frame and dividers restored from the preferences and stored once on
// closing, closing refused or left alone as the application says. With ZV_SCREENSHOT_DIR set, a picture
// of the window with a fixture binder.
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "mainwindow/ZVNMainWindowFrames.h"
#include "mainwindow/ZVNMainWindowStoredChoices.h"
#include "mainwindow/ui/ZVNMainSplitViewController.h"
#include "mainwindow/ui/ZVNSegmentedControlView.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/kinds/PaymentQR.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QAbstractItemView>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QTemporaryDir>
#include <QDialog>
#include <QTest>

namespace {

// Listed in the order of the selector's tags, which start at 1, so the tab of a tag is entry tag -
// 1: tag 3 is accountsAbstracts. The empty tab has no tag and is left out.
const QStringList mainWindowTestTabs{QStringLiteral("currentPayments"), QStringLiteral("donePayments"),
                                     QStringLiteral("accountsAbstracts"), QStringLiteral("eDocuments")};

// A binder "Firma" of `count` payments, every fifth one archived (exported in an order).
std::unique_ptr<ZVNDocument> mainWindowTestBinder(const QString& folder, int count, bool protectedBinder)
{
    auto document = std::make_unique<ZVNDocument>();
    document->setFileURL(folder + QStringLiteral("/Firma.ZVda"));
    static const char* const names[] = {
        "Elektrizitätswerk Zürich", "Swisscom (Schweiz) AG", "Krankenkasse Helvetia",
        "Steueramt Kanton Bern",    "Migros Bank",           "Garage Müller & Co",
        "Verein Pro Natura",        "Hausverwaltung Alpen"};
    PaymentList payments;
    for (int i = 0; i < count; ++i) {
        auto payment = Entry::create<PaymentQR>();
        // The eight names repeat, so payment 8 has the name of payment 0 again. The divisor has to
        // stay the length of the array above. The names hold umlauts, hence the reading as UTF-8.
        payment->setBenName(QString::fromUtf8(names[i % 8]));
        payment->setMyCurrency(QStringLiteral("CHF"));
        // The amount is counted in hundredths with exponent -2: 45.90 for the first payment, 82.95
        // for the second, so each one differs.
        payment->setAmount(Decimal::fromParts(Decimal::Mantissa(4590 + 3705 * i), -2, false));
        // The day goes no higher than 27, so the date is valid in whatever month it meets,
        // February included.
        payment->setDate(QDateTime(QDate(2026, 1 + i % 12, 1 + i % 27), QTime(10, 0)));
        // Payments 4, 9, 14 and so on get the order numbers 1, 2, 3; 0 means not yet in an order.
        // Of 12 payments 2 are archived this way and 10 stay current.
        payment->setOrderNumber(i % 5 == 4 ? i / 5 + 1 : 0);
        payments << payment;
    }
    document->zvnData().setAllPayments(payments);
    // A user list with an administrator is what makes the binder a protected one; without it the
    // document opens unlocked.
    if (protectedBinder)
        document->zvnData().setUsers(
            QVariantMap{{QStringLiteral("users"), QStringList{QStringLiteral("anna")}},
                        {QStringLiteral("admin"), QStringLiteral("anna")}});
    return document;
}

// One window with its own preferences in a temporary folder, so tests don't see each other's
// stored choices. Members are destroyed in reverse order: the window goes before the preferences
// it was created with, and the folder goes last. A hook holds the fixture's address, so a fixture
// has to stay where it was made.
struct MainWindowFixture
{
    QTemporaryDir folder;
    std::unique_ptr<ZVNAppsPreferences> preferences;
    std::unique_ptr<ZVNWindow> window;
    std::unique_ptr<ZVNDocument> document;
    int terminations = 0;

    // `prepare` fills the preferences before the window is created from them; values set later
    // would miss what the window reads while it is being built. The second hook stands in for
    // quitting and only counts, so the test process runs on after a window has closed. The other
    // hooks are left empty, and closing then goes through as usual.
    explicit MainWindowFixture(const std::function<void(ZVNAppsPreferences&)>& prepare = {})
    {
        preferences = std::make_unique<ZVNAppsPreferences>(folder.path() + QStringLiteral("/prefs"));
        if (prepare)
            prepare(*preferences);
        window = ZVNWindowController::createMainWindow(*preferences);
        controller().setApplicationHooks({{}, [this] { ++terminations; }, {}, {}, {}});
    }
    ZVNWindowController& controller() const { return *window->controller(); }
    ZVNSegmentedControlView& selector() const { return controller().segmentedControl(); }
    // The object name of the page on top, as mainWindowTestPageOf() spells it for a tab
    // identifier.
    QString pageShown() const { return controller().tabView().currentWidget()->objectName(); }
    // The controller gets a bare pointer; the fixture keeps the ownership.
    void open(int payments, bool protectedBinder)
    {
        document = mainWindowTestBinder(folder.path(), payments, protectedBinder);
        controller().setDocument(document.get());
    }
    // False when the window is not exposed or not active in time. Both are waited for because
    // keyboard focus, which the shortcut tests rely on, belongs to the active window only.
    bool show()
    {
        window->show();
        window->activateWindow();
        return QTest::qWaitForWindowExposed(window.get()) && QTest::qWaitForWindowActive(window.get());
    }
    // Clicks the middle of the segment where the selector says it draws it, so the selector's own
    // hit testing takes part in the test. Tags run from 1 to 4.
    void click(int tag) const
    {
        QTest::mouseClick(&selector(), Qt::LeftButton, {}, selector().rectForTag(tag).center().toPoint());
    }
};

// The table of a payments tab (the list widget holds it with its summary line).
QAbstractItemView* mainWindowTestTableIn(QWidget* list)
{
    if (auto* view = qobject_cast<QAbstractItemView*>(list))
        return view;
    return list ? list->findChild<QAbstractItemView*>() : nullptr;
}

// Pages are named after their tab with "SplitView" added, as in "currentPaymentsSplitView"; the
// empty page has the bare identifier.
QString mainWindowTestPageOf(const QString& identifier)
{
    return identifier == QLatin1String("empty") ? identifier : identifier + QStringLiteral("SplitView");
}

} // namespace

// Qt Test runs each private slot as a test, once per row where a slot of the same name ending in
// _data supplies rows. Tests of the window build a MainWindowFixture, set preferences or a binder,
// act through clicks, keys or the controller, and compare page, selector, controller and
// preferences. The frame tests call ZVNMainWindowFrames directly and need no window. No state
// passes from one test to another, so they can run singly.
class MainWindow : public QObject
{
    Q_OBJECT

private slots:
    // A switch has to arrive in four places at once: the page, the selector, the controller and
    // the preferences.
    void clickingTheSelectorSwitchesTabs()
    {
        MainWindowFixture fixture;
        fixture.open(12, false);
        QVERIFY(fixture.show());
        QCOMPARE(fixture.pageShown(), mainWindowTestPageOf(QStringLiteral("currentPayments")));
        // The first tab is showing at the start, so each click here changes the page. The order
        // takes in neighbours, the way back from 4 to 1 and the jump from 1 to 4.
        for (int tag : {2, 3, 4, 1, 4}) {
            fixture.click(tag);
            const QString identifier = mainWindowTestTabs[tag - 1];
            QCOMPARE(fixture.pageShown(), mainWindowTestPageOf(identifier));
            QCOMPARE(fixture.selector().selectedTag(), tag);
            QCOMPARE(fixture.controller().selectedTabIdentifier(), identifier);
            // The preference follows the click directly, without waiting for the window to close.
            QCOMPARE(fixture.preferences->selectedTab(), identifier);
        }
        // The lists show the binder: current payments and archived ones apart.
        auto* current = mainWindowTestTableIn(fixture.controller().currentPaymentsVC());
        auto* done = mainWindowTestTableIn(fixture.controller().donePaymentsVC());
        // Stops here if a table was not found, before the pointers are used below.
        QVERIFY(current && done);
        // Payments 4 and 9 of the 12 carry an order number, which leaves 10 here and 2 in the
        // archive.
        QCOMPARE(current->model()->rowCount(), 10);
        QCOMPARE(done->model()->rowCount(), 2);
    }

    // The steps build on one another: the tab, the focus and the selection left by one are the
    // starting point of the next.
    void keyboardShowsTabsAndClearsTheSelection()
    {
        MainWindowFixture fixture;
        fixture.open(12, false);
        QVERIFY(fixture.show());
        // Each chord changes the page, as none names the tab already shown. The last one is 1, so
        // that the payments table is visible and can take the focus below.
        for (int tag : {3, 2, 4, 1}) {
            // Qt numbers its digit keys in sequence, so Key_0 + 3 is Key_3.
            QTest::keyClick(fixture.window.get(), Qt::Key(Qt::Key_0 + tag), Qt::ControlModifier);
            QCOMPARE(fixture.pageShown(), mainWindowTestPageOf(mainWindowTestTabs[tag - 1]));
        }
        auto* current = mainWindowTestTableIn(fixture.controller().currentPaymentsVC());
        current->setFocus();
        current->selectAll();
        QVERIFY(current->selectionModel()->hasSelection());
        QTest::keyClick(current, Qt::Key_Escape);
        QVERIFY(!current->selectionModel()->hasSelection());
        // The spy records from here on, so the keys pressed before don't count.
        QSignalSpy bills(&fixture.controller(), &ZVNWindowController::billsWindowToggleRequested);
        QTest::keyClick(current, Qt::Key_Space);
        QCOMPARE(bills.count(), 1);
        // Typed into a text field, a space is text.
        auto* field = new QLineEdit(fixture.controller().mainSplitViewController().currentPaymentsDrawer());
        // A child added to a widget that is already visible stays hidden until it is shown, and a
        // hidden field can't take the focus.
        field->show();
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("a b"));
        QCOMPARE(field->text(), QStringLiteral("a b"));
        // Still the one toggle from the table: the space typed in the field asked for no bills
        // window.
        QCOMPARE(bills.count(), 1);
        current->setFocus();
        QSignalSpy find(&fixture.controller(), &ZVNWindowController::findRequested);
        QSignalSpy codeLine(&fixture.controller(), &ZVNWindowController::manualOpticalReadingRequested);
        QTest::keyClick(current, Qt::Key_F, Qt::ControlModifier);
        QTest::keyClick(current, Qt::Key_L, Qt::ControlModifier);
        // The chord opens the code-line sheet over the window; it is closed before the next chord.
        auto* sheet = fixture.window->findChild<QDialog*>(QStringLiteral("ZVNManualOpticalReaderSheet"));
        QVERIFY(sheet && sheet->isVisible());
        sheet->reject();
        QTest::keyClick(current, Qt::Key_L, Qt::AltModifier);
        // The same pointer is asked again, so this also holds the window to reusing its sheet: a
        // new dialog for the second chord would leave this one hidden.
        QVERIFY(sheet->isVisible());
        sheet->reject();
        QCOMPARE(find.count(), 1);
        // One request for Ctrl+L and one for Alt+L; the find request above stays at one.
        QCOMPARE(codeLine.count(), 2);
        // Switching tabs clears the payments tables' selections.
        current->selectAll();
        QTest::keyClick(fixture.window.get(), Qt::Key_2, Qt::ControlModifier);
        // The table is on a hidden page by now, but its selection model can still be asked.
        QVERIFY(!current->selectionModel()->hasSelection());
    }

    // A locked binder shows the empty tab only: clicks, shortcuts and the remembered tab do nothing until it
    // is unlocked; then the remembered tab comes back (the payments for one out of range).
    void lockRules_data()
    {
        // `remembered` is the identifier in the preferences while the binder is locked, `restored`
        // the tab expected after unlocking. "empty" is a real identifier but no tab to come back
        // to, so it ends at the payments just like the unknown "tab42".
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QString>("restored");
        QTest::newRow("archives remembered") << "donePayments"
                                             << "donePayments";
        QTest::newRow("statements remembered") << "accountsAbstracts"
                                               << "accountsAbstracts";
        QTest::newRow("empty remembered") << "empty"
                                          << "currentPayments";
        QTest::newRow("out of range") << "tab42"
                                      << "currentPayments";
    }
    void lockRules()
    {
        QFETCH(QString, remembered);
        QFETCH(QString, restored);
        MainWindowFixture fixture;
        QVERIFY(fixture.show());
        fixture.open(12, true);
        // Written after the locked binder is open, so the value read on unlocking is this one and
        // not one left by the opening.
        fixture.preferences->setSelectedTab(remembered);
        QCOMPARE(fixture.pageShown(), QStringLiteral("empty"));
        QVERIFY(fixture.selector().isInvisible());
        // The tag is noted rather than assumed: what matters is that the refused clicks below
        // leave it alone.
        const int tagBefore = fixture.selector().selectedTag();
        // Both spies start after the opening, whose own signals would otherwise spoil the counts
        // of zero.
        QSignalSpy toolbar(&fixture.controller(), &ZVNWindowController::toolbarShouldFollowTab);
        QSignalSpy settings(&fixture.controller(), &ZVNWindowController::interfaceSettingsShouldBeDisplayed);
        // Each tab is tried by mouse and by keyboard, and everything is compared again after each
        // pair, so a switch that was undone by a later one would still show.
        for (int tag = 1; tag <= 4; ++tag) {
            fixture.click(tag);
            QTest::keyClick(fixture.window.get(), Qt::Key(Qt::Key_0 + tag), Qt::ControlModifier);
            QCOMPARE(fixture.pageShown(), QStringLiteral("empty"));
            QCOMPARE(fixture.selector().selectedTag(), tagBefore);
            QVERIFY(fixture.selector().isInvisible());
            QCOMPARE(fixture.controller().selectedTabIdentifier(), QStringLiteral("empty"));
        }
        fixture.controller().selectCurrentPayments();
        // Here the refusal is also reported to the caller, through the result.
        QVERIFY(!fixture.controller().selectTabLastUsed());
        QCOMPARE(fixture.pageShown(), QStringLiteral("empty"));
        // The refused attempts must not overwrite the remembered tab, or there would be nothing to
        // come back to after unlocking.
        QCOMPARE(fixture.preferences->selectedTab(), remembered);
        // Nothing of a switch ran: the toolbar and the interface state never heard of one.
        QCOMPARE(toolbar.count(), 0);
        QCOMPARE(settings.count(), 0);

        // The order matters: the binder is marked as unlocked first, and only then can the
        // remembered tab be selected.
        fixture.controller().setProtectedCurrentDocumentWasUnlocked(true);
        QVERIFY(fixture.controller().selectTabLastUsedAfterDismissingProtection());
        QCOMPARE(fixture.pageShown(), mainWindowTestPageOf(restored));
        QVERIFY(!fixture.selector().isInvisible());
        QCOMPARE(fixture.controller().selectedTabIdentifier(), restored);
        // Exactly one switch, straight from the empty tab to the restored one. A stop at another
        // tab in between would count as a second.
        QCOMPARE(toolbar.count(), 1);
        // The signal's second argument is the tab that was left.
        QCOMPARE(toolbar.first().at(1).toString(), QStringLiteral("empty"));
        // No row restores the e-documents, so this click is a real switch in each of them and
        // shows that the selector works again.
        fixture.click(4);
        QCOMPARE(fixture.pageShown(), mainWindowTestPageOf(QStringLiteral("eDocuments")));
    }

    // The drawer keeps between 254 and 600 pixels, and 254 is also its width when nothing was
    // stored. So 0 and 120 both give 254, 333 stays, and 800 is cut to 600.
    void splittersRestored_data()
    {
        QTest::addColumn<double>("stored");
        QTest::addColumn<int>("width");
        QTest::newRow("never stored") << 0.0 << 254;
        QTest::newRow("narrower than the minimum") << 120.0 << 254;
        QTest::newRow("stored") << 333.0 << 333;
        QTest::newRow("wider than the maximum") << 800.0 << 600;
    }
    void splittersRestored()
    {
        QFETCH(double, stored);
        QFETCH(int, width);
        // The positions have to be in the preferences before the window is built, hence the
        // prepare function.
        MainWindowFixture fixture([stored](ZVNAppsPreferences& preferences) {
            preferences.setCurrentPaymentsSplitterPosition(stored);
            preferences.setEDocumentsSplitterPosition(stored);
        });
        fixture.open(3, false);
        // Wide enough for the widest drawer of 600 with a list beside it; a narrow window could
        // squeeze the drawer and hide the limit under test.
        fixture.window->resize(1200, 700);
        QVERIFY(fixture.show());
        auto& splits = fixture.controller().mainSplitViewController();
        QCOMPARE(splits.currentPaymentsDrawer()->width(), width);
        // The second divider is measured once its tab is shown.
        fixture.click(4);
        QCOMPARE(splits.eDocumentsDrawer()->width(), width);
        // A wider window widens the list only.
        fixture.window->resize(1400, 700);
        // Drawer, handle and list fill the split view: the 6 is the width of the handle. The
        // comparison is repeated until it holds, as the layout may follow the resize only after
        // further events.
        QTRY_COMPARE(splits.eDocumentsSplitView()->widget(1)->width() + width + 6,
                     splits.eDocumentsSplitView()->width());
        QCOMPARE(splits.eDocumentsDrawer()->width(), width);
        // Dragging stops at the maximum.
        splits.eDocumentsSplitView()->setSizes({900, 500});
        QCOMPARE(splits.eDocumentsDrawer()->width(), 600);
    }

    // Closing stores the dividers (also of tabs never shown), the sort and the frame once, then quits.
    void closingStoresOnce()
    {
        // The archives divider is set in advance and its tab never opened, so the 410 has to come
        // through the closing without the tab having been laid out.
        MainWindowFixture fixture(
            [](ZVNAppsPreferences& preferences) { preferences.setArchivesSplitterPosition(410); });
        fixture.open(3, false);
        QVERIFY(fixture.show());
        QCOMPARE(fixture.controller().sortedColumnIdentifier(), QStringLiteral("serial"));
        fixture.controller().setIsDescendingSort(true);
        auto& splits = fixture.controller().mainSplitViewController();
        // The 300 has to survive the change of geometry that follows, in which the list takes up
        // the difference.
        splits.currentPaymentsSplitView()->setSizes({300, 700});
        // A place the small off-screen display holds whole, so it comes back unchanged.
        fixture.window->setGeometry(20, 0, 760, 617);
        QVERIFY(fixture.window->close());
        QCOMPARE(fixture.terminations, 1);
        QVERIFY(fixture.controller().preferencesWereStored());
        QVERIFY(QFile::exists(fixture.preferences->preferencesFilePath()));

        // A second preferences object on the same folder sees what reached the disk, not what the
        // first one holds in memory.
        ZVNAppsPreferences reread(fixture.folder.path() + QStringLiteral("/prefs"));
        reread.loadPreferences();
        QCOMPARE(reread.currentPaymentsSplitterPosition(), 300.0);
        QCOMPARE(reread.archivesSplitterPosition(), 410.0);
        // Neither set nor shown in this test, so the default width is stored.
        QCOMPARE(reread.abstractsSplitterPosition(), 254.0);
        QCOMPARE(reread.columnsSort().value(u"identifier").toString(), QStringLiteral("serial"));
        QVERIFY(reread.columnsSort().value(u"isDescendingSort").toBool());
        const QString frame = reread.mainWindowFrame();
        // The text is made with the geometry of the whole screen, not the available area, so the
        // expected value has to use the same rectangle.
        QCOMPARE(frame, ZVNMainWindowFrames::frameString(fixture.window->geometry(),
                                                         fixture.window->screen()->geometry()));

        // A second request stores nothing more.
        splits.currentPaymentsSplitView()->setSizes({500, 500});
        fixture.controller().storeToolbarAndTableViewPreferencesOnce();
        // The divider stands elsewhere now, but the preferences keep the 300 from the closing.
        QCOMPARE(fixture.preferences->currentPaymentsSplitterPosition(), 300.0);

        // The next window opens where this one was, only moved down as far as its title bar needs to
        // stay on the screen (it was stored right at the top).
        MainWindowFixture next(
            [&frame](ZVNAppsPreferences& preferences) { preferences.setMainWindowFrame(frame); });
        // Read without an area to fit into, for the place and size as they were written. Only x
        // and size are compared with it; y differs because of the title bar.
        const std::optional<QRect> stored = ZVNMainWindowFrames::frameFromString(frame, QRect());
        QVERIFY(stored);
        QCOMPARE(next.window->x(), stored->x());
        QCOMPARE(next.window->size(), stored->size());
        const int titleBar = next.window->style()->pixelMetric(QStyle::PM_TitleBarHeight);
        // With a height of zero the check below would no longer show that room is made for the
        // title bar.
        QVERIFY(titleBar > 0);
        QCOMPARE(next.window->y(), next.window->screen()->availableGeometry().top() + titleBar);
    }

    // The first three columns are what the application answers, the last two what has to follow. A
    // shown update sheet refuses the closing even though termination is allowed. During a restore
    // the window closes but stores nothing, so closing and storing are separate outcomes.
    void closingRefusedOrLeftAlone_data()
    {
        QTest::addColumn<bool>("updateSheet");
        QTest::addColumn<bool>("mayTerminate");
        QTest::addColumn<bool>("restoring");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("stored");
        QTest::newRow("update sheet shown") << true << true << false << false << false;
        QTest::newRow("termination cancelled") << false << false << false << false << false;
        QTest::newRow("database being restored") << false << true << true << true << false;
        QTest::newRow("ordinary") << false << true << false << true << true;
    }
    void closingRefusedOrLeftAlone()
    {
        QFETCH(bool, updateSheet);
        QFETCH(bool, mayTerminate);
        QFETCH(bool, restoring);
        QFETCH(bool, closes);
        QFETCH(bool, stored);
        MainWindowFixture fixture;
        // Replaces the fixture's hooks, so the counting one has to be given again. The order is:
        // may terminate, terminate, being restored, update sheet shown; the fifth stays empty.
        fixture.controller().setApplicationHooks({[mayTerminate] { return mayTerminate; },
                                                  [&fixture] { ++fixture.terminations; },
                                                  [restoring] { return restoring; },
                                                  [updateSheet] { return updateSheet; },
                                                  {}});
        QVERIFY(fixture.show());
        QCOMPARE(fixture.window->close(), closes);
        QCOMPARE(fixture.window->isVisible(), !closes);
        QCOMPARE(fixture.controller().preferencesWereStored(), stored);
        // Quitting goes with storing, not with closing: in the restore row the window closes and
        // the count stays 0.
        QCOMPARE(fixture.terminations, stored ? 1 : 0);
    }

    // A frame text has eight numbers: x, y, width and height of the window, then the same for the
    // screen, with y measured upwards from the bottom. The texts name a screen of 2560 x 1417
    // whatever screen the row is for. A null text means that no frames are expected.
    void initialFrames_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("heightNow");
        QTest::addColumn<QString>("updatePanel");
        QTest::newRow("2560 x 1440") << QSize(2560, 1440) << "53 175 1217 1235 0 0 2560 1417" << 1235
                                     << "1275 1270 394 137 0 0 2560 1417";
        // The one row where the two heights differ: the text says 893, the window now gets 839.
        QTest::newRow("1920 x 1080") << QSize(1920, 1080) << "53 516 1217 893 0 0 2560 1417" << 839
                                     << "1275 1270 394 137 0 0 2560 1417";
        QTest::newRow("1440 x 900") << QSize(1440, 900) << "53 694 1032 715 0 0 2560 1417" << 715
                                    << "1036 1272 394 137 0 0 2560 1417";
        QTest::newRow("1366 x 768") << QSize(1366, 768) << "53 821 1032 588 0 0 2560 1417" << 588
                                    << "690 1271 394 137 0 0 2560 1417";
        QTest::newRow("1280 x 800") << QSize(1280, 800) << "53 792 1032 617 0 0 2560 1417" << 617
                                    << "690 1271 394 137 0 0 2560 1417";
        QTest::newRow("1280 x 720") << QSize(1280, 720) << QString() << 0 << QString();
        QTest::newRow("no screen") << QSize() << QString() << 0 << QString();
    }
    void initialFrames()
    {
        QFETCH(QSize, screen);
        QFETCH(QString, stored);
        QFETCH(int, heightNow);
        QFETCH(QString, updatePanel);
        const auto frames = ZVNMainWindowFrames::initialFramesForScreen(screen);
        // Rows without a stored text expect no result; a null string tells them apart.
        QCOMPARE(bool(frames), !stored.isNull());
        if (!frames)
            return;
        QCOMPARE(frames->mainWindow, stored);
        QCOMPARE(frames->mainWindowNow.height(), heightNow);
        QCOMPARE(frames->updatePanel, updatePanel);
        // Flipped: the window's top edge lies at the stored screen's height less its upper edge.
        const QStringList n = stored.split(QLatin1Char(' '));
        // On 1440 x 900 this is 1417 - (694 + 715) = 8. For 1920 x 1080 it is 1417 - (516 + 839) =
        // 62: the height in use counts, not the one in the text, so the lower edge stays at 901
        // and the top comes down.
        QCOMPARE(frames->mainWindowNow.top(), 1417 - (n[1].toInt() + heightNow));
    }

    // The expected frame counts y from the top, the text from the bottom. An invalid QRect()
    // stands for a text that has to be refused.
    void frameStrings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("frame");
        const QRect screen(0, 0, 1440, 900);
        // The top is 900 - (200 + 650) = 50.
        QTest::newRow("as stored") << "100 200 900 650 0 0 1440 900" << screen << QRect(100, 50, 900, 650);
        QTest::newRow("fractions") << "100.4 200 900 650.2 0 0 1440 900" << screen
                                   << QRect(100, 50, 900, 650);
        // The window would reach 1000 + 900 = 1900, so it moves left to 1440 - 900 = 540 and keeps
        // its size.
        QTest::newRow("off the right edge")
            << "1000 200 900 650 0 0 1440 900" << screen << QRect(540, 50, 900, 650);
        // Placed by its own screen the top would be 1417 - (175 + 1235) = 7. The height of 1235
        // doesn't fit into 900, so it is cut and the top goes to 0; the width fits and stays.
        QTest::newRow("taller than the screen")
            << "53 175 1217 1235 0 0 2560 1417" << screen << QRect(53, 0, 1217, 900);
        // Both 1032 and 715 are too large for 1024 x 600, so the window fills the area.
        QTest::newRow("smaller screen now")
            << "53 694 1032 715 0 0 2560 1417" << QRect(0, 0, 1024, 600) << QRect(0, 0, 1024, 600);
        QTest::newRow("seven numbers") << "1 2 3 4 5 6 7" << screen << QRect();
        QTest::newRow("words") << "{{1, 2}, {3, 4}}" << screen << QRect();
        QTest::newRow("no size") << "100 200 0 650 0 0 1440 900" << screen << QRect();
        // The number parses as a floating-point value but is far beyond a pixel coordinate, so the
        // whole text is refused rather than converted.
        QTest::newRow("huge") << "1e300 200 900 650 0 0 1440 900" << screen << QRect();
        QTest::newRow("empty") << "" << screen << QRect();
    }
    void frameStrings()
    {
        QFETCH(QString, text);
        QFETCH(QRect, available);
        QFETCH(QRect, frame);
        const auto parsed = ZVNMainWindowFrames::frameFromString(text, available);
        QCOMPARE(bool(parsed), frame.isValid());
        if (!parsed)
            return;
        QCOMPARE(*parsed, frame);
        const QString again = ZVNMainWindowFrames::frameString(*parsed, available);
        // Once fitted, a frame must not move any more: written against the same area and read
        // again, it gives the same rectangle. For the frame at y 50, the y written is 900 - (50 +
        // 650) = 200.
        QCOMPARE(ZVNMainWindowFrames::frameFromString(again, available), parsed);
    }

    // A window is placed whole on the screen that shows most of it, its title bar (the decorations above
    // it) included; on the primary screen when the screen it was on is gone.
    void placedFrames_data()
    {
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QMargins>("decorations");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QRect>("placed");
        const QRect primary(0, 0, 1440, 900);
        // Directly to the right of the primary screen and taller, so a wrong choice of screen
        // shows in the result.
        const QRect second(1440, 0, 1920, 1080);
        // Margins are left, top, right, bottom: a title bar of 30 and no borders.
        const QMargins titleBar(0, 30, 0, 0);
        QTest::newRow("inside") << QRect(100, 100, 800, 600) << titleBar << QList<QRect>{primary}
                                << QRect(100, 100, 800, 600);
        // The title bar would begin at 8 - 30 = -22, so the window moves down to 30.
        QTest::newRow("first start on 1440 x 900: title bar above the top")
            << QRect(53, 8, 1032, 715) << titleBar << QList<QRect>{primary} << QRect(53, 30, 1032, 715);
        // The panel takes the top 27 pixels, so the contents begin at 27 + 30 = 57.
        QTest::newRow("off the top, under a panel")
            << QRect(100, 10, 800, 600) << QMargins(1, 30, 1, 1) << QList<QRect>{QRect(0, 27, 1440, 873)}
            << QRect(100, 57, 800, 600);
        // The lower edge would be at 1400; 900 - 600 leaves the top at 300.
        QTest::newRow("off the bottom")
            << QRect(100, 800, 800, 600) << titleBar << QList<QRect>{primary} << QRect(100, 300, 800, 600);
        // The decorations are taken off the space first: 1440 - 2 - 2 = 1436 wide and 900 - 30 - 2
        // = 868 high.
        QTest::newRow("larger than the screen") << QRect(0, 0, 2000, 1500) << QMargins(2, 30, 2, 2)
                                                << QList<QRect>{primary} << QRect(2, 30, 1436, 868);
        QTest::newRow("on a second screen") << QRect(2000, 100, 800, 600) << titleBar
                                            << QList<QRect>{primary, second} << QRect(2000, 100, 800, 600);
        // Moved only as far as needed: x becomes 1440 - 800 = 640 and y stays.
        QTest::newRow("on a second screen that is gone")
            << QRect(2000, 100, 800, 600) << titleBar << QList<QRect>{primary} << QRect(640, 100, 800, 600);
        // The window ends at -700 and touches neither screen, so the primary one is used.
        QTest::newRow("left of the primary screen, that screen gone")
            << QRect(-1500, 200, 800, 600) << titleBar << QList<QRect>{primary, second}
            << QRect(0, 200, 800, 600);
        // 140 of its 800 pixels are on the primary screen and 660 on the second, so it moves to
        // the second one's left edge.
        QTest::newRow("mostly on the second screen")
            << QRect(1300, 100, 800, 600) << titleBar << QList<QRect>{primary, second}
            << QRect(1440, 100, 800, 600);
        QTest::newRow("no decorations known")
            << QRect(53, -20, 1032, 715) << QMargins() << QList<QRect>{primary} << QRect(53, 0, 1032, 715);
    }
    void placedFrames()
    {
        QFETCH(QRect, window);
        QFETCH(QMargins, decorations);
        QFETCH(QList<QRect>, screens);
        QFETCH(QRect, placed);
        // The area is chosen first, from the window as it stands, and the fitting then works
        // within that area alone.
        const QRect area = ZVNMainWindowFrames::availableAreaFor(window, screens);
        QCOMPARE(ZVNMainWindowFrames::fittedFrame(window, area, decorations), placed);
        // Stored and read back, the place is the same.
        const QString stored = ZVNMainWindowFrames::frameString(window, screens.first());
        // The text is written against the first screen even for a window on another. On the second
        // screen y is written as 900 - (100 + 600) = 200, and reading gives 100 again only if it
        // flips by the 900 in the text and not by the 1080 of the area.
        QCOMPARE(ZVNMainWindowFrames::frameFromString(stored, area, decorations), placed);
    }

    // Stored choices outside their ranges fall back to the defaults, through the window as well.
    void storedChoicesStayInRange_data()
    {
        QTest::addColumn<qint64>("dueDateRange");
        QTest::addColumn<int>("dueDateRangeRead");
        QTest::addColumn<qint64>("archiveType");
        QTest::addColumn<int>("archiveTypeRead");
        QTest::newRow("defaults") << qint64(0) << 0 << qint64(0) << 0;
        QTest::newRow("last buttons") << qint64(3) << 3 << qint64(4) << 4;
        QTest::newRow("one past") << qint64(4) << 0 << qint64(5) << 0;
        QTest::newRow("negative") << qint64(-1) << 0 << qint64(-3) << 0;
        // The value doesn't fit into an int, so it has to be checked before it is narrowed. The
        // brackets make it a shift and not two more columns. The valid 1 beside it stays, as each
        // choice is checked for itself.
        QTest::newRow("huge") << qint64(1) << 1 << (qint64(1) << 40) << 0;
    }
    void storedChoicesStayInRange()
    {
        QFETCH(qint64, dueDateRange);
        QFETCH(int, dueDateRangeRead);
        QFETCH(qint64, archiveType);
        QFETCH(int, archiveTypeRead);
        QCOMPARE(ZVNMainWindowStoredChoices::dueDateRange(dueDateRange), dueDateRangeRead);
        QCOMPARE(ZVNMainWindowStoredChoices::archiveType(archiveType), archiveTypeRead);
        // The same values once more by way of the preferences, to see that the controller reads
        // them through these checks.
        MainWindowFixture fixture([&](ZVNAppsPreferences& preferences) {
            preferences.setCurrentPaymentsShownInDateRange(dueDateRange);
            preferences.setArchiveType(archiveType);
        });
        QCOMPARE(fixture.controller().currentPaymentsShownInDateRange(), dueDateRangeRead);
        QCOMPARE(fixture.controller().archiveType(), archiveTypeRead);
    }

    // For looking at the window: ZV_SCREENSHOT_DIR=<folder> writes it there with a binder of 50 payments,
    // 3 unseen e-documents and statements being indexed, and the empty tab of a locked binder.
    void screenshotWhenAsked()
    {
        const QByteArray folder = qgetenv("ZV_SCREENSHOT_DIR");
        // A variable that is set but empty counts as not set.
        if (folder.isEmpty())
            QSKIP("ZV_SCREENSHOT_DIR not set");
        MainWindowFixture fixture;
        // Of 62 payments 12 have an order number, which leaves the 50 in the current list.
        fixture.open(62, false);
        fixture.controller().setUnseenEDocumentsCount(3);
        fixture.controller().displayIndexingAbstracts();
        fixture.window->resize(1280, 760);
        QVERIFY(fixture.show());
        // Lets the event loop run so that pending layout and painting are done before the picture
        // is taken.
        QTest::qWait(200);
        const QString path = QFile::decodeName(folder);
        // Saving doesn't create the folder: if it is missing, the test fails here.
        QVERIFY(fixture.window->grab().save(path + QStringLiteral("/main-window.png")));
        fixture.click(2);
        QTest::qWait(100);
        QVERIFY(fixture.window->grab().save(path + QStringLiteral("/main-window-archives.png")));
        // A second fixture with its own preferences, so nothing chosen in the first window shows
        // in the locked one.
        MainWindowFixture locked;
        locked.open(5, true);
        locked.window->resize(1280, 760);
        QVERIFY(locked.show());
        QTest::qWait(100);
        QVERIFY(locked.window->grab().save(path + QStringLiteral("/main-window-locked.png")));
    }
};

ZV_TEST_CLASS(MainWindow)
#include "tst_MainWindow.moc"
