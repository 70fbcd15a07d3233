// A scroll area that scrolls sideways only: a wheel event with any vertical movement is dropped (neither
// scrolled nor handed to an enclosing scroll area); a purely horizontal one scrolls as usual.
#pragma once

#include <QScrollArea>

class ZVNNoScrollWheelScrollView : public QScrollArea
{
    Q_OBJECT

public:
    using QScrollArea::QScrollArea;

protected:
    void wheelEvent(QWheelEvent* event) override;
};
