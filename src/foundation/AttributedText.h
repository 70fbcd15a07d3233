// Text in runs, each with its font and colours, plus a paragraph style (alignment, maximum line height):
// what lists, slips, printed pages and the QR-bill view show. Views and printing draw it with draw(); it
// lays out with QTextLayout, paragraph by paragraph ("\n" ends one), wrapped to the width it is drawn in.
// A null text (isNull) stands for "no text" and stays apart from the empty text.
#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>

class QPainter;

struct TextAttributes
{
    QFont font;
    QColor foreground; // invalid: black
    QColor background; // invalid: none
    // Paragraph style: without it the paragraph takes the natural (leading) alignment.
    std::optional<Qt::Alignment> alignment;
    qreal maximumLineHeight = 0; // 0: no limit

    bool hasParagraphStyle() const { return alignment.has_value() || maximumLineHeight > 0; }
    // The font and colours only.
    TextAttributes characterAttributes() const;
    bool operator==(const TextAttributes& other) const;
};

struct TextRun
{
    QString text;
    TextAttributes attributes;
};

class AttributedText
{
public:
    AttributedText() = default; // null
    // A null text gives a null attributed text.
    AttributedText(const QString& text, const TextAttributes& attributes);
    static AttributedText empty();

    bool isNull() const { return m_null; }
    bool isEmpty() const { return length() == 0; }
    qsizetype length() const;
    QString string() const;
    const QList<TextRun>& runs() const { return m_runs; }
    // The attributes of the character at `index` (0 <= index < length()).
    TextAttributes attributesAt(qsizetype index) const;
    bool endsWith(QChar character) const;

    // Appending makes a null text non-null; appending a null text changes nothing.
    AttributedText& append(const AttributedText& other);
    AttributedText& append(const QString& text, const TextAttributes& attributes);
    // The first `count` characters with their attributes.
    AttributedText left(qsizetype count) const;

    // The drawn size without a width limit (only "\n" breaks lines).
    QSizeF size() const;
    qreal width() const { return size().width(); }
    // The height when wrapped to `width`.
    qreal heightForWidth(qreal width) const;
    // Draws from the top of `rect`, wrapped to its width; aligned within it by each paragraph's style.
    void draw(QPainter& painter, const QRectF& rect) const;

    bool operator==(const AttributedText& other) const;

private:
    QList<TextRun> m_runs;
    bool m_null = true;
};
