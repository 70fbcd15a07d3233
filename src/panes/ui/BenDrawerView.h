// The beneficiaries pane on the left of the current payments tab: a search field, the outline of groups
// and beneficiaries, a row of buttons (new group, delete, the beneficiaries manager) and below them the
// place of the balances pane. It shows the pane's logic (BenDrawerController) and forwards the user's
// actions; refusals are said in an alert on the window. Made by the main window, which hands it the
// current document and the current payments list.
//
// Commands for the main menu (the coordinator registers them): newBenGroup, newBenGroupFromSelection,
// renameSelected, deleteSelected, copySelectionToPayments, moveSelectionToGroup(name),
// createMyAccountsFromSelection, and the signal openManagerRequested with the selection.
#pragma once

#include "panes/BenDrawerController.h"

#include <QPointer>
#include <QWidget>

class QLabel;

class BenDrawerOutlineModel;
class QAbstractItemView;
class QLineEdit;
class QMenu;
class QToolButton;
class QTreeView;
class QVBoxLayout;

class BenDrawerView : public QWidget
{
    Q_OBJECT

public:
    explicit BenDrawerView(BenDrawerController::DocumentProvider document, QWidget* parent = nullptr);
    ~BenDrawerView() override;

    BenDrawerController& controller() const { return *controller_; }
    BenDrawerOutlineModel& model() const { return *model_; }
    QTreeView* outlineView() const { return outline_; }
    QLineEdit* searchField() const { return search_; }
    // The place below the outline where the balances pane goes.
    QVBoxLayout* balancesArea() const { return balancesArea_; }
    // Drags coming from this list are payments of the current binder (the list takes drops itself).
    void setCurrentPaymentsView(QWidget* list);
    // The pane's rows now selected, in order.
    QList<int> selectedRows() const;
    // The outline's context menu for the present selection (the caller owns it).
    QMenu* makeContextMenu();

public slots:
    void reload();
    void newBenGroup();
    void newBenGroupFromSelection();
    void renameSelected();
    void deleteSelected();
    void copySelectionToPayments();
    void moveSelectionToGroup(const QString& groupName);
    // Own accounts from the selected beneficiaries; the outcome is told in an alert on the window.
    void createMyAccountsFromSelection();

signals:
    // The beneficiaries manager should open on this selection ("groups", "beneficiaries").
    void openManagerRequested(const QVariantMap& selection);

private:
    void restoreExpansion();
    void updateButtons();
    void showRefusal(const QString& reason);
    void showContextMenu(const QPoint& position);
    BenDrawerController::DropSource sourceOf(const QObject* source) const;

    BenDrawerController* controller_ = nullptr;
    BenDrawerOutlineModel* model_ = nullptr;
    QLineEdit* search_ = nullptr;
    QLabel* emptyHint_ = nullptr;
    QTreeView* outline_ = nullptr;
    QToolButton* addButton_ = nullptr;
    QToolButton* deleteButton_ = nullptr;
    QToolButton* actionButton_ = nullptr;
    QVBoxLayout* balancesArea_ = nullptr;
    QPointer<QWidget> currentPayments_;
};
