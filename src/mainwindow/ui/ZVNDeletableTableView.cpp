/*
 * Catches unmodified Delete and Backspace before QTableView sees them and passes the selected rows
 * to the stored handler; other keys keep the table's usual behaviour.
 */
#include "mainwindow/ui/ZVNDeletableTableView.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <algorithm>

ZVNDeletableTableView::ZVNDeletableTableView(QWidget* parent) : QTableView(parent) {}

QList<int> ZVNDeletableTableView::selectedRows() const
{
    QList<int> rows;
    if (!selectionModel())
        return rows;
    // The selection model lists rows selected across their whole width and promises no order,
    // hence the sort below.
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

int ZVNDeletableTableView::selectedRowIndex() const
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return -1;
    return rows.size() > 1 ? -2 : rows.first();
}

bool ZVNDeletableTableView::isDeleteKey(const QKeyEvent* event)
{
    // The keypad flag is dropped so that Delete on the numeric pad counts; Shift or Ctrl still
    // rules the key out.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier)
        return false;
    return event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace;
}

void ZVNDeletableTableView::keyPressEvent(QKeyEvent* event)
{
    if (!isDeleteKey(event)) {
        QTableView::keyPressEvent(event);
        return;
    }
    // The rows are a copy, so the handler may change the selection while it works through them.
    const QList<int> rows = selectedRows();
    if (!rows.isEmpty() && deleteHandler_)
        deleteHandler_(rows);
    event->accept();
}
