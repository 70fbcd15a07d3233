// The view of the due-date bar above the current payments (ZVNButtonsBarInput): four pills at fixed places,
// a hover mark, the selected range, light lines along the top and bottom edges. A press acts at once, also in
// a window that is not active; the model's y runs up and is flipped here.
//
// Owns its model (Qt parent). Main thread only.
#pragma once

#include <QWidget>

class ZVNButtonsBarInput;

class ZVNButtonsBarInputView : public QWidget
{
    Q_OBJECT

public:
    explicit ZVNButtonsBarInputView(QWidget* parent = nullptr);
    ~ZVNButtonsBarInputView() override;

    ZVNButtonsBarInput& bar() const { return *bar_; }
    QPoint centreOfButton(int index) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QRectF viewRect(const QRectF& barRect) const;
    QPointF barPoint(const QPointF& viewPoint) const;

    ZVNButtonsBarInput* bar_ = nullptr;
    int hovered_ = -1;
};
