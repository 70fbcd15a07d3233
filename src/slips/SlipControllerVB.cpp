#include "slips/SlipControllerVB.h"

#include "foundation/StringExtensions.h"
#include "rules/PaWithoutRefFormatter.h"
#include "rules/TextLengthFormatter.h"

QStringList SlipControllerVB::identifiers() const
{
    return SlipControllerCC::identifiers() + QStringList{bankPostAccount(), benComplement(), benAdress()};
}

std::unique_ptr<FieldFormatter> SlipControllerVB::formatterForIdentifier(const QString& identifier) const
{
    if (identifier == bankPostAccount())
        return std::make_unique<PaWithoutRefFormatter>();
    if (identifier == benComplement() || identifier == benAdress()) {
        auto formatter = std::make_unique<TextLengthFormatter>();
        formatter->setTextLength(35);
        return formatter;
    }
    return SlipControllerCC::formatterForIdentifier(identifier);
}

void SlipControllerVB::displayClearingsChoice(const std::optional<ClearingEntries>& entries)
{
    view().displayDefaultTitle(bankPostAccount());
    validateField(bankPostAccount());
    SlipControllerCC::displayClearingsChoice(entries);
}

void SlipControllerVB::displayClearingSearchResult(const ClearingEntry& entry)
{
    const QString postAccount =
        stringWithPostAccountAllowedCharacters(entry.value(ClearingKeys::postAccount));
    if (!postAccount.isEmpty()) {
        view().setFieldText(bankPostAccount(), postAccount);
        validateField(bankPostAccount());
    }
    SlipControllerCC::displayClearingSearchResult(entry);
}

bool SlipControllerVB::didFailToFormatString(const QString& identifier, const QString& text, const QString&)
{
    if (identifier != bankPostAccount())
        return false;
    if (!paymentTypeForPostAccount(text, true).isNull()) {
        setRefusedPostAccountSwapping(text);
        return true;
    }
    view().setMainWindowEnabled(false);
    view().openCorrectionSheet(ZVNClearingFormView::CorrectionSheet::PaWithoutRef, text, false,
                               [this](bool, const QString& corrected) { correctPa(corrected); });
    return false;
}

void SlipControllerVB::correctPa(const QString& correctedValue)
{
    view().setFieldText(bankPostAccount(), correctedValue);
    view().setMainWindowEnabled(true);
    validateField(bankPostAccount());
}
