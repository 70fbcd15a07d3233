#include "slips/ui/ZVNTextField.h"

#include "rules/FieldFormatter.h"
#include "rules/FormatterValidator.h"
#include "rules/TextLengthFormatter.h"
#include "slips/AbstractSC.h"
#include "slips/ui/ZVNSlipTag.h"

#include <QFocusEvent>
#include <QPalette>
#include <QTimer>

ZVNTextField::ZVNTextField(QWidget* parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, &ZVNTextField::setCorrectColor);
    // Connected before anyone else: whoever commits the text on the same signal reads the formatted form.
    connect(this, &QLineEdit::editingFinished, this, &ZVNTextField::showFormattedText);
}

ZVNTextField::ZVNTextField(int tag, QWidget* parent) : ZVNTextField(parent)
{
    setTag(tag);
}

int ZVNTextField::tag() const
{
    return ZVNSlipTag::tag(this);
}

void ZVNTextField::setTag(int value)
{
    ZVNSlipTag::setTag(this, value);
}

void ZVNTextField::setDelegate(AbstractSC* delegate)
{
    delegate_ = delegate;
    setDefaultTitle(getLocalizedTitle());
}

QString ZVNTextField::getLocalizedTitle() const
{
    if (!delegate_)
        return QStringLiteral("");
    const QString title = delegate_->zvnDefaultTextForTag(QString::number(tag()));
    return title.isNull() ? QStringLiteral("") : title;
}

void ZVNTextField::setDefaultTitle(const QString& title)
{
    defaultTitle_ = title;
    setPlaceholderText(title);
    if (validator_)
        validator_->formatter().setDefaultTitle(title);
    setCorrectColor();
}

QColor ZVNTextField::defaultTitleColor(const QWidget* widget)
{
    return widget->palette().color(QPalette::PlaceholderText);
}

void ZVNTextField::displayDefaultTitle()
{
    // The placeholder shows the default title, in the placeholder colour.
    clear();
    setCorrectColor();
}

bool ZVNTextField::isDefaultTitleDisplayed() const
{
    return text() == defaultTitle_ || (text().isEmpty() && !defaultTitle_.isEmpty());
}

bool ZVNTextField::isDefaultTitleOrEmpty() const
{
    return text().isEmpty() || text() == defaultTitle_;
}

void ZVNTextField::setCorrectColor()
{
    QPalette colours = palette();
    const QPalette standard = parentWidget() ? parentWidget()->palette() : QPalette();
    colours.setColor(QPalette::Text,
                     isDefaultTitleOrEmpty() ? defaultTitleColor(this) : standard.color(QPalette::Text));
    setPalette(colours);
}

QString ZVNTextField::nonDefaultStringValue() const
{
    return isDefaultTitleOrEmpty() ? QString() : text();
}

void ZVNTextField::setFormatter(std::shared_ptr<FieldFormatter> formatter)
{
    if (validator_) {
        setValidator(nullptr);
        validator_->deleteLater();
        validator_ = nullptr;
    }
    // A bounded text stops at its length as it is typed or pasted, rather than being cut when the field is
    // left (which the user would not see until later).
    const qsizetype limit = TextLengthFormatter::limitOf(formatter.get());
    setMaxLength(limit > 0 ? int(limit) : 32767);
    if (!formatter)
        return;
    formatter->setDefaultTitle(defaultTitle_);
    validator_ = new FormatterValidator(std::move(formatter), this);
    connect(validator_, &FormatterValidator::didFailToFormatString, this,
            &ZVNTextField::didFailToFormatString);
    setValidator(validator_);
}

FieldFormatter* ZVNTextField::formatter() const
{
    return validator_ ? &validator_->formatter() : nullptr;
}

QVariant ZVNTextField::objectValue() const
{
    if (isDefaultTitleOrEmpty())
        return QVariant();
    if (!validator_)
        return text();
    QVariant object;
    QString error;
    if (!validator_->formatter().getObjectValueForStringErrorDescription(&object, text(), &error))
        return QVariant();
    return object;
}

void ZVNTextField::setObjectValue(const QVariant& value)
{
    if (!value.isValid()) {
        displayDefaultTitle();
        return;
    }
    const QString shown = validator_ ? validator_->displayString(value) : value.toString();
    // A stored text longer than the field takes (kept from an earlier edition or another program) shows
    // whole, never cut by being shown; new typing stops at the limit.
    if (const qsizetype limit = TextLengthFormatter::limitOf(formatter()); limit > 0)
        setMaxLength(int(qMax(limit, shown.size())));
    setText(shown);
    setCorrectColor();
}

void ZVNTextField::showFormattedText()
{
    if (!validator_ || isDefaultTitleOrEmpty())
        return;
    QVariant object;
    if (!validator_->formatter().getObjectValueForStringErrorDescription(&object, text(), nullptr))
        return;
    const QString shown = validator_->displayString(object);
    if (shown.isEmpty() || shown == text())
        return;
    // The edit stays the user's: a commit that asks whether the field was changed still hears yes.
    const bool modified = isModified();
    setText(shown);
    setModified(modified);
}

void ZVNTextField::focusInEvent(QFocusEvent* event)
{
    if (text() == defaultTitle_ && !defaultTitle_.isEmpty())
        clear();
    QLineEdit::focusInEvent(event);
    if (!text().isEmpty() && event->reason() != Qt::PopupFocusReason)
        QTimer::singleShot(0, this, [this] { selectAll(); });
}

void ZVNTextField::focusOutEvent(QFocusEvent* event)
{
    if (isDefaultTitleOrEmpty())
        displayDefaultTitle();
    else
        setCorrectColor();
    QLineEdit::focusOutEvent(event);
}

void ZVNTextField::mousePressEvent(QMouseEvent* event)
{
    emit clicked();
    QLineEdit::mousePressEvent(event);
}
