// A slip form's text control: an empty field shows its default title (the placeholder, in the placeholder
// colour), and that title counts as no value everywhere: typing it and leaving the field shows the
// placeholder again. The default title comes from the form's logic (zvnDefaultTextForTag with the field's
// "zvnTag") when the field is given its delegate. A formatter (FieldFormatter) checks keystrokes and turns
// the finished text into the object the form commits; it accepts the default title as empty.
//
// A click anywhere in the field asks to close the slip forms' calendar (clicked()).
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <memory>

#include "slips/AbstractSC.h"
class FieldFormatter;
class FormatterValidator;

class ZVNTextField : public QLineEdit
{
    Q_OBJECT

public:
    explicit ZVNTextField(QWidget* parent = nullptr);
    ZVNTextField(int tag, QWidget* parent);

    int tag() const;
    void setTag(int tag);

    // The form logic that answers the default title; asks it at once (getLocalizedTitle).
    void setDelegate(AbstractSC* delegate);
    AbstractSC* delegate() const { return delegate_; }
    QString getLocalizedTitle() const;

    QString defaultTitle() const { return defaultTitle_; }
    void setDefaultTitle(const QString& title);
    static QColor defaultTitleColor(const QWidget* widget);
    void displayDefaultTitle();
    // The text is the default title (or empty while the default title is shown).
    bool isDefaultTitleDisplayed() const;
    bool isDefaultTitleOrEmpty() const;
    void setCorrectColor();
    // The text, or a null text while the default title or nothing shows.
    QString nonDefaultStringValue() const;

    // The formatter (shared with the form's logic); hands it the default title first.
    void setFormatter(std::shared_ptr<FieldFormatter> formatter);
    FieldFormatter* formatter() const;
    // The object of the text (through the formatter; the text itself without one); invalid for no value
    // or a text the formatter refuses.
    QVariant objectValue() const;
    // Shows an object through the formatter (its text without one); an invalid value empties the field.
    void setObjectValue(const QVariant& value);
    // When the editing ends, a text the formatter takes is shown as the formatter shows its value (an
    // amount typed 1234.5 reads 1'234.50, a date typed 311226 reads 31.12.2026).
    void showFormattedText();

signals:
    void clicked();
    // The formatter refused the finished text.
    void didFailToFormatString(const QString& text, const QString& errorDescription);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString defaultTitle_;
    QPointer<AbstractSC> delegate_;
    FormatterValidator* validator_ = nullptr;
};
