#include "database/ui/ZVNLockAlertPanelController.h"

#include "foundation/Localization.h"
#include "foundation/ModifierKeys.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

ZVNLockAlertPanelController::ZVNLockAlertPanelController(const QString& recordedBinder,
                                                         const QStringList& binders, QWidget* parent)
    : QDialog(parent), model_(recordedBinder, binders)
{
    setWindowTitle(localizedMiscString(QStringLiteral("lockPanelTitle")));
    setModal(true);

    auto* icon = new QLabel;
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(iconSize));
    icon->setAlignment(Qt::AlignTop);

    auto* title = new QLabel(localizedMiscString(QStringLiteral("lockPanelTitle")));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto* message = new QLabel(model_.message());
    message->setObjectName(QStringLiteral("messageField"));
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);

    choices_ = new QButtonGroup(this);
    auto* quit = new QRadioButton(localizedMiscString(QStringLiteral("lockChoiceQuit")));
    auto* other = new QRadioButton(localizedMiscString(QStringLiteral("lockChoiceContinue")));
    auto* remove = new QRadioButton(localizedMiscString(QStringLiteral("lockChoiceRemoveLocks")));
    choices_->addButton(quit, ZVNLockAlertPanelModel::QuitChoice);
    choices_->addButton(other, ZVNLockAlertPanelModel::ContinueChoice);
    choices_->addButton(remove, ZVNLockAlertPanelModel::RemoveLocksChoice);
    quit->setChecked(true);
    other->setEnabled(!model_.availableDocuments().isEmpty());

    availableDocuments_ = new QComboBox;
    availableDocuments_->setObjectName(QStringLiteral("availableDocuments"));
    availableDocuments_->addItems(model_.availableDocuments());

    auto* otherRow = new QHBoxLayout;
    otherRow->setSpacing(8);
    otherRow->addWidget(other);
    otherRow->addWidget(availableDocuments_, 1);

    auto* choiceBox = new QVBoxLayout;
    choiceBox->setSpacing(4);
    choiceBox->addWidget(quit);
    choiceBox->addLayout(otherRow);
    choiceBox->addWidget(remove);

    auto* removeButton = new QPushButton(localizedMiscString(QStringLiteral("lockRemoveLocksButton")));
    removeButton->setAutoDefault(false);
    okButton_ = new QPushButton;
    okButton_->setObjectName(QStringLiteral("okButton"));
    okButton_->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(removeButton);
    buttons->addStretch(1);
    buttons->addWidget(okButton_);

    auto* text = new QVBoxLayout;
    text->setSpacing(8);
    text->addWidget(title);
    text->addWidget(message);
    text->addSpacing(8);
    text->addLayout(choiceBox);

    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    top->addWidget(icon);
    top->addLayout(text, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);
    layout->addLayout(top);
    layout->addLayout(buttons);

    confirmRemovingLocks = [this] {
        QMessageBox box(QMessageBox::Warning, localizedMiscString(QStringLiteral("lockConfirmRemoveTitle")),
                        localizedMiscString(QStringLiteral("lockConfirmRemoveTitle")), QMessageBox::Cancel, this);
        box.setInformativeText(localizedMiscString(QStringLiteral("lockConfirmRemoveText")));
        QPushButton* yes =
            box.addButton(localizedMiscString(QStringLiteral("lockConfirmRemoveButton")), QMessageBox::DestructiveRole);
        box.setDefaultButton(QMessageBox::Cancel);
        box.exec();
        return box.clickedButton() == yes;
    };

    connect(choices_, &QButtonGroup::idClicked, this, &ZVNLockAlertPanelController::select);
    connect(availableDocuments_, &QComboBox::currentTextChanged, this,
            [this](const QString& binder) { model_.selectBinder(binder); });
    connect(okButton_, &QPushButton::clicked, this, &ZVNLockAlertPanelController::doIt);
    connect(removeButton, &QPushButton::clicked, this, &ZVNLockAlertPanelController::removeLocks);
    configureButton();
    setMinimumWidth(480);
}

void ZVNLockAlertPanelController::select(int choice)
{
    model_.select(ZVNLockAlertPanelModel::Choice(choice));
    if (QAbstractButton* button = choices_->button(choice))
        button->setChecked(true);
    configureButton();
}

void ZVNLockAlertPanelController::configureButton()
{
    okButton_->setText(model_.okButtonTitle());
    availableDocuments_->setEnabled(model_.isPopupEnabled());
}

void ZVNLockAlertPanelController::doIt()
{
    const bool held = isOptionKeyDown() && isCommandKeyDown() && isControlKeyDown();
    outcome_ = model_.doIt(held, confirmRemovingLocks);
    if (outcome_ != ZVNLockAlertPanelModel::Outcome::Stay)
        accept();
}

void ZVNLockAlertPanelController::removeLocks()
{
    QApplication::beep();
    QMessageBox box(QMessageBox::Information, localizedAlertString(QStringLiteral("86a")),
                    localizedAlertString(QStringLiteral("86a")), QMessageBox::Ok, this);
    box.setInformativeText(localizedAlertString(QStringLiteral("86b")));
    box.setWindowModality(Qt::WindowModal);
    box.exec();
}
