// The slip boxes of the main window: under the current and the archived payments list each, a box that
// shows the form of the list's selection (ZVNSlipContainer decides which). Made by the window controller
// while it builds the window: wrapList() puts a list and its box in a vertical splitter; the lists'
// selection changes, reloads and tab switches show the form again. A click or key in a list does not move
// its selection while the form shown refuses its field or a sheet of the window is up.
//
// It is the container's environment: the window's enabling, alerts, titles, the last date used and the
// replacement of a payment by one of another kind (one undo step, the new payment selected in its place).
//
// The lists' data sources: a payments list model that answers ZVNSlipDataSource is used as it is; until it
// does, a reader that reads fields by name and refuses every write stands in (a form then shows the
// payment and writes nothing).
#pragma once

#include "mainwindow/ZVNSlipContainer.h"

#include <QObject>
#include <QString>
#include <memory>

class PaymentsTableView;
class QWidget;
class ZVNSlipBoxWidget;
class ZVNSlipDataSource;
class ZVNSlipFormServices;
class ZVNSlipListSelection;
class ZVNWindowController;

class ZVNSlipContainerView : public QObject, private ZVNSlipContainer::Environment
{
    Q_OBJECT

public:
    explicit ZVNSlipContainerView(ZVNWindowController& controller);
    ~ZVNSlipContainerView() override;

    ZVNSlipContainer& container() const { return *container_; }
    ZVNSlipBoxWidget* box(ZVNSlipContainer::List list) const;

    // A vertical splitter holding the list view (a PaymentsTableView) above its slip box; the list keeps
    // its own object. Call once per list.
    QWidget* wrapList(ZVNSlipContainer::List list, QWidget* listView);
    // Once the window's tabs exist: the boxes follow the tab shown (until then the current payments').
    void followTabs();
    // Shows the form of the selection of the tab shown.
    void refresh();

    // Whether a click or key may move a list's selection now: no sheet is up and the form shown lets its
    // field be left (which is then committed).
    bool listSelectionMayChange();

private:
    // ZVNSlipContainer::Environment
    bool isCurrentPaymentsTabSelected() const override;
    void setMainWindowEnabled(bool enabled) override;
    void dateWasCommitted(const QDateTime& date) override;
    void raiseAlert(const QString& title, const QString& message) override;
    void setSlipTitle(ZVNSlipContainer::List list, const QString& title) override;
    bool replacePayment(const std::shared_ptr<Payment>& old, const std::shared_ptr<Payment>& replacement,
                        int row) override;
    void controllerMade(AbstractSC& form) override;

    struct ListParts;
    class PanesSlipsHost;
    ListParts& parts(ZVNSlipContainer::List list) const;
    // The box of the list says why its one selected payment cannot be exported (nothing for none or
    // several).
    void showIncompleteReason(ZVNSlipContainer::List list);

    ZVNWindowController& controller_;
    ZVNSlipContainer* container_;
    std::unique_ptr<ListParts> current_;
    std::unique_ptr<ListParts> archived_;
    std::unique_ptr<ZVNSlipFormServices> formServices_;
    std::unique_ptr<PanesSlipsHost> panesSlipsHost_;
    bool followsTabs_ = false;
    QString switchingTo_; // the tab announced while the selector still shows the previous one
};
