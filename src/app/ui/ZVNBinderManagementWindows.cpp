/*
 * Builds two dialogs that ask for a binder's name and leave the judging of that name to the
 * functions in ZVNBinderManagementWindows. The first-binder window passes an accepted name to the
 * callback it was constructed with and reports a refused one in a hint under the field. The rename
 * sheet renames nothing itself: it has to be given the old name and the taken names before it is
 * shown, and its caller reads the new name from it after acceptance. Neither dialog starts an
 * event loop of its own here, so the results arrive through the dialog's usual finished and
 * accepted signals.
 */
#include "app/ui/ZVNBinderManagementWindows.h"

#include "app/ZVNBinderManagementWindowsLogic.h"
#include "foundation/ApplicationIcon.h"
#include "foundation/Localization.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel* binderWindowsIconLabel(QWidget* parent)
{
    auto* icon = new QLabel(parent);
    icon->setObjectName(QStringLiteral("appsIconView"));
    // The icon is requested at 128 and fitted into a 64 by 64 box with its proportions kept, so a
    // 128 by 96 image would come out as 64 by 48.
    icon->setPixmap(QPixmap::fromImage(applicationIcon(128))
                        .scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    return icon;
}

} // namespace

ZVNFirstBinderWindow::ZVNFirstBinderWindow(const QString& proposedName,
                                           std::function<bool(const QString&)> create, QWidget* parent)
    : QDialog(parent), create_(std::move(create)), nameField_(new QLineEdit(this)), hint_(new QLabel(this)),
      createButton_(new QPushButton(localizedMiscString(QStringLiteral("createBinderButton")), this))
{
    setObjectName(QStringLiteral("firstDocumentWindow"));
    setWindowTitle(localizedMiscString(QStringLiteral("firstBinderWindowTitle")));
    auto* heading = new QLabel(localizedMiscString(QStringLiteral("firstBinderHeading")), this);
    QFont bold = heading->font();
    bold.setBold(true);
    // The heading is sized relative to the label's own font, so it follows the user's setting: 10
    // points become 13.
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    heading->setFont(bold);
    auto* message = new QLabel(localizedMiscString(QStringLiteral("firstBinderMessage")), this);
    message->setWordWrap(true);
    message->setMinimumWidth(360);
    nameField_->setObjectName(QStringLiteral("novelDocumentNameField"));
    nameField_->setText(proposedName);
    // With the proposal selected, typing replaces it at once and Return keeps it.
    nameField_->selectAll();
    hint_->setObjectName(QStringLiteral("nameHint"));
    hint_->setText(localizedMiscString(QStringLiteral("blankBinderNameHint")));
    hint_->setForegroundRole(QPalette::PlaceholderText);
    hint_->setWordWrap(true);
    // The hint has its own form row with an empty label, which lines it up under the field. It
    // stays hidden until createDocument refuses a name.
    hint_->setVisible(false);
    createButton_->setObjectName(QStringLiteral("createButton"));
    createButton_->setDefault(true);

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    form->addRow(localizedMiscString(QStringLiteral("binderNameLabel")), nameField_);
    form->addRow(QString(), hint_);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(createButton_, QDialogButtonBox::AcceptRole);
    auto* quit =
        buttons->addButton(localizedMiscString(QStringLiteral("quit")), QDialogButtonBox::RejectRole);
    quit->setObjectName(QStringLiteral("quitButton"));

    auto* text = new QVBoxLayout;
    text->setSpacing(8);
    text->addWidget(heading);
    text->addWidget(message);
    text->addSpacing(8);
    text->addLayout(form);
    text->addStretch();
    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    top->addWidget(binderWindowsIconLabel(this));
    top->addLayout(text, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(16);
    layout->addLayout(top);
    layout->addWidget(buttons);

    // The click goes to createDocument and not to accept. The button box's accepted signal is left
    // unconnected, so the accept role just places the button and a click cannot close the window
    // before the name has been checked.
    connect(createButton_, &QPushButton::clicked, this, &ZVNFirstBinderWindow::createDocument);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    // The window stands for the whole application until the binder exists: the application's quit keys
    // work here as they do in the main window (Escape rejects as in every dialog).
    auto* quitKeys = new QAction(this);
    quitKeys->setObjectName(QStringLiteral("quitAction"));
    // The desktop's quit keys are Ctrl+Q on most: each chord once, or Qt finds the action ambiguous with
    // itself and runs it on neither.
    QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Quit);
    if (!keys.contains(QKeySequence(Qt::CTRL | Qt::Key_Q)))
        keys << QKeySequence(Qt::CTRL | Qt::Key_Q);
    quitKeys->setShortcuts(keys);
    quitKeys->setShortcutContext(Qt::WindowShortcut);
    addAction(quitKeys);
    connect(quitKeys, &QAction::triggered, this, &QDialog::reject);
    // The hint speaks of the name last refused, so it goes as soon as the text changes. The next
    // attempt judges the new text afresh.
    connect(nameField_, &QLineEdit::textChanged, this, [this] { hint_->setVisible(false); });
}

// Checks the typed name first and calls the creator second. When the creator answers false the
// window stays open with the name still in the field; telling the user why is left to the creator.
void ZVNFirstBinderWindow::createDocument()
{
    const QString name = nameField_->text();
    const bool separator = ZVNBinderManagementWindows::hasPathSeparator(name);
    // The separator test is kept in a variable because it also picks the hint: a name with a
    // separator gets the separator hint, and a name refused for another reason gets the blank-name
    // hint.
    if (separator || !ZVNBinderManagementWindows::isAcceptedFirstBinderName(name)) {
        QApplication::beep();
        hint_->setText(localizedMiscString(separator ? QStringLiteral("binderNameSeparatorHint")
                                                     : QStringLiteral("blankBinderNameHint")));
        hint_->setVisible(true);
        // The window grows by the hint's line; left to itself it would squeeze the message above.
        adjustSize();
        nameField_->setFocus();
        return;
    }
    // An empty std::function throws when called, so it is tested first. Without a creator the
    // window does not accept.
    if (create_ && create_(name))
        accept();
}

ZVNRenameBinderSheet::ZVNRenameBinderSheet(QWidget* parent)
    : QDialog(parent), messageField_(new QLabel(this)), nameField_(new QLineEdit(this))
{
    setObjectName(QStringLiteral("renameDocumentSheet"));
    setWindowTitle(localizedMiscString(QStringLiteral("renameBinderSheetTitle")));
    // Window modality blocks the parent's window and leaves others usable. Without a parent there
    // is no window to block, so the whole application is blocked instead.
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    messageField_->setObjectName(QStringLiteral("messageField"));
    messageField_->setWordWrap(true);
    nameField_->setObjectName(QStringLiteral("docNameField"));
    auto* buttons = new QDialogButtonBox(this);
    auto* rename =
        buttons->addButton(localizedMiscString(QStringLiteral("renameButton")), QDialogButtonBox::AcceptRole);
    rename->setObjectName(QStringLiteral("renameButton"));
    rename->setDefault(true);
    auto* cancel =
        buttons->addButton(localizedMiscString(QStringLiteral("cancelButton")), QDialogButtonBox::RejectRole);
    auto* text = new QVBoxLayout;
    text->setSpacing(8);
    text->addWidget(messageField_);
    text->addWidget(nameField_);
    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    top->addWidget(binderWindowsIconLabel(this));
    top->addLayout(text, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->addLayout(top);
    layout->addWidget(buttons);
    connect(rename, &QPushButton::clicked, this, &ZVNRenameBinderSheet::renameDocument);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Primes the sheet and must run before it is shown, since renameDocument compares against the two
// values stored here. The name field is emptied, so the old name appears in the message alone.
void ZVNRenameBinderSheet::setupTitleWithDocumentsNameAllNames(const QString& fileName,
                                                               const QStringList& allNames)
{
    messageField_->setText(ZVNBinderManagementWindows::renameMessageForFileName(fileName));
    oldName_ = fileName;
    allNames_ = allNames;
    nameField_->clear();
}

// Returns at once: open() does not wait for the alert to be closed. The box is therefore made on
// the heap, deletes itself on closing, and is modal to this sheet, which keeps the typed name for
// another try.
void ZVNRenameBinderSheet::refuse(const QString& text, const QString& informativeText)
{
    auto* box = new QMessageBox(QMessageBox::Warning, text, text, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("renameRefusedAlert"));
    box->setInformativeText(informativeText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

void ZVNRenameBinderSheet::renameDocument()
{
    using ZVNBinderManagementWindows::RenameOutcome;
    // novelName_ is handed over by address to receive the new name, so callers should read
    // novelName() after an accept and not before.
    switch (ZVNBinderManagementWindows::renameOutcome(nameField_->text(), oldName_, allNames_, &novelName_)) {
    // An unchanged name ends like a cancel, so a caller that acts on acceptance does not start a
    // rename from a name to itself.
    case RenameOutcome::Unchanged:
        QApplication::beep();
        reject();
        return;
    case RenameOutcome::EmptyName:
        QApplication::beep();
        refuse(localizedAlertString(QStringLiteral("319a")), localizedAlertString(QStringLiteral("319b")));
        return;
    case RenameOutcome::NameWithSeparator:
        QApplication::beep();
        refuse(localizedMiscString(QStringLiteral("binderNameSeparatorHint")), QString());
        return;
    case RenameOutcome::NameTaken:
        refuse(localizedAlertString(QStringLiteral("45a")), localizedAlertString(QStringLiteral("45b")));
        return;
    case RenameOutcome::Rename:
        accept();
        return;
    }
}
