/*
 * Shows beneficiary groups and their members in a searchable tree and turns clicks, keys, menu
 * choices and drops into calls on the controller. The controller does the work, the outline model
 * presents its rows to the tree, and the view turns selected indexes into outline row numbers
 * before each command. Expansion travels both ways: the tree reports it to the controller by group
 * name, and the view replays it after a model reset. Commands that change the selection must read
 * the rows first, because they clear or move it afterwards.
 */
#include "panes/ui/BenDrawerView.h"

#include "binder/DraggedPayments.h"
#include "binder/ZVNDocument.h"
#include "foundation/Localization.h"
#include "panes/ui/BenDrawerOutlineModel.h"
#include "slips/ui/ZVNSearchField.h"

#include <QAbstractItemView>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The outline: tells the model where a drop comes from before the model takes it, and renames on
// Return as well as F2.
class BenDrawerTree : public QTreeView
{
public:
    // The source test comes in as a function because sourceOf is private to the pane; the lambda
    // made in the pane's constructor may call it, while this class may not.
    BenDrawerTree(BenDrawerView& pane,
                  std::function<BenDrawerController::DropSource(const QObject*)> sourceOf)
        : QTreeView(&pane), pane_(pane), sourceOf_(std::move(sourceOf))
    {}
    // state() is protected in Qt's item views, so this is how newBenGroup learns that a name is
    // being typed.
    bool isEditing() const { return state() == EditingState; }

protected:
    // The model receives only the dropped data and no sender, so the source has to be set before
    // the base class hands the drop over. The refusal can be read only afterwards, once the model
    // has judged the drop. A refused drop is marked ignored before the alert, which blocks until
    // the user closes it.
    void dropEvent(QDropEvent* event) override
    {
        pane_.model().setDropSource(sourceOf_(event->source()));
        QTreeView::dropEvent(event);
        const QString refusal = pane_.model().lastDropRefusal();
        if (!refusal.isEmpty()) {
            event->ignore();
            QMessageBox::warning(this, localizedAlertString(QStringLiteral("paneDropRefusedTitle")),
                                 localizedAlertString(QStringLiteral("paneDropRefusedText")).arg(refusal));
        }
    }
    // Each shortcut applies only while no name is being edited; during an edit the key goes to the
    // base class, so that Backspace, for example, cannot delete the selected rows.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (state() != EditingState && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
            pane_.renameSelected();
            return;
        }
        if (state() != EditingState &&
            (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)) {
            pane_.deleteSelected();
            return;
        }
        QTreeView::keyPressEvent(event);
    }

private:
    BenDrawerView& pane_;
    std::function<BenDrawerController::DropSource(const QObject*)> sourceOf_;
};

// The icon comes from the desktop theme, or from the bundled picture where the theme has none. The
// button carries no text, so the tip also serves as its name for screen readers.
QToolButton* drawerButton(const QString& theme, const QString& fallback, const QString& tip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setIcon(QIcon::fromTheme(theme, QIcon(fallback)));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    return button;
}

} // namespace

BenDrawerView::BenDrawerView(BenDrawerController::DocumentProvider document, QWidget* parent)
    : QWidget(parent), controller_(new BenDrawerController(document, this))
{
    setObjectName(QStringLiteral("benDrawer"));
    // The model works on the controller by reference, so the controller is made first, in the
    // initializer list.
    model_ = new BenDrawerOutlineModel(*controller_, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    auto* searchField = new ZVNSearchField(this);
    search_ = searchField;
    search_->setObjectName(QStringLiteral("benDrawerSearch"));
    search_->setPlaceholderText(localizedMiscString(QStringLiteral("beneficiariesSearchPlaceholder")));
    search_->setAccessibleName(search_->placeholderText());
    search_->setClearButtonEnabled(true);
    layout->addWidget(search_);

    // A new user's empty pane says how beneficiaries come in, instead of showing a blank list.
    emptyHint_ = new QLabel(localizedMiscString(QStringLiteral("beneficiariesPaneEmpty")), this);
    emptyHint_->setObjectName(QStringLiteral("benDrawerEmptyHint"));
    emptyHint_->setWordWrap(true);
    emptyHint_->setAlignment(Qt::AlignCenter);
    emptyHint_->setForegroundRole(QPalette::PlaceholderText);
    emptyHint_->setContentsMargins(8, 16, 8, 16);
    layout->addWidget(emptyHint_);

    // newBenGroup casts outline_ back to BenDrawerTree without a check, so this member must keep
    // holding that class.
    outline_ = new BenDrawerTree(*this, [this](const QObject* source) { return sourceOf(source); });
    outline_->setObjectName(QStringLiteral("groupsOutlineView"));
    outline_->setModel(model_);
    outline_->setHeaderHidden(true);
    outline_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    outline_->setDragDropMode(QAbstractItemView::DragDrop);
    // After a completed move a Qt item view removes the dragged rows itself; copy as the default
    // keeps an ordinary drag from doing that.
    outline_->setDefaultDropAction(Qt::CopyAction);
    outline_->setDropIndicatorShown(true);
    // Only the platform's edit key starts an edit through Qt, which leaves the double-click free
    // for copying to the payments. Return is added by the tree's own key handling.
    outline_->setEditTriggers(QAbstractItemView::EditKeyPressed);
    outline_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Qt then measures one row and takes its height for the others, so rows of differing heights
    // would be drawn wrongly.
    outline_->setUniformRowHeights(true);
    outline_->setAccessibleName(localizedMiscString(QStringLiteral("beneficiariesManagerTitle")));
    layout->addWidget(outline_, 1);
    // The hint needs both an empty model and an empty search field. With 0 rows and "abc" in the
    // field it stays hidden, since a search without a match does not mean that there are no
    // beneficiaries.
    const auto updateEmptyHint = [this] {
        emptyHint_->setVisible(model_->rowCount() == 0 && search_->text().isEmpty());
    };
    connect(model_, &QAbstractItemModel::modelReset, this, updateEmptyHint);
    connect(model_, &QAbstractItemModel::rowsInserted, this, updateEmptyHint);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, updateEmptyHint);
    // textChanged also fires when code sets the text, so the hint stays right then too; the search
    // further down listens to textEdited and follows only the user's edits.
    connect(search_, &QLineEdit::textChanged, this, updateEmptyHint);
    // No signal has reached the hint yet, so its first state is set by hand.
    updateEmptyHint();

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    addButton_ =
        drawerButton(QStringLiteral("folder-new"), QStringLiteral(":/icons/panes/GenericFolderIcon.svg"),
                     localizedToolbarString(QStringLiteral("tbNewGroup")), this);
    deleteButton_ =
        drawerButton(QStringLiteral("edit-delete"), QStringLiteral(":/icons/panes/IconClearLog.svg"),
                     localizedMiscString(QStringLiteral("deleteStringForMenu")), this);
    actionButton_ =
        drawerButton(QStringLiteral("document-properties"), QStringLiteral(":/icons/panes/ListIconBen.svg"),
                     localizedMiscString(QStringLiteral("manageBenficiariesForMenu")), this);
    addButton_->setObjectName(QStringLiteral("benDrawerAdd"));
    deleteButton_->setObjectName(QStringLiteral("benDrawerDelete"));
    actionButton_->setObjectName(QStringLiteral("benDrawerAction"));
    buttons->addWidget(addButton_);
    buttons->addWidget(deleteButton_);
    buttons->addStretch(1);
    buttons->addWidget(actionButton_);
    layout->addLayout(buttons);
    balancesArea_ = new QVBoxLayout;
    layout->addLayout(balancesArea_);

    connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text.isEmpty())
            controller_->resetSearch();
        else
            controller_->search(text);
    });
    // Entering the field starts from no selection and filters by what it holds; leaving it empty shows the
    // groups again with their expansion (the controller keeps it through the search).
    connect(searchField, &ZVNSearchField::searchFieldWasEntered, this, [this] {
        outline_->clearSelection();
        if (!search_->text().isEmpty())
            controller_->search(search_->text());
    });
    connect(searchField, &ZVNSearchField::searchFieldWasExited, this, [this] {
        if (search_->text().isEmpty())
            controller_->resetSearch();
    });
    // A model reset makes the tree forget what was open, so each change is kept in the controller
    // under the group's name, which still fits when row numbers have shifted.
    connect(outline_, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        controller_->setExpanded(model_->groupNameOfIndex(index), true);
    });
    connect(outline_, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        controller_->setExpanded(model_->groupNameOfIndex(index), false);
    });
    // One group among the selected rows is enough to copy nothing: the double-click on a group
    // then only opens or closes it, as the tree does by default. With beneficiaries alone
    // selected, they are all copied.
    connect(outline_, &QTreeView::doubleClicked, this, [this] {
        for (int row : selectedRows()) {
            if (controller_->rowAt(row).isGroup())
                return;
        }
        copySelectionToPayments();
    });
    connect(outline_, &QWidget::customContextMenuRequested, this, &BenDrawerView::showContextMenu);
    // The tree connected its own reset handling in setModel, and Qt calls slots in the order of
    // connection. This connection must therefore come after setModel, or the tree would close the
    // groups again.
    connect(model_, &QAbstractItemModel::modelReset, this, &BenDrawerView::restoreExpansion);
    connect(model_, &BenDrawerOutlineModel::renameRefused, this, &BenDrawerView::showRefusal);
    connect(addButton_, &QToolButton::clicked, this, &BenDrawerView::newBenGroup);
    connect(deleteButton_, &QToolButton::clicked, this, &BenDrawerView::deleteSelected);
    connect(actionButton_, &QToolButton::clicked, this, [this] {
        emit openManagerRequested(controller_->beneficiariesAndGroupsSelectionInfo(selectedRows()));
    });
    // The selection model exists only since setModel, and giving the tree another model would
    // replace it and leave this connection behind.
    connect(outline_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &BenDrawerView::updateButtons);
    // A selection model is emptied without selectionChanged when its model is reset, so the delete
    // button would otherwise stay enabled with nothing selected.
    connect(model_, &QAbstractItemModel::modelReset, this, &BenDrawerView::updateButtons);
    updateButtons();
}

BenDrawerView::~BenDrawerView() = default;

// Sorts a drag by the widget it started from. Qt gives no source object for a drag from another
// application, and that counts as Other, as does a widget that is neither the outline nor part of
// the payments list.
BenDrawerController::DropSource BenDrawerView::sourceOf(const QObject* source) const
{
    if (!source)
        return BenDrawerController::DropSource::Other;
    if (source == outline_ || source == outline_->viewport())
        return BenDrawerController::DropSource::ThisOutline;
    const auto* widget = qobject_cast<const QWidget*>(source);
    // The list's inner widgets count as the list itself, for example its viewport.
    // currentPayments_ is a QPointer and turns null when the list is deleted, so later drags
    // simply fall through to Other.
    if (currentPayments_ && widget && (widget == currentPayments_ || currentPayments_->isAncestorOf(widget)))
        return BenDrawerController::DropSource::CurrentPayments;
    return BenDrawerController::DropSource::Other;
}

void BenDrawerView::setCurrentPaymentsView(QWidget* list)
{
    // Drops on the list are the list's own (it takes beneficiaries and payments as new current payments);
    // the pane only needs to know its drags.
    currentPayments_ = list;
}

// Qt returns the selected indexes in no promised order, so the rows are sorted: choosing row 5 and
// then row 2 gives 2, 5. Indexes for which the model has no outline row come back negative and are
// left out.
QList<int> BenDrawerView::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : outline_->selectionModel()->selectedRows()) {
        const int row = model_->outlineRowForIndex(index);
        if (row >= 0)
            rows << row;
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

void BenDrawerView::reload()
{
    controller_->reload();
    restoreExpansion();
}

// Opens the groups the controller remembers and closes none. A name without a valid index at
// present is skipped and stays remembered. Opening a group makes the tree emit expanded, which
// just records the same state again.
void BenDrawerView::restoreExpansion()
{
    for (const QString& group : controller_->expandedGroups()) {
        const QModelIndex index = model_->indexForOutlineRow(controller_->indexOfGroupNamed(group));
        if (index.isValid())
            outline_->setExpanded(index, true);
    }
}

// Only the delete button depends on the selection; a new group and the manager can be asked for
// without one.
void BenDrawerView::updateButtons()
{
    deleteButton_->setEnabled(!selectedRows().isEmpty());
}

// open() returns at once, unlike the blocking alert after a refused drop, so the box has to delete
// itself when closed. An empty reason means there is nothing to tell.
void BenDrawerView::showRefusal(const QString& reason)
{
    if (reason.isEmpty())
        return;
    auto* box = new QMessageBox(
        QMessageBox::Warning, localizedAlertString(QStringLiteral("paneDropRefusedTitle")),
        localizedAlertString(QStringLiteral("paneDropRefusedText")).arg(reason), QMessageBox::Ok, window());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

// While a name is being edited no further group is made; the call only clears the selection.
// Otherwise the new group is found by the name the controller returns and its editor is opened, so
// that the user can type over that name.
void BenDrawerView::newBenGroup()
{
    if (static_cast<BenDrawerTree*>(outline_)->isEditing()) {
        outline_->clearSelection();
        return;
    }
    const QString name = controller_->newBenGroup();
    const QModelIndex index = model_->indexForOutlineRow(controller_->indexOfGroupNamed(name));
    if (index.isValid()) {
        outline_->setCurrentIndex(index);
        outline_->edit(index);
    }
}

// The selected rows are read before the group is made, because their numbers belong to the outline
// as it stands then. The new group then becomes current and opens for renaming, provided the model
// already shows it.
void BenDrawerView::newBenGroupFromSelection()
{
    const QString name = controller_->newBenGroupFromRows(selectedRows());
    const QModelIndex index = model_->indexForOutlineRow(controller_->indexOfGroupNamed(name));
    if (index.isValid()) {
        outline_->setCurrentIndex(index);
        outline_->edit(index);
    }
}

// A name can be given to one row at a time, so none or several selected rows do nothing. The typed
// name goes to the model, whose refusal comes back through renameRefused to showRefusal.
void BenDrawerView::renameSelected()
{
    const QList<int> rows = selectedRows();
    if (rows.size() != 1)
        return;
    const QModelIndex index = model_->indexForOutlineRow(rows.first());
    outline_->setCurrentIndex(index);
    outline_->edit(index);
}

// The rows are copied before the selection is cleared; the other way round there would be nothing
// left to delete. The Delete key can also arrive here with an empty list, as it does not depend on
// the button.
void BenDrawerView::deleteSelected()
{
    const QList<int> rows = selectedRows();
    outline_->clearSelection();
    controller_->deleteRows(rows);
    restoreExpansion();
}

// The flag starts as false, so the explanation appears only if the controller sets it. The alert
// comes after the copying and does not hold it back.
void BenDrawerView::copySelectionToPayments()
{
    bool deprecated = false;
    controller_->copyRowsToPayments(selectedRows(), &deprecated);
    outline_->clearSelection();
    if (deprecated)
        showRefusal(localizedMiscString(QStringLiteral("beneficiariesObsoletePaymentsExplanation")));
}

// The rows are read first, since clearing the selection would leave none to move.
void BenDrawerView::moveSelectionToGroup(const QString& groupName)
{
    controller_->moveRowsToGroup(selectedRows(), groupName);
    outline_->clearSelection();
}

// The enabled state is fixed when the menu is built, but each action reads the selection again
// when triggered. The pane is the menu's parent, so a menu the caller keeps is still deleted with
// the pane.
QMenu* BenDrawerView::makeContextMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("benDrawerContextMenu"));
    const bool any = !selectedRows().isEmpty();
    const auto add = [menu](const char* key, const char* name, bool enabled, auto slot) {
        QAction* action = menu->addAction(localizedMiscString(QString::fromLatin1(key)));
        action->setObjectName(QString::fromLatin1(name));
        action->setEnabled(enabled);
        QObject::connect(action, &QAction::triggered, menu, slot);
        return action;
    };
    add("manageBenficiariesForMenu", "openManageBeneficiariesWindow:", true, [this] {
        emit openManagerRequested(controller_->beneficiariesAndGroupsSelectionInfo(selectedRows()));
    });
    menu->addSeparator();
    add("activateStringForMenu", "copyBeneficiariesOrGroupsToPayments:", any,
        [this] { copySelectionToPayments(); });
    menu->addSeparator();
    add("newGroupFromBeneficiariesStringForMenu", "newBenGroupFromSelectedBeneficiaries:", any,
        [this] { newBenGroupFromSelection(); });
    add("myAccountsFromBeneficiariesMenu", "createMyAccountsWithSelectedBeneficiaries:", any,
        [this] { createMyAccountsFromSelection(); });
    return menu;
}

// The position is relative to the viewport, not to the tree's frame, and is mapped from there.
// exec() returns once the menu has closed, and the menu is deleted right after.
void BenDrawerView::showContextMenu(const QPoint& position)
{
    std::unique_ptr<QMenu> menu(makeContextMenu());
    menu->exec(outline_->viewport()->mapToGlobal(position));
}

void BenDrawerView::createMyAccountsFromSelection()
{
    // The answer may come after the pane has been deleted. The callback therefore holds a guarded
    // pointer instead of this, and drops the result without an alert if the pane is gone.
    QPointer<BenDrawerView> self(this);
    controller_->createMyAccountsFromRows(
        selectedRows(), [self](const BenDrawerController::MyAccountsFromBeneficiaries& result) {
            if (!self)
                return;
            // The icon depends on whether at least one account was added: none gives a warning,
            // one or more an information box. The details are in the report below the title.
            auto* box =
                new QMessageBox(result.added.isEmpty() ? QMessageBox::Warning : QMessageBox::Information,
                                localizedMiscString(QStringLiteral("myAccountsFromBeneficiariesTitle")),
                                localizedMiscString(QStringLiteral("myAccountsFromBeneficiariesTitle")),
                                QMessageBox::Ok, self->window());
            box->setObjectName(QStringLiteral("myAccountsFromBeneficiariesAlert"));
            box->setInformativeText(result.report());
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setWindowModality(Qt::WindowModal);
            box->open();
        });
}
