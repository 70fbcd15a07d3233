#include "interface/QRBillTextStyles.h"

#include "foundation/AttributedStrings.h"
#include "model/kinds/PaymentQR.h"

AttributedText attributedQRBillText(const QRBillText& text)
{
    AttributedText result = AttributedText::empty();
    for (const QRBillText::Run& run : text.runs()) {
        switch (run.style) {
        case QRBillText::Style::Label:
            result.append(qrBillLabelAttributedString(run.text));
            break;
        case QRBillText::Style::Body:
            result.append(qrBillBodyAttributedString(run.text));
            break;
        case QRBillText::Style::Highlighted:
            result.append(qrBillHighlightedAttributedString(run.text));
            break;
        }
    }
    return result;
}

QRBillTexts qrBillTextsOfPayment(PaymentQR& payment)
{
    return {attributedQRBillText(payment.attributedBeneficiaryIbanRefAndFinalBeneficiary()),
            attributedQRBillText(payment.attributedDebtorAndInfos()),
            attributedQRBillText(payment.attributedDateDue())};
}
