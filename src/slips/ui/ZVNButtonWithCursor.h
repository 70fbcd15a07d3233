// A button that shows the pointing-hand cursor over its whole surface.
#pragma once

#include <QPushButton>

class ZVNButtonWithCursor : public QPushButton
{
    Q_OBJECT

public:
    explicit ZVNButtonWithCursor(QWidget* parent = nullptr) : QPushButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
    }
};
