/*
 * Keeps, for each binder name, a chart of accounts, a list of accounting entries and an index of
 * those entries by attribute, and moves them to and from a keyed archive. Account look-ups take
 * the binder name from the attached document and go on to that binder's chart, so without a
 * document they come back empty. Entries come in through addAccountingEntriesForBinder, which
 * stores them and then extends the index; the sorted queries read either the plain list or one
 * attribute's list. A rename goes through formerNameOfBinder and refileBinder, which treat the
 * three maps as one unit.
 */
#include "paymentfiles/accounting/ZVNAccountingManager.h"

#include "binder/ZVNDocument.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"

#include <algorithm>

namespace {

// Used by position: the subscripts in encodeWithCoder and initWithCoder rely on this order.
// Changing a string cuts off what existing archives hold under the old one.
const char* const kManagerKeys[] = {"allAccountingAccountsByBinders", "chartsOfAccountsByBinders",
                                    "allAccountingEntriesByBinders", "allAccountingEntriesIndexedByBinders"};

ArchiveValue managerEntrySet(const ZVNAccountingEntries& entries)
{
    std::vector<ArchiveValue> items(entries.begin(), entries.end());
    return ArchiveValue(ArchiveSet::make(std::move(items), true));
}

// The entries of a stored set (or array), each once.
ZVNAccountingEntries managerEntriesOf(const ArchiveValue& value)
{
    // Repeats are found by comparing shared pointers, so two separate objects with equal contents
    // both stay. Elements that are not accounting entries are dropped without failing the read.
    ZVNAccountingEntries entries;
    for (const ArchiveValue& item : value.elements())
        if (auto entry = item.toObjectOfClass<ZVNAccountingEntry>())
            if (std::find(entries.begin(), entries.end(), entry) == entries.end())
                entries.push_back(std::move(entry));
    return entries;
}

// Identity of the object decides, not its contents: two entries made separately with the same
// values count as different. The search is linear, so filling a list through it costs quadratic
// time.
bool managerContains(const ZVNAccountingEntries& entries, const ZVNAccountingEntryPtr& entry)
{
    return std::find(entries.begin(), entries.end(), entry) != entries.end();
}

} // namespace

// --- Archive -----------------------------------------------------------------------------------------------

void ZVNAccountingManager::encodeWithCoder(KeyedArchiver& coder) const
{
    auto charts = ArchiveDictionary::make(true);
    for (auto it = chartsOfAccountsByBinders_.cbegin(); it != chartsOfAccountsByBinders_.cend(); ++it)
        charts->entries.emplace_back(ArchiveValue(it.key()), ArchiveValue(it.value()));
    auto entries = ArchiveDictionary::make(true);
    for (auto it = allAccountingEntriesByBinders_.cbegin(); it != allAccountingEntriesByBinders_.cend(); ++it)
        entries->entries.emplace_back(ArchiveValue(it.key()), managerEntrySet(it.value()));
    auto indexed = ArchiveDictionary::make(true);
    // Two levels are written: binder name, then attribute name, then the set of entries filed
    // under that attribute.
    for (auto it = allAccountingEntriesIndexedByBinders_.cbegin();
         it != allAccountingEntriesIndexedByBinders_.cend(); ++it) {
        auto byAttribute = ArchiveDictionary::make(true);
        for (auto set = it.value().cbegin(); set != it.value().cend(); ++set)
            byAttribute->entries.emplace_back(ArchiveValue(set.key()), managerEntrySet(set.value()));
        indexed->entries.emplace_back(ArchiveValue(it.key()), ArchiveValue(byAttribute));
    }
    // When the kept value is not a dictionary, an empty one is written in its place, so this key
    // holds a dictionary whatever the member contains.
    const ArchiveValue accounts = allAccountingAccountsByBinders_.toDictionary()
                                      ? allAccountingAccountsByBinders_
                                      : ArchiveValue(ArchiveDictionary::make(true));
    coder.encodeObjectForKey(accounts, kManagerKeys[0]);
    coder.encodeObjectForKey(ArchiveValue(charts), kManagerKeys[1]);
    coder.encodeObjectForKey(ArchiveValue(entries), kManagerKeys[2]);
    coder.encodeObjectForKey(ArchiveValue(indexed), kManagerKeys[3]);
}

bool ZVNAccountingManager::initWithCoder(KeyedUnarchiver& coder)
{
    // All four values are fetched before the single failure check, so a failed read returns with
    // every member still as it was.
    const ArchiveValue accounts = coder.decodeObjectForKey(kManagerKeys[0]);
    const ArchiveValue charts = coder.decodeObjectForKey(kManagerKeys[1]);
    const ArchiveValue entries = coder.decodeObjectForKey(kManagerKeys[2]);
    const ArchiveValue indexed = coder.decodeObjectForKey(kManagerKeys[3]);
    if (coder.hasFailed())
        return false;
    // From here on a value of the wrong kind is passed over rather than treated as an error: the
    // member it belongs to just keeps its present contents.
    if (accounts.toDictionary())
        allAccountingAccountsByBinders_ = accounts;
    if (const auto map = charts.toDictionary())
        for (const auto& [key, value] : map->entries)
            if (auto chart = value.toObjectOfClass<ZVNChartOfAccounts>(); chart && !key.toString().isNull())
                chartsOfAccountsByBinders_.insert(key.toString(), std::move(chart));
    // A stored set without usable entries still files an empty list, and that is enough for the
    // binder name to count in formerNameOfBinder.
    if (const auto map = entries.toDictionary())
        for (const auto& [key, value] : map->entries)
            if (!key.toString().isNull())
                allAccountingEntriesByBinders_.insert(key.toString(), managerEntriesOf(value));
    if (const auto map = indexed.toDictionary()) {
        for (const auto& [key, value] : map->entries) {
            const auto byAttribute = value.toDictionary();
            if (key.toString().isNull() || !byAttribute)
                continue;
            // The subscript creates the binder's index even when no attribute follows. The
            // reference stays good through the loop because only the inner map is changed.
            QMap<QString, ZVNAccountingEntries>& index =
                allAccountingEntriesIndexedByBinders_[key.toString()];
            for (const auto& [attribute, set] : byAttribute->entries)
                if (!attribute.toString().isNull())
                    index.insert(attribute.toString(), managerEntriesOf(set));
        }
    }
    return true;
}

const ArchiveClassSet& ZVNAccountingManager::secureCodingClasses()
{
    // Built once, on first use. accountingManagerWithArchivedData hands this list to the
    // unarchiver, so a class newly stored in a manager, chart, account or entry has to be added
    // here too, or archives containing it can no longer be read.
    static const ArchiveClassSet classes = [] {
        ArchiveClassSet set;
        set.add<ZVNAccountingManager>();
        set.add<ZVNChartOfAccounts>();
        set.add<ZVNAccountingAccount>();
        set.add<ZVNAccountingEntry>();
        set.addFoundation({QStringLiteral("NSString"), QStringLiteral("NSNumber"),
                           QStringLiteral("NSMutableSet"), QStringLiteral("NSNull"),
                           QStringLiteral("NSMutableDictionary"), QStringLiteral("NSDecimalNumber"),
                           QStringLiteral("NSDate")});
        return set;
    }();
    return classes;
}

const ArchiveLimits& ZVNAccountingManager::archiveLimits()
{
    // A chart of a few thousand accounts and years of entries stay far inside these; the nesting of a
    // manager is a handful of levels.
    static const ArchiveLimits limits{64 * 1024 * 1024, 4 * 1000 * 1000, 16};
    return limits;
}

QByteArray ZVNAccountingManager::archivedData(QString* error) const
{
    // An ArchiveValue needs a shared pointer, but a const method has only `this`. The empty
    // deleter makes a handle that owns nothing, so it must not be kept beyond this call. The const
    // cast merely fits the type; encodeWithCoder itself is const.
    auto self = std::shared_ptr<const ZVNAccountingManager>(this, [](const ZVNAccountingManager*) {});
    return KeyedArchiver::archivedDataWithRootObject(
        ArchiveValue(std::const_pointer_cast<ZVNAccountingManager>(self)), error);
}

std::shared_ptr<ZVNAccountingManager>
ZVNAccountingManager::accountingManagerWithArchivedData(const QByteArray& data, QString* error)
{
    // The manager returned has no document, as that is not archived. Until setDocument is called,
    // the methods for the current binder find nothing.
    return KeyedUnarchiver::unarchivedObjectOfClass<ZVNAccountingManager>(secureCodingClasses(), data, error,
                                                                          archiveLimits());
}

// --- Charts ------------------------------------------------------------------------------------------------

QString ZVNAccountingManager::currentBinderName() const
{
    return document_ ? document_->currentBinderName() : QString();
}

std::shared_ptr<ZVNChartOfAccounts> ZVNAccountingManager::chartOfAccountsOfCurrentBinder() const
{
    return chartOfAccountsForBinder(currentBinderName());
}

std::shared_ptr<ZVNChartOfAccounts>
ZVNAccountingManager::chartOfAccountsForBinder(const QString& binderName) const
{
    // Null is turned away first because a null QString compares equal to an empty one and could
    // otherwise match an empty key. An unknown name gives a null pointer.
    return binderName.isNull() ? nullptr : chartsOfAccountsByBinders_.value(binderName);
}

void ZVNAccountingManager::setChartOfAccountsOfCurrentBinder(const std::shared_ptr<ZVNChartOfAccounts>& chart)
{
    const QString binderName = currentBinderName();
    if (!chart || binderName.isEmpty())
        return;
    // Replaces a chart already filed under this name. The document is told only afterwards, when
    // the map holds the new chart.
    chartsOfAccountsByBinders_.insert(binderName, chart);
    if (document_)
        document_->accountingManagerFileWrapperShouldBeRemoved(nullptr);
}

QString ZVNAccountingManager::nameOfAccountingAccountForNumber(const QString& number) const
{
    // A null result means either that the binder has no chart or that the chart does not know the
    // number; callers cannot tell which. The look-ups below follow the same pattern.
    const auto chart = chartOfAccountsOfCurrentBinder();
    return chart ? chart->nameForNumber(number) : QString();
}

QString ZVNAccountingManager::numberOfAccountingAccountForName(const QString& name) const
{
    const auto chart = chartOfAccountsOfCurrentBinder();
    return chart ? chart->numberForName(name) : QString();
}

ZVNAccountingAccountPtr ZVNAccountingManager::accountingAccountWithNumber(const QString& number) const
{
    const auto chart = chartOfAccountsOfCurrentBinder();
    return chart ? chart->accountingAccountWithNumber(number) : nullptr;
}

ZVNAccountingAccountPtr ZVNAccountingManager::accountingAccountWithName(const QString& name) const
{
    const auto chart = chartOfAccountsOfCurrentBinder();
    return chart ? chart->accountingAccountWithName(name) : nullptr;
}

std::vector<ZVNAccountingAccountPtr> ZVNAccountingManager::allAccountingAccountsSortedByNumber() const
{
    const auto chart = chartOfAccountsOfCurrentBinder();
    return chart ? chart->allAccountsSortedByNumber() : std::vector<ZVNAccountingAccountPtr>();
}

// --- Entries -----------------------------------------------------------------------------------------------

void ZVNAccountingManager::addAccountingEntriesForBinder(const ZVNAccountingEntries& entries,
                                                         const QString& binderName)
{
    if (entries.empty() || binderName.isNull())
        return;
    ZVNAccountingEntries& set = allAccountingEntriesByBinders_[binderName];
    for (const ZVNAccountingEntryPtr& entry : entries)
        if (entry && !managerContains(set, entry))
            set.push_back(entry);
    // Goes over the binder's whole list, not just the new entries. Those already indexed are
    // skipped there, so repeated calls add nothing twice.
    indexAccountingEntriesOfBinder(binderName);
}

void ZVNAccountingManager::indexAccountingEntriesOfBinder(const QString& binderName)
{
    // constFind and the early return keep an unknown or empty binder from getting an index of its
    // own, which the subscript below would create.
    const auto found = allAccountingEntriesByBinders_.constFind(binderName);
    if (found == allAccountingEntriesByBinders_.cend() || found->empty())
        return;
    QMap<QString, ZVNAccountingEntries>& index = allAccountingEntriesIndexedByBinders_[binderName];
    for (const ZVNAccountingEntryPtr& entry : *found) {
        for (const QString& attribute : ZVNAccountingEntry::attributeNames()) {
            // The index records that an entry has a value, not which value, so changing one value
            // to another needs no new filing. An entry with values for two attributes appears in
            // two lists.
            if (entry->valueForAttribute(attribute).isNil())
                continue;
            ZVNAccountingEntries& set = index[attribute];
            if (!managerContains(set, entry))
                set.push_back(entry);
        }
    }
}

ZVNAccountingEntries
ZVNAccountingManager::accountingEntriesInSetSortedByAttribute(const ZVNAccountingEntries* set,
                                                              const QString& attribute)
{
    if (!set || attribute.isEmpty())
        return {};
    // Entries without a value cannot take part in an ordering (they would compare equal to every other and
    // break it); they follow the sorted ones.
    ZVNAccountingEntries sorted;
    ZVNAccountingEntries without;
    // Both parts keep the order of the set where the attribute does not decide. With A=5, B
    // without a value, C=3 and D=5, the result is C, A, D, B.
    for (const ZVNAccountingEntryPtr& entry : *set)
        (entry->valueForAttribute(attribute).isNil() ? without : sorted).push_back(entry);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const ZVNAccountingEntryPtr& a, const ZVNAccountingEntryPtr& b) {
                         return ZVNAccountingEntry::compareForAttribute(*a, *b, attribute) < 0;
                     });
    sorted.insert(sorted.end(), without.begin(), without.end());
    return sorted;
}

ZVNAccountingEntries
ZVNAccountingManager::accountingEntriesForBinderSortedByAttribute(const QString& binderName,
                                                                  const QString& attribute) const
{
    const auto found = allAccountingEntriesByBinders_.constFind(binderName);
    // The list is passed by pointer and sorted as a copy, so the stored order never changes. An
    // unknown binder passes null and gets an empty result.
    return accountingEntriesInSetSortedByAttribute(
        found == allAccountingEntriesByBinders_.cend() ? nullptr : &*found, attribute);
}

ZVNAccountingEntries ZVNAccountingManager::accountingEntriesForBinderForAttributeSortedByAttribute(
    const QString& binderName, const QString& attribute, const QString& sortAttribute) const
{
    const auto index = allAccountingEntriesIndexedByBinders_.constFind(binderName);
    if (index == allAccountingEntriesIndexedByBinders_.cend())
        return {};
    // The first attribute only selects, the second only orders: entries filed under `attribute`
    // that lack a value for `sortAttribute` are still returned, at the end.
    const auto set = index->constFind(attribute);
    if (set == index->cend() || set->empty())
        return {};
    return accountingEntriesInSetSortedByAttribute(&*set, sortAttribute);
}

// --- Binder names ------------------------------------------------------------------------------------------

QString ZVNAccountingManager::formerNameOfBinder(const QString& binderName) const
{
    // The names in all three maps are merged. If only "A" is filed, asking for "B" gives "A";
    // asking for "A" gives null, and so does asking for "B" when "A" and "C" are both filed, since
    // the choice would be a guess.
    QStringList names = chartsOfAccountsByBinders_.keys();
    names += allAccountingEntriesByBinders_.keys();
    names += allAccountingEntriesIndexedByBinders_.keys();
    names.removeDuplicates();
    if (binderName.isEmpty() || names.contains(binderName) || names.size() != 1)
        return QString();
    return names.first();
}

bool ZVNAccountingManager::refileBinder(const QString& oldName, const QString& newName)
{
    // For a non-empty old name, passing this check means that nothing is filed under the new name,
    // so the inserts below cannot overwrite anything.
    if (oldName.isNull() || formerNameOfBinder(newName) != oldName)
        return false;
    bool moved = false;
    // take gives a null pointer for a missing chart, which is test enough. For the two entry maps
    // it would give an empty value that looks like a stored empty one, hence the contains checks
    // there.
    if (auto chart = chartsOfAccountsByBinders_.take(oldName)) {
        chartsOfAccountsByBinders_.insert(newName, chart);
        moved = true;
    }
    if (allAccountingEntriesByBinders_.contains(oldName)) {
        allAccountingEntriesByBinders_.insert(newName, allAccountingEntriesByBinders_.take(oldName));
        moved = true;
    }
    if (allAccountingEntriesIndexedByBinders_.contains(oldName)) {
        allAccountingEntriesIndexedByBinders_.insert(newName,
                                                     allAccountingEntriesIndexedByBinders_.take(oldName));
        moved = true;
    }
    return moved;
}
