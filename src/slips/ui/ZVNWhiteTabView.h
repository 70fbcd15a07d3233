// A tab view whose pages stand on the palette's base colour (white on a light desktop).
#pragma once

#include <QTabWidget>

class ZVNWhiteTabView : public QTabWidget
{
    Q_OBJECT

public:
    explicit ZVNWhiteTabView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
