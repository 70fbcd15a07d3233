/*
 * Puts a period bar, a type selector, a table and a summary line around one ZVNEDocumentsVC, which
 * is the table's model and holds the store. Account, year, quarter and type are kept as fields;
 * the bar, the selector and the window change them and then have the list read again through
 * displayDataForCurrentInterface. Commands start from the selected rows, and those that open a
 * dialog on them take ids or items first, because the list can change meanwhile. Notifications
 * refresh the unseen count, repaint the table or reload it. Until a store is set, the fields are
 * only remembered.
 */
#include "mainwindow/ui/ZVNEDocumentsView.h"

#include "foundation/Localization.h"
#include "mainwindow/ZVNButtonsBar.h"
#include "mainwindow/ui/ZVNButtonsBarView.h"
#include "mainwindow/ui/ZVNFilesAndFoldersDialog.h"
#include "panes/ui/ZVNSelectionsButtonViewInEDocuments.h"
#include "platform/NotificationCenter.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The list: rows are dragged out as ids, PDF files dropped in are handed on.
class EDocumentsTableView : public QTableView
{
public:
    // Left empty, it makes the table refuse drops. Its result is not used by dropEvent.
    std::function<bool(const QList<QUrl>&)> dropped;
    std::function<void()> deleteKey;

protected:
    // The delete keys belong to the list while it has the focus (the window's Delete deletes payments).
    static bool isDeleteKey(const QKeyEvent* key)
    {
        // The modifiers must be exactly none, so Shift+Delete, for one, goes on to the usual
        // handling.
        return key->modifiers() == Qt::NoModifier &&
               (key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace);
    }
    bool event(QEvent* event) override
    {
        // Qt sends ShortcutOverride to the focused widget before it looks for a shortcut.
        // Accepting it makes the key arrive as an ordinary key press, so the window's shortcut
        // does not fire.
        if (event->type() == QEvent::ShortcutOverride && isDeleteKey(static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
        return QTableView::event(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (isDeleteKey(event)) {
            if (deleteKey)
                deleteKey();
            // Accepted even without a handler, otherwise the key would travel on to the parent
            // widgets.
            event->accept();
            return;
        }
        QTableView::keyPressEvent(event);
    }
    // An enter event is also a move event in Qt, so one test serves both. The enter must be
    // accepted too, or no moves and no drop would follow.
    void dragEnterEvent(QDragEnterEvent* event) override { dragMoveEvent(event); }
    void dragMoveEvent(QDragMoveEvent* event) override
    {
        if (event->mimeData()->hasUrls() && ZVNEDocumentsVC::acceptsDroppedUrls(event->mimeData()->urls())) {
            // The source may propose a move, which could make it remove its files afterwards;
            // asking for a copy rules that out.
            event->setDropAction(Qt::CopyAction);
            event->accept();
            return;
        }
        event->ignore();
    }
    void dropEvent(QDropEvent* event) override
    {
        if (!event->mimeData()->hasUrls() || !dropped) {
            event->ignore();
            return;
        }
        event->setDropAction(Qt::CopyAction);
        event->accept();
        // The whole import runs inside this call, including its closing message, so dropEvent
        // returns only after that.
        dropped(event->mimeData()->urls());
    }
};

// The action text is the key everywhere: the object name is derived from it, validateMenuItem is
// asked with it, and buildActions compares it. A new row therefore needs a branch in buildActions
// as well, or its action does nothing.
struct EDocumentsViewCommand
{
    const char* action;
    const char* titleKey;
};

// The tab's commands; the window's forwarding finds them by these names ("<action without colon>Action").
constexpr EDocumentsViewCommand eDocumentsViewCommands[] = {
    {"flagAsSeen:", "edocumentsMenuTitleMarkAsRead"},
    {"flagAsUnseen:", "edocumentsMenuTitleMarkAsUnread"},
    {"flagAllAsSeen:", "edocumentsMenuTitleMarkAllAsRead"},
    {"fileEDocumentsIntoDebitAdvice:", "edocumentsMenuTitleFileDebit"},
    {"fileEDocumentsIntoCreditAdvice:", "edocumentsMenuTitleFileCredit"},
    {"fileEDocumentsIntoExtract:", "edocumentsMenuTitleFileAdvice"},
    {"fileEDocumentsIntoOther:", "edocumentsMenuTitleFileOther"},
    {"exportEDocuments:", "edocumentsMenuTitleExport"},
    {"importEDocuments:", "edocumentsMenuTitleImport"},
    {"printEDocuments:", "edocumentsMenuTitlePrint"},
    {"deleteEDocument:", "edocumentsMenuTitleDelete"},
};

// Turns "flagAsSeen:" into "flagAsSeenAction".
QString eDocumentsViewActionName(const char* action)
{
    return QString::fromLatin1(action).remove(QLatin1Char(':')) + QStringLiteral("Action");
}

} // namespace

ZVNEDocumentsView::ZVNEDocumentsView(QWidget* parent)
    : QWidget(parent), controller_(new ZVNEDocumentsVC(this))
{
    setObjectName(QStringLiteral("eDocumentsView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    bar_ = new ZVNButtonsBarView(this);
    bar_->setObjectName(QStringLiteral("eDocumentsButtonsBar"));
    bar_->bar().setName(QStringLiteral("e-documents"));
    bar_->bar().setYearsCurrenciesConfig({}, {}, 2);
    layout->addWidget(bar_);
    connect(&bar_->bar(), &ZVNButtonsBar::yearOrOtherButtonClickedWithInfo, this, [this] {
        // setYears and showPeriod change the bar from code with filling_ set. Without this test
        // such a change would be taken for the user's choice, read the list again and be announced
        // as a new period.
        if (filling_)
            return;
        year_ = bar_->bar().selectedYear();
        quarter_ = bar_->bar().selectedQuarter();
        // The list is read before the signal, so that listeners find the new period already shown.
        displayDataForCurrentInterface();
        emit periodChosen(year_, quarter_);
    });

    selector_ = new ZVNSelectionsButtonViewInEDocuments(this);
    layout->addWidget(selector_);
    connect(selector_, &ZVNSelectionsButtonView::clickedButton, this, [this](const QVariantMap& info) {
        type_ = int(info.value(QStringLiteral("tag")).toLongLong());
        displayDataForCurrentInterface();
        emit typeChosen(type_);
    });
    // The ids come with the signal, so the present selection plays no part, unlike in the filing
    // commands.
    connect(selector_, &ZVNSelectionsButtonViewInEDocuments::fileEDocumentsIntoType, this,
            &ZVNEDocumentsView::fileEDocumentsWithIdsIntoType);

    // The derived pointer is kept for the two callbacks below, which table_ does not have.
    auto* table = new EDocumentsTableView;
    table_ = table;
    table_->setParent(this);
    table_->setObjectName(QStringLiteral("eDocumentsTableView"));
    table_->setModel(controller_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setShowGrid(false);
    table_->setAlternatingRowColors(true);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(ZVNEDocumentsVC::rowHeight);
    table_->horizontalHeader()->setSectionsClickable(true);
    table_->horizontalHeader()->setSortIndicatorShown(true);
    // Sets only the arrow. Sorting by the view itself is not switched on; the order of the rows is
    // the controller's affair.
    table_->horizontalHeader()->setSortIndicator(ZVNEDocumentsVC::DateColumn, Qt::DescendingOrder);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setColumnWidth(ZVNEDocumentsVC::SeenColumn, 28);
    table_->setColumnWidth(ZVNEDocumentsVC::DateColumn, 100);
    table_->setColumnWidth(ZVNEDocumentsVC::TitleColumn, 320);
    table_->setDragEnabled(true);
    table_->setAcceptDrops(true);
    table_->viewport()->setAcceptDrops(true);
    table_->setDragDropMode(QAbstractItemView::DragDrop);
    table_->setDefaultDropAction(Qt::CopyAction);
    // Files are dropped on the list as a whole, so a mark between rows would promise a position
    // that is not used.
    table_->setDropIndicatorShown(false);
    table->dropped = [this](const QList<QUrl>& urls) { return acceptDroppedUrls(urls); };
    // The key goes through the same action as the menu, so it obeys the same enabling rule. The
    // state is brought up to date first, because the tab may have changed since the last check.
    table->deleteKey = [this] {
        updateActions();
        if (QAction* remove = action(QStringLiteral("deleteEDocumentAction")); remove && remove->isEnabled())
            remove->trigger();
    };
    layout->addWidget(table_, 1);
    connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        controller_->sortByColumnClicked(column);
        // The controller decides the direction, and the arrow is set from what it reports. The
        // descriptors must not be empty here, as first() does not check.
        const auto first = controller_->sortDescriptors().first();
        table_->horizontalHeader()->setSortIndicator(column, first.second ? Qt::AscendingOrder
                                                                          : Qt::DescendingOrder);
    });
    // The selection model is created by setModel. This connection must come after it, and would be
    // lost if another model were set later.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ZVNEDocumentsView::selectionChanged);

    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("summaryField"));
    summary_->setContentsMargins(8, 3, 8, 3);
    layout->addWidget(summary_);

    // When a model is reset, Qt clears the selection without sending selectionChanged, so the
    // commands are checked here as well.
    connect(controller_, &ZVNEDocumentsVC::listReplaced, this, [this] {
        summary_->setText(controller_->summaryText());
        updateActions();
    });
    connect(controller_, &ZVNEDocumentsVC::unseenEDocumentsCountChanged, this,
            &ZVNEDocumentsView::unseenEDocumentsCountChanged);

    // The context menu looks its entries up by name among the finished actions, so the actions
    // have to be built first.
    buildActions();
    buildContextMenu();

    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(QStringLiteral("ZVNUnseenEDocumentsCountChangedNotification"), nullptr, this,
                       [this](const Notification&) { controller_->refreshUnseenEDocumentsCount(); });
    // Only repaints what is listed; nothing is read from the store.
    center.addObserver(QStringLiteral("ZVNTableViewShouldReloadDataNotification"), nullptr, this,
                       [this](const Notification&) { table_->viewport()->update(); });
    // A bank session brought an account's documents: they are shown. Without an account (a deletion or a
    // rebuild) the list is read again so that no record gone from the store stays listed.
    center.addObserver(QStringLiteral("ZVNEDocumentsListDidChangeNotification"), nullptr, this,
                       [this](const Notification& notification) {
                           const QString account =
                               notification.userInfo.value(QStringLiteral("account")).toString();
                           // The count is refreshed in both cases, since a deletion changes it
                           // just as new documents do.
                           controller_->refreshUnseenEDocumentsCount();
                           if (!account.isEmpty())
                               emit accountToShowAllOf(account);
                           else
                               displayDataForCurrentInterface();
                       });
    updateActions();
}

ZVNEDocumentsView::~ZVNEDocumentsView() = default;

QAction* ZVNEDocumentsView::action(const QString& name) const
{
    // Searches only direct children, where buildActions puts the actions; an unknown name gives
    // null.
    return findChild<QAction*>(name, Qt::FindDirectChildrenOnly);
}

void ZVNEDocumentsView::buildActions()
{
    for (const EDocumentsViewCommand& command : eDocumentsViewCommands) {
        auto* item = new QAction(localizedMiscString(QString::fromLatin1(command.titleKey)), this);
        item->setObjectName(eDocumentsViewActionName(command.action));
        // Keeps the name with its colon, which the object name has lost.
        item->setProperty("zvnAction", QString::fromLatin1(command.action));
        // The numbers passed on are the store's types: 1 debit advice, 2 credit advice, 3 extract
        // and 0 for the rest.
        connect(item, &QAction::triggered, this, [this, action = QString::fromLatin1(command.action)] {
            if (action == u"flagAsSeen:")
                flagAsSeen();
            else if (action == u"flagAsUnseen:")
                flagAsUnseen();
            else if (action == u"flagAllAsSeen:")
                flagAllAsSeen();
            else if (action == u"fileEDocumentsIntoDebitAdvice:")
                fileEDocumentsIntoType(1);
            else if (action == u"fileEDocumentsIntoCreditAdvice:")
                fileEDocumentsIntoType(2);
            else if (action == u"fileEDocumentsIntoExtract:")
                fileEDocumentsIntoType(3);
            else if (action == u"fileEDocumentsIntoOther:")
                fileEDocumentsIntoType(0);
            else if (action == u"exportEDocuments:")
                exportEDocuments();
            else if (action == u"importEDocuments:")
                importEDocuments();
            else if (action == u"printEDocuments:")
                printEDocuments();
            else if (action == u"deleteEDocument:")
                deleteEDocument();
        });
        addAction(item);
    }
}

void ZVNEDocumentsView::buildContextMenu()
{
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Built once and filled with the same action objects that the tab owns, so enabling or
    // disabling one shows here too.
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("eDocumentsContextMenu"));
    QMenu* file = menu->addMenu(localizedMiscString(QStringLiteral("edocumentsMenuTitleFile")));
    file->setObjectName(QStringLiteral("eDocumentsFileMenu"));
    for (const char* name : {"fileEDocumentsIntoDebitAdviceAction", "fileEDocumentsIntoCreditAdviceAction",
                             "fileEDocumentsIntoExtractAction", "fileEDocumentsIntoOtherAction"})
        file->addAction(action(QString::fromLatin1(name)));
    menu->addSeparator();
    menu->addAction(action(QStringLiteral("flagAsSeenAction")));
    menu->addAction(action(QStringLiteral("flagAsUnseenAction")));
    connect(table_, &QWidget::customContextMenuRequested, this, [this, menu](const QPoint& point) {
        updateActions();
        // For a scroll area such as the table, the requested point is counted from the viewport
        // and not from the outer widget, hence the mapping through the viewport.
        menu->popup(table_->viewport()->mapToGlobal(point));
    });
}

void ZVNEDocumentsView::updateActions()
{
    const int rows = int(selectedRows().size());
    // Without the function the tab counts as the current one.
    const bool current = !isCurrentTab_ || isCurrentTab_();
    for (const EDocumentsViewCommand& command : eDocumentsViewCommands)
        if (QAction* item = action(eDocumentsViewActionName(command.action)))
            item->setEnabled(ZVNEDocumentsVC::validateMenuItem(QString::fromLatin1(command.action), rows, current));
    // Printing with nothing selected says so rather than doing nothing.
    if (QAction* print = action(QStringLiteral("printEDocumentsAction")))
        print->setEnabled(true);
}

// --- Data ---------------------------------------------------------------------------------------------------------

void ZVNEDocumentsView::setStore(ZVNEDocumentsStoreAccess* store)
{
    controller_->setStore(store);
}

// Brings the count and the offered years up to date but does not read the list; callers that want
// it redisplay it themselves.
void ZVNEDocumentsView::setupDatasources()
{
    controller_->refreshUnseenEDocumentsCount();
    if (ZVNEDocumentsStoreAccess* store = controller_->store())
        setYears(store->allYearsInEDocuments());
}

void ZVNEDocumentsView::clearDatasource()
{
    controller_->clearDatasource();
    controller_->refreshUnseenEDocumentsCount();
}

void ZVNEDocumentsView::setYears(const QStringList& years)
{
    // The year the window shows is offered even before a document of it arrives.
    QStringList offered = years;
    // With 2021 and 2023 in the store and 2022 shown, the bar offers 2021, 2022 and 2023. "all" is
    // no year and is not added. Sorting as text is enough for years of four digits.
    if (year_ != QLatin1String("all") && !offered.contains(year_)) {
        offered << year_;
        std::sort(offered.begin(), offered.end());
    }
    filling_ = true;
    // The years are set before the selection, because a year has to be offered before it can be
    // selected. filling_ covers both calls.
    bar_->bar().setYearsCurrenciesConfig(offered, {}, 2);
    bar_->bar().selectYearCurrencyQuarterSynchronize(year_, QStringLiteral("all"), quarter_, false);
    filling_ = false;
}

// The window's way of setting the period: an empty value means "all", and periodChosen is not
// emitted, so the window does not get its own choice back.
void ZVNEDocumentsView::showPeriod(const QString& year, const QString& quarter)
{
    year_ = year.isEmpty() ? QStringLiteral("all") : year;
    quarter_ = quarter.isEmpty() ? QStringLiteral("all") : quarter;
    filling_ = true;
    bar_->bar().selectYearCurrencyQuarterSynchronize(year_, QStringLiteral("all"), quarter_, false);
    filling_ = false;
    displayDataForCurrentInterface();
}

// Sets both fields before the one reload, so the list is never read with the new account and the
// old type.
void ZVNEDocumentsView::showAccountAndType(const QString& account, int type)
{
    account_ = account.isEmpty() ? QStringLiteral("all") : account;
    type_ = type;
    selector_->setSelected(type);
    selector_->update();
    displayDataForCurrentInterface();
}

void ZVNEDocumentsView::displayDataForCurrentInterface()
{
    // The window may set a period or an account before the store; the fields keep them for the
    // first reload after setStore.
    if (!controller_->store())
        return;
    controller_->displayEDocumentsForAccountYearQuarterType(account_, year_, quarter_, type_);
}

QList<int> ZVNEDocumentsView::selectedRows() const
{
    QList<int> rows;
    if (!table_->selectionModel())
        return rows;
    // Qt returns only rows selected in all their columns, in no promised order. Sorting makes a
    // selection clicked as 5, 2, 3 come back as 2, 3, 5, the order on screen.
    for (const QModelIndex& index : table_->selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

QList<ZVNEDocumentsListItem> ZVNEDocumentsView::selectedEDocuments() const
{
    return controller_->itemsWithPathsAtRows(selectedRows());
}

QStringList ZVNEDocumentsView::selectedEDocumentPaths() const
{
    QStringList paths;
    // Documents without a path are left out, so the result can be shorter than the selection and
    // must not be matched to it by position.
    for (const ZVNEDocumentsListItem& item : selectedEDocuments())
        if (!item.pdfPath.isEmpty())
            paths << item.pdfPath;
    return paths;
}

void ZVNEDocumentsView::selectRows(const QList<int>& rows)
{
    QItemSelection selection;
    // Each range spans all columns, since selectedRows would not count a partly selected row. The
    // ranges are applied in one step, which avoids a signal for each row; an empty list clears the
    // selection.
    for (int row : rows)
        selection.select(controller_->index(row, 0), controller_->index(row, ZVNEDocumentsVC::ColumnCount - 1));
    table_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void ZVNEDocumentsView::selectionChanged()
{
    // The controller hears of the selection first, and the paths it returns are what the signal
    // carries, after the commands are up to date.
    const QStringList paths = controller_->selectionDidChange(selectedRows());
    updateActions();
    emit selectedEDocumentsShown(paths);
}

// --- Commands -------------------------------------------------------------------------------------------------------

void ZVNEDocumentsView::tellAlert(const QString& title, const QString& message)
{
    QApplication::beep();
    // A function set from outside replaces the box but not the beep.
    if (alert_) {
        alert_(title, message);
        return;
    }
    QMessageBox box(QMessageBox::Information, title, message, QMessageBox::Ok, window());
    box.setWindowModality(Qt::WindowModal);
    // Blocks until the box is closed, while notifications are still delivered. Callers must not
    // rely on row numbers taken before it.
    box.exec();
}

void ZVNEDocumentsView::flagAsSeen()
{
    controller_->flagAsSeen(selectedRows());
}

void ZVNEDocumentsView::flagAsUnseen()
{
    controller_->flagAsUnseen(selectedRows());
}

void ZVNEDocumentsView::flagAllAsSeen()
{
    controller_->flagAllAsSeen();
}

void ZVNEDocumentsView::fileEDocumentsIntoType(int type)
{
    // The rows become ids at once, so the command and a drop on the selector share one path.
    fileEDocumentsWithIdsIntoType(controller_->idsAtRows(selectedRows()), type);
}

void ZVNEDocumentsView::fileEDocumentsWithIdsIntoType(const QStringList& ids, int type)
{
    controller_->fileEDocumentsWithIdsIntoType(ids, type);
}

bool ZVNEDocumentsView::exportEDocuments()
{
    // The rows are taken now: the list may change while the panel is open.
    const QList<ZVNEDocumentsListItem> items = selectedEDocuments();
    // Nothing selected ends quietly, before a folder is asked for.
    if (items.isEmpty())
        return false;
    const QString folder = chooseFolder_ ? chooseFolder_()
                                         : QFileDialog::getExistingDirectory(
                                               window(), localizedMiscString(QStringLiteral("saveButtonLabel")));
    if (folder.isEmpty())
        return false;
    // Returns the names that could not be written. If two of five fail, the message lists those
    // two on separate lines and the result is false, although three were exported.
    const QStringList notExported = ZVNEDocumentsVC::exportEDocumentsToFolder(items, folder);
    if (notExported.isEmpty())
        return true;
    tellAlert(localizedMiscString(QStringLiteral("eDocumentsNotExportedTitle")),
              localizedMiscString(QStringLiteral("eDocumentsNotExported")).arg(notExported.join(QLatin1Char('\n'))));
    return false;
}

void ZVNEDocumentsView::printEDocuments()
{
    if (selectedRows().isEmpty()) {
        tellAlert(localizedAlertString(QStringLiteral("335a")), localizedAlertString(QStringLiteral("335b")));
        return;
    }
    // The printing itself is handed in from outside; without it the command does nothing more.
    if (print_)
        print_();
}

bool ZVNEDocumentsView::deleteEDocument()
{
    QApplication::beep();
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return false;
    // The records are named before asking: what is deleted is what was selected when the user chose.
    const QStringList ids = controller_->idsAtRows(rows);
    bool confirmed = false;
    // When a function is set, its answer stands in for the box, and everything after it runs the
    // same way.
    if (confirmDeletion_) {
        confirmed = confirmDeletion_();
    } else {
        QMessageBox box(QMessageBox::Warning, localizedAlertString(QStringLiteral("564a")),
                        localizedAlertString(QStringLiteral("564b")), QMessageBox::NoButton, window());
        box.setWindowModality(Qt::WindowModal);
        QPushButton* remove = box.addButton(localizedAlertString(QStringLiteral("564c")), QMessageBox::DestructiveRole);
        QPushButton* cancel = box.addButton(localizedAlertString(QStringLiteral("564d")), QMessageBox::RejectRole);
        // Return never deletes.
        box.setDefaultButton(cancel);
        // Closing the box by Escape counts as cancel, so only a click on the remove button
        // confirms.
        box.setEscapeButton(cancel);
        box.exec();
        confirmed = box.clickedButton() == remove;
    }
    if (!confirmed)
        return false;
    // The list may have been read again while the question stood open, so the ids are looked up
    // afresh. If the rows were 2 and 5 and the document in row 2 has gone, the other is now found
    // in row 4 and only that row is passed on. A negative row means the document is no longer
    // listed.
    QList<int> stillThere;
    for (const QString& id : ids)
        if (const int row = controller_->rowOfId(id); row >= 0)
            stillThere << row;
    QString error;
    const bool deleted = controller_->deleteEDocumentsAtRows(stillThere, &error);
    if (!deleted && !error.isEmpty())
        tellAlert(localizedAlertString(QStringLiteral("564a")),
                  localizedMiscString(QStringLiteral("eDocumentsNotDeleted")).arg(error));
    emit eDocumentsDeleted();
    return deleted;
}

void ZVNEDocumentsView::importEDocuments()
{
    ZVNEDocumentsStoreAccess* store = controller_->store();
    // Checked before the file dialog opens, so that nobody chooses files that no account could
    // take.
    if (!store || !store->acceptsImports()) {
        tellAlert(localizedMiscString(QStringLiteral("eDocumentImportedTitle")),
                  localizedMiscString(QStringLiteral("eDocumentImportNoAccount")));
        return;
    }
    const QStringList chosen =
        chooseFiles_ ? chooseFiles_()
                     : ZVNFilesAndFoldersDialog::choose(window(), localizedMiscString(QStringLiteral("eDocumentImportedTitle")),
                                                        QStringLiteral("PDF (*.pdf *.PDF)"));
    if (chosen.isEmpty())
        return;
    dealImportedEDocuments(ZVNEDocumentsVC::pathsForImport(chosen));
}

bool ZVNEDocumentsView::acceptDroppedUrls(const QList<QUrl>& urls)
{
    // Keeps only the PDF files among the dropped URLs; if none is left, the drop ends without a
    // message.
    const QStringList paths = ZVNEDocumentsVC::pdfPathsOfDroppedUrls(urls);
    if (paths.isEmpty())
        return false;
    return dealImportedEDocuments(paths);
}

bool ZVNEDocumentsView::dealImportedEDocuments(const QStringList& paths)
{
    // The account comes from the window when it has supplied a function for it, otherwise from the
    // tab's own field.
    const ZVNEDocumentsVC::ImportOutcome outcome =
        controller_->dealImportedEDocuments(paths, selectedAccount_ ? selectedAccount_() : account_);
    // An import may bring a year the bar did not offer.
    if (outcome.imported > 0)
        setupDatasources();
    // Told before the list changes, and given both numbers, so that three files with two imported
    // can be reported as such.
    tellAlert(localizedMiscString(QStringLiteral("eDocumentImportedTitle")),
              ZVNEDocumentsVC::importResultMessage(outcome.files, outcome.imported));
    controller_->refreshUnseenEDocumentsCount();
    // With an account to show, the choice is left to the listener of the signal and the tab does
    // not reload by itself; otherwise it reads its present list again.
    if (!outcome.accountToShow.isEmpty())
        emit accountToShowAllOf(outcome.accountToShow);
    else
        displayDataForCurrentInterface();
    // True means that there were files to deal with, not that any of them was imported.
    return !paths.isEmpty();
}
