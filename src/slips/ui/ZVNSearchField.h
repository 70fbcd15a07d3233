// A search text field that says when the user enters it (it gains the focus) and leaves it (editing ends),
// so the list it filters can remember and restore its state.
#pragma once

#include <QLineEdit>

class ZVNSearchField : public QLineEdit
{
    Q_OBJECT

public:
    using QLineEdit::QLineEdit;

signals:
    void searchFieldWasEntered(ZVNSearchField* field);
    void searchFieldWasExited(ZVNSearchField* field);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};
