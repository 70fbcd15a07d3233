// The base of the archive graph views: it knows its graph slip and draws a plainer graph of its own (used by
// a view of this class itself): a white ground, a thin black grid of ten steps by thirteen months, the value
// labels in grey, the long month names, and plain bars in the graph type's colour pair, the year before
// behind the chosen one. Without graph data it draws the grid and zeros only. Drawn with QPainter from
// GraphGeometryPlain at the device's pixel ratio. Main thread only.
#pragma once

#include "slips/ui/ZVNSlipFormWidget.h"

class QPainter;
class SlipControllerGraph4;
class ZVNGraphData;

class ZVNGraphView4 : public ZVNSlipFormWidget
{
    Q_OBJECT

public:
    ZVNGraphView4(SlipControllerGraph4& controller, QWidget* parent = nullptr);

    SlipControllerGraph4& graphSlip() const { return graph_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // The month labels' base line above the bottom edge.
    static constexpr qreal monthesY = 13;

private:
    void drawYearsBarsForYear(QPainter& painter, ZVNGraphData& data, const QString& year, quint64 factor);

    SlipControllerGraph4& graph_;
};
