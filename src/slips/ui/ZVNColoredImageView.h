// An image view filled with a background colour (the palette's base colour at first) under its image.
#pragma once

#include <QColor>
#include <QLabel>

class ZVNColoredImageView : public QLabel
{
    Q_OBJECT

public:
    explicit ZVNColoredImageView(QWidget* parent = nullptr);

    QColor bkgColor() const { return bkgColor_; }
    // Keeps the colour when it differs from the present one.
    void setBkgColor(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor bkgColor_;
};
