/*
 * Switches tabs in two layers: selectTabViewItem changes the page and tells the host, while
 * runSwitch adds the toolbar, the table selections, the balances notification and the selector. A
 * click passes through both, page first. tabViewIdentifier_ names the page shown and
 * fromTabIdentifier_ the tab an ordinary switch starts from; the selector keeps a tag of its own,
 * which can differ from both while a switch is under way. The lock is tested before the page
 * changes, and only "empty" passes it while the binder is locked.
 */
#include "mainwindow/ZVNTabViewController5.h"

#include "foundation/ZVNErrorsReporting.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"

#include <QPointer>

ZVNTabViewController5::ZVNTabViewController5(ZVNTabViewHost& host, QObject* parent)
    : QObject(parent), host_(host), tabViewIdentifier_(currentPaymentsIdentifier())
{
    NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("ZVNAccountBalancesShouldBeParsedNotification"), nullptr, this,
        [this](const Notification&) { setIsIndexingAbstracts(false); });
}

ZVNTabViewController5::~ZVNTabViewController5()
{
    // The observer's lambda captures this, so it has to be removed before the object is gone.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void ZVNTabViewController5::setSegmentedControl(ZVNTabSelector* selector)
{
    // Null brings back the built-in state, so selector_ is dereferenced elsewhere without a test.
    // The old selector's segment and hidden state are not carried over.
    selector_ = selector ? selector : &ownSelector_;
}

void ZVNTabViewController5::awakeFromNib()
{
    const QString selected = selectedTabIdentifier();
    if (!selected.isNull())
        fromTabIdentifier_ = selected;
}

int ZVNTabViewController5::tagForIdentifier(const QString& identifier)
{
    if (identifier == emptyIdentifier())
        return emptyTag;
    if (identifier == currentPaymentsIdentifier())
        return currentPaymentsTag;
    if (identifier == donePaymentsIdentifier())
        return donePaymentsTag;
    if (identifier == accountsAbstractsIdentifier())
        return accountsAbstractsTag;
    if (identifier == eDocumentsIdentifier())
        return eDocumentsTag;
    return noTag;
}

QString ZVNTabViewController5::validatedTabIdentifier(const QString& stored)
{
    // Above noTag means 1 to 4, which rules out both "empty" (-1) and unknown or null names (0).
    return tagForIdentifier(stored) > noTag ? stored : currentPaymentsIdentifier();
}

static QString tabViewControllerIdentifierOfKnownTag(int tag)
{
    switch (tag) {
    case ZVNTabViewController5::emptyTag:
        return ZVNTabViewController5::emptyIdentifier();
    case ZVNTabViewController5::currentPaymentsTag:
        return ZVNTabViewController5::currentPaymentsIdentifier();
    case ZVNTabViewController5::donePaymentsTag:
        return ZVNTabViewController5::donePaymentsIdentifier();
    case ZVNTabViewController5::accountsAbstractsTag:
        return ZVNTabViewController5::accountsAbstractsIdentifier();
    case ZVNTabViewController5::eDocumentsTag:
        return ZVNTabViewController5::eDocumentsIdentifier();
    default:
        return QString();
    }
}

QString ZVNTabViewController5::identifierForTag(int tag)
{
    const QString known = tabViewControllerIdentifierOfKnownTag(tag);
    if (!known.isNull())
        return known;
    // With tag 0 and nothing remembered, the null identifier gives 0 again: the error is reported,
    // corrected becomes 1, the selector takes segment 1 and "currentPayments" is returned, so the
    // next call finds a known tag. A remembered "empty" gives -1, which returns "empty" and leaves
    // the selector untouched.
    int corrected = tagForIdentifier(host_.interfaceSelectedTab());
    if (corrected == noTag) {
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            QStringLiteral(
                "The tag == 0, even after correction (the selection has been set to currentPayments)"),
            "-[ZVNTabViewController5 identifierForTag:]");
        corrected = currentPaymentsTag;
    }
    // The selector never shows the empty tab's tag: it is hidden instead.
    if (corrected > noTag)
        selector_->selectTag(corrected);
    return tabViewControllerIdentifierOfKnownTag(corrected);
}

QString ZVNTabViewController5::selectedTabIdentifier()
{
    // A hidden selector stands for the empty tab, whatever segment it keeps selected.
    if (selector_->isInvisible() && tabViewIdentifier_ == emptyIdentifier())
        return emptyIdentifier();
    return identifierForTag(selector_->selectedTag());
}

void ZVNTabViewController5::selectSegmentForIdentifier(const QString& identifier)
{
    if (identifier == emptyIdentifier()) {
        selector_->setInvisible(true);
        return;
    }
    const int tag = tagForIdentifier(identifier);
    selector_->setInvisible(false);
    // An unknown identifier falls back to segment 1. The comparison spares a redraw when the
    // segment is already selected.
    if (selector_->selectedTag() != (tag > noTag ? tag : currentPaymentsTag))
        selector_->selectTag(tag > noTag ? tag : currentPaymentsTag);
}

bool ZVNTabViewController5::isBinderLocked() const
{
    return host_.isCurrentDocumentProtected() && !host_.protectedCurrentDocumentWasUnlocked();
}

// More than a question: it also saves the toolbar of the page shown, so it has to run while
// tabViewIdentifier_ still names the tab being left.
bool ZVNTabViewController5::shouldSelectTabViewItem(const QString& identifier)
{
    if (!tabViewIdentifier_.isNull())
        host_.saveToolbarForIdentifier(tabViewIdentifier_);
    return !isBinderLocked() || identifier == emptyIdentifier();
}

bool ZVNTabViewController5::selectTabViewItem(const QString& identifier, bool evenWhenShown)
{
    if (tagForIdentifier(identifier) == noTag)
        return false;
    if (identifier == tabViewIdentifier_ && !evenWhenShown)
        return !isBinderLocked() || identifier == emptyIdentifier();
    if (!shouldSelectTabViewItem(identifier))
        return false;
    // Stored before the signal and the host call, so whatever they run reads the new tab from
    // tabViewSelectedIdentifier().
    tabViewIdentifier_ = identifier;
    emit tabViewItemSelected(identifier);
    host_.switchedToTab(identifier);
    if (identifier == accountsAbstractsIdentifier())
        host_.statementsDisplayData();
    return true;
}

bool ZVNTabViewController5::selectTabWithIdentifier(const QString& identifier)
{
    if (!selectTabViewItem(identifier, false)) {
        // The selector may already show the refused segment (a click): it goes back to the tab shown.
        selectSegmentForIdentifier(tabViewIdentifier_);
        return false;
    }
    // The page has already changed here. Going from current payments to statements, the call above
    // emits tabViewItemSelected; runSwitch then calls selectTabViewItem again, which returns at
    // once because that page is shown, and goes on to the toolbar and the selector.
    return switchToViewWithIdentifier(identifier);
}

bool ZVNTabViewController5::runSwitch(const QString& identifier, const QString& previous, bool afterLock)
{
    if (tagForIdentifier(identifier) == noTag || (isBinderLocked() && identifier != emptyIdentifier()))
        return false;
    // When the tab equals the previous one, only the page selection and the table update are
    // skipped; the toolbar, deselection and notification steps still run.
    if (afterLock || identifier != previous) {
        if (!selectTabViewItem(identifier, afterLock))
            return false;
        if (identifier == currentPaymentsIdentifier())
            host_.updateCurrentPaymentsTable();
    }
    selector_->setInvisible(identifier == emptyIdentifier());
    host_.handleToolbarOnTabViewSelection(identifier, previous);
    host_.deselectAllPaymentsTables();
    selectSegmentForIdentifier(identifier);
    auto& center = NotificationCenter::defaultCenter();
    center.post(QStringLiteral("ZVNAccountsBalancesShouldBeUpdatedNotification"), host_.currentTableView());
    if (afterLock)
        return true;
    host_.displayOverlay();
    // Updated between the two host calls: during displayOverlay fromTabIdentifier() still gives
    // the old value, during displaySettings the new one.
    fromTabIdentifier_ = identifier;
    host_.displaySettings();
    return true;
}

bool ZVNTabViewController5::switchToViewWithIdentifier(const QString& identifier)
{
    return runSwitch(identifier, fromTabIdentifier_, false);
}

bool ZVNTabViewController5::switchToViewWithIdentifierAfterLock(const QString& identifier)
{
    // The previous tab is read from the selector, before the switch moves it: a hidden selector
    // over the empty page gives "empty", whatever segment it keeps.
    return runSwitch(identifier, selectedTabIdentifier(), true);
}

bool ZVNTabViewController5::selectTabLastUsed(const QString& remembered)
{
    if (isBinderLocked())
        return false;
    return switchToViewWithIdentifierAfterLock(validatedTabIdentifier(remembered));
}

void ZVNTabViewController5::selectEmptyTab()
{
    selector_->setInvisible(true);
    switchToViewWithIdentifier(emptyIdentifier());
}

bool ZVNTabViewController5::selectShowingSelector(const QString& identifier)
{
    if (!switchToViewWithIdentifier(identifier))
        return false;
    selectSegmentForIdentifier(identifier);
    return true;
}

bool ZVNTabViewController5::selectTag(int tag)
{
    // The range leaves out "empty" and noTag, so a bad tag is refused without the correction
    // identifierForTag would make in the selector.
    if (tag < currentPaymentsTag || tag > eDocumentsTag || !acceptsSelectorClicks())
        return false;
    return selectTabWithIdentifier(tabViewControllerIdentifierOfKnownTag(tag));
}

// Does not ask acceptsSelectorClicks itself: on a locked binder selectTabWithIdentifier refuses
// and puts the segment back. A tag outside 1 to 4 restores the segment here, since the selector
// may already show the clicked one.
void ZVNTabViewController5::clickedButton(int tag)
{
    if (tag < currentPaymentsTag || tag > eDocumentsTag) {
        selectSegmentForIdentifier(tabViewIdentifier_);
        return;
    }
    selectTabWithIdentifier(tabViewControllerIdentifierOfKnownTag(tag));
}

void ZVNTabViewController5::setIsIndexingAbstracts(bool indexing)
{
    indexingAbstracts_ = indexing;
    if (MainThread::isMainThread()) {
        selector_->refresh();
        return;
    }
    // The redraw is posted to the main thread and skipped if the controller is gone by then.
    // selector_ is read when the call runs, so a selector set meanwhile is the one redrawn.
    QPointer<ZVNTabViewController5> self(this);
    MainThread::post([self] {
        if (self)
            self->selector_->refresh();
    });
}
