// The payments table: reports clicks (clickedRow, the row under the click or -1 below the last row),
// can follow the mouse to report the row under it (off unless switched on), opens the code-line sheet on
// Ctrl+L or Alt+L, clears its selection on Escape, and writes and reads the column-layout dictionary used
// for printing tables. A click or key that would move or clear the selection first asks whether it may
// (the slip form under the list refuses while its field is refused or a sheet is up).
#pragma once

#include "mainwindow/ui/ZVNDeletableTableView.h"

#include <QVariantMap>
#include <functional>

class ZVNTableView : public ZVNDeletableTableView
{
    Q_OBJECT

public:
    explicit ZVNTableView(QWidget* parent = nullptr);

    int rowNum() const { return rowNum_; }
    void setRowNum(int row) { rowNum_ = row; }
    int colNum() const { return colNum_; }
    void setColNum(int column) { colNum_ = column; }
    bool trackMouseMoved() const { return trackMouseMoved_; }
    void setTrackMouseMoved(bool track);

    // The column-layout dictionary of the table as it is now ("identifiers", "headerTitles", "alignments",
    // "dataCells", "columnWidth", "tvHeaderHeight", "rowHeight"); identifiers are the header's
    // IdentifierRole.
    QVariantMap columnsRepresentation() const;
    // The widths for laying a column layout out across this table's width.
    QList<double> columnWidthsWithRepresentation(const QVariantMap& representation) const;

    // Asked before a click or a key of the user moves or clears the selection; false keeps the selection
    // (and the click does nothing else). Selections the program makes are not asked. None: always yes.
    void setSelectionMayChange(std::function<bool()> mayChange)
    {
        selectionMayChange_ = std::move(mayChange);
    }

signals:
    // The row under a mouse press, -1 below the last row.
    void clickedRow(int row);
    // The row under the mouse when tracking is on (-1 when it leaves).
    void displayIsoStatusForRow(int row);
    // Ctrl+L or Alt+L: the user wants to type or scan a code line.
    void codeLineRequested();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Home and End go to the first and last row, as in every list of the desktop.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;

private:
    bool userMayChangeSelection() const { return !selectionMayChange_ || selectionMayChange_(); }

    std::function<bool()> selectionMayChange_;
    int rowNum_ = -1;
    int colNum_ = -1;
    bool trackMouseMoved_ = false;
};
