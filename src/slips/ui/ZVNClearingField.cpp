/*
 * Keeps a line edit and its logic in step: on focus, recolouring and end of editing the widget's
 * text is passed in first, because the logic holds its own copy, and its answer is then shown.
 */
#include "slips/ui/ZVNClearingField.h"

#include <QFocusEvent>
#include <QPalette>
#include <QTimer>

ZVNClearingField::ZVNClearingField(QWidget* parent, const ZVNClearingsManager* directory)
    : QLineEdit(parent), m_logic(this, directory)
{
    setProperty("zvnTag", 15);
    // The account field is read at call time, so it may be set later; without one the logic gets
    // an empty text.
    m_logic.setAccountTextProvider(
        [this] { return m_benAccountField ? m_benAccountField->text() : QString(); });
    connect(this, &QLineEdit::editingFinished, this, &ZVNClearingField::endEditing);
}

void ZVNClearingField::setBenAccountField(QLineEdit* field)
{
    m_benAccountField = field;
}

void ZVNClearingField::setDefaultTitle(const QString& title)
{
    m_logic.setDefaultTitle(title);
    setPlaceholderText(title);
}

void ZVNClearingField::displayDefaultTitle()
{
    // The placeholder is drawn by the line edit itself (grey, from the palette); the text stays empty.
    m_logic.displayDefaultTitle();
    clear();
}

void ZVNClearingField::setCorrectColor()
{
    m_logic.setText(text());
    m_logic.setCorrectColor();
    setForegroundRole(m_logic.isGrey() ? QPalette::PlaceholderText : QPalette::Text);
}

void ZVNClearingField::showText(const QString& value)
{
    setText(value);
    setCorrectColor();
}

void ZVNClearingField::focusInEvent(QFocusEvent* event)
{
    m_logic.setText(text());
    const bool selectAll = m_logic.becomeFirstResponder();
    QLineEdit::focusInEvent(event);
    // Selecting waits for the event loop, since the mouse press that gave the focus would
    // otherwise place the cursor and drop the selection.
    if (selectAll)
        QTimer::singleShot(0, this, &QLineEdit::selectAll);
}

void ZVNClearingField::endEditing()
{
    // An unchanged number still goes through the logic: it may differ from the IBAN's institution.
    m_logic.setText(text());
    m_logic.textDidEndEditing();
    applyLogic();
}

void ZVNClearingField::applyLogic()
{
    // The logic's default title maps to an empty text, which lets the placeholder show.
    const QString shown = m_logic.isDefaultTitleDisplayed() ? QString() : m_logic.text();
    if (shown != text())
        setText(shown);
    setForegroundRole(m_logic.isGrey() ? QPalette::PlaceholderText : QPalette::Text);
}
