// The first-use help overlays: which overlay belongs to which window and tab, where its callouts sit and
// when one is shown, taken away or never shown; then in the real window off-screen: shown once the window
// is active, closed by a click for good (the preference remembers it), brought back from the Help menu,
// swapped with the tab, and never shown over a protected binder.
#include "TestMain.h"
#include "bills/ui/ZVNPdfOcrPreviewWindow.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "foundation/Localization.h"
#include "mainwindow/ZVNHelpOverlays.h"
#include "mainwindow/ZVNMenuRegistry.h"
#include "mainwindow/ZVNTabViewController5.h"
#include "mainwindow/ui/ZVNBillsWindowCommands.h"
#include "mainwindow/ui/ZVNHelpOverlayController.h"
#include "mainwindow/ui/ZVNMainMenuBar.h"
#include "mainwindow/ui/ZVNOverlay.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QAction>
#include <QTemporaryDir>
#include <QTest>

using namespace ZVNHelpOverlays;
// Lets the test tables hold these enums in their columns. Qt wants the declaration outside any
// namespace and ahead of the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(ZVNHelpOverlays::KeyWindow)
Q_DECLARE_METATYPE(ZVNHelpOverlays::Decision)

namespace {

// A main window over its own temporary folder, with preferences and a binder. Members are
// destroyed in reverse order: the binder first, then the window, the preferences it was built
// with, and the folder last. Reordering them changes who outlives whom.
struct OverlayWindowFixture
{
    QTemporaryDir folder;
    std::unique_ptr<ZVNAppsPreferences> preferences;
    std::unique_ptr<ZVNWindow> window;
    ZVNDocument document;

    // Builds everything but does not show the window, so that a test can still change the delays
    // before the first activation.
    explicit OverlayWindowFixture(bool protectedBinder = false)
    {
        preferences = std::make_unique<ZVNAppsPreferences>(folder.path() + QStringLiteral("/prefs"));
        preferences->loadPreferences();
        window = ZVNWindowController::createMainWindow(*preferences);
        document.setFileURL(folder.path() + QStringLiteral("/Firma.ZVda"));
        // The users are entered before the window gets the binder, so it arrives already
        // protected.
        if (protectedBinder)
            document.zvnData().setUsers(QVariantMap{{QStringLiteral("users"), QStringList{QStringLiteral("anna")}},
                                                    {QStringLiteral("admin"), QStringLiteral("anna")}});
        controller().setDocument(&document);
        // Follows setDocument(), because the flag speaks of the window's current document. A
        // protected binder that has been unlocked is the stricter case: the overlay has to stay
        // away even then.
        if (protectedBinder)
            controller().setProtectedCurrentDocumentWasUnlocked(true);
        // Without pauses the overlays come as soon as events are processed, which keeps the waits
        // in the tests short.
        overlays().setDelays(0, 0);
    }
    // The binder is destroyed before the window, being declared after it, so the window has to let
    // go of it here.
    ~OverlayWindowFixture() { controller().setDocument(nullptr); }
    ZVNWindowController& controller() const { return *window->controller(); }
    ZVNHelpOverlayController& overlays() const { return *ZVNHelpOverlayController::of(controller()); }
    // Being exposed is not enough: the first overlay waits for the window to be active. False
    // means that one of the two waits ran out.
    bool show() const
    {
        window->show();
        window->activateWindow();
        return QTest::qWaitForWindowExposed(window.get()) && QTest::qWaitForWindowActive(window.get());
    }
    // Takes the tab's name alone and adds the main window's prefix. An overlay of the bills window
    // has to be asked for with its full identifier through overlays().
    ZVNOverlay* shown(const QString& tab) const
    {
        return overlays().shownOverlay(QStringLiteral("mainWindow-") + tab);
    }
    // True as long as the preferences still want the overlay shown, false once the user has closed
    // it.
    bool stored(const QString& identifier) const
    {
        return preferences->shouldDisplayOverlayForIdentifier(identifier);
    }
};

} // namespace

// The table tests check the rules as plain functions, without a main window; the later tests run
// the same rules through real windows. Each of those builds a new fixture with its own folder, so
// an overlay closed in one test is still wanted in the next.
class HelpOverlays : public QObject
{
    Q_OBJECT

private slots:
    // An identifier and callouts are separate matters. The empty tab and the bills window's
    // statements have an identifier but no callouts, while a window of another kind has no
    // identifier at all, even with a tab name the main window knows.
    void identifiersAndItems_data()
    {
        QTest::addColumn<KeyWindow>("window");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("main, current payments")
            << KeyWindow::Main << "currentPayments" << "mainWindow-currentPayments"
            << QStringList{"overlayInputBeneficiaries", "overlayInputSlip", "overlayInputBalances",
                           "overlayInputList"};
        QTest::newRow("main, archives") << KeyWindow::Main << "donePayments" << "mainWindow-donePayments"
                                        << QStringList{"overlayArchivesBeneficiaries", "overlayArchivesGraphs",
                                                       "overlayArchivesList"};
        QTest::newRow("main, empty tab") << KeyWindow::Main << "empty" << "mainWindow-empty" << QStringList();
        QTest::newRow("bills, e-documents") << KeyWindow::Bills << "eDocuments" << "pdfBillWindow-eDocuments"
                                            << QStringList{"overlayEDocumentsPDF"};
        QTest::newRow("bills, statements") << KeyWindow::Bills << "accountsAbstracts"
                                           << "pdfBillWindow-accountsAbstracts" << QStringList();
        QTest::newRow("another window") << KeyWindow::Other << "currentPayments" << QString() << QStringList();
    }
    void identifiersAndItems()
    {
        QFETCH(KeyWindow, window);
        QFETCH(QString, tab);
        QFETCH(QString, identifier);
        QFETCH(QStringList, texts);
        QCOMPARE(overlayIdentifier(window, tab), identifier);
        QStringList keys;
        // The keys are gathered in the order the placements come in, so the table fixes the order
        // of the callouts as well as their number.
        for (const ItemPlacement& item : itemPlacementsForIdentifier(identifier))
            keys << item.textKey;
        QCOMPARE(keys, texts);
        // Every callout has its text in each language.
        for (const QString& key : texts)
            QVERIFY2(localizedOverlayText(key) != key, qPrintable(key));
    }

    // Text of 100 × 40 points in a content area of 800 × 600, origin at the top left.
    void placement_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<bool>("fromLeft");
        QTest::addColumn<bool>("fromTop");
        QTest::addColumn<QPointF>("topLeft");
        // With both offsets 0 and both flags off the text is centred and then raised by 10: x =
        // (800 - 100) / 2 = 350, y = (600 - 40) / 2 - 10 = 270.
        QTest::newRow("centred, 10 above the middle") << 0.0 << 0.0 << false << false << QPointF(350, 270);
        QTest::newRow("from left and top") << 80.0 << 150.0 << true << true << QPointF(80, 150);
        // Measured from the bottom, the offset is the gap below the text: y = 600 - 150 - 40 =
        // 410.
        QTest::newRow("from left and bottom") << 80.0 << 150.0 << true << false << QPointF(80, 410);
        // Measured from the right, the gap is beside the text: x = 800 - 80 - 100 = 620.
        QTest::newRow("from right and top") << 80.0 << 150.0 << false << true << QPointF(620, 150);
        // One flag is enough to end the centring. The zero offsets then count as real distances: x
        // = 800 - 0 - 100 = 700 at the right edge, y = 0 at the top.
        QTest::newRow("offsets zero but from top") << 0.0 << 0.0 << false << true << QPointF(700, 0);
    }
    void placement()
    {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(bool, fromLeft);
        QFETCH(bool, fromTop);
        QFETCH(QPointF, topLeft);
        const QRectF text = textRect({QString(), x, y, fromLeft, fromTop}, QSizeF(100, 40), QSizeF(800, 600));
        QCOMPARE(text.topLeft(), topLeft);
        QCOMPARE(text.size(), QSizeF(100, 40));
        // The callout is the text with 10 points added on each side, so the centred text at (350,
        // 270) gets a callout at (340, 260) of 120 × 60.
        QCOMPARE(overlayRect(text), text.adjusted(-10, -10, 10, 10));
    }

    void longTextWrapsInItsCallout()
    {
        const ZVNOverlayItem item(QStringLiteral("Every payment you have sent. Search finds any of them; the bar "
                                                 "above picks year, quarter and currency."),
                                  80, 150, 100, true, true);
        const QRectF text = item.textRect(QSizeF(1000, 700));
        QVERIFY(text.width() <= textWidth);
        // More than two line heights means that the text wrapped onto at least a third line. The
        // limit is taken from the callout's own font, so it holds whatever font the machine
        // supplies.
        QVERIFY(text.height() > 2 * QFontMetricsF(ZVNOverlayItem::calloutFont()).height());
        QCOMPARE(text.topLeft(), QPointF(80, 150));
        QCOMPARE(item.overlayRect(QSizeF(1000, 700)), text.adjusted(-10, -10, 10, 10));
        // A square of 20 that keeps 20 from the right and the top edge: x = 1000 - 20 - 20 = 960.
        QCOMPARE(closeButtonRect(QSizeF(1000, 700)), QRectF(960, 20, 20, 20));
    }

    // "made" says that the overlay already exists in this run, "wanted" that the preferences still
    // ask for it. Show needs an identifier with callouts, an overlay that is wanted and not yet
    // made, and a binder without protection.
    void decisions_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<bool>("made");
        QTest::addColumn<bool>("wanted");
        QTest::addColumn<bool>("protectedBinder");
        QTest::addColumn<Decision>("decision");
        const QString current = QStringLiteral("mainWindow-currentPayments");
        QTest::newRow("first time") << current << false << true << false << Decision::Show;
        QTest::newRow("asked again this run") << current << true << true << false << Decision::Keep;
        QTest::newRow("made, then closed") << current << true << false << false << Decision::TakeAway;
        // Protection outweighs the wish to show. Whether the answer is TakeAway or Nothing then
        // depends only on there being an overlay to remove, as the row for a protected binder
        // without one shows.
        QTest::newRow("made, then over a protected binder") << current << true << true << true << Decision::TakeAway;
        QTest::newRow("closed before") << current << false << false << false << Decision::Nothing;
        QTest::newRow("protected binder") << current << false << true << true << Decision::Nothing;
        QTest::newRow("no callouts") << "mainWindow-empty" << false << true << false << Decision::Nothing;
        QTest::newRow("no window") << QString() << false << true << false << Decision::Nothing;
    }
    void decisions()
    {
        QFETCH(QString, identifier);
        QFETCH(bool, made);
        QFETCH(bool, wanted);
        QFETCH(bool, protectedBinder);
        QFETCH(Decision, decision);
        QCOMPARE(decide(identifier, made, wanted, protectedBinder), decision);
    }

    // One run through an overlay's life, in which each step needs the preferences and the tab the
    // one before it left. The current payments' overlay is closed, brought back by the menu, and
    // later left open on purpose, so that the last step can expect its return.
    void inTheWindow()
    {
        OverlayWindowFixture fixture;
        QVERIFY(fixture.show());
        // The first activation shows the current payments' overlay over the window's content.
        QTRY_VERIFY(fixture.shown(QStringLiteral("currentPayments")));
        ZVNOverlay* overlay = fixture.shown(QStringLiteral("currentPayments"));
        // The same rectangle as the central widget's own, so the overlay starts at its corner and
        // covers all of it.
        QCOMPARE(overlay->geometry(), fixture.window->centralWidget()->rect());
        QCOMPARE(overlay->overlayItems().size(), 4);
        // A picture for the notes, only when asked for.
        if (const QString keep = qEnvironmentVariable("ZV_SCREENSHOT_DIR"); !keep.isEmpty())
            fixture.window->grab().save(keep + QStringLiteral("/help-overlay-current.png"));
        // A click beside every callout closes it for good.
        QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(overlay->width() - 5, overlay->height() - 5));
        QTRY_VERIFY(!fixture.shown(QStringLiteral("currentPayments")));
        QVERIFY(!fixture.stored(QStringLiteral("mainWindow-currentPayments")));
        // Looks at the stored entry itself, whose key is spelled differently from the identifier.
        // The default is true, so a missing entry fails the check: closing must really have
        // written false.
        QCOMPARE(fixture.preferences->overlays().value(u"ZVNMainwindow-CurrentpaymentsDisplaysOverlay").toBool(true),
                 false);
        // Asking again must have no effect after the user closed the overlay. The short wait lets
        // a showing that was wrongly scheduled happen before its absence is checked.
        fixture.overlays().displayOverlay();
        QTest::qWait(20);
        QVERIFY(!fixture.shown(QStringLiteral("currentPayments")));

        // The Help menu brings it back and wants it again.
        QAction* item = ZVNMainMenuBar::of(fixture.controller())->registry().action(QStringLiteral("displayOverlay:"));
        QVERIFY(item);
        item->trigger();
        QTRY_VERIFY(fixture.shown(QStringLiteral("currentPayments")));
        // The menu item does more than show the overlay once: it turns the preference on again,
        // and the return to this tab at the end depends on that.
        QVERIFY(fixture.stored(QStringLiteral("mainWindow-currentPayments")));

        // Another tab shows its own overlay in place of the one left; Escape closes it.
        fixture.controller().tabsController().selectTag(ZVNTabViewController5::donePaymentsTag);
        QTRY_VERIFY(fixture.shown(QStringLiteral("donePayments")));
        // Checked without waiting: by the time the new tab's overlay is up, the old one must
        // already be gone.
        QVERIFY(!fixture.shown(QStringLiteral("currentPayments")));
        QTest::keyClick(fixture.shown(QStringLiteral("donePayments")), Qt::Key_Escape);
        QTRY_VERIFY(!fixture.shown(QStringLiteral("donePayments")));
        QVERIFY(!fixture.stored(QStringLiteral("mainWindow-donePayments")));
        // The statements' overlay is shown, and asked for a second time in the run it stays.
        fixture.controller().tabsController().selectTag(ZVNTabViewController5::accountsAbstractsTag);
        // This tab has an overlay in the main window, although the bills window has no callouts
        // for a tab of the same name.
        QTRY_VERIFY(fixture.shown(QStringLiteral("accountsAbstracts")));
        fixture.overlays().displayOverlay();
        QTest::qWait(20);
        QVERIFY(fixture.shown(QStringLiteral("accountsAbstracts")));
        QVERIFY(fixture.stored(QStringLiteral("mainWindow-accountsAbstracts")));
        // Back on the current payments, whose overlay the user has not closed: it comes back over its tab.
        fixture.controller().tabsController().selectTag(ZVNTabViewController5::currentPaymentsTag);
        QTRY_VERIFY(fixture.shown(QStringLiteral("currentPayments")));
        // Changing tabs only takes an overlay away and does not count as closing it, so the
        // preference stayed on and the overlay could return here.
        QVERIFY(!fixture.shown(QStringLiteral("accountsAbstracts")));
    }

    // Each row names what happens once the overlay is up. The first two events must leave it
    // alone; the protected binder must remove it.
    void staysUntilTheUserClosesIt_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("the first showing's pause ends") << QStringLiteral("pause");
        QTest::newRow("the window is activated again") << QStringLiteral("activated");
        QTest::newRow("a protected binder is shown") << QStringLiteral("protected");
    }
    // Shown once the binder opened, the overlay stays when the first activation's pause ends after it, and
    // when the window gets the keyboard back (a sheet, a panel or the preferences closed); a protected
    // binder shown in the window takes it away.
    void staysUntilTheUserClosesIt()
    {
        QFETCH(QString, then);
        OverlayWindowFixture fixture;
        // The first value is the pause after the first activation. At 300 ms it is still running
        // when the binder's signal brings the overlay up, so the end of the pause meets an overlay
        // already there. Set before show(), since that starts the activation.
        fixture.overlays().setDelays(then == QLatin1String("pause") ? 300 : 0, 0);
        QVERIFY(fixture.show());
        // The binder's tab asks for the overlay before the first activation's pause ends.
        if (then == QLatin1String("pause"))
            emit fixture.controller().overlayShouldBeDisplayed();
        QTRY_VERIFY(fixture.shown(QStringLiteral("currentPayments")));
        ZVNDocument other;
        if (then == QLatin1String("pause")) {
            // Longer than the 300 ms pause, so its end falls within this wait.
            QTest::qWait(400);
        } else if (then == QLatin1String("activated")) {
            // A separate window takes the keyboard and gives it back, which makes the main
            // window's next activation its second.
            QWidget sheet;
            sheet.show();
            sheet.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&sheet));
            sheet.close();
            fixture.window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(fixture.window.get()));
            QTest::qWait(20);
        } else {
            other.setFileURL(fixture.folder.path() + QStringLiteral("/Verein.ZVda"));
            other.zvnData().setUsers(QVariantMap{{QStringLiteral("users"), QStringList{QStringLiteral("anna")}},
                                                 {QStringLiteral("admin"), QStringLiteral("anna")}});
            fixture.controller().setDocument(&other);
            fixture.controller().setProtectedCurrentDocumentWasUnlocked(true);
            QTRY_VERIFY(!fixture.shown(QStringLiteral("currentPayments")));
            // The second binder was declared after the fixture and is destroyed before it, so the
            // window has to be given the fixture's own binder back before the test returns.
            fixture.controller().setDocument(&fixture.document);
            return;
        }
        // Reached by the first two rows only; the protected one has returned above.
        QVERIFY(fixture.shown(QStringLiteral("currentPayments")));
    }

    // The bills window beside the main window shows its own overlay over its page when it gets the keyboard.
    void billsWindowShowsItsOwn()
    {
        OverlayWindowFixture fixture;
        QVERIFY(fixture.show());
        QTRY_VERIFY(fixture.shown(QStringLiteral("currentPayments")));
        // Closed for good first, so that the main window has no overlay left to show on this tab,
        // which the check near the end confirms.
        fixture.shown(QStringLiteral("currentPayments"))->closeOverlay();
        ZVNBillsWindowCommands* bills = ZVNBillsWindowCommands::of(fixture.controller());
        QVERIFY(bills);
        bills->openBillsWindow();
        QWidget* window = bills->pdfOcrWindowController().window();
        QVERIFY(window);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        // The identifier joins the bills window's prefix to the tab, which is still the current
        // payments since the main window never left it.
        const QString identifier = QStringLiteral("pdfBillWindow-currentPayments");
        QTRY_VERIFY(fixture.overlays().shownOverlay(identifier));
        ZVNOverlay* overlay = fixture.overlays().shownOverlay(identifier);
        // Shows that the overlay sits inside the bills window and not over the main one.
        QVERIFY(window->isAncestorOf(overlay));
        QCOMPARE(overlay->overlayItems().size(), 1);
        QVERIFY(!fixture.shown(QStringLiteral("currentPayments")));
        bills->closeBillsWindow();
    }

    // Both ways to an overlay are tried: the window's activation and a direct request. The search
    // then takes an overlay of any identifier, so one shown for the wrong tab would fail the test
    // too.
    void neverOverAProtectedBinder()
    {
        OverlayWindowFixture fixture(true);
        QVERIFY(fixture.show());
        fixture.overlays().displayOverlay();
        QTest::qWait(50);
        QVERIFY(!fixture.window->findChild<ZVNOverlay*>());
    }
};

ZV_TEST_CLASS(HelpOverlays)
#include "tst_HelpOverlays.moc"
