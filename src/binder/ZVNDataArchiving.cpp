// The binder file: the data root's keys, the reading of every earlier layout version, the allow-list of
// classes and whole-file reading and writing.
#include "binder/RetainedArchiveRecord.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocPrefs.h"
#include "binder/ZVNRecurrenceManager.h"
#include "foundation/ZVNErrorsReporting.h"
#include "model/AllPayments.h"
#include "model/ArchiveVariants.h"
#include "model/BenGroup.h"
#include "model/MyAccount.h"
#include "model/Payment.h"
#include "platform/MainThread.h"

#include <algorithm>
#include <optional>
#include "model/PreparedArchiveValues.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "rules/CheckSum.h"

namespace {

const QString kByBenGroup = QStringLiteral("byBenGroup");
const QString kByBeneficiary = QStringLiteral("byBeneficiary");
const QString kMyAccountName = QStringLiteral("myAccountName");

ArchiveValue arrayOf(const auto& list)
{
    std::vector<ArchiveValue> items;
    items.reserve(size_t(list.size()));
    for (const auto& element : list)
        items.emplace_back(element);
    return ArchiveValue(ArchiveArray::make(std::move(items)));
}

// A menu item of an earlier edition, read as a placeholder: its title, or a separator.
std::optional<ZVNData::MenuItem> menuItemFromPlaceholder(const ArchiveValue& value)
{
    const auto item = value.toObjectOfClass<ArchivePlaceholder>();
    if (!item)
        return std::nullopt;
    if (item->plainValue(QStringLiteral("NSIsSeparator")).toBool())
        return ZVNData::MenuItem{true, QString(), QString()};
    const QString title = item->plainValue(QStringLiteral("NSTitle")).toString();
    return ZVNData::MenuItem{false, title, QStringLiteral("debitSelectedPayments:")};
}

bool isOrangeSlipKind(const Payment& payment)
{
    return payment.archiveClassChain().contains(QLatin1String("PaymentBP"));
}

} // namespace

// --- Writing ----------------------------------------------------------------------------------------------

void ZVNData::encodeWithCoder(KeyedArchiver& coder) const
{
    if (menuItemsTitles_.isEmpty() && !menuItems_.isEmpty())
        menuItemsTitles_ = menuItemsTitlesForMenuItems(menuItems_);
    // The payments' values are gathered on other threads while this one writes (or copies) them. A copy
    // keeps the gathering threads until it is archived: its values name their keys by the threads' texts.
    // A copy holds its thread until every value is gathered, and nothing else of the save runs meanwhile:
    // each processor but that thread's gathers.
    const unsigned gatherers =
        coder.isTakingSnapshot() && allPayments_.size() >= PreparedArchiveValues::kFewRecords
            ? std::min(KeyedArchiver::encodingThreads(), 3u)
            : 0;
    const PreparedArchiveValues preparedPayments(allPayments_, gatherers);
    if (coder.isTakingSnapshot())
        coder.encodeLater([threads = preparedPayments.keepGatheringThreads()](KeyedArchiver&) {});

    // Every collection made for the occasion is built first and lives until the last key is written, so
    // none of them is ever taken for another; the records inside are the binder's own shared objects.
    const ArchiveValue users = users_ ? ArchiveVariants::toArchiveValue(*users_) : ArchiveValue();
    const ArchiveValue payments = arrayOf(allPayments_);
    // The maps' keys are distinct texts already: appended, not looked for among the entries before.
    auto beneficiaries = ArchiveDictionary::make();
    beneficiaries->entries.reserve(size_t(allBeneficiaries_.size()));
    for (auto it = allBeneficiaries_.cbegin(); it != allBeneficiaries_.cend(); ++it)
        beneficiaries->entries.emplace_back(ArchiveValue(it.key()), ArchiveValue(it.value()));
    const ArchiveValue accounts = arrayOf(allMyAccounts_);
    auto accountsByName = ArchiveDictionary::make(true);
    for (auto it = myAccountsByName_.cbegin(); it != myAccountsByName_.cend(); ++it)
        accountsByName->entries.emplace_back(ArchiveValue(it.key()), ArchiveValue(it.value()));
    auto indexedAccounts = ArchiveDictionary::make();
    indexedAccounts->insert(ArchiveValue(kMyAccountName), ArchiveValue(accountsByName));
    auto groupsByName = ArchiveDictionary::make(true);
    for (auto it = benGroups_.byBenGroup.cbegin(); it != benGroups_.byBenGroup.cend(); ++it)
        groupsByName->entries.emplace_back(ArchiveValue(it.key()), ArchiveValue(it.value()));
    auto groupsByBeneficiary = ArchiveDictionary::make(true);
    QStringList names = benGroups_.byBeneficiary.keys();
    names.sort();
    for (const QString& name : std::as_const(names)) {
        std::vector<ArchiveValue> groups;
        for (const auto& group : benGroups_.byBeneficiary.value(name))
            groups.emplace_back(group);
        groupsByBeneficiary->entries.emplace_back(ArchiveValue(name),
                                                  ArchiveValue(ArchiveSet::make(std::move(groups), true)));
    }
    auto groups = ArchiveDictionary::make();
    groups->insert(ArchiveValue(kByBenGroup), ArchiveValue(groupsByName));
    groups->insert(ArchiveValue(kByBeneficiary), ArchiveValue(groupsByBeneficiary));
    const ArchiveValue titles = arrayOf(menuItemsTitles_);

    coder.expectRecords(size_t(allPayments_.size()));
    coder.encodeMutableStringForKey(log_, "log");
    coder.encodeObjectForKey(users, "users");
    coder.encodeObjectForKey(payments, "allPayments");
    coder.encodeObjectForKey(ArchiveValue(beneficiaries), "allBeneficiaries");
    coder.encodeObjectForKey(accounts, "allMyAccounts");
    coder.encodeObjectForKey(ArchiveValue(indexedAccounts), "allIndexedMyAccounts");
    coder.encodeObjectForKey(ArchiveValue(groups), "allBenGroups");
    coder.encodeObjectForKey(ArchiveValue(docPrefs_), "docPrefs");
    coder.encodeIntForKey(currentVersion, "zvnDataVersion");
    if (pdfOcrManager_)
        coder.encodeObjectForKey(ArchiveValue(pdfOcrManager_), "pdfOcrManager");
    if (recurrenceManager_)
        coder.encodeObjectForKey(ArchiveValue(recurrenceManager_), "recurrenceManager");
    if (bankLogins_)
        coder.encodeObjectForKey(ArchiveValue(bankLogins_), "bankLogins");
    if (!accountingManagerArchive_.isEmpty())
        coder.encodeDataForKey(accountingManagerArchive_, "accountingManager");
    if (!accountingManagerSetAside_.isEmpty())
        coder.encodeDataForKey(accountingManagerSetAside_, "accountingManagerSetAside");
    // The menu is stored by its titles, which every reader takes first; the items themselves are
    // interface objects that are made again from them.
    coder.encodeObjectForKey(titles, "allMyAccountsMenuItemsTitles");
}

// --- Reading ----------------------------------------------------------------------------------------------

bool ZVNData::initWithCoder(KeyedUnarchiver& coder)
{
    // A version past the 32-bit range is no version this program knows: read as the newest.
    const qint64 version = coder.decodeInt64ForKey("zvnDataVersion");

    const QString log = coder.decodeStringForKey("log");
    const auto eDocuments = coder.decodeObjectOfClassForKey<RetainedEDocumentsManager>("eDocumentsManager");
    const auto recurrence = coder.decodeObjectOfClassForKey<ZVNRecurrenceManager>("recurrenceManager");
    const ArchiveValue users = coder.decodeObjectForKey("users");
    const ArchiveValue payments = coder.decodeObjectForKey("allPayments");
    const ArchiveValue beneficiaries = coder.decodeObjectForKey("allBeneficiaries");
    const ArchiveValue indexedAccounts = coder.decodeObjectForKey("allIndexedMyAccounts");
    const ArchiveValue accounts = coder.decodeObjectForKey("allMyAccounts");
    const ArchiveValue menuItems = coder.decodeObjectForKey("allMyAccountsMenuItems");
    const ArchiveValue menuTitles = coder.decodeObjectForKey("allMyAccountsMenuItemsTitles");
    const ArchiveValue groups = coder.decodeObjectForKey("allBenGroups");
    const auto logins = coder.decodeObjectOfClassForKey<ZVNBankLogins>("bankLogins");
    const auto bills = coder.decodeObjectOfClassForKey<ZVNPdfOcrManager>("pdfOcrManager");
    const auto prefs = coder.decodeObjectOfClassForKey<ZVNDocPrefs>("docPrefs");
    const QByteArray accountingManager = coder.decodeDataForKey("accountingManager");
    const QByteArray accountingManagerSetAside = coder.decodeDataForKey("accountingManagerSetAside");
    if (coder.hasFailed())
        return false;
    // A data root found inside one of its own stores (only a crafted file has one) would own the store that
    // owns it, and the two would never be freed.
    const std::pair<const char*, ArchiveValue> stores[] = {{"eDocumentsManager", ArchiveValue(eDocuments)},
                                                           {"recurrenceManager", ArchiveValue(recurrence)},
                                                           {"bankLogins", ArchiveValue(logins)},
                                                           {"pdfOcrManager", ArchiveValue(bills)},
                                                           {"docPrefs", ArchiveValue(prefs)}};
    for (const auto& [key, store] : stores) {
        if (coder.isBeingDecoded(store)) {
            coder.failWithError(QStringLiteral("The binder's \"%1\" is an object that contains the binder.")
                                    .arg(QLatin1String(key)));
            return false;
        }
    }
    const PaymentList filteredPayments = filteredNSNullPayments(payments.elements());

    // Own accounts: the list, or the accounts of the by-name index when the list is missing or empty.
    std::optional<QList<std::shared_ptr<MyAccount>>> readAccounts;
    if (accounts.toArray()) {
        readAccounts.emplace();
        for (const ArchiveValue& value : accounts.elements())
            if (auto account = value.toObjectOfClass<MyAccount>())
                readAccounts->append(std::move(account));
    }
    if (!readAccounts || readAccounts->isEmpty()) {
        const auto byName =
            indexedAccounts.toDictionary()
                ? indexedAccounts.toDictionary()->value(ArchiveValue(kMyAccountName)).toDictionary()
                : nullptr;
        if (byName && !byName->entries.empty()) {
            readAccounts.emplace();
            for (const auto& entry : byName->entries)
                if (auto account = entry.second.toObjectOfClass<MyAccount>())
                    readAccounts->append(std::move(account));
        }
    }
    if (readAccounts) {
        allMyAccounts_ = *readAccounts;
        indexMyAccounts(allMyAccounts_);
    }

    // The own-accounts menu: from the titles when there are some, else from the items as read.
    QStringList titles;
    for (const ArchiveValue& value : menuTitles.elements())
        titles.append(value.isNull() ? QString() : value.toString());
    if (!titles.isEmpty()) {
        menuItems_ = menuItemsForMenuItemsTitles(titles);
    } else if (menuItems.toArray()) {
        menuItems_.clear();
        for (const ArchiveValue& value : menuItems.elements())
            if (const auto item = menuItemFromPlaceholder(value))
                menuItems_.append(*item);
    }

    // Groups by name; the groups of each beneficiary are rebuilt from them below.
    const auto groupsMap = groups.toDictionary();
    if (recurrence)
        setRecurrenceManager(recurrence);
    allPayments_ = filteredPayments;
    if (version <= 2)
        renumberEntriesSerials();
    if (groupsMap && version <= 3) {
        // Layouts up to 3 kept lists where sets are now; a value that is neither is reported.
        if (const auto byBeneficiary = groupsMap->value(ArchiveValue(kByBeneficiary)).toDictionary()) {
            for (const auto& entry : byBeneficiary->entries) {
                if (!entry.second.toArray() && !entry.second.toSet())
                    ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
                        QStringLiteral("Zolvan error: groupsArray is neither an array nor a set"),
                        "-[ZVNData refactorGroups:]");
            }
        }
    }
    if (!log.isNull())
        log_ = log;
    if (eDocuments)
        eDocumentsManager_ = eDocuments;
    if (users.toDictionary())
        users_ = ArchiveVariants::toVariant(users).toMap();
    if (beneficiaries.toDictionary())
        allBeneficiaries_ = filteredBeneficiariesPA5Accounts(beneficiaries);
    indexAllBeneficiariesForOpticalReader();
    if (groupsMap) {
        benGroups_.byBenGroup.clear();
        if (const auto byName = groupsMap->value(ArchiveValue(kByBenGroup)).toDictionary()) {
            for (const auto& [key, value] : byName->entries) {
                auto group = value.toObjectOfClass<BenGroup>();
                if (group && key.kind() == ArchiveValue::Kind::String)
                    benGroups_.byBenGroup.insert(key.toString(), std::move(group));
            }
        }
    }
    // A binder without preferences keeps the defaults, so choices made later are kept too.
    if (prefs)
        docPrefs_ = prefs;
    pdfOcrManager_ = bills;
    bankLogins_ = logins;
    accountingManagerArchive_ = accountingManager;
    accountingManagerSetAside_ = accountingManagerSetAside;

    // Indexed once the reader has let go of its tables, so the two never take memory at the same time.
    coder.finishAfterDecoding([this] {
        setupPaymentsDictionary();
        indexZvnData();
        reindexGroups();
    });
    return true;
}

QMap<QString, std::shared_ptr<Payment>> ZVNData::filteredBeneficiariesPA5Accounts(const ArchiveValue& read)
{
    QMap<QString, std::shared_ptr<Payment>> byName;
    const auto dictionary = read.toDictionary();
    if (!dictionary)
        return byName;
    for (const auto& entry : dictionary->entries) {
        auto beneficiary = entry.second.toObjectOfClass<Payment>();
        if (!beneficiary || beneficiary->beneficiary().isEmpty())
            continue;
        if (isOrangeSlipKind(*beneficiary)) {
            const QString account = beneficiary->benAccount();
            if (!account.isEmpty() && !CheckSum::checkPAWithRef(account))
                beneficiary->setBenAccount(QString());
        }
        byName.insert(beneficiary->beneficiary(), std::move(beneficiary));
    }
    return byName;
}

// --- Files ------------------------------------------------------------------------------------------------

const ArchiveClassSet& ZVNData::secureCodingClasses()
{
    static const ArchiveClassSet classes = [] {
        ArchiveClassSet set;
        set.unite(AllPayments::archiveClassSet());
        set.unite(MyAccount::secureCodingClasses());
        set.unite(BenGroup::archiveClassSet());
        set.add<ZVNDocPrefs>();
        set.add<ZVNData>();
        // Kept whole until their subsystems work with them; an earlier edition's e-documents store
        // holds e-document records, and those refer to statement entries.
        set.add<ZVNPdfOcrManager>();
        set.add<ZVNRecurrenceManager>();
        set.add<ZVNBankLogins>();
        set.add<RetainedEDocumentsManager>();
        set.add<RetainedEDocument>();
        set.add<RetainedBankEntry>();
        set.addFoundation(
            {QStringLiteral("NSString"), QStringLiteral("NSMutableString"), QStringLiteral("NSNumber"),
             QStringLiteral("NSDecimalNumber"), QStringLiteral("NSDate"), QStringLiteral("NSData"),
             QStringLiteral("NSMutableData"), QStringLiteral("NSNull"), QStringLiteral("NSArray"),
             QStringLiteral("NSMutableArray"), QStringLiteral("NSSet"), QStringLiteral("NSMutableSet"),
             QStringLiteral("NSDictionary"), QStringLiteral("NSMutableDictionary")});
        // The earlier editions stored the own-accounts menu's items themselves; only their titles are
        // looked at, nothing they refer to is read.
        set.tolerate({QStringLiteral("NSMenuItem")});
        return set;
    }();
    return classes;
}

const ArchiveLimits& ZVNData::archiveLimits()
{
    // A binder holds every payment of its archive: tens of thousands of payments of some forty objects
    // each fit well inside the archive layer's bounds, and a hostile file does not get past them.
    static const ArchiveLimits limits{};
    return limits;
}

std::shared_ptr<ZVNData> ZVNData::zvnDataWithArchivedData(const QByteArray& data, QString* error)
{
    std::optional<Entry::QuietReading> quiet;
    if (!MainThread::isMainThread())
        quiet.emplace();
    return KeyedUnarchiver::unarchivedObjectOfClass<ZVNData>(secureCodingClasses(), data, error,
                                                             archiveLimits());
}

std::shared_ptr<ZVNData> ZVNData::zvnDataWithContentsOfFile(const QString& path, QString* error)
{
    std::optional<Entry::QuietReading> quiet;
    if (!MainThread::isMainThread())
        quiet.emplace();
    const ArchiveValue root =
        KeyedUnarchiver::unarchivedObjectFromFile(secureCodingClasses(), path, error, archiveLimits());
    auto data = root.toObjectOfClass<ZVNData>();
    if (!data && !root.isNil() && error)
        *error = QStringLiteral("The binder's root is a %1, not a binder.").arg(root.archiveClassName());
    return data;
}

QByteArray ZVNData::archivedData(QString* error) const
{
    // The archiver takes the root by value; this object outlives the call.
    auto self = std::shared_ptr<const ZVNData>(this, [](const ZVNData*) {});
    return KeyedArchiver::archivedDataWithRootObject(ArchiveValue(std::const_pointer_cast<ZVNData>(self)),
                                                     error);
}

bool ZVNData::writeToFile(const QString& path, QString* error) const
{
    auto self = std::shared_ptr<const ZVNData>(this, [](const ZVNData*) {});
    return KeyedArchiver::archiveRootObjectToFile(ArchiveValue(std::const_pointer_cast<ZVNData>(self)), path,
                                                  error);
}

std::unique_ptr<FinishingArchiveWrite> ZVNData::writeToFileFinishingElsewhere(
    const QString& path, std::function<void(bool ok, const QString& error)> finished, QString* error) const
{
    // Only the copy reads the binder, and it is taken before this returns: what each object writes, as
    // values. It is encoded and written on other threads while this one goes on changing the binder.
    auto self = std::shared_ptr<const ZVNData>(this, [](const ZVNData*) {});
    ArchiveValue copy = KeyedArchiver::snapshotOfGraph(ArchiveValue(std::const_pointer_cast<ZVNData>(self)), error);
    if (copy.isNil())
        return nullptr;
    return KeyedArchiver::archiveSnapshotToFileElsewhere(std::move(copy), path, std::move(finished), error);
}
