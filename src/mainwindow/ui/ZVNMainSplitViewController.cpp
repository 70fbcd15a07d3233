/*
 * Restores, limits and saves the left pane widths of four splitters. setSplitViews has to come
 * first, since it stores the pointers, sets the limits and installs the event filter, and
 * awakeFromNib skips a splitter it has not been given. The width to save travels in a dynamic
 * property on the pane itself: restore writes it, eventFilter refreshes it while the pane is
 * visible, and paneWidth reads it back for saveSplitterPositions.
 */
#include "mainwindow/ui/ZVNMainSplitViewController.h"

#include "mainwindow/ZVNMainWindowFrames.h"
#include "preferences/ZVNAppsPreferences.h"

#include <QEvent>
#include <QSplitter>

static const char* const mainSplitViewPaneWidthKey = "zvnPaneWidth";

ZVNMainSplitViewController::ZVNMainSplitViewController(QObject* parent) : QObject(parent) {}

void ZVNMainSplitViewController::setSplitViews(QSplitter* currentPayments, QSplitter* archives,
                                               QSplitter* abstracts, QSplitter* eDocuments)
{
    currentPayments_ = currentPayments;
    archives_ = archives;
    abstracts_ = abstracts;
    eDocuments_ = eDocuments;
    for (QSplitter* splitView : {currentPayments, archives, abstracts, eDocuments}) {
        if (!splitView)
            continue;
        // Resizing the window gives and takes width from the list only.
        splitView->setStretchFactor(0, 0);
        splitView->setStretchFactor(1, 1);
        if (QWidget* pane = splitView->widget(0)) {
            pane->setMinimumWidth(ZVNLeftPanes::leftPaneMin);
            pane->setMaximumWidth(ZVNLeftPanes::leftPaneMax);
            pane->installEventFilter(this);
        }
    }
}

bool ZVNMainSplitViewController::eventFilter(QObject* watched, QEvent* event)
{
    // A page that was never shown has no laid-out panes: its width is the one last given or seen.
    if (event->type() == QEvent::Resize) {
        // The cast holds because setSplitViews installs this filter on panes only. A hidden pane's
        // resize is ignored so that it cannot replace the restored width.
        auto* pane = static_cast<QWidget*>(watched);
        if (pane->isVisible() && pane->width() > 0)
            pane->setProperty(mainSplitViewPaneWidthKey, pane->width());
    }
    // The base class answers false, so the pane still handles its own resize.
    return QObject::eventFilter(watched, event);
}

static QWidget* mainSplitViewFirstWidget(const QSplitter* splitView)
{
    return splitView && splitView->count() > 0 ? splitView->widget(0) : nullptr;
}

QWidget* ZVNMainSplitViewController::currentPaymentsDrawer() const
{
    return mainSplitViewFirstWidget(currentPayments_);
}

QWidget* ZVNMainSplitViewController::archivesDrawer() const
{
    return mainSplitViewFirstWidget(archives_);
}

QWidget* ZVNMainSplitViewController::abstractsDrawer() const
{
    return mainSplitViewFirstWidget(abstracts_);
}

QWidget* ZVNMainSplitViewController::eDocumentsDrawer() const
{
    return mainSplitViewFirstWidget(eDocuments_);
}

bool ZVNMainSplitViewController::isViewDrawer(const QWidget* view) const
{
    // The null check matters: a missing drawer is null too, and a null view would otherwise
    // compare equal to it.
    return view && (view == currentPaymentsDrawer() || view == archivesDrawer() ||
                    view == abstractsDrawer() || view == eDocumentsDrawer());
}

void ZVNMainSplitViewController::restore(QSplitter* splitView, double stored)
{
    if (!splitView || splitView->count() < 2)
        return;
    const int width = ZVNLeftPanes::restoredWidth(stored);
    // Before layout the splitter may be narrower than its pane, so the list gets at least 1000:
    // with a width of 250 in a splitter 100 wide, total is 1250 and the sizes are 250 and 1000.
    const int total = std::max(splitView->width(), width + 1000);
    splitView->setSizes({width, total - width});
    splitView->widget(0)->setProperty(mainSplitViewPaneWidthKey, width);
}

void ZVNMainSplitViewController::awakeFromNib(const ZVNAppsPreferences& preferences)
{
    restore(currentPayments_, preferences.currentPaymentsSplitterPosition());
    restore(archives_, preferences.archivesSplitterPosition());
    restore(eDocuments_, preferences.eDocumentsSplitterPosition());
    restore(abstracts_, preferences.abstractsSplitterPosition());
}

int ZVNMainSplitViewController::paneWidth(const QSplitter* splitView)
{
    if (!splitView || splitView->count() == 0)
        return 0;
    const QVariant known = splitView->widget(0)->property(mainSplitViewPaneWidthKey);
    // The remembered width wins over the actual one: with 240 in the property and a pane laid out
    // at 100, 240 is saved.
    return known.isValid() ? known.toInt() : splitView->widget(0)->width();
}

void ZVNMainSplitViewController::saveSplitterPositions(ZVNAppsPreferences& preferences) const
{
    preferences.setCurrentPaymentsSplitterPosition(paneWidth(currentPayments_));
    preferences.setArchivesSplitterPosition(paneWidth(archives_));
    preferences.setAbstractsSplitterPosition(paneWidth(abstracts_));
    preferences.setEDocumentsSplitterPosition(paneWidth(eDocuments_));
}
