// A plain view filled with one colour (clear until set). Setting the colour does not repaint: the owner
// asks for it, as the slip box does when it shows a form.
#pragma once

#include <QColor>
#include <QWidget>

class ZVNColoredView : public QWidget
{
    Q_OBJECT

public:
    explicit ZVNColoredView(QWidget* parent = nullptr) : QWidget(parent) {}

    QColor bkgroundColor() const { return bkgroundColor_; }
    void setBkgroundColor(const QColor& colour) { bkgroundColor_ = colour; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor bkgroundColor_ = Qt::transparent;
};
