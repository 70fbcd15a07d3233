// The drawn selector of the main window's four tabs: segments of fixed width centred in the control, the
// selected one pressed, thin grey separators, the number of unseen e-documents on a pill in the
// e-documents segment, and a spinner with its caption at the right end while statements are indexed. A
// click selects at once (mouse down) and tells the delegate; a right click on the e-documents segment
// offers to mark them all as read. Keyboard: Left and Right move between the tabs when it has the focus.
// Owned by the window; its delegate is the tab controller (not owned).
#pragma once

#include "mainwindow/ZVNTabSelector.h"

#include <QPointer>
#include <QWidget>

class QMenu;
class QPainter;
class QTimer;

class ZVNSegmentedControlView : public QWidget, public ZVNTabSelector
{
    Q_OBJECT

public:
    explicit ZVNSegmentedControlView(QWidget* parent = nullptr);
    ~ZVNSegmentedControlView() override;

    void setDelegate(ZVNSegmentedControlDelegate* delegate) { delegate_ = delegate; }
    ZVNSegmentedControlDelegate* delegate() const { return delegate_; }

    int selectedTag() const override { return selectedTag_; }
    void selectTag(int tag) override;
    void setSelectedTag(int tag) { selectedTag_ = tag; }
    bool isInvisible() const override { return invisible_; }
    void setInvisible(bool invisible) override;
    void refresh() override;

    // Geometry in this control's coordinates.
    QRectF rectForTag(int tag) const;
    int tagForLocation(QPointF point) const;

    // A segment's label: the tab's name, and for the e-documents segment four blanks and the unseen count
    // when there are unseen ones.
    QString labelForTag(int tag) const;
    // The count as plain digits, or a null text when there is nothing to show.
    QString unseenEDocumentsCountText() const;
    // The context menu at the point (made once and kept), null outside the e-documents segment.
    QMenu* menuForLocation(QPointF point);
    bool isSpinning() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    void refreshBadge();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void mouseDownAt(QPointF point);
    void drawLabelForTag(QPainter& painter, int tag) const;
    void drawSpinningProgress(QPainter& painter);

    ZVNSegmentedControlDelegate* delegate_ = nullptr;
    int selectedTag_ = 0;
    bool invisible_ = false;
    QMenu* markAllAsReadMenu_ = nullptr;
    QTimer* spinnerTimer_ = nullptr;
    int spinnerStep_ = 0;
};
