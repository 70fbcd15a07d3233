/*
 * Answers whether a menu command is enabled in a given window state and, for the toolbar command,
 * which title it shows. validateMenuItem is the common entry: it applies the binder lock, then
 * sends the command to the application's table or to the main window's. In both tables the first
 * matching row decides, so the order of the rows is part of the rules. The caller's own condition
 * is a callback that only some rows ask. Besides the constant name sets nothing is kept between
 * calls, so an answer depends on the arguments and callbacks alone.
 */
#include "mainwindow/ZVNMenuValidation.h"

#include <QSet>

namespace ZVNMenuValidation {

namespace {

using Names = QSet<QString>;

// Names are matched whole and by case, the closing colon included: "copy" would not find "copy:".
Names menuValidationNames(std::initializer_list<const char*> names)
{
    Names set;
    for (const char* name : names)
        set.insert(QString::fromLatin1(name));
    return set;
}

// The commands the application carries out or hands on (the documents manager, the binder, side windows).
const Names& menuValidationApplicationCommands()
{
    // This set does the routing in validateMenuItem: a name listed here is answered by
    // menuValidationApplication, and by the window's table only where that function hands it on.
    static const Names names = menuValidationNames({"newZvnDocument:",
                                                    "deleteDocument:",
                                                    "renameDocument:",
                                                    "importZV3Document:",
                                                    "importZV4Document:",
                                                    "importZV6Document:",
                                                    "importBinder:",
                                                    "saveDatabase:",
                                                    "saveDatabaseWithoutPDFs:",
                                                    "restoreDatabase:",
                                                    "showDatabaseInFinder:",
                                                    "revealPaymentsExportDirectoryInFinder:",
                                                    "openPreferencesWindow:",
                                                    "printOrders:",
                                                    "printWindow:",
                                                    "printScannedBills:",
                                                    "showHideBill:",
                                                    "exportVat:",
                                                    "updateBalanceOfAccount:",
                                                    "downloadEBills:",
                                                    "displayOverlay:",
                                                    "doTest:",
                                                    "showHideToolbar:",
                                                    "raiseManualOpticalReadingSheet:",
                                                    "importPDFBills:",
                                                    "rebuildPdfBills:",
                                                    "deleteEDocument:",
                                                    "deleteEDocumentsForAccount:",
                                                    "saveSelectedBankEntriesAndTheirCamt053Files:",
                                                    "savePainDataForSelectedOrder:",
                                                    "newGroupWithAllMyAccountsAsBeneficiaries:",
                                                    "openManageBeneficiariesWindow:",
                                                    "showLog:",
                                                    "showErrors:",
                                                    "showHelp:",
                                                    "showFAQs:",
                                                    "showHandbook:",
                                                    "contactHelpDesk:",
                                                    "openZVNHelp:",
                                                    "lookForUpdates:",
                                                    "showLastInfo:",
                                                    "showLastReadMe:",
                                                    "quitZolvan:"});
    return names;
}

Answer menuValidationApplication(const QString& action, int tag, const State& state,
                                 const std::function<bool()>& own);

// The main window's commands.
Answer menuValidationWindow(const QString& action, int tag, const State& state,
                            const std::function<bool()>& own)
{
    // These pass whatever window is in front, once the binder lock has been dealt with:
    // openMyAccountsWindow: stays enabled behind another window, but not while the binder is
    // locked.
    static const Names alwaysEnabled = menuValidationNames(
        {"raiseManualOpticalReadingSheet:", "showHideBill:", "runToolbarCustomizationPalette:",
         "newGroupWithAllMyAccountsAsBeneficiaries:", "openMyAccountsWindow:", "importEDocuments:",
         "importUBSPay:", "importQuickPay:", "importPayMakerMac:", "importBinder:", "updateClearings:"});
    static const Names eDocumentCommands =
        menuValidationNames({"exportEDocuments:", "fileEDocumentsIntoDebitAdvice:",
                             "fileEDocumentsIntoCreditAdvice:", "fileEDocumentsIntoExtract:",
                             "fileEDocumentsIntoOther:", "deleteEDocument:", "flagAsSeen:", "flagAsUnseen:"});
    static const Names developerCommands =
        menuValidationNames({"doTest:", "doTestWithOpenPanel:", "doTestWithInputSheet:", "pain01:", "pain02:",
                             "camt53:", "camt54:"});
    // Has to stand before the window test below, which would otherwise disable these commands as
    // soon as another window came to the front.
    if (alwaysEnabled.contains(action))
        return {true, {}};
    // Another window of ours is in front: the window's commands are not within reach.
    if (!state.windowIsEnabled || !state.mainWindowIsKey)
        return {false, {}};
    // The tab names are compared as plain strings; an unknown or empty tab makes both flags false
    // and so disables the rows that depend on them.
    const bool current = state.selectedTab == QLatin1String("currentPayments");
    const bool archives = state.selectedTab == QLatin1String("donePayments");
    const bool selection = state.selectedPayments > 0;
    // From here on a row that returns without calling `own` ignores the caller's condition
    // altogether.
    if (action == QLatin1String("displayAllOrdersPreview:"))
        return {current, {}};
    // The tab and a selected row are enough here; validateArchivedPaymentsListItem asks more of
    // the same command, the list type and the focus too.
    if (action == QLatin1String("deleteOrder:"))
        return {archives && state.archivesPaneRowSelected, {}};
    // A balance is fetched by the bank connection the application installs; without one, nothing can.
    if (action == QLatin1String("updateBalanceOfAccount:"))
        return {state.oneAccountWantsDownloads && (!own || own()), {}};
    // These act on a single PDF bill, so several selected disable them just as none does.
    if (action == QLatin1String("deleteBillsPdf:") || action == QLatin1String("copyPdfBill:") ||
        action == QLatin1String("deletePdfPage:"))
        return {state.onlyOnePdfBillSelected, {}};
    // The tag tells which selection counts. With two payments selected but no PDF bill, the
    // toolbar's form is enabled and the item with another tag is disabled.
    if (action == QLatin1String("movePdfsToDesktop:"))
        return {tag == toolbarMenuFormTag ? selection : state.pdfBillsSelected, {}};
    // The paste needs exactly one target payment: 0 or 2 selected payments disable it.
    if (action == QLatin1String("pastePdfBill:"))
        return {state.selectedPayments == 1, {}};
    // The beneficiaries pane belongs to the current payments tab and acts on its own selection.
    static const Names beneficiariesPaneCommands =
        menuValidationNames({"newBenGroup:", "newBenGroupFromSelectedBeneficiaries:",
                             "renameBeneficiaryOrGroup:", "deleteBeneficiariesOrGroups:",
                             "copyBeneficiariesOrGroupsToPayments:", "moveBeneficiariesToBenGroup:"});
    // Answers the whole group, so none of these commands falls through to the caller's condition
    // at the end.
    if (beneficiariesPaneCommands.contains(action)) {
        if (!current || !state.binderShown)
            return {false, {}};
        const int rows = state.beneficiariesPaneSelectedRows;
        // A new empty group needs no selected row, so it is settled before the rows are counted.
        if (action == QLatin1String("newBenGroup:"))
            return {true, {}};
        if (action == QLatin1String("renameBeneficiaryOrGroup:"))
            return {rows == 1, {}};
        // A move also needs a group to go to: two rows selected and no group gives false.
        if (action == QLatin1String("moveBeneficiariesToBenGroup:"))
            return {rows > 0 && state.beneficiaryGroups > 0, {}};
        // What remains is creating a group from the rows, deleting and copying, each with one row
        // or more.
        return {rows > 0, {}};
    }
    // The same command sits in several places, and the tag ties each to its tab. An item with
    // archivesMenuTag stays disabled in currentPayments even with payments selected, since neither
    // flag holds; the toolbar's form works in both tabs.
    if (action == QLatin1String("raiseInfosSheet:")) {
        const bool fromCurrent = current && (tag == toolbarMenuFormTag || tag == currentPaymentsMenuTag);
        const bool fromArchives = archives && (tag == toolbarMenuFormTag || tag == archivesMenuTag);
        return {(fromCurrent || fromArchives) && selection, {}};
    }
    // The tab is tested first, so the caller's condition is not even run while another tab is
    // shown.
    if (eDocumentCommands.contains(action))
        return {state.selectedTab == QLatin1String("eDocuments") && (!own || own()), {}};
    // The marks and the export of statement entries act on the entries shown.
    static const Names statementsCommands =
        menuValidationNames({"flagEntryYES:", "flagEntryNO:", "exportAbstractsToExcel:"});
    if (statementsCommands.contains(action))
        return {state.selectedTab == QLatin1String("accountsAbstracts") && (!own || own()), {}};
    // Disabled in every state; the caller's condition is not asked.
    if (developerCommands.contains(action))
        return {false, {}};
    // A command without a row of its own depends on the caller's condition, and a missing
    // condition counts as met. A new command is therefore enabled by default whenever the window
    // is in front.
    return {!own || own(), {}};
}

Answer menuValidationApplication(const QString& action, int tag, const State& state,
                                 const std::function<bool()>& own)
{
    // Enabled whichever window is in front, yet only after the binder lock:
    // newGroupWithAllMyAccountsAsBeneficiaries: is not on the lock's list, so a locked binder
    // still disables it.
    static const Names enabledAnywhere = menuValidationNames(
        {"showLastReadMe:", "showLastInfo:", "displayOverlay:", "newGroupWithAllMyAccountsAsBeneficiaries:",
         "showHelp:", "showHandbook:", "showFAQs:"});
    if (action == QLatin1String("exportVat:") || action == QLatin1String("showHideBill:"))
        return {true, {}};
    if (action == QLatin1String("doTest:"))
        return {false, {}};
    // Both are handed to the window's table, so they need the main window enabled and in front.
    // There updateBalanceOfAccount: meets its own row, and downloadEBills: falls to the last line,
    // the caller's condition.
    if (action == QLatin1String("updateBalanceOfAccount:") || action == QLatin1String("downloadEBills:"))
        return menuValidationWindow(action, tag, state, own);
    if (enabledAnywhere.contains(action))
        return {true, {}};
    // The rows above do not depend on the front window; those below do, quitZolvan: included.
    // Unlike the window's table, this one does not look at windowIsEnabled.
    if (!state.mainWindowIsKey)
        return {false, {}};
    // Print prints the orders of the payments lists, every pane of the archives included (several orders,
    // own accounts, groups or beneficiaries chosen give one list each), the statements tab's entries as a
    // statement, and the e-documents selected in their tab (their PDFs joined).
    if (action == QLatin1String("printOrders:"))
        return {state.binderShown && (state.selectedTab == QLatin1String("currentPayments") ||
                                      state.selectedTab == QLatin1String("donePayments") ||
                                      state.selectedTab == QLatin1String("accountsAbstracts") ||
                                      (state.selectedTab == QLatin1String("eDocuments") &&
                                       state.selectedEDocuments > 0)),
                {}};
    // Asks only for one of the two payments tabs; unlike printOrders:, it does not need
    // binderShown.
    if (action == QLatin1String("printWindow:"))
        return {state.selectedTab == QLatin1String("currentPayments") ||
                    state.selectedTab == QLatin1String("donePayments"),
                {}};
    // Here a missing condition counts as no, the reverse of the other rows: without a callback the
    // command stays disabled.
    if (action == QLatin1String("printScannedBills:"))
        return {own && own(), {}};
    // The title names what the command will do, so a visible toolbar gives the "hide" key. No
    // other row returns a title key; elsewhere it is empty and the caller keeps its title.
    if (action == QLatin1String("showHideToolbar:"))
        return {true, state.toolbarVisible ? QStringLiteral("menuTitleHideToolbar")
                                           : QStringLiteral("menuTitleShowToolbar")};
    // The owner's own precondition (a binder to act on, no other operation running).
    return {!own || own(), {}};
}

} // namespace

// A list of exceptions: a command missing from it is refused while the binder is locked, so a new
// one is locked out until it is added. Being listed only lifts the lock, and the tables still
// decide: saveDatabase: is disabled while another window is in front.
bool isAvailableWhileBinderIsLocked(const QString& action)
{
    // The database, the application and switching to another binder: nothing of the locked binder's
    // payments is read, shown or changed by these. Renaming is not among them: only the protected binder's
    // administrator renames it, and nobody has shown to be that before the unlock.
    static const Names names = menuValidationNames({"newZvnDocument:",
                                                    "defineCurrentDocument:",
                                                    "importBinder:",
                                                    "saveDatabase:",
                                                    "saveDatabaseWithoutPDFs:",
                                                    "restoreDatabase:",
                                                    "showDatabaseInFinder:",
                                                    "revealPaymentsExportDirectoryInFinder:",
                                                    "openPreferencesWindow:",
                                                    "showHideToolbar:",
                                                    "runToolbarCustomizationPalette:",
                                                    "showLog:",
                                                    "showErrors:",
                                                    "showHelp:",
                                                    "showFAQs:",
                                                    "showHandbook:",
                                                    "contactHelpDesk:",
                                                    "lookForUpdates:",
                                                    "showLastInfo:",
                                                    "showLastReadMe:",
                                                    "displayOverlay:",
                                                    "quitZolvan:",
                                                    "updateClearings:",
                                                    "saveDocument:"});
    return names.contains(action);
}

// Judges the commands of the archived payments list from the state alone. It looks neither at the
// binder lock nor at the front window, so a caller that needs those has to go through
// validateMenuItem as well.
bool validateArchivedPaymentsListItem(const QString& action, const State& state)
{
    static const Names always = menuValidationNames(
        {"exportForAccounting:", "newGroupWithAllMyAccountsAsBeneficiaries:", "exportPaymentsToExcel:"});
    static const Names anySelected = menuValidationNames(
        {"addPaymentToBeneficiaries:", "addToBenefeciariesAndBenGroup:", "copy:", "barSelectedPayments:",
         "unBarSelectedPayments:", "allowAccountingExport:", "markSelectedPaymentsWithoutPdf:",
         "rebuildPdfBillForSelectedPayments:", "deletePdfBillIndexesForSelectedPayments:"});
    const int selected = state.selectedPayments;
    // These do not depend on a selection, so they are answered before any count is looked at.
    if (always.contains(action))
        return true;
    // An order is deleted from the orders list of the pane, and only while the user works in that list.
    if (action == QLatin1String("deleteOrder:"))
        return state.archiveType == 2 && state.archivesPaneRowSelected && state.archivesPaneHasFocus;
    if (anySelected.contains(action))
        return selected > 0;
    // The order of one payment is shown, so three selected payments disable it just as none does.
    if (action == QLatin1String("showOrderForPayment:"))
        return selected == 1;
    // Depends on the tab and not on the selection, since it concerns the list as a whole.
    if (action == QLatin1String("displayPaymentsWithoutPdf:"))
        return state.selectedTab == QLatin1String("donePayments");
    // An unknown command is refused here, whereas validateMenuItem enables one that has no row and
    // no condition.
    return false;
}

bool isApplicationCommand(const QString& action)
{
    // The same set that validateMenuItem routes by, so both agree on what belongs to the
    // application.
    return menuValidationApplicationCommands().contains(action);
}

Answer validateContextualMenuItem(const QString& action, int tag, const State& state,
                                  const std::function<bool(const QString&)>& listAnswer,
                                  bool menuBarItemEnabled)
{
    const bool application = isApplicationCommand(action);
    // The lambda takes the place of the caller's condition, so menuBarItemEnabled and the list's
    // answer count only in rows that ask it. copy: has no row and ends up asking the list, and
    // without a listAnswer it is disabled. An application command skips the list but still needs
    // the menu bar's item enabled. Capturing by reference is fine because the condition is run
    // before validateMenuItem returns.
    return validateMenuItem(action, tag, state, [&] {
        return menuBarItemEnabled && (application || (listAnswer && listAnswer(action)));
    });
}

bool validateBeneficiariesManagerItem(int tag, int selectedRows)
{
    // Needs at least two rows: with a single row selected this gives false, while the delete tag
    // below gives true.
    if (tag == 2 || tag == beneficiariesManagerMergeTag)
        return selectedRows > 1;
    if (tag == beneficiariesManagerDeleteTag)
        return selectedRows > 0;
    // Other tags do not depend on the selection and are enabled even with no row selected.
    return true;
}

Answer validateMenuItem(const QString& action, int tag, const State& state,
                        const std::function<bool()>& ownAnswer)
{
    // Comes before both tables, so that even their unconditional rows cannot enable a command the
    // lock forbids. The registry clears binderLocked in its copy of the state for items that are
    // exempt.
    if (state.binderLocked && !isAvailableWhileBinderIsLocked(action))
        return {false, {}};
    // The menu's separate name for the archives becomes the common command. The given tag is
    // replaced by archivesMenuTag, which confines the item to the donePayments tab with payments
    // selected.
    if (action == QLatin1String(raiseInfosSheetInArchives))
        return validateMenuItem(QStringLiteral("raiseInfosSheet:"), archivesMenuTag, state, ownAnswer);
    // The application's table has precedence: for a name in this set, a row added to
    // menuValidationWindow takes effect only if menuValidationApplication passes the command on.
    if (menuValidationApplicationCommands().contains(action))
        return menuValidationApplication(action, tag, state, ownAnswer);
    return menuValidationWindow(action, tag, state, ownAnswer);
}

} // namespace ZVNMenuValidation
