/*
 * Looks up the candidates for a code line once, in the constructor, and later builds an optical
 * payment from what was found. The two candidate lists are the shared state: parseReader fills
 * them, isBank reads them to choose the kind of slip, and paymentOptical copies them into the new
 * payment. Replacing a list through its setter therefore also changes which slip the next call
 * gives. The reader is copied, but the binder data and the bank directory are held by reference
 * and must outlive the finder.
 */
#include "binder/ZVNOpticalReferenceFinder.h"

#include "binder/ZVNData.h"
#include "model/AllPayments.h"
#include "model/AttributeOrder.h"
#include "model/kinds/PaymentOpticalBB.h"
#include "model/kinds/PaymentOpticalBP.h"
#include "model/kinds/PaymentOpticalVB.h"
#include "model/kinds/PaymentOpticalVP.h"
#include "rules/CheckSum.h"
#include "rules/ZVNClearingsManager.h"

#include <QHash>
#include <algorithm>

ZVNOpticalReferenceFinder::ZVNOpticalReferenceFinder(const ZVNOpticalReader& reader, const ZVNData& data)
    : ZVNOpticalReferenceFinder(reader, data, ZVNClearingsManager::sharedClearingsManager())
{}

ZVNOpticalReferenceFinder::ZVNOpticalReferenceFinder(const ZVNOpticalReader& reader, const ZVNData& data,
                                                     const ZVNClearingsManager& clearings)
    : reader_(reader), data_(data), clearings_(clearings)
{
    parseReader();
}

void ZVNOpticalReferenceFinder::parseReader()
{
    const int type = reader_.codingLineType();
    const QString& account = reader_.benAccount();
    PaymentList joined;
    switch (type) {
    case 3:
    case 4:
    case 5:
    case 6:
        joined = data_.beneficiariesWithOpticalPostAccount(account);
        foundBanks_ = clearings_.banksWithClearingPostAccountCodingLineType(QString(), account, type);
        break;
    case 7:
        // The order of the three look-ups matters, as the last hit of a name wins below: a
        // beneficiary found by post account and again by IBAN is kept as the IBAN hit.
        joined = data_.beneficiariesWithOpticalPostAccount(account) +
                 data_.beneficiariesWithOpticalBankPostAccount(account) +
                 data_.beneficiariesWithSameIbanForPostAccount(account);
        foundBanks_ = clearings_.banksWithClearingPostAccountCodingLineType(QString(), account, 7);
        break;
    case 8:
        joined = data_.beneficiariesWithOpticalBankAccount(account);
        // The clearing is a fallback, used only when the account finds no one, so its matches
        // never mix with account matches.
        if (joined.isEmpty())
            joined = data_.beneficiariesWithOpticalClearing(reader_.benClearing());
        foundBanks_ =
            clearings_.banksWithClearingPostAccountCodingLineType(reader_.benClearing(), account, 8);
        break;
    default:
        return;
    }
    // One per name, the last found of each: the later look-ups are the more specific ones.
    QHash<QString, qsizetype> lastOfName;
    // insert() overwrites, so each name ends with its highest index. For the names A, B, A the
    // hash holds A=2 and B=1, and the second pass keeps entries 1 and 2. Beneficiaries without a
    // name share the empty key, so one of them remains.
    for (qsizetype index = 0; index < joined.size(); ++index)
        if (joined.at(index))
            lastOfName.insert(joined.at(index)->beneficiary(), index);
    for (qsizetype index = 0; index < joined.size(); ++index)
        if (joined.at(index) && lastOfName.value(joined.at(index)->beneficiary()) == index)
            foundBeneficiaries_.append(joined.at(index));
    // Sorting settles more than the display: when no bank was found, isBank judges by the first
    // beneficiary of this list.
    AttributeOrder(QStringLiteral("beneficiary")).sort(foundBeneficiaries_);
}

bool ZVNOpticalReferenceFinder::isBank() const
{
    // The beneficiaries are asked only when foundBanks_ is empty, which is why an empty bank list
    // can be passed on here.
    return !foundBanks_.isEmpty() || ZVNOpticalReader::isBank(QVariantList(), foundBeneficiaries_);
}

std::shared_ptr<Payment> ZVNOpticalReferenceFinder::paymentOptical() const
{
    std::shared_ptr<Payment> payment;
    // Type 8 gives a VB slip whatever was found. For type 7 the candidates decide between VB and
    // VP, and for the remaining types between BB and BP.
    switch (reader_.codingLineType()) {
    case 0:
        return nullptr;
    case 8:
        payment = paymentOpticalVB();
        break;
    case 7:
        payment = isBank() ? paymentOpticalVB() : paymentOpticalVP();
        break;
    default:
        payment = isBank() ? paymentOpticalBB() : paymentOpticalBP();
        break;
    }
    // A payment of another class could not carry the candidates and the type set below, so it is
    // dropped and the caller gets null.
    auto optical = std::dynamic_pointer_cast<PaymentOptical>(payment);
    if (!optical)
        return nullptr;
    QVariantList banks;
    for (const ClearingEntry& entry : foundBanks_) {
        QVariantMap map;
        for (auto it = entry.cbegin(); it != entry.cend(); ++it)
            map.insert(it.key(), it.value());
        banks.append(map);
    }
    optical->setFoundBanks(banks);
    optical->setFoundBeneficiaries(foundBeneficiaries_);
    optical->setCodingLineType(reader_.codingLineType());
    return payment;
}

std::shared_ptr<Payment> ZVNOpticalReferenceFinder::paymentOpticalVP() const
{
    auto payment = AllPayments::newPaymentOfClass(QStringLiteral("PaymentOpticalVP"));
    if (payment)
        payment->setBenAccount(CheckSum::postAccountAsFormattedOnSlip(reader_.benAccount()));
    return payment;
}

std::shared_ptr<Payment> ZVNOpticalReferenceFinder::paymentOpticalVB() const
{
    auto payment = AllPayments::newPaymentOfClass(QStringLiteral("PaymentOpticalVB"));
    if (!payment)
        return nullptr;
    // Each value is set only if the code line held it, so a missing one leaves the field as the
    // new payment had it. The bank's post account is brought into the slip's format, while the
    // account is taken over as read.
    if (!reader_.benAccount().isEmpty())
        payment->setBenAccount(reader_.benAccount());
    if (!reader_.benClearing().isEmpty())
        payment->setBenClearing(reader_.benClearing());
    if (!reader_.bankPostAccount().isEmpty())
        payment->setBankPostAccount(CheckSum::postAccountAsFormattedOnSlip(reader_.bankPostAccount()));
    return payment;
}

std::shared_ptr<Payment> ZVNOpticalReferenceFinder::orangePayment(const QString& kind) const
{
    auto payment = AllPayments::newPaymentOfClass(kind);
    // This cast must succeed for "PaymentOpticalBB" too, so that class has to stay derived from
    // PaymentOpticalBP; otherwise paymentOpticalBB gives null.
    auto orange = std::dynamic_pointer_cast<PaymentOpticalBP>(payment);
    if (!orange)
        return nullptr;
    orange->setBenAccount(CheckSum::postAccountAsFormattedOnSlip(reader_.benAccount()));
    orange->setBenReference(reader_.benReference());
    // An absent or zero amount is not copied, so the payment does not show a zero as if it had
    // been read from the slip.
    if (reader_.amount() && !reader_.amount()->isZero())
        orange->setAmount(reader_.amount());
    return payment;
}

std::shared_ptr<Payment> ZVNOpticalReferenceFinder::paymentOpticalBP() const
{
    return orangePayment(QStringLiteral("PaymentOpticalBP"));
}

std::shared_ptr<Payment> ZVNOpticalReferenceFinder::paymentOpticalBB() const
{
    return orangePayment(QStringLiteral("PaymentOpticalBB"));
}
