#include "foundation/ApplicationIcon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// The modules of the little code on the slip, 7 by 7, read row by row ('#' dark). Fixed, so the icon is the
// same at every start; the middle module stays light for the cross.
constexpr const char* kCode[7] = {"##.#.##", "#..#..#", ".##.##.", "#.#.#.#",
                                  ".##.#..", "#..##.#", "##.#.##"};

} // namespace

QImage applicationIcon(int size)
{
    if (size < 1)
        return QImage();
    QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn on a grid of 100 units, scaled to the size asked.
    painter.scale(size / 100.0, size / 100.0);

    // The tile: a rounded square in the program's blue, lighter at the top.
    QLinearGradient tile(0, 4, 0, 96);
    tile.setColorAt(0, QColor(52, 120, 214));
    tile.setColorAt(1, QColor(22, 70, 150));
    QPainterPath tilePath;
    tilePath.addRoundedRect(QRectF(4, 4, 92, 92), 20, 20);
    painter.fillPath(tilePath, tile);

    // The slip: white paper with the receipt's dashed cut on its left.
    const QRectF slip(14, 24, 72, 52);
    QPainterPath slipPath;
    slipPath.addRoundedRect(slip, 4, 4);
    painter.fillPath(slipPath, Qt::white);
    QPen cut(QColor(150, 160, 175), 1.2, Qt::DashLine);
    painter.setPen(cut);
    painter.drawLine(QPointF(34, 28), QPointF(34, 72));

    // The code: dark modules with a cross in the middle.
    const qreal module = 4;
    const QPointF origin(39, 32);
    painter.setPen(Qt::NoPen);
    for (int row = 0; row < 7; ++row) {
        for (int column = 0; column < 7; ++column) {
            if (kCode[row][column] == '#')
                painter.fillRect(
                    QRectF(origin.x() + column * module, origin.y() + row * module, module, module),
                    QColor(25, 30, 40));
        }
    }
    const QRectF cross(origin.x() + 2.5 * module, origin.y() + 2.5 * module, 2 * module, 2 * module);
    painter.fillRect(cross, QColor(25, 30, 40));
    painter.fillRect(QRectF(cross.center().x() - 0.6, cross.top() + 1.2, 1.2, cross.height() - 2.4),
                     Qt::white);
    painter.fillRect(QRectF(cross.left() + 1.2, cross.center().y() - 0.6, cross.width() - 2.4, 1.2),
                     Qt::white);

    // The text lines of the slip beside the code and on the receipt.
    const QColor line(170, 180, 195);
    for (int i = 0; i < 4; ++i)
        painter.fillRect(QRectF(70, 34 + i * 7, 11 - (i % 2) * 4, 2.4), line);
    for (int i = 0; i < 5; ++i)
        painter.fillRect(QRectF(19, 32 + i * 7, 11 - (i % 3) * 2, 2.4), line);
    painter.end();
    return icon;
}
