// The archive graph: the chosen year's monthly totals as rounded gradient bars in front of the year
// before, on a grid of six value lines, with the title above and the month names below. Drawn with
// QPainter from GraphGeometry at the device's pixel ratio; a tooltip names a bar's month and amount.
// Main thread only.
#pragma once

#include "slips/ui/ZVNSlipFormWidget.h"

class SlipControllerGraph4;

class ZVNGraphView5 : public ZVNSlipFormWidget
{
    Q_OBJECT

public:
    ZVNGraphView5(SlipControllerGraph4& controller, QWidget* parent = nullptr);

    SlipControllerGraph4& graphSlip() const { return graph_; }
    // The widest long month name times twelve, in the month-name font.
    qreal monthNamesLongWidth() const;
    QStringList monthNames() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    SlipControllerGraph4& graph_;
};
