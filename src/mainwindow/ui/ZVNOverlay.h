// The help overlay's layer: a translucent white sheet over a window's content with dark rounded callouts
// of help text and a close button. A click anywhere on it, or Escape, closes it for good (the delegate
// remembers that); it follows the size of the content it covers. Main thread.
#pragma once

#include "mainwindow/ZVNHelpOverlays.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QWidget>
#include <functional>

// One callout: its text and where it sits.
class ZVNOverlayItem
{
public:
    ZVNOverlayItem(const QString& text, double xOffset, double yOffset, double centerOffset, bool isFromLeft,
                   bool isFromTop);

    const QString& text() const { return text_; }
    double centerOffset() const { return centerOffset_; }
    // The callout's text font: hand-drawn in spirit, kept plain for legibility.
    static QFont calloutFont();
    // Where the text is drawn in a content area of that size, wrapped at 200 points.
    QRectF textRect(const QSizeF& contentSize) const;
    // The rounded box around it.
    QRectF overlayRect(const QSizeF& contentSize) const;

private:
    QString text_;
    ZVNHelpOverlays::ItemPlacement placement_;
    double centerOffset_ = 0;
};

class ZVNOverlay : public QWidget
{
    Q_OBJECT

public:
    // Covers `content` (and follows its size); not shown until the controller shows it.
    ZVNOverlay(const QString& identifier, QList<ZVNOverlayItem> items, QWidget& content);

    QString overlayIdentifier() const { return identifier_; }
    void setOverlayIdentifier(const QString& identifier) { identifier_ = identifier; }
    const QList<ZVNOverlayItem>& overlayItems() const { return items_; }
    QRectF closeButtonRect() const { return ZVNHelpOverlays::closeButtonRect(size()); }

    static QColor viewColor();
    static QColor bgColor();

    // Takes the layer off its window and tells the delegate (once) that the user closed it.
    void closeOverlay();

signals:
    void overlayClosed(const QString& identifier);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void drawCloseButton(class QPainter& painter) const;

    QString identifier_;
    QList<ZVNOverlayItem> items_;
    QPointer<QWidget> content_;
};
