/*
 * Turns the provider's answers into QTableView spans. They are dropped and computed afresh when
 * the provider or model is set and when the model resets, changes its layout, or gains or loses
 * rows. Changed data alone does not ask again, so a provider that depends on cell values needs a
 * call of applySpans.
 */
#include "mainwindow/ui/MergedColumnTableView.h"

#include <QAbstractItemModel>
#include <algorithm>

MergedColumnTableView::MergedColumnTableView(QWidget* parent) : QTableView(parent) {}

void MergedColumnTableView::setSpanProvider(SpanProvider provider)
{
    spanProvider_ = std::move(provider);
    applySpans();
}

void MergedColumnTableView::setWantsRowLinesDrawn(bool wants)
{
    // The style sheet draws only the bottom border of the items, so the full grid has to go off
    // with it.
    wantsRowLinesDrawn_ = wants;
    setShowGrid(!wants);
    setStyleSheet(wants ? QStringLiteral("QTableView::item { border-bottom: 1px solid palette(mid); }")
                        : QString());
}

void MergedColumnTableView::setModel(QAbstractItemModel* newModel)
{
    if (model())
        disconnect(model(), nullptr, this, nullptr);
    QTableView::setModel(newModel);
    if (newModel) {
        connect(newModel, &QAbstractItemModel::modelReset, this, &MergedColumnTableView::applySpans);
        connect(newModel, &QAbstractItemModel::layoutChanged, this, &MergedColumnTableView::applySpans);
        connect(newModel, &QAbstractItemModel::rowsInserted, this, &MergedColumnTableView::applySpans);
        connect(newModel, &QAbstractItemModel::rowsRemoved, this, &MergedColumnTableView::applySpans);
    }
    applySpans();
}

void MergedColumnTableView::applySpans()
{
    clearSpans();
    if (!spanProvider_ || !model())
        return;
    const int rows = model()->rowCount(rootIndex());
    const int columns = model()->columnCount(rootIndex());
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns;) {
            // Columns under a span are skipped, not asked: with 4 columns, an answer of 5 at
            // column 1 is cut to 3 and the row is done.
            const int span = spanProvider_(row, column);
            // A span never reaches past the last column; covered cells (0) and odd answers count as one.
            const int covered = std::clamp(span, 1, columns - column);
            if (covered > 1)
                setSpan(row, column, 1, covered);
            column += covered;
        }
    }
}
