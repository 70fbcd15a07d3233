// The item model of the beneficiaries pane's outline: groups with their members as children, then the
// unfiled beneficiaries; during a search the matching names alone. It shows what the pane's logic
// (BenDrawerController) holds and hands renames, drags and drops to it. Owned by the pane view.
#pragma once

#include "panes/BenDrawerController.h"

#include <QAbstractItemModel>
#include <QIcon>

class BenDrawerOutlineModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    BenDrawerOutlineModel(BenDrawerController& pane, QObject* parent = nullptr);

    // The pane's row of an index and back; -1 and an invalid index when there is none.
    int outlineRowForIndex(const QModelIndex& index) const;
    QModelIndex indexForOutlineRow(int row) const;
    bool isGroupIndex(const QModelIndex& index) const;
    QString groupNameOfIndex(const QModelIndex& index) const;

    // Where the drop being delivered comes from (set by the view before each drop).
    void setDropSource(BenDrawerController::DropSource source) { dropSource_ = source; }
    // Why the last drop was refused.
    QString lastDropRefusal() const { return lastDropRefusal_; }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction | Qt::MoveAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

signals:
    // A rename was refused; the reason to show.
    void renameRefused(const QString& reason);

private:
    void followPane();
    QStringList topLevel() const;
    QString structureKey() const;

    BenDrawerController& pane_;
    QString shownStructure_;
    QIcon folderIcon_;
    QIcon beneficiaryIcon_;
    BenDrawerController::DropSource dropSource_ = BenDrawerController::DropSource::Other;
    QString lastDropRefusal_;
};
