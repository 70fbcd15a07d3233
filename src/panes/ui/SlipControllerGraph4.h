// The graph slip: shown in the archives' slip area while no single archived payment is selected. It keeps
// the graph data of its identifier ("GraphForAll", "GraphForBeneficiaries", …), made on first use and
// dropped when the binder's payments or the archives' choices change, and serves it to its view. The
// window answers what it reads (binder, chosen year and currency, the archives' element, the rates).
// Main thread only; a reset posted elsewhere is carried out on the main thread.
#pragma once

#include "panes/ZVNGraphData.h"
#include "slips/AbstractSC.h"

#include <memory>

class ZVNData;
class ZVNExchangeRates;

class SlipControllerGraph4 : public AbstractSC, public ZVNGraphData::Source
{
    Q_OBJECT

public:
    class Host
    {
    public:
        virtual ~Host();
        virtual const ZVNData* zvnData() const = 0;
        // The archives' chosen year and currency ("all" for any).
        virtual QString selectedYear() const = 0;
        virtual QString selectedCurrency() const = 0;
        // The archives pane's subject: a beneficiary's, group's or own account's name; "" for none.
        virtual QString currentElement() const = 0;
        // The reference rates for the all-currencies graph; null while none are kept.
        virtual const ZVNExchangeRates* exchangeRates() const = 0;
    };

    explicit SlipControllerGraph4(const QString& identifier, QObject* parent = nullptr);
    ~SlipControllerGraph4() override;

    static bool isGraphSlipIdentifier(const QString& identifier);

    void setGraphHost(Host* host);
    QString identifier() const { return identifier_; }
    QString nibName() const override { return QStringLiteral("SlipGraphs5"); }
    void setupFormatters() override {}
    void updateFields() override;

    // The graph data of the identifier; null for an identifier without one, or without binder.
    ZVNGraphData* graphData();
    void resetAllGraphData();

    // ZVNGraphData::Source
    QString currentYear() const override;
    QString currentCurrency() const override;
    QString currentElement() const override;

signals:
    void graphChanged();

private:
    QString identifier_;
    Host* host_ = nullptr;
    const ZVNData* dataOfGraph_ = nullptr;
    std::unique_ptr<ZVNGraphData> graphData_;
};
