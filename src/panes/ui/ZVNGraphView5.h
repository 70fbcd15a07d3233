// The archive graph: the chosen year's monthly totals as rounded gradient bars in front of the year
// before, on a grid of six value lines, with the title above and the month names below. Drawn with
// QPainter from GraphGeometry at the device's pixel ratio; a tooltip names a bar's month and amount.
// The plainer drawing of its base, ZVNGraphView4, is replaced whole. Main thread only.
#pragma once

#include "panes/ui/ZVNGraphView4.h"

class ZVNGraphView5 : public ZVNGraphView4
{
    Q_OBJECT

public:
    ZVNGraphView5(SlipControllerGraph4& controller, QWidget* parent = nullptr);
    // The widest long month name times twelve, in the month-name font.
    qreal monthNamesLongWidth() const;
    QStringList monthNames() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
};
