// An opaque view filled with the palette's base colour (white on a light desktop).
#pragma once

#include <QWidget>

class ZVNWhiteView : public QWidget
{
    Q_OBJECT

public:
    explicit ZVNWhiteView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
