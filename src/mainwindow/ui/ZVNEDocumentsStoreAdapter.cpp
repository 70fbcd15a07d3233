/*
 * Answers the tab from two sources asked for anew at each call: the binder, which knows the
 * accounts, and the store, which holds the records. Listing, counting, marking everything and
 * importing need a binder and give an empty answer or do nothing without one, while calls by
 * record id go straight to the store. A mark or type is changed on the record first and then
 * reported to the store. Since no binder or record is kept here, a change of binder needs no
 * notice.
 */
#include "mainwindow/ui/ZVNEDocumentsStoreAdapter.h"

#include "binder/ZVNData.h"
#include "connection/ZVNEDocumentsImport.h"
#include "database/ZVNEDocument.h"
#include "database/ZVNEDocumentsManager.h"

ZVNEDocumentsStoreAdapter::ZVNEDocumentsStoreAdapter(std::function<const ZVNData*()> data,
                                                     std::function<ZVNEDocumentsManager&()> store)
    : data_(std::move(data)), store_(std::move(store))
{}

ZVNEDocumentsStoreAdapter::~ZVNEDocumentsStoreAdapter() = default;

ZVNEDocumentsManager& ZVNEDocumentsStoreAdapter::store() const
{
    // Calling an empty std::function throws, hence the test here and the same test on data_ before
    // each use.
    return store_ ? store_() : ZVNEDocumentsManager::sharedEDocumentsManager();
}

// Copies the values into a row that no longer depends on the record. The date drops its time of
// day, and the PDF path is not filled in; it is asked for by id.
ZVNEDocumentsListItem ZVNEDocumentsStoreAdapter::itemOf(const ZVNEDocument& record)
{
    ZVNEDocumentsListItem item;
    item.uniqueIDFromBank = record.uniqueIDFromBank();
    item.bank = record.bank();
    item.account = record.accountForBankConnectionAsDirectory();
    item.title = record.title();
    item.file = record.file();
    item.date = record.date().date();
    item.type = record.type();
    item.seen = record.seen();
    return item;
}

QList<ZVNEDocumentsListItem> ZVNEDocumentsStoreAdapter::eDocumentsForAccount(const QString& account,
                                                                            const QString& year,
                                                                            const QString& quarter,
                                                                            int type) const
{
    const ZVNData* data = data_ ? data_() : nullptr;
    if (!data)
        return {};
    ZVNEDocumentsManager& shared = store();
    // For an empty account or "all" the bank stays empty and the folder stays "all", so the store
    // is asked across accounts.
    QString bank;
    QString folder = QStringLiteral("all");
    if (!account.isEmpty() && account != QLatin1String("all")) {
        folder = data->myAccountAsDirectoryForAccountWithAnyRepresentation(account);
        // Text the binder cannot translate is taken as a folder already, so a caller may pass
        // either form.
        if (folder.isEmpty())
            folder = account;
        bank = shared.bankForAccount(folder);
        // An account the store has never seen has no documents (and no bank to find them under).
        if (bank.isEmpty())
            return {};
    }
    QList<ZVNEDocumentsListItem> items;
    for (const ZVNEDocumentPtr& record : shared.eDocumentsForBankAccountYearQuarterType(bank, folder, year, quarter, type))
        if (record)
            items << itemOf(*record);
    return items;
}

bool ZVNEDocumentsStoreAdapter::setSeen(const QString& uniqueIDFromBank, bool seen)
{
    ZVNEDocumentsManager& shared = store();
    const ZVNEDocumentPtr record = shared.eDocumentForUniqueID(uniqueIDFromBank);
    if (!record)
        return false;
    // Only a real change is reported. The result is true either way, since it says that the record
    // exists, not that it changed.
    if (record->seen() != seen) {
        record->setSeen(seen);
        shared.eDocumentSeenChanged(record);
    }
    return true;
}

bool ZVNEDocumentsStoreAdapter::fileIntoType(const QString& uniqueIDFromBank, int type)
{
    ZVNEDocumentsManager& shared = store();
    const ZVNEDocumentPtr record = shared.eDocumentForUniqueID(uniqueIDFromBank);
    // "All" is a filter and no place for a record, so it is refused like a negative number; 0 is a
    // valid type.
    if (!record || type < 0 || type == ZVNEDocumentTypeAll)
        return false;
    // Read before setType overwrites it, because the store needs the old type to move the record
    // in its index.
    const int oldType = record->type();
    if (oldType == type)
        return true;
    record->setType(type);
    shared.reIndexEDocumentOldType(record, oldType);
    return true;
}

QString ZVNEDocumentsStoreAdapter::pdfPathForEDocument(const QString& uniqueIDFromBank) const
{
    const ZVNEDocumentPtr record = store().eDocumentForUniqueID(uniqueIDFromBank);
    return record ? record->pdfPath() : QString();
}

QStringList ZVNEDocumentsStoreAdapter::allYearsInEDocuments() const
{
    return data_ && data_() ? store().allYearsInEDocuments() : QStringList();
}

int ZVNEDocumentsStoreAdapter::unseenEDocumentsCount() const
{
    return data_ && data_() ? store().unseenEDocumentsCount() : 0;
}

void ZVNEDocumentsStoreAdapter::flagAllAsSeen()
{
    if (!data_ || !data_())
        return;
    ZVNEDocumentsManager& shared = store();
    // Stays null when every record was already seen, and then no notice goes out.
    ZVNEDocumentPtr last;
    for (const ZVNEDocumentPtr& record : shared.eDocumentsInCurrentDocument())
        if (record && !record->seen()) {
            record->setSeen(true);
            last = record;
        }
    // One notice for the badge, not one per record.
    if (last)
        shared.eDocumentSeenChanged(last);
}

ZVNEDocumentsStoreAccess::ImportAnswer ZVNEDocumentsStoreAdapter::importEDocumentAtPath(const QString& path)
{
    const ZVNData* data = data_ ? data_() : nullptr;
    if (!data)
        return {};
    ZVNEDocumentsManager& shared = store();
    // The importer answers only yes or no, so the ids are noted beforehand and compared
    // afterwards: with a and b known and a, b and c present later, c names the account. If no new
    // id appears, the account stays empty although imported is true.
    const QSet<QString> known = shared.allEdocumentsUniqueIDs();
    ZVNEDocumentsImport import(shared);
    if (!import.importFileFromTab(path, data->allMyIBANsAcceptingEDocumentsImport()))
        return {};
    ImportAnswer answer;
    answer.imported = true;
    // The account it went to: the record that is new in the store.
    for (const QString& id : shared.allEdocumentsUniqueIDs())
        if (!known.contains(id))
            if (const ZVNEDocumentPtr record = shared.eDocumentForUniqueID(id)) {
                answer.account = record->accountForBankConnectionAsDirectory();
                break;
            }
    return answer;
}

bool ZVNEDocumentsStoreAdapter::acceptsImports() const
{
    const ZVNData* data = data_ ? data_() : nullptr;
    return data && !data->allMyIBANsAcceptingEDocumentsImport().isEmpty();
}

bool ZVNEDocumentsStoreAdapter::deleteEDocuments(const QStringList& uniqueIDsFromBank, QString* error)
{
    ZVNEDocumentsManager& shared = store();
    ZVNEDocumentsManager::EDocumentList records;
    // Ids no longer in the store are skipped and the rest still go: of three ids with one gone,
    // two are deleted and the answer is true. Only when none is found, or none was given, does the
    // call fail.
    for (const QString& id : uniqueIDsFromBank)
        if (const ZVNEDocumentPtr record = shared.eDocumentForUniqueID(id))
            records << record;
    if (records.isEmpty()) {
        if (error)
            *error = QStringLiteral("none of the documents is in the store any more");
        return false;
    }
    shared.deleteEDocuments(records);
    return true;
}
