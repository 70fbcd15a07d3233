// A small borderless floating window with a short text on a colour that says what kind of note it is
// (amber for types 2 and 3, red-orange for 4, white otherwise): the archived list shows one over the
// status icon of a payment the bank answered with reasons. Its creator owns it and closes it.
#pragma once

#include <QColor>
#include <QRect>
#include <QWidget>

class ZVNIsoTooltip : public QWidget
{
    Q_OBJECT

public:
    // The text's width limit before it wraps, in points.
    static constexpr int wrapWidth = 300;

    ZVNIsoTooltip(const QString& text, const QRect& rect, int type, QWidget* parent = nullptr);

    static QColor colorForType(int type);
    // The text in the system font of 12 points wrapped at 300 points: the widest line and the height, both
    // rounded up, at the rectangle's origin. A null text is 0 by 0.
    static QRect contentRectWithStringRect(const QString& text, const QRect& rect);
    static QFont tooltipFont();

    QString text() const { return text_; }
    int type() const { return type_; }
    // The same window for another payment: text, place and colour.
    void setContent(const QString& text, const QRect& rect, int type);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    int type_ = 0;
};
