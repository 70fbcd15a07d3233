// A payments table model whose rows can be dragged out: the drag carries what the table's controller
// writes for the rows (the payments' archive, the dragged-payments file and a text). Made by the window
// for both payments tables; the controller installs the writer. Main thread.
#pragma once

#include "mainwindow/PaymentsTableModel.h"

#include <functional>
#include <memory>

class QMimeData;

class ZVNPaymentsDragModel : public PaymentsTableModel
{
    Q_OBJECT

public:
    using MimeWriter = std::function<std::unique_ptr<QMimeData>(const QList<int>& rows)>;
    using PaymentsTableModel::PaymentsTableModel;

    void setMimeWriter(MimeWriter writer) { writer_ = std::move(writer); }

    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

private:
    MimeWriter writer_;
};
