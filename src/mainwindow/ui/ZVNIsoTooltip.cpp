/*
 * Paints a short text on a coloured ground in a window sized from that text. Measuring takes its
 * font from tooltipFont() and painting takes the widget's, which the constructor sets to the same
 * one, so lines break alike in both. The constructor and later reuse both go through setContent().
 */
#include "mainwindow/ui/ZVNIsoTooltip.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

ZVNIsoTooltip::ZVNIsoTooltip(const QString& text, const QRect& rect, int type, QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("isoTooltip"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFont(tooltipFont());
    setContent(text, rect, type);
}

QColor ZVNIsoTooltip::colorForType(int type)
{
    switch (type) {
    case 2:
    case 3:
        return QColor::fromRgbF(1.0f, 0.75f, 0.04f);
    case 4:
        return QColor::fromRgbF(1.0f, 0.44f, 0.27f);
    default:
        return Qt::white;
    }
}

QFont ZVNIsoTooltip::tooltipFont()
{
    QFont font;
    font.setPointSizeF(12);
    return font;
}

QRect ZVNIsoTooltip::contentRectWithStringRect(const QString& text, const QRect& rect)
{
    if (text.isNull())
        return QRect(rect.topLeft(), QSize(0, 0));
    const QFontMetricsF metrics(tooltipFont());
    // The height of 0 is no limit: the wrapped text's bounds grow downwards past it.
    const QSizeF size =
        metrics.boundingRect(QRectF(0, 0, wrapWidth, 0), Qt::TextWordWrap | Qt::AlignLeft, text).size();
    return QRect(rect.topLeft(), QSize(int(std::ceil(size.width())), int(std::ceil(size.height()))));
}

void ZVNIsoTooltip::setContent(const QString& text, const QRect& rect, int type)
{
    text_ = text;
    type_ = type;
    // The text keeps 2.5 points of colour on every side.
    const QRect content = contentRectWithStringRect(text, rect);
    // A text measured at 120.3 by 14.2 is rounded up to 121 by 15 and gets a window of 126 by 20;
    // paintEvent() takes the 2.5 off each side again.
    setGeometry(content.adjusted(0, 0, 5, 5));
    update();
}

void ZVNIsoTooltip::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.fillRect(rect(), colorForType(type_));
    painter.setPen(Qt::black);
    painter.setFont(font());
    painter.drawText(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5),
                     Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text_);
}
