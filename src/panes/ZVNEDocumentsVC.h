// The E-Documents tab's list controller: the e-documents of the bank, account, year, quarter and type the
// window shows, in the columns "seen", "date", "title" and "file", sorted as the user chose; the marks
// (seen, unseen, all seen), the filing into another type, the deletion, the import counts and their
// message, the export's copies and the validation of the tab's commands. The view (mainwindow/ui) shows the
// list and asks; everything here runs without widgets.
//
// Rows stand for records by their bank document id: a row number is only good until the list changes, so
// whatever leaves the list (a drag onto a folder tab, a deletion) carries ids. The store itself is reached
// through ZVNEDocumentsStoreAccess, which the window installs. Main thread only.
#pragma once

#include <QAbstractTableModel>
#include <QDate>
#include <QList>
#include <QPair>
#include <QStringList>
#include <memory>

class QMimeData;
class QUrl;

// One e-document as the tab shows it.
struct ZVNEDocumentsListItem
{
    QString uniqueIDFromBank;
    QString bank;
    QString account;
    QString title;
    QString file;
    QDate date;
    int type = 0;
    bool seen = false;
    QString pdfPath; // filled only where a PDF is asked for (itemsWithPathsAtRows); null when none
};

// What the tab asks of the e-documents store.
class ZVNEDocumentsStoreAccess
{
public:
    virtual ~ZVNEDocumentsStoreAccess();
    // The records of an account ("all": every active own account of the binder), a year and a quarter
    // ("all" for any) and a type (100 for any; 0 lists messages and tax documents too).
    virtual QList<ZVNEDocumentsListItem> eDocumentsForAccount(const QString& account, const QString& year,
                                                              const QString& quarter, int type) const = 0;
    // The record's seen mark; false for an id the store does not hold.
    virtual bool setSeen(const QString& uniqueIDFromBank, bool seen) = 0;
    // Files the record under another type (and re-indexes it); false for an unknown id.
    virtual bool fileIntoType(const QString& uniqueIDFromBank, int type) = 0;
    // Where the record's PDF lies; null when it has no place (bank, account or file missing).
    virtual QString pdfPathForEDocument(const QString& uniqueIDFromBank) const = 0;
    // The years of the stored records, oldest first.
    virtual QStringList allYearsInEDocuments() const = 0;
    // The unseen records of the binder's own accounts.
    virtual int unseenEDocumentsCount() const = 0;
    virtual void flagAllAsSeen() = 0;
    // Imports one PDF by the tab's rules; on success the account folder (IBAN) it went to.
    struct ImportAnswer
    {
        bool imported = false;
        QString account;
    };
    virtual ImportAnswer importEDocumentAtPath(const QString& path) = 0;
    // Whether the binder has an own account that takes imported e-documents.
    virtual bool acceptsImports() const = 0;
    // Deletes the records and their PDFs; false with the reason when anything was refused.
    virtual bool deleteEDocuments(const QStringList& uniqueIDsFromBank, QString* error) = 0;
};

class ZVNEDocumentsVC : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { SeenColumn, DateColumn, TitleColumn, FileColumn, ColumnCount };
    // The drag payload of listed rows: the records' ids as a JSON array of texts.
    static QString indexesPasteboardType() { return QStringLiteral("ZVNEDocumentsIndexesPasteboardType"); }
    static QStringList idsFromMimeData(const QMimeData* data);
    static QString columnIdentifier(int column);
    static constexpr int rowHeight = 26;

    explicit ZVNEDocumentsVC(QObject* parent = nullptr);
    ~ZVNEDocumentsVC() override;

    // Not owned; null lists nothing.
    void setStore(ZVNEDocumentsStoreAccess* store) { store_ = store; }
    ZVNEDocumentsStoreAccess* store() const { return store_; }

    // --- The list ---------------------------------------------------------------------------------------
    void displayEDocumentsForAccountYearQuarterType(const QString& account, const QString& year,
                                                    const QString& quarter, int type);
    // Lists again what was last asked for (after filing, marking all, a deletion, an import).
    void displayAgain();
    void clearDatasource();
    const QList<ZVNEDocumentsListItem>& eDocumentsDatasource() const { return items_; }
    QList<ZVNEDocumentsListItem> itemsAtRows(const QList<int>& rows) const;
    QStringList idsAtRows(const QList<int>& rows) const;
    // The same with the PDF paths asked of the store (a path is looked up only when needed).
    QList<ZVNEDocumentsListItem> itemsWithPathsAtRows(const QList<int>& rows) const;
    int rowOfId(const QString& uniqueIDFromBank) const;
    // "eDocumentSingle" for one record (for none too where the language says so), else "eDocumentSeveral", with the count.
    QString summaryText() const;

    // Sorting: keys "seen", "date", "title", "file" with their direction, the first deciding first.
    using SortDescriptor = QPair<QString, bool>; // key, ascending
    QList<SortDescriptor> sortDescriptors() const { return sortDescriptors_; }
    void setSortDescriptors(const QList<SortDescriptor>& descriptors);
    // A click on a column's header: that column's order first (its prototype direction, or reversed when
    // it already came first), the former order after it.
    void sortByColumnClicked(int column);
    static bool prototypeAscending(const QString& key);

    // --- Selection and marks -----------------------------------------------------------------------------
    // The rows chosen now: one unseen row alone is marked seen. Returns the PDFs to show.
    QStringList selectionDidChange(const QList<int>& rows);
    void flagAsSeen(const QList<int>& rows);
    void flagAsUnseen(const QList<int>& rows);
    void flagAllAsSeen();
    int unseenEDocumentsCount() const { return unseenEDocumentsCount_; }
    void refreshUnseenEDocumentsCount();

    // --- Filing -------------------------------------------------------------------------------------------
    // Files the records of these ids (those still listed or not) into the type; then lists again.
    int fileEDocumentsWithIdsIntoType(const QStringList& ids, int type);
    int fileEDocumentsAtRowsIntoType(const QList<int>& rows, int type);

    // --- Commands -------------------------------------------------------------------------------------------
    // Whether the tab's command is enabled: `isCurrentTab` says the e-documents tab is the window's current.
    static bool validateMenuItem(const QString& action, int selectedRows, bool isCurrentTab);

    // --- Import -------------------------------------------------------------------------------------------
    struct ImportOutcome
    {
        int files = 0;
        int imported = 0;
        QString accountToShow; // null when nothing was imported
    };
    // Imports each file; the account to show is the first imported one's, or `selectedAccount` when a
    // file went to it.
    ImportOutcome dealImportedEDocuments(const QStringList& paths, const QString& selectedAccount);
    // The result alert's message for n files of which k were imported.
    static QString importResultMessage(int files, int imported);
    // From an open panel: visible existing items; a folder gives every "pdf" below it (case ignored).
    static QStringList pathsForImport(const QStringList& chosen);
    // A drop on the list is taken when every item is a local file named "*.pdf" (exactly).
    static bool acceptsDroppedUrls(const QList<QUrl>& urls);
    static QStringList pdfPathsOfDroppedUrls(const QList<QUrl>& urls);

    // --- Export -------------------------------------------------------------------------------------------
    // Copies each PDF into the folder under its own name, never over a file already there. Returns the
    // names of the records that were not copied (no PDF, a name taken, a failed copy).
    static QStringList exportEDocumentsToFolder(const QList<ZVNEDocumentsListItem>& items, const QString& folder);

    // --- Deletion -----------------------------------------------------------------------------------------
    bool deleteEDocumentsAtRows(const QList<int>& rows, QString* error);

    // QAbstractTableModel
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction | Qt::MoveAction; }

signals:
    // The unseen count changed (the badge of the tab follows it).
    void unseenEDocumentsCountChanged(int count);
    // The list was filled anew: the view drops its selection.
    void listReplaced();

private:
    void sortItems();
    void setUnseenCount(int count);

    ZVNEDocumentsStoreAccess* store_ = nullptr;
    QList<ZVNEDocumentsListItem> items_;
    QList<SortDescriptor> sortDescriptors_;
    int unseenEDocumentsCount_ = 0;
    bool hasShown_ = false;
    QString account_;
    QString year_;
    QString quarter_;
    int type_ = 100;
};
