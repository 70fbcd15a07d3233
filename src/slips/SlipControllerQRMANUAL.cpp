/*
 * Runs the form of a hand-entered QR payment, in which account and reference must suit each other:
 * a QR-IBAN takes a reference that passes checkRef, any other Swiss IBAN one that passes
 * checkRefScor. When editing of a field ends, controlTextShouldEndEditing either commits the text
 * or has a correction sheet raised. The window is disabled while a sheet is open; its answer
 * arrives later in a callback, which puts the text into the fields and commits them through
 * validateField. Without a corrections object the field shows a refusal message instead.
 */
#include "slips/SlipControllerQRMANUAL.h"

#include "foundation/Localization.h"
#include "foundation/StringExtensions.h"
#include "rules/CheckSum.h"
#include "rules/TextLengthFormatter.h"

SlipControllerQRMANUALCorrections::~SlipControllerQRMANUALCorrections() = default;

namespace {

// The type of reference an account asks for, as the reference sheet takes it.
int slipControllerQRMANUALReferenceType(const QString& account)
{
    // 2 for a QR-IBAN, 1 for any other account. Callers pass an account that has already passed
    // checkIbanCH; the third value, 0, comes from endEditingReference for a reference that is of
    // neither kind.
    return CheckSum::checkQrIbanCH(account) ? 2 : 1;
}

} // namespace

SlipControllerQRMANUAL::SlipControllerQRMANUAL(QObject* parent) : SlipControllerQR(parent) {}

QString SlipControllerQRMANUAL::slipSummaryTitle() const
{
    return localizedStringFromTable(QStringLiteral("LocalizedSlipFieldTitles"),
                                    QStringLiteral("slipKindQRMANUAL"));
}

void SlipControllerQRMANUAL::setIdentifiersFileName()
{
    setIdentifiersFileNameSuffix(QStringLiteral("QRMANUAL"));
}

void SlipControllerQRMANUAL::setupFormatters()
{
    SlipControllerQR::setupFormatters();
    // Replaces the limit of 100 characters that the base call has just set, so it must come after
    // that call.
    setFormatter(TagBenCommunications, textOfLength(140));
}

bool SlipControllerQRMANUAL::isTagReadOnly(int tag) const
{
    Q_UNUSED(tag);
    // Lifts the base form's lock on tags 200 to 203.
    return false;
}

bool SlipControllerQRMANUAL::checkField(int tag)
{
    switch (tag) {
    case TagAmount:
        return checkAmountField(tag);
    case TagBenAccount:
        return checkSwissIbanOrQrIbanField(tag);
    case TagBenReference:
        return checkReferenceField(tag);
    // Fields without a rule of their own count as valid.
    default:
        return true;
    }
}

void SlipControllerQRMANUAL::updateFields()
{
    if (!view() || getRow() < 0)
        return;
    FillGuard guard(*this);
    clearAllFields();
    for (int tag : fieldMaps().tags()) {
        if (tag == TagQrCode) {
            showQrImage();
            continue;
        }
        const QString identifier = identifierForTag(tag);
        QVariant value = objectValueForIdentifier(identifier);
        // Taken before any fallback, so it tells whether the field's own identifier was empty. The
        // reference then falls back to benReferenceQr, the account to benIban and, if that is
        // empty too, to benIbanQr.
        const bool empty = value.toString().isEmpty();
        if (tag == TagBenReference && empty)
            value = objectValueForIdentifier(QStringLiteral("benReferenceQr"));
        if (tag == TagBenAccount && empty) {
            value = objectValueForIdentifier(QStringLiteral("benIban"));
            if (value.toString().isEmpty())
                value = objectValueForIdentifier(QStringLiteral("benIbanQr"));
        }
        // Shown again as it shows once typed: in groups of four.
        if (tag == TagBenAccount && CheckSum::checkIbanCH(value.toString().toUpper()))
            value = ibanFormattedString(value.toString());
        pseudoSetterWithIdentifierAndValue(identifier, value);
    }
    fillTownChoices();
    checkFieldsColor();
    checkFieldsEnabled();
}

QVariant SlipControllerQRMANUAL::valueToCommitForField(int tag, const QString& identifier)
{
    if (tag == TagMyAccountName || tag == TagDate || tag == TagAmount)
        return SlipControllerQR::valueToCommitForField(tag, identifier);
    // The currency pop-up's title, any other control's text; none for its default title or "".
    const QString typed = text(tag);
    // An empty text becomes an invalid value rather than an empty string, which is how clearing a
    // field clears the payment's value.
    return typed.isEmpty() ? QVariant() : QVariant(typed);
}

// Writes the field's present text to the payment without checking it, so checks belong before the
// call. It does nothing while the form is being filled, which keeps displayed values from being
// written back.
bool SlipControllerQRMANUAL::validateField(int tag)
{
    if (isFilling() || !view() || getRow() < 0)
        return false;
    const QString identifier = identifierForTag(tag);
    if (identifier.isEmpty())
        return false;
    const QVariant value = valueToCommitForField(tag, identifier);
    // The account is stored twice: under the key for its kind, benIbanQr or benIban, and under the
    // field's own identifier below. The reference is likewise stored under benReferenceQr as well.
    if (tag == TagBenAccount)
        setObjectValueForIdentifier(value, CheckSum::checkQrIbanCH(value.toString())
                                               ? QStringLiteral("benIbanQr")
                                               : QStringLiteral("benIban"));
    if (tag == TagBenReference)
        setObjectValueForIdentifier(value, QStringLiteral("benReferenceQr"));
    // Only this write decides the result; those to the extra keys are not reported.
    const bool written = setObjectValueForIdentifier(value, identifier);
    checkFieldsColor();
    return written;
}

// Returns true on every path, so the cursor may always leave the field; problems are reported by a
// sheet or a message and not by holding the user there.
bool SlipControllerQRMANUAL::controlTextShouldEndEditing(int tag)
{
    if (isFilling())
        return true;
    // Takes away the refusal left by an earlier attempt before the text is judged anew.
    if (SlipControllerView* view = slipView())
        view->showFieldRefusal(tag, QString());
    if (isEmptyField(tag)) {
        // An emptied field clears the payment's value, so that an old account, reference or amount is not
        // exported with it.
        validateField(tag);
        return true;
    }
    // An account or reference that a sheet must correct is not written before the sheet is answered: the
    // payment keeps its valid value when the sheet is cancelled.
    if (tag == TagBenReference && endEditingReference())
        return true;
    if (tag == TagBenAccount && endEditingAccount())
        return true;
    // Reached by the other fields, and by an account or reference that its check has let through.
    slipControllerControlTextShouldEndEditing(tag);
    return true;
}

// True means that the reference was refused, by sheet or message, and must not be committed now;
// false lets the caller go on to commit it.
bool SlipControllerQRMANUAL::endEditingReference()
{
    const QString reference = text(TagBenReference);
    const bool qr = CheckSum::checkRef(reference);
    const bool scor = CheckSum::checkRefScor(reference);
    if (!qr && !scor) {
        raiseInvalidReferenceSheetForFieldValueIsQrIban(0);
        return true;
    }
    // With no account there is nothing to match, so a valid reference of either kind passes. The
    // match is tested later, when the account is entered, by endEditingAccount.
    if (isEmptyField(TagBenAccount))
        return false;
    const QString account = text(TagBenAccount).toUpper();
    if (!CheckSum::checkIbanCH(account)) {
        raiseInvalidReferenceAndIbanSheet();
        return true;
    }
    const bool isQrIban = CheckSum::checkQrIbanCH(account);
    // Each kind of account accepts one kind of reference. With an ordinary IBAN, a reference that
    // passes only checkRef gives qr true and scor false, so the sheet is raised with type 1.
    if (isQrIban ? qr : scor)
        return false;
    raiseInvalidReferenceSheetForFieldValueIsQrIban(slipControllerQRMANUALReferenceType(account));
    return true;
}

// Counterpart of endEditingReference with the same meaning of its result. An invalid account is
// dealt with before the reference is looked at.
bool SlipControllerQRMANUAL::endEditingAccount()
{
    // People type IBANs in lower case too; the account is kept in capitals.
    const QString account = text(TagBenAccount).toUpper();
    if (!CheckSum::checkIbanCH(account)) {
        raiseInvalidIbanSheet();
        return true;
    }
    // The field is rewritten in capitals and groups before anything is committed, because the
    // commit reads the field's text: "ch93..." is stored as "CH93 ...". An unchanged text is not
    // set again.
    const QString formatted = ibanFormattedString(account);
    if (formatted != text(TagBenAccount))
        setText(TagBenAccount, formatted);
    if (isEmptyField(TagBenReference))
        return false;
    const QString reference = text(TagBenReference);
    const bool isQrIban = CheckSum::checkQrIbanCH(formatted);
    if (isQrIban ? CheckSum::checkRef(reference) : CheckSum::checkRefScor(reference))
        return false;
    raiseInvalidReferenceSheetForFieldValueIsQrIban(slipControllerQRMANUALReferenceType(formatted));
    return true;
}

// --- Sheets
// -------------------------------------------------------------------------------------------------

// A sheet's answer is for the payment it was raised for: when another one is shown by then (the list
// moved, the payment went), it is dropped and the window takes commands again.
bool SlipControllerQRMANUAL::answerIsForShownPayment(const std::shared_ptr<Payment>& raisedFor)
{
    // Compares identity, not content. The callbacks hold a shared pointer to their payment, so it
    // stays alive while the sheet is open and its address cannot pass to another payment.
    if (selectedPayment() == raisedFor)
        return true;
    // The raising method disabled the window, and a dropped answer never reaches correctIbanCH or
    // correctRef, which would enable it.
    setMainWindowEnabled(true);
    return false;
}

void SlipControllerQRMANUAL::raiseInvalidIbanSheet()
{
    const QString account = text(TagBenAccount);
    if (!corrections_) {
        refuse(TagBenAccount, QStringLiteral("slipSwissIbanOrQrIbanRefusedMessage"));
        return;
    }
    // Disabled before the sheet is raised, so the callback finds a disabled window to enable
    // again. The branch without corrections returns earlier and leaves the window as it is.
    setMainWindowEnabled(false);
    corrections_->raiseInvalidIbanCHSheet(
        account, [this, raisedFor = selectedPayment()](int returnCode, const QString& corrected) {
            if (!answerIsForShownPayment(raisedFor))
                return;
            setText(TagBenAccount, returnCode == 1 ? corrected : QString());
            correctIbanCH();
        });
}

void SlipControllerQRMANUAL::raiseInvalidReferenceSheetForFieldValueIsQrIban(int ibanType)
{
    const QString reference = text(TagBenReference);
    if (!corrections_) {
        // The message follows the type: 2 asks for a QR reference, 1 for a creditor reference, and
        // 0 says just that the reference is refused.
        refuse(TagBenReference, ibanType == 2   ? QStringLiteral("slipQrIbanNeedsQrReferenceMessage")
                                : ibanType == 1 ? QStringLiteral("slipIbanNeedsCreditorReferenceMessage")
                                                : QStringLiteral("slipReferenceRefusedMessage"));
        return;
    }
    setMainWindowEnabled(false);
    corrections_->raiseInvalidQRReferenceSheet(
        ibanType, reference, [this, raisedFor = selectedPayment()](int returnCode, const QString& corrected) {
            if (!answerIsForShownPayment(raisedFor))
                return;
            setText(TagBenReference, returnCode == 1 ? corrected : QString());
            correctRef();
        });
}

void SlipControllerQRMANUAL::raiseInvalidReferenceAndIbanSheet()
{
    const QString reference = text(TagBenReference);
    if (!corrections_) {
        // The message goes to the account field although the reference was being edited: this
        // point is reached only after the reference passed a check and the account failed its own.
        refuse(TagBenAccount, QStringLiteral("slipSwissIbanOrQrIbanRefusedMessage"));
        return;
    }
    setMainWindowEnabled(false);
    corrections_->raiseQRReferenceAndIbanSheet(
        reference,
        [this, raisedFor = selectedPayment()](int returnCode, const QString& iban, const QString& corrected) {
            if (!answerIsForShownPayment(raisedFor))
                return;
            // Account and reference are replaced together, and only if the sheet also delivers a
            // reference; an IBAN returned without one is not taken over.
            if (returnCode == 1 && !corrected.isEmpty()) {
                setText(TagBenAccount, iban);
                setText(TagBenReference, corrected);
            } else {
                setText(TagBenReference, QString());
            }
            correctRef();
        });
}

// Ends a sheet about the account alone. The text goes straight to validateField, so the match with
// the reference is not tested again here.
void SlipControllerQRMANUAL::correctIbanCH()
{
    view()->focusField(TagBenAccount);
    setMainWindowEnabled(true);
    validateField(TagBenAccount);
}

void SlipControllerQRMANUAL::correctRef()
{
    view()->focusField(TagBenReference);
    setMainWindowEnabled(true);
    // Both fields are written, since the combined sheet may have replaced both. After a sheet for
    // the reference alone, the account is simply written again from its field.
    validateField(TagBenAccount);
    validateField(TagBenReference);
}
