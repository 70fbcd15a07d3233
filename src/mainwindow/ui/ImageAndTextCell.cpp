/*
 * Paints the cell in three steps, panel, text and icon, so that the image's place does not depend
 * on the style's own decoration layout.
 */
#include "mainwindow/ui/ImageAndTextCell.h"

#include <QApplication>
#include <QIcon>
#include <QPainter>

void ImageAndTextCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const
{
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    const QIcon icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
    // With icon and flag gone, the style neither reserves room for an image nor paints a second
    // one.
    cell.icon = QIcon();
    cell.features &= ~QStyleOptionViewItem::HasDecoration;
    QStyle* style = cell.widget ? cell.widget->style() : QApplication::style();

    // The row's background and selection over the whole cell, the text beside the image.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, painter, cell.widget);
    const int imageWidth = icon.isNull() ? 0 : imageSize;
    QStyleOptionViewItem text(cell);
    // With an icon the text starts at 16 + 3 = 19 pixels, where the image ends; without one, at 3.
    text.rect.setLeft(cell.rect.left() + imageWidth + imageMargin);
    text.textElideMode = Qt::ElideRight;
    if (text.rect.width() > 0)
        style->drawControl(QStyle::CE_ItemViewItem, &text, painter, cell.widget);
    if (!icon.isNull()) {
        // The + 1 puts an odd spare pixel above: a 21-pixel cell leaves 3 above the image and 2
        // below.
        const QRect target(cell.rect.left() + imageMargin,
                           cell.rect.top() + (cell.rect.height() - imageSize + 1) / 2, imageSize, imageSize);
        const QIcon::Mode mode = (cell.state & QStyle::State_Enabled) ? QIcon::Normal : QIcon::Disabled;
        icon.paint(painter, target, Qt::AlignCenter, mode);
    }
}

QSize ImageAndTextCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.rwidth() += imageMargin;
    size.setHeight(std::max(size.height(), imageSize + 2));
    return size;
}
