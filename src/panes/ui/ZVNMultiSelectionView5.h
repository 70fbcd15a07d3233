// The view of the multi-selection slip: a dark title band with the count and franc total of the current
// payments on the left and the date of the exchange rates with its refresh arrow on the right, and below
// it the account panels (ZVNSummarySlipView) in a horizontally scrolling area. It redraws whenever its slip
// rebuilt its figures. Main thread only.
#pragma once

#include "panes/ui/ZVNSummarySlipView.h"
#include "slips/ui/ZVNSlipFormWidget.h"

class QLabel;
class QScrollArea;
class QToolButton;
class SlipMultiSelectionController5;

class ZVNMultiSelectionView5 : public ZVNSlipFormWidget, private ZVNSummarySlipView::Delegate
{
    Q_OBJECT

public:
    ZVNMultiSelectionView5(SlipMultiSelectionController5& controller, QWidget* parent = nullptr);

    ZVNSummarySlipView* summaryView() const { return summary_; }
    QLabel* slipLabel() const { return slipLabel_; }
    QLabel* updateCurrenciesLabel() const { return ratesLabel_; }
    QToolButton* updateArrow() const { return arrow_; }

private:
    void refresh();
    // ZVNSummarySlipView::Delegate
    QVariantList zvnMSV5accountsInfos() const override;
    QString zvnMSV5TotalLabel() const override;
    QString zvnMSV5PreviewLabel() const override;
    QString zvnMSV5PreviewIncompleteLabel() const override;
    void userClickedAccount(const QString& account) override;

    SlipMultiSelectionController5& slip_;
    QLabel* slipLabel_;
    QLabel* ratesLabel_;
    QToolButton* arrow_;
    QScrollArea* scroll_;
    ZVNSummarySlipView* summary_;
};
