// A table that hands the delete keys to its owner: Delete or Backspace with rows selected calls the delete
// handler with the selected rows; with or without rows the key goes no further (no beep, no editing).
#pragma once

#include <QTableView>
#include <functional>

class ZVNDeletableTableView : public QTableView
{
    Q_OBJECT

public:
    explicit ZVNDeletableTableView(QWidget* parent = nullptr);

    using DeleteHandler = std::function<void(const QList<int>& rows)>;
    void setDeleteSelectedRowsHandler(DeleteHandler handler) { deleteHandler_ = std::move(handler); }
    // The selected rows, ascending.
    QList<int> selectedRows() const;
    // -1 when no row is selected, -2 when several are, else the row.
    int selectedRowIndex() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    static bool isDeleteKey(const QKeyEvent* event);

private:
    DeleteHandler deleteHandler_;
};
