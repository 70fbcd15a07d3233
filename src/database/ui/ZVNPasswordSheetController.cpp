#include "database/ui/ZVNPasswordSheetController.h"

#include "connection/ui/ZVNSecureTextField.h"
#include "foundation/Localization.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

ZVNPasswordSheetController::ZVNPasswordSheetController(ZVNPasswordBackoff& backoff, QWidget* parent)
    : QDialog(parent), prompt_(backoff, this)
{
    setObjectName(QStringLiteral("ZVNPasswordSheet"));
    setWindowModality(Qt::WindowModal);
    // Only OK or Quit end the prompt: Escape and the close button would leave a locked binder on screen.
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    messageField_ = new QLabel(localizedMiscString(QStringLiteral("passwordPromptMessage")), this);
    messageField_->setWordWrap(true);
    usersPopup_ = new QComboBox(this);
    usersPopup_->setObjectName(QStringLiteral("usersPopup"));
    documentsPopup_ = new QComboBox(this);
    documentsPopup_->setObjectName(QStringLiteral("documentsPopup"));
    passwordField_ = new ZVNSecureTextField(this);
    passwordField_->setObjectName(QStringLiteral("passwordField"));
    waitField_ = new QLabel(this);
    waitField_->setWordWrap(true);
    waitField_->setObjectName(QStringLiteral("waitField"));
    // Room for the note and the countdown from the start: a wrapped label's height does not grow a window
    // already shown, so the second line was cut off.
    waitField_->setMinimumHeight(waitField_->fontMetrics().lineSpacing() * 3);
    waitField_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    busy_ = new QProgressBar(this);
    busy_->setRange(0, 0);
    busy_->setVisible(false);
    okButton_ = new QPushButton(tr("OK"), this);
    okButton_->setDefault(true);
    quitButton_ = new QPushButton(localizedMiscString(QStringLiteral("passwordPromptQuit")), this);

    auto* form = new QFormLayout;
    form->addRow(localizedMiscString(QStringLiteral("passwordPromptBinder")), documentsPopup_);
    form->addRow(localizedMiscString(QStringLiteral("passwordPromptUser")), usersPopup_);
    form->addRow(localizedMiscString(QStringLiteral("protectDocumentPassword")), passwordField_);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(quitButton_, QDialogButtonBox::RejectRole);
    buttons->addButton(okButton_, QDialogButtonBox::AcceptRole);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(messageField_);
    layout->addLayout(form);
    layout->addWidget(waitField_);
    layout->addWidget(busy_);
    layout->addWidget(buttons);

    countdown_ = new QTimer(this);
    countdown_->setInterval(250);
    connect(countdown_, &QTimer::timeout, this, &ZVNPasswordSheetController::showState);
    connect(okButton_, &QPushButton::clicked, this, &ZVNPasswordSheetController::ok);
    connect(quitButton_, &QPushButton::clicked, this, &ZVNPasswordSheetController::quit);
    connect(usersPopup_, &QComboBox::currentIndexChanged, this, [this] {
        note_.clear();
        showState();
    });
    connect(documentsPopup_, &QComboBox::activated, this, &ZVNPasswordSheetController::defineCurrentDocument);
    connect(&prompt_, &ZVNPasswordPrompt::checkingChanged, this, &ZVNPasswordSheetController::showState);
    connect(&prompt_, &ZVNPasswordPrompt::finished, this, &ZVNPasswordSheetController::finished);
}

void ZVNPasswordSheetController::setupWithBinder(const QString& binderName, ZVNData* data,
                                                 const QStringList& binders)
{
    binderName_ = binderName;
    prompt_.setBinder(binderName, data);
    setupUserPopup();
    documentsPopup_->clear();
    documentsPopup_->addItems(binders);
    documentsPopup_->setCurrentIndex(int(binders.indexOf(binderName)));
    note_.clear();
    showState();
    passwordField_->setFocus();
}

void ZVNPasswordSheetController::setupUserPopup()
{
    usersPopup_->clear();
    usersPopup_->addItems(prompt_.users());
    passwordField_->clear();
}

void ZVNPasswordSheetController::ok()
{
    QString password = passwordField_->stringValue();
    passwordField_->clear();
    const QString user = usersPopup_->currentText();
    switch (prompt_.ok(user, password)) {
    case ZVNPasswordPrompt::Outcome::EarlierDigest:
        note_ = localizedMiscString(QStringLiteral("passwordPromptEarlierDigest"));
        break;
    case ZVNPasswordPrompt::Outcome::DigestCostRefused:
        note_ = localizedMiscString(QStringLiteral("passwordPromptDigestCostRefused"));
        break;
    case ZVNPasswordPrompt::Outcome::Waiting:
    case ZVNPasswordPrompt::Outcome::Busy:
        QApplication::beep();
        break;
    default:
        break;
    }
    showState();
}

void ZVNPasswordSheetController::finished(ZVNPasswordPrompt::Outcome outcome, qint64 remainingMs)
{
    Q_UNUSED(remainingMs);
    if (outcome == ZVNPasswordPrompt::Outcome::Unlocked) {
        countdown_->stop();
        emit unlocked(usersPopup_->currentText());
        accept();
        return;
    }
    note_ = localizedAlertString(QStringLiteral("65a")) + QStringLiteral(". ") +
            localizedAlertString(QStringLiteral("65b"));
    showState();
    passwordField_->setFocus();
}

void ZVNPasswordSheetController::showState()
{
    const bool checking = prompt_.isChecking();
    const qint64 remaining = prompt_.remainingMs(usersPopup_->currentText());
    busy_->setVisible(checking);
    QString text = note_;
    if (remaining > 0) {
        const QString wait =
            localizedMiscString(QStringLiteral("passwordPromptWait")).arg((remaining + 999) / 1000);
        text = text.isEmpty() ? wait : text + QLatin1Char('\n') + wait;
        countdown_->start();
    } else {
        countdown_->stop();
    }
    if (checking)
        text = localizedMiscString(QStringLiteral("passwordPromptChecking"));
    waitField_->setText(text);
    fitTheNote();
    okButton_->setEnabled(!checking && remaining == 0);
    usersPopup_->setEnabled(!checking);
    passwordField_->setEnabled(!checking);
}

void ZVNPasswordSheetController::fitTheNote()
{
    // A wrapped label does not grow a window already shown: a note longer than the room kept for it (a
    // binder that could not be opened, a stored password that cannot be checked) would be cut off.
    layout()->activate();
    const int needed = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width())
                                                     : layout()->totalSizeHint().height();
    if (needed > height())
        resize(width(), needed);
}

void ZVNPasswordSheetController::defineCurrentDocument(int index)
{
    const QString name = documentsPopup_->itemText(index);
    if (name == binderName_ || name.isEmpty()) {
        QApplication::beep();
        return;
    }
    emit binderChosen(name);
}

void ZVNPasswordSheetController::binderNotOpened(const QString& reason)
{
    documentsPopup_->setCurrentIndex(documentsPopup_->findText(binderName_));
    note_ = reason;
    showState();
    open();
    passwordField_->setFocus();
}

void ZVNPasswordSheetController::quit()
{
    quitting_ = true;
    emit quitRequested();
    reject();
}

void ZVNPasswordSheetController::reject()
{
    if (quitting_)
        QDialog::reject();
}
