#include "slips/SlipMultiSelectionController5.h"

#include "binder/ZVNData.h"
#include "foundation/Localization.h"
#include "model/MyAccount.h"
#include "model/Payment.h"
#include "platform/DateFormat.h"
#include "platform/NotificationCenter.h"
#include "rules/ZVNExchangeRates.h"
#include "slips/ZVNMultiSelectionSummary.h"
#include "slips/ZVNSlipListSelection.h"

#include <QThread>
#include <QTimer>

namespace {

ZVNMultiSelectionSummary::CurrentPayment multiSelectionPayment(const Payment& payment)
{
    ZVNMultiSelectionSummary::CurrentPayment plain;
    plain.myAccountName = payment.myAccountName();
    plain.currency = payment.currency();
    // Whole cents, as every total of the binder adds them.
    plain.amount = payment.amountAsDecimal() * *Decimal::fromString(QStringLiteral("0.01"));
    plain.hasAmount = !payment.amountAsDecimal().isZero();
    plain.exportable = payment.isExportable();
    plain.barred = payment.barred();
    return plain;
}

ZVNMultiSelectionSummary::Account multiSelectionAccount(const ZVNData& data, const MyAccount& account)
{
    ZVNMultiSelectionSummary::Account plain;
    plain.name = account.myAccountName();
    plain.currency = account.myCurrency();
    plain.accountNumber = account.myAccount();
    plain.bankName = account.myBankNameShortUserDefined().isEmpty() ? account.myBankShortComputed()
                                                                    : account.myBankNameShortUserDefined();
    plain.logo = ZVNData::logoForClearing(account.myClearing());
    plain.wantsDownload = account.wantsDownload();
    Decimal balance;
    if (data.getCurrentBalanceGetDateGetDateUpdatedForAccountNamed(&balance, nullptr, nullptr, plain.name))
        plain.balance = balance;
    return plain;
}

} // namespace

SlipMultiSelectionController5::Host::~Host() = default;

SlipMultiSelectionController5::SlipMultiSelectionController5(QObject* parent) : AbstractSC(parent)
{
    auto& center = NotificationCenter::defaultCenter();
    const auto update = [this](const Notification&) { scheduleUpdate(); };
    center.addObserver(QStringLiteral("ZVNAccountsBalancesShouldBeUpdatedNotification"), nullptr, this,
                       update);
    center.addObserver(QStringLiteral("ZVNMyAccountsListHasChangedNotification"), nullptr, this, update);
}

SlipMultiSelectionController5::~SlipMultiSelectionController5()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

void SlipMultiSelectionController5::setMultiSelectionHost(Host* host)
{
    msHost_ = host;
}

ZVNExchangeRates& SlipMultiSelectionController5::rates()
{
    if (!rates_) {
        rates_ = std::make_unique<ZVNExchangeRates>();
        rates_->setDelegate(this);
        rates_->setReachability([this] { return msHost_ && msHost_->isInternetReachable(); });
    }
    return *rates_;
}

// Notifications may come from any thread: the rebuild runs once on the main thread's next turn.
void SlipMultiSelectionController5::scheduleUpdate()
{
    if (updateScheduled_ && QThread::currentThread() == thread())
        return;
    updateScheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            updateScheduled_ = false;
            updateFields();
        },
        Qt::QueuedConnection);
}

QStringList SlipMultiSelectionController5::allMyAccountsNames() const
{
    const ZVNData* data = msHost_ ? msHost_->zvnData() : nullptr;
    if (!data)
        return {};
    QStringList names;
    if (msHost_->wantsOnlyUsedAccountsShown()) {
        for (const auto& payment : data->currentPaymentsArray())
            if (payment && !payment->myAccountName().isEmpty() && !names.contains(payment->myAccountName()))
                names << payment->myAccountName();
    } else {
        names = data->allActiveMyAccountsNames();
    }
    return data->orderedAccountNames(names);
}

void SlipMultiSelectionController5::updateFields()
{
    accountsInfos_.clear();
    slipLabel_.clear();
    const ZVNData* data = msHost_ ? msHost_->zvnData() : nullptr;
    if (!data || msHost_->isLaunching()) {
        emit summaryChanged();
        return;
    }
    QList<ZVNMultiSelectionSummary::CurrentPayment> payments;
    for (const auto& payment : data->currentPaymentsArray())
        if (payment)
            payments << multiSelectionPayment(*payment);
    const ZVNExchangeRates* table = &rates();
    for (const QString& name : allMyAccountsNames())
        if (const std::shared_ptr<MyAccount> account = data->myAccountWithName(name))
            accountsInfos_ << ZVNMultiSelectionSummary::accountsInfoFor(multiSelectionAccount(*data, *account),
                                                                        payments, table, !payments.isEmpty());
    slipLabel_ = ZVNMultiSelectionSummary::slipLabel(payments, table);
    emit summaryChanged();
}

QString SlipMultiSelectionController5::slipSummaryTitle() const
{
    const ZVNSlipListSelection* selection = currentSelection();
    const int count = selection ? selection->selectedRowsCount() : 0;
    return localizedStringFromTable(QStringLiteral("LocalizedSlipFieldTitles"),
                                    QStringLiteral("slipSeveralSelected"))
        .arg(count);
}

QString SlipMultiSelectionController5::zvnMSV5TotalLabel() const
{
    return localizedMiscString(QStringLiteral("totalInMultiselectionSlip"));
}

QString SlipMultiSelectionController5::zvnMSV5PreviewLabel() const
{
    return localizedMiscString(QStringLiteral("previsonInMultiselectionSlip"));
}

QString SlipMultiSelectionController5::zvnMSV5PreviewIncompleteLabel() const
{
    return localizedMiscString(QStringLiteral("previsonIncompleteInMultiselectionSlip"));
}

QString SlipMultiSelectionController5::zvnMSV5SlipLabel() const
{
    return slipLabel_;
}

QString SlipMultiSelectionController5::zvnMSV5UpdateCurrenciesLabel()
{
    ZVNExchangeRates& table = rates();
    if (table.dateOfRate().isValid())
        return localizedMiscString(QStringLiteral("currenciesUpdateLabelInMuliselectionSlip"))
            .arg(DateFormat::format(table.dateOfRate().startOfDay(), QStringLiteral("dd'.'MM'.'yyyy")));
    // No rates yet: they are asked for (the check is scheduled once; downloads only when reachable).
    if (!table.checkRatesTimer() && msHost_ && !msHost_->isLaunching())
        table.updateRates();
    return localizedMiscString(QStringLiteral("currenciesUpdateUnavailableLabelInMuliselectionSlip"));
}

void SlipMultiSelectionController5::refreshCurrencies()
{
    if (msHost_ && msHost_->isInternetReachable())
        rates().updateBaseRates();
}

void SlipMultiSelectionController5::userClickedAccount(const QString& accountNumber)
{
    const ZVNData* data = msHost_ ? msHost_->zvnData() : nullptr;
    if (!data)
        return;
    const std::shared_ptr<MyAccount> account = data->myAccountWithAnyAccountRepresentation(accountNumber);
    if (account && account->wantsDownload())
        msHost_->raiseUpdateAccountsBalancesSheetWithAccountName(account->myAccountName());
}
