#include "slips/ui/ZVNSlipFormWidget.h"

#include "foundation/AmountHelpers.h"
#include "platform/DateFormat.h"
#include "platform/Decimal.h"
#include "slips/AbstractSC.h"
#include "slips/SlipGenericController.h"
#include "slips/ui/ZVNComboBox.h"
#include "slips/ui/ZVNSlipFormParts.h"
#include "slips/ui/ZVNSlipTag.h"
#include "slips/ui/ZVNTextField.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QTimer>

ZVNSlipFormWidget::ZVNSlipFormWidget(AbstractSC& controller, QWidget* parent)
    : QWidget(parent), controller_(&controller)
{}

void ZVNSlipFormWidget::bindControls()
{
    const QList<QWidget*> children = findChildren<QWidget*>();
    for (QWidget* child : children) {
        const int tag = ZVNSlipTag::tag(child);
        if (tag == ZVNSlipTag::none || controls_.contains(tag))
            continue;
        // A combo box's own line edit carries no tag; only the box is the control.
        controls_.insert(tag, child);
        order_.append(tag);
        if (auto* field = qobject_cast<ZVNTextField*>(child)) {
            field->setDelegate(controller_);
            connect(field, &QLineEdit::editingFinished, this, [this, tag] { controlEditingEnded(tag); });
            connect(field, &ZVNTextField::clicked, this, &ZVNSlipFormWidget::fieldClicked);
            field->installEventFilter(this);
        } else if (auto* box = qobject_cast<ZVNComboBox*>(child)) {
            box->setDelegate(controller_);
            connect(box, &ZVNComboBox::editingFinished, this, [this, tag] { controlEditingEnded(tag); });
        } else if (auto* popup = qobject_cast<QComboBox*>(child)) {
            connect(popup, &QComboBox::activated, this, [this, tag] { controlEditingEnded(tag); });
        } else if (auto* check = qobject_cast<QCheckBox*>(child)) {
            connect(check, &QAbstractButton::clicked, this, [this, tag] { controlEditingEnded(tag); });
        } else if (auto* line = qobject_cast<QLineEdit*>(child)) {
            connect(line, &QLineEdit::editingFinished, this, [this, tag] { controlEditingEnded(tag); });
        }
    }
}

// Only a control the user changed is committed: moving through the form writes nothing.
void ZVNSlipFormWidget::controlEditingEnded(int tag)
{
    if (refocusing_ || !controller_)
        return;
    QWidget* control = controls_.value(tag);
    if (auto* line = qobject_cast<QLineEdit*>(control)) {
        if (!line->isModified())
            return;
    } else if (auto* box = qobject_cast<QComboBox*>(control); box && box->isEditable()) {
        if (!box->lineEdit()->isModified() && box->property("zvnChosen").isNull())
            return;
    }
    if (controller_->controlTextShouldEndEditing(tag)) {
        if (auto* line = qobject_cast<QLineEdit*>(control))
            line->setModified(false);
        else if (auto* box = qobject_cast<QComboBox*>(control); box && box->isEditable())
            box->lineEdit()->setModified(false);
        return;
    }
    // Refused: the control keeps the focus (once the focus change in progress is over).
    refocusing_ = true;
    QTimer::singleShot(0, this, [this, control] {
        if (control)
            control->setFocus(Qt::OtherFocusReason);
        refocusing_ = false;
    });
}

QString ZVNSlipFormWidget::displayText(const QVariant& value)
{
    if (!value.isValid())
        return QString();
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return formattedAmountString(value.value<Decimal>());
    if (value.metaType() == QMetaType::fromType<QDateTime>())
        return DateFormat::format(value.toDateTime(), QStringLiteral("dd.MM.yyyy"));
    return value.toString();
}

void ZVNSlipFormWidget::setFieldValue(int tag, const QVariant& value)
{
    if (tag == leftRefusedTag_)
        leftRefusedTag_ = noTag;
    QWidget* control = controls_.value(tag);
    if (auto* field = qobject_cast<ZVNTextField*>(control)) {
        if (field->formatter())
            field->setObjectValue(value);
        else
            field->setText(displayText(value));
        field->setModified(false);
        field->setCorrectColor();
    } else if (auto* box = qobject_cast<ZVNComboBox*>(control)) {
        box->setStringValue(displayText(value));
        box->lineEdit()->setModified(false);
    } else if (auto* popup = qobject_cast<QComboBox*>(control)) {
        const int index = popup->findText(value.toString());
        popup->setCurrentIndex(index >= 0 ? index : 0);
    } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
        check->setChecked(value.toBool());
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        if (value.metaType() == QMetaType::fromType<QImage>())
            label->setPixmap(QPixmap::fromImage(value.value<QImage>()));
        else if (value.metaType() == QMetaType::fromType<QPixmap>())
            label->setPixmap(value.value<QPixmap>());
        else
            label->setText(displayText(value));
    } else if (auto* line = qobject_cast<QLineEdit*>(control)) {
        line->setText(displayText(value));
        line->setModified(false);
    }
}

QVariant ZVNSlipFormWidget::fieldValue(int tag) const
{
    QWidget* control = controls_.value(tag);
    if (auto* field = qobject_cast<ZVNTextField*>(control))
        return field->objectValue();
    if (auto* box = qobject_cast<ZVNComboBox*>(control))
        return box->isDefaultTitleDisplayed() || box->currentText().isEmpty() ? QVariant()
                                                                              : QVariant(box->currentText());
    if (auto* popup = qobject_cast<QComboBox*>(control))
        return popup->currentIndex() > 0 ? QVariant(popup->currentText()) : QVariant();
    if (auto* check = qobject_cast<QCheckBox*>(control))
        return check->isChecked();
    if (auto* line = qobject_cast<QLineEdit*>(control))
        return line->text().isEmpty() ? QVariant() : QVariant(line->text());
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->text();
    return QVariant();
}

QString ZVNSlipFormWidget::fieldText(int tag) const
{
    QWidget* control = controls_.value(tag);
    if (auto* popup = qobject_cast<QComboBox*>(control))
        return popup->currentText();
    if (auto* line = qobject_cast<QLineEdit*>(control))
        return line->text();
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->text();
    if (auto* check = qobject_cast<QCheckBox*>(control))
        return check->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    return QString();
}

int ZVNSlipFormWidget::selectedIndex(int tag) const
{
    auto* popup = qobject_cast<QComboBox*>(controls_.value(tag));
    return popup && !popup->isEditable() ? popup->currentIndex() : -1;
}

QString ZVNSlipFormWidget::defaultTitle(int tag) const
{
    QWidget* control = controls_.value(tag);
    if (auto* field = qobject_cast<ZVNTextField*>(control))
        return field->defaultTitle();
    if (auto* box = qobject_cast<ZVNComboBox*>(control))
        return box->defaultTitle();
    return QStringLiteral("");
}

void ZVNSlipFormWidget::clearField(int tag)
{
    if (tag == leftRefusedTag_)
        leftRefusedTag_ = noTag;
    QWidget* control = controls_.value(tag);
    if (auto* field = qobject_cast<ZVNTextField*>(control)) {
        field->displayDefaultTitle();
        field->setModified(false);
    } else if (auto* box = qobject_cast<ZVNComboBox*>(control)) {
        box->displayDefaultTitle();
        box->lineEdit()->setModified(false);
    } else if (auto* popup = qobject_cast<QComboBox*>(control)) {
        if (popup->count() > 0)
            popup->setCurrentIndex(0);
    } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
        check->setChecked(false);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->clear();
    } else if (auto* line = qobject_cast<QLineEdit*>(control)) {
        line->clear();
        line->setModified(false);
    }
}

void ZVNSlipFormWidget::setAllFieldsEnabled(bool enabled)
{
    for (QWidget* child : findChildren<QWidget*>()) {
        if (qobject_cast<QLabel*>(child))
            continue; // texts stay readable on the archives
        if (auto* line = qobject_cast<QLineEdit*>(child)) {
            // A field that only looks read-only would swallow what is typed: it shows so, and takes none.
            line->setReadOnly(!enabled);
            line->setEnabled(enabled);
            continue;
        }
        if (qobject_cast<QComboBox*>(child) || qobject_cast<QAbstractButton*>(child))
            child->setEnabled(enabled);
    }
}

void ZVNSlipFormWidget::setCorrectColors()
{
    for (QWidget* control : controls_) {
        if (auto* field = qobject_cast<ZVNTextField*>(control))
            field->setCorrectColor();
        else if (auto* box = qobject_cast<ZVNComboBox*>(control))
            box->setCorrectColor();
    }
}

int ZVNSlipFormWidget::editingFieldTag() const
{
    QWidget* focused = QApplication::focusWidget();
    for (auto it = controls_.begin(); it != controls_.end(); ++it)
        if (focused && (it.value() == focused || it.value()->isAncestorOf(focused)))
            return it.key();
    return noTag;
}

void ZVNSlipFormWidget::endEditing()
{
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
}

void ZVNSlipFormWidget::focusField(int tag)
{
    if (QWidget* control = controls_.value(tag))
        control->setFocus(Qt::OtherFocusReason);
}

// Why the formatter of a text control refuses its text; empty when it takes it (or the control has none).
static QString slipFormWidgetRefusal(QWidget* control)
{
    return ZVNSlipFormParts::formatterRefusal(
        qobject_cast<ZVNTextField*>(control),
        SlipGenericController::titleForIdentifier(QStringLiteral("qrRefusedText")));
}

bool ZVNSlipFormWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        auto* field = qobject_cast<ZVNTextField*>(watched);
        const int tag = field ? ZVNSlipTag::tag(field) : int(ZVNSlipTag::none);
        if (field && controls_.value(tag) == field) {
            if (!slipFormWidgetRefusal(field).isEmpty())
                leftRefusedTag_ = tag;
            else if (leftRefusedTag_ == tag)
                leftRefusedTag_ = noTag;
        }
    }
    return QWidget::eventFilter(watched, event);
}

int ZVNSlipFormWidget::holdRefusedField()
{
    int tag = editingFieldTag();
    QString reason = tag == noTag ? QString() : slipFormWidgetRefusal(controls_.value(tag));
    if (reason.isEmpty() && leftRefusedTag_ != noTag) {
        tag = leftRefusedTag_;
        reason = slipFormWidgetRefusal(controls_.value(tag));
    }
    if (reason.isEmpty()) {
        leftRefusedTag_ = noTag;
        return noTag;
    }
    if (fieldRefusal_.isEmpty())
        ZVNSlipFormParts::showFieldRefusal(controls_.value(tag), *this, reason);
    return tag;
}

void ZVNSlipFormWidget::setFieldRefusal(const QString& reason)
{
    if (reason == fieldRefusal_)
        return;
    fieldRefusal_ = reason;
    emit fieldRefusalChanged(reason);
}

void ZVNSlipFormWidget::beep()
{
    QApplication::beep();
}
