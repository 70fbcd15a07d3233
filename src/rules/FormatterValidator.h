// The bridge between a field formatter and a Qt entry widget (QLineEdit::setValidator): refuses a keystroke
// the formatter refuses, marks a text the formatter would not accept as unfinished, and, when the field is
// left, turns the text into the formatter's object and display text or reports the refusal with the
// formatter's description to the form (the forms open their correction sheets on it).
#pragma once

#include "rules/FieldFormatter.h"

#include <QValidator>
#include <memory>

class FormatterValidator : public QValidator
{
    Q_OBJECT
public:
    explicit FormatterValidator(std::shared_ptr<FieldFormatter> formatter, QObject* parent = nullptr);

    FieldFormatter& formatter() const { return *formatter_; }

    State validate(QString& input, int& pos) const override;
    // Replaces an accepted text by the display text of its object.
    void fixup(QString& input) const override;

    // The end of editing: the object of the text, or false after didFailToFormatString was emitted.
    bool commitString(const QString& text, QVariant* object);
    // The text to show for a stored object.
    QString displayString(const QVariant& object) const;

signals:
    void didFailToFormatString(const QString& text, const QString& errorDescription);

private:
    std::shared_ptr<FieldFormatter> formatter_;
};
