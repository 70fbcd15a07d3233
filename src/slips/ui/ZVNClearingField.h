// The clearing field of the bank-transfer forms: a line edit over a ZVNClearingFieldLogic. Grey
// placeholder text while empty; on focus the placeholder goes and a real number is selected whole; when
// editing ends the logic looks the number up and announces it (object: this widget).
#pragma once

#include "slips/ZVNClearingFieldLogic.h"

#include <QLineEdit>

class ZVNClearingField : public QLineEdit
{
    Q_OBJECT

public:
    explicit ZVNClearingField(QWidget* parent = nullptr, const ZVNClearingsManager* directory = nullptr);

    ZVNClearingFieldLogic& logic() { return m_logic; }
    // The form's account field, whose IBAN the number is compared with.
    void setBenAccountField(QLineEdit* field);
    void setDefaultTitle(const QString& title);
    void displayDefaultTitle();
    bool isDefaultTitleDisplayed() const { return text() == m_logic.defaultTitle(); }
    void setCorrectColor();
    // Shows a text from the form (a found clearing) in black.
    void showText(const QString& text);

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    void endEditing();
    void applyLogic();

    ZVNClearingFieldLogic m_logic;
    QLineEdit* m_benAccountField = nullptr;
};
