// A horizontal row of white slips, one per own account, each with the bank, the account's balance and the
// totals of its current payments; a click on a slip passes its account number to the delegate. Used by the
// multi-selection slip. The geometry is the static part (slip rectangles, the click band), tested without
// painting. Main thread only.
#pragma once

#include <QRectF>
#include <QVariantList>
#include <QWidget>

class ZVNSummarySlipView : public QWidget
{
    Q_OBJECT

public:
    class Delegate
    {
    public:
        virtual ~Delegate();
        virtual QVariantList zvnMSV5accountsInfos() const = 0;
        virtual QString zvnMSV5TotalLabel() const = 0;
        virtual QString zvnMSV5PreviewLabel() const = 0;
        virtual QString zvnMSV5PreviewIncompleteLabel() const = 0;
        virtual void userClickedAccount(const QString& account) = 0;
    };

    static constexpr qreal slipWidth = 237;
    static constexpr qreal slipHeight = 215;
    static constexpr qreal slipStep = 251;
    static constexpr qreal firstSlipX = 12;

    explicit ZVNSummarySlipView(QWidget* parent = nullptr);
    void setDelegate(Delegate* delegate) { delegate_ = delegate; }

    // Slip i (from 0) in a view `viewHeight` high (top-down coordinates).
    static QRectF slipRect(int index, qreal viewHeight);
    // The width the row needs.
    static qreal wantedWidth(int count) { return slipStep * count + firstSlipX; }
    // The slip whose band holds x (its left 215 points), -1 for none.
    static int slipIndexAtX(qreal x, int count);
    // Reads the infos again and takes the width they need.
    void refreshFrame();
    int numberOfInfos() const { return int(infos_.size()); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    Delegate* delegate_ = nullptr;
    QVariantList infos_;
};
