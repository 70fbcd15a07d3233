// The logic of the beneficiaries pane beside the current payments: an outline of the binder's groups
// (each expandable to its members) followed by the beneficiaries in no group, a flat search, and the
// pane's edits (new group, rename, filing, deletion, drops in, new current payments from beneficiaries,
// the group of own accounts). Every edit of beneficiaries and groups is one step of the current
// document's undo stack, undone and redone whole. The pane widget (BenDrawerView) shows these rows and
// forwards the user's actions.
//
// Rows are the outline's visible rows: a group row, then its members while it is expanded, and after the
// groups the unfiled beneficiaries; during a search, the matching names alone. The expansion is kept per
// binder for the life of the pane. Main thread only.
#pragma once

#include "rules/ZVNIBANConverter.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>

class MyAccount;
class Payment;
class QMimeData;
class ZVNData;
class ZVNDocument;
using PaymentList = QList<std::shared_ptr<Payment>>;

class BenDrawerController : public QObject
{
    Q_OBJECT

public:
    // The current binder's document, or null.
    using DocumentProvider = std::function<ZVNDocument*()>;
    explicit BenDrawerController(DocumentProvider document, QObject* parent = nullptr);
    ~BenDrawerController() override;

    struct Row
    {
        int level = 0;
        QString groupName; // the group of a group row or of a member; null for an unfiled beneficiary
        QString name;      // the beneficiary's name; null for a group row
        bool isGroup() const { return name.isNull(); }
        bool operator==(const Row&) const = default;
    };

    // The binder the pane shows, or null.
    ZVNDocument* document() const { return document_ ? document_() : nullptr; }

    // --- Outline ---------------------------------------------------------------------------------------
    // Rebuilds the items from the binder and keeps the expansion of its groups.
    void reload();
    void clearDatasource();
    const QList<Row>& rows() const { return rows_; }
    int rowCount() const { return int(rows_.size()); }
    Row rowAt(int row) const { return rows_.value(row); }
    // Group names in outline order, and the members of one.
    QStringList groupNames() const { return groupOrder_; }
    QStringList membersOfGroup(const QString& groupName) const { return members_.value(groupName); }
    QStringList unfiledNames() const { return unfiled_; }
    bool isExpanded(const QString& groupName) const { return expanded_.contains(groupName); }
    void setExpanded(const QString& groupName, bool expanded);
    QStringList expandedGroups() const;
    int indexOfGroupNamed(const QString& name) const;
    // The group of a row: the first group row at or above it; null at the top level.
    QString groupForRow(int row) const;

    // --- Search ----------------------------------------------------------------------------------------
    // The names containing the query (any letter case) as a flat list; an empty query lists none.
    void search(const QString& text);
    // Back to the groups, with their expansion.
    void resetSearch();
    bool isSearching() const { return searching_; }

    // --- Selection -------------------------------------------------------------------------------------
    // What the beneficiaries manager opens on: "groups" (selected groups and the groups of the selected
    // members), "beneficiaries" (the selected names).
    QVariantMap beneficiariesAndGroupsSelectionInfo(const QList<int>& rows) const;

    // --- Edits (each one undo step) --------------------------------------------------------------------
    // A new group of a unique default name; its name, or null when it could not be added.
    QString newBenGroup();
    // A new group holding the rows' beneficiaries (members of selected groups included).
    QString newBenGroupFromRows(const QList<int>& rows);
    // Renames the row's group or beneficiary. False, nothing changed, with the reason for a taken name,
    // the unfiled group's name or an empty one; the same name changes nothing and is no fault.
    bool renameRow(int row, const QString& newName, QString* reason = nullptr);
    // Files the rows' beneficiaries into the group (they stay in the groups they are in).
    bool moveRowsToGroup(const QList<int>& rows, const QString& groupName);
    // Deletes the selected groups (their members stay), the selected unfiled beneficiaries (from the
    // binder) and the selected members (from their group only).
    bool deleteRows(const QList<int>& rows);
    // Deletes a beneficiary or a group by name (the archives lists ask for it with the notifications
    // "ZVNBeneficiaryShouldBeDeletedNotification" and "ZVNBenGroupShouldBeDeletedNotification", the name
    // under "name" in the user info).
    bool deleteBeneficiaryNamed(const QString& name);
    bool deleteGroupNamed(const QString& name);
    // The group of the own accounts ("345"): every CHF or EUR account as a beneficiary in a new group of a
    // unique name. Null when no account gives one (nothing is made).
    QString newGroupWithMyAccounts(const QList<std::shared_ptr<MyAccount>>& accounts);
    // The unique name of that group.
    QString uniqueGroupNameForMyAccounts() const;

    // --- Own accounts from beneficiaries -------------------------------------------------------------------
    struct MyAccountsFromBeneficiaries
    {
        QStringList added;          // the own accounts made, by name
        QStringList withoutIBAN;    // of those, the ones whose IBAN the converter did not give
        QStringList nameTaken;      // beneficiaries whose name an own account of the binder already bears
        QStringList notAnAccount;   // beneficiaries of a kind that gives no own account, or not converted
        bool binderChanged = false; // another binder was shown before the answers came: nothing added
        // What the user is told, one line per list that is not empty.
        QString report() const;
    };
    using MyAccountsCompletion = std::function<void(const MyAccountsFromBeneficiaries&)>;
    // Own accounts made from the rows' beneficiaries (members of selected groups included) and added to the
    // binder, which is then saved: own accounts are not undoable. Older domestic kinds go through the IBAN
    // converter, an outside service asked without blocking, so the completion comes later on the main
    // thread, once every answer is in. A name an own account already bears is never taken over (that
    // account and its payments stay as they are). False, and no completion, when the rows hold no
    // beneficiary.
    bool createMyAccountsFromRows(const QList<int>& rows, MyAccountsCompletion completion,
                                  const ZVNIBANConverterService& service = {});

    // --- New current payments ---------------------------------------------------------------------------
    // One new current payment per beneficiary of the rows (members of selected groups included), all of
    // them one undo step. Answers how many; `deprecated` says whether any was of a kind no longer paid.
    int copyRowsToPayments(const QList<int>& rows, bool* deprecated = nullptr);
    int copyGroupToPayments(const QString& groupName);

    // --- Drag and drop ---------------------------------------------------------------------------------
    enum class DropSource { CurrentPayments, ThisOutline, Other };
    // The drag of the rows: the beneficiaries' records ("ZVNPaymentPBType", which the payments lists take
    // as new payments) and the outline rows ("ZVNDraggedBeneficiariesIndexesPBType"). Null when nothing
    // can be dragged.
    QMimeData* mimeDataForRows(const QList<int>& rows);
    // A drop between rows under the parent row (-1: the top level). Payments become beneficiaries filed
    // into the parent's group; this outline's rows dropped at the top level leave their group. False,
    // nothing changed, with the reason, for a refused drop (files, unreadable data, a payment without a
    // beneficiary name, another source).
    bool acceptDrop(const QMimeData& data, int parentRow, DropSource source, QString* reason = nullptr);
    // Payment lists (".csv" files) dropped on the pane come in as beneficiaries through this importer, which
    // the window installs (it tells each file's result); false with the reason for a refused file.
    using ListsImporter = std::function<bool(const QStringList& paths, QString* reason)>;
    void setListsImporter(ListsImporter importer) { listsImporter_ = std::move(importer); }

    // The type of the outline rows of a drag.
    static QString draggedIndexesType() { return QStringLiteral("ZVNDraggedBeneficiariesIndexesPBType"); }

signals:
    // The rows changed (reload, search, expansion).
    void rowsChanged();

private:
    struct Snapshot;
    class EditCommand;
    ZVNData* zvnData() const;
    Snapshot snapshot() const;
    void restore(const Snapshot& state);
    bool performEdit(const QString& label, const std::function<bool()>& edit);
    void rebuildRows();
    PaymentList recordsOfRows(const QList<int>& rows, bool* anyGroup = nullptr);
    QString binderKey() const;
    void announce();

    DocumentProvider document_;
    QStringList groupOrder_;
    QHash<QString, QStringList> members_;
    QStringList unfiled_;
    QSet<QString> expanded_;
    QHash<QString, QSet<QString>> expandedByBinder_;
    QString shownBinder_;
    QList<Row> rows_;
    bool searching_ = false;
    QStringList found_;
    QString query_;
    ListsImporter listsImporter_;
};
