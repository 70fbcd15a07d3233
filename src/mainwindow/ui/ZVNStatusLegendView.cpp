/*
 * Draws the legend of the payment states on one line: a title, then an icon and a label for each
 * of three states. The texts are measured first, layoutForWidths() turns their widths into
 * positions, and draw() places everything by them. The widget's painting and image() share draw(),
 * so the legend on screen and the picture of it have the same arrangement.
 */
#include "mainwindow/ui/ZVNStatusLegendView.h"

#include "foundation/Localization.h"
#include "foundation/ZVNFonts.h"
#include "preferences/PaymentStatusDisplay.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

ZVNStatusLegendView::Layout ZVNStatusLegendView::layoutForWidths(qreal title, qreal incomplete,
                                                                 qreal complete, qreal exportable)
{
    // Each icon follows the label before it after 16 points; each label follows its icon after 20 (an icon
    // of 16 and 4 of space).
    Layout layout;
    // With an incomplete label 60 wide and a complete label 50 wide, the complete icon is at 318
    // and its label at 338, ending at 388; the exportable icon follows at 404 and its label at
    // 424. The title's width counts in the total width only.
    layout.completeIconX = incomplete + 258;
    layout.completeLabelX = incomplete + 278;
    layout.exportableIconX = incomplete + complete + 294;
    layout.exportableLabelX = incomplete + complete + 314;
    layout.width = title + incomplete + complete + exportable + 367;
    return layout;
}

ZVNStatusLegendView::ZVNStatusLegendView(QWidget* parent)
    : QWidget(parent),
      incompletedIcon_(PaymentStatusDisplay::imageNamed(QStringLiteral("ListIconManualIncomplete"), 16)),
      completedIcon_(PaymentStatusDisplay::imageNamed(QStringLiteral("ListIconManualComplete"), 16)),
      exportableIcon_(PaymentStatusDisplay::imageNamed(QStringLiteral("ListIconManualExportable"), 16))
{
    setObjectName(QStringLiteral("statusLegend"));
    setFont(ZVNFonts::zolVanListFontStatus());
    // The size is worked out once, here; if the texts or the font ever change later, it has to be
    // set again.
    setFixedSize(frameRect().size());
}

QString ZVNStatusLegendView::title() const
{
    return localizedMiscString(QStringLiteral("slipMultiSelectionTitle"));
}

QString ZVNStatusLegendView::incompleted() const
{
    return localizedMiscString(QStringLiteral("incompleted"));
}

QString ZVNStatusLegendView::completed() const
{
    return localizedMiscString(QStringLiteral("completed"));
}

QString ZVNStatusLegendView::exportable() const
{
    return localizedMiscString(QStringLiteral("exportable"));
}

// Hides QWidget::layout(): called on this class, it gives the positions and not a QLayout.
ZVNStatusLegendView::Layout ZVNStatusLegendView::layout() const
{
    // The font is the one draw() sets, not the widget's own font(), so measured and drawn widths
    // agree even if another font is set on the widget.
    const QFontMetricsF metrics(ZVNFonts::zolVanListFontStatus());
    return layoutForWidths(metrics.horizontalAdvance(title()), metrics.horizontalAdvance(incompleted()),
                           metrics.horizontalAdvance(completed()), metrics.horizontalAdvance(exportable()));
}

QRect ZVNStatusLegendView::frameRect() const
{
    // Rounded up, so that a width of 616.2 becomes 617 and no fraction is lost at the right edge.
    return QRect(0, 0, int(std::ceil(layout().width)), height);
}

QImage ZVNStatusLegendView::image() const
{
    const QRect frame = frameRect();
    const qreal scale = 2; // sharp on dense screens too
    QImage image(frame.size() * scale, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter is made, so that draw() goes on working in points: a legend 600
    // points wide fills 1200 pixels.
    image.setDevicePixelRatio(scale);
    // A new QImage has undefined pixels, and draw() paints no background.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    draw(painter);
    return image;
}

void ZVNStatusLegendView::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    draw(painter);
}

void ZVNStatusLegendView::draw(QPainter& painter) const
{
    // The positions are measured from the bottom (y up); texts sit on the bottom, icons 1 or 2 points lower.
    const Layout at = layout();
    painter.setFont(ZVNFonts::zolVanListFontStatus());
    painter.setPen(Qt::black);
    const auto text = [&](qreal x, const QString& string) {
        // The box is as wide as the whole legend wherever it starts, so a label is never short of
        // room.
        painter.drawText(QRectF(x, 0, at.width, height), Qt::AlignLeft | Qt::AlignBottom, string);
    };
    const auto icon = [&](qreal x, qreal y, const QImage& image) {
        // Turns the bottom-up y into the painter's top-down one for an icon 16 high: y = -1 puts
        // its top at height - 15, and so its lower edge 1 point below the frame.
        painter.drawImage(QPointF(x, height - y - 16), image);
    };
    text(at.titleX, title());
    icon(at.incompleteIconX, -1, incompletedIcon_);
    text(at.incompleteLabelX, incompleted());
    icon(at.completeIconX, -2, completedIcon_);
    text(at.completeLabelX, completed());
    icon(at.exportableIconX, -2, exportableIcon_);
    text(at.exportableLabelX, exportable());
}
