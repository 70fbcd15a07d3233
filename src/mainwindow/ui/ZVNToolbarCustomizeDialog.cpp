/*
 * Lets the user compose a toolbar from a list of available items and a list of chosen ones.
 * Buttons, double clicks and keys lead to the same few methods, which change only the chosen list.
 * List entries show a translated title but carry the identifier in their user data, and the result
 * is read back from there. Nothing is applied here: the caller reads chosenIdentifiers(),
 * displayMode() and sizeMode() once the dialog has been accepted.
 */
#include "mainwindow/ui/ZVNToolbarCustomizeDialog.h"

#include "foundation/Localization.h"
#include "mainwindow/ZVNMenuMnemonics.h"
#include "mainwindow/ZVNToolbarModel.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSet>

namespace {

// The two spaces have their own texts and are settled first. For other items the palette label
// comes before the plain label, and an identifier the catalogue doesn't know, or one without
// either label, is shown as it is.
QString toolbarCustomizeTitle(const QString& identifier)
{
    if (identifier == QLatin1String("NSToolbarFlexibleSpaceItem"))
        return localizedMiscString(QStringLiteral("toolbarFlexibleSpace"));
    if (identifier == QLatin1String("NSToolbarSpaceItem"))
        return localizedMiscString(QStringLiteral("toolbarSpace"));
    const auto* item = ZVNToolbarModel::catalogueItem(identifier);
    // The keys are C strings, and reading the first character tests for an empty one.
    if (item && *item->paletteLabelKey)
        return localizedToolbarString(QString::fromLatin1(item->paletteLabelKey));
    if (item && *item->labelKey)
        return localizedToolbarString(QString::fromLatin1(item->labelKey));
    return identifier;
}

} // namespace

ZVNToolbarCustomizeDialog::ZVNToolbarCustomizeDialog(const QStringList& available, const QStringList& current,
                                                     const QStringList& defaults, int displayMode,
                                                     int sizeMode, QWidget* parent)
    : QDialog(parent), defaults_(defaults)
{
    setObjectName(QStringLiteral("toolbarCustomizeDialog"));
    setWindowTitle(localizedToolbarString(QStringLiteral("tbLongCustomizeToolbar")));
    available_ = new QListWidget(this);
    available_->setObjectName(QStringLiteral("availableItems"));
    chosen_ = new QListWidget(this);
    chosen_->setObjectName(QStringLiteral("chosenItems"));
    // Both fills come before the double-click connections and the event filters.
    fill(available_, available);
    fill(chosen_, current);
    // Tall enough to show a tab's whole choice without scrolling.
    for (QListWidget* list : {available_, chosen_}) {
        list->setMinimumHeight(list->fontMetrics().lineSpacing() * 18);
        list->setMinimumWidth(list->fontMetrics().averageCharWidth() * 32);
    }
    available_->installEventFilter(this);
    chosen_->installEventFilter(this);
    connect(available_, &QListWidget::itemDoubleClicked, this, &ZVNToolbarCustomizeDialog::addSelected);
    connect(chosen_, &QListWidget::itemDoubleClicked, this, &ZVNToolbarCustomizeDialog::removeSelected);

    // Makes a named push button and connects it; the lambdas passed in drop the clicked signal's
    // argument.
    const auto button = [this](const char* name, const char* key, auto handler) {
        auto* b = new QPushButton(localizedMiscString(QString::fromLatin1(key)), this);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, handler);
        return b;
    };
    auto* layout = new QGridLayout(this);
    auto* availableLabel = new QLabel(localizedMiscString(QStringLiteral("toolbarAvailableItems")), this);
    availableLabel->setBuddy(available_);
    auto* chosenLabel = new QLabel(localizedMiscString(QStringLiteral("toolbarChosenItems")), this);
    chosenLabel->setBuddy(chosen_);
    layout->addWidget(availableLabel, 0, 0);
    layout->addWidget(chosenLabel, 0, 2);
    layout->addWidget(available_, 1, 0, 5, 1);
    layout->addWidget(chosen_, 1, 2, 5, 1);
    QList<QPushButton*> commands;
    commands << button("addItemButton", "toolbarAdd", [this] { addSelected(); })
             << button("removeItemButton", "toolbarRemove", [this] { removeSelected(); })
             << button("moveUpButton", "toolbarMoveUp", [this] { moveSelected(-1); })
             << button("moveDownButton", "toolbarMoveDown", [this] { moveSelected(1); })
             << button("defaultsButton", "toolbarDefaults", [this] { useDefaults(); });
    // The five buttons take grid rows 1 to 5 of the middle column, the same rows the lists on both
    // sides span. A sixth would run into the form in row 6.
    for (int row = 0; row < commands.size(); ++row) {
        // The lists keep the keyboard: a button's letter acts on the item chosen there.
        commands.at(row)->setAutoDefault(false);
        layout->addWidget(commands.at(row), row + 1, 1);
    }

    auto* form = new QFormLayout;
    // The mode is stored as item data, and displayMode() returns that value and not the index:
    // index 0 stands for mode 1, index 1 for mode 2.
    display_ = new QComboBox(this);
    display_->setObjectName(QStringLiteral("displayMode"));
    display_->addItem(localizedMiscString(QStringLiteral("toolbarIconAndText")), 1);
    display_->addItem(localizedMiscString(QStringLiteral("toolbarIconOnly")), 2);
    // A stored label-only mode shows as icon and text.
    display_->setCurrentIndex(ZVNToolbarModel::displayModeShown(displayMode) == 2 ? 1 : 0);
    size_ = new QComboBox(this);
    size_->setObjectName(QStringLiteral("sizeMode"));
    size_->addItem(localizedMiscString(QStringLiteral("toolbarRegularSize")), 1);
    size_->addItem(localizedMiscString(QStringLiteral("toolbarSmallSize")), 2);
    // Any size other than 2, including an unset one, shows as regular.
    size_->setCurrentIndex(sizeMode == 2 ? 1 : 0);
    form->addRow(localizedMiscString(QStringLiteral("toolbarShow")), display_);
    form->addRow(localizedMiscString(QStringLiteral("toolbarSize")), size_);
    layout->addLayout(form, 6, 0, 1, 3);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons, 7, 0, 1, 3);

    // Every control by Alt and a letter, whatever the language of its text; OK and Cancel keep theirs.
    QList<QLabel*> labels{availableLabel, chosenLabel, qobject_cast<QLabel*>(form->labelForField(display_)),
                          qobject_cast<QLabel*>(form->labelForField(size_))};
    // A failed cast leaves a null in the list, which the loops below would dereference.
    labels.removeAll(nullptr);
    // The letters of the standard buttons are collected first, so that assign() can keep them out
    // of the others' choice.
    QSet<QChar> reserved;
    for (QAbstractButton* standard : buttons->buttons())
        if (const QChar letter = ZVNMenuMnemonics::mnemonicOf(standard->text()); !letter.isNull())
            reserved.insert(letter);
    // Labels go in first and commands after them, and the answer is split again by the same order:
    // with four labels, the first command's text is at index 4. Change the order here and in the
    // two loops below together.
    QStringList texts;
    for (const QLabel* label : std::as_const(labels))
        texts << label->text();
    for (const QPushButton* command : std::as_const(commands))
        texts << command->text();
    const QStringList given = ZVNMenuMnemonics::assign(texts, reserved);
    for (qsizetype i = 0; i < labels.size(); ++i)
        labels.at(i)->setText(given.at(i));
    for (qsizetype i = 0; i < commands.size(); ++i)
        commands.at(i)->setText(given.at(labels.size() + i));
}

// Replaces the whole content of a list. The first row becomes current so that the buttons have
// something to act on; an empty list stays without a current row.
void ZVNToolbarCustomizeDialog::fill(QListWidget* list, const QStringList& identifiers)
{
    list->clear();
    for (const QString& identifier : identifiers) {
        auto* item = new QListWidgetItem(toolbarCustomizeTitle(identifier), list);
        item->setData(Qt::UserRole, identifier);
    }
    list->setCurrentRow(0);
}

// Top to bottom in the list is the order of the items in the bar.
QStringList ZVNToolbarCustomizeDialog::chosenIdentifiers() const
{
    QStringList identifiers;
    for (int row = 0; row < chosen_->count(); ++row)
        identifiers << chosen_->item(row)->data(Qt::UserRole).toString();
    return identifiers;
}

int ZVNToolbarCustomizeDialog::displayMode() const
{
    return display_->currentData().toInt();
}

int ZVNToolbarCustomizeDialog::sizeMode() const
{
    return size_->currentData().toInt();
}

// Copies the current available item into the chosen list. The available list is never shortened,
// so a space can be added again, while adding another item twice does nothing.
void ZVNToolbarCustomizeDialog::addSelected()
{
    const QListWidgetItem* picked = available_->currentItem();
    if (!picked)
        return;
    const QString identifier = picked->data(Qt::UserRole).toString();
    // An item stands once in a bar; the spaces as often as wanted.
    if (!ZVNToolbarModel::isSpace(identifier) && chosenIdentifiers().contains(identifier))
        return;
    // The new item goes below the current one, or to the end if none is current: with row 2
    // current it lands in row 3. It then becomes current, so repeated adding keeps the order of
    // the clicks.
    const int at = chosen_->currentRow() < 0 ? chosen_->count() : chosen_->currentRow() + 1;
    auto* item = new QListWidgetItem(picked->text());
    item->setData(Qt::UserRole, identifier);
    chosen_->insertItem(at, item);
    chosen_->setCurrentRow(at);
}

void ZVNToolbarCustomizeDialog::removeSelected()
{
    const int row = chosen_->currentRow();
    // takeItem() hands the item over to the caller, so it has to be deleted here.
    if (row >= 0)
        delete chosen_->takeItem(row);
}

// Moves the current item by one place, with -1 for up and 1 for down. At either end, or without a
// current row, nothing happens, and there is no wrapping round.
void ZVNToolbarCustomizeDialog::moveSelected(int step)
{
    const int row = chosen_->currentRow();
    const int to = row + step;
    if (row < 0 || to < 0 || to >= chosen_->count())
        return;
    // The item is taken out before it is put back, so the target counts in the shortened list: of
    // five items, moving row 3 down takes it out, leaves four and inserts at 4, the new end.
    chosen_->insertItem(to, chosen_->takeItem(row));
    chosen_->setCurrentRow(to);
}

// Resets the chosen items only; the display and size choices stay as they are.
void ZVNToolbarCustomizeDialog::useDefaults()
{
    fill(chosen_, defaults_);
}

// Gives the two lists their keys: Return or Enter adds, Delete or Backspace removes, Ctrl with Up
// or Down moves.
bool ZVNToolbarCustomizeDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (watched == available_ && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            addSelected();
            // Returning true ends the key press here; otherwise Return could go on to the dialog
            // and press its default button, closing it instead of adding an item.
            return true;
        }
        if (watched == chosen_ && (key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace)) {
            removeSelected();
            return true;
        }
        // Ctrl is required, so plain arrows still move through the list.
        if (watched == chosen_ && key->modifiers().testFlag(Qt::ControlModifier) &&
            (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            moveSelected(key->key() == Qt::Key_Up ? -1 : 1);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
