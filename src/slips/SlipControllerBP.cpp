#include "slips/SlipControllerBP.h"

#include "model/Payment.h"
#include "rules/CheckSum.h"
#include "rules/PaWithEuroRefFormatter.h"
#include "rules/PaWithRefFormatter.h"
#include "rules/RefFormatter.h"
#include "rules/TextLengthFormatter.h"
#include "rules/ZVNForOpticalReadingFormatter.h"
#include "slips/SlipGenericController.h"
#include "slips/ZVNFormatterCorrectionController.h"

SlipControllerBP::SlipControllerBP(QObject* parent) : SlipController(parent) {}

void SlipControllerBP::setIdentifiersFileName()
{
    setIdentifiersFileNameSuffix(slipKey());
}

QString SlipControllerBP::slipSummaryTitle() const
{
    return SlipGenericController::summaryTitleForSlipKey(slipKey());
}

void SlipControllerBP::setupFormatters()
{
    SlipController::setupFormatters();
    setFormatter(TagBenComplement, textOfLength(35));
    setFormatter(TagBenAdress, textOfLength(35));
    auto reference = std::make_shared<RefFormatter>();
    reference->setPaTextField([this] { return text(TagBenAccount); });
    setFormatter(TagBenReference, reference);
    setFormatter(TagBenAccount, std::make_shared<PaWithRefFormatter>());
}

int SlipControllerBP::postAccountSheetKind() const
{
    return int(ZVNFormatterCorrectionController::Kind::CorrPaWithRef);
}

QString SlipControllerBP::paymentTypeForRefusedAccount(const QString& account) const
{
    const std::shared_ptr<Payment> payment = selectedPayment();
    if (!payment || account.isEmpty())
        return QString();
    const bool throughBank = payment->isPaymentThroughBank();
    QString type;
    if (CheckSum::checkPAWithEuroRef(account))
        type = throughBank ? QString() : QStringLiteral("PaymentEUROREF");
    else
        type = paymentTypeForPostAccount(account, throughBank);
    return type == payment->className() ? QString() : type;
}

bool SlipControllerBP::controlTextShouldBeginEditing(int tag)
{
    if (tag != TagBenReference || !isEmptyField(TagBenAccount) || !view())
        return true;
    // A reference means nothing without the post account it belongs to: ask for that first.
    raiseCorrectionSheet(TagBenAccount, int(ZVNFormatterCorrectionController::Kind::NoPa), QString(),
                         QStringLiteral("slipPostAccountMissingMessage"), false, [this](bool confirmed) {
                             if (confirmed && !isEmptyField(TagBenAccount))
                                 view()->focusField(TagBenReference);
                         });
    return false;
}

bool SlipControllerBP::checkField(int tag)
{
    QString shown;
    switch (tag) {
    case TagAmount:
        return checkAmountField(tag);
    case TagBenAccount:
        if (formattedText(tag, &shown) || !paymentTypeForRefusedAccount(text(tag)).isEmpty())
            return true;
        refuse(tag, QStringLiteral("slipPostAccountRefusedMessage"));
        return false;
    case TagBenReference:
        if (formattedText(tag, &shown))
            return true;
        refuse(tag, QStringLiteral("slipOrangeReferenceRefusedMessage"));
        return false;
    default:
        return true;
    }
}

bool SlipControllerBP::controlTextShouldEndEditing(int tag)
{
    if (isFilling())
        return true;
    if (SlipControllerView* view = slipView())
        view->showFieldRefusal(tag, QString());
    // An account or reference that a sheet must correct is not written before the sheet is answered.
    if (tag == TagBenAccount && !endEditingAccount())
        return true;
    if (tag == TagBenReference && !endEditingReference())
        return true;
    return SlipController::controlTextShouldEndEditing(tag);
}

bool SlipControllerBP::endEditingAccount()
{
    QString shown;
    if (formattedText(TagBenAccount, &shown)) {
        if (shown != text(TagBenAccount))
            setText(TagBenAccount, shown);
        return true;
    }
    const QString account = text(TagBenAccount);
    if (!paymentTypeForRefusedAccount(account).isEmpty()) {
        setRefusedPostAccount(account);
        setIsSwapping(true);
        return true;
    }
    raiseCorrectionSheet(TagBenAccount, postAccountSheetKind(), QString(),
                         QStringLiteral("slipPostAccountRefusedMessage"));
    return false;
}

bool SlipControllerBP::endEditingReference()
{
    QString shown;
    if (formattedText(TagBenReference, &shown))
        return true;
    raiseCorrectionSheet(TagBenReference, int(ZVNFormatterCorrectionController::Kind::CorrRef),
                         text(TagBenAccount), QStringLiteral("slipOrangeReferenceRefusedMessage"));
    return false;
}

// --- BB
// -------------------------------------------------------------------------------------------------------

SlipControllerBB::SlipControllerBB(QObject* parent) : SlipControllerBP(parent) {}

void SlipControllerBB::setupFormatters()
{
    SlipControllerBP::setupFormatters();
    setFormatter(TagBenBankAccount, textOfLength(35));
    setFormatter(TagBankName, textOfLength(35));
    setFormatter(TagBankZip, std::make_shared<ZVNForOpticalReadingFormatter>());
    setFormatter(TagBankCity, std::make_shared<ZVNForOpticalReadingFormatter>());
}

bool SlipControllerBB::controlTextShouldEndEditing(int tag)
{
    if (!isFilling() && tag == TagBankZip)
        fillTownOfPostalCode(tag, TagBankCity);
    return SlipControllerBP::controlTextShouldEndEditing(tag);
}

// --- EUROREF
// --------------------------------------------------------------------------------------------------

SlipControllerEUROREF::SlipControllerEUROREF(QObject* parent) : SlipControllerBP(parent) {}

void SlipControllerEUROREF::setupFormatters()
{
    SlipControllerBP::setupFormatters();
    setFormatter(TagBenAccount, std::make_shared<PaWithEuroRefFormatter>());
}

int SlipControllerEUROREF::postAccountSheetKind() const
{
    return int(ZVNFormatterCorrectionController::Kind::CorrPaWithEuroRef);
}
