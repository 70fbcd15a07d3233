#include "model/ZVNOpticalReader.h"

#include "foundation/StringExtensions.h"
#include "model/AllPayments.h"
#include "model/kinds/PaymentOptical.h"
#include "rules/CheckSum.h"

#include <algorithm>
#include <limits>

namespace {

QString opticalReaderWithoutLeadingZeros(const QString& digits)
{
    qsizetype first = 0;
    while (first < digits.size() && digits.at(first) == u'0')
        ++first;
    return digits.mid(first);
}

} // namespace

ZVNOpticalReader ZVNOpticalReader::withCodingLine(const QString& text)
{
    ZVNOpticalReader reader;
    reader.codingLine_ = justIntsFromString(text);
    reader.parseString();
    return reader;
}

std::optional<Decimal> ZVNOpticalReader::makeAmountWithString(const QString& digits)
{
    if (digits.size() != 10)
        return std::nullopt;
    for (QChar c : digits)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    // Ten digits fit a 64-bit integer; building from the integer keeps the cents exact, where a binary
    // division by 100 would not.
    const auto amount = Decimal::fromParts(Decimal::Mantissa(digits.toLongLong()), -2, false);
    return amount;
}

void ZVNOpticalReader::setBenClearing(const QString& value)
{
    // The integer value of the leading digits, as "%i" writes it: no digits read as 0, and a value past the
    // range of an int is clamped rather than wrapped.
    const QString digits = justIntsFromString(value);
    const QString significant = opticalReaderWithoutLeadingZeros(digits);
    if (significant.isEmpty()) {
        benClearing_ = QStringLiteral("0");
        return;
    }
    benClearing_ =
        significant.size() > 10
            ? QString::number(std::numeric_limits<int>::max())
            : QString::number(std::min<qint64>(significant.toLongLong(), std::numeric_limits<int>::max()));
}

void ZVNOpticalReader::takeCheckedAccountAndReference(const QString& account, const QString& reference)
{
    // Orange slips in francs carry an "01" account, those in euros an "03" one; any other account is no
    // account for slips with reference. A refused account takes its reference with it.
    benAccount_ =
        CheckSum::checkPAWithRef(account) || CheckSum::checkPAWithEuroRef(account) ? account : QString();
    benReference_ = CheckSum::checkRefForPA(reference, benAccount_) ? reference : QString();
    if (benAccount_.isNull())
        benAccount_ = QStringLiteral("");
    if (benReference_.isNull())
        benReference_ = QStringLiteral("");
}

void ZVNOpticalReader::parseString()
{
    const QString& d = codingLine_;
    codingLineType_ = isCodingLine(d);
    switch (codingLineType_) {
    case 3:
        amount_ = makeAmountWithString(d.mid(2, 10));
        takeCheckedAccountAndReference(d.mid(29, 9), d.mid(13, 16));
        break;
    case 5:
        amount_ = makeAmountWithString(d.mid(2, 10));
        takeCheckedAccountAndReference(d.mid(40, 9), d.mid(13, 27));
        break;
    case 4:
        takeCheckedAccountAndReference(d.mid(19, 9), d.mid(3, 16));
        break;
    case 6:
        takeCheckedAccountAndReference(d.mid(30, 9), d.mid(3, 27));
        break;
    case 7:
        benAccount_ = CheckSum::checkPAWithoutRef(d) ? d : QStringLiteral("");
        bankPostAccount_ = benAccount_;
        break;
    case 8:
        benAccount_ = opticalReaderWithoutLeadingZeros(d.mid(0, 27));
        setBenClearing(d.mid(29, 5));
        break;
    default:
        benReference_ = QStringLiteral("");
        benAccount_ = QStringLiteral("");
        break;
    }
}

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
