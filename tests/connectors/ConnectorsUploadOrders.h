// What an upload test of a connector sends: the orders list of one pain.001 file, made by the writer once
// from a binder with one own account and one payment to a beneficiary in Zürich, so that what arrives can
// be compared with the same bytes; it counts the finalisations asked of it.
#pragma once

#include "binder/ZVNData.h"
#include "model/MyAccount.h"
#include "model/kinds/PaymentCH.h"
#include "paymentfiles/ZVNOrdersListSource.h"
#include "paymentfiles/ZVNPaymentsParser.h"
#include "platform/Decimal.h"

#include <memory>

namespace zvtest {

class UploadOrders : public ZVNOrdersListSource
{
public:
    std::shared_ptr<PaymentsFile> file;
    QByteArray bytes;
    int finalized = 0;

    // Makes the file of the contract's one payment from the account; the writer's message when it fails.
    QString makeFile(const std::shared_ptr<MyAccount>& account)
    {
        myIban_ = account->myIBAN();
        binder_ = std::make_shared<ZVNData>();
        binder_->allMyAccounts().append(account);
        binder_->indexMyAccounts(binder_->allMyAccounts());
        auto payment = Entry::create<PaymentCH>();
        payment->setBeneficiary(QStringLiteral("Société Générale Zürich"));
        payment->setBenName(QStringLiteral("Société Générale Zürich"));
        payment->setBenZip(QStringLiteral("8001"));
        payment->setBenCity(QStringLiteral("Zürich"));
        payment->setBenAccount(QStringLiteral("CH5300700001234567890"));
        payment->setBenClearing(QStringLiteral("700"));
        payment->setBankName(QStringLiteral("Zürcher Kantonalbank"));
        payment->setBankZip(QStringLiteral("8010"));
        payment->setBankCity(QStringLiteral("Zürich"));
        payment->setAmount(*Decimal::fromString(QStringLiteral("1250.40")));
        payment->setMyAccountName(account->myAccountName());
        payment->setDate(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
        payment->debitPaymentWithMyAccount(account.get());
        payment->setMyIBAN(account->myIBAN());
        payment->setIsExportable(true);
        payment->updateStatus();
        binder_->addPayment(payment);
        parser_.setupWithZvnDataOverridesWantsUpload(binder_.get(), false);
        file = parser_.paymentsFileForContractWantsUpload(account->myTelebankingContract(), false);
        if (!file)
            return QStringLiteral("no payments file for the contract");
        QString error;
        bytes = file->fileString(&error).toUtf8();
        return bytes.isEmpty() ? (error.isEmpty() ? QStringLiteral("an empty file") : error) : QString();
    }

    QVariantMap selectedOrdersSummary() const override
    {
        return {{QStringLiteral("orderName"), QStringLiteral("Household")},
                {QStringLiteral("pain001AdviceType"), 3}};
    }
    QString selectedPain001FileName() const override { return file ? file->fileName() : QString(); }
    QString selectedPain001FileString(QString* = nullptr) const override { return QString::fromUtf8(bytes); }
    QByteArray selectedPain001FileData(QString* = nullptr) const override { return bytes; }
    QString writeSelectedPain001FileIntoFolder(const QString&, QString* = nullptr) const override { return {}; }
    int selectedPain001AdviceType() const override { return 3; }
    bool selectedWantsPain001ExpressHandling() const override { return false; }
    bool selectedWantsPain001BatchBooking() const override { return false; }
    QString selectedMyIban() const override { return myIban_; }
    std::shared_ptr<PaymentsFile> paymentsFileForSelectedOrder() const override { return file; }
    void finalizeOrders(const QList<std::shared_ptr<PaymentsOrder>>&) override { ++finalized; }
    void removePaymentsFileOfSelectedOrder() override {}

private:
    QString myIban_;
    std::shared_ptr<ZVNData> binder_;
    ZVNPaymentsParser parser_;
};

} // namespace zvtest
