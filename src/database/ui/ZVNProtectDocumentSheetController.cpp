#include "database/ui/ZVNProtectDocumentSheetController.h"

#include "connection/ui/ZVNSecureTextField.h"
#include "foundation/Localization.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QThreadPool>
#include <QVBoxLayout>

ZVNProtectDocumentSheetController::ZVNProtectDocumentSheetController(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ZVNProtectDocumentSheet"));
    setWindowModality(Qt::WindowModal);
    messageField_ = new QLabel(this);
    messageField_->setWordWrap(true);
    auto* notice = new QLabel(localizedMiscString(QStringLiteral("protectDocumentGateNotice")), this);
    notice->setWordWrap(true);
    notice->setObjectName(QStringLiteral("gateNotice"));
    checkBox_ = new QCheckBox(localizedMiscString(QStringLiteral("protectDocumentNoProtection")), this);
    tableView_ = new QListWidget(this);
    plusButton_ = new QPushButton(QStringLiteral("+"), this);
    minusButton_ = new QPushButton(QStringLiteral("−"), this);
    modifyButton_ = new QPushButton(localizedMiscString(QStringLiteral("protectDocumentModify")), this);
    auto* rowButtons = new QHBoxLayout;
    rowButtons->addWidget(plusButton_);
    rowButtons->addWidget(minusButton_);
    rowButtons->addStretch();
    rowButtons->addWidget(modifyButton_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(messageField_);
    layout->addWidget(notice);
    layout->addWidget(checkBox_);
    layout->addWidget(tableView_);
    layout->addLayout(rowButtons);
    layout->addWidget(buttons);

    inputSheet_ = new QDialog(this);
    inputSheet_->setWindowModality(Qt::WindowModal);
    nameField_ = new QLineEdit(inputSheet_);
    passwordField_ = new ZVNSecureTextField(inputSheet_);
    passwordField_->setObjectName(QStringLiteral("passwordField"));
    confirmPasswordField_ = new ZVNSecureTextField(inputSheet_);
    confirmPasswordField_->setObjectName(QStringLiteral("confirmPasswordField"));
    passwordField_->setSibling(confirmPasswordField_);
    hashing_ = new QProgressBar(inputSheet_);
    hashing_->setRange(0, 0);
    hashing_->setFormat(localizedMiscString(QStringLiteral("protectDocumentHashing")));
    hashing_->setVisible(false);
    auto* inputButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, inputSheet_);
    okPasswordButton_ = inputButtons->button(QDialogButtonBox::Ok);
    auto* form = new QFormLayout(inputSheet_);
    form->addRow(localizedMiscString(QStringLiteral("protectDocumentUserName")), nameField_);
    form->addRow(localizedMiscString(QStringLiteral("protectDocumentPassword")), passwordField_);
    form->addRow(localizedMiscString(QStringLiteral("protectDocumentConfirmation")), confirmPasswordField_);
    form->addRow(hashing_);
    form->addRow(inputButtons);

    showAlert = [this](const QString& key) {
        QApplication::beep();
        QMessageBox::warning(inputSheet_->isVisible() ? static_cast<QWidget*>(inputSheet_) : this,
                             localizedAlertString(key + QLatin1Char('a')),
                             localizedAlertString(key + QLatin1Char('b')));
    };
    nameField_->installEventFilter(this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(inputButtons, &QDialogButtonBox::accepted, this, &ZVNProtectDocumentSheetController::okPassword);
    connect(inputButtons, &QDialogButtonBox::rejected, this,
            &ZVNProtectDocumentSheetController::cancelPassword);
    connect(plusButton_, &QPushButton::clicked, this, &ZVNProtectDocumentSheetController::add);
    connect(minusButton_, &QPushButton::clicked, this, &ZVNProtectDocumentSheetController::remove);
    connect(modifyButton_, &QPushButton::clicked, this, &ZVNProtectDocumentSheetController::modify);
    connect(checkBox_, &QCheckBox::toggled, this, [this](bool on) {
        model_.removeProtection(on);
        reload();
    });
    connect(tableView_, &QListWidget::currentRowChanged, this, [this](int row) {
        model_.select(row);
        updateUI();
    });
}

void ZVNProtectDocumentSheetController::setupWithUsers(const std::optional<QVariantMap>& users)
{
    model_.setupWithUsers(users);
    const QSignalBlocker blocker(checkBox_);
    checkBox_->setChecked(model_.noProtection());
    reload();
}

void ZVNProtectDocumentSheetController::reload()
{
    const QSignalBlocker blocker(tableView_);
    tableView_->clear();
    for (int row = 0; row < model_.rowCount(); ++row)
        tableView_->addItem(model_.nameAt(row));
    tableView_->setCurrentRow(model_.selectedRow());
    updateUI();
}

void ZVNProtectDocumentSheetController::updateUI()
{
    const ZVNProtectDocumentModel::Buttons buttons = model_.updateUI();
    messageField_->setText(model_.setupMessage());
    checkBox_->setEnabled(buttons.checkBoxEnabled);
    plusButton_->setEnabled(buttons.plus);
    minusButton_->setEnabled(buttons.minus);
    modifyButton_->setEnabled(buttons.modify);
    tableView_->setEnabled(buttons.table);
    if (model_.noProtection())
        clearFields();
}

void ZVNProtectDocumentSheetController::clearFields()
{
    nameField_->clear();
    passwordField_->clear();
    confirmPasswordField_->clear();
}

void ZVNProtectDocumentSheetController::openInputSheet(const QString& name)
{
    clearFields();
    nameField_->setText(name);
    nameField_->setFocus();
    inputSheet_->open();
}

void ZVNProtectDocumentSheetController::add()
{
    if (!model_.add()) {
        QApplication::beep();
        return;
    }
    reload();
    openInputSheet(QString());
}

void ZVNProtectDocumentSheetController::remove()
{
    if (!model_.remove()) {
        QApplication::beep();
        return;
    }
    reload();
}

void ZVNProtectDocumentSheetController::modify()
{
    if (!model_.canModify()) {
        QApplication::beep();
        return;
    }
    openInputSheet(model_.nameAt(model_.selectedRow()));
}

void ZVNProtectDocumentSheetController::okPassword()
{
    if (busy_)
        return;
    const QString name = nameField_->text();
    QString password = passwordField_->stringValue();
    QString confirmation = confirmPasswordField_->stringValue();
    const QString alert = model_.checkPasswordGetInfo(name, password, confirmation);
    ZVNPasswordDigest::wipe(confirmation);
    confirmPasswordField_->clear();
    passwordField_->clear();
    if (!alert.isNull()) {
        ZVNPasswordDigest::wipe(password);
        nameField_->clear();
        nameField_->setFocus();
        if (showAlert)
            showAlert(alert);
        return;
    }
    busy_ = true;
    hashing_->setVisible(true);
    okPasswordButton_->setEnabled(false);
    QByteArray secret = ZVNPasswordDigest::takeUtf8(password);
    QPointer<ZVNProtectDocumentSheetController> self(this);
    const ZVNPasswordDigest::Cost cost = cost_;
    QThreadPool::globalInstance()->start([self, secret, cost, name]() mutable {
        const QString digest = ZVNPasswordDigest::digest(secret, cost);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, name, digest] {
                if (!self)
                    return;
                self->busy_ = false;
                self->hashing_->setVisible(false);
                self->okPasswordButton_->setEnabled(true);
                if (digest.isEmpty()) {
                    QApplication::beep();
                    return;
                }
                self->model_.saveSelection(name, digest);
                self->inputSheet_->accept();
                self->reload();
                emit self->selectionSaved();
            },
            Qt::QueuedConnection);
    });
}

bool ZVNProtectDocumentSheetController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == nameField_ && event->type() == QEvent::FocusOut) {
        // Leaving for another field (Tab or a click); the sheet's own buttons check the name themselves,
        // and a window losing the focus leaves nothing.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        const bool toAField = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                              reason == Qt::MouseFocusReason;
        if (toAField && !qobject_cast<QAbstractButton*>(QApplication::focusWidget()))
            QMetaObject::invokeMethod(this, &ZVNProtectDocumentSheetController::nameFieldLeft,
                                      Qt::QueuedConnection);
    }
    return QDialog::eventFilter(watched, event);
}

void ZVNProtectDocumentSheetController::nameFieldLeft()
{
    if (busy_ || !inputSheet_->isVisible() || !model_.doesNameExist(nameField_->text()))
        return;
    nameField_->clear();
    nameField_->setFocus();
    if (showAlert)
        showAlert(QStringLiteral("64"));
}

void ZVNProtectDocumentSheetController::cancelPassword()
{
    if (busy_)
        return;
    clearFields();
    model_.cancelInput();
    inputSheet_->reject();
    reload();
}
