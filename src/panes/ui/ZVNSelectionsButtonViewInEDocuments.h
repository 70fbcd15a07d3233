// The folder tabs above the e-documents list: all (tag 100), debit advices (1), credit advices (2),
// statements (3) and other (0), each 150 points wide from the left edge, a folder picture with its label in
// each. A click chooses the type listed; rows of the list dragged onto another folder are filed into its
// type (the drop names the records by id). Only the horizontal position counts, and everything right of the
// statements tab is "other", so every click chooses a tab.
//
// A child of the e-documents tab; main thread only.
#pragma once

#include "panes/ui/ZVNSelectionsButtonView.h"

#include <QImage>
#include <QStringList>

class ZVNSelectionsButtonViewInEDocuments : public ZVNSelectionsButtonView
{
    Q_OBJECT

public:
    explicit ZVNSelectionsButtonViewInEDocuments(QWidget* parent = nullptr);
    ~ZVNSelectionsButtonViewInEDocuments() override;

    static constexpr double tabWidth = 150;
    // Index 0 all, 1 debit, 2 credit, 3 statements, 4 other; y up, as high as `height`.
    static QRectF rectAtIndex(int index, double height);
    static qint64 tagForX(double x);
    qint64 tagForLocation(const QPointF& location) const override;
    // Tags 0 to 3 give their tab; any other (100 included) the zero rectangle.
    QRectF rectForTag(qint64 tag) const;
    static int indexForSelectedTag(qint64 tag);
    // A folder picture of 105 by 30 points with its label.
    static QImage folderWithLabel(const QString& label, bool selected);

    // The tab under a drag in progress, -1 when none.
    qint64 enteredTag() const { return enteredTag_; }

    QSize sizeHint() const override { return QSize(760, 40); }

signals:
    // Rows dropped on a folder: the records' ids and the folder's type.
    void fileEDocumentsIntoType(const QStringList& ids, int type);

protected:
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The tag a drop at this point would file into, or -1 when it files nothing.
    qint64 dropTagAt(const QPointF& viewPoint) const;

    QImage folders_[5];
    QImage foldersSelected_[5];
    qint64 enteredTag_ = -1;
};
