/*
 * Filters the user's mouse and keyboard input before the base table sees it. A press or a key that
 * would change the selection first asks the callback through userMayChangeSelection(), and a
 * refused one stops here or is turned into no update. Hover state is kept only while tracking is
 * on. The column layout is exported from the header and model as they stand, and the widths for a
 * given layout are worked out by PaymentColumns.
 */
#include "mainwindow/ui/ZVNTableView.h"

#include "mainwindow/PaymentColumns.h"
#include "mainwindow/PaymentsTableModel.h"

#include <QEnterEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>

ZVNTableView::ZVNTableView(QWidget* parent) : ZVNDeletableTableView(parent) {}

// The viewport receives the mouse events, so tracking is set there; without it, moves arrive only
// while a button is held.
void ZVNTableView::setTrackMouseMoved(bool track)
{
    trackMouseMoved_ = track;
    viewport()->setMouseTracking(track);
}

void ZVNTableView::mousePressEvent(QMouseEvent* event)
{
    // A refused press is accepted and goes no further: no clickedRow, no new current cell, no
    // drag.
    if (!userMayChangeSelection()) {
        event->accept();
        return;
    }
    // The signal goes out before the base class handles the press, so a slot that reads the
    // selection still finds the old one.
    const int row = rowAt(event->position().toPoint().y());
    emit clickedRow(row);
    ZVNDeletableTableView::mousePressEvent(event);
}

void ZVNTableView::mouseMoveEvent(QMouseEvent* event)
{
    if (trackMouseMoved_) {
        const QPoint point = event->position().toPoint();
        const int row = rowAt(point.y());
        const int column = columnAt(point.x());
        if (row != rowNum_ || column != colNum_) {
            rowNum_ = row;
            colNum_ = column;
        }
    }
    ZVNDeletableTableView::mouseMoveEvent(event);
}

void ZVNTableView::enterEvent(QEnterEvent* event)
{
    // rowAt() counts from the top of the viewport, which lies below the header, so the global
    // position is mapped to the viewport and not to the table.
    if (trackMouseMoved_)
        emit displayIsoStatusForRow(rowAt(viewport()->mapFromGlobal(event->globalPosition().toPoint()).y()));
    ZVNDeletableTableView::enterEvent(event);
}

void ZVNTableView::leaveEvent(QEvent* event)
{
    if (trackMouseMoved_)
        emit displayIsoStatusForRow(-1);
    rowNum_ = -1;
    ZVNDeletableTableView::leaveEvent(event);
}

void ZVNTableView::keyPressEvent(QKeyEvent* event)
{
    // The keypad flag is removed, then the modifiers are compared as a whole: Ctrl+L and Alt+L
    // match, Ctrl+Shift+L does not.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_L && (modifiers == Qt::ControlModifier || modifiers == Qt::AltModifier)) {
        emit codeLineRequested();
        event->accept();
        return;
    }
    // Escape counts only with something selected. Otherwise it goes on to the base class, so that
    // it can still serve, for instance, to close a dialog around the table.
    const bool clears = event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier && selectionModel() &&
                        selectionModel()->hasSelection();
    if ((clears || event->matches(QKeySequence::SelectAll)) && !userMayChangeSelection()) {
        event->accept();
        return;
    }
    if (clears) {
        clearSelection();
        event->accept();
        return;
    }
    ZVNDeletableTableView::keyPressEvent(event);
}

// Applies to tables that select whole rows and have at least one. The column is kept, or is 0 when
// there is no current cell (its column is -1): in 20 rows, End goes to row 19 and Home to row 0.
QModelIndex ZVNTableView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    if (selectionBehavior() == SelectRows && model() && model()->rowCount() > 0 &&
        (action == MoveHome || action == MoveEnd)) {
        const int column = std::max(0, currentIndex().column());
        return model()->index(action == MoveHome ? 0 : model()->rowCount() - 1, column);
    }
    return ZVNDeletableTableView::moveCursor(action, modifiers);
}

// Keys move the selection through here (clicks are refused whole in mousePressEvent).
QItemSelectionModel::SelectionFlags ZVNTableView::selectionCommand(const QModelIndex& index,
                                                                   const QEvent* event) const
{
    // Only key presses are asked about. Calls without an event come from the program and pass
    // through.
    if (event && event->type() == QEvent::KeyPress && !userMayChangeSelection())
        return QItemSelectionModel::NoUpdate;
    return ZVNDeletableTableView::selectionCommand(index, event);
}

// Walks the columns in the order seen on screen, so a column dragged from third to first place is
// written first, and hidden columns are skipped.
QVariantMap ZVNTableView::columnsRepresentation() const
{
    QVariantList identifiers;
    QVariantList headerTitles;
    QVariantList alignments;
    QVariantList dataCells;
    QVariantList widths;
    const QHeaderView* header = horizontalHeader();
    const QAbstractItemModel* source = model();
    const int count = source ? source->columnCount() : 0;
    for (int visual = 0; visual < count; ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical))
            continue;
        const QString identifier =
            source->headerData(logical, Qt::Horizontal, PaymentsTableModel::IdentifierRole).toString();
        if (!identifier.isEmpty())
            identifiers.append(identifier);
        headerTitles.append(source->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString());
        const int alignment = source->headerData(logical, Qt::Horizontal, Qt::TextAlignmentRole).toInt();
        // The platform's codes: 0 left, 1 right, 2 centre.
        alignments.append((alignment & Qt::AlignRight) ? 1 : ((alignment & Qt::AlignHCenter) ? 2 : 0));
        dataCells.append(QStringLiteral("NSTextFieldCell"));
        widths.append(double(header->sectionSize(logical)));
    }
    // A header hidden in a visible table counts as height 0. While the table itself is not on
    // screen its header is never visible either, so the real height is taken then.
    return {{QStringLiteral("identifiers"), identifiers},
            {QStringLiteral("headerTitles"), headerTitles},
            {QStringLiteral("alignments"), alignments},
            {QStringLiteral("dataCells"), dataCells},
            {QStringLiteral("columnWidth"), widths},
            {QStringLiteral("tvHeaderHeight"),
             header->isVisible() || !isVisible() ? double(header->height()) : 0.0},
            {QStringLiteral("rowHeight"), double(verticalHeader()->defaultSectionSize())}};
}

QList<double> ZVNTableView::columnWidthsWithRepresentation(const QVariantMap& representation) const
{
    return PaymentColumns::columnWidthsWithRepresentation(representation, double(viewport()->width()),
                                                          double(showGrid() ? 1 : 0));
}
