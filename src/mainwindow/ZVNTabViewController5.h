// The tabs of the main window: current payments, archived payments, statements, e-documents, and the empty
// tab that is all a locked protected binder shows. The controller maps the selector's tags to the tabs'
// identifiers, decides whether a switch may happen (never to a data tab while the binder is locked), and
// runs the steps of a switch through its host: the page shown, the toolbar, the table selections, the
// notifications, the interface state. A refused switch stops before any of that, so the selector, the
// toolbar, the shown tab and everything that reads them stay as they were.
//
// Owned by the window controller, which is also its host; main thread (the indexing flag may be set from
// any thread).
#pragma once

#include "mainwindow/ZVNTabSelector.h"

#include <QObject>
#include <QString>
#include <atomic>

// What a tab switch does around the tab controller. Every hook has a neutral default.
class ZVNTabViewHost
{
public:
    virtual ~ZVNTabViewHost() = default;

    // The lock: a protected binder stays locked until its password was given.
    virtual bool isCurrentDocumentProtected() const { return false; }
    virtual bool protectedCurrentDocumentWasUnlocked() const { return false; }
    // The tab the interface state remembers for the binder (used when a tag names no tab).
    virtual QString interfaceSelectedTab() const { return QString(); }

    virtual void saveToolbarForIdentifier(const QString& identifier) { Q_UNUSED(identifier); }
    virtual void handleToolbarOnTabViewSelection(const QString& identifier, const QString& previous)
    {
        Q_UNUSED(identifier);
        Q_UNUSED(previous);
    }
    virtual void deselectAllPaymentsTables() {}
    virtual void updateCurrentPaymentsTable() {}
    // The interface state follows the tab shown.
    virtual void switchedToTab(const QString& identifier) { Q_UNUSED(identifier); }
    // The statements tab was selected: its list shows the entries for the interface state again.
    virtual void statementsDisplayData() {}
    // The table the selection notifications name (null when the tab has none).
    virtual const void* currentTableView() const { return nullptr; }
    virtual void displayOverlay() {}
    virtual void displaySettings() {}
    virtual int unseenEDocumentsCount() const { return 0; }
    virtual void flagAllEDocumentsAsSeen() {}
};

class ZVNTabViewController5 : public QObject, public ZVNSegmentedControlDelegate
{
    Q_OBJECT

public:
    static constexpr int emptyTag = -1;
    static constexpr int noTag = 0;
    static constexpr int currentPaymentsTag = 1;
    static constexpr int donePaymentsTag = 2;
    static constexpr int accountsAbstractsTag = 3;
    static constexpr int eDocumentsTag = 4;
    static QString emptyIdentifier() { return QStringLiteral("empty"); }
    static QString currentPaymentsIdentifier() { return QStringLiteral("currentPayments"); }
    static QString donePaymentsIdentifier() { return QStringLiteral("donePayments"); }
    static QString accountsAbstractsIdentifier() { return QStringLiteral("accountsAbstracts"); }
    static QString eDocumentsIdentifier() { return QStringLiteral("eDocuments"); }

    // Observes the indexing and current-payments notifications. The host must outlive the controller.
    explicit ZVNTabViewController5(ZVNTabViewHost& host, QObject* parent = nullptr);
    ~ZVNTabViewController5() override;

    // The drawn selector (not owned); until one is set, a plain state stands in.
    void setSegmentedControl(ZVNTabSelector* selector);
    ZVNTabSelector& segmentedControl() const { return *selector_; }
    // Once the window is built: the selector's tab becomes the tab switched from.
    void awakeFromNib();

    // 1 to 4 for the data tabs, -1 for "empty", 0 for anything else.
    static int tagForIdentifier(const QString& identifier);
    // The identifier of a tag; a tag naming no tab takes the interface state's tab (else "currentPayments",
    // reported) and selects it in the selector.
    QString identifierForTag(int tag);
    // A remembered tab as a data tab: anything else (empty, unknown, absent) is "currentPayments".
    static QString validatedTabIdentifier(const QString& stored);

    // The selector's tab.
    QString selectedTabIdentifier();
    // The page shown (the tab view's selected item).
    QString tabViewSelectedIdentifier() const { return tabViewIdentifier_; }
    void selectSegmentForIdentifier(const QString& identifier);

    // Whether the page of `identifier` may be shown now: "empty" always, the others unless locked.
    bool shouldSelectTabViewItem(const QString& identifier);
    bool isBinderLocked() const;

    // Each returns whether the switch happened; a refused one changes nothing.
    bool selectTabWithIdentifier(const QString& identifier);
    bool switchToViewWithIdentifier(const QString& identifier);
    // Showing a tab again after the binder was unlocked: the page is selected even when it is the one
    // switched from, and overlay, tab memory and interface settings are left alone.
    bool switchToViewWithIdentifierAfterLock(const QString& identifier);
    // The tab last used, once the binder is unlocked ("currentPayments" for "empty" or an unknown tab);
    // nothing while it is locked.
    bool selectTabLastUsed(const QString& remembered);

    void selectEmptyTab();
    bool selectCurrentPayments() { return selectShowingSelector(currentPaymentsIdentifier()); }
    bool selectDonePayments() { return selectShowingSelector(donePaymentsIdentifier()); }
    bool selectAbstracts() { return selectShowingSelector(accountsAbstractsIdentifier()); }
    bool selectEDocuments() { return selectShowingSelector(eDocumentsIdentifier()); }
    bool selectTag(int tag);

    bool isCurrentPaymentsViewSelected() { return selectedTabIdentifier() == currentPaymentsIdentifier(); }
    bool isArchivesPaymentsViewSelected() { return selectedTabIdentifier() == donePaymentsIdentifier(); }
    bool isEDocumentsViewSelected() { return selectedTabIdentifier() == eDocumentsIdentifier(); }
    bool isEmptyTabSelected() { return selectedTabIdentifier() == emptyIdentifier(); }
    bool isCurrentPaymentsViewOrArchivesViewSelected()
    {
        return isCurrentPaymentsViewSelected() || isArchivesPaymentsViewSelected();
    }

    // Statements being indexed: the selector turns its spinner. Any thread.
    bool isIndexingAbstracts() const override { return indexingAbstracts_; }
    void setIsIndexingAbstracts(bool indexing);

    QString fromTabIdentifier() const { return fromTabIdentifier_; }
    void setFromTabIdentifier(const QString& identifier) { fromTabIdentifier_ = identifier; }

    // The selector's delegate.
    bool acceptsSelectorClicks() const override { return !isBinderLocked(); }
    void clickedButton(int tag) override;
    int unseenEDocumentsCount() const override { return host_.unseenEDocumentsCount(); }
    void flagAllEDocumentsAsSeen() override { host_.flagAllEDocumentsAsSeen(); }

signals:
    // The page of the tab to show.
    void tabViewItemSelected(const QString& identifier);

private:
    bool selectTabViewItem(const QString& identifier, bool evenWhenShown);
    bool selectShowingSelector(const QString& identifier);
    bool runSwitch(const QString& identifier, const QString& previous, bool afterLock);

    ZVNTabViewHost& host_;
    ZVNTabSelectorState ownSelector_;
    ZVNTabSelector* selector_ = &ownSelector_;
    QString tabViewIdentifier_;
    QString fromTabIdentifier_;
    std::atomic<bool> indexingAbstracts_{false};
};
