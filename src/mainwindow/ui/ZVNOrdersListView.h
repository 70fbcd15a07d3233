// The orders list as the export sheet shows it: the table of orders (one row per own account with its
// contract, total, pain.001 file, advice type, express and batch-booking choices) and the button that
// previews the selected order. A thin view over ZVNOrdersDatasourceController: it reports the selection and
// the button, and follows the controller's selection and preview state.
//
// Made and owned by the sheet that embeds it; the controller must outlive it. Main thread only.
#pragma once

#include <QWidget>

class QPushButton;
class QTableView;
class ZVNOrdersDatasourceController;

class ZVNOrdersListView : public QWidget
{
    Q_OBJECT

public:
    explicit ZVNOrdersListView(ZVNOrdersDatasourceController& controller, QWidget* parent = nullptr);

    QTableView* ordersTableView() const { return ordersTableView_; }
    QPushButton* displayOrderButton() const { return displayOrderButton_; }
    ZVNOrdersDatasourceController& controller() const { return controller_; }

private:
    void selectRow(int row);
    void selectionChangedInTable();

    ZVNOrdersDatasourceController& controller_;
    QTableView* ordersTableView_ = nullptr;
    QPushButton* displayOrderButton_ = nullptr;
    bool followingController_ = false;
};
