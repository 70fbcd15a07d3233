/*
 * Turns the selected cell indexes into the data of a drag: they are reduced to distinct rows in
 * ascending order, whatever the order of selection, and passed to the installed writer, whose
 * result is released to the caller.
 */
#include "mainwindow/ZVNPaymentsDragModel.h"

#include "mainwindow/ZVNPaymentsPasteboard.h"

#include <QMimeData>
#include <QSet>

QStringList ZVNPaymentsDragModel::mimeTypes() const
{
    return {ZVNPaymentsPasteboard::paymentsMimeType(), QStringLiteral("text/uri-list"),
            QStringLiteral("text/plain")};
}

QMimeData* ZVNPaymentsDragModel::mimeData(const QModelIndexList& indexes) const
{
    if (!writer_)
        return nullptr;
    QSet<int> seen;
    QList<int> rows;
    for (const QModelIndex& index : indexes)
        if (index.isValid() && !seen.contains(index.row())) {
            seen.insert(index.row());
            rows.append(index.row());
        }
    std::sort(rows.begin(), rows.end());
    return rows.isEmpty() ? nullptr : writer_(rows).release();
}
