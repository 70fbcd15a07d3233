/*
 * Runs a slip whose bank field has two meanings: a BIC while the swift box is on, a bank name
 * otherwise. The box in the view is the state that the field's formatter, the city field and the
 * check at the end of editing follow. Showing a payment and clicking the box both go through
 * dealIsSwiftInterface(), but only the click writes to the payment. When editing ends, an accepted
 * account or bank text is tidied and passed on to the base class, while a refused one goes to a
 * correction sheet.
 */
#include "slips/SlipControllerIPI.h"

#include "foundation/StringExtensions.h"
#include "rules/AccountRules.h"
#include "rules/BicFormatter.h"
#include "rules/IBANFormatter.h"
#include "rules/TextLengthFormatter.h"
#include "slips/SlipControllerCorrections.h"

SlipControllerIPI::SlipControllerIPI(QObject* parent) : SlipControllerCharges(parent) {}

QList<SlipControllerCharges::Charge> SlipControllerIPI::chargesTable() const
{
    return {{"ourCost", "0"}, {"benCost", "1"}, {"sharedCost", "2"}};
}

QList<int> SlipControllerIPI::readingOrder() const
{
    return {TagBenAccount,       TagName,     TagReference,     TagIsSwift, TagBankName, TagBankCity,
            TagBankInstructions, TagCurrency, TagConversionRate};
}

bool SlipControllerIPI::wantsBic() const
{
    return view() && view()->fieldValue(TagIsSwift).toBool();
}

void SlipControllerIPI::setupFormatters()
{
    SlipControllerCharges::setupFormatters();
    setFormatter(TagBenAccount, std::make_shared<IBANFormatter>());
    setFormatter(TagReference, textOfLength(bankNameLength));
    // Only the starting state: dealIsSwiftInterface() replaces this formatter when a payment is
    // shown or the box is clicked.
    setFormatter(TagBankName, textOfLength(bankNameLength));
}

void SlipControllerIPI::updateFields()
{
    if (getRow() < 0 || !view())
        return;
    SlipControllerCharges::updateFields();
    FillGuard guard(*this);
    // Must follow the base class's fill, because wantsBic() reads the box as now shown. No focus
    // is asked for, so showing a payment does not move the cursor.
    dealIsSwiftInterface(wantsBic(), false);
}

void SlipControllerIPI::dealIsSwiftInterface(bool swift, bool focus)
{
    if (swift)
        setFormatter(TagBankName, std::make_shared<BicFormatter>());
    else
        setFormatter(TagBankName, textOfLength(bankNameLength));
    SlipControllerView* shown = slipView();
    if (!shown)
        return;
    if (swift) {
        // Empties the city on screen only; the payment's own city is erased in saveIsSwiftField().
        view()->clearField(TagBankCity);
        shown->setFieldEnabled(TagBankCity, false);
        if (focus)
            view()->focusField(TagBankName);
    } else {
        shown->setFieldEnabled(TagBankCity, showsCurrentPayments());
    }
}

void SlipControllerIPI::saveIsSwiftField(bool swift)
{
    if (!view())
        return;
    dealIsSwiftInterface(swift, true);
    view()->setFieldValue(TagIsSwift, swift);
    setObjectValueForIdentifier(swift, QStringLiteral("isSwift"));
    if (swift)
        setObjectValueForIdentifier(QVariant(), QStringLiteral("bankCity"));
}

QVariant SlipControllerIPI::valueToCommitForField(int tag, const QString& identifier)
{
    // The field shows a valid IBAN in spaced groups but the payment gets it compact, in capitals:
    // a text starting "CH93 0076" is stored starting "CH930076".
    if (tag == TagBenAccount && isValidIBAN(text(tag)))
        return text(tag).toUpper().remove(u' ');
    return SlipControllerCharges::valueToCommitForField(tag, identifier);
}

bool SlipControllerIPI::raiseSheetForRefusedText(int tag)
{
    const bool account = tag == TagBenAccount;
    // Kept by value in the callback, which may run after this function has returned; a sheet left
    // unconfirmed puts this text back.
    const QString typed = text(tag);
    raiseCorrectionSheet(tag,
                         int(account ? ZVNFormatterCorrectionController::Kind::CorrIBAN
                                     : ZVNFormatterCorrectionController::Kind::CorrBic),
                         QString(),
                         account ? QStringLiteral("slipIbanRefusedMessage")
                                 : QStringLiteral("slipBicRefusedMessage"),
                         false, [this, tag, typed](bool confirmed) {
                             if (!confirmed)
                                 setText(tag, typed);
                         });
    // This becomes the answer of controlTextShouldEndEditing(): without a corrections object no
    // sheet can settle the text, so the answer is false.
    return corrections() != nullptr;
}

bool SlipControllerIPI::endEditingBank(bool bic)
{
    if (bic) {
        QString cleaned;
        if (!isValidBIC(text(TagBankName), &cleaned))
            return false;
        // When the check accepts the text but hands back no cleaned form, the typed text is used
        // in capitals.
        setText(TagBankName, cleaned.isEmpty() ? text(TagBankName).toUpper() : cleaned);
        return true;
    }
    QString shown;
    if (formattedText(TagBankName, &shown) && shown != text(TagBankName))
        setText(TagBankName, shown);
    return true;
}

bool SlipControllerIPI::controlTextShouldEndEditing(int tag)
{
    // Values set during a fill are not the user's edits, so they must neither raise a sheet nor
    // store the box.
    if (isFilling())
        return true;
    if (tag == TagIsSwift) {
        saveIsSwiftField(view() && view()->fieldValue(TagIsSwift).toBool());
        return true;
    }
    if ((tag != TagBenAccount && tag != TagBankName) || isEmptyField(tag))
        return SlipControllerCharges::controlTextShouldEndEditing(tag);
    if (SlipControllerView* shown = slipView())
        shown->showFieldRefusal(tag, QString());
    if (tag == TagBenAccount) {
        if (!isValidIBAN(text(tag)))
            return raiseSheetForRefusedText(tag);
        setText(tag, ibanFormattedString(text(tag).toUpper().remove(u' ')));
    } else if (!endEditingBank(wantsBic())) {
        return raiseSheetForRefusedText(tag);
    }
    return SlipControllerCharges::controlTextShouldEndEditing(tag);
}

bool SlipControllerIPI::checkField(int tag)
{
    if (tag == TagBenAccount)
        return checkIbanField(tag);
    if (tag == TagBankName)
        return checkBicField(tag);
    return SlipControllerCharges::checkField(tag);
}
