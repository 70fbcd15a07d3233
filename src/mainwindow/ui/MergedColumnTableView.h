// A table whose cells may cover several columns: the span provider answers, per row and column, 1 for a
// normal cell, n >= 2 for a cell that covers this column and the n - 1 to its right, 0 for a cell covered by
// one further left. Without a provider it is a plain table. With row lines only, the grid is one line under
// each row.
#pragma once

#include <QTableView>
#include <functional>

class MergedColumnTableView : public QTableView
{
    Q_OBJECT

public:
    explicit MergedColumnTableView(QWidget* parent = nullptr);

    using SpanProvider = std::function<int(int row, int column)>;
    void setSpanProvider(SpanProvider provider);
    void setWantsRowLinesDrawn(bool wants);
    bool wantsRowLinesDrawn() const { return wantsRowLinesDrawn_; }
    // Asks the provider again for every cell (after the model changed).
    void applySpans();
    void setModel(QAbstractItemModel* model) override;

private:
    SpanProvider spanProvider_;
    bool wantsRowLinesDrawn_ = false;
};
