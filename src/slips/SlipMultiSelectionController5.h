// The slip shown while several payments, or none, are selected: one panel per shown own account with its
// balance, the totals of its validated and other current payments and the balance left after the validated
// ones; above them the count and franc total of all current payments and the date of the exchange rates,
// with an arrow that fetches them anew. The figures are ZVNMultiSelectionSummary's; this controller takes
// the binder's accounts and current payments, owns the exchange rates, and rebuilds on the balances and
// own-accounts notifications (on the main thread). The window serves it through its Host.
#pragma once

#include "rules/ZVNExchangeRatesDelegate.h"
#include "slips/AbstractSC.h"

#include <QVariantList>
#include <memory>

class ZVNData;
class ZVNExchangeRates;

class SlipMultiSelectionController5 : public AbstractSC, public ZVNExchangeRatesDelegate
{
    Q_OBJECT

public:
    // What the window answers the slip.
    class Host
    {
    public:
        virtual ~Host();
        // The binder shown; null without one.
        virtual const ZVNData* zvnData() const = 0;
        virtual bool wantsOnlyUsedAccountsShown() const = 0;
        // While the application starts nothing is built.
        virtual bool isLaunching() const = 0;
        virtual bool isInternetReachable() const = 0;
        // Opens the balance download of the named own account.
        virtual void raiseUpdateAccountsBalancesSheetWithAccountName(const QString& name) = 0;
    };

    explicit SlipMultiSelectionController5(QObject* parent = nullptr);
    ~SlipMultiSelectionController5() override;

    // The host is not owned and must outlive the slip (or be unset).
    void setMultiSelectionHost(Host* host);
    Host* multiSelectionHost() const { return msHost_; }

    QString nibName() const override { return QStringLiteral("SlipMultiSelection5"); }
    void setupFormatters() override {}
    void updateFields() override;
    // "3 payments selected", from the shown list's selection.
    QString slipSummaryTitle() const override;

    // The panels, in display order.
    const QVariantList& zvnMSV5accountsInfos() const { return accountsInfos_; }
    QString zvnMSV5TotalLabel() const;
    QString zvnMSV5PreviewLabel() const;
    QString zvnMSV5PreviewIncompleteLabel() const;
    QString zvnMSV5SlipLabel() const;
    QString zvnMSV5UpdateCurrenciesLabel();
    void userClickedAccount(const QString& accountNumber);
    // The arrow: fetches the reference rates anew when the internet is reachable.
    void refreshCurrencies();
    QStringList allMyAccountsNames() const;

    ZVNExchangeRates& rates();

signals:
    // The panels or the title changed: the view redraws.
    void summaryChanged();

private:
    void scheduleUpdate();

    Host* msHost_ = nullptr;
    QVariantList accountsInfos_;
    QString slipLabel_;
    std::unique_ptr<ZVNExchangeRates> rates_;
    bool updateScheduled_ = false;
};
