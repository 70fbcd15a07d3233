/*
 * Lets the user type a text or pick one from a list, with a default title standing in for a
 * missing value. The title comes from the delegate, looked up by the box's tag at the moment
 * setDelegate runs, so the tag has to be set first: setTag does not look it up again. Each text
 * change recolours the line edit through setCorrectColor.
 */
#include "slips/ui/ZVNComboBox.h"

#include "slips/AbstractSC.h"
#include "slips/ui/ZVNSlipTag.h"

#include <QLineEdit>

ZVNComboBox::ZVNComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    connect(lineEdit(), &QLineEdit::textChanged, this, &ZVNComboBox::setCorrectColor);
    connect(lineEdit(), &QLineEdit::editingFinished, this, &ZVNComboBox::editingFinished);
    // A pick from the list is announced like a finished edit, so listeners need one signal for
    // both.
    connect(this, &QComboBox::activated, this, &ZVNComboBox::editingFinished);
}

ZVNComboBox::ZVNComboBox(int tag, QWidget* parent) : ZVNComboBox(parent)
{
    setTag(tag);
}

int ZVNComboBox::tag() const
{
    return ZVNSlipTag::tag(this);
}

void ZVNComboBox::setTag(int value)
{
    ZVNSlipTag::setTag(this, value);
}

void ZVNComboBox::setDelegate(AbstractSC* delegate)
{
    delegate_ = delegate;
    setDefaultTitle(getLocalizedTitle());
}

QString ZVNComboBox::getLocalizedTitle() const
{
    if (!delegate_)
        return QStringLiteral("");
    const QString title = delegate_->zvnDefaultTextForTag(QString::number(tag()));
    return title.isNull() ? QStringLiteral("") : title;
}

void ZVNComboBox::setDefaultTitle(const QString& title)
{
    defaultTitle_ = title;
    lineEdit()->setPlaceholderText(title);
    setCorrectColor();
}

void ZVNComboBox::displayDefaultTitle()
{
    lineEdit()->clear();
    setCorrectColor();
}

bool ZVNComboBox::isDefaultTitleDisplayed() const
{
    // With the title "Town", both "Town" and an empty box give true.
    return currentText() == defaultTitle_ || (currentText().isEmpty() && !defaultTitle_.isEmpty());
}

void ZVNComboBox::setCorrectColor()
{
    QPalette colours = lineEdit()->palette();
    const QPalette standard = palette();
    colours.setColor(QPalette::Text, currentText() == defaultTitle_ && !defaultTitle_.isEmpty()
                                         ? standard.color(QPalette::PlaceholderText)
                                         : standard.color(QPalette::Text));
    lineEdit()->setPalette(colours);
}

void ZVNComboBox::setStringValue(const QString& value)
{
    lineEdit()->setText(value);
    setCorrectColor();
}

void ZVNComboBox::setItems(const QStringList& items)
{
    // Clearing and refilling the list alters the edit text, since Qt selects the first item put
    // into an empty box; the saved text therefore goes back last.
    const QString shown = currentText();
    clear();
    addItems(items);
    setMaxVisibleItems(qMax(1, int(items.size())));
    lineEdit()->setText(shown);
}

void ZVNComboBox::focusInEvent(QFocusEvent* event)
{
    if (defaultTitle_.isNull() || currentText() == defaultTitle_)
        lineEdit()->clear();
    QComboBox::focusInEvent(event);
}

void ZVNComboBox::focusOutEvent(QFocusEvent* event)
{
    if (currentText().isEmpty())
        displayDefaultTitle();
    QComboBox::focusOutEvent(event);
}
