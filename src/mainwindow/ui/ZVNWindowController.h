// The controller of the application's single main window, kept for the life of the process and given each
// binder that is opened (setDocument). It builds the window: the toolbar, the drawn tab selector, the
// pages of the five tabs (each data tab a left pane and its list in a split view), restores the window's
// frame and the dividers, observes the window's notifications and hands them on as signals, answers the
// tab controller's questions (the lock, the table shown) and stores the layouts once when the window
// closes. Its interface state (ZVNInterfacePersistence) restores each binder's own choices when the binder
// is shown and remembers them when it closes. What the application controller decides (may it quit now, is
// the database being restored, was the protected binder unlocked) comes through ApplicationHooks.
//
// Made by createMainWindow, which returns the window that owns it; main thread only.
#pragma once

#include "mainwindow/ZVNTabViewController5.h"

#include <QIcon>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <functional>
#include <memory>

class QAbstractItemView;
class QAction;
class QStackedWidget;
class QToolBar;
class ZVNAppsPreferences;
class ZVNDocument;
class ZVNExportCommand;
class ZVNSplitViewController;
class ZVNInterfaceControls;
class ZVNInterfacePersistence;
class ZVNMatchAccountsSheetController;
class ZVNMainSplitViewController;
class ZVNSegmentedControlView;
class ZVNSlipContainer;
class ZVNSlipContainerView;
class ZVNWindow;

class ZVNWindowController : public QObject, public ZVNTabViewHost
{
    Q_OBJECT

public:
    // The main window with its controller, frames restored (or first set by the screen's size), not yet
    // shown. The preferences must outlive the window.
    static std::unique_ptr<ZVNWindow> createMainWindow(ZVNAppsPreferences& preferences);
    // The same over the application's shared preferences.
    static std::unique_ptr<ZVNWindow> createMainWindow();
    ZVNWindowController(ZVNWindow& window, ZVNAppsPreferences& preferences);
    ~ZVNWindowController() override;

    ZVNWindow& window() const { return window_; }
    ZVNAppsPreferences& preferences() const { return preferences_; }

    // The binder the window shows (not owned; null for none). A locked protected binder shows the empty
    // tab only; any other shows its current payments.
    void setDocument(ZVNDocument* document);
    ZVNDocument* document() const { return documentGuard_ ? document_ : nullptr; }
    // The binder closes: its choices (account, period, marks filter, due-date range, tab) are remembered,
    // in its own preferences and in the application's. Only for the binder shown: a binder closed after
    // another one took the window has nothing of the window to remember.
    void rememberSettingsForDocument(const ZVNDocument& document);
    static QString windowTitleForDocumentDisplayName(const QString& displayName);

    struct ApplicationHooks
    {
        std::function<bool()> applicationShouldTerminate; // may the application quit now? (default yes)
        std::function<void()> terminate;                  // quit (default: the application's quit)
        std::function<bool()> databaseIsBeingRestored;    // (default no)
        std::function<bool()> isAnyUpdateSheetVisible;    // (default no)
        std::function<bool()> recoveredFromCrash;         // (default no)
    };
    void setApplicationHooks(ApplicationHooks hooks);
    // Set by the password sheet once the protected binder is unlocked; cleared with each new binder.
    void setProtectedCurrentDocumentWasUnlocked(bool unlocked);
    // A protected binder not unlocked yet: nothing that reads or changes its payments may run.
    bool isBinderLocked() const;

    // Parts of the window.
    ZVNTabViewController5& tabsController() const { return *tabsController_; }
    ZVNMainSplitViewController& mainSplitViewController() const { return *mainSplitViewController_; }
    ZVNSegmentedControlView& segmentedControl() const { return *segmentedControl_; }
    QToolBar& toolbar() const { return *toolbar_; }
    QStackedWidget& tabView() const { return *tabView_; }
    QWidget* currentPaymentsVC() const { return currentPaymentsVC_; }
    QWidget* donePaymentsVC() const { return donePaymentsVC_; }
    QWidget* myAccsAbstractsVC() const { return myAccsAbstractsVC_; }
    QWidget* eDocumentsVC() const { return eDocumentsVC_; }
    // The slip boxes under the payments lists and the container that fills them.
    ZVNSlipContainerView& slipContainerView() const { return *slipContainerView_; }
    // The page of a tab (the five identifiers), null for any other.
    QWidget* pageForIdentifier(const QString& identifier) const;
    // The list of a data tab; any other identifier is reported and gives null.
    QWidget* viewControllerForIdentifier(const QString& identifier) const;
    QWidget* currentViewController() { return viewControllerForIdentifier(selectedTabIdentifier()); }
    // The table of the tab shown, null when it has none.
    QAbstractItemView* currentTableViewWidget() const;
    // Ctrl+1 to Ctrl+4: the actions that show the tabs (for the application's View menu).
    QList<QAction*> tabActions() const { return tabActions_; }
    // The Export command (its key chord; the toolbar's Export item runs it) and the chain it runs.
    QAction* exportPaymentsAction() const { return exportPaymentsAction_; }
    ZVNExportCommand& exportCommand() const { return *exportCommand_; }
    // What the window shows beside the payments: tab, account, period, filters.
    ZVNInterfacePersistence& interfacePersistence() const { return *interfacePersistence_; }

    // Tab operations, forwarded to the tab controller.
    void hideIndexingAbstracts() { tabsController_->setIsIndexingAbstracts(false); }
    void displayIndexingAbstracts() { tabsController_->setIsIndexingAbstracts(true); }
    void selectEmptyTab() { tabsController_->selectEmptyTab(); }
    void selectCurrentPayments() { tabsController_->selectCurrentPayments(); }
    // The tab last used, shown again once the binder is unlocked; nothing while it is locked.
    bool selectTabLastUsed();
    bool selectTabLastUsedAfterDismissingProtection() { return selectTabLastUsed(); }
    QString selectedTabIdentifier() { return tabsController_->selectedTabIdentifier(); }
    bool isArchivesPaymentsViewSelected() { return tabsController_->isArchivesPaymentsViewSelected(); }
    bool isEDocumentsViewSelected() { return tabsController_->isEDocumentsViewSelected(); }
    bool isCurrentPaymentsViewSelected() { return tabsController_->isCurrentPaymentsViewSelected(); }
    bool isCurrentPaymentsViewOrArchivesViewSelected()
    {
        return tabsController_->isCurrentPaymentsViewOrArchivesViewSelected();
    }

    // Whole-window operations.
    void resetAllOnOpeningDocument();
    void saveDocumentFastRemovingPreviousBackup();
    // The full refresh after a binder was read, saved or imported into.
    void updateUI();
    void updateTableViews() { emit tableViewsShouldBeUpdated(); }
    void saveTableColumnsPreferences() { emit tableColumnsPreferencesShouldBeSaved(); }
    void clearDatasource() { emit dataSourcesShouldBeCleared(); }
    void deselectAllInPaymentsTableView();
    void toggleBillsWindow() { emit billsWindowToggleRequested(); }
    void displayPaymentsExportUndone();

    // Frames: the stored one, else the first one by the screen's size (stored only while none is).
    bool restoreWindowFrame();
    void setInitialFrames();

    // Closing. windowShouldClose may refuse; the layouts are stored once however often both run.
    bool windowShouldClose();
    void windowWillClose(bool wasVisible);
    void storeToolbarAndTableViewPreferencesOnce();
    bool preferencesWereStored() const { return preferencesStored_; }

    // State.
    bool isAwakingFromNib() const { return isAwakingFromNib_; }
    void setIsAwakingFromNib(bool value) { isAwakingFromNib_ = value; }
    bool zvnWindowIsEnabled() const { return zvnWindowIsEnabled_; }
    void setZvnWindowIsEnabled(bool value)
    {
        if (value == zvnWindowIsEnabled_)
            return;
        zvnWindowIsEnabled_ = value;
        emit zvnWindowIsEnabledChanged(value);
    }
    bool overridesWantsUpload() const { return overridesWantsUpload_; }
    void setOverridesWantsUpload(bool value) { overridesWantsUpload_ = value; }
    // The payments tables' shared sort: {"identifier", "isDescendingSort"}.
    QVariantMap sortDescriptor() const { return sortDescriptor_; }
    void setSortDescriptor(const QVariantMap& descriptor) { sortDescriptor_ = descriptor; }
    bool isDescendingSort() const;
    void setIsDescendingSort(bool descending);
    // "serial" (and stored so) while none is set.
    QString sortedColumnIdentifier();
    void setSortedColumnIdentifier(const QString& identifier);
    // The filters kept in the preferences, within their ranges (the default for a value outside). The
    // due-date range is the interface state's, which writes every change to the preferences.
    int currentPaymentsShownInDateRange() const;
    void setCurrentPaymentsShownInDateRange(int range);
    int archiveType() const;
    // The e-documents not yet looked at (the selector's badge) until the e-documents list answers.
    void setUnseenEDocumentsCount(int count);

    // --- Matching own accounts with the accounts a bank names its own way ---
    // After a connection (the balances sheet or the export sheet ended): `infos` are the accounts the
    // connection gathered ({"notMatchedMyAccount": own account name, IBAN or number; "accountsOnServer":
    // the bank's identifiers}). Automatic: only own accounts without a bank-connection account, offered every
    // identifier their bank reported; otherwise every item as it is. Opens the matching sheet when any
    // account is left to match, else nothing. The delegate is not used. Nothing while the binder is locked.
    void matchAccountForBankInterfaceWithModalDelegateInfosMatchAutomatically(QObject* modalDelegate,
                                                                              const QList<QVariantMap>& infos,
                                                                              bool matchAutomatically);
    // Opens the kept matching sheet on the window with these rows. On OK the binder's own accounts take the
    // choices (an identifier, or inactive), the registry of own accounts learns them, the binder is saved
    // and "ZVNAccountsBalancesShouldBeUpdatedNotification" is posted; Cancel changes nothing.
    void raiseMatchAccountsSheetWithInfo(const QList<QVariantMap>& rows);
    // The user asked to match one own account again ({"notMatchedMyAccount": its name or any of its
    // numbers}): it is offered every identifier known for its bank; with Alt held also those of the bank's
    // statement files, and it is asked even when it has a bank-connection account.
    void forceRaiseMatchAccountsSheet(const QVariantMap& userInfo);
    // --- Balances ---
    // The left pane of the current payments with its balances list.
    ZVNSplitViewController* balancesSplitViewController() const { return balancesSplitViewController_; }
    // Fetches one own account's balance from its bank. The fetch itself is the bank connection's: the
    // window hands the account to the balance fetcher installed with setBalanceFetcher, which the
    // application sets to its connection sheet; without one, nothing happens.
    void updateBalanceOfAccount(const QString& accountName);
    void setBalanceFetcher(std::function<void(ZVNWindowController&, const QString& accountName)> fetcher);
    bool hasBalanceFetcher() const { return bool(balanceFetcher_); }
    // The balances list rebuilds from the binder.
    void refreshAccountsBalances();

    // When some own accounts are incomplete, an alert on the window names them (a payment file from them
    // would be refused). Answers whether it was shown.
    bool checkMyAccountsAreComplete();
    // The same check after a binder was opened, made once the window shows that binder to the user:
    // visible and, for a protected binder, unlocked (the account names are not for whoever stands at the
    // screen before the password).
    void checkMyAccountsAreCompleteWhenShown();

    // The matching sheet, made at its first use and kept; null before.
    ZVNMatchAccountsSheetController* matchAccountsSheetController() const;

    // The window's images by resource name ("IconBB", "IconPrint", ...); a null icon for a missing one.
    QIcon iconNamed(const QString& resourceName) const { return icons_.value(resourceName); }
    static QStringList iconResourceNames();
    // One image of the window: ours for a slip type, else the desktop theme's icon with the bundled copy
    // (drawn for a light or a dark palette) where the theme has none; null for an unknown name.
    static QIcon iconForResourceName(const QString& resourceName, bool darkPalette);

    // ZVNTabViewHost
    bool isCurrentDocumentProtected() const override;
    bool protectedCurrentDocumentWasUnlocked() const override { return protectedDocumentWasUnlocked_; }
    QString interfaceSelectedTab() const override;
    void deselectAllPaymentsTables() override;
    void updateCurrentPaymentsTable() override { emit currentPaymentsTableShouldBeUpdated(); }
    void switchedToTab(const QString& identifier) override;
    void saveToolbarForIdentifier(const QString& identifier) override
    {
        emit toolbarShouldBeSaved(identifier);
    }
    void handleToolbarOnTabViewSelection(const QString& identifier, const QString& previous) override
    {
        emit toolbarShouldFollowTab(identifier, previous);
    }
    void statementsDisplayData() override { emit statementsShouldDisplayData(); }
    void displayOverlay() override { emit overlayShouldBeDisplayed(); }
    void displaySettings() override { emit interfaceSettingsShouldBeDisplayed(); }
    const void* currentTableView() const override { return currentTableViewWidget(); }
    int unseenEDocumentsCount() const override { return unseenEDocumentsCount_; }
    void flagAllEDocumentsAsSeen() override;

signals:
    void documentChanged(ZVNDocument* document);
    // The binder shown was locked or unlocked (also with each new binder).
    void binderLockChanged(bool locked);
    void tableViewsShouldBeUpdated();
    void currentPaymentsTableShouldBeUpdated();
    void dataSourcesShouldBeCleared();
    void tableColumnsPreferencesShouldBeSaved();
    void toolbarPreferencesShouldBeStored();
    // The window closes or the application quits: an open preferences window stores what it shows, as
    // its OK does, before the preferences are written.
    void openPreferencesShouldBeStored();
    void allCurrentPaymentsShouldBeDisplayed();
    void allEDocumentsShouldBeFlaggedAsSeen();
    // The steps of a tab switch that the toolbar, the statements view, the help overlays and the
    // interface state take.
    void toolbarShouldBeSaved(const QString& tabIdentifier);
    void toolbarShouldFollowTab(const QString& tabIdentifier, const QString& previousTabIdentifier);
    void statementsShouldDisplayData();
    void overlayShouldBeDisplayed();
    void interfaceSettingsShouldBeDisplayed();
    // Key chords of the window.
    void findRequested();
    void billsWindowToggleRequested();
    void manualOpticalReadingRequested();
    // Notifications the window observes, handed on to what handles them.
    // A correction or clearing sheet of a slip form took the window's commands away or gave them back.
    void zvnWindowIsEnabledChanged(bool enabled);
    // The palette turned from light to dark or back: the images were loaded again for it.
    void iconsChanged();
    void billsPdfShouldBeDeleted(const QVariantMap& userInfo);
    void billsPdfShouldBeAdded(const QVariantMap& userInfo);
    void billsPdfShouldBeAppended(const QVariantMap& userInfo);
    void paymentShouldBeAddedToBeneficiariesIfNeeded(const QVariantMap& userInfo);
    void matchAccountsSheetShouldBeRaised(const QVariantMap& userInfo);
    void myAccountsWindowShouldBeOpened(const QVariantMap& userInfo);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    void runPendingCompletenessCheck();
    void connectInterfacePersistence();
    void connectEDocuments(ZVNInterfacePersistence& persistence);
    QWidget* buildDataPage(const QString& identifier, QWidget* leftPane, QWidget* list);
    void buildActions();
    void observeNotifications();
    void loadIcons();
    void showPage(const QString& identifier);

    ZVNWindow& window_;
    ZVNAppsPreferences& preferences_;
    ZVNDocument* document_ = nullptr;
    QPointer<QObject> documentGuard_; // the document is a QObject: gone, it is no longer shown
    ApplicationHooks hooks_;
    ZVNInterfacePersistence* interfacePersistence_ = nullptr;
    std::unique_ptr<ZVNInterfaceControls> interfaceControls_;
    ZVNTabViewController5* tabsController_ = nullptr;
    ZVNMainSplitViewController* mainSplitViewController_ = nullptr;
    ZVNSegmentedControlView* segmentedControl_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QStackedWidget* tabView_ = nullptr;
    QMap<QString, QWidget*> pages_;
    QWidget* currentPaymentsVC_ = nullptr;
    QWidget* donePaymentsVC_ = nullptr;
    QWidget* myAccsAbstractsVC_ = nullptr;
    QWidget* eDocumentsVC_ = nullptr;
    ZVNSlipContainerView* slipContainerView_ = nullptr;
    QList<QAction*> tabActions_;
    QAction* exportPaymentsAction_ = nullptr;
    ZVNExportCommand* exportCommand_ = nullptr;
    ZVNSplitViewController* balancesSplitViewController_ = nullptr;
    std::function<void(ZVNWindowController&, const QString&)> balanceFetcher_;
    bool completenessCheckPending_ = false;
    QPointer<ZVNMatchAccountsSheetController> zvnMatchAccountsSheetController_;
    QMap<QString, QIcon> icons_;
    bool iconsForDarkPalette_ = false;
    QVariantMap sortDescriptor_;
    int unseenEDocumentsCount_ = 0;
    bool protectedDocumentWasUnlocked_ = false;
    bool isAwakingFromNib_ = false;
    bool zvnWindowIsEnabled_ = true;
    bool overridesWantsUpload_ = false;
    bool preferencesStored_ = false;
};
