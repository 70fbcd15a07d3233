// The binder the benchmarks open: 20,000 payments of mixed kinds (one in twenty current, the others in
// orders of up to fifty), about thirty groups of beneficiaries and five own accounts. Header-only, shared by
// the benchmarks that need it.
#pragma once

#include "binder/ZVNData.h"
#include "model/AllPayments.h"
#include "model/BenGroup.h"
#include "model/MyAccount.h"
#include "model/Payment.h"

#include <memory>

namespace BenchBinder {

inline std::shared_ptr<ZVNData> makeBinder(int payments)
{
    static const QStringList kinds = {QStringLiteral("PaymentQR"), QStringLiteral("PaymentVP"),
                                      QStringLiteral("PaymentBP"), QStringLiteral("PaymentSEPA"),
                                      QStringLiteral("PaymentCH")};
    auto data = std::make_shared<ZVNData>();
    for (int a = 0; a < 5; ++a) {
        auto account = MyAccount::create();
        account->setMyAccountName(QStringLiteral("Account %1").arg(a));
        account->setMyIBAN(QStringLiteral("CH93007620116238529%1").arg(a + 50));
        data->allMyAccounts().append(account);
    }
    data->indexMyAccounts(data->allMyAccounts());
    for (int g = 0; g < 30; ++g) {
        auto group = std::make_shared<BenGroup>();
        group->setGroupName(QStringLiteral("Group %1").arg(g));
        for (int b = 0; b < 10; ++b) {
            auto beneficiary = AllPayments::newPaymentOfClass(kinds.at(b % kinds.size()));
            beneficiary->setBeneficiary(QStringLiteral("Beneficiary %1").arg(g * 10 + b));
            data->allBeneficiaries().insert(beneficiary->beneficiary(), beneficiary);
            group->addBeneficiary(beneficiary);
        }
        data->allBenGroups().byBenGroup.insert(group->groupName(), group);
    }
    data->reindexGroups();
    PaymentList list;
    const QDateTime base(QDate(2019, 1, 1), QTime(8, 0), Qt::UTC);
    for (int i = 0; i < payments; ++i) {
        auto payment = AllPayments::newPaymentOfClass(kinds.at(i % kinds.size()));
        payment->setSerial(1000000 + i);
        payment->setBeneficiary(QStringLiteral("Beneficiary %1").arg(i % 300));
        payment->setBenName(QStringLiteral("Beneficiary number %1 AG").arg(i % 300));
        payment->setAmount(*Decimal::fromParts(Decimal::Mantissa(i * 1009 % 500000 + 100), -2, false));
        payment->setMyAccountName(QStringLiteral("Account %1").arg(i % 5));
        payment->setDate(base.addSecs(qint64(i) * 7200));
        const bool current = i % 20 == 0;
        payment->setOrderNumber(current ? 0 : i / 50 + 1);
        if (!current) {
            payment->setOrderDate(base.addSecs(qint64(i / 50) * 86400 * 2));
            payment->setMsgId(QStringLiteral("MSG-%1").arg(i / 50));
            payment->setEndToEndId(QStringLiteral("E2E-%1").arg(i));
            payment->setStatus(4);
        }
        list.append(payment);
    }
    data->setAllPayments(list);
    return data;
}

} // namespace BenchBinder
