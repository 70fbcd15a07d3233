// The window's state per binder: the year a binder opens on, the account that replaces one the binder no
// longer has, the current payments and "all" quarters and currencies at every opening, what is remembered
// where on closing, the click reports (an unknown sender changing nothing), the archive sub-items and the
// update from another thread.
#include "TestMain.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocPrefs.h"
#include "binder/ZVNDocument.h"
#include "database/ZVNSharedBankEntries.h"
#include "mainwindow/ZVNInterfacePersistence.h"
#include "model/MyAccount.h"
#include "model/kinds/PaymentCH.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

// The controls as the persistence pushes into them.
struct PersistenceTestControls : ZVNInterfaceControls
{
    // Holds both bar and archive calls in the order they arrive, as one string per call, so a test
    // can look for an exact entry or check that nothing was pushed.
    QStringList pushed;
    QVariantList archiveRows;
    // Shared by the setter and the getter below: a test writes it to stand for the user's choice
    // before closing, and reads it to see what opening restored.
    bool oneLine = false;
    int displays = 0;
    void selectInBar(Bar bar, const QString& year, const QString& currency, const QString& quarter) override
    {
        // The number fills %1 first; the three strings then go in with one call, so a percent sign
        // inside a value is not taken for a marker. Bar 0 with 2025 and "all" twice gives "bar0
        // 2025 all all".
        pushed << QStringLiteral("bar%1 %2 %3 %4").arg(int(bar)).arg(year, currency, quarter);
    }
    void showArchiveType(int type, const QString& account) override
    {
        pushed << QStringLiteral("archive %1 %2").arg(type).arg(account);
    }
    void setStatementsOneLine(bool value) override { oneLine = value; }
    bool statementsOneLine() const override { return oneLine; }
    void displayForCurrentInterface() override { ++displays; }
    // The type asked for is ignored: the test sets the rows that suit the type it is about to
    // select.
    QVariantList selectedArchiveRows(int) const override { return archiveRows; }
};

// The date lies in March at ten o'clock, far from either end of the year, so no time zone shift
// can move the payment into a neighbouring year.
std::shared_ptr<Payment> persistenceTestPayment(int year)
{
    auto p = Entry::create<PaymentCH>();
    p->setBenName(QStringLiteral("Ben"));
    p->setDate(QDateTime(QDate(year, 3, 10), QTime(10, 0)));
    p->setOrderNumber(1);
    return p;
}

// Builds a binder in memory with one payment per listed year and one account per name. An
// account's number is its name plus "-number", so "Main" has "Main-number" and a comparison shows
// which of the two forms the state holds. Empty lists give a binder without payments or accounts.
std::unique_ptr<ZVNDocument> persistenceTestBinder(const QList<int>& years, const QStringList& accounts = {})
{
    auto document = std::make_unique<ZVNDocument>();
    PaymentList payments;
    for (int year : years)
        payments << persistenceTestPayment(year);
    document->zvnData().setAllPayments(payments);
    QList<std::shared_ptr<MyAccount>> all;
    for (const QString& name : accounts) {
        auto account = MyAccount::create();
        account->setMyAccountName(name);
        account->setMyAccount(name + QStringLiteral("-number"));
        account->setMyClearing(QStringLiteral("230")); // a bank the program connects to
        // Restoring picks a replacement only among accounts wanting downloads; without this the
        // binder would offer none and the expected fallback would be "all".
        account->setWantsDownload(true);
        all << account;
    }
    document->zvnData().allMyAccounts() = all;
    // Setting the list and indexing it are two separate calls. The lookup from a name to its
    // number is checked in accountRestored before that test relies on it.
    document->zvnData().indexMyAccounts(all);
    return document;
}

} // namespace

// QTest runs the private slots and pairs each with the "_data" slot of the same name, so renaming
// one means renaming both. No state passes between tests: those needing preferences make them in
// their own temporary folder. Preferences and controls are declared before the persistence that
// refers to them, so they are destroyed after it.
class InterfacePersistence : public QObject
{
    Q_OBJECT

private slots:
    // Every row is judged on 15 December 2026. Payments in 2026 give 2026, payments only in 2025
    // give 2025, but payments only in 2023 give 2026 again: the year before is the only earlier
    // one taken, not simply the latest with payments.
    void restoredYear_data()
    {
        QTest::addColumn<QList<int>>("years");
        QTest::addColumn<QString>("year");
        QTest::newRow("payments this year") << QList<int>{2024, 2026} << "2026";
        QTest::newRow("only the year before") << QList<int>{2025} << "2025";
        QTest::newRow("a year without payments in between") << QList<int>{2023} << "2026";
        QTest::newRow("no payments") << QList<int>{} << "2026";
    }

    void restoredYear()
    {
        QFETCH(QList<int>, years);
        QFETCH(QString, year);
        const auto binder = persistenceTestBinder(years);
        // The day is passed in, so the expected years hold whatever the clock of the machine says.
        QCOMPARE(ZVNInterfacePersistence::restoredYear(binder->zvnData(), QDate(2026, 12, 15)), year);
    }

    // The remembered account stays when the binder has it, and so does "all"; otherwise the first account
    // wanting downloads in sorted order, else "all".
    void accountRestored_data()
    {
        QTest::addColumn<QStringList>("accounts");
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QString>("account");
        // A remembered account that is found comes back in the form it was stored in, here the
        // name "Savings", whereas a replacement is given by its number, as in the next row.
        QTest::newRow("kept") << QStringList{"Savings", "Main"} << "Savings"
                              << "Savings";
        QTest::newRow("gone") << QStringList{"Savings", "Main"} << "Old"
                              << "Main-number";
        // An empty remembered account is treated like one that is gone. "Zeta" comes first in the
        // binder, yet "Beta" wins because the choice follows sorted order.
        QTest::newRow("none remembered") << QStringList{"Zeta", "Beta"} << QString() << "Beta-number";
        QTest::newRow("all accounts kept") << QStringList{"Zeta", "Beta"} << "all"
                                           << "all";
        QTest::newRow("no account left") << QStringList{} << "Old"
                                         << "all";
    }

    void accountRestored()
    {
        QFETCH(QStringList, accounts);
        QFETCH(QString, remembered);
        QFETCH(QString, account);
        QTemporaryDir dir;
        ZVNAppsPreferences preferences(dir.path());
        const auto binder = persistenceTestBinder({2026}, accounts);
        binder->zvnData().docPrefs()->setCurrentAccount(remembered);
        // Checks the test binder itself first, so that a wrong account further down points to the
        // restoring and not to the setup.
        QCOMPARE(binder->zvnData().activeMyAccountNamesWantingDownload().size(), accounts.size());
        // The guard is needed for the row without accounts, since first() must not be called on an
        // empty list.
        if (!accounts.isEmpty())
            QCOMPARE(binder->zvnData().myAccountNumberWithAnyAccountRepresentation(accounts.first()),
                     accounts.first() + QStringLiteral("-number"));
        ZVNInterfacePersistence persistence(preferences);
        persistence.restoreSettingsForDocument(*binder, QDate(2026, 12, 15));
        QCOMPARE(persistence.selectedAccount(), account);
    }

    // Closing remembers in the binder and in the application; opening again shows the current payments
    // and all quarters and currencies, whatever was shown, with the application's range and archive type.
    void rememberedAndRestored()
    {
        QTemporaryDir dir;
        ZVNAppsPreferences preferences(dir.path());
        PersistenceTestControls controls;
        ZVNInterfacePersistence persistence(preferences);
        persistence.setControls(&controls);
        auto binder = persistenceTestBinder({2025}, {QStringLiteral("Main")});
        binder->zvnData().docPrefs()->setCurrentAccount(QString()); // none remembered yet
        binder->zvnData().docPrefs()->setAccountingApp(QStringLiteral("Banana"));
        persistence.restoreSettingsForDocument(*binder, QDate(2026, 12, 15));
        // From here the state is moved away from what opening gave it, so each value found after
        // closing must come from these calls and not from a default.
        persistence.switchedToTab(QStringLiteral("donePayments"));
        persistence.yearOrOtherButtonClicked(QStringLiteral("2024"), QStringLiteral("EUR"),
                                             QStringLiteral("Q2"));
        persistence.archiveTypeSelected(2);
        persistence.userClickedDateFilter(3);
        persistence.displayModeInAbstractsSelected(2);
        // Set on the controls and not through the persistence, because the row form is read back
        // from them when the settings are remembered.
        controls.oneLine = true;
        persistence.rememberSettingsForDocument(*binder);

        const ZVNDocPrefs& prefs = *binder->zvnData().docPrefs();
        QCOMPARE(prefs.currentYear(), QStringLiteral("2024"));
        QCOMPARE(prefs.currentQuarter(), QStringLiteral("Q2"));
        QCOMPARE(prefs.currentCurrency(), QStringLiteral("EUR"));
        // No account was remembered and none was clicked, so this is the replacement chosen at
        // opening, stored by its number.
        QCOMPARE(prefs.currentAccount(), QStringLiteral("Main-number"));
        QCOMPARE(prefs.markedDisplayModeInPreferences(), 2);
        QCOMPARE(preferences.currentPaymentsShownInDateRange(), 3);
        QCOMPARE(preferences.selectedTab(), QStringLiteral("donePayments"));
        QCOMPARE(preferences.archiveType(), 2);
        QVERIFY(preferences.hasOneLineInAbstracts());
        QVERIFY(preferences.accountingPluginsInfosForHelpdesk().contains(QStringLiteral("Banana")));

        // Clearing the log and the row form makes sure that what is found below was pushed by the
        // reopened state and not left over from the first one.
        controls.pushed.clear();
        controls.oneLine = false;
        ZVNInterfacePersistence reopened(preferences);
        reopened.setControls(&controls);
        reopened.restoreSettingsForDocument(*binder, QDate(2026, 12, 15));
        QCOMPARE(reopened.selectedTab(), QStringLiteral("currentPayments"));
        // The binder remembers 2024, but its only payment is in 2025, the year before the given
        // day, so opening works the year out afresh and the remembered one does not count.
        QCOMPARE(reopened.selectedYear(), QStringLiteral("2025"));
        QCOMPARE(reopened.selectedQuarter(), QStringLiteral("all"));
        QCOMPARE(reopened.selectedCurrency(), QStringLiteral("all"));
        QCOMPARE(reopened.selectedInputDateRange(), 3);
        QCOMPARE(reopened.selectedArchiveType(), 2);
        QCOMPARE(reopened.selectedMarkedDisplayModeInAbstracts(), 2);
        QVERIFY(controls.oneLine);
        QVERIFY(controls.pushed.contains(QStringLiteral("bar0 2025 all all")));
        QVERIFY(controls.pushed.contains(QStringLiteral("archive 2 Main-number")));
    }

    // The due-date range is the application's: a new state starts on the stored one (within its range),
    // and every change, clicked or made by the list itself, is in the preferences at once, so the list
    // and the state never disagree about it.
    void dueDateRangeFollowsThePreferences_data()
    {
        // The column type has to match both the type fetched in the test and the value streamed
        // into each row, hence the explicit qint64 around the literals.
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<int>("startsOn");
        QTest::newRow("sixty days") << qint64(2) << 2;
        QTest::newRow("out of range") << qint64(9) << 0;
    }
    void dueDateRangeFollowsThePreferences()
    {
        QFETCH(qint64, stored);
        QFETCH(int, startsOn);
        QTemporaryDir dir;
        ZVNAppsPreferences preferences(dir.path());
        // Stored before the state is created, because the starting range is checked without any
        // binder having been restored.
        preferences.setCurrentPaymentsShownInDateRange(stored);
        ZVNInterfacePersistence persistence(preferences);
        QCOMPARE(persistence.selectedInputDateRange(), startsOn);
        QSignalSpy chosen(&persistence, &ZVNInterfacePersistence::currentPaymentsDateRangeChosen);
        persistence.userClickedDateFilter(3);
        QCOMPARE(preferences.currentPaymentsShownInDateRange(), 3);
        QCOMPARE(chosen.size(), 1);
        // A value below the range falls back to 0, and the corrected value, not -4, is what
        // reaches the preferences.
        persistence.setSelectedInputDateRange(-4);
        QCOMPARE(persistence.selectedInputDateRange(), 0);
        QCOMPARE(preferences.currentPaymentsShownInDateRange(), 0);
        QCOMPARE(chosen.size(), 1); // the list's own change is not sent back to it
    }

    // A closing binder tells the shared statement entries its account (by name, whatever form the state
    // holds it in), year and quarter.
    void closingTellsTheSharedStatementEntries()
    {
        QTemporaryDir dir;
        ZVNAppsPreferences preferences(dir.path());
        const auto entries =
            ZVNSharedBankEntries::loadedOrNewBankEntries(dir.filePath(QStringLiteral("SharedBankEntries")));
        QVERIFY(entries);
        ZVNInterfacePersistence persistence(preferences);
        // The provider hands out a plain pointer and ownership stays with the test's variable,
        // which is captured by reference and declared first so that it outlives the persistence.
        persistence.setSharedBankEntriesProvider([&entries] { return entries.get(); });
        auto binder = persistenceTestBinder({2026}, {QStringLiteral("Main")});
        binder->zvnData().docPrefs()->setCurrentAccount(QString()); // none remembered yet
        persistence.restoreSettingsForDocument(*binder, QDate(2026, 12, 15));
        QCOMPARE(persistence.selectedAccount(), QStringLiteral("Main-number"));
        persistence.yearOrOtherButtonClicked(QStringLiteral("2025"), QString(), QStringLiteral("Q3"));
        persistence.rememberSettingsForDocument(*binder);
        // The state holds "Main-number" at this point, so finding "Main" here shows that the
        // number was turned back into the name before being passed on.
        QCOMPARE(entries->currentMyAccountForBankEntries(), QStringLiteral("Main"));
        QCOMPARE(entries->currentYearInBankEntriesForMyAccount(QStringLiteral("Main")),
                 QStringLiteral("2025"));
        QCOMPARE(entries->currentQuarterInBankEntriesForMyAccount(QStringLiteral("Main")),
                 QStringLiteral("Q3"));
    }

    void unknownSenderChangesNothing()
    {
        QTemporaryDir dir;
        ZVNAppsPreferences preferences(dir.path());
        PersistenceTestControls controls;
        ZVNInterfacePersistence persistence(preferences);
        persistence.setControls(&controls);
        // The same number 3 is sent again below with a known sender, so the sender's name alone
        // decides whether the archive type goes from 0 to 3 and the window is displayed again.
        persistence.clickedButton(3, QStringLiteral("SomethingElse"));
        QCOMPARE(controls.displays, 0);
        QVERIFY(controls.pushed.isEmpty());
        QCOMPARE(persistence.selectedArchiveType(), 0);
        persistence.clickedButton(3, QStringLiteral("ZVNSelectionsButtonViewInArchives"));
        QCOMPARE(persistence.selectedArchiveType(), 3);
        QCOMPARE(controls.displays, 1);
        persistence.clickedButton(7, QStringLiteral("ZVNSelectionsButtonViewInEDocuments"));
        QCOMPARE(persistence.selectedEDocumentType(), 7);
    }

    void archiveSubItem_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariantList>("rows");
        QTest::addColumn<QVariant>("subItem");
        // A list holding the single string "all", which is not equal to the bare string "all"
        // expected for the own accounts.
        const QVariant all = QVariantList{QStringLiteral("all")};
        QTest::newRow("all") << 0 << QVariantList{} << all;
        QTest::newRow("beneficiaries, none selected") << 1 << QVariantList{} << all;
        QTest::newRow("beneficiaries")
            << 1 << QVariantList{"Ben", "Anna"} << QVariant(QVariantList{"Ben", "Anna"});
        // Orders are identified by numbers, so an empty selection is expressed as a list with -1
        // instead of the word "all".
        QTest::newRow("orders, none selected") << 2 << QVariantList{} << QVariant(QVariantList{qint64(-1)});
        // The empty value in the middle is dropped and the order of the others kept: 4, nothing, 9
        // becomes 4, 9.
        QTest::newRow("orders") << 2 << QVariantList{qint64(4), QVariant(), qint64(9)}
                                << QVariant(QVariantList{qint64(4), qint64(9)});
        QTest::newRow("groups, none selected") << 3 << QVariantList{} << all;
        QTest::newRow("own accounts") << 4 << QVariantList{} << QVariant(QStringLiteral("all"));
        // For an unknown type the selected rows are not used, so "x" does not appear in the
        // result.
        QTest::newRow("out of range") << 9 << QVariantList{"x"} << all;
    }

    void archiveSubItem()
    {
        QFETCH(int, type);
        QFETCH(QVariantList, rows);
        QFETCH(QVariant, subItem);
        QTemporaryDir dir;
        ZVNAppsPreferences preferences(dir.path());
        PersistenceTestControls controls;
        controls.archiveRows = rows;
        ZVNInterfacePersistence persistence(preferences);
        persistence.setControls(&controls);
        persistence.userClickedAccount(QStringLiteral("all"));
        persistence.archiveTypeSelected(type);
        QCOMPARE(persistence.selectedArchiveTypeSubItem(), subItem);
    }

    // From a worker the controls are reached on the main thread only.
    void updateFromAnotherThread()
    {
        QTemporaryDir dir;
        ZVNAppsPreferences preferences(dir.path());
        // Records the calling thread in place of the text entry, which is all this test needs to
        // know about the call.
        struct ThreadControls : PersistenceTestControls
        {
            QList<QThread*> threads;
            void showArchiveType(int, const QString&) override { threads << QThread::currentThread(); }
        } controls;
        ZVNInterfacePersistence persistence(preferences);
        persistence.setControls(&controls);
        QThread* worker = QThread::create([&persistence] { persistence.updateInterface(); });
        worker->start();
        // Waiting blocks the main thread without running its events, so the update must not wait
        // for the main thread in turn; if it did, the worker could not finish and this check would
        // fail after ten seconds.
        QVERIFY(worker->wait(10000));
        // The caller owns a thread made with QThread::create, and it may only be deleted once it
        // has finished, which the wait above ensures.
        delete worker;
        // The retrying comparison runs the event loop, which is what lets a call queued for the
        // main thread arrive; a plain comparison would look too early.
        QTRY_COMPARE(controls.threads.size(), 1);
        QCOMPARE(controls.threads.first(), QThread::currentThread());
    }

    void dateRangeTitles()
    {
        // An index past the last range gets the title of range 0, in line with the fallback of the
        // stored value.
        QCOMPARE(ZVNInterfacePersistence::dateRangeTitle(5), ZVNInterfacePersistence::dateRangeTitle(0));
        QVERIFY(ZVNInterfacePersistence::dateRangeTitle(1) != ZVNInterfacePersistence::dateRangeTitle(0));
        // Getting the key itself back would mean that no text was found for it.
        QVERIFY(ZVNInterfacePersistence::dateRangeTitle(3) != QStringLiteral("inputDateFilterNinetyDays"));
    }
};

// The include that follows brings in the meta-object code for the class, needed because its
// Q_OBJECT stands in a source file and not in a header.
ZV_TEST_CLASS(InterfacePersistence)
#include "tst_InterfacePersistence.moc"
