#include "foundation/AttributedText.h"

#include <QPainter>
#include <QTextLayout>
#include <memory>
#include <vector>

TextAttributes TextAttributes::characterAttributes() const
{
    TextAttributes result;
    result.font = font;
    result.foreground = foreground;
    result.background = background;
    return result;
}

bool TextAttributes::operator==(const TextAttributes& other) const
{
    return font == other.font && foreground == other.foreground && background == other.background &&
           alignment == other.alignment && maximumLineHeight == other.maximumLineHeight;
}

AttributedText::AttributedText(const QString& text, const TextAttributes& attributes) : m_null(text.isNull())
{
    if (!text.isEmpty())
        m_runs.append({text, attributes});
}

AttributedText AttributedText::empty()
{
    AttributedText text;
    text.m_null = false;
    return text;
}

qsizetype AttributedText::length() const
{
    qsizetype total = 0;
    for (const TextRun& run : m_runs)
        total += run.text.size();
    return total;
}

QString AttributedText::string() const
{
    if (m_null)
        return QString();
    QString result(QLatin1String(""));
    for (const TextRun& run : m_runs)
        result += run.text;
    return result;
}

TextAttributes AttributedText::attributesAt(qsizetype index) const
{
    for (const TextRun& run : m_runs) {
        if (index < run.text.size())
            return run.attributes;
        index -= run.text.size();
    }
    return m_runs.isEmpty() ? TextAttributes() : m_runs.last().attributes;
}

bool AttributedText::endsWith(QChar character) const
{
    return !m_runs.isEmpty() && m_runs.last().text.endsWith(character);
}

AttributedText& AttributedText::append(const AttributedText& other)
{
    if (other.m_null)
        return *this;
    m_null = false;
    for (const TextRun& run : other.m_runs)
        append(run.text, run.attributes);
    return *this;
}

AttributedText& AttributedText::append(const QString& text, const TextAttributes& attributes)
{
    if (text.isNull())
        return *this;
    m_null = false;
    if (text.isEmpty())
        return *this;
    if (!m_runs.isEmpty() && m_runs.last().attributes == attributes)
        m_runs.last().text += text;
    else
        m_runs.append({text, attributes});
    return *this;
}

AttributedText AttributedText::left(qsizetype count) const
{
    AttributedText result;
    result.m_null = m_null;
    for (const TextRun& run : m_runs) {
        if (count <= 0)
            break;
        result.append(run.text.left(count), run.attributes);
        count -= run.text.size();
    }
    return result;
}

bool AttributedText::operator==(const AttributedText& other) const
{
    if (m_null != other.m_null || m_runs.size() != other.m_runs.size())
        return false;
    for (qsizetype i = 0; i < m_runs.size(); ++i) {
        if (m_runs[i].text != other.m_runs[i].text || !(m_runs[i].attributes == other.m_runs[i].attributes))
            return false;
    }
    return true;
}

namespace {

// One laid-out paragraph and where its first line starts.
struct LaidOutText
{
    std::vector<std::unique_ptr<QTextLayout>> paragraphs;
    std::vector<QList<QTextLayout::FormatRange>> backgrounds;
    QSizeF size;
};

QTextCharFormat charFormat(const TextAttributes& attributes)
{
    QTextCharFormat format;
    format.setFont(attributes.font, QTextCharFormat::FontPropertiesAll);
    format.setForeground(attributes.foreground.isValid() ? attributes.foreground : QColor(Qt::black));
    return format;
}

// Lays the text out; a negative width lays every paragraph on one line.
LaidOutText layOut(const AttributedText& text, qreal width)
{
    LaidOutText result;
    const QString all = text.string();
    const bool unlimited = width < 0;
    qreal y = 0;
    qreal widest = 0;
    qsizetype start = 0;
    while (start <= all.size()) {
        qsizetype end = all.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = all.size();
        const TextAttributes paragraphStyle =
            text.attributesAt(start < all.size() ? start : qMax<qsizetype>(0, start - 1));

        auto layout = std::make_unique<QTextLayout>(all.mid(start, end - start), paragraphStyle.font);
        QList<QTextLayout::FormatRange> formats;
        QList<QTextLayout::FormatRange> backgrounds;
        qsizetype runStart = 0;
        for (const TextRun& run : text.runs()) {
            const qsizetype runEnd = runStart + run.text.size();
            const qsizetype from = qMax(runStart, start);
            const qsizetype to = qMin(runEnd, end);
            if (from < to) {
                QTextLayout::FormatRange range{int(from - start), int(to - from), charFormat(run.attributes)};
                formats.append(range);
                if (run.attributes.background.isValid()) {
                    range.format.setBackground(run.attributes.background);
                    backgrounds.append(range);
                }
            }
            runStart = runEnd;
        }
        layout->setFormats(formats);
        QTextOption option(paragraphStyle.alignment.value_or(Qt::AlignLeading));
        option.setWrapMode(unlimited ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(unlimited ? 1e6 : width);
            line.setPosition(QPointF(0, y));
            qreal height = line.height();
            if (paragraphStyle.maximumLineHeight > 0)
                height = qMin(height, paragraphStyle.maximumLineHeight);
            y += height;
            widest = qMax(widest, line.naturalTextWidth());
        }
        layout->endLayout();
        result.paragraphs.push_back(std::move(layout));
        result.backgrounds.push_back(backgrounds);
        start = end + 1;
    }
    result.size = QSizeF(widest, y);
    return result;
}

} // namespace

QSizeF AttributedText::size() const
{
    if (isEmpty())
        return QSizeF(0, 0);
    return layOut(*this, -1).size;
}

qreal AttributedText::heightForWidth(qreal width) const
{
    if (isEmpty())
        return 0;
    return layOut(*this, qMax<qreal>(0, width)).size.height();
}

void AttributedText::draw(QPainter& painter, const QRectF& rect) const
{
    if (isEmpty())
        return;
    const LaidOutText laidOut = layOut(*this, qMax<qreal>(0, rect.width()));
    painter.save();
    painter.setPen(Qt::black);
    for (size_t i = 0; i < laidOut.paragraphs.size(); ++i)
        laidOut.paragraphs[i]->draw(&painter, rect.topLeft(), laidOut.backgrounds[i]);
    painter.restore();
}
