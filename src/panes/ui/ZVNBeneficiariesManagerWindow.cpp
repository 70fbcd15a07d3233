/*
 * Runs the window that lists the stored beneficiaries and edits, merges, converts and deletes
 * them. The manager holds the data and the chosen groups; the group list and the table are
 * pictures of it, redrawn by rebuildGroups and reloadTable after a change. Only the current row
 * has real input fields, laid over the painted cells, and an edit goes through fieldEdited to the
 * manager, whose outcome leads to a repaint, a question about propagation or a merge sheet. Rows
 * are positions in the manager's present list and can shift with a reload. The sheets do not
 * block: their answers arrive later through lambdas.
 */
#include "panes/ui/ZVNBeneficiariesManagerWindow.h"

#include "binder/ZVNData.h"
#include "foundation/Localization.h"
#include "model/Payment.h"
#include "binder/ZVNBankInfoClient.h"
#include "panes/ZVNBeneficiaryRows.h"
#include "platform/HttpSession.h"
#include "platform/NotificationCenter.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The position here is the column number for the model, the header and the field widgets, so
// reordering the list moves all three together.
const QStringList& managerColumns()
{
    static const QStringList columns = {
        ZVNBeneficiaryRows::typeColumn(), ZVNBeneficiaryRows::benColumn(), ZVNBeneficiaryRows::bankColumn(),
        ZVNBeneficiaryRows::accountingColumn(), ZVNBeneficiaryRows::recurrenceColumn()};
    return columns;
}

// The texts a painted row shows per column, from its row info.
QString managerCellText(const QVariantMap& info, const QString& column)
{
    // A missing key reads as empty text, so the row info may leave out what a beneficiary lacks.
    const auto value = [&](const char* key) { return info.value(QLatin1String(key)).toString(); };
    // Empty parts leave no blank line: "Name", "", "City" becomes two lines.
    const auto lines = [](QStringList parts) {
        parts.removeAll(QString());
        parts.removeAll(QStringLiteral(""));
        return parts.join(QLatin1Char('\n'));
    };
    if (column == ZVNBeneficiaryRows::typeColumn()) {
        QString label;
        ZVNBeneficiaryRows::iconNameForPaymentsClassName(value("paymentsClassName"), &label);
        return lines({localizedToolbarString(label), value("explanation")});
    }
    // Pairs such as street and number are trimmed after joining: a street without a number loses
    // its trailing blank, and a pair with neither becomes empty and is dropped by lines().
    if (column == ZVNBeneficiaryRows::benColumn())
        return lines({value("beneficiary"), value("benName"), value("benComplement"),
                      (value("benStreet") + u' ' + value("benStreetNumber")).trimmed(),
                      (value("benStreetZip") + u' ' + value("benCity")).trimmed(), value("benCountryISO")});
    if (column == ZVNBeneficiaryRows::bankColumn())
        return lines({value("bankName"), value("benAccount"), value("benClearing"), value("benBIC"),
                      (value("bankZip") + u' ' + value("bankCity")).trimmed()});
    if (column == ZVNBeneficiaryRows::accountingColumn())
        return lines({value("memo"), value("accText"), value("accAccountNumber"), value("accAnything")});
    // 41 is no recurrence and 42 monthly; any other value is shown under the every-days title.
    const int tag = info.value(QStringLiteral("tag")).toInt();
    if (tag == 41)
        return localizedMiscString(QStringLiteral("recurrenceNone"));
    // All five arguments are filled in by one call, so a percent sign followed by a digit inside a
    // value is not taken for a placeholder.
    return QStringLiteral("%1\n%2: %3\n%4: %5")
        .arg(localizedMiscString(tag == 42 ? QStringLiteral("recurrenceMonthly")
                                           : QStringLiteral("recurrenceEveryDays")),
             localizedMiscString(QStringLiteral("recurrenceDaysLabel")), value("days"),
             localizedMiscString(QStringLiteral("recurrenceTriggerLabel")), value("trigger"));
}

// Labels of the fields by tag: the attribute each edits.
QString managerFieldLabel(int tag, const QString& attribute)
{
    // The bank's street and number are shown, never edited: they name no attribute.
    const QString shown = !attribute.isNull() ? attribute
                          : tag == 38         ? QStringLiteral("bankStreet")
                                              : QStringLiteral("bankStreetNumber");
    // Keys are composed: "beneficiaryField.<attribute>".
    static const QString prefix = QStringLiteral("beneficiaryField.");
    // The attribute benName asks for "beneficiaryField.benName". A null attribute gives bankStreet
    // for tag 38 and bankStreetNumber for any other tag, so a further tag without an attribute
    // needs its own case above.
    return localizedMiscString(prefix + shown);
}

} // namespace

// The beneficiaries listed, one painted row each.
class ZVNBeneficiariesTableModel : public QAbstractTableModel
{
public:
    explicit ZVNBeneficiariesTableModel(ZVNBeneficiariesManager& manager, QObject* parent)
        : QAbstractTableModel(parent), manager_(manager)
    {}
    void reset()
    {
        // The manager's list has already changed by the time this runs; the pair only tells the
        // views, which then drop their selection, current index and cell widgets.
        beginResetModel();
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(manager_.datasource().size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(managerColumns().size());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        // Keys are composed: "beneficiaryColumn.<column>".
        static const QString prefix = QStringLiteral("beneficiaryColumn.");
        return localizedMiscString(prefix + managerColumns().value(section));
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto beneficiary = manager_.beneficiaryAtRow(index.row());
        if (!beneficiary)
            return {};
        const QString column = managerColumns().value(index.column());
        // Worked out again at each request, so an edited value needs only dataChanged to appear.
        // The tool tip has the same text, which can be longer than the fixed row height shows.
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return managerCellText(
                ZVNBeneficiaryRows::rowInfo(*beneficiary, column, manager_.recurrenceManager()), column);
        if (role == Qt::DecorationRole && column == ZVNBeneficiaryRows::typeColumn()) {
            const QString icon = ZVNBeneficiaryRows::iconNameForPaymentsClassName(beneficiary->className());
            return icon.isNull() ? QVariant()
                                 : QVariant(QIcon(QStringLiteral(":/icons/slips/%1.svg").arg(icon)));
        }
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignLeft | Qt::AlignTop);
        return {};
    }

private:
    // Borrowed from the window, not owned: the model must be gone before the manager is.
    ZVNBeneficiariesManager& manager_;
};

ZVNBeneficiariesManagerWindow::ZVNBeneficiariesManagerWindow(ZVNBeneficiariesManager::DataProvider data,
                                                             QWidget* parent)
    : QWidget(parent, Qt::Window), manager_(std::move(data))
{
    setObjectName(QStringLiteral("ZVNBeneficiariesManagerWindow"));
    setWindowTitle(localizedMiscString(QStringLiteral("beneficiariesManagerTitle")));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("manageBenficiariesWindowToolbar"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    QWidget* spacer = new QWidget(toolbar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spacer);
    QAction* merge = toolbar->addAction(QIcon(QStringLiteral(":/icons/panes/IconMERGE.svg")),
                                        localizedToolbarString(QStringLiteral("tbMergeBeneficiaries")));
    merge->setObjectName(QStringLiteral("mergeBeneficiaries"));
    QAction* remove = toolbar->addAction(QIcon(QStringLiteral(":/icons/panes/IconClearLog.svg")),
                                         localizedToolbarString(QStringLiteral("tbDeleteBeneficiaries")));
    remove->setObjectName(QStringLiteral("deleteBeneficiaryOrGroup"));
    search_ = new QLineEdit(toolbar);
    search_->setObjectName(QStringLiteral("search"));
    search_->setPlaceholderText(localizedToolbarString(QStringLiteral("tbSearch")));
    search_->setAccessibleName(search_->placeholderText());
    search_->setClearButtonEnabled(true);
    search_->setMaximumWidth(240);
    toolbar->addWidget(search_);
    layout->addWidget(toolbar);

    auto* split = new QSplitter(this);
    groups_ = new QListWidget(split);
    groups_->setObjectName(QStringLiteral("groupsTableView"));
    groups_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    groups_->setAccessibleName(localizedMiscString(QStringLiteral("allGroups")));
    table_ = new QTableView(split);
    table_->setObjectName(QStringLiteral("tableView"));
    model_ = new ZVNBeneficiariesTableModel(manager_, this);
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(true);
    table_->setAlternatingRowColors(true);
    // One fixed height for all rows leaves room for the fields laid over the current row, so the
    // table does not jump when another row becomes current.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(160);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    split->setStretchFactor(1, 1);
    split->setSizes({180, 900});
    layout->addWidget(split, 1);
    resize(1180, 720);

    connect(merge, &QAction::triggered, this, &ZVNBeneficiariesManagerWindow::mergeSelected);
    connect(remove, &QAction::triggered, this, &ZVNBeneficiariesManagerWindow::deleteSelected);
    // textEdited is not sent when the text changes from code, so the search_->clear() calls
    // elsewhere start neither a search nor a second reload.
    connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) {
        manager_.search(text);
        reloadTable();
    });
    connect(groups_, &QListWidget::itemSelectionChanged, this,
            &ZVNBeneficiariesManagerWindow::groupsSelectionChanged);
    connect(groups_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // itemChanged also comes when rebuildGroups sets fonts and flags; only a title typed by
        // the user may rename a group.
        if (rebuilding_)
            return;
        // The manager can refuse the new title. The rebuild below runs in both cases, so after a
        // refusal the list again shows the title the manager holds.
        if (!manager_.renameGroupAtRow(groups_->row(item), item->text().trimmed()))
            showAlert(localizedAlertString(QStringLiteral("3a")), localizedAlertString(QStringLiteral("3b")));
        rebuildGroups();
    });
    // setModel creates the selection model, so this connection has to come after it. A change of
    // the current row, not of the selection, is what brings up the fields.
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { makeRowFields(current.row()); });

    auto& center = NotificationCenter::defaultCenter();
    const auto refreshLater = [this](const Notification&) {
        // After the posting code is done: a burst of notifications is one rebuild per notification.
        QTimer::singleShot(100, this, [this] {
            // Checked when the timer fires. A closed window can skip the work because
            // openWithSelection sets the data up again before it shows.
            if (isVisible())
                refresh();
        });
    };
    center.addObserver(QStringLiteral("ZVNGroupsShouldBeRefreshedNotification"), nullptr, this, refreshLater);
    center.addObserver(QStringLiteral("ZVNBeneficiariesShouldBeRefreshedNotification"), nullptr, this,
                       refreshLater);
    center.addObserver(QStringLiteral("ZVNBeneficiariesManagerWindowShouldBeClosedNotification"), nullptr,
                       this, [this](const Notification&) { close(); });
}

ZVNBeneficiariesManagerWindow::~ZVNBeneficiariesManagerWindow()
{
    // The table and its model read the manager, which goes before the base class deletes the children.
    delete table_;
    delete model_;
}

void ZVNBeneficiariesManagerWindow::setLookUpSession(HttpSession* session, const QUrl& baseAddress)
{
    lookUpSession_ = session;
    lookUpBase_ = baseAddress;
}

// Gathers the fields of the current row by their zvnTag property. The captions that the form makes
// have no such property, which reads as 0, and are left out.
QList<QWidget*> ZVNBeneficiariesManagerWindow::rowFields() const
{
    QList<QWidget*> fields;
    for (const auto& widget : rowWidgets_) {
        if (!widget)
            continue;
        for (QWidget* child : widget->findChildren<QWidget*>()) {
            if (child->property("zvnTag").toInt() > 0)
                fields << child;
        }
    }
    return fields;
}

void ZVNBeneficiariesManagerWindow::openWithSelection(const QVariantMap& info)
{
    manager_.setupDatasourceWithInfo(info);
    search_->clear();
    rebuildGroups();
    reloadTable();
    show();
    raise();
    activateWindow();
    const QList<int> rows = manager_.groupRowsToSelectForInfo(info);
    // The rows returned above are positions in the manager's group list as it is after that call,
    // so the items are made anew before the rows are used on them.
    rebuildGroups();
    if (!rows.isEmpty()) {
        // Not under rebuilding_, so these changes reach groupsSelectionChanged: for rows 2 and 4
        // the manager gets {2} and then {2, 4}, and the table follows.
        groups_->clearSelection();
        for (int row : rows)
            groups_->item(row)->setSelected(true);
    }
}

void ZVNBeneficiariesManagerWindow::refresh()
{
    // Saved before setupDatasource builds the data anew and handed back afterwards, so a refresh
    // keeps the user's groups chosen. The table is reloaded last, when the manager has both the
    // data and the choice.
    const QList<int> selected = manager_.selectedGroupRows();
    manager_.setupDatasource();
    rebuildGroups();
    manager_.setSelectedGroupRows(selected);
    reloadTable();
}

void ZVNBeneficiariesManagerWindow::rebuildGroups()
{
    // Clearing, changing and selecting items all send signals. The flag keeps them from renaming a
    // group or passing a half-built selection to the manager, so an early return added below would
    // have to reset it.
    rebuilding_ = true;
    groups_->clear();
    const QStringList titles = manager_.groupsDatasource();
    for (int row = 0; row < titles.size(); ++row) {
        auto* item = new QListWidgetItem(titles.at(row), groups_);
        // Pseudo groups are set in bold and cannot be renamed; a new item is not editable unless
        // the flag is added.
        const bool pseudo = ZVNBeneficiariesManager::isPseudoGroupTitle(titles.at(row));
        QFont font = item->font();
        font.setBold(pseudo);
        item->setFont(font);
        if (!pseudo)
            item->setFlags(item->flags() | Qt::ItemIsEditable);
        item->setSelected(manager_.selectedGroupRows().contains(row));
    }
    rebuilding_ = false;
}

void ZVNBeneficiariesManagerWindow::reloadTable()
{
    // No row has fields after the reset. With the old number left here, makeRowFields would return
    // early for that row although its fields are gone.
    fieldsRow_ = -1;
    // The fields belong to the view, which lets them go itself when its model resets; deleting them here
    // would leave the view holding pointers to freed widgets. One of them may be sending the signal that
    // got us here (a convert button), so they must not go at once either.
    rowWidgets_.clear();
    rowIndexes_.clear();
    model_->reset();
}

void ZVNBeneficiariesManagerWindow::releaseRowFields()
{
    // Taken out through the view, which forgets the widget and deletes it; never by hand.
    for (const QPersistentModelIndex& index : std::as_const(rowIndexes_)) {
        // An index turns invalid when the model resets, and its widget is then already the view's
        // to delete.
        if (index.isValid() && table_->indexWidget(index))
            table_->setIndexWidget(index, nullptr);
    }
    rowIndexes_.clear();
    rowWidgets_.clear();
}

void ZVNBeneficiariesManagerWindow::groupsSelectionChanged()
{
    if (rebuilding_)
        return;
    QList<int> rows;
    for (QListWidgetItem* item : groups_->selectedItems())
        rows << groups_->row(item);
    // Choosing groups replaces a search. Only the text is emptied here; the new list comes from
    // the manager's call below.
    search_->clear();
    // Returns the rows to highlight, as positions in the new list. They can be selected only after
    // the reload, since a model reset clears the selection.
    const QList<int> beneficiaryRows = manager_.setSelectedGroupRows(rows);
    reloadTable();
    // Selecting leaves the current index alone, so no fields are made here. Column 0 stands for
    // the whole row through the Rows flag.
    for (int row : beneficiaryRows)
        table_->selectionModel()->select(model_->index(row, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Lays input fields over the painted cells of one row, a form per column, after taking away those
// of the row before. Each field carries its tag, which tells fieldEdited and the manager which
// value it edits. A row without a beneficiary, such as -1, ends with no fields.
void ZVNBeneficiariesManagerWindow::makeRowFields(int row)
{
    if (row == fieldsRow_)
        return;
    releaseRowFields();
    fieldsRow_ = row;
    const auto beneficiary = manager_.beneficiaryAtRow(row);
    if (!beneficiary)
        return;
    for (int column = 0; column < managerColumns().size(); ++column) {
        const QString identifier = managerColumns().at(column);
        const QVariantMap info =
            ZVNBeneficiaryRows::rowInfo(*beneficiary, identifier, manager_.recurrenceManager());
        auto* cell = new QWidget;
        // Without a filled background the painted text would show through between the fields.
        cell->setAutoFillBackground(true);
        auto* form = new QFormLayout(cell);
        form->setContentsMargins(4, 2, 4, 2);
        form->setVerticalSpacing(1);
        const auto addField = [&](int tag, const QString& text, bool enabled) {
            const QString label =
                managerFieldLabel(tag, ZVNBeneficiaryRows::identifierForTag(*beneficiary, tag));
            auto* field = new QLineEdit(text, cell);
            field->setProperty("zvnTag", tag);
            field->setObjectName(QStringLiteral("tag%1").arg(tag));
            field->setEnabled(enabled);
            field->setAccessibleName(label);
            form->addRow(label, field);
            // editingFinished comes on Enter and again when the focus leaves, also for a field
            // nobody touched. isModified is true only after typing, since the text given to the
            // constructor does not count.
            connect(field, &QLineEdit::editingFinished, this, [this, row, tag, field] {
                if (field->isModified())
                    fieldEdited(row, tag, field->text());
            });
        };
        if (identifier == ZVNBeneficiaryRows::typeColumn()) {
            QString label;
            ZVNBeneficiaryRows::iconNameForPaymentsClassName(
                info.value(QStringLiteral("paymentsClassName")).toString(), &label);
            auto* kind = new QLabel(localizedToolbarString(label), cell);
            kind->setProperty("zvnTag", 4);
            auto* explanation = new QLabel(info.value(QStringLiteral("explanation")).toString(), cell);
            explanation->setWordWrap(true);
            explanation->setProperty("zvnTag", 2);
            form->addRow(kind);
            form->addRow(explanation);
            // The button is offered only when the row info names an action; convertRow works the
            // action out again from the beneficiary.
            if (info.contains(QStringLiteral("action"))) {
                auto* convert =
                    new QPushButton(localizedMiscString(QStringLiteral("convertButtonTitle")), cell);
                convert->setProperty("zvnTag", 3);
                convert->setObjectName(QStringLiteral("convertButton"));
                form->addRow(convert);
                connect(convert, &QPushButton::clicked, this, [this, row] { convertRow(row); });
            }
        } else if (identifier == ZVNBeneficiaryRows::recurrenceColumn()) {
            const int tag = info.value(QStringLiteral("tag")).toInt();
            // The group makes the three buttons exclusive and uses the tag as id, so idClicked
            // delivers 41, 42 or 43 directly.
            auto* buttons = new QButtonGroup(cell);
            auto* days = new QLineEdit(info.value(QStringLiteral("days")).toString(), cell);
            auto* trigger = new QLineEdit(info.value(QStringLiteral("trigger")).toString(), cell);
            days->setProperty("zvnTag", 44);
            trigger->setProperty("zvnTag", 45);
            for (const auto& [radioTag, key] :
                 {std::pair{41, "recurrenceNone"}, std::pair{42, "recurrenceMonthly"},
                  std::pair{43, "recurrenceEveryDays"}}) {
                auto* radio = new QRadioButton(localizedMiscString(QLatin1String(key)), cell);
                radio->setProperty("zvnTag", radioTag);
                radio->setObjectName(QStringLiteral("tag%1").arg(radioTag));
                radio->setChecked(radioTag == tag);
                buttons->addButton(radio, radioTag);
                form->addRow(radio);
            }
            // Which of the two numbers can be edited depends on the kind of recurrence. Empty or
            // non-numeric text counts as 0 in toLongLong.
            const auto controls = ZVNBeneficiariesManager::recurrenceControlsForTag(
                tag, days->text().toLongLong(), trigger->text().toLongLong());
            days->setEnabled(controls.daysEnabled);
            trigger->setEnabled(controls.triggerEnabled);
            days->setObjectName(QStringLiteral("tag44"));
            trigger->setObjectName(QStringLiteral("tag45"));
            form->addRow(localizedMiscString(QStringLiteral("recurrenceDaysLabel")), days);
            form->addRow(localizedMiscString(QStringLiteral("recurrenceTriggerLabel")), trigger);
            connect(buttons, &QButtonGroup::idClicked, this, [this, row, days, trigger](int radioTag) {
                manager_.setRecurrenceFromRow(row, radioTag, days->text().toLongLong(),
                                              trigger->text().toLongLong());
                // -1 forces makeRowFields to build the same row again, now with the fields enabled
                // that suit the new kind. It waits for the next turn because the clicked button
                // belongs to the cell that is taken away.
                fieldsRow_ = -1;
                QTimer::singleShot(0, this, [this, row] { makeRowFields(row); });
            });
            for (QLineEdit* field : {days, trigger}) {
                connect(field, &QLineEdit::editingFinished, this, [this, row, field] {
                    if (field->isModified())
                        fieldEdited(row, field->property("zvnTag").toInt(), field->text());
                });
            }
        } else if (identifier == ZVNBeneficiaryRows::accountingColumn()) {
            // The order of the keys sets the tags: memo is 51, accText 52, accAccountNumber 53 and
            // accAnything 54. An insertion in the middle would shift the tags the manager gets.
            int tag = 51;
            for (const char* key : {"memo", "accText", "accAccountNumber", "accAnything"})
                addField(tag++, info.value(QLatin1String(key)).toString(), true);
        } else {
            const auto states = ZVNBeneficiaryRows::fieldStatesForColumn(identifier, info);
            // Maps a tag to its key in the row info; a tag that the column lists but this map
            // lacks would get an empty field.
            static const QHash<int, const char*> keys = {
                {21, "benName"},         {22, "benComplement"},   {23, "benStreet"},
                {24, "benStreetNumber"}, {25, "benStreetZip"},    {26, "benCity"},
                {27, "benCountryISO"},   {28, "beneficiary"},     {31, "bankName"},
                {32, "benClearing"},     {33, "benBIC"},          {34, "bankZip"},
                {35, "bankCity"},        {36, "bankCountryISO"},  {37, "benAccount"},
                {38, "bankStreet"},      {39, "bankStreetNumber"}};
            QList<int> tags = ZVNBeneficiaryRows::tagsOfColumn(identifier);
            std::sort(tags.begin(), tags.end());
            // The list name first: it is what the row is known by.
            if (tags.removeOne(28))
                tags.prepend(28);
            for (int tag : std::as_const(tags)) {
                // A hidden field is left out together with its label; a disabled one is shown but
                // takes no typing.
                const auto state = states.value(tag);
                if (state.hidden)
                    continue;
                addField(tag, info.value(QLatin1String(keys.value(tag))).toString().trimmed(), state.enabled);
            }
        }
        // The view takes ownership of the cell. The persistent index is kept so that
        // releaseRowFields can later remove the cell through the view.
        table_->setIndexWidget(model_->index(row, column), cell);
        rowWidgets_ << cell;
        rowIndexes_ << QPersistentModelIndex(model_->index(row, column));
    }
}

void ZVNBeneficiariesManagerWindow::fieldEdited(int row, int tag, const QString& text)
{
    const auto beneficiary = manager_.beneficiaryAtRow(row);
    if (!beneficiary)
        return;
    // Read before endEditing, which may already store the new value; the merge and the propagation
    // need the old one.
    const QString oldName = beneficiary->beneficiary();
    const QString oldBenName = beneficiary->benName();
    const QString value = text.trimmed();
    switch (manager_.endEditing(row, tag, value)) {
    case ZVNBeneficiariesManager::EditOutcome::Merge:
        // The field that ended its editing is still sending: the rows are rebuilt after it is done.
        QTimer::singleShot(0, this, [this, oldName, value] { mergeAfterListNameEdit(oldName, value); });
        break;
    case ZVNBeneficiariesManager::EditOutcome::Propagate:
        askPropagation(row, tag == 28, tag == 28 ? oldName : oldBenName, value);
        break;
    case ZVNBeneficiariesManager::EditOutcome::Stored:
        // Repaints columns 0 to 4 of the row. The fields stay, so the focus can move on to the
        // next one.
        model_->dataChanged(model_->index(row, 0), model_->index(row, model_->columnCount() - 1));
        break;
    case ZVNBeneficiariesManager::EditOutcome::Nothing:
        break;
    }
}

void ZVNBeneficiariesManagerWindow::askPropagation(int row, bool isListName, const QString& oldValue,
                                                   const QString& newValue)
{
    // The number picks a family of texts: for the list name 556a is the title, 556b the message,
    // 556d the propagate button and 556c the refusal; for benName the same letters follow 558.
    // Cancel is 556f in both.
    const QString key = isListName ? QStringLiteral("556") : QStringLiteral("558");
    auto* sheet = new QDialog(this);
    sheet->setObjectName(QStringLiteral("propagateSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setWindowTitle(localizedAlertString(key + u'a'));
    auto* layout = new QVBoxLayout(sheet);
    auto* title =
        new QLabel(QStringLiteral("<b>%1</b>").arg(localizedAlertString(key + u'a').toHtmlEscaped()), sheet);
    auto* message = new QLabel(localizedAlertString(key + u'b'), sheet);
    message->setWordWrap(true);
    layout->addWidget(title);
    layout->addWidget(message);
    auto* alsoListName = new QCheckBox(localizedAlertString(QStringLiteral("558e")), sheet);
    alsoListName->setObjectName(QStringLiteral("propagateBenNameCheckBox"));
    // Hidden when the list name itself was edited; it then stays unchecked and the manager gets
    // false.
    alsoListName->setVisible(!isListName);
    layout->addWidget(alsoListName);
    auto* buttons = new QDialogButtonBox(sheet);
    QPushButton* propagate =
        buttons->addButton(localizedAlertString(key + u'd'), QDialogButtonBox::AcceptRole);
    QPushButton* doNot = buttons->addButton(localizedAlertString(key + u'c'), QDialogButtonBox::ActionRole);
    QPushButton* cancel =
        buttons->addButton(localizedAlertString(QStringLiteral("556f")), QDialogButtonBox::RejectRole);
    propagate->setObjectName(QStringLiteral("propagateButton"));
    doNot->setObjectName(QStringLiteral("doNotPropagateButton"));
    cancel->setObjectName(QStringLiteral("cancelPropagateButton"));
    layout->addWidget(buttons);
    using Answer = ZVNBeneficiariesManager::PropagationAnswer;
    // Captures by value, since askPropagation has returned by the time a button is pressed. The
    // check box is read before the close, after which the sheet and its children are deleted.
    const auto answer = [this, sheet, row, isListName, oldValue, newValue, alsoListName](Answer chosen) {
        manager_.propagate(row, isListName, oldValue, newValue, chosen, alsoListName->isChecked());
        sheet->close();
        rebuildGroups();
        reloadTable();
    };
    // Each button is connected by itself, because an ActionRole button triggers neither accepted
    // nor rejected.
    connect(propagate, &QPushButton::clicked, sheet, [answer] { answer(Answer::Propagate); });
    connect(doNot, &QPushButton::clicked, sheet, [answer] { answer(Answer::DoNotPropagate); });
    connect(cancel, &QPushButton::clicked, sheet, [answer] { answer(Answer::Cancel); });
    sheet->open();
}

QList<int> ZVNBeneficiariesManagerWindow::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows())
        rows << index.row();
    // The selection lists its rows by range, not from top to bottom; the callers get them
    // ascending.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void ZVNBeneficiariesManagerWindow::mergeSelected()
{
    // Empty when the manager has no merge to offer for these rows; the beep is then the only
    // answer.
    const auto proposal = manager_.mergeProposal(selectedRows());
    if (!proposal) {
        QApplication::beep();
        return;
    }
    showMergeSheet(*proposal);
}

// Runs a turn after the edit, so the proposal is asked for by the two names and not by rows. The
// reload comes before the rows are looked up and selected, as its reset would clear the selection.
void ZVNBeneficiariesManagerWindow::mergeAfterListNameEdit(const QString& oldName, const QString& newName)
{
    const auto proposal = manager_.mergeProposalForListNameEdit(oldName, newName);
    search_->clear();
    rebuildGroups();
    reloadTable();
    if (!proposal) {
        // Nothing to merge with any more: the field shows the name the beneficiary still has.
        QApplication::beep();
        showStoredRow(manager_.rowOfBeneficiaryNamed(oldName));
        return;
    }
    table_->clearSelection();
    for (const QString& name : {oldName, newName})
        table_->selectionModel()->select(model_->index(manager_.rowOfBeneficiaryNamed(name), 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    showMergeSheet(*proposal);
}

void ZVNBeneficiariesManagerWindow::showMergeSheet(const ZVNBeneficiariesManager::MergeProposal& proposal)
{
    auto* sheet = new QDialog(this);
    sheet->setObjectName(QStringLiteral("mergeSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(sheet);
    auto* message = new QLabel(localizedMiscString(proposal.messageKey), sheet);
    message->setWordWrap(true);
    auto* names = new QComboBox(sheet);
    names->setObjectName(QStringLiteral("mergePopup"));
    names->addItems(proposal.names);
    layout->addWidget(message);
    layout->addWidget(names);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, sheet);
    layout->addWidget(buttons);
    // The proposal is copied into the lambda because the reference need not last until the answer.
    // The combo box is read before the sheet closes.
    connect(buttons, &QDialogButtonBox::accepted, sheet, [this, sheet, names, proposal] {
        manager_.merge(proposal, names->currentText());
        sheet->close();
        rebuildGroups();
        reloadTable();
    });
    // Refusing also goes through the manager, which returns the row to show. That row can be shown
    // only after the reload, which drops the current row and its fields.
    connect(buttons, &QDialogButtonBox::rejected, sheet, [this, sheet, proposal] {
        sheet->close();
        const int edited = manager_.cancelMerge(proposal);
        rebuildGroups();
        reloadTable();
        showStoredRow(edited);
    });
    sheet->open();
}

void ZVNBeneficiariesManagerWindow::showStoredRow(int row)
{
    // A row outside the table, such as -1, shows nothing.
    if (row < 0 || row >= model_->rowCount())
        return;
    // setCurrentIndex builds the fields through currentRowChanged when the current row changes;
    // when it does not, the makeRowFields call after it builds them. With fieldsRow_ at -1 the
    // first of the two does the work, and a second one returns early.
    fieldsRow_ = -1;
    table_->setCurrentIndex(model_->index(row, 0));
    makeRowFields(row);
    table_->scrollTo(model_->index(row, 0));
}

void ZVNBeneficiariesManagerWindow::deleteSelected()
{
    // The focus decides between groups and beneficiaries, so one action serves both lists.
    const bool inGroups = groups_->hasFocus();
    const QList<int> rows = inGroups ? QList<int>() : selectedRows();
    QList<int> groupRows;
    for (QListWidgetItem* item : groups_->selectedItems())
        groupRows << groups_->row(item);
    // Refuses an empty selection and the first group row alone: {0} only beeps, while {0, 3} goes
    // on to the warning.
    if ((inGroups && (groupRows.isEmpty() || groupRows == QList<int>{0})) || (!inGroups && rows.isEmpty())) {
        QApplication::beep();
        return;
    }
    const QString information =
        inGroups ? localizedMiscString(groupRows.size() == 1 ? QStringLiteral("deleteGroupWarningMessage")
                                                             : QStringLiteral("deleteGroupsWarningMessage"))
                 : localizedMiscString(rows.size() == 1 ? QStringLiteral("deleteBenficiaryWarningMessage")
                                                        : QStringLiteral("deleteBenficiariesWarningMessage"));
    auto* box =
        new QMessageBox(QMessageBox::Warning, localizedMiscString(QStringLiteral("deleteWarningTitle")),
                        information, QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("deleteAlert"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    QPushButton* confirm =
        box->addButton(localizedMiscString(QStringLiteral("buttonTitleDelete")), QMessageBox::AcceptRole);
    box->addButton(localizedMiscString(QStringLiteral("buttonTitleCancel")), QMessageBox::RejectRole);
    // finished comes for any way of closing the box, so the comparison with confirm is what lets
    // the deletion happen; Escape and Cancel change nothing.
    connect(box, &QMessageBox::finished, this, [this, box, confirm, inGroups, rows, groupRows] {
        if (box->clickedButton() != confirm)
            return;
        if (inGroups)
            manager_.deleteGroupRows(groupRows);
        else
            manager_.deleteBeneficiaryRows(rows);
        rebuildGroups();
        reloadTable();
    });
    QApplication::beep();
    box->open();
}

void ZVNBeneficiariesManagerWindow::showAlert(const QString& message, const QString& information)
{
    // Does not wait for the user: the caller goes on at once, as the group rename does with its
    // rebuild.
    auto* box = new QMessageBox(QMessageBox::Warning, message, information, QMessageBox::Ok, this);
    box->setText(message);
    box->setInformativeText(information);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
    QApplication::beep();
}

void ZVNBeneficiariesManagerWindow::convertRow(int row)
{
    const auto beneficiary = manager_.beneficiaryAtRow(row);
    if (!beneficiary)
        return;
    // Filled in by the call below, whose returned explanation key is not needed here.
    ZVNBeneficiaryConversions::Action action = ZVNBeneficiaryConversions::Action::None;
    ZVNBeneficiaryConversions::slipExplanationKeyForPayment(*beneficiary, &action);
    if (action == ZVNBeneficiaryConversions::Action::ConvertToISO) {
        manager_.convertToISOAtRow(row);
        reloadTable();
        return;
    }
    if (action == ZVNBeneficiaryConversions::Action::None)
        return;
    const ZVNBankInfoClient client(lookUpSession_, lookUpBase_);
    // Guards against an answer that arrives after the window is gone: the pointer is then null and
    // nothing is touched.
    QPointer<ZVNBeneficiariesManagerWindow> self(this);
    manager_.convertWithLookUpAtRow(row, action, client, [self](bool converted, const QString& reason) {
        if (!self)
            return;
        // A failed look-up shows its reason; the table is reloaded either way, so it matches what
        // the manager holds.
        if (!converted)
            self->showAlert(localizedAlertString(QStringLiteral("557a")),
                            localizedAlertString(QStringLiteral("557b")).arg(reason));
        self->reloadTable();
    });
}

void ZVNBeneficiariesManagerWindow::closeEvent(QCloseEvent* event)
{
    // The manager hears of the closing for the close button and for the notification alike, before
    // the base class handles the event.
    manager_.windowWillClose();
    QWidget::closeEvent(event);
}

void ZVNBeneficiariesManagerWindow::keyPressEvent(QKeyEvent* event)
{
    // Keys get here when the focused child has not used them. With the focus in the search field
    // they belong to its text and must not delete beneficiaries.
    if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && !search_->hasFocus()) {
        deleteSelected();
        return;
    }
    QWidget::keyPressEvent(event);
}
