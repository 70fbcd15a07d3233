// The QR-bill payment's bill as the paper receipt presents it: the creditor, account, reference and
// ultimate creditor block, then the debtor with the messages and bill information, then the due date.
// The payment builds the three texts; this view only lays them out and draws them, one under the other.
#pragma once

#include "foundation/AttributedText.h"

#include <QWidget>

struct QRBillTexts
{
    AttributedText beneficiaryIbanRefAndFinalBeneficiary;
    AttributedText debtorAndInfos;
    AttributedText dateDue;
};

class QRBillTextsView : public QWidget
{
    Q_OBJECT
public:
    explicit QRBillTextsView(QWidget* parent = nullptr);

    void setTexts(const QRBillTexts& texts);
    const QRBillTexts& texts() const { return m_texts; }

    // Draws the blocks from the top of `rect`, wrapped to its width; answers the height used.
    static qreal drawTexts(QPainter& painter, const QRectF& rect, const QRBillTexts& texts);
    // The height the blocks take at `width`.
    static qreal heightForTexts(const QRBillTexts& texts, qreal width);
    // The blocks on white at `width`, as tall as they need with the margins.
    static QImage renderTexts(const QRBillTexts& texts, int width);

    static constexpr qreal margin = 10;
    // The space between two blocks.
    static constexpr qreal blockSpacing = 12;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRBillTexts m_texts;
};
