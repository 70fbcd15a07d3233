/*
 * Lays help callouts over a window's content until a click or Escape closes them. Each item
 * measures its wrapped text, and ZVNHelpOverlays places that text and the box around it for a
 * given content size. paintEvent works these rectangles out anew from the layer's size, which
 * eventFilter keeps equal to the content's.
 */
#include "mainwindow/ui/ZVNOverlay.h"

#include "foundation/ZVNFonts.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

ZVNOverlayItem::ZVNOverlayItem(const QString& text, double xOffset, double yOffset, double centerOffset,
                               bool isFromLeft, bool isFromTop)
    : text_(text), placement_{QString(), xOffset, yOffset, isFromLeft, isFromTop}, centerOffset_(centerOffset)
{
}

// Measuring and painting both use this font; with different ones the lines would break elsewhere
// and outgrow their boxes.
QFont ZVNOverlayItem::calloutFont()
{
    QFont font = ZVNFonts::fontWithFace(ZVNFace::HelveticaNeue, 15);
    font.setItalic(true);
    return font;
}

QRectF ZVNOverlayItem::textRect(const QSizeF& contentSize) const
{
    const QFontMetricsF metrics(calloutFont());
    // The height of 1e6 is in effect unlimited, so only textWidth wraps the text and the result is
    // as tall as its lines need.
    const QSizeF size = metrics
                            .boundingRect(QRectF(0, 0, ZVNHelpOverlays::textWidth, 1e6),
                                          Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text_)
                            .size();
    return ZVNHelpOverlays::textRect(placement_, size, contentSize);
}

QRectF ZVNOverlayItem::overlayRect(const QSizeF& contentSize) const
{
    return ZVNHelpOverlays::overlayRect(textRect(contentSize));
}

ZVNOverlay::ZVNOverlay(const QString& identifier, QList<ZVNOverlayItem> items, QWidget& content)
    : QWidget(&content), identifier_(identifier), items_(std::move(items)), content_(&content)
{
    setObjectName(QStringLiteral("helpOverlay"));
    setAccessibleName(identifier);
    // Without a focus policy the layer could not take the keyboard focus that Escape needs.
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(content.rect());
    content.installEventFilter(this);
    hide();
}

QColor ZVNOverlay::viewColor()
{
    static const QColor color = QColor::fromRgbF(1, 1, 1, 0.7f);
    return color;
}

QColor ZVNOverlay::bgColor()
{
    static const QColor color = QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.7f);
    return color;
}

// The identifier is copied, then cleared before the signal goes out, so a second call, even from a
// slot of overlayClosed, emits nothing. Setting a new identifier lets the next close report again.
void ZVNOverlay::closeOverlay()
{
    const QString identifier = identifier_;
    hide();
    if (content_)
        content_->window()->update();
    identifier_.clear();
    if (!identifier.isEmpty())
        emit overlayClosed(identifier);
}

void ZVNOverlay::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(event->rect(), viewColor());
    drawCloseButton(painter);
    painter.setFont(ZVNOverlayItem::calloutFont());
    const QList<ZVNOverlayItem> items = items_;
    for (const ZVNOverlayItem& item : items) {
        QPainterPath box;
        box.addRoundedRect(item.overlayRect(size()), 8, 8);
        painter.fillPath(box, bgColor());
        painter.setPen(Qt::white);
        // Laid out in the full measuring width, so the lines break where they were measured.
        const QRectF text = item.textRect(size());
        painter.drawText(QRectF(text.topLeft(), QSizeF(ZVNHelpOverlays::textWidth, text.height() + 1)),
                         Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, item.text());
    }
}

void ZVNOverlay::drawCloseButton(QPainter& painter) const
{
    // Both strokes stay 4 inside the corners: for a 20 by 20 rectangle at (0, 0) they run from (4,
    // 4) to (16, 16) and from (16, 4) to (4, 16). The second uses the height for both directions,
    // so it relies on a square.
    const QRectF r = closeButtonRect();
    painter.setPen(QPen(Qt::darkGray, 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(r);
    painter.drawLine(QPointF(r.x() + 4, r.y() + 4), QPointF(r.right() - 4, r.bottom() - 4));
    painter.drawLine(QPointF(r.x() + r.height() - 4, r.y() + 4), QPointF(r.x() + 4, r.y() + r.height() - 4));
}

void ZVNOverlay::mousePressEvent(QMouseEvent* event)
{
    // The close button has no hit test of its own, since a press anywhere closes the layer.
    event->accept();
    closeOverlay();
}

void ZVNOverlay::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        closeOverlay();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool ZVNOverlay::eventFilter(QObject* watched, QEvent* event)
{
    // The content already has its new size when this event arrives. The event is not consumed, so
    // the content still handles its own resize.
    if (watched == content_ && event->type() == QEvent::Resize)
        setGeometry(content_->rect());
    return QWidget::eventFilter(watched, event);
}
