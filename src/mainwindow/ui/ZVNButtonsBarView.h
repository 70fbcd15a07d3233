// The view of a year, quarter and currency filter bar (ZVNButtonsBar): it paints the pills and separators,
// turns the mouse into the model's presses and hover marks (y flipped: the model's y runs up), opens the
// overflow menu of folded years and rebuilds the bar when its width changes. A press acts at once, also in a
// window that is not active.
//
// Owns its model (Qt parent). Main thread only.
#pragma once

#include <QPointer>
#include <QWidget>

class QMenu;
class ZVNButtonsBar;

class ZVNButtonsBarView : public QWidget
{
    Q_OBJECT

public:
    explicit ZVNButtonsBarView(QWidget* parent = nullptr);
    ~ZVNButtonsBarView() override;

    ZVNButtonsBar& bar() const { return *bar_; }
    // The overflow menu while it is open.
    QMenu* overflowMenu() const;
    // The centre of the item at the index, in the view's coordinates (tests, accessibility).
    QPoint centreOfItem(int index) const;
    QRectF viewRect(const QRectF& barRect) const;
    QSize sizeHint() const override;
    // Never narrower than the bar at its narrowest: a layout short of room must not cut off the last quarter.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void openOverflowMenu(const QStringList& years);
    QPointF barPoint(const QPointF& viewPoint) const;

    ZVNButtonsBar* bar_ = nullptr;
    QPointer<QMenu> menu_;
    QPoint lastPressGlobal_;
    int hovered_ = -1;
    double narrowest_ = 0;
};
