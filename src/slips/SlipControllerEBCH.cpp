/*
 * Adds a Swiss IBAN account and a reference to the charges form. When the account is left, its
 * text is tested in compact upper case: an accepted IBAN is regrouped and passed to
 * SlipControllerCharges, a refused one goes to the correction sheet without reaching the base.
 */
#include "slips/SlipControllerEBCH.h"

#include "foundation/StringExtensions.h"
#include "rules/AccountRules.h"
#include "rules/IBANCHFormatter.h"
#include "rules/TextLengthFormatter.h"
#include "slips/SlipControllerCorrections.h"

SlipControllerEBCH::SlipControllerEBCH(QObject* parent) : SlipControllerCharges(parent) {}

QList<SlipControllerCharges::Charge> SlipControllerEBCH::chargesTable() const
{
    // The order matters, since the last item is the fallback of the base's lookups: a payment with
    // no code, or with "7", shows "sharedCost", whose code is "2".
    return {{"ourCost", "0"}, {"benCost", "1"}, {"sharedCost", "2"}};
}

void SlipControllerEBCH::setupFormatters()
{
    SlipControllerCharges::setupFormatters();
    setFormatter(TagBenAccount, std::make_shared<IBANCHFormatter>());
    setFormatter(TagReference, textOfLength(35));
}

bool SlipControllerEBCH::controlTextShouldEndEditing(int tag)
{
    if (isFilling() || tag != TagBenAccount || isEmptyField(tag))
        return SlipControllerCharges::controlTextShouldEndEditing(tag);
    if (SlipControllerView* view = slipView())
        view->showFieldRefusal(tag, QString());
    const QString typed = text(tag);
    const QString compact = typed.toUpper().remove(u' ');
    if (!isSwissIBAN(compact)) {
        // Nothing is written before the sheet is answered; cancelled, the refused text stays in the field
        // as typed, unwritten.
        raiseCorrectionSheet(tag, int(ZVNFormatterCorrectionController::Kind::CorrIbanCH), QString(),
                             QStringLiteral("slipSwissIbanRefusedMessage"), false,
                             [this, typed](bool confirmed) {
                                 if (!confirmed)
                                     setText(TagBenAccount, typed);
                             });
        // The field may be left although nothing was written; the sheet's answer decides what
        // follows.
        return true;
    }
    setText(tag, ibanFormattedString(compact));
    return SlipControllerCharges::controlTextShouldEndEditing(tag);
}
