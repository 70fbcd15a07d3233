#include "slips/SlipControllerVB.h"

#include "foundation/StringExtensions.h"
#include "rules/PaWithoutRefFormatter.h"
#include "rules/TextLengthFormatter.h"
#include "slips/SlipControllerCorrections.h"

SlipControllerVB::SlipControllerVB(QObject* parent) : SlipControllerCC(parent) {}

QList<int> SlipControllerVB::readingOrder() const
{
    return SlipControllerCC::readingOrder() + QList<int>{TagBankPostAccount, TagBenComplement, TagBenAdress};
}

void SlipControllerVB::setupFormatters()
{
    SlipControllerCC::setupFormatters();
    setFormatter(TagBankPostAccount, std::make_shared<PaWithoutRefFormatter>());
    for (int tag : {int(TagBenComplement), int(TagBenAdress)})
        setFormatter(tag, textOfLength(35));
}

bool SlipControllerVB::checkField(int tag)
{
    if (tag != TagBankPostAccount || isEmptyField(tag))
        return SlipControllerCC::checkField(tag);
    QString shown;
    if (formattedText(tag, &shown) || !paymentTypeForPostAccount(text(tag)).isEmpty())
        return true;
    refuse(tag, QStringLiteral("slipPostAccountRefusedMessage"));
    return false;
}

bool SlipControllerVB::controlTextShouldEndEditing(int tag)
{
    if (isFilling() || tag != TagBankPostAccount || isEmptyField(tag))
        return SlipControllerCC::controlTextShouldEndEditing(tag);
    if (SlipControllerView* view = slipView())
        view->showFieldRefusal(tag, QString());
    if (!endEditingPostAccount())
        return true;
    return SlipControllerCC::controlTextShouldEndEditing(tag);
}

bool SlipControllerVB::endEditingPostAccount()
{
    QString shown;
    if (formattedText(TagBankPostAccount, &shown)) {
        if (shown != text(TagBankPostAccount))
            setText(TagBankPostAccount, shown);
        return true;
    }
    // An account of an orange slip: the payment becomes that kind when the field is left, and this one
    // keeps what it had.
    if (postAccountWasRefused(text(TagBankPostAccount)))
        return true;
    raiseCorrectionSheet(TagBankPostAccount, int(ZVNFormatterCorrectionController::Kind::CorrPaWithoutRef),
                         QString(), QStringLiteral("slipPostAccountRefusedMessage"));
    return false;
}

void SlipControllerVB::displayClearingsChoice(const std::optional<ClearingEntries>& entries)
{
    setText(TagBankPostAccount, QString());
    validateField(TagBankPostAccount);
    SlipControllerCC::displayClearingsChoice(entries);
}

void SlipControllerVB::displayClearingSearchResult(const ClearingEntry& entry)
{
    const QString postAccount =
        stringWithPostAccountAllowedCharacters(entry.value(ClearingKeys::postAccount));
    if (!postAccount.isEmpty()) {
        setText(TagBankPostAccount, postAccount);
        validateField(TagBankPostAccount);
    }
    SlipControllerCC::displayClearingSearchResult(entry);
}
