/*
 * Keeps the outline of beneficiary groups and unfiled beneficiaries of the current binder, and
 * carries out the pane's edits, searches, drags and drops. reload() reads the binder into
 * groupOrder_, members_ and unfiled_, and rebuildRows() flattens these, or the search result, into
 * rows_, which the row arguments index. Edits first turn rows into records or groups and then go
 * through performEdit(), which compares the state before and after, pushes one undo step, reloads
 * and notifies the other views. Creating own accounts is the exception: it waits for asynchronous
 * answers and saves the binder instead of being undoable.
 */
#include "panes/BenDrawerController.h"

#include "binder/DraggedPayments.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "foundation/Localization.h"
#include "foundation/StringExtensions.h"
#include "foundation/ZVNErrorsReporting.h"
#include "model/BenGroup.h"
#include "model/MyAccount.h"
#include "model/Payment.h"
#include "platform/ArchiveObject.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/NotificationCenter.h"
#include "rules/AccountRules.h"

#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QUndoCommand>
#include <QUndoStack>
#include <QUrl>
#include <algorithm>

namespace {

// std::unique drops only neighbouring duplicates, so the sort has to come first: {3, 1, 3} becomes
// {1, 3}. A row given twice is thus handled once.
QList<int> drawerSortedUnique(QList<int> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// Names that differ only in case compare as equal, and the stable sort leaves them in the order
// they came in, so they do not swap places between reloads of the same data.
void drawerSortNames(QStringList& names)
{
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
}

// Callers that do not want an explanation pass null, so refusing code can call this without
// checking the pointer itself.
void drawerRefuse(QString* reason, const QString& key)
{
    if (reason)
        *reason = localizedMiscString(key);
}

// The only classes acceptDrop() lets the unarchiver create when it reads dragged row indexes: an
// array and the numbers in it. The set is built on first use and then shared.
const ArchiveClassSet& drawerIndexesClasses()
{
    static const ArchiveClassSet classes = [] {
        ArchiveClassSet set;
        set.addFoundation({QStringLiteral("NSArray"), QStringLiteral("NSNumber")});
        return set;
    }();
    return classes;
}

} // namespace

// The beneficiaries and groups of a binder as one state: which records are stored under which name, and
// which group holds which records. Undo and redo put a whole state back, so every edit of the pane, however
// many records it touches, is exactly one step.
struct BenDrawerController::Snapshot
{
    QMap<QString, std::shared_ptr<Payment>> beneficiaries;
    // The name each record had when the snapshot was taken, needed because a rename changes the
    // record in place. The raw pointers serve as identities; the shared pointers in beneficiaries
    // and in the groups' members keep those records alive as long as the snapshot.
    QHash<const Payment*, QString> names;
    struct Group
    {
        // The group object itself, not a copy. Its name and members are stored beside it, since
        // the object goes on changing after the snapshot.
        std::shared_ptr<BenGroup> group;
        QString name;
        QHash<QString, std::shared_ptr<Payment>> members;
    };
    QList<Group> groups;
    // Records and groups are compared by pointer, so only stored names, filing and membership
    // count as a difference. A change to another field of a payment goes unnoticed here, and
    // performEdit() would push no step for it.
    bool operator==(const Snapshot& other) const
    {
        if (beneficiaries != other.beneficiaries || names != other.names ||
            groups.size() != other.groups.size())
            return false;
        for (qsizetype i = 0; i < groups.size(); ++i) {
            if (groups[i].group != other.groups[i].group || groups[i].name != other.groups[i].name ||
                groups[i].members != other.groups[i].members)
                return false;
        }
        return true;
    }
};

// One undo step holding the whole state on both sides of an edit. The guarded pointers turn null
// when the pane or the document is destroyed, and the step then does nothing.
class BenDrawerController::EditCommand : public QUndoCommand
{
public:
    EditCommand(BenDrawerController* pane, ZVNDocument* document, Snapshot before, Snapshot after,
                const QString& label)
        : QUndoCommand(label), pane_(pane), document_(document), before_(std::move(before)),
          after_(std::move(after))
    {}
    void undo() override { apply(before_); }
    // QUndoStack::push() calls redo() at once. Without skipping that first call, the finished edit
    // would be put back over itself and the views would be notified twice.
    void redo() override
    {
        // The edit was made before the command was pushed.
        if (first_) {
            first_ = false;
            return;
        }
        apply(after_);
    }

private:
    void apply(const Snapshot& state)
    {
        // The binder may have been replaced meanwhile; its history went with it.
        if (pane_ && document_ && pane_->document_ && pane_->document_() == document_) {
            // The binder has to be restored first, since reload() reads the outline from it, and
            // the notifications come last so that listeners find both up to date.
            pane_->restore(state);
            pane_->reload();
            pane_->announce();
        }
    }
    QPointer<BenDrawerController> pane_;
    QPointer<ZVNDocument> document_;
    Snapshot before_;
    Snapshot after_;
    bool first_ = true;
};

BenDrawerController::BenDrawerController(DocumentProvider document, QObject* parent)
    : QObject(parent), document_(std::move(document))
{
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(QStringLiteral("ZVNBeneficiaryShouldBeDeletedNotification"), nullptr, this,
                       [this](const Notification& note) {
                           deleteBeneficiaryNamed(note.userInfo.value(QStringLiteral("name")).toString());
                       });
    center.addObserver(QStringLiteral("ZVNBenGroupShouldBeDeletedNotification"), nullptr, this,
                       [this](const Notification& note) {
                           deleteGroupNamed(note.userInfo.value(QStringLiteral("name")).toString());
                       });
    // This request refreshes the outline and passes the news on, while the one below only reloads.
    // The names announce() posts differ from the ones observed here, so it does not call this
    // handler again directly.
    center.addObserver(QStringLiteral("ZVNBeneficiariesAndBenGroupsShouldBeRefreshedNotification"), nullptr,
                       this, [this](const Notification&) {
                           reload();
                           announce();
                       });
    center.addObserver(
        QStringLiteral("ZVNBeneficiariesAndBenGroupsShouldBeRefreshedNoNotificationSentNotification"),
        nullptr, this, [this](const Notification&) { reload(); });
}

BenDrawerController::~BenDrawerController() = default;

ZVNData* BenDrawerController::zvnData() const
{
    // The provider is asked on each call, because the window may show another binder by then or
    // none at all; callers have to expect null.
    ZVNDocument* document = document_ ? document_() : nullptr;
    return document ? &document->zvnData() : nullptr;
}

QString BenDrawerController::binderKey() const
{
    ZVNDocument* document = document_ ? document_() : nullptr;
    if (!document)
        return QString();
    // A binder without a file is told apart by its address written as a number. No binder at all
    // gives a null string, which reload() tests for.
    return document->fileURL().isEmpty() ? QString::number(quintptr(document)) : document->fileURL();
}

void BenDrawerController::announce()
{
    auto& center = NotificationCenter::defaultCenter();
    center.post(QStringLiteral("ZVNBeneficiariesShouldBeRefreshedNotification"));
    center.post(QStringLiteral("ZVNGroupsShouldBeRefreshedNotification"));
    // The graph notification carries the pane as its object; the two before it carry none.
    center.post(QStringLiteral("ZVNGraphDataShouldBeResetNotification"), this);
}

// --- Outline ----------------------------------------------------------------------------------------------

void BenDrawerController::reload()
{
    // The expansion state is switched to the current binder before anything is read, because the
    // clean-up further down drops expanded groups that this binder does not have.
    const QString key = binderKey();
    if (key != shownBinder_) {
        // Each binder keeps the groups it had open.
        if (!shownBinder_.isNull())
            expandedByBinder_.insert(shownBinder_, expanded_);
        // A binder shown for the first time has no entry, so it starts with its groups closed.
        expanded_ = expandedByBinder_.value(key);
        shownBinder_ = key;
    }
    groupOrder_.clear();
    members_.clear();
    unfiled_.clear();
    if (ZVNData* data = zvnData()) {
        // The binder delivers one mixed list: a plain string is an unfiled beneficiary, a map is a
        // group with its name and its members' names.
        for (const QVariant& item : data->allBenGroupsAndUnfiledBeneficiaries()) {
            if (item.typeId() == QMetaType::QString) {
                unfiled_.append(item.toString());
                continue;
            }
            const QVariantMap group = item.toMap();
            const QString name = group.value(QStringLiteral("groupName")).toString();
            QStringList names = group.value(QStringLiteral("benNames")).toStringList();
            drawerSortNames(names);
            groupOrder_.append(name);
            members_.insert(name, names);
        }
        // Groups and the members inside them are sorted here; the unfiled names keep the order in
        // which the binder lists them.
        drawerSortNames(groupOrder_);
    }
    // A group that is gone forgets its expansion.
    for (auto it = expanded_.begin(); it != expanded_.end();) {
        // erase() returns the next valid iterator, so the loop steps forward only when it keeps an
        // entry. Without a binder members_ is empty and the set is emptied, but the previous
        // binder's set was already stored above.
        if (members_.contains(*it))
            ++it;
        else
            it = expanded_.erase(it);
    }
    // A running search is repeated against the new names, otherwise found_ could still list a
    // deleted or renamed beneficiary. search() rebuilds the rows itself.
    if (searching_)
        search(query_);
    else
        rebuildRows();
}

void BenDrawerController::clearDatasource()
{
    // The expansion state and the search are left as they are, so the next reload() of the same
    // binder brings back the same view.
    groupOrder_.clear();
    members_.clear();
    unfiled_.clear();
    rows_.clear();
    emit rowsChanged();
}

void BenDrawerController::rebuildRows()
{
    // A group A that is open with x and y, a closed group B and an unfiled z give the rows A, x,
    // y, B, z, numbered 0 to 4. Row numbers therefore change meaning with each rebuild, including
    // when a group is opened or closed.
    rows_.clear();
    if (searching_) {
        // Hits have level 0 and no group, even when the beneficiary is filed. The row operations
        // thus treat them like unfiled names; deleteRows(), for one, deletes the record instead of
        // taking it out of a group.
        for (const QString& name : std::as_const(found_))
            rows_.append(Row{0, QString(), name});
    } else {
        for (const QString& group : std::as_const(groupOrder_)) {
            rows_.append(Row{0, group, QString()});
            if (expanded_.contains(group)) {
                // A beneficiary that belongs to two open groups gets a row under each, and the
                // group name in the row tells which membership is meant.
                for (const QString& name : members_.value(group))
                    rows_.append(Row{1, group, name});
            }
        }
        for (const QString& name : std::as_const(unfiled_))
            rows_.append(Row{0, QString(), name});
    }
    emit rowsChanged();
}

void BenDrawerController::setExpanded(const QString& groupName, bool expanded)
{
    // Unknown groups and repeated requests end here, so the view gets no needless rowsChanged().
    if (!members_.contains(groupName) || expanded == expanded_.contains(groupName))
        return;
    if (expanded)
        expanded_.insert(groupName);
    else
        expanded_.remove(groupName);
    // During a search no groups are shown; the new state is only remembered and appears once
    // resetSearch() rebuilds the outline.
    if (!searching_)
        rebuildRows();
}

QStringList BenDrawerController::expandedGroups() const
{
    // The set has no fixed order, so the names are sorted to give callers a repeatable list.
    QStringList names(expanded_.cbegin(), expanded_.cend());
    drawerSortNames(names);
    return names;
}

// Looks only at the rows now shown, so during a search it answers -1 even for a group the binder
// has.
int BenDrawerController::indexOfGroupNamed(const QString& name) const
{
    for (int row = 0; row < rows_.size(); ++row) {
        if (rows_.at(row).isGroup() && rows_.at(row).groupName == name)
            return row;
    }
    return -1;
}

QString BenDrawerController::groupForRow(int row) const
{
    if (row < 0 || row >= rows_.size())
        return QString();
    // A member row answers with the group it stands under. Unfiled rows and rows out of range both
    // give a null string, which acceptDrop() takes for the top level.
    return rows_.at(row).groupName;
}

// --- Search -----------------------------------------------------------------------------------------------

void BenDrawerController::search(const QString& text)
{
    searching_ = true;
    query_ = text;
    found_.clear();
    const QString query = text.toLower();
    if (ZVNData* data = zvnData()) {
        for (const QString& name : data->allBeneficiariesNames()) {
            const QString lower = name.toLower();
            // Every string contains the empty string, so an empty query is excluded explicitly: it
            // finds nothing rather than everything. The full outline comes back only through
            // resetSearch().
            if (!query.isEmpty() && lower.size() >= query.size() && lower.contains(query))
                found_.append(name);
        }
    }
    rebuildRows();
}

void BenDrawerController::resetSearch()
{
    searching_ = false;
    query_.clear();
    found_.clear();
    // The outline can be rebuilt without asking the binder, because reload() kept the groups and
    // unfiled names current while the search was on.
    rebuildRows();
}

// --- Selection --------------------------------------------------------------------------------------------

QVariantMap BenDrawerController::beneficiariesAndGroupsSelectionInfo(const QList<int>& rows) const
{
    // Sets are used because the same beneficiary can be selected under several groups and should
    // be named once.
    QSet<QString> groups;
    QSet<QString> names;
    ZVNData* data = zvnData();
    for (int row : rows) {
        if (row < 0 || row >= rows_.size())
            continue;
        const Row& item = rows_.at(row);
        if (item.isGroup()) {
            groups.insert(item.groupName);
            continue;
        }
        names.insert(item.name);
        // A member row stands for all the groups holding that beneficiary, not only the one it was
        // selected in. With x in A and B, selecting x under A reports both groups; a level 0 row
        // reports none.
        if (item.level == 1 && data) {
            for (const QString& group : data->groupNamesForBeneficiary(item.name))
                groups.insert(group);
        }
    }
    QStringList groupList(groups.cbegin(), groups.cend());
    QStringList nameList(names.cbegin(), names.cend());
    groupList.sort();
    nameList.sort();
    return {{QStringLiteral("groups"), groupList}, {QStringLiteral("beneficiaries"), nameList}};
}

// --- Undoable edits ---------------------------------------------------------------------------------------

BenDrawerController::Snapshot BenDrawerController::snapshot() const
{
    Snapshot state;
    ZVNData* data = zvnData();
    if (!data)
        return state;
    // Qt containers share their data until one side is changed, so keeping whole maps before and
    // after each edit costs little where the edit touched nothing.
    state.beneficiaries = data->allBeneficiaries();
    for (const auto& beneficiary : std::as_const(state.beneficiaries))
        state.names.insert(beneficiary.get(), beneficiary->beneficiary());
    for (const auto& group : data->allFiledBenGroupsArray()) {
        state.groups.append({group, group->groupName(), group->beneficiaries()});
        // Members are recorded through their groups as well, so a record that a group holds but
        // the beneficiaries map does not also gets its name back.
        for (const auto& member : group->beneficiaries())
            state.names.insert(member.get(), member->beneficiary());
    }
    return state;
}

void BenDrawerController::restore(const Snapshot& state)
{
    ZVNData* data = zvnData();
    if (!data)
        return;
    // The present records leave the optical reader's index before names and map are replaced.
    // Afterwards the map no longer tells which records the undone edit had brought in, and those
    // would stay indexed.
    for (const auto& beneficiary : std::as_const(data->allBeneficiaries()))
        data->removeBeneficiaryFromOpticalReaderIndex(beneficiary);
    for (auto it = state.names.cbegin(); it != state.names.cend(); ++it)
        const_cast<Payment*>(it.key())->setBeneficiaryNoIndex(it.value());
    data->allBeneficiaries() = state.beneficiaries;
    auto& groups = data->allBenGroups().byBenGroup;
    groups.clear();
    // The original group objects are filled again rather than replaced, so pointers to them held
    // by other undo steps still mean the same group.
    for (const auto& entry : state.groups) {
        entry.group->setGroupName(entry.name);
        entry.group->setBeneficiaries(entry.members);
        groups.insert(entry.name, entry.group);
    }
    // This waits until the groups have their names and members back, since an index made earlier
    // would describe a half-restored binder.
    data->reindexGroups();
    for (const auto& beneficiary : std::as_const(data->allBeneficiaries()))
        data->indexBeneficiaryForOpticalReader(beneficiary);
}

// The common path of the undoable edits. It reloads the outline, so rows_ is rebuilt and earlier
// row numbers may no longer fit: callers turn rows into records, groups or names before calling it
// and let the edit use only those.
bool BenDrawerController::performEdit(const QString& label, const std::function<bool()>& edit)
{
    ZVNDocument* document = document_ ? document_() : nullptr;
    if (!document)
        return false;
    Snapshot before = snapshot();
    const bool done = edit();
    Snapshot after = snapshot();
    // A step is pushed only when the edit reports success and the snapshots differ, so an edit
    // without effect leaves no empty entry in the undo menu. The answer can therefore be true
    // without a new step.
    if (done && !(before == after))
        document->undoStack().push(
            new EditCommand(this, document, std::move(before), std::move(after), label));
    // The outline is reloaded even after a failed edit, which may have changed something before it
    // gave up; other views are told only of a success.
    reload();
    if (done)
        announce();
    return done;
}

PaymentList BenDrawerController::recordsOfRows(const QList<int>& rows, bool* anyGroup)
{
    // Each record is returned once, however many rows lead to it. Selecting group A, which holds x
    // and y, together with the row of x gives x and y.
    PaymentList records;
    QSet<const Payment*> seen;
    ZVNData* data = zvnData();
    if (anyGroup)
        *anyGroup = false;
    if (!data)
        return records;
    // Missing records are passed over silently, so the result can be shorter than the selection,
    // or empty.
    const auto add = [&](const std::shared_ptr<Payment>& record) {
        if (record && !seen.contains(record.get())) {
            seen.insert(record.get());
            records.append(record);
        }
    };
    // Groups first, then the unfiled names, then the members: the order the pane has always used.
    for (int row : drawerSortedUnique(rows)) {
        const Row item = rowAt(row);
        if (row < rows_.size() && item.isGroup()) {
            if (anyGroup)
                *anyGroup = true;
            for (const auto& member : data->beneficiariesInGroup(item.groupName).value_or(PaymentList()))
                add(member);
        }
    }
    for (int row : drawerSortedUnique(rows)) {
        const Row item = rowAt(row);
        if (row < rows_.size() && !item.isGroup() && item.level == 0)
            add(data->beneficiaryWithName(item.name));
    }
    for (int row : drawerSortedUnique(rows)) {
        const Row item = rowAt(row);
        if (row >= rows_.size() || item.isGroup() || item.level != 1)
            continue;
        if (auto record = data->beneficiaryWithName(item.name)) {
            add(record);
        } else if (const auto group = data->groupNamed(item.groupName)) {
            // A name whose record is gone leaves its group.
            group->removeBeneficiaryNamed(item.name);
        }
    }
    return records;
}

QString BenDrawerController::newBenGroup()
{
    ZVNData* data = zvnData();
    if (!data)
        return QString();
    auto group = std::make_shared<BenGroup>();
    // The existing group names are passed along so that a second new group does not take the
    // default name again.
    group->setGroupName(incrementedStringForStringsInArray(
        localizedMiscString(QStringLiteral("defaultGroupName")), data->allBenGroupsNames()));
    const QString name = group->groupName();
    const bool added = performEdit(localizedMiscString(QStringLiteral("undoNewGroup")),
                                   [&] { return data->addBenGroup(group); });
    return added ? name : QString();
}

QString BenDrawerController::newBenGroupFromRows(const QList<int>& rows)
{
    ZVNData* data = zvnData();
    if (!data)
        return QString();
    // The records are fetched before the group is added, because performEdit() rebuilds the rows.
    // When the rows lead to no record, no group is made either.
    const PaymentList records = recordsOfRows(rows);
    if (records.isEmpty())
        return QString();
    auto group = std::make_shared<BenGroup>();
    group->setGroupName(incrementedStringForStringsInArray(
        localizedMiscString(QStringLiteral("defaultGroupName")), data->allBenGroupsNames()));
    const QString name = group->groupName();
    const bool added = performEdit(localizedMiscString(QStringLiteral("undoNewGroup")), [&] {
        // The group has to be in the binder first, since the records are moved into it by name.
        // Adding and filling happen within one edit and are undone together.
        if (!data->addBenGroup(group))
            return false;
        for (const auto& record : records)
            data->moveBeneficiaryIntoBenGroup(record, name);
        return true;
    });
    // setExpanded() ignores groups missing from members_, so it can only work once performEdit()
    // has reloaded the outline with the new group.
    if (added)
        setExpanded(name, true);
    return added ? name : QString();
}

bool BenDrawerController::renameRow(int row, const QString& newName, QString* reason)
{
    ZVNData* data = zvnData();
    if (!data || row < 0 || row >= rows_.size())
        return false;
    // The row is copied because rows_ is rebuilt during the edit, while the old name is still
    // needed.
    const Row item = rows_.at(row);
    if (newName.isEmpty()) {
        drawerRefuse(reason, QStringLiteral("beneficiariesEmptyName"));
        return false;
    }
    if (item.isGroup()) {
        const auto group = data->groupNamed(item.groupName);
        // Keeping the same name counts as success without an undo step. A group that no longer
        // exists gives false, and no reason is set.
        if (!group || newName == item.groupName)
            return group != nullptr;
        // Besides names already in use, the name reserved for the unfiled group is refused, with
        // the same message as a duplicate.
        if (data->doesGroupNameExist(newName) || ZVNData::isGroupNameUnfiledGroupName(newName)) {
            drawerRefuse(reason, QStringLiteral("beneficiariesDuplicateName"));
            return false;
        }
        // This has to be read before the edit: the reload inside it drops the old name from
        // expanded_, and the renamed group would otherwise come back closed.
        const bool wasExpanded = expanded_.contains(item.groupName);
        const bool renamed = performEdit(localizedMiscString(QStringLiteral("undoRename")),
                                         [&] { return data->renameBenGroupWithName(group, newName); });
        if (renamed && wasExpanded)
            setExpanded(newName, true);
        return renamed;
    }
    const auto record = data->beneficiaryWithName(item.name);
    if (!record || newName == item.name)
        return record != nullptr;
    // Beneficiaries are stored by name, so a second record with the same name is refused before
    // the edit begins.
    if (data->beneficiaryWithName(newName)) {
        drawerRefuse(reason, QStringLiteral("beneficiariesDuplicateName"));
        return false;
    }
    return performEdit(localizedMiscString(QStringLiteral("undoRename")), [&] {
        data->renameBeneficiaryNewName(record, newName);
        return true;
    });
}

bool BenDrawerController::moveRowsToGroup(const QList<int>& rows, const QString& groupName)
{
    ZVNData* data = zvnData();
    // The target is checked first, so an unknown group changes nothing and leaves no undo step.
    if (!data || !data->groupNamed(groupName))
        return false;
    const PaymentList records = recordsOfRows(rows);
    if (records.isEmpty())
        return false;
    return performEdit(localizedMiscString(QStringLiteral("undoFileIntoGroup")), [&] {
        for (const auto& record : records)
            data->moveBeneficiaryIntoBenGroup(record, groupName);
        return true;
    });
}

bool BenDrawerController::deleteRows(const QList<int>& rows)
{
    ZVNData* data = zvnData();
    if (!data)
        return false;
    // What Delete means depends on the kind of row: a group row removes the group, a level 0 row
    // deletes the beneficiary from the binder, and a member row only takes the name out of that
    // one group. The targets are collected before anything is removed, because the edit
    // invalidates the rows.
    QList<std::shared_ptr<BenGroup>> groups;
    PaymentList unfiled;
    QList<QPair<std::shared_ptr<BenGroup>, QString>> members;
    for (int row : drawerSortedUnique(rows)) {
        if (row < 0 || row >= rows_.size())
            continue;
        const Row item = rows_.at(row);
        if (item.isGroup()) {
            if (auto group = data->groupNamed(item.groupName))
                groups.append(group);
        } else if (item.level == 0) {
            if (auto record = data->beneficiaryWithName(item.name))
                unfiled.append(record);
        } else if (auto group = data->groupNamed(item.groupName)) {
            members.append({group, item.name});
        }
    }
    if (groups.isEmpty() && unfiled.isEmpty() && members.isEmpty())
        return false;
    return performEdit(localizedMiscString(QStringLiteral("undoDelete")), [&] {
        // The shared pointers collected above keep groups and records alive through the whole
        // edit, even once the binder has let go of them.
        for (const auto& group : std::as_const(groups))
            data->removeBenGroup(group);
        for (const auto& record : std::as_const(unfiled))
            data->deleteBeneficiary(record);
        for (const auto& [group, name] : std::as_const(members)) {
            // A group can list a name for which it finds no record; then only the name is removed
            // from it.
            if (const auto record = group->beneficiaryNamed(name))
                data->removeBeneficiaryFromGroup(record, group);
            else
                group->removeBeneficiaryNamed(name);
        }
        return true;
    });
}

bool BenDrawerController::deleteBeneficiaryNamed(const QString& name)
{
    ZVNData* data = zvnData();
    // Reached through the deletion notification, which brings a name instead of a row. An unknown
    // name, or no binder, ends without an undo step.
    const auto record = data ? data->beneficiaryWithName(name) : nullptr;
    if (!record)
        return false;
    return performEdit(localizedMiscString(QStringLiteral("undoDelete")), [&] {
        data->deleteBeneficiary(record);
        return true;
    });
}

bool BenDrawerController::deleteGroupNamed(const QString& name)
{
    ZVNData* data = zvnData();
    const auto group = data ? data->groupNamed(name) : nullptr;
    if (!group)
        return false;
    return performEdit(localizedMiscString(QStringLiteral("undoDelete")), [&] {
        data->removeBenGroup(group);
        return true;
    });
}

QString BenDrawerController::uniqueGroupNameForMyAccounts() const
{
    ZVNData* data = zvnData();
    const QString base = localizedMiscString(QStringLiteral("myAccountsGroupTitle"));
    if (!data || !data->doesGroupNameExist(base))
        return base;
    // The first free number is taken, starting at 2 because the plain title counts as the first:
    // with the title and "title - 2" in use, the result ends in " - 3".
    for (int number = 2;; ++number) {
        const QString candidate = QStringLiteral("%1 - %2").arg(base).arg(number);
        if (!data->doesGroupNameExist(candidate))
            return candidate;
    }
}

QString BenDrawerController::newGroupWithMyAccounts(const QList<std::shared_ptr<MyAccount>>& accounts)
{
    ZVNData* data = zvnData();
    if (!data)
        return QString();
    PaymentList records;
    for (const auto& account : accounts) {
        // Accounts that are null, have no payment or whose payment names no beneficiary are left
        // out, since the group lists its members by name.
        if (auto record = account ? account->payment() : nullptr; record && !record->beneficiary().isEmpty())
            records.append(record);
    }
    if (records.isEmpty())
        return QString();
    auto group = std::make_shared<BenGroup>();
    group->setGroupName(uniqueGroupNameForMyAccounts());
    const QString name = group->groupName();
    const bool added = performEdit(localizedMiscString(QStringLiteral("undoNewGroup")), [&] {
        if (!data->addBenGroup(group))
            return false;
        // These records come from the own accounts, so they are added to the beneficiaries and
        // filed in one go, unlike newBenGroupFromRows(), which moves records the binder already
        // has.
        for (const auto& record : std::as_const(records))
            data->addToBeneficiariesToBenGroup(record, name);
        return true;
    });
    return added ? name : QString();
}

// --- Own accounts from beneficiaries ----------------------------------------------------------------------

QString BenDrawerController::MyAccountsFromBeneficiaries::report() const
{
    // After a change of binder nothing was created and the lists are empty, so this one sentence
    // is the whole report.
    if (binderChanged)
        return localizedMiscString(QStringLiteral("myAccountsFromBeneficiariesBinderChanged"));
    QStringList lines;
    lines << (added.isEmpty() ? localizedMiscString(QStringLiteral("myAccountsFromBeneficiariesNone"))
                              : localizedMiscString(QStringLiteral("myAccountsFromBeneficiariesAdded"))
                                    .arg(added.join(QStringLiteral(", "))));
    // One line follows for each list that is not empty, in this order. Names without an IBAN also
    // appear among the added ones: with A and B added, A lacking a Swiss IBAN and C's name taken,
    // the report has three lines.
    const std::pair<const QStringList*, const char*> more[] = {
        {&withoutIBAN, "myAccountsFromBeneficiariesWithoutIBAN"},
        {&nameTaken, "myAccountsFromBeneficiariesNameTaken"},
        {&notAnAccount, "myAccountsFromBeneficiariesNotAnAccount"}};
    for (const auto& [names, key] : more) {
        if (!names->isEmpty())
            lines << localizedMiscString(QString::fromLatin1(key)).arg(names->join(QStringLiteral(", ")));
    }
    return lines.join(u'\n');
}

// True means only that the conversions were started; the outcome arrives through the completion.
// When false is returned, the completion is not called.
bool BenDrawerController::createMyAccountsFromRows(const QList<int>& rows, MyAccountsCompletion completion,
                                                   const ZVNIBANConverterService& service)
{
    ZVNDocument* document = document_ ? document_() : nullptr;
    if (!document)
        return false;
    const PaymentList records = recordsOfRows(rows);
    if (records.isEmpty())
        return false;
    // The answers come one by one and in any order; the accounts are added together, in the rows' order,
    // once the last is in.
    struct Pending
    {
        // The callbacks share this object, which therefore lives until the last of them is
        // released. Records and accounts correspond by position.
        PaymentList records;
        QList<std::shared_ptr<MyAccount>> accounts;
        int waiting = 0;
    };
    auto pending = std::make_shared<Pending>();
    pending->records = records;
    pending->accounts.resize(records.size());
    // The full count is set before the first request goes out. Counting up inside the loop would
    // let an answer that arrives at once bring the counter to zero and finish too early.
    pending->waiting = int(records.size());
    // Guarded pointers, because the pane or the document can be closed while answers are still on
    // their way.
    QPointer<BenDrawerController> self(this);
    QPointer<ZVNDocument> asked(document);
    const auto finish = [self, asked, pending, completion] {
        MyAccountsFromBeneficiaries result;
        ZVNDocument* shown = self && self->document_ ? self->document_() : nullptr;
        // Accounts are added only if the binder that was asked is still the one shown. Otherwise
        // the completion hears of the change and nothing is written.
        if (!self || !asked || shown != asked) {
            result.binderChanged = true;
            if (completion)
                completion(result);
            return;
        }
        ZVNData& data = asked->zvnData();
        // Names are gathered from both the stored list and the index, so a name found in only one
        // of them counts as taken too.
        QSet<QString> taken;
        for (const auto& account : std::as_const(data.allMyAccounts())) {
            if (account)
                taken.insert(account->myAccountName());
        }
        for (auto it = data.allIndexedMyAccounts().cbegin(); it != data.allIndexedMyAccounts().cend(); ++it)
            taken.insert(it.key());
        for (qsizetype i = 0; i < pending->records.size(); ++i) {
            const QString name = pending->records.at(i)->beneficiary();
            const std::shared_ptr<MyAccount>& account = pending->accounts.at(i);
            // A beneficiary without an account number gives no account to debit.
            if (!account || account->myAccountName().isEmpty() ||
                (account->myAccount().isEmpty() && account->myIBAN().isEmpty())) {
                result.notAnAccount << name;
                continue;
            }
            // Taking over a name would leave the binder's own account unreachable, with its payments.
            if (taken.contains(account->myAccountName())) {
                result.nameTaken << name;
                continue;
            }
            // The new name is reserved straight away, so a second selected beneficiary leading to
            // the same account name ends up in nameTaken.
            taken.insert(account->myAccountName());
            // In the stored list as well as in the index and the menu, else the next save would drop it.
            data.allMyAccounts().append(account);
            data.addAMyAccount(account);
            result.added << account->myAccountName();
            // The account has been added all the same; this list only tells the user which ones
            // still lack a Swiss IBAN.
            if (!isSwissIBAN(account->myIBAN()))
                result.withoutIBAN << account->myAccountName();
        }
        // Views are notified and the binder is saved once for the whole batch, and not at all if
        // no account was added.
        if (!result.added.isEmpty()) {
            NotificationCenter& center = NotificationCenter::defaultCenter();
            center.post(QStringLiteral("ZVNMyAccountsListHasChangedNotification"));
            center.post(QStringLiteral("ZVNButtonBarShouldBeUptadedNotification"));
            center.post(QStringLiteral("ZVNAccountsBalancesShouldBeUpdatedNotification"));
            center.post(QStringLiteral("ZVNMyAccountsAbstractsShouldBeUpdatedNotification"));
            // Own accounts are not undoable: the binder is written at once, as the own-accounts editor does.
            asked->saveWithWaitPanel();
        }
        if (completion)
            completion(result);
    };
    for (qsizetype i = 0; i < records.size(); ++i) {
        MyAccount::myAccountFromPayment(
            records.at(i),
            [pending, finish, i](std::shared_ptr<MyAccount> account) {
                // Each answer goes into the slot of its own record, which keeps the rows' order
                // whatever the order of arrival. A null account still counts as an answer and is
                // sorted out later.
                pending->accounts[i] = std::move(account);
                // The counter is a plain int, so the answers have to arrive on one thread, and
                // each request has to answer exactly once for the finish to run.
                if (--pending->waiting == 0)
                    finish();
            },
            service);
    }
    return true;
}

// --- New current payments ---------------------------------------------------------------------------------

int BenDrawerController::copyRowsToPayments(const QList<int>& rows, bool* deprecated)
{
    ZVNDocument* document = document_ ? document_() : nullptr;
    if (deprecated)
        *deprecated = false;
    if (!document)
        return 0;
    const PaymentList records = recordsOfRows(rows);
    if (records.isEmpty())
        return 0;
    // The macro gathers the commands pushed while copying into one undo step. Nothing between here
    // and endMacro() may return early, or the stack would be left with an open macro.
    document->undoStack().beginMacro(localizedMiscString(QStringLiteral("activateStringForMenu")));
    int added = 0;
    for (const auto& record : records) {
        if (document->copyAndAddAPayment(record))
            ++added;
        // Reported separately from the count: one deprecated record among those selected sets the
        // flag, even if its copy was not added.
        if (deprecated && record->isDeprecated())
            *deprecated = true;
    }
    document->undoStack().endMacro();
    reload();
    return added;
}

int BenDrawerController::copyGroupToPayments(const QString& groupName)
{
    const int row = indexOfGroupNamed(groupName);
    // With no row for the group, as during a search, nothing is copied and the answer is 0.
    return row < 0 ? 0 : copyRowsToPayments({row});
}

// --- Drag and drop ----------------------------------------------------------------------------------------

QMimeData* BenDrawerController::mimeDataForRows(const QList<int>& rows)
{
    ZVNData* data = zvnData();
    if (!data)
        return nullptr;
    PaymentList records;
    auto indexes = ArchiveArray::make({}, true);
    for (int row : rows) {
        if (row < 0 || row >= rows_.size())
            continue;
        const Row item = rows_.at(row);
        // Row numbers are kept beside the payments because a payment alone does not tell which
        // group it was dragged from, and the drop at the top level needs that.
        indexes->items.push_back(ArchiveValue(int64_t(row)));
        if (item.isGroup()) {
            // Dragging a group means dragging its members; the group itself is not part of the
            // payments.
            records.append(data->beneficiariesInGroup(item.groupName).value_or(PaymentList()));
        } else if (auto record = data->beneficiaryWithName(item.name)) {
            records.append(record);
        } else if (const auto group = data->groupNamed(item.groupName)) {
            group->removeBeneficiaryNamed(item.name);
        }
    }
    // Null tells the view that there is nothing to drag, for instance when only an empty group is
    // selected.
    if (records.isEmpty())
        return nullptr;
    QString error;
    const QByteArray payments = DraggedPayments::dataWithPayments(records, &error);
    const QByteArray rowsData = KeyedArchiver::archivedDataWithRootObject(ArchiveValue(indexes), &error);
    // Both parts must be encoded before the drag object is made, so a drag never starts with only
    // one of them.
    if (payments.isEmpty() || rowsData.isEmpty()) {
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            error, "-[BenDrawerController outlineView:writeItems:toPasteboard:]");
        return nullptr;
    }
    auto* mime = new QMimeData;
    // The payments serve drops into a group; the row indexes are read only when this outline's own
    // rows land at the top level. The caller takes ownership of the returned object.
    mime->setData(DraggedPayments::clipboardType(), payments);
    mime->setData(draggedIndexesType(), rowsData);
    return mime;
}

bool BenDrawerController::acceptDrop(const QMimeData& mime, int parentRow, DropSource source, QString* reason)
{
    ZVNData* data = zvnData();
    if (!data) {
        drawerRefuse(reason, QStringLiteral("beneficiariesDropRefused"));
        return false;
    }
    if (!mime.hasFormat(DraggedPayments::clipboardType())) {
        // Of files, only payment lists bring beneficiaries; any other file refuses the whole drop.
        QStringList lists;
        for (const QUrl& url : mime.urls()) {
            if (!url.isLocalFile() ||
                QFileInfo(url.toLocalFile()).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) !=
                    0) {
                // Clearing the list makes the drop fall through to the refusal below, so a CSV
                // file dragged together with an image is not imported either.
                lists.clear();
                break;
            }
            lists << url.toLocalFile();
        }
        if (!lists.isEmpty() && listsImporter_)
            return listsImporter_(lists, reason);
        // Dropped files get their own message; content that is neither payments nor files gets the
        // general one.
        drawerRefuse(reason, mime.hasUrls() ? QStringLiteral("beneficiariesFileDropRefused")
                                            : QStringLiteral("beneficiariesDropRefused"));
        return false;
    }
    QString why;
    const auto payments =
        DraggedPayments::paymentsFromData(mime.data(DraggedPayments::clipboardType()), &why);
    // Unreadable content is logged, and the decoder's explanation is also put into the message for
    // the user.
    if (!payments) {
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            why, "-[BenDrawerController outlineView:acceptDrop:item:childIndex:]");
        if (reason)
            *reason = localizedMiscString(QStringLiteral("beneficiariesDropUnreadable")).arg(why);
        return false;
    }
    // The whole set is checked before anything changes, because beneficiaries are stored by name.
    // One payment without a name refuses the drop, so no part of it is added.
    for (const auto& payment : *payments) {
        if (!payment || payment->beneficiary().isEmpty()) {
            drawerRefuse(reason, QStringLiteral("beneficiariesDropWithoutName"));
            return false;
        }
    }
    if (source == DropSource::Other) {
        drawerRefuse(reason, QStringLiteral("beneficiariesDropRefused"));
        return false;
    }
    // Dropping on a member counts as dropping on its group. An unfiled row or a negative parent
    // gives a null target, which means the top level.
    const QString target = parentRow >= 0 ? groupForRow(parentRow) : QString();
    if (!target.isNull() && data->groupNamed(target)) {
        return performEdit(localizedMiscString(QStringLiteral("undoFileIntoGroup")), [&] {
            for (const auto& payment : *payments)
                data->addToBeneficiariesToBenGroup(payment, target);
            return true;
        });
    }
    // Current payments dropped outside a group become unfiled beneficiaries. The outline's own
    // rows are already beneficiaries, so they take the path below.
    if (source == DropSource::CurrentPayments) {
        return performEdit(localizedMiscString(QStringLiteral("undoAddBeneficiaries")), [&] {
            for (const auto& payment : *payments)
                data->addToBeneficiaries(payment);
            return true;
        });
    }
    // This outline's rows dropped at the top level leave their group; the records stay.
    if (!mime.hasFormat(draggedIndexesType())) {
        drawerRefuse(reason, QStringLiteral("beneficiariesDropRefused"));
        return false;
    }
    QString error;
    const ArchiveValue root = KeyedUnarchiver::unarchivedObjectOfClasses(
        drawerIndexesClasses(), mime.data(draggedIndexesType()), &error);
    QList<QPair<std::shared_ptr<BenGroup>, QString>> leaving;
    // The numbers index rows_ as mimeDataForRows() saw it, and those outside the present range are
    // skipped.
    for (const ArchiveValue& value : root.elements()) {
        const int row = int(value.toInt64());
        if (row < 0 || row >= rows_.size())
            continue;
        const Row item = rows_.at(row);
        // Only member rows have a group to leave. If just groups or unfiled names were dragged,
        // the edit changes nothing, and performEdit() answers true without adding an undo step.
        if (item.level == 1 && !item.isGroup()) {
            if (auto group = data->groupNamed(item.groupName))
                leaving.append({group, item.name});
        }
    }
    return performEdit(localizedMiscString(QStringLiteral("undoUnfile")), [&] {
        for (const auto& [group, name] : std::as_const(leaving)) {
            if (const auto record = group->beneficiaryNamed(name))
                data->removeBeneficiaryFromGroup(record, group);
        }
        return true;
    });
}
