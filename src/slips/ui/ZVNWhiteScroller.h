// A scroll bar without track: the palette's base colour behind the knob.
#pragma once

#include <QScrollBar>

class ZVNWhiteScroller : public QScrollBar
{
    Q_OBJECT

public:
    using QScrollBar::QScrollBar;

protected:
    void paintEvent(QPaintEvent* event) override;
};
