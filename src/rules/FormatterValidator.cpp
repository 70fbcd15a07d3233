#include "rules/FormatterValidator.h"

FormatterValidator::FormatterValidator(std::shared_ptr<FieldFormatter> formatter, QObject* parent)
    : QValidator(parent), formatter_(std::move(formatter))
{}

QValidator::State FormatterValidator::validate(QString& input, int& /*pos*/) const
{
    if (!formatter_->isPartialStringValidErrorDescription(input, nullptr))
        return Invalid;
    QVariant object;
    return formatter_->getObjectValueForStringErrorDescription(&object, input, nullptr) ? Acceptable
                                                                                        : Intermediate;
}

void FormatterValidator::fixup(QString& input) const
{
    QVariant object;
    if (!formatter_->getObjectValueForStringErrorDescription(&object, input, nullptr))
        return;
    const QString shown = formatter_->stringForObjectValue(object);
    if (!shown.isNull())
        input = shown;
}

bool FormatterValidator::commitString(const QString& text, QVariant* object)
{
    QString description;
    if (formatter_->getObjectValueForStringErrorDescription(object, text, &description))
        return true;
    emit didFailToFormatString(text, description);
    return false;
}

QString FormatterValidator::displayString(const QVariant& object) const
{
    return formatter_->stringForObjectValue(object);
}
