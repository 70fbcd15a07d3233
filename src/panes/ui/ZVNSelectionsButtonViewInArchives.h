// The archives tab's type selector: orders (tag 2), own accounts (4), beneficiaries (1) and groups (3), four
// buttons of 64 by 32 points side by side, centred, 40 points above the bottom edge, with the selected
// type's title under them. Tag 0 (all archived payments) has no button and shows as the orders.
//
// A child of the archives pane; main thread only.
#pragma once

#include "panes/ui/ZVNSelectionsButtonView.h"

class ZVNSelectionsButtonViewInArchives : public ZVNSelectionsButtonView
{
    Q_OBJECT

public:
    explicit ZVNSelectionsButtonViewInArchives(QWidget* parent = nullptr);
    ~ZVNSelectionsButtonViewInArchives() override;

    // Index 0 orders, 1 own accounts, 2 beneficiaries, 3 groups, in a selector `width` wide (y up).
    static QRectF buttonRectAtIndex(int index, double width);
    static qint64 tagForLocationInWidth(const QPointF& location, double width);
    qint64 tagForLocation(const QPointF& location) const override;
    // The title of a tag (any tag but 1, 3 and 4 takes the orders title).
    static QString titleForTag(qint64 tag);
    QSize sizeHint() const override { return QSize(256, 80); }

protected:
    void paintEvent(QPaintEvent* event) override;
};
