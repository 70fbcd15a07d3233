// A one-line legend of the three status icons of payments entered by hand (incomplete, complete, ready to
// export), each icon followed by its label, after a title; it also renders itself as an image, which the
// current payments show as the tooltip of their status column's header.
#pragma once

#include <QImage>
#include <QWidget>

class ZVNStatusLegendView : public QWidget
{
    Q_OBJECT

public:
    // Where each element starts, from the widths of the title and the three labels: x from the left, and
    // the whole width. The first icon stands at 222 whatever the title's width.
    struct Layout
    {
        qreal titleX = 0;
        qreal incompleteIconX = 222;
        qreal incompleteLabelX = 242;
        qreal completeIconX = 0;
        qreal completeLabelX = 0;
        qreal exportableIconX = 0;
        qreal exportableLabelX = 0;
        qreal width = 0;
    };
    static Layout layoutForWidths(qreal title, qreal incomplete, qreal complete, qreal exportable);
    static constexpr int height = 16;

    explicit ZVNStatusLegendView(QWidget* parent = nullptr);

    QString title() const;
    QString incompleted() const;
    QString completed() const;
    QString exportable() const;
    Layout layout() const;
    // The frame the legend needs: its width and 16 points high.
    QRect frameRect() const;
    QImage image() const;
    QSize sizeHint() const override { return frameRect().size(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void draw(QPainter& painter) const;
    QImage incompletedIcon_;
    QImage completedIcon_;
    QImage exportableIcon_;
};
