/*
 * Lets the user edit a binder's own accounts in a window-modal dialog: a list that can be
 * reordered, the fields of the chosen account, and its bank's logo and help. The edits go into
 * working copies held by editor_; Cancel drops them with the sheet, and OK checks them before they
 * are applied to the binder and saved. shownName_ ties the fields to one copy:
 * displaySelectedAccount fills them and sets it, saveSelectedAccount writes them back under it, so
 * whatever is about to refill the fields has to save first. Leaving a field leads through
 * eventFilter to fieldLeft, which derives clearing, IBAN, bank name and town from one another.
 * loading_ keeps the handlers quiet while the sheet itself changes widgets, and correcting_ does
 * so while the correction sheet for a postal number is open.
 */
#include "mainwindow/ui/ZVNMyAccountsSheet.h"

#include "binder/ZVNDocument.h"
#include "foundation/ErrorLogBridge.h"
#include "foundation/Localization.h"
#include "foundation/ModifierKeys.h"
#include "mainwindow/ui/ZVNWindow.h"
#include "mainwindow/ui/ZVNWindowController.h"
#include "model/MyAccount.h"
#include "model/MyAccountBankTables.h"
#include "panes/ZVNManageMyAccounts.h"
#include "platform/NotificationCenter.h"
#include "rules/AccountRules.h"
#include "rules/IBANFormatter.h"
#include "rules/TextLengthFormatter.h"
#include "rules/ZVNClearingsManager.h"
#include "slips/ZVNClearingSearch.h"
#include "slips/ui/WindowClearingController.h"
#include "slips/ui/ZVNFormatterCorrectionDialog.h"
#include "slips/ui/ZVNTextField.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMap>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The account's fields in the sheet's order: property, label key, most characters (0: no limit; -1: an
// IBAN field).
struct MyAccountsSheetField
{
    // Serves as the key in fields_ and as the field's object name. The methods below find the
    // fields by this text, so a spelling changed here has to be changed there too.
    const char* property;
    const char* label;
    int length;
};
// The order here is the order of the form's rows. Each property also needs a value in
// displaySelectedAccount: without one the field shows empty, and the next save writes that empty
// text into the account.
const MyAccountsSheetField myAccountsSheetFields[] = {
    {"myAccountName", "labelAccountName", 40},
    {"myClearing", "labelClearing", 7},
    {"myBankNameShortUserDefined", "labelBankShort", 5},
    {"myAccount", "labelAccountNumber", 0},
    {"myIBAN", "labelIBAN", -1},
    {"myTaxesDebitAccount", "labelTaxesDebitAccount", 0},
    {"myName", "labelAccountHolder", 70},
    {"myComplement", "labelComplement", 40},
    {"myAdress", "labelAdress", 40},
    {"myZip", "labelMyZip", 16},
    {"myCity", "labelMyCity", 35},
    {"myTelebankingContract", "labelContractBank", 0},
    {"accMyAccountNumber", "labelAccountingNumber", 0},
};

// A missing field reads as empty instead of crashing, and a field holding only blanks counts as
// empty in the checks below.
QString myAccountsSheetText(ZVNTextField* field)
{
    return field ? field->text().trimmed() : QString();
}

// Set by the constructor and searched for by of(), which finds an open sheet among the window's
// children with it.
const char* const myAccountsSheetObjectName = "myAccountsSheet";

// The accounts list: its rows are dragged as an archived list of row numbers and dropped between rows;
// the sheet reorders its copies and rebuilds the list, so the view itself moves nothing.
class MyAccountsSheetList : public QListWidget
{
public:
    MyAccountsSheetList(ZVNMyAccountsSheet& sheet, QWidget* parent) : QListWidget(parent), sheet_(sheet)
    {
        setDragDropMode(QAbstractItemView::DragDrop);
        setDefaultDropAction(Qt::MoveAction);
        setDropIndicatorShown(true);
        // Drops go between rows rather than onto a row, which fits the insertion row that
        // dropEvent works out.
        setDragDropOverwriteMode(false);
    }

protected:
    // The list's model asks here for the types it can take, so the view's own drag handling lets
    // nothing but dragged rows through.
    QStringList mimeTypes() const override { return {ZVNManageMyAccounts::rowListType()}; }
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override
    {
        QList<int> rows;
        for (QListWidgetItem* item : items)
            rows.append(row(item));
        // The items come in no promised order; once sorted, the archive names the rows from top to
        // bottom.
        std::sort(rows.begin(), rows.end());
        return sheet_.mimeDataForRows(rows);
    }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    void dragEnterEvent(QDragEnterEvent* event) override
    {
        // Row numbers mean something only in the list they were dragged from, so a drag from
        // another list or program is turned away even when its type fits.
        if (event->source() == this && event->mimeData()->hasFormat(ZVNManageMyAccounts::rowListType()))
            QListWidget::dragEnterEvent(event);
        else
            event->ignore();
    }
    // Turns the pointer's position into the row to insert before and leaves the move itself to the
    // sheet.
    void dropEvent(QDropEvent* event) override
    {
        const QPoint point = event->position().toPoint();
        // A drop below the last row hits no item and means the end of the list.
        int before = count();
        if (QListWidgetItem* item = itemAt(point)) {
            // The upper part of a row inserts before it, the rest after it. With row 2 covering y
            // 40 to 59, the centre is 49: a drop at 48 gives 2, a drop at 49 gives 3.
            const QRect rect = visualItemRect(item);
            before = row(item) + (point.y() >= rect.center().y() ? 1 : 0);
        }
        // The sheet rebuilds the list in this call, so the item found above must not be used after
        // it.
        sheet_.dropRows(*event->mimeData(), before);
        // Copied, as far as the view knows: it must not remove the rows the sheet has already moved.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        // The base class's handler is not called, so its clean-up is done here: scrolling stops,
        // the dragging state ends and the drop indicator is painted over.
        stopAutoScroll();
        setState(QAbstractItemView::NoState);
        viewport()->update();
    }

private:
    ZVNMyAccountsSheet& sheet_;
};

} // namespace

// Returns null without a document, and the sheet already open rather than a second one, since two
// sheets would each hold their own copies of the same accounts and the later OK would overwrite
// the earlier.
ZVNMyAccountsSheet* ZVNMyAccountsSheet::openOn(ZVNWindowController& controller)
{
    ZVNDocument* document = controller.document();
    if (!document)
        return nullptr;
    if (ZVNMyAccountsSheet* open = of(controller))
        return open;
    auto* sheet = new ZVNMyAccountsSheet(*document, &controller.window());
    // The sheet deletes itself when it closes, so a caller must not keep the plain pointer beyond
    // that.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Shows the sheet and returns at once; the outcome is handled in accept(), not here.
    sheet->open();
    return sheet;
}

ZVNMyAccountsSheet* ZVNMyAccountsSheet::of(const ZVNWindowController& controller)
{
    // Visibility is asked because a closed sheet stays a child of the window until the event loop
    // deletes it; such a sheet must not be handed out as the open one.
    for (auto* sheet : controller.window().findChildren<ZVNMyAccountsSheet*>(
             QString::fromLatin1(myAccountsSheetObjectName), Qt::FindDirectChildrenOnly))
        if (sheet->isVisible())
            return sheet;
    return nullptr;
}

// Builds the widgets first and fills them at the end from the editor's copies. The document is
// kept by reference and has to outlive the sheet.
ZVNMyAccountsSheet::ZVNMyAccountsSheet(ZVNDocument& document, QWidget* parent)
    : QDialog(parent), document_(document), editor_(std::make_unique<ZVNManageMyAccounts>(document.zvnData()))
{
    setObjectName(QString::fromLatin1(myAccountsSheetObjectName));
    setWindowTitle(localizedMiscString(QStringLiteral("myAccountsWindowTitle")));
    setWindowModality(Qt::WindowModal);

    auto* outer = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    outer->addLayout(columns, 1);

    auto* left = new QVBoxLayout;
    list_ = new MyAccountsSheetList(*this, this);
    list_->setObjectName(QStringLiteral("myAccountsList"));
    list_->setMinimumWidth(180);
    left->addWidget(list_, 1);
    emptyHint_ = new QLabel(localizedMiscString(QStringLiteral("myAccountsEmptyHint")), this);
    emptyHint_->setObjectName(QStringLiteral("myAccountsEmptyHint"));
    emptyHint_->setWordWrap(true);
    emptyHint_->setForegroundRole(QPalette::PlaceholderText);
    left->addWidget(emptyHint_);
    auto* buttons = new QHBoxLayout;
    newButton_ = new QToolButton(this);
    newButton_->setObjectName(QStringLiteral("newButton"));
    newButton_->setText(QStringLiteral("+"));
    newButton_->setToolTip(localizedMiscString(QStringLiteral("myAccountsNewTooltip")));
    deleteButton_ = new QToolButton(this);
    deleteButton_->setObjectName(QStringLiteral("deleteButton"));
    deleteButton_->setText(QStringLiteral("\u2212"));
    deleteButton_->setToolTip(localizedMiscString(QStringLiteral("myAccountsDeleteTooltip")));
    actionsButton_ = new QToolButton(this);
    actionsButton_->setObjectName(QStringLiteral("actionsButton"));
    actionsButton_->setText(QStringLiteral("\u2026"));
    actionsButton_->setPopupMode(QToolButton::InstantPopup);
    actionsButton_->setToolTip(localizedMiscString(QStringLiteral("myAccountsActionsTooltip")));
    actionsButton_->setAccessibleName(localizedMiscString(QStringLiteral("myAccountsActionsTooltip")));
    auto* actions = new QMenu(actionsButton_);
    // The object names matter beyond styling: the "+" button finds the import action by its name,
    // and displaySelectedAccount finds the duplicate and copy actions by theirs.
    const auto addAction = [&](const char* name, const char* text, auto slot) {
        QAction* action = actions->addAction(localizedMiscString(QString::fromLatin1(text)));
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    addAction("duplicateAccountAction", "myAccountsDuplicateTooltip", [this] { duplicateAccount(); });
    addAction("separatorAction", "myAccountsSeparatorTooltip", [this] { addSeparator(); });
    QAction* copy = addAction("copyAccountAction", "menuCopy", [this] {
        if (const auto account = editor_->accountAtRow(list_->currentRow())) {
            // Text still only in the fields goes into the copy first, so the clipboard receives
            // what the user sees.
            saveSelectedAccount();
            document_.copyAMyAccountToClipboard(account);
        }
    });
    copy->setShortcut(QKeySequence::Copy);
    // Such a shortcut acts only while a widget holding the action has the focus. That is why the
    // action is also added to the list; sitting in the menu would not be enough.
    copy->setShortcutContext(Qt::WidgetShortcut);
    list_->addAction(copy);
    QAction* paste = addAction("pasteAccountAction", "menuPaste", [this] { pasteAccount(); });
    paste->setShortcut(QKeySequence::Paste);
    paste->setShortcutContext(Qt::WidgetShortcut);
    list_->addAction(paste); // Ctrl+V on the list; in a field it pastes text
    addAction("importAccountAction", "myAccountsImportTooltip", [this] {
        const QString path =
            QFileDialog::getOpenFileName(this, localizedMiscString(QStringLiteral("myAccountsImportTitle")),
                                         QStandardPaths::writableLocation(QStandardPaths::DesktopLocation),
                                         localizedMiscString(QStringLiteral("myAccountsFileFilter")));
        // An empty path means that the file dialog was cancelled.
        if (!path.isEmpty())
            importAccountFile(path);
    });
    actionsButton_->setMenu(actions);
    buttons->addWidget(newButton_);
    buttons->addWidget(deleteButton_);
    buttons->addWidget(actionsButton_);
    buttons->addStretch(1);
    left->addLayout(buttons);
    columns->addLayout(left);

    auto* pane = new QWidget(this);
    buildFields(pane);
    columns->addWidget(pane, 2);

    auto* right = new QVBoxLayout;
    bankLogo_ = new QLabel(this);
    bankLogo_->setObjectName(QStringLiteral("bankLogo"));
    bankLogo_->setFixedHeight(40);
    right->addWidget(bankLogo_);
    help_ = new QTextBrowser(this);
    help_->setObjectName(QStringLiteral("helpText"));
    help_->setOpenExternalLinks(false);
    help_->setMinimumWidth(220);
    right->addWidget(help_, 1);
    columns->addLayout(right, 1);

    faultLabel_ = new QLabel(this);
    faultLabel_->setObjectName(QStringLiteral("faultLabel"));
    faultLabel_->setWordWrap(true);
    faultLabel_->setStyleSheet(QStringLiteral("color: #b00020;"));
    outer->addWidget(faultLabel_);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    okButton_ = box->button(QDialogButtonBox::Ok);
    cancelButton_ = box->button(QDialogButtonBox::Cancel);
    okButton_->setDefault(true);
    outer->addWidget(box);

    connect(box, &QDialogButtonBox::accepted, this, &ZVNMyAccountsSheet::accept);
    connect(box, &QDialogButtonBox::rejected, this, &ZVNMyAccountsSheet::reject);
    // With Alt, "+" imports an account file instead of making an empty account.
    connect(newButton_, &QToolButton::clicked, this, [this, actions] {
        // The action is looked up at the click and triggered, so Alt with "+" takes the same path
        // as the menu item, file dialog included.
        if (isOptionKeyDown())
            actions->findChild<QAction*>(QStringLiteral("importAccountAction"))->trigger();
        else
            newAccount();
    });
    connect(deleteButton_, &QToolButton::clicked, this, &ZVNMyAccountsSheet::deleteAccount);
    connect(list_, &QListWidget::currentRowChanged, this, [this] {
        // reloadList moves the current row while it rebuilds the list, and it fills the fields
        // itself once it has finished.
        if (loading_)
            return;
        saveSelectedAccount(); // the fields still show the account being left
        displaySelectedAccount();
    });
    // Selects the first account; in a binder without accounts the same call selects nothing and
    // shows the hint.
    reloadList(0);
    // A binder's first account: "+" is where the user starts.
    if (editor_->rowCount() == 0)
        newButton_->setFocus(Qt::OtherFocusReason);
    resize(1000, 560);
}

// A field that still has the focus ends its editing while the dialog goes: nothing of the sheet may answer
// then, half destroyed.
ZVNMyAccountsSheet::~ZVNMyAccountsSheet()
{
    // The base class deletes the fields after this class's members are gone, so both ways back
    // into the sheet are cut here: the event filter that leads to fieldLeft and the connection
    // that leads to nameEditingFinished.
    for (ZVNTextField* textField : std::as_const(fields_)) {
        textField->removeEventFilter(this);
        textField->disconnect(this);
    }
}

// Makes one form row for each table entry. The town and clearing fields are wrapped in a larger
// widget for the form, but fields_ holds the text field itself in these cases too, so the other
// methods treat all of them alike.
void ZVNMyAccountsSheet::buildFields(QWidget* pane)
{
    auto* form = new QFormLayout(pane);
    form->setContentsMargins(0, 0, 0, 0);
    for (const MyAccountsSheetField& spec : myAccountsSheetFields) {
        const QString property = QString::fromLatin1(spec.property);
        auto* field = new ZVNTextField(pane);
        field->setObjectName(property);
        if (spec.length < 0)
            field->setFormatter(std::make_shared<IBANFormatter>());
        else if (spec.length > 0) {
            // Each limited field has a formatter of its own, because displaySelectedAccount
            // changes the holder name's limit and that must not reach another field.
            auto formatter = std::make_shared<TextLengthFormatter>();
            formatter->setTextLength(spec.length);
            field->setFormatter(formatter);
        }
        // Through this filter the sheet learns that a field is being left.
        field->installEventFilter(this);
        fields_.insert(property, field);
        if (property == QLatin1String("myBankNameShortUserDefined")) {
            // The limit is said where the user types, rather than found out from a cut name.
            const QString limit = localizedMiscString(QStringLiteral("myAccountsBankShortLimit"));
            field->setPlaceholderText(limit);
            field->setToolTip(limit);
            field->setAccessibleDescription(limit);
        }
        auto* label = new QLabel(localizedMiscString(QString::fromLatin1(spec.label)), pane);
        label->setObjectName(property + QStringLiteral("Label"));
        QWidget* shown = field;
        if (property == QLatin1String("myCity")) {
            // The towns of the typed postal code to choose from; any town may still be typed.
            townBox_ = new QComboBox(pane);
            townBox_->setObjectName(QStringLiteral("myCityBox"));
            townBox_->setEditable(true);
            // A town typed by the user is not added to the box, which keeps offering just the
            // towns of the postal code.
            townBox_->setInsertPolicy(QComboBox::NoInsert);
            // The field becomes the box's own edit line, so whatever clears or refills the box
            // also changes the town's text. Code that refills the box has to set the text
            // afterwards.
            townBox_->setLineEdit(field);
            shown = townBox_;
        } else if (property == QLatin1String("myClearing")) {
            auto* row = new QWidget(pane);
            auto* layout = new QHBoxLayout(row);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(field, 1);
            auto* loupe = new QToolButton(row);
            loupe->setObjectName(QStringLiteral("clearingsLoupeButton"));
            // The desktop's search picture where its theme has one; dots otherwise, as for any chooser.
            loupe->setIcon(QIcon::fromTheme(QStringLiteral("edit-find")));
            if (loupe->icon().isNull())
                loupe->setText(QStringLiteral("\u2026"));
            loupe->setAccessibleName(localizedMiscString(QStringLiteral("myAccountsClearingSearchTooltip")));
            loupe->setToolTip(localizedMiscString(QStringLiteral("myAccountsClearingSearchTooltip")));
            connect(loupe, &QToolButton::clicked, this, &ZVNMyAccountsSheet::openClearingSearch);
            layout->addWidget(loupe);
            shown = row;
        }
        form->addRow(label, shown);
        // Tied to the property rather than to a position, so the box follows the charges account
        // if the table is reordered. The currency popup follows the IBAN in the same way.
        if (property == QLatin1String("myTaxesDebitAccount")) {
            business_ = new QCheckBox(localizedMiscString(QStringLiteral("labelBusinessAccount")), pane);
            business_->setObjectName(QStringLiteral("businessAccountCheckBox"));
            form->addRow(QString(), business_);
        }
        if (property == QLatin1String("myIBAN")) {
            currencies_ = new QComboBox(pane);
            currencies_->setObjectName(QStringLiteral("currenciesPopup"));
            currencies_->addItems(ZVNManageMyAccounts::myCurrencies());
            auto* currencyLabel = new QLabel(localizedMiscString(QStringLiteral("labelCurrency")), pane);
            currencyLabel->setBuddy(currencies_);
            form->addRow(currencyLabel, currencies_);
        }
    }
    upload_ = new QCheckBox(localizedMiscString(QStringLiteral("labelUploadFiles")), pane);
    upload_->setObjectName(QStringLiteral("uploadFilesCheckBox"));
    deactivate_ = new QCheckBox(localizedMiscString(QStringLiteral("labelDeactivateAccount")), pane);
    deactivate_->setObjectName(QStringLiteral("deactivateAccountCheckBox"));
    form->addRow(QString(), upload_);
    form->addRow(QString(), deactivate_);
    // An inactive account sends nothing.
    connect(deactivate_, &QCheckBox::toggled, this, [this](bool inactive) {
        // displayConnectionStuff sets both switches from the account; without this test, checking
        // this box there would override the upload switch.
        if (loading_)
            return;
        upload_->setEnabled(!inactive);
        // Activating the account again also checks the upload, whatever it was before the account
        // was deactivated.
        upload_->setChecked(!inactive);
    });
    connect(fields_.value(QStringLiteral("myAccountName")), &QLineEdit::editingFinished, this,
            &ZVNMyAccountsSheet::nameEditingFinished);
}

// --- The list
// -------------------------------------------------------------------------------------------------

void ZVNMyAccountsSheet::reloadList(int selectRow)
{
    loading_ = true;
    list_->clear();
    for (int row = 0; row < editor_->rowCount(); ++row)
        list_->addItem(editor_->titleOfRow(row));
    // Keeps the row inside the list: asking for row 5 of three gives 2, and an empty list gives
    // -1, which is no row.
    list_->setCurrentRow(qBound(-1, selectRow, editor_->rowCount() - 1));
    emptyHint_->setVisible(editor_->rowCount() == 0);
    loading_ = false;
    // The row handler was silent during the rebuild, so the fields are filled here, once.
    displaySelectedAccount();
}

void ZVNMyAccountsSheet::newAccount()
{
    saveSelectedAccount();
    addAccountRow(editor_->newAccount());
}

// Shows a row just added and selects its whole name, so that the user's first keystroke replaces
// the name it was given.
void ZVNMyAccountsSheet::addAccountRow(int row)
{
    reloadList(row);
    if (ZVNTextField* name = field(QStringLiteral("myAccountName"))) {
        name->setFocus();
        name->selectAll();
    }
}

void ZVNMyAccountsSheet::duplicateAccount()
{
    saveSelectedAccount();
    const int row = editor_->duplicateRow(list_->currentRow());
    // A negative row means that nothing was duplicated; list, fields and focus then stay as they
    // are.
    if (row >= 0)
        addAccountRow(row);
}

void ZVNMyAccountsSheet::addSeparator()
{
    saveSelectedAccount();
    const int selected = list_->currentRow();
    editor_->appendSeparator();
    // The row is selected again by its number, which holds because the separator is put behind it.
    reloadList(selected);
}

// True only when an account was added. A clipboard without an account is passed over in silence,
// while an archive that cannot be read is logged and shown to the user.
bool ZVNMyAccountsSheet::pasteAccount()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasFormat(ZVNManageMyAccounts::pasteboardType()))
        return false;
    QString error;
    const auto account =
        ZVNManageMyAccounts::accountFromArchive(data->data(ZVNManageMyAccounts::pasteboardType()), &error);
    if (!account) {
        errorLogReport(error, QStringLiteral("-[ZVNManageMyAccounts5PWindowController paste:]"));
        QApplication::beep();
        showFault(localizedMiscString(QStringLiteral("myAccountsPasteRefused")).arg(error), QString());
        return false;
    }
    // The fields are saved only once the archive has been read, so a refused paste leaves the
    // copies as they were.
    saveSelectedAccount();
    faultLabel_->clear();
    addAccountRow(editor_->addAccount(account));
    return true;
}

// Works like pasteAccount, with the account read from a file: a refusal returns before anything is
// saved or added.
bool ZVNMyAccountsSheet::importAccountFile(const QString& path)
{
    QString error;
    const auto account = ZVNManageMyAccounts::accountFromFile(path, &error);
    if (!account) {
        errorLogReport(error,
                       QStringLiteral("-[ZVNManageMyAccounts5PWindowController newAccount:]_block_invoke"));
        QApplication::beep();
        showFault(localizedMiscString(QStringLiteral("myAccountsImportRefused")).arg(error), QString());
        return false;
    }
    saveSelectedAccount();
    faultLabel_->clear();
    addAccountRow(editor_->addAccount(account));
    return true;
}

// The caller owns the result; in a drag the list hands it on to Qt.
QMimeData* ZVNMyAccountsSheet::mimeDataForRows(const QList<int>& rows) const
{
    auto* data = new QMimeData;
    data->setData(ZVNManageMyAccounts::rowListType(), ZVNManageMyAccounts::rowsArchive(rows));
    return data;
}

// beforeRow counts in the list as it stood before the move, and the row count means the end:
// taking the first of three rows to the end arrives as 3.
bool ZVNMyAccountsSheet::dropRows(const QMimeData& data, int beforeRow)
{
    // This text is reported when the data holds no row list at all; otherwise rowsFromArchive gets
    // the chance to fill in its own reason.
    QString error = QStringLiteral("no rows");
    const std::optional<QList<int>> rows =
        data.hasFormat(ZVNManageMyAccounts::rowListType())
            ? ZVNManageMyAccounts::rowsFromArchive(data.data(ZVNManageMyAccounts::rowListType()), &error)
            : std::nullopt;
    if (!rows) {
        errorLogReport(
            error, QStringLiteral(
                       "-[ZVNManageMyAccounts5PWindowController tableView:acceptDrop:row:dropOperation:]"));
        QApplication::beep();
        showFault(localizedMiscString(QStringLiteral("myAccountsDragRefused")).arg(error), QString());
        return false;
    }
    saveSelectedAccount();
    // Read after saving, which may have renamed the account.
    const QString shown = shownName_;
    const int selected = list_->currentRow();
    // Without a move the list is not rebuilt, and the selection stays where it is.
    if (!editor_->moveRows(*rows, beforeRow))
        return false;
    const int shownRow = editor_->rowOfAccountNamed(shown);
    // The selection follows the account, not the row number: with A shown in A, B, C and moved to
    // the end, A is found at row 2 and selected there. Where no account was shown, the old row
    // number is used.
    reloadList(shown.isEmpty() ? selected : shownRow);
    return true;
}

void ZVNMyAccountsSheet::deleteAccount()
{
    const int row = list_->currentRow();
    if (row < 0)
        return;
    shownName_.clear(); // the fields' account goes: nothing of it is saved
    editor_->deleteRow(row);
    // Selects the row that moved up into the gap. After the last of three rows is deleted, the
    // smaller of 2 and 1 selects row 1; after the only row is deleted, -1 selects nothing.
    reloadList(qMin(row, editor_->rowCount() - 1));
}

// --- The fields
// -----------------------------------------------------------------------------------------------

void ZVNMyAccountsSheet::displaySelectedAccount()
{
    // Fills the fields and everything that depends on them from the copy at the current row. A row
    // without an account leaves shownName_ empty, which tells the other methods that there is
    // nothing to save, check or look up.
    const auto account = editor_->accountAtRow(list_->currentRow());
    shownName_ = account ? account->myAccountName() : QString();
    // The former value is put back at the end rather than false, so a caller that is itself
    // loading is not cut short.
    const bool wasLoading = loading_;
    loading_ = true;
    const QHash<QString, QString> values =
        account
            ? QHash<QString, QString>{{QStringLiteral("myAccountName"), account->myAccountName()},
                                      {QStringLiteral("myClearing"), account->myClearing()},
                                      {QStringLiteral("myBankNameShortUserDefined"),
                                       account->myBankNameShortUserDefined()},
                                      {QStringLiteral("myAccount"), account->myAccount()},
                                      {QStringLiteral("myIBAN"), formattedIBAN(account->storedMyIBAN())},
                                      {QStringLiteral("myTaxesDebitAccount"), account->myTaxesDebitAccount()},
                                      {QStringLiteral("myName"), account->myName()},
                                      {QStringLiteral("myComplement"), account->myComplement()},
                                      {QStringLiteral("myAdress"), account->myAdress()},
                                      {QStringLiteral("myZip"), account->myZip()},
                                      {QStringLiteral("myCity"), account->myCity()},
                                      {QStringLiteral("myTelebankingContract"),
                                       account->myTelebankingContract()},
                                      {QStringLiteral("accMyAccountNumber"), account->accMyAccountNumber()}}
            : QHash<QString, QString>();
    // The holder name takes 70 characters where the bank reads ISO 20022 files, else 20.
    if (ZVNTextField* holder = fields_.value(QStringLiteral("myName")); holder && account)
        if (auto* formatter = dynamic_cast<TextLengthFormatter*>(holder->formatter()))
            formatter->setTextLength(ZVNManageMyAccounts::holderNameLength(*account));
    // The box comes before the texts: clearing it empties its edit line, and adding towns puts the
    // first one there. As that line is the town field, the account's own town has to be set
    // afterwards.
    townBox_->clear();
    if (account)
        townBox_->addItems(ZVNManageMyAccounts::townsForZip(account->myZip()));
    for (auto it = fields_.cbegin(); it != fields_.cend(); ++it) {
        // What is typed stops at the field's length; a longer text kept from an earlier edition shows whole
        // rather than being cut (and the account changed) by merely opening the sheet.
        const QString value = values.value(it.key());
        // The maximum goes first because QLineEdit cuts a text to it. With a limit of 40, a kept
        // text of 55 characters sets 55, and the next account with a shorter text sets 40 again.
        if (const qsizetype limit = TextLengthFormatter::limitOf(it.value()->formatter()); limit > 0)
            it.value()->setMaxLength(int(qMax(limit, value.size())));
        it.value()->setText(value);
        it.value()->setEnabled(account != nullptr);
    }
    townBox_->setEnabled(account != nullptr);
    currencies_->setEnabled(account != nullptr);
    currencies_->setCurrentText(
        ZVNManageMyAccounts::currencyForPopup(account ? account->myCurrency() : QString()));
    business_->setChecked(account && account->isBusinessAccount());
    // Has to follow the loop, which enabled the charges account along with the other fields; here
    // it is switched off again for an account that is not postal.
    applyPostalState(account && account->isPostalAccount());
    loading_ = wasLoading;
    // This and the help look the copy up by shownName_, which was set at the top.
    displayConnectionStuff();
    displayHelp();
    // Any selected row can be deleted, one without an account included, whereas duplicating and
    // copying need an account.
    deleteButton_->setEnabled(list_->currentRow() >= 0);
    for (const char* name : {"duplicateAccountAction", "copyAccountAction"})
        actionsButton_->menu()
            ->findChild<QAction*>(QString::fromLatin1(name))
            ->setEnabled(account != nullptr);
}

// The charges account, the business box and the contract's title belong to postal accounts.
void ZVNMyAccountsSheet::applyPostalState(bool postal)
{
    const bool shown = !shownName_.isEmpty();
    fields_.value(QStringLiteral("myTaxesDebitAccount"))->setEnabled(shown && postal);
    business_->setEnabled(shown && postal);
    // The check mark is taken away as well, so a disabled box does not show a state that no longer
    // applies.
    if (!postal)
        business_->setChecked(false);
    if (QLabel* contract = findChild<QLabel*>(QStringLiteral("myTelebankingContractLabel")))
        contract->setText(localizedMiscString(postal ? QStringLiteral("labelContractPost")
                                                     : QStringLiteral("labelContractBank")));
}

// The switches of the bank connection: offered only where the program connects with the account's bank;
// an inactive account sends nothing.
void ZVNMyAccountsSheet::displayConnectionStuff()
{
    const auto account = editor_->tempMyAccounts().value(shownName_);
    const bool wasLoading = loading_;
    loading_ = true;
    bool connects = false;
    if (account) {
        account->setupConnectionInterfaceIdentifier();
        // The clearing counts as it stands in the field, next to what the copy says of itself, so
        // the switches fit what the user sees.
        const QString clearing = myAccountsSheetText(fields_.value(QStringLiteral("myClearing")));
        connects =
            account->hasConnectionInterface() ||
            (!clearing.isEmpty() && MyAccountBankTables::bankConnectionInterfaceForClearing(clearing) > 0);
    }
    // Both switches disabled is also the sign by which saveSelectedAccount leaves the account's
    // stored settings alone; the empty boxes here are display only.
    if (!connects) {
        upload_->setChecked(false);
        upload_->setEnabled(false);
        deactivate_->setChecked(false);
        deactivate_->setEnabled(false);
    } else {
        const bool inactive = account->isInactive();
        deactivate_->setEnabled(true);
        deactivate_->setChecked(inactive);
        upload_->setEnabled(!inactive);
        // An inactive account shows no upload even when one is stored, and the next save then
        // stores what is shown.
        upload_->setChecked(!inactive && account->storedWantsUpload());
    }
    loading_ = wasLoading;
}

void ZVNMyAccountsSheet::displayHelp()
{
    const auto account = editor_->tempMyAccounts().value(shownName_);
    help_->setHtml(ZVNManageMyAccounts::helpTextFor(account.get()));
    // The new account's help starts at its top, not where the former text had been scrolled to.
    help_->verticalScrollBar()->setValue(0);
    const QImage logo = account ? account->myBankLogo() : QImage();
    // Scaled to 36 pixels to fit the label's fixed height of 40; without a logo the former bank's
    // picture is removed.
    bankLogo_->setPixmap(
        logo.isNull() ? QPixmap() : QPixmap::fromImage(logo.scaledToHeight(36, Qt::SmoothTransformation)));
}

void ZVNMyAccountsSheet::openClearingSearch()
{
    if (shownName_.isEmpty())
        return;
    // The search sheet works on this object by reference. The copy of the pointer captured by the
    // finished handler keeps it alive as long as that connection exists.
    auto search = std::make_shared<ZVNClearingSearch>();
    const QString typed = myAccountsSheetText(fields_.value(QStringLiteral("myClearing")));
    // A clearing already in the field is searched for at once, so the sheet opens with its result.
    if (!typed.isEmpty())
        search->searchClearing(typed);
    auto* sheet = new WindowClearingController(*search, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    clearingSheet_ = sheet;
    connect(sheet, &QDialog::finished, this, [this, search, account = shownName_](int code) {
        clearingSheet_ = nullptr;
        // Code 1 is an accepted dialog. The account's name is compared too, so a choice made for
        // one account is not put into the fields of another.
        if (code != 1 || account != shownName_)
            return;
        ZVNTextField* clearing = fields_.value(QStringLiteral("myClearing"));
        const QString chosen = search->chosenClearing().value(QStringLiteral("clearing"));
        // A Swiss IBAN names its bank: a bank of another clearing head is not taken for it.
        const QString iban = myAccountsSheetText(fields_.value(QStringLiteral("myIBAN")));
        if (isSwissIBAN(iban)) {
            const ZVNClearingsManager& clearings = ZVNClearingsManager::sharedClearingsManager();
            const QString own = institutionIdOfIBAN(iban);
            const QString ownHead = clearings.clearingHeadForClearing(own);
            // With an own bank of 230, choosing 230 passes at once. Another code passes only when
            // the directory gives both the same head; if it has none for 230, every other code is
            // refused.
            if (chosen != own &&
                (ownHead.isEmpty() || clearings.clearingHeadForClearing(chosen) != ownHead)) {
                QApplication::beep();
                showFault(localizedMiscString(QStringLiteral("myAccountsClearingOfAnotherBank"))
                              .arg(chosen, formattedIBAN(iban), own),
                          QString());
                return;
            }
        }
        // Setting the text does not count as leaving a field, so fieldLeft is called by hand: it
        // brings in the bank's name, saves the copy and updates the switches and the help.
        clearing->setText(chosen);
        fieldLeft(clearing);
    });
    sheet->open();
}

// The bank directory names the bank of the clearing: its short name fills an empty "Bank (short)", or one
// that the previous clearing's bank filled. A clearing of no bank known here is said at once: the account's
// payments can be exported, but its statements could not be filed.
void ZVNMyAccountsSheet::bankOfClearingChanged(const QString& previousClearing)
{
    ZVNTextField* shortField = fields_.value(QStringLiteral("myBankNameShortUserDefined"));
    const QString clearing = myAccountsSheetText(fields_.value(QStringLiteral("myClearing")));
    // Leaving the field without a change, or empty, must neither raise a message nor touch the
    // short name.
    if (!shortField || clearing.isEmpty() || clearing == previousClearing)
        return;
    const qsizetype limit = shortField->maxLength();
    // Cuts the directory's name as the field would. With a limit of 5, a name of eight characters
    // is both filled in and compared by its first five; compared uncut, a name the sheet had
    // filled in would look typed by the user.
    const auto shortOf = [limit](const QString& code) {
        return code.isEmpty() ? QString() : MyAccountBankTables::bankShortForClearing(code).left(limit);
    };
    const QString known = shortOf(clearing);
    const QString unknownFormat = localizedMiscString(QStringLiteral("myAccountsUnknownClearing"));
    if (known.isEmpty()) {
        // The short name stays as it is, since there is none to replace it.
        showFault(unknownFormat.arg(clearing), QString());
        return;
    }
    // Takes back only the message about the former clearing; any other message on show stays.
    if (shownFault() == unknownFormat.arg(previousClearing))
        showFault(QString(), QString());
    const QString typed = myAccountsSheetText(shortField);
    if (typed.isEmpty() || typed == shortOf(previousClearing))
        shortField->setText(known);
}

// Writes the fields into the copy named by shownName_; the binder is untouched. Without such a
// copy nothing happens, and deleteAccount relies on that. The call can rename the account, so a
// caller that needs shownName_ has to read it afterwards.
void ZVNMyAccountsSheet::saveSelectedAccount()
{
    const auto account = editor_->tempMyAccounts().value(shownName_);
    if (!account)
        return;
    const auto text = [this](const char* property) {
        return myAccountsSheetText(fields_.value(QString::fromLatin1(property)));
    };
    const QString clearing = text("myClearing");
    QString iban = text("myIBAN");
    if (ZVNTextField* ibanField = fields_.value(QStringLiteral("myIBAN"))) {
        // Where the field has a value of its own behind the displayed text, that value is stored;
        // otherwise the trimmed text is.
        const QVariant object = ibanField->objectValue();
        if (object.isValid())
            iban = object.toString();
    }
    // An empty clearing would be stored as clearing 0, which no bank has: it is taken from a Swiss IBAN
    // (in the IBAN field or typed as the number), else the stored one stays until the user types one.
    const QString number = text("myAccount");
    if (!clearing.isEmpty())
        account->setMyClearing(clearing);
    else if (isSwissIBAN(iban))
        account->setMyClearing(institutionIdOfIBAN(iban));
    else if (isSwissIBAN(number))
        account->setMyClearing(institutionIdOfIBAN(number));
    account->setMyBankNameShortUserDefined(text("myBankNameShortUserDefined"));
    // Another number is another account at the bank: the one matched to the old number no longer fits.
    if (number != account->storedMyAccount())
        account->setMyAccountForBankConnection(QString());
    // Set after the comparison above, which needs the old number.
    account->setMyAccount(number);
    account->setMyIBAN(iban);
    account->setMyTaxesDebitAccount(text("myTaxesDebitAccount"));
    account->setMyName(text("myName"));
    account->setMyComplement(text("myComplement"));
    account->setMyAdress(text("myAdress"));
    account->setMyZip(text("myZip"));
    account->setMyCity(text("myCity"));
    account->setMyTelebankingContract(text("myTelebankingContract"));
    account->setAccMyAccountNumber(text("accMyAccountNumber"));
    account->setMyCurrency(ZVNManageMyAccounts::currencyForPopup(currencies_->currentText()));
    // Asked of the account once its new values are in, so a box checked while it was postal no
    // longer counts when it has ceased to be.
    account->setIsBusinessAccount(account->isPostalAccount() && business_->isChecked());
    account->setMyType(account->wantsISO20022() ? QStringLiteral(".xml") : QStringLiteral(".dta"));
    // The connection switches count only where the program connects with the bank.
    if (deactivate_->isEnabled() || upload_->isEnabled()) {
        account->setIsInactive(deactivate_->isChecked());
        account->setWantsUpload(upload_->isChecked());
    }
    // A negative answer is stored as 0; displayConnectionStuff likewise counts only values above 0
    // as a connection.
    account->setConnectionInterfaceIdentifier(
        qMax(0, MyAccountBankTables::bankConnectionInterfaceForClearing(account->myClearing())));
    // Comes last because it may change shownName_, under which the copy was looked up at the
    // start.
    nameEditingFinished();
}

// Gives the copy the name in the field. It runs when editing of the name ends and again at each
// save; the second time the names are equal and it returns.
void ZVNMyAccountsSheet::nameEditingFinished()
{
    if (shownName_.isEmpty() || loading_)
        return;
    ZVNTextField* nameField = fields_.value(QStringLiteral("myAccountName"));
    const QString wanted = myAccountsSheetText(nameField);
    if (wanted == shownName_)
        return;
    bool duplicated = false;
    // The editor decides on the name and returns it, which may differ from the one typed.
    // shownName_, the field and the list all take over the returned name, so that the copy is
    // found again.
    const QString given = editor_->renameAccount(shownName_, wanted, &duplicated);
    shownName_ = given;
    nameField->setText(given);
    const int row = editor_->rowOfAccountNamed(given);
    // A name found at no row gives no item, and the list is left alone.
    if (QListWidgetItem* item = list_->item(row))
        item->setText(given);
    if (duplicated) {
        QApplication::beep();
        showFault(localizedAlertString(QStringLiteral("11a")), localizedAlertString(QStringLiteral("11b")));
    }
}

bool ZVNMyAccountsSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut)
        if (auto* textField = qobject_cast<ZVNTextField*>(watched))
            fieldLeft(textField);
    // The event is not swallowed, since the field still has to handle the loss of its focus.
    return QDialog::eventFilter(watched, event);
}

// What a user expects of the number fields as they are left: a Swiss IBAN typed as the account number
// fills the IBAN and the clearing; a postal account gets its IBAN; a refused one opens the correction sheet.
void ZVNMyAccountsSheet::fieldLeft(ZVNTextField* textField)
{
    // The field loses the focus to the correction sheet itself: its answer is still to come.
    if (shownName_.isEmpty() || correcting_)
        return;
    ZVNTextField* ibanField = fields_.value(QStringLiteral("myIBAN"));
    ZVNTextField* clearingField = fields_.value(QStringLiteral("myClearing"));
    const QString property = textField->objectName();
    // Read from the field, because the copy may still hold the former clearing.
    const bool postal = myAccountsSheetText(clearingField) == QLatin1String("9000");
    if (property == QLatin1String("myIBAN")) {
        const QString iban = myAccountsSheetText(ibanField);
        if (iban.isEmpty())
            return;
        // Only a message: the typed text and the clearing stay, and it is OK that decides whether
        // the account passes.
        if (!isSwissIBAN(iban)) {
            showFault(localizedAlertString(QStringLiteral("85a")),
                      localizedAlertString(QStringLiteral("85c")).arg(shownName_));
            return;
        }
        ibanField->setText(formattedIBAN(iban));
        // The former clearing has to be kept before it is overwritten, so that
        // bankOfClearingChanged can tell a name filled in for the old bank from one the user
        // typed.
        const QString before = myAccountsSheetText(clearingField);
        clearingField->setText(institutionIdOfIBAN(iban));
        bankOfClearingChanged(before);
        // Said at once; OK refuses it.
        const QString other = editor_->otherAccountWithIban(iban, shownName_);
        if (!other.isEmpty())
            showFault(localizedAlertString(QStringLiteral("myAccountsSameIbanA")),
                      localizedAlertString(QStringLiteral("myAccountsSameIbanB"))
                          .arg(formattedIBAN(iban), shownName_, other));
    } else if (property == QLatin1String("myAccount")) {
        ZVNTextField* accountField = fields_.value(QStringLiteral("myAccount"));
        const QString number = myAccountsSheetText(accountField);
        if (number.isEmpty())
            return;
        if (isSwissIBAN(number)) {
            accountField->setText(formattedIBAN(number));
            // An IBAN typed as the number only fills gaps: an IBAN or clearing already entered
            // stays. The IBAN field itself, in the branch above, does replace the clearing.
            if (myAccountsSheetText(ibanField).isEmpty())
                ibanField->setText(formattedIBAN(number));
            if (!postal && myAccountsSheetText(clearingField).isEmpty()) {
                clearingField->setText(institutionIdOfIBAN(number));
                bankOfClearingChanged(QString());
            }
        } else if (postal) {
            if (!isValidPostalAccountOrPostFinanceIBAN(number)) {
                // No beep for merely leaving a field; accept() raises the same sheet with one.
                raisePostalCorrection(shownName_, property, number, false);
                return;
            }
            if (myAccountsSheetText(ibanField).isEmpty())
                ibanField->setText(formattedIBAN(ibanForPostalAccount(number)));
        }
    } else if (property == QLatin1String("myClearing")) {
        // The copy still holds the clearing from before this edit. This must therefore run ahead
        // of the save further down, after which old and new would be equal and the bank's name
        // would not follow.
        if (const auto account = editor_->tempMyAccounts().value(shownName_))
            bankOfClearingChanged(account->myClearing());
        ZVNTextField* accountField = fields_.value(QStringLiteral("myAccount"));
        const QString number = myAccountsSheetText(accountField);
        // A number typed earlier becomes a postal one only now that the clearing has changed, so
        // it gets the same check and the same IBAN as if its own field had been left.
        if (postal && !number.isEmpty()) {
            if (!isValidPostalAccountOrPostFinanceIBAN(number)) {
                // There is no return here: the sheet's answer comes later through its callback,
                // and the new clearing still has to be saved and shown.
                raisePostalCorrection(shownName_, QStringLiteral("myAccount"), number, false);
            } else if (myAccountsSheetText(ibanField).isEmpty()) {
                const QString iban = isSwissIBAN(number) ? number : ibanForPostalAccount(number);
                if (isSwissIBAN(number))
                    accountField->setText(formattedIBAN(number));
                ibanField->setText(formattedIBAN(iban));
            }
        }
        // Emptied before the save, so that the copy loses its charges account too.
        if (!postal)
            fields_.value(QStringLiteral("myTaxesDebitAccount"))->clear();
        applyPostalState(postal);
        // Saved before the two displays below, which read the copy.
        saveSelectedAccount();
        displayConnectionStuff();
        displayHelp();
    } else if (property == QLatin1String("myZip")) {
        // The code's towns to choose from; a typed town of the code stays, another gives way to the first.
        const QString zip = myAccountsSheetText(textField);
        ZVNTextField* cityField = fields_.value(QStringLiteral("myCity"));
        // Read before the box is refilled: the town field is the box's edit line, and clearing the
        // box empties it.
        const QString typed = cityField->text();
        const QString town = ZVNManageMyAccounts::townForZip(zip, typed);
        const QStringList towns = ZVNManageMyAccounts::townsForZip(zip);
        const bool wasLoading = loading_;
        loading_ = true;
        townBox_->clear();
        townBox_->addItems(towns);
        loading_ = wasLoading;
        // A code the directory lacks (a new one, a foreign address) keeps the town the user typed.
        cityField->setText(towns.isEmpty() ? typed : town);
    }
}

void ZVNMyAccountsSheet::showFault(const QString& message, const QString& informative)
{
    // Without a second text the label holds exactly the message, which bankOfClearingChanged
    // relies on when it compares. Two empty texts clear the label.
    faultLabel_->setText(informative.isEmpty() ? message : message + QLatin1Char('\n') + informative);
}

// Opens the correction sheet for a refused postal number and returns; the answer is taken in the
// callback. A property other than the charges account is treated as the account number. While one
// sheet is open, a further call does nothing.
void ZVNMyAccountsSheet::raisePostalCorrection(const QString& accountName, const QString& property,
                                               const QString& refused, bool beep)
{
    if (correcting_)
        return;
    const ZVNManageMyAccounts::Field field = property == QLatin1String("myTaxesDebitAccount")
                                                 ? ZVNManageMyAccounts::Field::TaxesDebitAccount
                                                 : ZVNManageMyAccounts::Field::Account;
    if (beep)
        QApplication::beep();
    faultLabel_->clear();
    // Set before the sheet is raised, because the field loses its focus to it and fieldLeft would
    // otherwise check the same number again.
    correcting_ = true;
    ZVNFormatterCorrectionDialog::Request request;
    request.kind = ZVNFormatterCorrectionController::Kind::PaNoRefAndPaIBANCheck;
    request.refusedText = refused;
    // The callback may come after this sheet is gone; the guarded pointer is null then and nothing
    // is touched.
    QPointer<ZVNMyAccountsSheet> guard(this);
    correctionSheet_ = ZVNFormatterCorrectionDialog::raise(
        this, request,
        [guard, accountName, property, field](const ZVNFormatterCorrectionController::Result& result) {
            if (!guard)
                return;
            ZVNMyAccountsSheet& sheet = *guard;
            // Reset first, whatever the answer was, or leaving a field would have no effect from
            // then on.
            sheet.correcting_ = false;
            sheet.correctionSheet_.clear();
            ZVNTextField* textField = sheet.fields_.value(property);
            // Escape: everything stays as it was.
            if (!result.correctedValue) {
                if (textField && sheet.shownName_ == accountName)
                    textField->setFocus(Qt::OtherFocusReason);
                return;
            }
            // The fields' other edits are kept in the copy before the corrected value goes into it.
            if (sheet.shownName_ == accountName)
                sheet.saveSelectedAccount();
            if (!sheet.editor_->takeCorrectedPostalAccount(accountName, field, *result.correctedValue))
                return;
            const auto account = sheet.editor_->tempMyAccounts().value(accountName);
            // If another account has been chosen in the meantime, the corrected value is in its
            // copy but must not appear in the fields now on show.
            if (!account || sheet.shownName_ != accountName || !textField)
                return;
            const bool wasLoading = sheet.loading_;
            sheet.loading_ = true;
            if (field == ZVNManageMyAccounts::Field::TaxesDebitAccount) {
                textField->setText(account->myTaxesDebitAccount());
            } else {
                // The fields are read back from the copy rather than set from the answer, since
                // taking the corrected number may also have changed the IBAN.
                textField->setText(account->storedMyAccount());
                sheet.fields_.value(QStringLiteral("myIBAN"))
                    ->setText(formattedIBAN(account->storedMyIBAN()));
                // The charges account may have followed the number.
                sheet.fields_.value(QStringLiteral("myTaxesDebitAccount"))
                    ->setText(account->myTaxesDebitAccount());
            }
            sheet.loading_ = wasLoading;
            // With this return code the user is put back into the corrected field, its text
            // selected; otherwise the focus is left where it is.
            if (result.returnCode == 1) {
                textField->setFocus(Qt::OtherFocusReason);
                textField->selectAll();
            }
        });
}

QString ZVNMyAccountsSheet::shownFault() const
{
    return faultLabel_->text();
}

// --- OK
// --------------------------------------------------------------------------------------------------------

void ZVNMyAccountsSheet::accept()
{
    // Checks the copies with the last typed text included. A fault keeps the sheet open with the
    // faulty account on show, and the binder is not touched until the check has passed.
    saveSelectedAccount();
    faultLabel_->clear();
    const ZVNManageMyAccounts::Fault fault = editor_->check();
    if (fault.wantsPostalCorrection) {
        // The account has to be on show first: the callback refreshes the fields only when
        // shownName_ is the corrected account.
        reloadList(editor_->rowOfAccountNamed(fault.accountName));
        raisePostalCorrection(fault.accountName,
                              fault.field == ZVNManageMyAccounts::Field::TaxesDebitAccount
                                  ? QStringLiteral("myTaxesDebitAccount")
                                  : QStringLiteral("myAccount"),
                              fault.refusedText, true);
        return;
    }
    if (fault.isFault()) {
        QApplication::beep();
        // Comes before the focus is set, so that the marked field belongs to the faulty account
        // and not to the one that happened to be selected.
        reloadList(editor_->rowOfAccountNamed(fault.accountName));
        showFault(fault.message, fault.informative);
        static const QMap<ZVNManageMyAccounts::Field, QString> properties = {
            {ZVNManageMyAccounts::Field::Name, QStringLiteral("myAccountName")},
            {ZVNManageMyAccounts::Field::Clearing, QStringLiteral("myClearing")},
            {ZVNManageMyAccounts::Field::BankShort, QStringLiteral("myBankNameShortUserDefined")},
            {ZVNManageMyAccounts::Field::Account, QStringLiteral("myAccount")},
            {ZVNManageMyAccounts::Field::IBAN, QStringLiteral("myIBAN")},
            {ZVNManageMyAccounts::Field::TaxesDebitAccount, QStringLiteral("myTaxesDebitAccount")},
            {ZVNManageMyAccounts::Field::HolderName, QStringLiteral("myName")},
            {ZVNManageMyAccounts::Field::Adress, QStringLiteral("myAdress")},
            {ZVNManageMyAccounts::Field::Zip, QStringLiteral("myZip")},
            {ZVNManageMyAccounts::Field::City, QStringLiteral("myCity")},
            {ZVNManageMyAccounts::Field::Contract, QStringLiteral("myTelebankingContract")},
            {ZVNManageMyAccounts::Field::AccountingNumber, QStringLiteral("accMyAccountNumber")}};
        // A fault in something without a field in the map gives an empty property and so no field:
        // the message is shown and the focus stays where it is.
        if (ZVNTextField* faulty = fields_.value(properties.value(fault.field))) {
            faulty->setFocus();
            faulty->selectAll();
        }
        return;
    }
    editor_->applyTo(document_.zvnData(), document_.currentPaymentsArray());
    // Runs after the copies have been applied, so it judges the accounts as they now stand.
    document_.zvnData().removeUnusedMyAccounts();
    // Posted once the accounts are final, so that a table reloading on it reads the new ones.
    NotificationCenter::defaultCenter().post(QStringLiteral("ZVNTableViewShouldReloadDataNotification"));
    // Own accounts are not undoable: the binder is written at once, so what the user confirmed is kept.
    document_.saveWithWaitPanel();
    // The sheet closes only after the binder has been written.
    QDialog::accept();
}
