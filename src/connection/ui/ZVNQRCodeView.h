// Shows a second-factor challenge picture (a QR code, a photoTAN mosaic) on black, inside a white margin
// that gives a code flush with its picture's edge the quiet zone a reader needs. The picture keeps its
// aspect: a stretched photoTAN may not scan. It is drawn without smoothing and, where it fits, at a whole
// number of device pixels per picture pixel, so modules stay sharp on screens of any pixel ratio.
#pragma once

#include <QImage>
#include <QWidget>

class ZVNQRCodeView : public QWidget
{
    Q_OBJECT

public:
    explicit ZVNQRCodeView(QWidget* parent = nullptr);

    const QImage& image() const { return image_; }
    void setImage(const QImage& image);
    // Where the picture lands in the view's coordinates, for a paint device of `devicePixelRatio`.
    QRectF imageRectForDevicePixelRatio(qreal devicePixelRatio) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
};
