#include "interface/QRBillTextsView.h"

#include <QPainter>
#include <cmath>

namespace {

QList<const AttributedText*> blocks(const QRBillTexts& texts)
{
    QList<const AttributedText*> result;
    for (const AttributedText* text :
         {&texts.beneficiaryIbanRefAndFinalBeneficiary, &texts.debtorAndInfos, &texts.dateDue}) {
        if (!text->isEmpty())
            result.append(text);
    }
    return result;
}

} // namespace

QRBillTextsView::QRBillTextsView(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void QRBillTextsView::setTexts(const QRBillTexts& texts)
{
    m_texts = texts;
    updateGeometry();
    update();
}

qreal QRBillTextsView::heightForTexts(const QRBillTexts& texts, qreal width)
{
    qreal height = 0;
    const auto list = blocks(texts);
    for (qsizetype i = 0; i < list.size(); ++i)
        height += list[i]->heightForWidth(width) + (i > 0 ? blockSpacing : 0);
    return height;
}

qreal QRBillTextsView::drawTexts(QPainter& painter, const QRectF& rect, const QRBillTexts& texts)
{
    qreal y = rect.top();
    const auto list = blocks(texts);
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i > 0)
            y += blockSpacing;
        const qreal height = list[i]->heightForWidth(rect.width());
        list[i]->draw(painter, QRectF(rect.left(), y, rect.width(), height));
        y += height;
    }
    return y - rect.top();
}

QImage QRBillTextsView::renderTexts(const QRBillTexts& texts, int width)
{
    const qreal inner = width - 2 * margin;
    const int height = int(std::ceil(heightForTexts(texts, inner) + 2 * margin));
    QImage image(width, qMax(1, height), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    drawTexts(painter, QRectF(margin, margin, inner, height - 2 * margin), texts);
    return image;
}

int QRBillTextsView::heightForWidth(int width) const
{
    return int(std::ceil(heightForTexts(m_texts, width - 2 * margin) + 2 * margin));
}

QSize QRBillTextsView::sizeHint() const
{
    const int width = 260;
    return QSize(width, heightForWidth(width));
}

void QRBillTextsView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    drawTexts(painter, QRectF(rect()).adjusted(margin, margin, -margin, -margin), m_texts);
}
