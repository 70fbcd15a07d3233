#include "panes/ZVNEDocumentsVC.h"

#include "foundation/DataTreePaths.h"
#include "foundation/DateHelpers.h"
#include "foundation/Localization.h"
#include "foundation/ZVNErrorsReporting.h"
#include "foundation/ZVNFonts.h"

#include <QCollator>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>
#include <QSet>
#include <QUrl>
#include <algorithm>

ZVNEDocumentsStoreAccess::~ZVNEDocumentsStoreAccess() = default;

namespace {

const char* const eDocumentsColumnKeys[] = {"seen", "date", "title", "file"};

int eDocumentsCompareTexts(const QString& left, const QString& right)
{
    static const QCollator collator = [] {
        QCollator made;
        made.setCaseSensitivity(Qt::CaseInsensitive);
        return made;
    }();
    return collator.compare(left, right);
}

// Negative, zero or positive as `left` comes before, with or after `right` under one key, ascending.
int eDocumentsCompareForKey(const ZVNEDocumentsListItem& left, const ZVNEDocumentsListItem& right,
                            const QString& key)
{
    if (key == QLatin1String("seen"))
        return int(left.seen) - int(right.seen);
    if (key == QLatin1String("date"))
        return left.date < right.date ? -1 : (right.date < left.date ? 1 : 0);
    if (key == QLatin1String("title"))
        return eDocumentsCompareTexts(left.title, right.title);
    if (key == QLatin1String("file"))
        return eDocumentsCompareTexts(left.file, right.file);
    return 0;
}

} // namespace

ZVNEDocumentsVC::ZVNEDocumentsVC(QObject* parent)
    : QAbstractTableModel(parent),
      sortDescriptors_{{QStringLiteral("date"), false}, {QStringLiteral("title"), true}}
{}

ZVNEDocumentsVC::~ZVNEDocumentsVC() = default;

QString ZVNEDocumentsVC::columnIdentifier(int column)
{
    return column >= 0 && column < ColumnCount ? QString::fromLatin1(eDocumentsColumnKeys[column]) : QString();
}

QStringList ZVNEDocumentsVC::idsFromMimeData(const QMimeData* data)
{
    if (!data || !data->hasFormat(indexesPasteboardType()))
        return {};
    const QJsonDocument json = QJsonDocument::fromJson(data->data(indexesPasteboardType()));
    QStringList ids;
    for (const QJsonValue& value : json.array())
        if (value.isString() && !value.toString().isEmpty() && !ids.contains(value.toString()))
            ids << value.toString();
    return ids;
}

// --- The list ------------------------------------------------------------------------------------------

void ZVNEDocumentsVC::displayEDocumentsForAccountYearQuarterType(const QString& account, const QString& year,
                                                                 const QString& quarter, int type)
{
    hasShown_ = true;
    account_ = account;
    year_ = year;
    quarter_ = quarter;
    type_ = type;
    displayAgain();
}

void ZVNEDocumentsVC::displayAgain()
{
    beginResetModel();
    items_ = store_ && hasShown_ ? store_->eDocumentsForAccount(account_, year_, quarter_, type_)
                                 : QList<ZVNEDocumentsListItem>();
    sortItems();
    endResetModel();
    emit listReplaced();
}

void ZVNEDocumentsVC::clearDatasource()
{
    beginResetModel();
    items_.clear();
    hasShown_ = false;
    endResetModel();
    emit listReplaced();
}

QList<ZVNEDocumentsListItem> ZVNEDocumentsVC::itemsAtRows(const QList<int>& rows) const
{
    QList<ZVNEDocumentsListItem> picked;
    for (int row : rows)
        if (row >= 0 && row < items_.size())
            picked << items_.at(row);
    return picked;
}

QList<ZVNEDocumentsListItem> ZVNEDocumentsVC::itemsWithPathsAtRows(const QList<int>& rows) const
{
    QList<ZVNEDocumentsListItem> picked = itemsAtRows(rows);
    for (ZVNEDocumentsListItem& item : picked)
        item.pdfPath = store_ ? store_->pdfPathForEDocument(item.uniqueIDFromBank) : QString();
    return picked;
}

QStringList ZVNEDocumentsVC::idsAtRows(const QList<int>& rows) const
{
    QStringList ids;
    for (const ZVNEDocumentsListItem& item : itemsAtRows(rows))
        ids << item.uniqueIDFromBank;
    return ids;
}

int ZVNEDocumentsVC::rowOfId(const QString& uniqueIDFromBank) const
{
    for (int row = 0; row < items_.size(); ++row)
        if (items_.at(row).uniqueIDFromBank == uniqueIDFromBank)
            return row;
    return -1;
}

QString ZVNEDocumentsVC::summaryText() const
{
    const int count = int(items_.size());
    // "0 e-documents" in English and German, "0 e-document" in French: the language's own rule for none.
    const bool one = pluralCategory(interfaceLanguageCode(), count) == PluralCategory::One;
    return localizedMiscString(one ? QStringLiteral("eDocumentSingle") : QStringLiteral("eDocumentSeveral")).arg(count);
}

// --- Sorting -----------------------------------------------------------------------------------------------

bool ZVNEDocumentsVC::prototypeAscending(const QString& key)
{
    return key != QLatin1String("date");
}

void ZVNEDocumentsVC::setSortDescriptors(const QList<SortDescriptor>& descriptors)
{
    sortDescriptors_ = descriptors;
    // Sorting by the marks shows the unseen first: the count is asked again, as the list is.
    if (!descriptors.isEmpty() && descriptors.first().first == QLatin1String("seen"))
        refreshUnseenEDocumentsCount();
    beginResetModel();
    sortItems();
    endResetModel();
    emit listReplaced();
}

void ZVNEDocumentsVC::sortByColumnClicked(int column)
{
    const QString key = columnIdentifier(column);
    if (key.isNull())
        return;
    QList<SortDescriptor> descriptors = sortDescriptors_;
    bool ascending = prototypeAscending(key);
    if (!descriptors.isEmpty() && descriptors.first().first == key)
        ascending = !descriptors.first().second;
    descriptors.erase(std::remove_if(descriptors.begin(), descriptors.end(),
                                     [&key](const SortDescriptor& d) { return d.first == key; }),
                      descriptors.end());
    descriptors.prepend({key, ascending});
    setSortDescriptors(descriptors);
}

void ZVNEDocumentsVC::sortItems()
{
    const QList<SortDescriptor> descriptors = sortDescriptors_;
    std::stable_sort(items_.begin(), items_.end(),
                     [&descriptors](const ZVNEDocumentsListItem& left, const ZVNEDocumentsListItem& right) {
                         for (const SortDescriptor& descriptor : descriptors) {
                             const int order = eDocumentsCompareForKey(left, right, descriptor.first);
                             if (order != 0)
                                 return descriptor.second ? order < 0 : order > 0;
                         }
                         // The store answers in no particular order: the id keeps equal rows still.
                         return left.uniqueIDFromBank < right.uniqueIDFromBank;
                     });
}

// --- Selection and marks --------------------------------------------------------------------------------------

void ZVNEDocumentsVC::setUnseenCount(int count)
{
    count = std::max(0, count);
    if (count == unseenEDocumentsCount_)
        return;
    unseenEDocumentsCount_ = count;
    emit unseenEDocumentsCountChanged(count);
}

void ZVNEDocumentsVC::refreshUnseenEDocumentsCount()
{
    setUnseenCount(store_ ? store_->unseenEDocumentsCount() : 0);
}

QStringList ZVNEDocumentsVC::selectionDidChange(const QList<int>& rows)
{
    const QList<ZVNEDocumentsListItem> picked = itemsAtRows(rows);
    if (picked.size() == 1 && !picked.first().seen) {
        const int row = rowOfId(picked.first().uniqueIDFromBank);
        if (store_ && store_->setSeen(picked.first().uniqueIDFromBank, true)) {
            items_[row].seen = true;
            setUnseenCount(unseenEDocumentsCount_ - 1);
            emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
        }
    }
    QStringList paths;
    for (const ZVNEDocumentsListItem& item : itemsWithPathsAtRows(rows))
        if (!item.pdfPath.isEmpty())
            paths << item.pdfPath;
    refreshUnseenEDocumentsCount();
    return paths;
}

void ZVNEDocumentsVC::flagAsSeen(const QList<int>& rows)
{
    int count = unseenEDocumentsCount_;
    for (int row : rows) {
        if (row < 0 || row >= items_.size() || items_.at(row).seen || !store_)
            continue;
        if (store_->setSeen(items_.at(row).uniqueIDFromBank, true)) {
            items_[row].seen = true;
            --count;
            emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
        }
    }
    setUnseenCount(count);
}

void ZVNEDocumentsVC::flagAsUnseen(const QList<int>& rows)
{
    int count = unseenEDocumentsCount_;
    for (int row : rows) {
        if (row < 0 || row >= items_.size() || !items_.at(row).seen || !store_)
            continue;
        if (store_->setSeen(items_.at(row).uniqueIDFromBank, false)) {
            items_[row].seen = false;
            ++count;
            emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
        }
    }
    setUnseenCount(count);
}

void ZVNEDocumentsVC::flagAllAsSeen()
{
    if (!store_)
        return;
    store_->flagAllAsSeen();
    setUnseenCount(0);
    // Rows of accounts outside the binder keep their mark: the list shows what the store holds.
    if (hasShown_)
        displayAgain();
}

// --- Filing -----------------------------------------------------------------------------------------------------

int ZVNEDocumentsVC::fileEDocumentsWithIdsIntoType(const QStringList& ids, int type)
{
    if (ids.isEmpty() || !store_)
        return 0;
    int filed = 0;
    for (const QString& id : ids)
        if (!id.isEmpty() && store_->fileIntoType(id, type))
            ++filed;
    displayAgain();
    return filed;
}

int ZVNEDocumentsVC::fileEDocumentsAtRowsIntoType(const QList<int>& rows, int type)
{
    return fileEDocumentsWithIdsIntoType(idsAtRows(rows), type);
}

// --- Commands ----------------------------------------------------------------------------------------------------

bool ZVNEDocumentsVC::validateMenuItem(const QString& action, int selectedRows, bool isCurrentTab)
{
    static const QSet<QString> alwaysEnabled{QStringLiteral("importEDocuments:"),
                                              QStringLiteral("newGroupWithAllMyAccountsAsBeneficiaries:"),
                                              QStringLiteral("flagAllAsSeen:")};
    static const QSet<QString> neverEnabled{QStringLiteral("cut:"), QStringLiteral("copy:"),
                                             QStringLiteral("paste:"), QStringLiteral("duplicate:"),
                                             QStringLiteral("deletePayments:")};
    if (alwaysEnabled.contains(action))
        return true;
    if (neverEnabled.contains(action))
        return false;
    if (action == QLatin1String("deleteEDocument:") && !isCurrentTab)
        return false;
    return selectedRows > 0;
}

// --- Import -------------------------------------------------------------------------------------------------------

ZVNEDocumentsVC::ImportOutcome ZVNEDocumentsVC::dealImportedEDocuments(const QStringList& paths,
                                                                       const QString& selectedAccount)
{
    ImportOutcome outcome;
    outcome.files = int(paths.size());
    bool selectedImported = false;
    for (const QString& path : paths) {
        const ZVNEDocumentsStoreAccess::ImportAnswer answer =
            store_ ? store_->importEDocumentAtPath(path) : ZVNEDocumentsStoreAccess::ImportAnswer();
        if (!answer.imported)
            continue;
        ++outcome.imported;
        if (outcome.accountToShow.isNull())
            outcome.accountToShow = answer.account;
        if (!selectedAccount.isEmpty() && answer.account == selectedAccount)
            selectedImported = true;
    }
    if (selectedImported)
        outcome.accountToShow = selectedAccount;
    return outcome;
}

QString ZVNEDocumentsVC::importResultMessage(int files, int imported)
{
    const int failed = files - imported;
    const QString importedOne = localizedMiscString(QStringLiteral("eDocumentImportedOne"));
    const QString notImportedOne = localizedMiscString(QStringLiteral("eDocumentNotImportedOne"));
    const QString separator = QStringLiteral(", ");
    auto importedSeveral = [&] { return localizedMiscString(QStringLiteral("eDocumentImportedSeveral")).arg(imported); };
    auto notImportedSeveral = [&] {
        return localizedMiscString(QStringLiteral("eDocumentNotImportedSeveral")).arg(failed);
    };
    if (files <= 0)
        return localizedMiscString(QStringLiteral("eDocumentImportedNone"));
    if (files == 1)
        return imported == 1 ? importedOne : notImportedOne;
    if (imported == 0)
        return notImportedSeveral();
    if (imported == 1)
        return importedOne + separator + (failed == 1 ? notImportedOne : notImportedSeveral());
    if (failed == 0)
        return importedSeveral();
    return importedSeveral() + separator + (failed == 1 ? notImportedOne : notImportedSeveral());
}

QStringList ZVNEDocumentsVC::pathsForImport(const QStringList& chosen)
{
    QStringList paths;
    for (const QString& item : chosen) {
        const QFileInfo info(item);
        if (!isVisibleFileName(info.fileName()) || !info.exists())
            continue;
        if (!info.isDir()) {
            // A pipe or device under a chosen name would hold the import reading it for ever.
            if (info.isFile())
                paths << info.absoluteFilePath();
            continue;
        }
        // Links inside are not followed: a folder linking to its parent would never end.
        QDirIterator below(info.absoluteFilePath(), QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden,
                           QDirIterator::Subdirectories);
        QStringList found;
        while (below.hasNext()) {
            const QString path = below.next();
            if (QFileInfo(path).suffix().toLower() == QLatin1String("pdf"))
                found << path;
        }
        found.sort();
        paths << found;
    }
    return paths;
}

bool ZVNEDocumentsVC::acceptsDroppedUrls(const QList<QUrl>& urls)
{
    if (urls.isEmpty())
        return false;
    return std::all_of(urls.begin(), urls.end(), [](const QUrl& url) {
        return url.isLocalFile() && QFileInfo(url.toLocalFile()).suffix() == QLatin1String("pdf");
    });
}

QStringList ZVNEDocumentsVC::pdfPathsOfDroppedUrls(const QList<QUrl>& urls)
{
    QStringList paths;
    for (const QUrl& url : urls) {
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).suffix() == QLatin1String("pdf"))
            paths << url.toLocalFile();
        else
            ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
                QStringLiteral("Not a PDF file: %1").arg(url.toString()),
                "-[ZVNEDocumentsVC tableView:acceptDrop:row:dropOperation:]");
    }
    return paths;
}

// --- Export -------------------------------------------------------------------------------------------------------

QStringList ZVNEDocumentsVC::exportEDocumentsToFolder(const QList<ZVNEDocumentsListItem>& items,
                                                      const QString& folder)
{
    QStringList notExported;
    for (const ZVNEDocumentsListItem& item : items) {
        const QString shown = item.file.isEmpty() ? item.title : item.file;
        if (item.pdfPath.isEmpty()) {
            ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
                QStringLiteral("Could not export an e-document"), "-[ZVNEDocumentsVC exportEDocuments:]");
            notExported << shown;
            continue;
        }
        // Only the file's own name is used: the copy lands in the chosen folder and nowhere else.
        const QString name = QFileInfo(item.pdfPath).fileName();
        const QString target = QDir(folder).filePath(name);
        QFile source(item.pdfPath);
        QString reason;
        if (name.isEmpty() || !isVisibleFileName(name))
            reason = QStringLiteral("not a file name");
        else if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            reason = QStringLiteral("a file of that name is already there");
        else if (!source.copy(target))
            reason = source.errorString();
        if (reason.isEmpty())
            continue;
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            QStringLiteral("Could not export an e-document with error %1").arg(reason),
            "-[ZVNEDocumentsVC exportEDocuments:]");
        notExported << shown;
    }
    return notExported;
}

// --- Deletion -----------------------------------------------------------------------------------------------------

bool ZVNEDocumentsVC::deleteEDocumentsAtRows(const QList<int>& rows, QString* error)
{
    const QStringList ids = idsAtRows(rows);
    if (ids.isEmpty() || !store_)
        return false;
    const bool deleted = store_->deleteEDocuments(ids, error);
    displayAgain();
    refreshUnseenEDocumentsCount();
    return deleted;
}

// --- The model ------------------------------------------------------------------------------------------------------

int ZVNEDocumentsVC::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(items_.size());
}

int ZVNEDocumentsVC::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ZVNEDocumentsVC::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= items_.size())
        return {};
    const ZVNEDocumentsListItem& item = items_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case SeenColumn:
            return item.seen ? QString() : QStringLiteral("•");
        case DateColumn:
            return item.date.isValid() ? dottedDateString(QDateTime(item.date, QTime(12, 0))) : QString();
        case TitleColumn:
            return item.title;
        case FileColumn:
            return item.file;
        default:
            return {};
        }
    case Qt::FontRole:
        return item.seen ? ZVNFonts::zolVanListFontStandard() : ZVNFonts::zolVanListFontBold();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    case Qt::UserRole:
        return item.uniqueIDFromBank;
    default:
        return {};
    }
}

QVariant ZVNEDocumentsVC::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const keys[] = {"eDocumentColumnSeen", "eDocumentColumnDate", "eDocumentColumnTitle",
                                       "eDocumentColumnFile"};
    return section >= 0 && section < ColumnCount ? localizedMiscString(QString::fromLatin1(keys[section]))
                                                 : QVariant();
}

Qt::ItemFlags ZVNEDocumentsVC::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList ZVNEDocumentsVC::mimeTypes() const
{
    return {indexesPasteboardType(), QStringLiteral("text/uri-list")};
}

QMimeData* ZVNEDocumentsVC::mimeData(const QModelIndexList& indexes) const
{
    QStringList ids;
    QList<int> rows;
    for (const QModelIndex& index : indexes)
        if (index.isValid() && !rows.contains(index.row()))
            rows << index.row();
    std::sort(rows.begin(), rows.end());
    for (const ZVNEDocumentsListItem& item : itemsAtRows(rows))
        if (!item.uniqueIDFromBank.isEmpty())
            ids << item.uniqueIDFromBank;
    auto* data = new QMimeData;
    data->setData(indexesPasteboardType(), QJsonDocument(QJsonArray::fromStringList(ids)).toJson(QJsonDocument::Compact));
    return data;
}
