/*
 * Builds the dialog that edits a binder's chart of accounts and connects it to a table model that
 * holds the chart. Buttons, shortcuts and file panels end in calls on that model, whose signals
 * come back to refresh the minus button, the empty hint and the message line. raise() makes the
 * window, gives it the document's chart and then opens it; ok() hands the model's chart to the
 * accounting manager, saves the document and closes. Import and export share one guarded panel
 * pointer, so a second file panel is refused while one is open.
 */
#include "paymentfiles/ui/ZVNChartOfAccountsWindowController.h"

#include "binder/ZVNDocument.h"
#include "foundation/ApplicationIdentity.h"
#include "foundation/Localization.h"
#include "paymentfiles/accounting/ZVNAccountingManager.h"
#include "paymentfiles/accounting/ZVNChartOfAccountsTableModel.h"
#include "platform/AtomicFile.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Looks the key up among the localized misc strings. Keys are read as Latin-1, so they have to
// stay plain literals without other characters.
QString chartWindowText(const char* key)
{
    return localizedMiscString(QString::fromLatin1(key));
}

} // namespace

// The model is made in the initializer list because the body gives it to the table and takes the
// undo actions from its stack. The window starts without a document; setupWithZvnDocument() brings
// the chart.
ZVNChartOfAccountsWindowController::ZVNChartOfAccountsWindowController(QWidget* parent)
    : QDialog(parent), model_(new ZVNChartOfAccountsTableModel(this))
{
    setObjectName(QStringLiteral("chartOfAccountsWindow"));
    setWindowTitle(chartWindowText("chartOfAccountsWindowTitle"));
    // The window deletes itself once closed, so a pointer answered by raise() must not be used
    // after that unless it is held in a QPointer.
    setAttribute(Qt::WA_DeleteOnClose);

    tableView_ = new QTableView(this);
    tableView_->setObjectName(QStringLiteral("tableView"));
    tableView_->setModel(model_);
    tableView_->setAlternatingRowColors(true);
    tableView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableView_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Typing on a selected cell starts its editor at once. SelectedClicked is left out, so a
    // single click on a selected cell does not open it.
    tableView_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::AnyKeyPressed);
    tableView_->verticalHeader()->hide();
    tableView_->horizontalHeader()->setStretchLastSection(true);
    tableView_->horizontalHeader()->setHighlightSections(false);
    tableView_->setColumnWidth(ZVNChartOfAccountsTableModel::NumberColumn, 96);
    tableView_->setAccessibleName(chartWindowText("chartOfAccountsWindowTitle"));

    // The hint is a child of the viewport and belongs to no layout, so it lies over the empty
    // table and refreshEmptyHint() has to place it by hand.
    emptyHint_ = new QLabel(chartWindowText("chartOfAccountsEmpty"), tableView_->viewport());
    emptyHint_->setObjectName(QStringLiteral("emptyHint"));
    emptyHint_->setWordWrap(true);
    emptyHint_->setAlignment(Qt::AlignCenter);
    emptyHint_->setForegroundRole(QPalette::PlaceholderText);

    plusButton_ = new QPushButton(QStringLiteral("+"), this);
    plusButton_->setObjectName(QStringLiteral("plusButton"));
    // The symbol on the button says little by itself, so the same text serves as tooltip and as
    // the name a screen reader speaks.
    plusButton_->setToolTip(chartWindowText("chartOfAccountsAdd"));
    plusButton_->setAccessibleName(chartWindowText("chartOfAccountsAdd"));
    minusButton_ = new QPushButton(QStringLiteral("\u2212"), this);
    minusButton_->setObjectName(QStringLiteral("minusButton"));
    minusButton_->setToolTip(chartWindowText("chartOfAccountsRemove"));
    minusButton_->setAccessibleName(chartWindowText("chartOfAccountsRemove"));
    for (QPushButton* button : {plusButton_, minusButton_})
        button->setFixedWidth(32);

    auto* templateButton = new QPushButton(chartWindowText("chartOfAccountsTemplate"), this);
    templateButton->setObjectName(QStringLiteral("templateButton"));
    importButton_ = new QToolButton(this);
    importButton_->setObjectName(QStringLiteral("importButton"));
    importButton_->setText(chartWindowText("chartOfAccountsImport"));
    // A click opens the menu straight away; the button has no action of its own.
    importButton_->setPopupMode(QToolButton::InstantPopup);
    importButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    importMenu_ = new QMenu(importButton_);
    importMenu_->setObjectName(QStringLiteral("importMenu"));
    // These tags are compared with the numeric values of ListKind in importChartOfAccount(). If
    // the enumerators are renumbered, the tags have to follow, or a menu item starts the wrong
    // import or none.
    const struct
    {
        const char* key;
        int tag;
    } imports[] = {{"chartOfAccountsImportMacCompta", 1}, {"chartOfAccountsImportTabText", 2}};
    for (const auto& item : imports) {
        QAction* action = importMenu_->addAction(chartWindowText(item.key));
        action->setProperty("zvnTag", item.tag);
        // The tag is captured by value because the local table is gone when the constructor
        // returns, long before the menu is used.
        connect(action, &QAction::triggered, this, [this, tag = item.tag] { importChartOfAccount(tag); });
    }
    importButton_->setMenu(importMenu_);
    auto* exportButton = new QPushButton(chartWindowText("chartOfAccountsExport"), this);
    exportButton->setObjectName(QStringLiteral("exportButton"));

    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("messageLabel"));
    message_->setWordWrap(true);
    // Hidden until there is something to tell, so that the empty label takes no space between the
    // tools and the buttons.
    message_->hide();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));

    auto* tools = new QHBoxLayout;
    tools->setSpacing(4);
    tools->addWidget(plusButton_);
    tools->addWidget(minusButton_);
    tools->addSpacing(16);
    tools->addWidget(templateButton);
    tools->addWidget(importButton_);
    tools->addWidget(exportButton);
    tools->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    // The table has the only stretch factor in this column, so extra window height goes to it and
    // not to the button rows.
    layout->addWidget(tableView_, 1);
    layout->addLayout(tools);
    layout->addWidget(message_);
    layout->addWidget(buttons);

    connect(plusButton_, &QPushButton::clicked, this, &ZVNChartOfAccountsWindowController::addAccount);
    connect(minusButton_, &QPushButton::clicked, this, &ZVNChartOfAccountsWindowController::deleteAccount);
    connect(templateButton, &QPushButton::clicked, this,
            &ZVNChartOfAccountsWindowController::createChartOfAccountFromTemplate);
    connect(exportButton, &QPushButton::clicked, this,
            &ZVNChartOfAccountsWindowController::exportChartOfAccount);
    // OK goes through ok(), not straight to accept(), because the chart has to be handed over
    // before the window closes. Escape reaches reject() directly, which ends the same way as
    // cancel().
    connect(buttons, &QDialogButtonBox::accepted, this, &ZVNChartOfAccountsWindowController::ok);
    connect(buttons, &QDialogButtonBox::rejected, this, &ZVNChartOfAccountsWindowController::cancel);
    // The selection model was made by setModel() above, so this connection must come after it.
    // Setting another model would bring a new selection model that is not connected here.
    connect(tableView_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ZVNChartOfAccountsWindowController::updateUserInterface);
    // A model reset clears the selection without selectionChanged being emitted, so the minus
    // button is refreshed here as well; the hint follows because the row count may have become
    // zero or left it.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        updateUserInterface();
        refreshEmptyHint();
    });
    connect(model_, &ZVNChartOfAccountsTableModel::refused, this,
            &ZVNChartOfAccountsWindowController::showMessage);

    // Keys: Ctrl+N adds, Delete removes (not while a cell is edited: its editor takes the key first),
    // Ctrl+Z and Ctrl+Shift+Z undo and redo the window's changes.
    auto* add = new QAction(this);
    add->setShortcut(QKeySequence::New);
    connect(add, &QAction::triggered, this, &ZVNChartOfAccountsWindowController::addAccount);
    auto* remove = new QAction(this);
    remove->setShortcut(QKeySequence::Delete);
    connect(remove, &QAction::triggered, this, &ZVNChartOfAccountsWindowController::deleteAccount);
    // Actions made by the undo stack follow its state: they are disabled when there is nothing to
    // undo or redo, without any code here.
    QAction* undo = model_->undoStack().createUndoAction(this);
    undo->setShortcut(QKeySequence::Undo);
    QAction* redo = model_->undoStack().createRedoAction(this);
    redo->setShortcut(QKeySequence::Redo);
    // These actions sit in no menu or toolbar. A shortcut works only once its action has been
    // added to a widget, hence addAction() on the window.
    for (QAction* action : {add, remove, undo, redo}) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    undo->setObjectName(QStringLiteral("undoAction"));

    resize(560, 560);
    // Sets the starting state by hand, since no signal has fired yet: nothing is selected, so the
    // minus button is disabled.
    updateUserInterface();
    refreshEmptyHint();
}

// This static method hides QWidget::raise() for the class; bringing an existing window to the
// front needs the qualified call window->QWidget::raise(). The chart is set before open() so that
// the window appears filled. open() returns at once, and the caller gets the window while the user
// still works in it.
ZVNChartOfAccountsWindowController* ZVNChartOfAccountsWindowController::raise(QWidget* parent,
                                                                              ZVNDocument& document)
{
    auto* window = new ZVNChartOfAccountsWindowController(parent);
    window->setupWithZvnDocument(&document);
    window->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    window->open();
    return window;
}

// A null document is accepted and gives an empty chart; ok() then has nowhere to hand the chart to
// and just closes the window.
void ZVNChartOfAccountsWindowController::setupWithZvnDocument(ZVNDocument* document)
{
    document_ = document;
    std::shared_ptr<ZVNChartOfAccounts> chart;
    if (document)
        chart = document->accountingManager()->chartOfAccountsOfCurrentBinder();
    // The manager may answer no chart. A new one stands in for it, because the export, for one,
    // dereferences the model's chart without a check.
    model_->setChart(chart ? chart : std::make_shared<ZVNChartOfAccounts>());
}

// Answers a reference, not a copy: whoever needs the chart after the window is gone must copy the
// shared pointer.
const std::shared_ptr<ZVNChartOfAccounts>& ZVNChartOfAccountsWindowController::chartOfAccounts() const
{
    return model_->chart();
}

void ZVNChartOfAccountsWindowController::updateUserInterface()
{
    const QItemSelectionModel* selection = tableView_->selectionModel();
    // selectedRows() counts a row only when all its columns are selected, which the table's
    // SelectRows behaviour sees to.
    minusButton_->setEnabled(selection && !selection->selectedRows().isEmpty());
}

// Shows the hint for an empty table and fits it into the viewport with a margin of 24 on each
// side: a viewport of 500 × 400 gives a hint of 452 × 352.
void ZVNChartOfAccountsWindowController::refreshEmptyHint()
{
    emptyHint_->setVisible(model_->rowCount() == 0);
    emptyHint_->setGeometry(tableView_->viewport()->rect().adjusted(24, 24, -24, -24));
}

void ZVNChartOfAccountsWindowController::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // No layout moves the hint, so it would keep its old size and place if this call were missing.
    refreshEmptyHint();
}

// Replaces the last message. An empty text hides the line, which the export uses to clear an
// earlier failure.
void ZVNChartOfAccountsWindowController::showMessage(const QString& text)
{
    message_->setText(text);
    message_->setVisible(!text.isEmpty());
}

// --- Actions ----------------------------------------------------------------------------------------------

void ZVNChartOfAccountsWindowController::createChartOfAccountFromTemplate()
{
    // The model answers how many accounts it added, and that number picks the plural form. Zero is
    // reported too, so the click never passes without an answer.
    const int added = model_->createFromTemplate(languageCode());
    showMessage(localizedMiscPluralString(QStringLiteral("chartOfAccountsImported"), added));
}

void ZVNChartOfAccountsWindowController::importChartOfAccount(int tag)
{
    if (tag == int(ZVNChartOfAccounts::ListKind::MacCompta))
        importChartOfAccountsMacCompta();
    else if (tag == int(ZVNChartOfAccounts::ListKind::TabText))
        importChartOfAccountsTabTextNameNumber();
}

void ZVNChartOfAccountsWindowController::importChartOfAccountsMacCompta()
{
    openImportPanel(ZVNChartOfAccounts::ListKind::MacCompta);
}

void ZVNChartOfAccountsWindowController::importChartOfAccountsTabTextNameNumber()
{
    openImportPanel(ZVNChartOfAccounts::ListKind::TabText);
}

void ZVNChartOfAccountsWindowController::openImportPanel(ZVNChartOfAccounts::ListKind kind)
{
    // The pointer clears itself when the panel is deleted. Until then a further import or export
    // request is dropped, and the open panel stays as it is.
    if (panel_)
        return;
    auto* panel = new QFileDialog(this, chartWindowText("importChartOfAccountsTitle"));
    panel->setObjectName(QStringLiteral("importPanel"));
    // Set before the other properties, as QFileDialog asks. With Qt's own dialog the labels and
    // the tooltip set below do not depend on the platform's panel.
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setFileMode(QFileDialog::ExistingFile);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    panel->setLabelText(QFileDialog::Accept, chartWindowText("importChartOfAccountsButton"));
    // MacCompta is a product name and stays untranslated; the other list is described by a
    // localized text. Either one fills the placeholder in the message below.
    const QString list = kind == ZVNChartOfAccounts::ListKind::MacCompta
                             ? QStringLiteral("MacCompta")
                             : chartWindowText("importChartOfAccountsMessageTabText");
    panel->setLabelText(QFileDialog::LookIn, chartWindowText("importChartOfAccountsMessage").arg(list));
    panel->setToolTip(chartWindowText("importChartOfAccountsMessage").arg(list));
    panel->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setWindowModality(Qt::WindowModal);
    // open() does not wait for the user, so the kind is captured by value for the later choice.
    // Cancelling the panel emits no fileSelected, and the chart stays untouched.
    connect(panel, &QFileDialog::fileSelected, this,
            [this, kind](const QString& path) { importChartOfAccountFile(kind, path); });
    panel_ = panel;
    panel->open();
}

void ZVNChartOfAccountsWindowController::importChartOfAccountFile(ZVNChartOfAccounts::ListKind kind,
                                                                  const QString& path)
{
    QList<int> refusedLines;
    QString error;
    const std::optional<int> added = model_->importFile(kind, path, &refusedLines, &error);
    // An absent count means failure and carries an error text. A count of 0 is a success and goes
    // on to the normal message.
    if (!added) {
        showMessage(error);
        return;
    }
    QString text = localizedMiscPluralString(QStringLiteral("chartOfAccountsImported"), *added);
    if (!refusedLines.isEmpty()) {
        QStringList numbers;
        // At most 20 line numbers are listed: 23 refused lines give the first 20 and then "…",
        // while exactly 20 give no "…".
        for (int line : std::as_const(refusedLines).mid(0, 20))
            numbers.append(QString::number(line));
        if (refusedLines.size() > 20)
            numbers.append(QStringLiteral("…"));
        text += QLatin1Char(' ') +
                chartWindowText("chartOfAccountsLinesPassedOver").arg(numbers.join(QStringLiteral(", ")));
    }
    showMessage(text);
}

void ZVNChartOfAccountsWindowController::exportChartOfAccount()
{
    if (panel_)
        return;
    auto* panel = new QFileDialog(this, chartWindowText("chartOfAccountsExport"));
    panel->setObjectName(QStringLiteral("exportPanel"));
    panel->setOption(QFileDialog::DontUseNativeDialog);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    // Added when the user types a name without an extension: "accounts" becomes "accounts.txt".
    panel->setDefaultSuffix(QStringLiteral("txt"));
    panel->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    panel->selectFile(chartWindowText("chartOfAccountsWindowTitle") + QStringLiteral(".txt"));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setWindowModality(Qt::WindowModal);
    connect(panel, &QFileDialog::fileSelected, this,
            [this](const QString& path) { exportChartOfAccountToFile(path); });
    panel_ = panel;
    panel->open();
}

// Writes the chart as tab-separated UTF-8 text and tells through the result whether the file was
// committed; a failure is also shown in the message line.
bool ZVNChartOfAccountsWindowController::exportChartOfAccountToFile(const QString& path)
{
    const QByteArray bytes = model_->chart()->tabTextNameNumber().toUtf8();
    AtomicFile file(path);
    // The steps run in order and stop at the first failure, so a short write never reaches
    // commit(). The comparison is in bytes, not characters: "ü" counts as two in UTF-8.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        showMessage(chartWindowText("chartOfAccountsExportFailed").arg(file.errorString()));
        return false;
    }
    showMessage(QString());
    return true;
}

// Adds a row through the model and leaves the user typing in its name cell. A negative row means
// that nothing was added, and the selection stays as it was.
void ZVNChartOfAccountsWindowController::addAccount()
{
    const int row = model_->addAccount();
    if (row < 0)
        return;
    const QModelIndex name = model_->index(row, ZVNChartOfAccountsTableModel::NameColumn);
    // ClearAndSelect drops the earlier selection, so a Delete that follows cannot take other
    // accounts along with the new one.
    tableView_->selectionModel()->select(name,
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    tableView_->setCurrentIndex(name);
    tableView_->scrollTo(name);
    tableView_->edit(name);
}

// The Delete shortcut also arrives here when the minus button is disabled; the list is then empty.
// The rows go to the model in one call because their numbers all refer to the table before any
// removal. They come in the selection's order, which need not be ascending.
void ZVNChartOfAccountsWindowController::deleteAccount()
{
    QList<int> rows;
    for (const QModelIndex& index : tableView_->selectionModel()->selectedRows())
        rows.append(index.row());
    model_->removeAccountsAtRows(rows);
}

void ZVNChartOfAccountsWindowController::ok()
{
    // The pointer is null when no document was given or it has been destroyed meanwhile; the
    // window then simply closes.
    if (document_) {
        document_->accountingManager()->setChartOfAccountsOfCurrentBinder(model_->chart());
        // The chart lives in the binder file and in no crash backup: confirmed, it is saved now, as the own
        // accounts are, so that a crash does not take back what the user has just confirmed.
        document_->saveWithWaitPanel();
    }
    // Comes last because accepting closes the window, which then deletes itself.
    accept();
}

void ZVNChartOfAccountsWindowController::cancel()
{
    reject();
}
