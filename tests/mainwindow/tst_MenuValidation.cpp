// The menu items' validation table over the window's state (the application's commands, the window's
// commands, a locked protected binder, the correction sheet, another window in front), the archived
// payments list's own answer and the contextual items that copy the menu bar's, and the registry
// that other subsystems add their items through: order and separators, replacement, expert items and
// forms under Shift, validation of what each item carries now.
#include "TestMain.h"
#include "mainwindow/ZVNMenuRegistry.h"
#include "mainwindow/ZVNMenuValidation.h"

#include <QAction>
#include <QSignalSpy>
#include <QTest>

using ZVNMenuValidation::State;
// QTest::addColumn<State> and QFETCH(State, ...) carry the struct through Qt's meta-type system.
// The macro specialises a Qt template, so it stands at global scope, outside the unnamed namespace
// below, and ahead of the first table that has a State column.
Q_DECLARE_METATYPE(ZVNMenuValidation::State)

namespace {

// The states the rows start from: a binder shown on a tab, one payment selected.
State menuTestState(const QString& tab)
{
    // Fields not set here keep the defaults of State, and the tests lean on them: windowIsEnabled,
    // mainWindowIsKey and toolbarVisible count as true until a test sets them to false. Changing
    // such a default changes what nearly all rows below mean.
    State state;
    state.binderShown = true;
    state.selectedTab = tab;
    state.selectedPayments = 1;
    return state;
}

QStringList menuTestVisibleTitles(const ZVNMenuRegistry& registry, const QString& menu)
{
    // One list captures three things at once: the order of the actions, which of them are visible,
    // and where the visible separators stand, each written as "-". A hidden separator leaves no
    // trace, so "Help", "FAQ", "-", "Handbook" also proves that no second separator is shown.
    QStringList titles;
    for (QAction* action : registry.actionsOfMenu(menu))
        if (action->isVisible())
            titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return titles;
}

} // namespace

// Qt Test pairs a slot with the slot of the same name ending in _data and runs it once per row, so
// table() near the middle is fed by table_data() at the top. The first half of the class checks
// ZVNMenuValidation as plain functions over a State built in the row; the registry tests at the
// end each build their own ZVNMenuRegistry on the stack, so no test depends on another or on their
// order.
class MenuValidation : public QObject
{
    Q_OBJECT

private slots:
    void table_data()
    {
        // A row gives the command, the tag of the item that sends it, the window's state, the
        // answer the command's owner would give, and the expected result. Comparing the last two
        // tells who decided: owner yes and result no means the state overruled the owner, while
        // owner no and result no on a state that allows the command means that the owner was
        // asked.
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("tag");
        QTest::addColumn<State>("state");
        QTest::addColumn<bool>("ownAnswer");
        QTest::addColumn<bool>("enabled");

        // The four base states differ by their tab alone; each has one selected payment, even on
        // the tabs that list no payments. The variants below are copies with one or two fields
        // changed, so a row's result can be traced to those fields.
        const State current = menuTestState(QStringLiteral("currentPayments"));
        const State archives = menuTestState(QStringLiteral("donePayments"));
        const State statements = menuTestState(QStringLiteral("accountsAbstracts"));
        const State eDocuments = menuTestState(QStringLiteral("eDocuments"));
        State sheetOpen = current;
        // An open correction sheet is expressed as a main window that is not enabled; State is
        // given nothing else about the sheet here.
        sheetOpen.windowIsEnabled = false;
        State otherWindow = current;
        otherWindow.mainWindowIsKey = false;
        State locked = current;
        // Here the tab becomes "empty" together with the lock. The states paneLocked and
        // archivesLocked further down keep their tab and change the lock alone, which shows that
        // the lock decides by itself.
        locked.selectedTab = QStringLiteral("empty");
        locked.binderLocked = true;
        State twoSelected = current;
        twoSelected.selectedPayments = 2;
        // Built from the archives and not from the current payments, so the infos rows that use it
        // test a missing selection on a tab where the same command is enabled with one payment
        // selected.
        State noneSelected = archives;
        noneSelected.selectedPayments = 0;
        State orderRow = archives;
        // The row chosen in the archives' pane is separate from selectedPayments, which stays 1
        // here. The deleteOrder rows use the pair archives and orderRow to show that the pane's
        // row matters and the selected payment does not replace it.
        orderRow.archivesPaneRowSelected = true;
        State bills = current;
        bills.pdfBillsSelected = true;

        // The application's commands.
        QTest::newRow("printWindow on the current payments")
            << "printWindow:" << 0 << current << true << true;
        QTest::newRow("printWindow on the statements") << "printWindow:" << 0 << statements << true << false;
        QTest::newRow("printWindow on the e-documents") << "printWindow:" << 0 << eDocuments << true << false;
        // Print: the payments lists print their orders, on the archives whatever the pane chose (several
        // orders print one list each); the statements their entries; the e-documents their selected rows.
        State noBinder = current;
        // Only binderShown changes: the tab still says current payments and one payment is still
        // selected, so the disabled print row below comes from the missing binder.
        noBinder.binderShown = false;
        QTest::newRow("print on the current payments") << "printOrders:" << 0 << current << true << true;
        QTest::newRow("print on the archives, several orders chosen")
            << "printOrders:" << 0 << orderRow << true << true;
        QTest::newRow("print on the statements") << "printOrders:" << 0 << statements << true << true;
        State eDocumentsChosen = eDocuments;
        // Selected e-documents have their own count. In eDocuments that count is untouched while
        // selectedPayments is 1, and printing is still expected to be disabled, so the payments'
        // selection must not be read on this tab.
        eDocumentsChosen.selectedEDocuments = 2;
        QTest::newRow("print on the e-documents, none selected")
            << "printOrders:" << 0 << eDocuments << true << false;
        QTest::newRow("print on the e-documents, two selected")
            << "printOrders:" << 0 << eDocumentsChosen << true << true;
        State eDocumentsNoBinder = eDocumentsChosen;
        // Keeps the tab and the two selected e-documents, which are enough to print when a binder
        // is shown; the binder is therefore required on top of the selection.
        eDocumentsNoBinder.binderShown = false;
        QTest::newRow("print on the e-documents, selected, no binder")
            << "printOrders:" << 0 << eDocumentsNoBinder << true << false;
        QTest::newRow("print without a binder") << "printOrders:" << 0 << noBinder << true << false;
        QTest::newRow("print while another window is key")
            << "printOrders:" << 0 << otherWindow << true << false;
        QTest::newRow("print on a locked binder") << "printOrders:" << 0 << locked << true << false;
        // The owner says yes and the state allows other commands, yet the result is no: this
        // command is refused by the table without regard to its owner.
        QTest::newRow("doTest never") << "doTest:" << 0 << current << true << false;
        // Help and preferences form a pair on the same state: with another window in front, help
        // stays enabled and preferences do not. A rule that disables every command once the main
        // window is not key would break the first.
        QTest::newRow("help while another window is key") << "showHelp:" << 0 << otherWindow << true << true;
        QTest::newRow("preferences while another window is key")
            << "openPreferencesWindow:" << 0 << otherWindow << true << false;
        // On a state that lets commands through, the no can come only from the owner's answer.
        // These two rows fail if the table starts to enable the command by itself.
        QTest::newRow("an application command asks its owner")
            << "saveDatabase:" << 0 << current << false << false;
        QTest::newRow("printScannedBills answers its owner")
            << "printScannedBills:" << 0 << current << false << false;

        // The window's commands.
        QTest::newRow("always enabled with the correction sheet open")
            << "raiseManualOpticalReadingSheet:" << 0 << sheetOpen << true << true;
        // This command and the optical reading above stay enabled on the state that disables
        // flagForExport just below, so the check for an open sheet needs these exceptions tested
        // before it.
        QTest::newRow("openMyAccountsWindow with the correction sheet open")
            << "openMyAccountsWindow:" << 0 << sheetOpen << true << true;
        QTest::newRow("any other with the correction sheet open")
            << "flagForExport:" << 0 << sheetOpen << true << false;
        QTest::newRow("window command while another window is key")
            << "flagForExport:" << 0 << otherWindow << true << false;
        // The same command and the same owner's yes on two tabs: the current payments enable it,
        // the archives do not.
        QTest::newRow("orders preview on the current payments")
            << "displayAllOrdersPreview:" << 0 << current << true << true;
        QTest::newRow("orders preview on the archives")
            << "displayAllOrdersPreview:" << 0 << archives << true << false;
        QTest::newRow("deleteOrder without a pane row") << "deleteOrder:" << 0 << archives << true << false;
        QTest::newRow("deleteOrder with a pane row") << "deleteOrder:" << 0 << orderRow << true << true;
        // For this command the tag tells which item asks: 777 is the toolbar's, 502 the current
        // payments' menu item, 605 the archives' one. The toolbar's item works on the payments tab
        // shown, while 605 is expected to be enabled on the archives only; on the current payments
        // the same state gives yes for 777 and 502 and no for 605.
        QTest::newRow("infos from the toolbar on the current payments")
            << "raiseInfosSheet:" << 777 << current << true << true;
        QTest::newRow("infos from the current menu") << "raiseInfosSheet:" << 502 << current << true << true;
        QTest::newRow("infos from the archives' item on the current payments")
            << "raiseInfosSheet:" << 605 << current << true << false;
        QTest::newRow("infos from the archives' item on the archives")
            << "raiseInfosSheet:" << 605 << archives << true << true;
        QTest::newRow("infos from the toolbar without selection")
            << "raiseInfosSheet:" << 777 << noneSelected << true << false;
        QTest::newRow("infos on the statements") << "raiseInfosSheet:" << 777 << statements << true << false;
        // The toolbar's item is enabled without pdfBillsSelected, the menu's item is not. On
        // current, tag 777 gives yes and tag 0 gives no; with pdfBillsSelected set, tag 0 gives
        // yes as well.
        QTest::newRow("bills to the Desktop from the toolbar")
            << "movePdfsToDesktop:" << 777 << current << true << true;
        QTest::newRow("bills to the Desktop from the menu without bills")
            << "movePdfsToDesktop:" << 0 << current << true << false;
        QTest::newRow("bills to the Desktop from the menu with bills")
            << "movePdfsToDesktop:" << 0 << bills << true << true;
        QTest::newRow("paste a bill on two payments") << "pastePdfBill:" << 0 << twoSelected << true << false;
        // Two conditions meet here, the tab and the view's own answer. The three rows withhold
        // neither, then the tab, then the answer, so both are shown to be necessary; the statement
        // marks below follow the same pattern.
        QTest::newRow("e-documents command on the e-documents")
            << "flagAsSeen:" << 0 << eDocuments << true << true;
        QTest::newRow("e-documents command elsewhere, the view saying yes")
            << "flagAsSeen:" << 0 << current << true << false;
        QTest::newRow("e-documents command, the view saying no")
            << "deleteEDocument:" << 0 << eDocuments << false << false;
        QTest::newRow("statement marks on the statements") << "flagEntryYES:" << 0 << statements << true << true;
        QTest::newRow("statement marks on the archives") << "flagEntryNO:" << 0 << archives << true << false;
        QTest::newRow("statement marks, the view saying no") << "flagEntryYES:" << 0 << statements << false
                                                             << false;
        QTest::newRow("statements export elsewhere") << "exportAbstractsToExcel:" << 0 << current << true
                                                     << false;
        State downloads = current;
        // Together with the owner's answer, which stands for a fetcher being there, this gives
        // three rows: account without fetcher, account with fetcher, fetcher without such an
        // account. Only the second is enabled, so neither condition may be dropped.
        downloads.oneAccountWantsDownloads = true;
        QTest::newRow("update balance without a fetcher") << "updateBalanceOfAccount:" << 0 << downloads << false
                                                          << false;
        QTest::newRow("update balance with a fetcher") << "updateBalanceOfAccount:" << 0 << downloads << true
                                                       << true;
        QTest::newRow("update balance, no account downloads") << "updateBalanceOfAccount:" << 0 << current
                                                              << true << false;
        QTest::newRow("clearing the accounting mark asks the list")
            << "allowAccountingExport:" << 0 << archives << false << false;
        // Disabled although the owner says yes, unlike copy in the next row, whose no is its
        // list's own.
        QTest::newRow("developer command") << "camt54:" << 0 << current << true << false;
        QTest::newRow("any other asks the list") << "copy:" << 0 << current << false << false;

        // A locked protected binder: what reads or changes its payments waits for the unlock.
        QTest::newRow("locked: new payment") << "newPayment:" << 0 << locked << true << false;
        // The optical reading was enabled above under the correction sheet. Here it is disabled,
        // so the lock has to be checked before the list of commands that are otherwise always on.
        QTest::newRow("locked: optical reading, otherwise always on")
            << "raiseManualOpticalReadingSheet:" << 0 << locked << true << false;
        QTest::newRow("locked: undo") << "undo:" << 0 << locked << true << false;
        QTest::newRow("locked: export") << "exportPayments:" << 0 << locked << true << false;
        QTest::newRow("locked: delete the binder") << "deleteDocument:" << 0 << locked << true << false;
        QTest::newRow("locked: order identifiers")
            << "savePainDataForSelectedOrder:" << 0 << locked << true << false;
        // The enabled rows of this group are the commands that stay available without the binder's
        // payments: preferences, choosing another binder, quitting, importing binders and the bank
        // log. A command added to the application is disabled or enabled under the lock by the
        // same distinction and deserves a row here.
        QTest::newRow("locked: preferences") << "openPreferencesWindow:" << 0 << locked << true << true;
        QTest::newRow("locked: another binder") << "defineCurrentDocument:" << 0 << locked << true << true;
        QTest::newRow("locked: quit") << "quitZolvan:" << 0 << locked << true << true;
        QTest::newRow("locked: rename the binder") << "renameDocument:" << 0 << locked << true << false;
        QTest::newRow("locked: protect the binder") << "protectDocument:" << 0 << locked << true << false;
        QTest::newRow("locked: merge a binder") << "mergeBinder:" << 0 << locked << true << false;
        QTest::newRow("locked: import binders") << "importBinder:" << 0 << locked << true << true;
        QTest::newRow("locked: bank log") << "showLog:" << 0 << locked << true << true;
        QTest::newRow("locked: beneficiaries manager")
            << "openManageBeneficiariesWindow:" << 2 << locked << true << false;
        // Complements the locked import row above: the lock lets the command through, but its
        // owner's no still disables it, so being allowed under the lock does not mean being
        // enabled in any case.
        QTest::newRow("import binders, no command to run")
            << "importBinder:" << 0 << current << false << false;

        // The beneficiaries pane's commands: on its tab, over its own selection.
        State paneOne = current;
        paneOne.beneficiariesPaneSelectedRows = 1;
        paneOne.beneficiaryGroups = 1;
        State paneTwo = paneOne;
        paneTwo.beneficiariesPaneSelectedRows = 2;
        State paneNone = paneOne;
        // The group count stays 1, so the disabled rows that use this state result from the empty
        // selection and not from a lack of groups.
        paneNone.beneficiariesPaneSelectedRows = 0;
        State paneNoGroup = paneOne;
        paneNoGroup.beneficiaryGroups = 0;
        State paneOnArchives = paneOne;
        paneOnArchives.selectedTab = QStringLiteral("donePayments");
        State paneLocked = paneOne;
        paneLocked.binderLocked = true;
        State paneSheet = paneOne;
        paneSheet.windowIsEnabled = false;
        // The one row of this table where the owner says no and the result is yes: a new group
        // needs neither a selection nor the owner's consent, only the pane's tab. Asking the owner
        // for this command would break it.
        QTest::newRow("pane: new group, nothing selected")
            << "newBenGroup:" << 0 << paneNone << false << true;
        QTest::newRow("pane: new group on the archives")
            << "newBenGroup:" << 0 << paneOnArchives << true << false;
        // Renaming needs exactly one row, deleting at least one: with two rows selected the first
        // is disabled and the second enabled.
        QTest::newRow("pane: rename one row") << "renameBeneficiaryOrGroup:" << 0 << paneOne << true << true;
        QTest::newRow("pane: rename two rows")
            << "renameBeneficiaryOrGroup:" << 0 << paneTwo << true << false;
        QTest::newRow("pane: delete nothing")
            << "deleteBeneficiariesOrGroups:" << 0 << paneNone << true << false;
        QTest::newRow("pane: delete two rows")
            << "deleteBeneficiariesOrGroups:" << 0 << paneTwo << true << true;
        QTest::newRow("pane: new payments from a row")
            << "copyBeneficiariesOrGroupsToPayments:" << 0 << paneOne << true << true;
        QTest::newRow("pane: group from nothing")
            << "newBenGroupFromSelectedBeneficiaries:" << 0 << paneNone << true << false;
        // Filing needs a selected row and a group to file it into. Both rows have one row
        // selected; with beneficiaryGroups at 0 there is no target, and the command is disabled.
        QTest::newRow("pane: file into a group")
            << "moveBeneficiariesToBenGroup:" << 0 << paneOne << true << true;
        QTest::newRow("pane: file without groups")
            << "moveBeneficiariesToBenGroup:" << 0 << paneNoGroup << true << false;
        QTest::newRow("pane: delete while locked")
            << "deleteBeneficiariesOrGroups:" << 0 << paneLocked << true << false;
        QTest::newRow("pane: delete under the correction sheet")
            << "deleteBeneficiariesOrGroups:" << 0 << paneSheet << true << false;

        // The archives' infos item stands for the infos sheet's item of tag 605.
        const QString archivesInfos = QString::fromLatin1(ZVNMenuValidation::raiseInfosSheetInArchives);
        QTest::newRow("archives' infos on the archives") << archivesInfos << 0 << archives << true << true;
        QTest::newRow("archives' infos on the current payments")
            << archivesInfos << 0 << current << true << false;
        QTest::newRow("archives' infos without selection")
            << archivesInfos << 0 << noneSelected << true << false;
        State archivesLocked = archives;
        archivesLocked.binderLocked = true;
        QTest::newRow("archives' infos while locked")
            << archivesInfos << 0 << archivesLocked << true << false;
    }

    // The beneficiaries manager's context menu: a merge needs two rows, a deletion one.
    void beneficiariesManagerItems_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("enabled");
        // QTest checks the type of each streamed value against its column, so the tag constants
        // are converted to int to match the column declared as int.
        QTest::newRow("merge one") << int(ZVNMenuValidation::beneficiariesManagerMergeTag) << 1 << false;
        QTest::newRow("merge two") << int(ZVNMenuValidation::beneficiariesManagerMergeTag) << 2 << true;
        // Tag 2 is the main menu's item, which follows the same rule as the context menu's merge:
        // one row is not enough.
        QTest::newRow("main menu's merge item one") << 2 << 1 << false;
        QTest::newRow("delete none") << int(ZVNMenuValidation::beneficiariesManagerDeleteTag) << 0 << false;
        QTest::newRow("delete one") << int(ZVNMenuValidation::beneficiariesManagerDeleteTag) << 1 << true;
        // A tag that is neither merge nor delete is left enabled, even with no row selected. New
        // items with a condition of their own therefore need their own case.
        QTest::newRow("another item") << 0 << 0 << true;
    }

    void beneficiariesManagerItems()
    {
        QFETCH(int, tag);
        QFETCH(int, rows);
        QFETCH(bool, enabled);
        // This validation takes the tag and the number of rows only; the window's state and the
        // lock play no part in it.
        QCOMPARE(ZVNMenuValidation::validateBeneficiariesManagerItem(tag, rows), enabled);
    }

    // The archived payments' own answer, the last word the window's table leaves to that list.
    void archivedPaymentsList_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<State>("state");
        QTest::addColumn<bool>("enabled");
        const State one = menuTestState(QStringLiteral("donePayments"));
        State none = one;
        none.selectedPayments = 0;
        State two = one;
        two.selectedPayments = 2;
        // Starts from none, so that no payment is selected and an enabled deleteOrder can come
        // only from the pane. archiveType 2 is the orders list and 3 the groups list; the two
        // states that follow change the focus or the type alone, and each of them turns the answer
        // to no.
        State ordersList = none;
        ordersList.archiveType = 2;
        ordersList.archivesPaneRowSelected = true;
        ordersList.archivesPaneHasFocus = true;
        State ordersListUnfocused = ordersList;
        ordersListUnfocused.archivesPaneHasFocus = false;
        State groupsList = ordersList;
        groupsList.archiveType = 3;
        State onCurrent = one;
        onCurrent.selectedTab = QStringLiteral("currentPayments");
        QTest::newRow("bar one") << "barSelectedPayments:" << one << true;
        QTest::newRow("bar none") << "barSelectedPayments:" << none << false;
        QTest::newRow("unbar two") << "unBarSelectedPayments:" << two << true;
        QTest::newRow("remember none") << "addPaymentToBeneficiaries:" << none << false;
        QTest::newRow("remember in a group") << "addToBenefeciariesAndBenGroup:" << one << true;
        // Showing the order needs exactly one payment, since the same command with two selected is
        // disabled; barring and remembering accept one or more and refuse none.
        QTest::newRow("order of one payment") << "showOrderForPayment:" << one << true;
        QTest::newRow("order of two payments") << "showOrderForPayment:" << two << false;
        QTest::newRow("delete order from the focused orders list") << "deleteOrder:" << ordersList << true;
        QTest::newRow("delete order, the pane's list not focused")
            << "deleteOrder:" << ordersListUnfocused << false;
        QTest::newRow("delete order from the groups list") << "deleteOrder:" << groupsList << false;
        // Exporting and listing payments without bills work on the whole list, so they stay
        // enabled with nothing selected. The second still depends on the tab, as the row with
        // onCurrent shows.
        QTest::newRow("spreadsheet with nothing selected") << "exportPaymentsToExcel:" << none << true;
        QTest::newRow("payments without bills on the archives")
            << "displayPaymentsWithoutPdf:" << none << true;
        QTest::newRow("payments without bills elsewhere")
            << "displayPaymentsWithoutPdf:" << onCurrent << false;
        QTest::newRow("bills index of two") << "rebuildPdfBillForSelectedPayments:" << two << true;
        // Commands that are not the archives' own get a no even with payments selected. This makes
        // the list's answer a closed set: a command left out of it is disabled.
        QTest::newRow("a current payments' command") << "flagForExport:" << two << false;
        QTest::newRow("transfer from the archives") << "transferSelectedPaymentsToDocument:" << one << false;
    }

    void archivedPaymentsList()
    {
        QFETCH(QString, action);
        QFETCH(State, state);
        QFETCH(bool, enabled);
        // Called directly with the command and the state, without the window's table in front, so
        // a failure here lies in the list's answer and not in the checks that come before it.
        QCOMPARE(ZVNMenuValidation::validateArchivedPaymentsListItem(action, state), enabled);
    }

    // A contextual item copies a menu bar item: the window's commands need the list's answer and the menu
    // bar's item, the application's the item only; the window's state comes first either way.
    void contextualItemsOverTheirList_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("tag");
        QTest::addColumn<State>("state");
        // menuBarItem stands for the enabled state of the copied item in the menu bar. The first
        // row has everything in favour; the rows after it take away the selection, the menu bar's
        // item, the unlocked binder or the enabled window one at a time.
        QTest::addColumn<bool>("menuBarItem");
        QTest::addColumn<bool>("enabled");
        const State archives = menuTestState(QStringLiteral("donePayments"));
        State none = archives;
        none.selectedPayments = 0;
        State locked = archives;
        locked.binderLocked = true;
        State sheetOpen = archives;
        sheetOpen.windowIsEnabled = false;
        const QString infos = QString::fromLatin1(ZVNMenuValidation::raiseInfosSheetInArchives);
        QTest::newRow("bar one") << "barSelectedPayments:" << 0 << archives << true << true;
        QTest::newRow("bar none") << "barSelectedPayments:" << 0 << none << true << false;
        QTest::newRow("bar, the menu bar's item disabled")
            << "barSelectedPayments:" << 0 << archives << false << false;
        QTest::newRow("bar while locked") << "barSelectedPayments:" << 0 << locked << true << false;
        QTest::newRow("bar under the correction sheet")
            << "barSelectedPayments:" << 0 << sheetOpen << true << false;
        // The state and the menu bar's item both say yes, so the no is the list's. This is the
        // case that would pass wrongly if the list were not asked.
        QTest::newRow("a command the list does not know")
            << "flagForExport:" << 0 << archives << true << false;
        // Nothing is selected and the item is enabled all the same, as an application command
        // follows the menu bar's item. In the next row that item is false, which stands for the
        // missing binder although the state still has binderShown set.
        QTest::newRow("manager from the archives, nothing selected")
            << "openManageBeneficiariesWindow:" << 3 << none << true << true;
        QTest::newRow("manager without a binder")
            << "openManageBeneficiariesWindow:" << 3 << none << false << false;
        QTest::newRow("manager while locked")
            << "openManageBeneficiariesWindow:" << 3 << locked << true << false;
        QTest::newRow("archives' infos") << infos << 605 << archives << true << true;
        QTest::newRow("archives' infos, nothing selected") << infos << 605 << none << true << false;
    }

    void contextualItemsOverTheirList()
    {
        QFETCH(QString, action);
        QFETCH(int, tag);
        QFETCH(State, state);
        QFETCH(bool, menuBarItem);
        QFETCH(bool, enabled);
        // The list's answer is the real function tested above and not a stub, so a change in the
        // archived payments' rules can fail rows here too. The state is captured by reference,
        // which holds because the lambda is used only within this call.
        const auto archivedList = [&state](const QString& command) {
            return ZVNMenuValidation::validateArchivedPaymentsListItem(command, state);
        };
        QCOMPARE(ZVNMenuValidation::validateContextualMenuItem(action, tag, state, archivedList, menuBarItem)
                     .enabled,
                 enabled);
    }

    void table()
    {
        QFETCH(QString, action);
        QFETCH(int, tag);
        QFETCH(State, state);
        QFETCH(bool, ownAnswer);
        QFETCH(bool, enabled);
        // Stands for whoever owns the command. It returns the row's fixed answer, so the result
        // depends on nothing outside the row.
        const auto own = [ownAnswer] { return ownAnswer; };
        // Only the enabled part of the result is compared here; the title that comes with it has
        // its own test below.
        QCOMPARE(ZVNMenuValidation::validateMenuItem(action, tag, state, own).enabled, enabled);
    }

    void toolbarItemTitledByItsVisibility()
    {
        // No owner's answer is passed in this test, as the title has to follow from toolbarVisible
        // alone. The untouched state counts as a visible toolbar and gives the title for hiding
        // it.
        State state = menuTestState(QStringLiteral("currentPayments"));
        QCOMPARE(ZVNMenuValidation::validateMenuItem(QStringLiteral("showHideToolbar:"), 0, state).titleKey,
                 QStringLiteral("menuTitleHideToolbar"));
        state.toolbarVisible = false;
        QCOMPARE(ZVNMenuValidation::validateMenuItem(QStringLiteral("showHideToolbar:"), 0, state).titleKey,
                 QStringLiteral("menuTitleShowToolbar"));
    }

    // Items come in group order whoever registered first, one separator between groups, and registering a
    // command again replaces its item in place.
    void registryOrdersGroupsAndReplaces()
    {
        ZVNMenuRegistry registry;
        // Fills only what decides the order and the replacement: menu, action, title and group.
        // The action's name is the key under which a later registration finds the earlier item.
        const auto item = [](const char* action, const char* title, int group) {
            ZVNMenuRegistry::Item entry;
            entry.menu = ZVNMenuRegistry::helpMenu;
            entry.action = QString::fromLatin1(action);
            entry.title = QString::fromLatin1(title);
            entry.group = group;
            return entry;
        };
        // The spy is attached before the first registration, so that the count of 3 below means
        // one signal for each of the three items.
        QSignalSpy changed(&registry, &ZVNMenuRegistry::menuChanged);
        // Registered first but in group 10, so it has to end up last, behind the separator. The
        // two items of group 0 keep the order in which they were registered.
        registry.registerItem(item("showHandbook:", "Handbook", 10));
        registry.registerItem(item("showHelp:", "Help", 0));
        registry.registerItem(item("showFAQs:", "FAQ", 0));
        QCOMPARE(menuTestVisibleTitles(registry, ZVNMenuRegistry::helpMenu),
                 (QStringList{"Help", "FAQ", "-", "Handbook"}));
        QCOMPARE(changed.count(), 3);
        // Same action, new title: the item must stay ahead of "FAQ" although it is now the latest
        // registered. Removing and appending it would give "FAQ", "Help pages" instead.
        registry.registerItem(item("showHelp:", "Help pages", 0));
        QCOMPARE(menuTestVisibleTitles(registry, ZVNMenuRegistry::helpMenu),
                 (QStringList{"Help pages", "FAQ", "-", "Handbook"}));
        QCOMPARE(registry.menus(), QStringList{ZVNMenuRegistry::helpMenu});
    }

    // Expert items show only while their keys are held; a separator never stands alone; an item with another
    // form takes it and runs its command while Shift is held.
    void registryExpertItemsAndForms()
    {
        ZVNMenuRegistry registry;
        // Collects which handler ran, in order, so one comparison at the end proves that each
        // trigger ran a single handler and the right one.
        QStringList ran;
        ZVNMenuRegistry::Item save;
        save.menu = ZVNMenuRegistry::fileMenu;
        save.action = QStringLiteral("saveDatabase:");
        save.title = QStringLiteral("Save Database");
        save.handler = [&ran] { ran << QStringLiteral("with"); };
        // The alternate holds a second action name, title and handler for the same QAction. The
        // item is still found in the registry under its first name, "saveDatabase:", whichever
        // form it shows.
        save.alternate = {QStringLiteral("saveDatabaseWithoutPDFs:"),
                          QStringLiteral("Save Database without PDFs"),
                          [&ran] { ran << QStringLiteral("without"); }};
        registry.registerItem(save);
        ZVNMenuRegistry::Item folder;
        folder.menu = ZVNMenuRegistry::fileMenu;
        folder.action = QStringLiteral("showDatabaseInFinder:");
        folder.title = QStringLiteral("Show Database Folder");
        // A group apart from that of the save item puts a separator between them. With no keys
        // held every item of this group is hidden, and the separator has to go with them.
        folder.group = 1;
        folder.shownWhile = ZVNMenuRegistry::Held::Shift;
        registry.registerItem(folder);
        // Copied from folder to share its menu and group; action, title and keys are then
        // replaced, the action above all, since the same name would replace the folder item
        // instead of adding a second one.
        ZVNMenuRegistry::Item errors = folder;
        errors.action = QStringLiteral("showErrors:");
        errors.title = QStringLiteral("Errors");
        errors.shownWhile = ZVNMenuRegistry::Held::ShiftControl;
        registry.registerItem(errors);

        QCOMPARE(menuTestVisibleTitles(registry, ZVNMenuRegistry::fileMenu), QStringList{"Save Database"});
        // The return value says whether the held keys changed anything. It is true for each new
        // combination in this test and false further down, when Shift and Control are applied a
        // second time.
        QVERIFY(registry.applyModifiers(Qt::ShiftModifier));
        QCOMPARE(menuTestVisibleTitles(registry, ZVNMenuRegistry::fileMenu),
                 (QStringList{"Save Database without PDFs", "-", "Show Database Folder"}));
        registry.action(QStringLiteral("saveDatabase:"))->trigger();
        // Adding Control shows "Errors" and hides nothing: an item shown while Shift is held stays
        // visible when Control is held as well.
        QVERIFY(registry.applyModifiers(Qt::ShiftModifier | Qt::ControlModifier));
        QCOMPARE(menuTestVisibleTitles(registry, ZVNMenuRegistry::fileMenu),
                 (QStringList{"Save Database without PDFs", "-", "Show Database Folder", "Errors"}));
        QVERIFY(!registry.applyModifiers(Qt::ShiftModifier | Qt::ControlModifier));
        QVERIFY(registry.applyModifiers(Qt::NoModifier));
        // With the keys released the same QAction must run its first handler again, hence
        // "without" followed by "with" in the recorded order.
        registry.action(QStringLiteral("saveDatabase:"))->trigger();
        QCOMPARE(ran, (QStringList{"without", "with"}));
        QCOMPARE(menuTestVisibleTitles(registry, ZVNMenuRegistry::fileMenu), QStringList{"Save Database"});
    }

    // The registry validates the form an item carries now, with its owner's answer; an item may stay
    // available while the binder is locked when it says so (the unlock command).
    void registryValidatesItsItems()
    {
        ZVNMenuRegistry registry;
        // Captured by reference in enabledWhen below, so changing it later reaches the registered
        // item at the next validate() without registering it again.
        bool ownAnswer = true;
        ZVNMenuRegistry::Item print;
        print.menu = ZVNMenuRegistry::fileMenu;
        print.action = QStringLiteral("printWindow:");
        print.title = QStringLiteral("Print");
        // The two forms are chosen because the table treats them differently on the statements
        // tab: printWindow is refused there, printScannedBills leaves the answer to its owner. The
        // empty handler is enough, as nothing is triggered.
        print.alternate = {QStringLiteral("printScannedBills:"), QStringLiteral("Print Bills"), {}};
        print.enabledWhen = [&ownAnswer] { return ownAnswer; };
        QAction* printAction = registry.registerItem(print);
        ZVNMenuRegistry::Item unlock;
        unlock.menu = ZVNMenuRegistry::bindersMenu;
        unlock.action = QStringLiteral("unlockDocument:");
        // Compared with the paste item below, which does not set this flag: under the same lock
        // one stays enabled and the other does not.
        unlock.availableWhileBinderIsLocked = true;
        QAction* unlockAction = registry.registerItem(unlock);
        ZVNMenuRegistry::Item paste;
        paste.menu = ZVNMenuRegistry::editMenu;
        paste.action = QStringLiteral("paste:");
        QAction* pasteAction = registry.registerItem(paste);

        State statements = menuTestState(QStringLiteral("accountsAbstracts"));
        // The provider hands out a copy of the local state at each call. The test changes that
        // variable and calls validate() again, as the actions are refreshed by that call.
        registry.setStateProvider([&statements] { return statements; });
        registry.validate();
        QVERIFY(!printAction->isEnabled());
        // Applying Shift switches the action to its second form, and validate() then judges that
        // form. The owner's answer was yes before and after, so the change from disabled to
        // enabled proves that the carried action is what counts.
        registry.applyModifiers(Qt::ShiftModifier);
        registry.validate();
        QVERIFY(printAction->isEnabled());
        ownAnswer = false;
        registry.validate();
        QVERIFY(!printAction->isEnabled());

        // The tab and the owner's answers stay as they were; the lock alone separates the two
        // actions checked next.
        statements.binderLocked = true;
        registry.validate();
        QVERIFY(unlockAction->isEnabled());
        QVERIFY(!pasteAction->isEnabled());
    }
};

// The class with Q_OBJECT is declared in this source file, so its generated meta-object code has
// to be included at the end; without it the private slots could not be found as tests.
ZV_TEST_CLASS(MenuValidation)
#include "tst_MenuValidation.moc"
