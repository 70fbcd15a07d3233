#include "rules/GipFormatter.h"

#include "rules/EzagSpecsForForeignPayments.h"

GipFormatter::GipFormatter() : specs_(&EzagSpecsForForeignPayments::sharedEzagSpecs()) {}

GipFormatter::GipFormatter(const EzagSpecsForForeignPayments& specs) : specs_(&specs) {}

bool GipFormatter::getObjectValueForStringErrorDescription(QVariant* object, const QString& string,
                                                           QString* errorDescription) const
{
    QVariant accepted;
    if (!IBANFormatter::getObjectValueForStringErrorDescription(&accepted, string, errorDescription))
        return false;
    if (string.isNull() || isNoIbanInput(string)) {
        *object = accepted;
        return true;
    }
    const QString form = formatIban(string);
    if (form.size() >= 3 && !specs_->isGipPossibleForCountry(form.left(2)))
        return false;
    *object = form;
    return true;
}
