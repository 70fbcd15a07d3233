#include "connection/ZVNAccountsMatching.h"

#include "binder/ZVNData.h"
#include "database/ZVNSharedMyAccountsManager.h"
#include "foundation/Localization.h"
#include "model/MyAccount.h"
#include "model/MyAccountBankTables.h"
#include "platform/NotificationCenter.h"

#include <QSet>
#include <algorithm>

namespace {

const QString matchNotFound = QStringLiteral("ZVN_NOT_FOUND");

QString matchingText(const QVariantMap& map, const char* key)
{
    return map.value(QString::fromLatin1(key)).toString();
}

QStringList matchingIdentifiers(const QVariant& value)
{
    QStringList out;
    for (const QVariant& item : value.toList()) {
        const QString identifier = item.toString();
        if (!identifier.isEmpty() && !out.contains(identifier))
            out << identifier;
    }
    return out;
}

std::shared_ptr<MyAccount> matchingOwnAccount(const ZVNData& data, const QVariant& value)
{
    const QString text = value.toString();
    if (text.isEmpty())
        return nullptr;
    if (auto own = data.myAccountWithName(text))
        return own;
    return data.myAccountWithAnyAccountRepresentation(text);
}

// "myAccount" as the account stores it: the registry of own accounts finds its rows by that text, and the
// grouped form the account shows would match none of them.
QVariantMap matchingRecord(const MyAccount& own, const QStringList& accountsOnServer)
{
    return {{QStringLiteral("myAccountName"), own.myAccountName()},
            {QStringLiteral("myAccount"), own.storedMyAccount()},
            {QStringLiteral("myBank"), own.myBank()},
            {QStringLiteral("accountsOnServer"), accountsOnServer},
            {QStringLiteral("myAccountForBankConnection"), QString(QLatin1String(""))},
            {QStringLiteral("myAccountShouldBeDisabled"), false}};
}

} // namespace

QList<QVariantMap> ZVNAccountsMatching::recordsToMatch(const ZVNData& data, const QList<QVariantMap>& items,
                                                       bool matchAutomatically)
{
    QList<QVariantMap> records;
    if (!matchAutomatically) {
        for (const QVariantMap& item : items) {
            const auto own = matchingOwnAccount(data, item.value(QStringLiteral("notMatchedMyAccount")));
            if (own && !MyAccountBankTables::bankUsesIbanAsAccountForConnection(own->myBank()))
                records << matchingRecord(
                    *own, matchingIdentifiers(item.value(QStringLiteral("accountsOnServer"))));
        }
        return records;
    }
    // Own accounts still without a bank-side account, each once, in the order met.
    QList<std::shared_ptr<MyAccount>> accounts;
    QMap<QString, QStringList> identifiersByBank;
    for (const QVariantMap& item : items) {
        const auto own = matchingOwnAccount(data, item.value(QStringLiteral("notMatchedMyAccount")));
        if (!own || !own->myAccountForBankConnection().isEmpty())
            continue;
        if (!accounts.contains(own))
            accounts << own;
        QStringList& gathered = identifiersByBank[own->myBank()];
        for (const QString& identifier : matchingIdentifiers(item.value(QStringLiteral("accountsOnServer"))))
            if (!gathered.contains(identifier))
                gathered << identifier;
    }
    for (const auto& own : accounts)
        if (!MyAccountBankTables::bankUsesIbanAsAccountForConnection(own->myBank()))
            records << matchingRecord(*own, identifiersByBank.value(own->myBank()));
    return records;
}

QList<QVariantMap> ZVNAccountsMatching::applyMatchedRecords(ZVNData& data, const QList<QVariantMap>& records)
{
    QList<QVariantMap> applied;
    for (const QVariantMap& record : records) {
        const auto own = data.myAccountWithName(matchingText(record, "myAccountName"));
        if (!own)
            continue;
        const QString identifier = matchingText(record, "myAccountForBankConnection");
        if (!identifier.isEmpty() && identifier != matchNotFound) {
            own->setMyAccountForBankConnection(identifier);
            applied << record;
        } else if (record.value(QStringLiteral("myAccountShouldBeDisabled")).toBool()) {
            own->setIsInactive(true);
            applied << record;
        }
    }
    return applied;
}

QList<QVariantMap> ZVNAccountsMatching::applyMatchedRecordsAndNotify(ZVNData& data,
                                                                     const QList<QVariantMap>& records,
                                                                     const void* notificationObject)
{
    const QList<QVariantMap> applied = applyMatchedRecords(data, records);
    if (!applied.isEmpty()) {
        ZVNSharedMyAccountsManager::sharedMyAccountsManager().updateSharedMyAccountsWithMatchDictionaries(
            applied);
        NotificationCenter::defaultCenter().post(
            QStringLiteral("ZVNAccountsBalancesShouldBeUpdatedNotification"), notificationObject);
    }
    return applied;
}

void ZVNAccountsMatching::setupWithInfos(const QList<QVariantMap>& infos)
{
    rows_ = infos;
    proposals_.clear();
    QSet<QPair<QString, QString>> seen;
    for (const QVariantMap& row : rows_) {
        const QString bank = matchingText(row, "myBank");
        for (const QString& identifier : matchingIdentifiers(row.value(QStringLiteral("accountsOnServer")))) {
            if (identifier == matchNotFound || seen.contains({bank, identifier}))
                continue;
            seen.insert({bank, identifier});
            const QString bankName = MyAccountBankTables::bankNameForBankIdentifier(bank);
            proposals_.append({bank, identifier, QStringLiteral("%1: %2").arg(bankName, identifier)});
        }
    }
    std::stable_sort(proposals_.begin(), proposals_.end(),
                     [](const Proposal& a, const Proposal& b) { return a.title < b.title; });
}

QList<ZVNAccountsMatching::Proposal> ZVNAccountsMatching::proposalsForRow(int row) const
{
    QList<Proposal> out;
    if (row < 0 || row >= rows_.size())
        return out;
    const QString bank = matchingText(rows_.at(row), "myBank");
    for (const Proposal& proposal : proposals_)
        if (proposal.bank == bank)
            out << proposal;
    return out;
}

QString ZVNAccountsMatching::selectTitle()
{
    return localizedMiscString(QStringLiteral("selectAnAccount"));
}

QString ZVNAccountsMatching::disableTitle()
{
    return localizedMiscString(QStringLiteral("disableAnAccount"));
}

QStringList ZVNAccountsMatching::menuTitlesForRow(int row) const
{
    QStringList titles{selectTitle(), disableTitle()};
    for (const Proposal& proposal : proposalsForRow(row))
        titles << proposal.title;
    return titles;
}

int ZVNAccountsMatching::menuIndexForRow(int row) const
{
    if (row < 0 || row >= rows_.size())
        return 0;
    const QVariantMap& record = rows_.at(row);
    const QString identifier = matchingText(record, "myAccountForBankConnection");
    if (!identifier.isEmpty() && identifier != matchNotFound) {
        const QList<Proposal> offered = proposalsForRow(row);
        for (qsizetype i = 0; i < offered.size(); ++i)
            if (offered.at(i).identifier == identifier)
                return int(i) + 2;
    }
    return record.value(QStringLiteral("myAccountShouldBeDisabled")).toBool() ? 1 : 0;
}

void ZVNAccountsMatching::chooseMenuIndexForRow(int row, int index)
{
    if (row < 0 || row >= rows_.size() || index < 0)
        return;
    QVariantMap& record = rows_[row];
    QString identifier = QStringLiteral("");
    bool disabled = false;
    if (index == 1) {
        disabled = true;
    } else if (index >= 2) {
        const QList<Proposal> offered = proposalsForRow(row);
        if (index - 2 >= offered.size())
            return;
        identifier = offered.at(index - 2).identifier;
    }
    record.insert(QStringLiteral("myAccountForBankConnection"), identifier);
    record.insert(QStringLiteral("myAccountShouldBeDisabled"), disabled);
}

bool ZVNAccountsMatching::hasDisabledRow() const
{
    return std::any_of(rows_.begin(), rows_.end(), [](const QVariantMap& record) {
        return record.value(QStringLiteral("myAccountShouldBeDisabled")).toBool();
    });
}
