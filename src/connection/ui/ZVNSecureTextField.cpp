#include "connection/ui/ZVNSecureTextField.h"

#include "connection/ZVNPasswordManager.h"

#include <QCoreApplication>
#include <QDialog>
#include <QIcon>
#include <QLineEdit>
#include <QStackedWidget>
#include <QThread>
#include <QToolButton>

namespace {

constexpr int secureFieldButtonSide = 22;
constexpr int secureFieldGap = 7;

void makeSensitive(QLineEdit* field)
{
    field->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    field->setContextMenuPolicy(Qt::NoContextMenu);
}

} // namespace

ZVNSecureTextField::ZVNSecureTextField(QWidget* parent)
    : QWidget(parent), unsecureField_(new QLineEdit), secureField_(new QLineEdit),
      checkBox_(new QToolButton(this)), tabView_(new QStackedWidget(this)), hiddenPage_(new QWidget)
{
    secureField_->setEchoMode(QLineEdit::Password);
    makeSensitive(secureField_);
    makeSensitive(unsecureField_);
    hiddenPage_->setAutoFillBackground(true);
    QPalette white = hiddenPage_->palette();
    white.setColor(QPalette::Window, Qt::white);
    hiddenPage_->setPalette(white);
    tabView_->addWidget(secureField_);
    tabView_->addWidget(unsecureField_);
    tabView_->addWidget(hiddenPage_);
    tabView_->setCurrentWidget(secureField_);

    QIcon lock;
    lock.addFile(QStringLiteral(":/icons/connection/ZVNUnLocked.svg"), QSize(), QIcon::Normal, QIcon::Off);
    lock.addFile(QStringLiteral(":/icons/connection/ZVNLocked.svg"), QSize(), QIcon::Normal, QIcon::On);
    checkBox_->setIcon(lock);
    checkBox_->setIconSize(QSize(18, 18));
    checkBox_->setCheckable(true);
    checkBox_->setAutoRaise(true);
    checkBox_->setFocusPolicy(Qt::NoFocus);
    checkBox_->setCursor(Qt::PointingHandCursor);
    checkBox_->setToolTip(tr("Show or hide the text"));
    checkBox_->setAccessibleName(tr("Show password"));
    connect(checkBox_, &QToolButton::clicked, this, &ZVNSecureTextField::toggleBullets);

    for (QLineEdit* field : {secureField_, unsecureField_}) {
        connect(field, &QLineEdit::textEdited, this, [this] { ++editGeneration_; });
        connect(field, &QLineEdit::textChanged, this, [this, field](const QString& text) {
            if (tabView_->currentWidget() == field || (field == unsecureField_ && secureFieldHidden_))
                emit textChanged(text);
        });
        connect(field, &QLineEdit::editingFinished, this, &ZVNSecureTextField::editingFinished);
    }
    setFocusProxy(secureField_);
    layoutParts();
}

ZVNSecureTextField::~ZVNSecureTextField()
{
    clear();
}

QSize ZVNSecureTextField::sizeHint() const
{
    return QSize(200, secureFieldButtonSide);
}

void ZVNSecureTextField::layoutParts()
{
    const int w = width();
    checkBox_->setGeometry(w - secureFieldButtonSide, 0, secureFieldButtonSide, secureFieldButtonSide);
    tabView_->setGeometry(0, 0, qMax(0, w - secureFieldButtonSide - secureFieldGap), secureFieldButtonSide);
}

void ZVNSecureTextField::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutParts();
}

void ZVNSecureTextField::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The sheet's end empties the field: a password is not kept past the sheet it was typed in.
    auto* sheet = qobject_cast<QDialog*>(window());
    if (sheet && watchedSheet_ != sheet) {
        if (watchedSheet_)
            disconnect(watchedSheet_, nullptr, this, nullptr);
        watchedSheet_ = sheet;
        connect(sheet, &QDialog::finished, this, &ZVNSecureTextField::clear);
    }
}

QString ZVNSecureTextField::stringValue() const
{
    return tabView_->currentWidget() == secureField_ ? secureField_->text() : unsecureField_->text();
}

void ZVNSecureTextField::setStringValue(const QString& text)
{
    if (text.isNull())
        return;
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, text] { setStringValue(text); }, Qt::QueuedConnection);
        return;
    }
    secureField_->setText(text);
    unsecureField_->setText(text);
}

void ZVNSecureTextField::clear()
{
    secureField_->clear();
    unsecureField_->clear();
}

bool ZVNSecureTextField::isShowingBullets() const
{
    return !checkBox_->isChecked();
}

void ZVNSecureTextField::showBullets(bool bullets)
{
    QLineEdit* from = bullets ? unsecureField_ : secureField_;
    QLineEdit* to = bullets ? secureField_ : unsecureField_;
    const bool hadFocus = from->hasFocus();
    to->setText(from->text());
    checkBox_->setChecked(!bullets);
    selectPage();
    if (hadFocus && !secureFieldHidden_)
        to->setFocus();
}

void ZVNSecureTextField::toggleBullets(bool lockButtonOn)
{
    if (sibling_)
        sibling_->showBullets(!lockButtonOn);
    showBullets(!lockButtonOn);
}

void ZVNSecureTextField::selectPage()
{
    if (secureFieldHidden_)
        tabView_->setCurrentWidget(hiddenPage_);
    else
        tabView_->setCurrentWidget(checkBox_->isChecked() ? unsecureField_ : secureField_);
    setFocusProxy(tabView_->currentWidget() == hiddenPage_ ? nullptr : tabView_->currentWidget());
    tabView_->update();
}

void ZVNSecureTextField::setSecureFieldHidden(bool hidden)
{
    if (hidden && !secureFieldHidden_ && tabView_->currentWidget() == secureField_)
        unsecureField_->setText(secureField_->text());
    secureFieldHidden_ = hidden;
    checkBox_->setVisible(!hidden);
    selectPage();
}

bool ZVNSecureTextField::fieldsEnabled() const
{
    return secureField_->isEnabled() || unsecureField_->isEnabled() || checkBox_->isEnabled();
}

void ZVNSecureTextField::setFieldsEnabled(bool enabled)
{
    for (QLineEdit* field : {secureField_, unsecureField_}) {
        field->setEnabled(enabled);
        field->setFrame(enabled);
    }
    checkBox_->setEnabled(enabled);
}

void ZVNSecureTextField::setSibling(ZVNSecureTextField* sibling)
{
    if (sibling == this || sibling_ == sibling)
        return;
    sibling_ = sibling;
    if (sibling && sibling->sibling_ != this)
        sibling->setSibling(this);
}

void ZVNSecureTextField::fillRememberedPassword(const QString& binder, const QString& bank,
                                                const QString& login)
{
    const quint64 generation = editGeneration_;
    ZVNPasswordManager::passwordForBinderBankLogin(
        binder, bank, login, this, [this, generation](const QString& password, int) {
            fillRememberedPasswordIfUntouched(password, generation);
        });
}

void ZVNSecureTextField::fillRememberedPasswordIfUntouched(const QString& password, quint64 generation)
{
    if (password.isEmpty() || generation != editGeneration_)
        return;
    setStringValue(password);
}
