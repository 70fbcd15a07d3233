#include "panes/ui/BenDrawerOutlineModel.h"

#include "binder/DraggedPayments.h"
#include "foundation/Localization.h"

#include <QMimeData>
#include <algorithm>

namespace {

// Children of a group carry the group's position plus one; top-level items carry 0.
constexpr quintptr outlineTopLevel = 0;

QIcon outlineIcon(const char* theme, const char* resource)
{
    return QIcon::fromTheme(QString::fromLatin1(theme), QIcon(QString::fromLatin1(resource)));
}

} // namespace

BenDrawerOutlineModel::BenDrawerOutlineModel(BenDrawerController& pane, QObject* parent)
    : QAbstractItemModel(parent), pane_(pane),
      folderIcon_(outlineIcon("folder", ":/icons/panes/GenericFolderIcon.svg")),
      beneficiaryIcon_(outlineIcon("user-identity", ":/icons/panes/ListIconBen.svg"))
{
    shownStructure_ = structureKey();
    connect(&pane_, &BenDrawerController::rowsChanged, this, &BenDrawerOutlineModel::followPane);
}

QString BenDrawerOutlineModel::structureKey() const
{
    QStringList parts;
    parts << (pane_.isSearching() ? QStringLiteral("?") : QStringLiteral("-"));
    if (pane_.isSearching()) {
        for (const auto& row : pane_.rows())
            parts << row.name;
        return parts.join(QChar(0x1f));
    }
    for (const QString& group : pane_.groupNames())
        parts << QStringLiteral("[%1]").arg(group) << pane_.membersOfGroup(group);
    parts << pane_.unfiledNames();
    return parts.join(QChar(0x1f));
}

void BenDrawerOutlineModel::followPane()
{
    // Expanding a group changes the pane's rows, not the tree: only a new structure resets the model.
    const QString structure = structureKey();
    if (structure == shownStructure_)
        return;
    beginResetModel();
    shownStructure_ = structure;
    endResetModel();
}

QStringList BenDrawerOutlineModel::topLevel() const
{
    if (pane_.isSearching()) {
        QStringList names;
        for (const auto& row : pane_.rows())
            names << row.name;
        return names;
    }
    return pane_.groupNames() + pane_.unfiledNames();
}

QModelIndex BenDrawerOutlineModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row < topLevel().size() ? createIndex(row, 0, outlineTopLevel) : QModelIndex();
    if (!isGroupIndex(parent) || parent.internalId() != outlineTopLevel)
        return {};
    const QString group = pane_.groupNames().value(parent.row());
    return row < pane_.membersOfGroup(group).size() ? createIndex(row, 0, quintptr(parent.row() + 1))
                                                    : QModelIndex();
}

QModelIndex BenDrawerOutlineModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == outlineTopLevel)
        return {};
    return createIndex(int(child.internalId() - 1), 0, outlineTopLevel);
}

int BenDrawerOutlineModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(topLevel().size());
    if (parent.internalId() != outlineTopLevel || !isGroupIndex(parent))
        return 0;
    return int(pane_.membersOfGroup(pane_.groupNames().value(parent.row())).size());
}

int BenDrawerOutlineModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool BenDrawerOutlineModel::isGroupIndex(const QModelIndex& index) const
{
    return index.isValid() && index.internalId() == outlineTopLevel && !pane_.isSearching() &&
           index.row() < pane_.groupNames().size();
}

QString BenDrawerOutlineModel::groupNameOfIndex(const QModelIndex& index) const
{
    if (isGroupIndex(index))
        return pane_.groupNames().value(index.row());
    if (index.isValid() && index.internalId() != outlineTopLevel)
        return pane_.groupNames().value(int(index.internalId() - 1));
    return QString();
}

int BenDrawerOutlineModel::outlineRowForIndex(const QModelIndex& index) const
{
    if (!index.isValid())
        return -1;
    BenDrawerController::Row wanted;
    if (pane_.isSearching()) {
        return index.row();
    } else if (isGroupIndex(index)) {
        wanted = {0, groupNameOfIndex(index), QString()};
    } else if (index.internalId() != outlineTopLevel) {
        const QString group = groupNameOfIndex(index);
        wanted = {1, group, pane_.membersOfGroup(group).value(index.row())};
    } else {
        wanted = {0, QString(), pane_.unfiledNames().value(index.row() - int(pane_.groupNames().size()))};
    }
    return int(pane_.rows().indexOf(wanted));
}

QModelIndex BenDrawerOutlineModel::indexForOutlineRow(int row) const
{
    if (row < 0 || row >= pane_.rowCount())
        return {};
    if (pane_.isSearching())
        return index(row, 0);
    const auto item = pane_.rowAt(row);
    const int groupPosition = int(pane_.groupNames().indexOf(item.groupName));
    if (item.isGroup())
        return index(groupPosition, 0);
    if (item.level == 1)
        return index(int(pane_.membersOfGroup(item.groupName).indexOf(item.name)), 0,
                     index(groupPosition, 0));
    return index(int(pane_.groupNames().size() + pane_.unfiledNames().indexOf(item.name)), 0);
}

QVariant BenDrawerOutlineModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const bool group = isGroupIndex(index);
    QString text;
    if (group)
        text = groupNameOfIndex(index);
    else if (pane_.isSearching())
        text = pane_.rows().value(index.row()).name;
    else if (index.internalId() != outlineTopLevel)
        text = pane_.membersOfGroup(groupNameOfIndex(index)).value(index.row());
    else
        text = pane_.unfiledNames().value(index.row() - int(pane_.groupNames().size()));
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::ToolTipRole:
        return text;
    case Qt::DecorationRole:
        return group ? folderIcon_ : beneficiaryIcon_;
    default:
        return {};
    }
}

bool BenDrawerOutlineModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole)
        return false;
    QString reason;
    const bool renamed = pane_.renameRow(outlineRowForIndex(index), value.toString().trimmed(), &reason);
    if (!renamed && !reason.isEmpty())
        emit renameRefused(reason);
    return renamed;
}

Qt::ItemFlags BenDrawerOutlineModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled |
           Qt::ItemIsDropEnabled;
}

QStringList BenDrawerOutlineModel::mimeTypes() const
{
    return {DraggedPayments::clipboardType(), BenDrawerController::draggedIndexesType(),
            QStringLiteral("text/uri-list")};
}

QMimeData* BenDrawerOutlineModel::mimeData(const QModelIndexList& indexes) const
{
    QList<int> rows;
    for (const QModelIndex& index : indexes) {
        const int row = outlineRowForIndex(index);
        if (row >= 0 && !rows.contains(row))
            rows << row;
    }
    std::sort(rows.begin(), rows.end());
    return pane_.mimeDataForRows(rows);
}

bool BenDrawerOutlineModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int row, int,
                                            const QModelIndex& parent) const
{
    // Between rows only: a drop onto a row says nothing about where it should go.
    if (!data || (row < 0 && parent.isValid()))
        return false;
    return data->hasFormat(DraggedPayments::clipboardType()) || data->hasUrls();
}

bool BenDrawerOutlineModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                         const QModelIndex& parent)
{
    lastDropRefusal_.clear();
    if (!canDropMimeData(data, action, row, column, parent)) {
        lastDropRefusal_ = localizedMiscString(QStringLiteral("beneficiariesDropRefused"));
        return false;
    }
    QString reason;
    const bool accepted =
        pane_.acceptDrop(*data, parent.isValid() ? outlineRowForIndex(parent) : -1, dropSource_, &reason);
    if (!accepted)
        lastDropRefusal_ = reason;
    // The pane changed the binder itself: the view must not remove dragged rows.
    return false;
}
