// The cell of the status column: the 16-pixel status image 3 pixels from the left edge, centred in height,
// and the status label beside it, cut at its end when the column is narrow.
#pragma once

#include <QStyledItemDelegate>

class ImageAndTextCell : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int imageMargin = 3;
    static constexpr int imageSize = 16;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
