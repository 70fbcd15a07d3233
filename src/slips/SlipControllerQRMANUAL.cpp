#include "slips/SlipControllerQRMANUAL.h"

#include "foundation/StringExtensions.h"
#include "rules/CheckSum.h"
#include "rules/TextLengthFormatter.h"

SlipControllerQRMANUALCorrections::~SlipControllerQRMANUALCorrections() = default;

namespace {

// The type of reference an account asks for, as the reference sheet takes it.
int slipControllerQRMANUALReferenceType(const QString& account)
{
    return CheckSum::checkQrIbanCH(account) ? 2 : 1;
}

} // namespace

SlipControllerQRMANUAL::SlipControllerQRMANUAL(SlipFormHost& host, QObject* parent)
    : SlipControllerQR(host, parent, ForSubclass{})
{
    loadFieldMaps();
}

void SlipControllerQRMANUAL::setupFormatters()
{
    SlipControllerQR::setupFormatters();
    auto message = std::make_shared<TextLengthFormatter>();
    message->setTextLength(140);
    setFormatter(TagBenCommunications, message);
}

bool SlipControllerQRMANUAL::isTagReadOnly(int tag) const
{
    Q_UNUSED(tag);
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
    default:
        return true;
    }
}

void SlipControllerQRMANUAL::updateFields()
{
    if (!qrView() || getRow() < 0)
        return;
    FillGuard guard(*this);
    qrView()->clearAllFields();
    for (const QString& identifier : identifiersInTagOrder()) {
        const int tag = tagForIdentifier(identifier);
        if (tag == TagQrCode) {
            showQrImage();
            continue;
        }
        QVariant value = objectValueForIdentifier(identifier);
        const bool empty = value.toString().isEmpty();
        if (tag == TagBenReference && empty)
            value = objectValueForIdentifier(QStringLiteral("benReferenceQr"));
        if (tag == TagBenAccount && empty) {
            value = objectValueForIdentifier(QStringLiteral("benIban"));
            if (value.toString().isEmpty())
                value = objectValueForIdentifier(QStringLiteral("benIbanQr"));
        }
        pseudoSetterWithIdentifier(identifier, value);
    }
    fillTownChoices();
    checkFieldsEnabled();
}

void SlipControllerQRMANUAL::validateField(int tag)
{
    const QString identifier = identifierForTag(tag);
    if (!view() || identifier.isEmpty() || getRow() < 0 || isFilling())
        return;
    if (tag == TagMyAccountName || tag == TagDate || tag == TagAmount) {
        SlipController::validateField(tag);
        return;
    }
    const QString typed = text(tag);
    const QVariant value = typed.isEmpty() ? QVariant() : QVariant(typed);
    if (tag == TagBenAccount)
        setObjectValueForIdentifier(value, CheckSum::checkQrIbanCH(typed) ? QStringLiteral("benIbanQr")
                                                                           : QStringLiteral("benIban"));
    if (tag == TagBenReference)
        setObjectValueForIdentifier(value, QStringLiteral("benReferenceQr"));
    setObjectValueForIdentifier(value, identifier);
}

bool SlipControllerQRMANUAL::controlTextShouldEndEditing(int tag)
{
    if (isEmptyField(tag)) {
        // An emptied field clears the payment's value, so that an old account, reference or amount is not
        // exported with it.
        validateField(tag);
        return true;
    }
    slipControllerControlTextShouldEndEditing(tag);
    if (tag == TagBenReference)
        endEditingReference();
    else if (tag == TagBenAccount)
        endEditingAccount();
    return true;
}

void SlipControllerQRMANUAL::endEditingReference()
{
    const QString reference = text(TagBenReference);
    const bool qr = CheckSum::checkRef(reference);
    const bool scor = CheckSum::checkRefScor(reference);
    if (!qr && !scor) {
        raiseInvalidReferenceSheetForFieldValueIsQrIban(0);
        return;
    }
    if (isEmptyField(TagBenAccount))
        return;
    const QString account = text(TagBenAccount).toUpper();
    if (!CheckSum::checkIbanCH(account)) {
        raiseInvalidReferenceAndIbanSheet();
        return;
    }
    const bool isQrIban = CheckSum::checkQrIbanCH(account);
    if (isQrIban ? qr : scor)
        return;
    raiseInvalidReferenceSheetForFieldValueIsQrIban(slipControllerQRMANUALReferenceType(account));
}

void SlipControllerQRMANUAL::endEditingAccount()
{
    // People type IBANs in lower case too; the account is kept in capitals.
    const QString account = text(TagBenAccount).toUpper();
    if (!CheckSum::checkIbanCH(account)) {
        raiseInvalidIbanSheet();
        return;
    }
    const QString formatted = ibanFormattedString(account);
    if (formatted != text(TagBenAccount)) {
        view()->setFieldText(identifierForTag(TagBenAccount), formatted);
        validateField(TagBenAccount);
    }
    if (isEmptyField(TagBenReference))
        return;
    const QString reference = text(TagBenReference);
    const bool isQrIban = CheckSum::checkQrIbanCH(formatted);
    if (isQrIban ? CheckSum::checkRef(reference) : CheckSum::checkRefScor(reference))
        return;
    raiseInvalidReferenceSheetForFieldValueIsQrIban(slipControllerQRMANUALReferenceType(formatted));
}

// --- Sheets -------------------------------------------------------------------------------------------------

void SlipControllerQRMANUAL::raiseInvalidIbanSheet()
{
    const QString account = text(TagBenAccount);
    if (!corrections_) {
        refuse(TagBenAccount, QStringLiteral("slipSwissIbanOrQrIbanRefusedMessage"));
        return;
    }
    host().setMainWindowEnabled(false);
    corrections_->raiseInvalidIbanCHSheet(account, [this](int returnCode, const QString& corrected) {
        const QString identifier = identifierForTag(TagBenAccount);
        view()->setFieldText(identifier, returnCode == 1 && !corrected.isEmpty() ? corrected : QStringLiteral(""));
        correctIbanCH();
    });
}

void SlipControllerQRMANUAL::raiseInvalidReferenceSheetForFieldValueIsQrIban(int ibanType)
{
    const QString reference = text(TagBenReference);
    if (!corrections_) {
        refuse(TagBenReference, ibanType == 2   ? QStringLiteral("slipQrIbanNeedsQrReferenceMessage")
                                : ibanType == 1 ? QStringLiteral("slipIbanNeedsCreditorReferenceMessage")
                                                : QStringLiteral("slipReferenceRefusedMessage"));
        return;
    }
    host().setMainWindowEnabled(false);
    corrections_->raiseInvalidQRReferenceSheet(ibanType, reference, [this](int returnCode, const QString& corrected) {
        const QString identifier = identifierForTag(TagBenReference);
        view()->setFieldText(identifier, returnCode == 1 && !corrected.isEmpty() ? corrected : QStringLiteral(""));
        correctRef();
    });
}

void SlipControllerQRMANUAL::raiseInvalidReferenceAndIbanSheet()
{
    const QString reference = text(TagBenReference);
    if (!corrections_) {
        refuse(TagBenAccount, QStringLiteral("slipSwissIbanOrQrIbanRefusedMessage"));
        return;
    }
    host().setMainWindowEnabled(false);
    corrections_->raiseQRReferenceAndIbanSheet(
        reference, [this](int returnCode, const QString& iban, const QString& corrected) {
            if (returnCode == 1 && !corrected.isEmpty()) {
                view()->setFieldText(identifierForTag(TagBenAccount), iban);
                view()->setFieldText(identifierForTag(TagBenReference), corrected);
            } else {
                view()->setFieldText(identifierForTag(TagBenReference), QStringLiteral(""));
            }
            correctRef();
        });
}

void SlipControllerQRMANUAL::correctIbanCH()
{
    view()->focusField(identifierForTag(TagBenAccount));
    host().setMainWindowEnabled(true);
    validateField(TagBenAccount);
}

void SlipControllerQRMANUAL::correctRef()
{
    view()->focusField(identifierForTag(TagBenReference));
    host().setMainWindowEnabled(true);
    validateField(TagBenAccount);
    validateField(TagBenReference);
}
