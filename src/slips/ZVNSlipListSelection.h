// The selection of one payments list as a slip form and the slip container see it: the selected row
// (ZVNTableView::selectedRowIndex: -1 nothing, -2 several, else the row) and the payments in the list's
// order. The payments list controllers answer it together with ZVNSlipDataSource; the forms read the
// payment of a row only to learn its kind, recurrence and matched beneficiaries; fields go through the
// data source.
#pragma once

#include <memory>

class Payment;

class ZVNSlipListSelection
{
public:
    static constexpr int noSelection = -1;
    static constexpr int severalSelected = -2;

    virtual ~ZVNSlipListSelection();

    virtual int selectedRowIndex() const = 0;
    virtual int numberOfPayments() const = 0;
    // The payment of a row; null outside the list.
    virtual std::shared_ptr<Payment> paymentAtRow(int row) const = 0;
    // How many rows are selected (the multi-selection slip's count).
    virtual int selectedRowsCount() const { return selectedRowIndex() >= 0 ? 1 : 0; }
};
