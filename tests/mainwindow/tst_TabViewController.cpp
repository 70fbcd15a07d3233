// The tab state machine without widgets: which switches happen from which tab, locked and unlocked, what a
// refused switch leaves alone, the tag/identifier table with its fall-backs, and the remembered tab.
#include "TestMain.h"
#include "mainwindow/ZVNTabViewController5.h"
#include "platform/NotificationCenter.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

namespace {

// Records what a switch does around the tab controller.
class TabTestHost : public ZVNTabViewHost
{
public:
    bool isCurrentDocumentProtected() const override { return protectedBinder; }
    bool protectedCurrentDocumentWasUnlocked() const override { return unlocked; }
    QString interfaceSelectedTab() const override { return interfaceTab; }
    void saveToolbarForIdentifier(const QString& identifier) override
    {
        log << QStringLiteral("save:") + identifier;
    }
    void handleToolbarOnTabViewSelection(const QString& identifier, const QString& previous) override
    {
        log << QStringLiteral("toolbar:%1<%2").arg(identifier, previous);
    }
    void deselectAllPaymentsTables() override { log << QStringLiteral("deselect"); }
    void updateCurrentPaymentsTable() override { log << QStringLiteral("update"); }
    void switchedToTab(const QString& identifier) override
    {
        log << QStringLiteral("switched:") + identifier;
    }
    void displayOverlay() override { log << QStringLiteral("overlay"); }
    void displaySettings() override { log << QStringLiteral("settings"); }

    bool protectedBinder = false;
    bool unlocked = false;
    QString interfaceTab;
    QStringList log;
};

// A controller showing `start` (reached while unlocked), then locked or not as asked.
struct TabTestFixture
{
    TabTestHost host;
    // Declared after host because its initializer takes host by reference: members are built in
    // declaration order and destroyed in reverse, so the controller never outlives the host it
    // calls.
    ZVNTabViewController5 tabs{host};

    TabTestFixture(const QString& start, bool locked)
    {
        // The segment chosen here is what the rows starting on "empty" later read as selector tag
        // 1. selectEmptyTab hides the selector but does not move its segment, so without this line
        // those rows would have no known starting segment.
        tabs.segmentedControl().selectTag(1);
        tabs.awakeFromNib();
        if (start == ZVNTabViewController5::emptyIdentifier())
            tabs.selectEmptyTab();
        else
            tabs.selectTabWithIdentifier(start);
        // The lock comes only after the start tab is reached, because a locked controller refuses
        // such a selection, as the "locked: select" row shows. Setting it earlier would leave the
        // fixture on the wrong page.
        host.protectedBinder = locked;
        // Reaching the start tab has logged steps of its own. They are dropped so that the tests
        // see just what their action causes, and so that the click branch of run can take a
        // non-empty log as a sign that something happened.
        host.log.clear();
    }
    // Splits an action at its first colon and calls the controller method for the verb: "click:2"
    // gives verb "click" and argument "2", while "current" gives an empty argument. The result
    // tells whether the action took place, which transitions compares with its "happened" column.
    bool run(const QString& action)
    {
        const QString verb = action.section(QLatin1Char(':'), 0, 0);
        const QString argument = action.section(QLatin1Char(':'), 1);
        if (verb == QLatin1String("click")) {
            // What the drawn selector does on a click.
            if (!tabs.acceptsSelectorClicks())
                return false;
            const QString before = tabs.tabViewSelectedIdentifier();
            // The segment moves first and the controller hears of the click afterwards, so
            // clickedButton runs with the selector already on the new tag.
            tabs.segmentedControl().selectTag(argument.toInt());
            tabs.clickedButton(argument.toInt());
            // A changed page is not enough as a test: a click on the tab already shown keeps the
            // identifier and still runs the toolbar and table steps. The second half catches that
            // case through the log, which the constructor has emptied.
            return tabs.tabViewSelectedIdentifier() != before || !host.log.isEmpty();
        }
        if (verb == QLatin1String("switch"))
            return tabs.switchToViewWithIdentifier(argument);
        if (verb == QLatin1String("select"))
            return tabs.selectTabWithIdentifier(argument);
        if (verb == QLatin1String("afterLock"))
            return tabs.switchToViewWithIdentifierAfterLock(argument);
        if (verb == QLatin1String("lastUsed"))
            return tabs.selectTabLastUsed(argument);
        if (verb == QLatin1String("empty")) {
            // The call gives no result to pass on, so the action counts as done. That is why
            // "locked: empty again" expects true.
            tabs.selectEmptyTab();
            return true;
        }
        if (verb == QLatin1String("current"))
            return tabs.selectCurrentPayments();
        if (verb == QLatin1String("tag"))
            return tabs.selectTag(argument.toInt());
        // A verb not handled above looks the same as a refusal. A row with a new verb needs its
        // branch here first, or an expected refusal would pass without calling the controller.
        return false;
    }
};

} // namespace

class TabViewController : public QObject
{
    Q_OBJECT

private slots:
    void identifiersAndTags_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<int>("tag");
        // The empty tab has a tag of its own, -1, which keeps it apart from 0, the answer for an
        // identifier that names no tab.
        QTest::newRow("empty") << "empty" << -1;
        QTest::newRow("current") << "currentPayments" << 1;
        QTest::newRow("done") << "donePayments" << 2;
        QTest::newRow("abstracts") << "accountsAbstracts" << 3;
        QTest::newRow("eDocuments") << "eDocuments" << 4;
        QTest::newRow("unknown") << "statements" << 0;
        QTest::newRow("null") << QString() << 0;
    }
    void identifiersAndTags()
    {
        QFETCH(QString, identifier);
        QFETCH(int, tag);
        QCOMPARE(ZVNTabViewController5::tagForIdentifier(identifier), tag);
        // The way back is tried only for tags that name a tab. Both "statements" and the null
        // string give 0, so 0 has no single identifier to return to, and identifierForTag would
        // answer it with a fall-back instead.
        if (tag != 0) {
            TabTestHost host;
            ZVNTabViewController5 tabs(host);
            QCOMPARE(tabs.identifierForTag(tag), identifier);
        }
    }

    // A tag naming no tab takes the interface state's tab, and "currentPayments" when that is unknown too;
    // the selector is put on it.
    void unknownTagFallsBack_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("interfaceTab");
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<int>("selectorTag");
        QTest::newRow("0, remembered archives") << 0 << "donePayments"
                                                << "donePayments" << 2;
        QTest::newRow("7, remembered statements") << 7 << "accountsAbstracts"
                                                  << "accountsAbstracts" << 3;
        QTest::newRow("0, remembered garbage") << 0 << "payments"
                                               << "currentPayments" << 1;
        QTest::newRow("-5, nothing remembered") << -5 << QString() << "currentPayments" << 1;
        // "empty" counts as a known tab here and is kept, unlike "payments" above it. The selector
        // has no segment for it and reads 0, not the -1 that tagForIdentifier gives for the same
        // name.
        QTest::newRow("0, remembered empty") << 0 << "empty"
                                             << "empty" << 0;
    }
    void unknownTagFallsBack()
    {
        QFETCH(int, tag);
        QFETCH(QString, interfaceTab);
        QFETCH(QString, identifier);
        QFETCH(int, selectorTag);
        TabTestHost host;
        host.interfaceTab = interfaceTab;
        ZVNTabViewController5 tabs(host);
        // This call also moves the selector, so it has to run before the selected tag is read. For
        // tag 7 with "accountsAbstracts" remembered it returns that name and leaves the selector
        // on 3.
        QCOMPARE(tabs.identifierForTag(tag), identifier);
        // The selector never indexes past its four segments.
        QCOMPARE(tabs.segmentedControl().selectedTag(), selectorTag);
    }

    void storedTabIsValidated_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("validated");
        QTest::newRow("archives") << "donePayments"
                                  << "donePayments";
        QTest::newRow("e-documents") << "eDocuments"
                                     << "eDocuments";
        // A stored "empty" is replaced although it names a real tab, so a remembered tab always
        // comes out as one with payments, statements or e-documents. The fall-back for unknown
        // tags is looser and keeps "empty".
        QTest::newRow("empty") << "empty"
                               << "currentPayments";
        QTest::newRow("out of range") << "tab9"
                                      << "currentPayments";
        QTest::newRow("none") << QString() << "currentPayments";
    }
    void storedTabIsValidated()
    {
        QFETCH(QString, stored);
        QFETCH(QString, validated);
        QCOMPARE(ZVNTabViewController5::validatedTabIdentifier(stored), validated);
    }

    // The transitions: from a tab, locked or not, an action; whether it happened, the page then shown, the
    // selector's segment and visibility. A refused action leaves all three as they were and runs no step.
    void transitions_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("happened");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("selectorTag");
        QTest::addColumn<bool>("selectorHidden");
        const bool L = true;
        QTest::newRow("click archives")
            << "currentPayments" << !L << "click:2" << true << "donePayments" << 2 << false;
        QTest::newRow("click e-documents")
            << "donePayments" << !L << "click:4" << true << "eDocuments" << 4 << false;
        QTest::newRow("switch statements") << "currentPayments" << !L << "switch:accountsAbstracts" << true
                                           << "accountsAbstracts" << 3 << false;
        QTest::newRow("switch unknown")
            << "donePayments" << !L << "switch:inbox" << false << "donePayments" << 2 << false;
        // The selector is hidden but keeps segment 2, the tab just left, so a hidden selector's
        // tag does not tell which page is shown.
        QTest::newRow("empty tab") << "donePayments" << !L << "empty" << true << "empty" << 2 << true;
        QTest::newRow("Ctrl+3") << "currentPayments" << !L << "tag:3" << true << "accountsAbstracts" << 3
                                << false;
        // selectTag refuses a tag without a tab and leaves page and selector alone.
        // identifierForTag, given such a tag, would fall back to another tab and move the
        // selector.
        QTest::newRow("Ctrl+9") << "currentPayments" << !L << "tag:9" << false << "currentPayments" << 1
                                << false;
        QTest::newRow("locked: click") << "empty" << L << "click:2" << false << "empty" << 1 << true;
        QTest::newRow("locked: select")
            << "empty" << L << "select:donePayments" << false << "empty" << 1 << true;
        QTest::newRow("locked: switch")
            << "empty" << L << "switch:eDocuments" << false << "empty" << 1 << true;
        QTest::newRow("locked: switch to the tab left")
            << "empty" << L << "switch:currentPayments" << false << "empty" << 1 << true;
        QTest::newRow("locked: current payments")
            << "empty" << L << "current" << false << "empty" << 1 << true;
        QTest::newRow("locked: after lock")
            << "empty" << L << "afterLock:donePayments" << false << "empty" << 1 << true;
        QTest::newRow("locked: last used")
            << "empty" << L << "lastUsed:donePayments" << false << "empty" << 1 << true;
        QTest::newRow("locked: Ctrl+2") << "empty" << L << "tag:2" << false << "empty" << 1 << true;
        // Going to the empty tab is the one action in these rows that a locked binder still
        // allows.
        QTest::newRow("locked: empty again") << "empty" << L << "empty" << true << "empty" << 1 << true;
        // Locking alone neither changes the page nor hides the selector; it only blocks the next
        // switch. The page stays on "donePayments" with segment 2 visible until something selects
        // the empty tab.
        QTest::newRow("locked while on archives")
            << "donePayments" << L << "select:eDocuments" << false << "donePayments" << 2 << false;
        QTest::newRow("unlocked: last used")
            << "empty" << !L << "lastUsed:donePayments" << true << "donePayments" << 2 << false;
        // A remembered "empty" must not bring the empty page back after unlocking, so the switch
        // goes to "currentPayments", the same answer validatedTabIdentifier gives. An unknown name
        // such as "tab7" ends there too, where switchToViewWithIdentifier would refuse it.
        QTest::newRow("unlocked: last used was empty")
            << "empty" << !L << "lastUsed:empty" << true << "currentPayments" << 1 << false;
        QTest::newRow("unlocked: last used unknown")
            << "empty" << !L << "lastUsed:tab7" << true << "currentPayments" << 1 << false;
    }
    void transitions()
    {
        QFETCH(QString, start);
        QFETCH(bool, locked);
        QFETCH(QString, action);
        QFETCH(bool, happened);
        QFETCH(QString, shown);
        QFETCH(int, selectorTag);
        QFETCH(bool, selectorHidden);
        TabTestFixture fixture(start, locked);
        // Read after the fixture has made its own switches, so that the comparison below covers
        // the action alone.
        const QString fromBefore = fixture.tabs.fromTabIdentifier();
        QCOMPARE(fixture.run(action), happened);
        QCOMPARE(fixture.tabs.tabViewSelectedIdentifier(), shown);
        QCOMPARE(fixture.tabs.segmentedControl().selectedTag(), selectorTag);
        QCOMPARE(fixture.tabs.segmentedControl().isInvisible(), selectorHidden);
        // "save:" entries are let through: a switch may save the toolbar of the tab shown before
        // it is refused. An entry of another kind means that the refusal came too late.
        if (!happened) {
            // Neither the toolbar nor the tables nor the interface state heard of it.
            for (const QString& step : fixture.host.log)
                QVERIFY2(step.startsWith(QLatin1String("save:")), qPrintable(step));
            QCOMPARE(fixture.tabs.fromTabIdentifier(), fromBefore);
        }
        // What the window's menus read agrees with the page shown.
        QCOMPARE(fixture.tabs.selectedTabIdentifier(), shown);
    }

    // The steps of an ordinary switch, in their order, and of the switch after unlocking.
    void switchSteps()
    {
        TabTestFixture fixture(QStringLiteral("donePayments"), false);
        // Created after the fixture, so the page selections made on the way to the start tab are
        // not in its count.
        QSignalSpy pages(&fixture.tabs, &ZVNTabViewController5::tabViewItemSelected);
        QVERIFY(fixture.tabs.selectTabWithIdentifier(QStringLiteral("currentPayments")));
        // The toolbar of the tab left is saved before the host hears of the new tab. The
        // "toolbar:" entry reads new tab, then previous one. "update" belongs to the switch to the
        // current payments and is absent from the list for "eDocuments" below.
        QCOMPARE(fixture.host.log,
                 (QStringList{"save:donePayments", "switched:currentPayments", "update",
                              "toolbar:currentPayments<donePayments", "deselect", "overlay", "settings"}));
        QCOMPARE(pages.count(), 1);

        TabTestFixture locked(QStringLiteral("empty"), true);
        // The binder stays protected and only this flag changes. The same call without it is the
        // refused row "locked: last used", so the flag is what lets the switch through.
        locked.host.unlocked = true;
        QVERIFY(locked.tabs.selectTabLastUsed(QStringLiteral("eDocuments")));
        // After unlocking: no overlay, no settings, and the tab switched from stays.
        QCOMPARE(locked.host.log,
                 (QStringList{"save:empty", "switched:eDocuments", "toolbar:eDocuments<empty", "deselect"}));
        QCOMPARE(locked.tabs.fromTabIdentifier(), QStringLiteral("empty"));
    }

    // Clicking the tab already shown runs the switch again without selecting its page anew.
    void clickingTheShownTabRepeatsTheSteps()
    {
        TabTestFixture fixture(QStringLiteral("donePayments"), false);
        QSignalSpy pages(&fixture.tabs, &ZVNTabViewController5::tabViewItemSelected);
        int balanceNotes = 0;
        // Registered once the start tab is reached, so that the count covers the click alone.
        NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("ZVNAccountsBalancesShouldBeUpdatedNotification"), nullptr, &fixture.tabs,
            [&balanceNotes](const Notification&) { ++balanceNotes; });
        // The page does not change here, so run returns true only because the host was called.
        QVERIFY(fixture.run(QStringLiteral("click:2")));
        QCOMPARE(pages.count(), 0);
        // Neither "save:" nor "switched:" appears, since no tab is left, and the toolbar step gets
        // the same identifier as new and previous tab.
        QCOMPARE(fixture.host.log,
                 (QStringList{"toolbar:donePayments<donePayments", "deselect", "overlay", "settings"}));
        QCOMPARE(balanceNotes, 1);
    }

    // The statements read: the selector no longer shows them as being indexed.
    void parsedBalancesEndTheIndexing()
    {
        TabTestFixture fixture(QStringLiteral("eDocuments"), false);
        fixture.tabs.setIsIndexingAbstracts(true);
        QVERIFY(fixture.tabs.isIndexingAbstracts());
        // The flag is checked right after this line without running the event loop, so the
        // controller has to handle the note within the post itself.
        NotificationCenter::defaultCenter().post(
            QStringLiteral("ZVNAccountBalancesShouldBeParsedNotification"));
        QVERIFY(!fixture.tabs.isIndexingAbstracts());
    }

    // The indexing flag set from a worker redraws the selector on the main thread.
    void indexingFromAWorkerRedrawsOnTheMainThread()
    {
        // Stands in for the drawn selector and notes on which thread its redraw runs. It is a
        // local object, declared before the controller so that it is destroyed after it.
        struct CountingSelector : ZVNTabSelectorState
        {
            void refresh() override
            {
                onMainThread = QThread::currentThread() == qApp->thread();
                ++refreshes;
            }
            int refreshes = 0;
            bool onMainThread = false;
        } selector;
        TabTestHost host;
        ZVNTabViewController5 tabs(host);
        tabs.setSegmentedControl(&selector);
        QThread* worker = QThread::create([&tabs] { tabs.setIsIndexingAbstracts(true); });
        worker->start();
        // Waiting blocks the main thread without running its events. A setter that itself waited
        // for the main thread would therefore never return, and the 5000 ms would run out. The
        // thread must have ended before it is deleted.
        QVERIFY(worker->wait(5000));
        delete worker;
        // The redraw asked for by the worker can only run once the main thread handles events
        // again, which this macro does while it retries. A plain QCOMPARE here could still see 0.
        QTRY_COMPARE(selector.refreshes, 1);
        QVERIFY(selector.onMainThread);
        QVERIFY(tabs.isIndexingAbstracts());
        // Takes the pointer to the local selector back from the controller before both go out of
        // scope.
        tabs.setSegmentedControl(nullptr);
    }
};

ZV_TEST_CLASS(TabViewController)
#include "tst_TabViewController.moc"
