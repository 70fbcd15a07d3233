// A scroll bar that stays invisible (filled with its owner's colour) unless the mouse is over it and the
// content is longer than the view; then its knob shows. The owner sets the colour, knobNeeded and
// mouseInside, and repaints.
#pragma once

#include <QColor>
#include <QScrollBar>

class ZVNHiddenScroller : public QScrollBar
{
    Q_OBJECT

public:
    using QScrollBar::QScrollBar;

    bool mouseInside() const { return mouseInside_; }
    void setMouseInside(bool value) { mouseInside_ = value; }
    bool knobNeeded() const { return knobNeeded_; }
    void setKnobNeeded(bool value) { knobNeeded_ = value; }
    QColor color() const { return color_; }
    void setColor(const QColor& colour) { color_ = colour; }
    bool isKnobVisible() const { return mouseInside_ && knobNeeded_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool mouseInside_ = false;
    bool knobNeeded_ = false;
    QColor color_ = Qt::white;
};
