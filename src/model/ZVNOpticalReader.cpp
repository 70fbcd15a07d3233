#include "model/ZVNOpticalReader.h"

#include "foundation/StringExtensions.h"
#include "model/AllPayments.h"
#include "model/kinds/PaymentOptical.h"
#include "rules/CheckSum.h"

int ZVNOpticalReader::isCodingLine(const QString& text)
{
    const QString digits = justIntsFromString(text);
    switch (digits.size()) {
    case 9:
        return CheckSum::checkSumModulo10(digits) ? 7 : 0;
    case 28:
        return CheckSum::checkSumModulo10(digits.mid(3, 16)) ? 4 : 0;
    case 36:
        return 8;
    case 38:
        return 3;
    case 39:
        return 6;
    case 49:
        return 5;
    default:
        return 0;
    }
}

bool ZVNOpticalReader::isBank(const QVariantList& foundBanks, const PaymentList& foundBeneficiaries)
{
    if (!foundBanks.isEmpty())
        return true;
    if (foundBeneficiaries.isEmpty() || !foundBeneficiaries.first())
        return false;
    const QString kind = foundBeneficiaries.first()->className();
    return kind != QLatin1String("PaymentVP") && kind != QLatin1String("PaymentBP");
}

QString ZVNOpticalReader::opticalKindForCodingLineType(int type, bool bankFound)
{
    switch (type) {
    case 0:
        return QString();
    case 8:
        return QStringLiteral("PaymentOpticalVB");
    case 7:
        return bankFound ? QStringLiteral("PaymentOpticalVB") : QStringLiteral("PaymentOpticalVP");
    default:
        return bankFound ? QStringLiteral("PaymentOpticalBB") : QStringLiteral("PaymentOpticalBP");
    }
}

std::shared_ptr<Payment> ZVNOpticalReader::paymentOptical(int type, const QVariantList& foundBanks,
                                                          const PaymentList& foundBeneficiaries)
{
    const QString kind = opticalKindForCodingLineType(type, isBank(foundBanks, foundBeneficiaries));
    auto payment = std::dynamic_pointer_cast<PaymentOptical>(AllPayments::newPaymentOfClass(kind));
    if (!payment)
        return nullptr;
    payment->setFoundBanks(foundBanks);
    payment->setFoundBeneficiaries(foundBeneficiaries);
    payment->setCodingLineType(type);
    return payment;
}
