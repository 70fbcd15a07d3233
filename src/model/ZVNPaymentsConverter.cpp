#include "model/ZVNPaymentsConverter.h"

#include "foundation/ErrorLogBridge.h"
#include "model/AllPayments.h"
#include "model/Payment.h"
#include "rules/CheckSum.h"

namespace {

const QString kVP = QStringLiteral("PaymentVP");
const QString kBP = QStringLiteral("PaymentBP");
const QString kEUROREF = QStringLiteral("PaymentEUROREF");
const QString kVB = QStringLiteral("PaymentVB");
const QString kBB = QStringLiteral("PaymentBB");

const QStringList& conversions()
{
    static const QStringList names = {
        QStringLiteral("PaymentVP2PaymentBP"),      QStringLiteral("PaymentVP2PaymentEUROREF"),
        QStringLiteral("PaymentBP2PaymentVP"),      QStringLiteral("PaymentBP2PaymentEUROREF"),
        QStringLiteral("PaymentEUROREF2PaymentBP"), QStringLiteral("PaymentEUROREF2PaymentVP"),
        QStringLiteral("PaymentVB2PaymentBB"),      QStringLiteral("PaymentBB2PaymentVB"),
    };
    return names;
}

const QStringList& orangeAttributes()
{
    static const QStringList names = {
        QStringLiteral("myAccountName"),    QStringLiteral("benName"),     QStringLiteral("benZip"),
        QStringLiteral("benCity"),          QStringLiteral("amount"),      QStringLiteral("date"),
        QStringLiteral("accAccountNumber"), QStringLiteral("accDate"),     QStringLiteral("accText"),
        QStringLiteral("accAnything"),      QStringLiteral("beneficiary"), QStringLiteral("memo"),
        QStringLiteral("benComplement"),    QStringLiteral("benAdress"),   QStringLiteral("benReference"),
    };
    return names;
}

QStringList redAttributes()
{
    return orangeAttributes().mid(0, 14) + QStringList{QStringLiteral("benCommunications")};
}

} // namespace

ZVNPaymentsConverter::ZVNPaymentsConverter(std::shared_ptr<Payment> payment, const QString& postAccount)
    : sourcePayment_(std::move(payment)), refusedPostAccount_(postAccount)
{}

QString ZVNPaymentsConverter::selectorForSourceTypeTargetType(const QString& sourceType,
                                                              const QString& targetType)
{
    return sourceType + QLatin1Char('2') + targetType;
}

bool ZVNPaymentsConverter::hasConversion(const QString& name)
{
    return conversions().contains(name);
}

QString ZVNPaymentsConverter::targetType() const
{
    if (!sourcePayment_ || refusedPostAccount_.isNull())
        return QString();
    const QString source = sourcePayment_->className();
    const QString& account = refusedPostAccount_;
    // The euro prefix is tested first: the test for accounts without reference accepts every prefix but
    // "01", so asked first it would take the euro accounts for red-slip accounts.
    const bool euro = CheckSum::checkPAWithEuroRef(account);
    if (source == kVP || source == kBP || source == kEUROREF) {
        if (euro)
            return kEUROREF;
        if (CheckSum::checkPAWithoutRef(account))
            return kVP;
        if (CheckSum::checkPAWithRef(account))
            return kBP;
        return QString();
    }
    if ((source == kBB || source == kVB) && !euro) {
        if (CheckSum::checkPAWithoutRef(account))
            return kVB;
        if (CheckSum::checkPAWithRef(account))
            return kBB;
    }
    return QString();
}

std::shared_ptr<Payment> ZVNPaymentsConverter::convertedPayment() const
{
    if (!sourcePayment_)
        return nullptr;
    const QString target = targetType();
    if (target.isNull())
        return sourcePayment_;
    const QString conversion = selectorForSourceTypeTargetType(sourcePayment_->className(), target);
    if (!hasConversion(conversion))
        return sourcePayment_; // the account fits the source's own kind
    std::shared_ptr<Payment> converted = convertTo(conversion, target);
    return converted ? converted : sourcePayment_;
}

std::shared_ptr<Payment> ZVNPaymentsConverter::convertTo(const QString& conversion,
                                                         const QString& targetClass) const
{
    std::shared_ptr<Payment> payment = AllPayments::newPaymentOfClass(targetClass);
    if (!payment)
        return nullptr; // a kind this build lacks
    const Payment& source = *sourcePayment_;
    const QString sourceAccount = source.benAccount();
    const QVariant sourceBankAccount = source.valueForKey(QStringLiteral("benBankAccount"));
    copyAttributesIntoPayment(*payment);
    if (conversion == QLatin1String("PaymentVB2PaymentBB")) {
        payment->setBenAccount(refusedPostAccount_);
        payment->setValueForKey(QStringLiteral("benBankAccount"), AttributeValue::from(sourceAccount));
    } else if (conversion == QLatin1String("PaymentBB2PaymentVB")) {
        payment->setValueForKey(QStringLiteral("benAccount"), sourceBankAccount);
        payment->setBankPostAccount(refusedPostAccount_);
    } else {
        payment->setBenAccount(refusedPostAccount_);
    }
    payment->debitPaymentWithMyAccountNamed(source.myAccountName());
    return payment;
}

QStringList ZVNPaymentsConverter::attributesForClass(const QString& className)
{
    if (className == kBP || className == kEUROREF)
        return orangeAttributes();
    if (className == kBB)
        return orangeAttributes() +
               QStringList{QStringLiteral("bankName"), QStringLiteral("bankZip"), QStringLiteral("bankCity")};
    if (className == kVP)
        return redAttributes();
    if (className == kVB)
        return redAttributes() + QStringList{QStringLiteral("bankName"), QStringLiteral("bankComplement"),
                                             QStringLiteral("bankAdress"), QStringLiteral("bankZip"),
                                             QStringLiteral("bankCity")};
    return {};
}

QStringList ZVNPaymentsConverter::theGoodAttributes() const
{
    return sourcePayment_ ? attributesForClass(sourcePayment_->className()) : QStringList();
}

void ZVNPaymentsConverter::copyAttributesIntoPayment(Payment& payment) const
{
    if (!sourcePayment_)
        return;
    for (const QString& name : theGoodAttributes()) {
        if (!payment.respondsToAttribute(name))
            continue;
        if (!sourcePayment_->respondsToAttribute(name)) {
            errorLogReport(QStringLiteral("%1 does not respond to selector %2 as expected")
                               .arg(QStringLiteral("ZVNPaymentsConverter"), name),
                           QStringLiteral("-[ZVNPaymentsConverter copyAttributesIntoPayment:]"));
            continue;
        }
        const QVariant value = sourcePayment_->valueForKey(name);
        if (value.isValid() && !value.isNull())
            payment.setValueForKey(name, value);
    }
}
