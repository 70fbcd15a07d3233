/*
 * Holds one binder's payments, beneficiaries, groups and own accounts, together with the indexes
 * that find them. Whole lists come in through setAllPayments and the reset and restore methods,
 * which empty an index before it is filled again. Later changes to a filed payment arrive as
 * notifications and pass through indexPayment, which either re-files the payment or files the
 * value to come. Look-ups read the indexes rather than walk the lists, and the graph counts are
 * worked out again when they are asked for while marked stale.
 */
#include "binder/ZVNData.h"

#include "binder/RetainedArchiveRecord.h"
#include "binder/ZVNDocPrefs.h"
#include "binder/ZVNRecurrenceManager.h"
#include "foundation/ZVNErrorsReporting.h"
#include "model/BenGroup.h"
#include "model/MyAccount.h"
#include "model/Payment.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"

namespace {

// Carries the payment as its object, and the attribute name with its old and new value in
// userInfo.
const QString kIndexNotification = QStringLiteral("ZVNPaymentShouldBeIndexedNotification");

QVariantMap emptyAccountsInfos()
{
    return {{QStringLiteral("all"), QVariantMap()},
            {QStringLiteral("wantingDownload"), QVariantMap()},
            {QStringLiteral("heigthForBank"), QVariantMap()}};
}

int attributeNumber(const QString& attribute)
{
    return PaymentAttributeIndex::attributeNumber(attribute);
}

// An exported payment that is not refused counts under its year and its currency (its kind's default
// currency when it has none).
void zvnDataCountForGraphs(ZVNData::ItemsForGraphs& counts, const Payment& payment)
{
    // Both maps grow by one for each payment that passes: one of 2023 in EUR adds 1 under "2023"
    // and 1 under "EUR". An absent key starts at 0, and a payment without a year goes under the
    // empty string. removePaymentFromYearsAndCurrenciesIndex picks its keys in the same way, so
    // the two must change together.
    if (payment.barred() || !payment.arePaymentsExported())
        return;
    const QString year = payment.paymentsYear();
    const QString currency = payment.currency();
    counts.paymentsYear[year.isNull() ? QStringLiteral("") : year] += 1;
    counts.currency[currency.isEmpty() ? payment.defaultCurrency() : currency] += 1;
}

} // namespace

ZVNData::ZVNData()
    : docPrefs_(std::make_shared<ZVNDocPrefs>()), users_(QVariantMap()), log_(QStringLiteral("")),
      accountsInfos_(emptyAccountsInfos()), recurrenceManager_(ZVNRecurrenceManager::makeNew())
{
    // The manager gets a plain pointer back to this binder, which does not keep the binder alive;
    // the destructor and setRecurrenceManager therefore take it back.
    recurrenceManager_->setZvnData(this);
    setupIndexDictionaries();
    // Observers run on the main thread. A binder read elsewhere (to check, copy or import it) belongs to
    // the thread that reads it: observing would let the main thread file into its indexes while that thread
    // fills or frees them. Its payments' announcements are not delivered to it either (see
    // Entry::indexWithOldValue), so it has nothing to observe.
    if (MainThread::isMainThread())
        registerObservers();
}

ZVNData::~ZVNData()
{
    // The manager is shared and may have been given to another binder since; only a link that
    // still leads here is cut.
    if (recurrenceManager_ && recurrenceManager_->zvnData() == this)
        recurrenceManager_->setZvnData(nullptr);
    // The observers' lambdas hold `this`, so none may stay registered once the binder is gone. A
    // binder that never observed has no tokens and the loop does nothing.
    for (const quint64 token : observerTokens_)
        NotificationCenter::defaultCenter().removeObserver(token);
}

void ZVNData::adoptOnMainThread()
{
    // Q_ASSERT disappears from release builds, so there the caller alone ensures that this runs on
    // the main thread.
    Q_ASSERT(MainThread::isMainThread());
    // Read here, it observes already; read elsewhere, its payments' announcements were not made, and
    // none is needed: a binder's indexes are made whole when it is read, wherever that is.
    if (observerTokens_.empty())
        registerObservers();
}

void ZVNData::registerObservers()
{
    // Only this binder's own payments are re-filed (see indexPayment), so several live data roots
    // never file each other's payments.
    observerTokens_.push_back(NotificationCenter::defaultCenter().addObserver(
        kIndexNotification, nullptr, nullptr, [this](const Notification& n) { indexPayment(n); }));
    // The three tokens are appended without looking for earlier ones. A second registration would
    // run each handler twice per notification, which is why adoptOnMainThread asks first whether
    // the token list is empty.
    observerTokens_.push_back(NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("ZVNAccountsBalancesShouldBeUpdatedNotification"), nullptr, nullptr,
        [this](const Notification&) { refreshAccountsInfos(); }));
    observerTokens_.push_back(NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("ZVNBeneficiariesShouldBeRenamedNotification"), nullptr, nullptr,
        [this](const Notification& n) { renameBeneficiariesNotification(n); }));
}

// --- Resets -----------------------------------------------------------------------------------------------

void ZVNData::removeDataExceptBeneficiariesGroupsMyAccounts()
{
    log_ = QStringLiteral("");
    allPayments_.clear();
    // A new object rather than a cleared one: whoever still shares the former preferences keeps
    // them unchanged.
    docPrefs_ = std::make_shared<ZVNDocPrefs>();
    opticalIndex_.clear();
    // The counts describe payments that are gone: a copy starts without them.
    itemsForGraphs_ = ItemsForGraphs();
    setupPaymentsDictionary();
    eDocumentsManager_.reset();
}

void ZVNData::resetBinder()
{
    // Log and preferences are kept here, unlike in removeDataExceptBeneficiariesGroupsMyAccounts;
    // beneficiaries and groups go instead.
    allPayments_.clear();
    allBeneficiaries_.clear();
    opticalIndex_.clear();
    // The own accounts stay, so they stay found by name, and so does their menu: it is the configured
    // order of the accounts, which the account panes and the archive list, and which the binder file keeps
    // (a binder saved with an empty menu listed none of its accounts once reopened).
    indexMyAccounts(allMyAccounts_);
    itemsForGraphs_ = ItemsForGraphs();
    benGroups_ = BenGroups();
    setupPaymentsDictionary();
    reindexGroups();
    // Posted last, when lists and indexes agree again: an observer that reads the binder on being
    // told must not find old groups beside an empty payment list.
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.post(QStringLiteral("ZVNMyAccountsListHasChangedNotification"));
    center.post(QStringLiteral("ZVNGraphDataShouldBeResetNotification"));
    center.post(QStringLiteral("ZVNBeneficiariesAndBenGroupsShouldBeRefreshedNotification"));
    center.post(QStringLiteral("ZVNTableViewShouldReloadDataNotification"));
    center.post(QStringLiteral("ZVNAllPaymentsShouldBeDisplayedNotification"));
}

void ZVNData::restoreBeneficiariesGroupsMyAccounts(const QMap<QString, std::shared_ptr<Payment>>& beneficiaries,
                                                  const QList<std::shared_ptr<BenGroup>>& groups,
                                                  const QList<std::shared_ptr<MyAccount>>& accounts,
                                                  const QList<MenuItem>& menuItems)
{
    allBeneficiaries_ = beneficiaries;
    // Emptied before the new beneficiaries are indexed, so that nothing of the replaced ones can
    // still be found.
    opticalIndex_.clear();
    indexAllBeneficiariesForOpticalReader();
    benGroups_ = BenGroups();
    // Groups that are null or have no name are left out, and of two groups with the same name the
    // later one replaces the earlier. reindexGroups reads this map, so it has to come after the
    // loop.
    for (const auto& group : groups)
        if (group && !group->groupName().isEmpty())
            benGroups_.byBenGroup.insert(group->groupName(), group);
    reindexGroups();
    allMyAccounts_ = accounts;
    indexMyAccounts(allMyAccounts_);
    setAllMyAccountsMenuItems(menuItems);
    NotificationCenter& center = NotificationCenter::defaultCenter();
    for (const char* name : {"ZVNMyAccountsListHasChangedNotification",
                             "ZVNBeneficiariesAndBenGroupsShouldBeRefreshedNotification"})
        center.post(QString::fromLatin1(name));
}

// --- Fields -----------------------------------------------------------------------------------------------

void ZVNData::setAllPayments(const PaymentList& payments)
{
    allPayments_ = payments;
    // The index is emptied first for two reasons: no payment of the former list may stay findable,
    // and indexZvnData can file everything in bulk only into empty lists.
    setupPaymentsDictionary();
    itemsForGraphs_ = ItemsForGraphs(); // counted again from the new list
    indexZvnData();
}

void ZVNData::setDocPrefs(const std::shared_ptr<ZVNDocPrefs>& prefs)
{
    // Null gives fresh preferences, because the accessors further down use docPrefs_ without
    // testing it.
    docPrefs_ = prefs ? prefs : std::make_shared<ZVNDocPrefs>();
}

void ZVNData::setCurrentUser(const QVariant& user)
{
    // users_ may hold no map at all, and inserting through it then is not allowed. A map that
    // exists keeps its other keys.
    if (!users_)
        users_ = QVariantMap();
    users_->insert(QStringLiteral("currentUser"), user);
}

const std::shared_ptr<ZVNPdfOcrManager>& ZVNData::pdfOcrManager()
{
    // Made at the first request instead of in the constructor; bankLogins() works the same way.
    if (!pdfOcrManager_)
        pdfOcrManager_ = ZVNPdfOcrManager::makeNew();
    return pdfOcrManager_;
}

void ZVNData::setRecurrenceManager(const std::shared_ptr<ZVNRecurrenceManager>& manager)
{
    // The old link is cut before the new one is made. When the manager passed in is the one
    // already held, its link is cleared and then set again; the other order would leave it without
    // a binder.
    if (recurrenceManager_ && recurrenceManager_->zvnData() == this)
        recurrenceManager_->setZvnData(nullptr);
    recurrenceManager_ = manager;
    if (recurrenceManager_)
        recurrenceManager_->setZvnData(this);
}

const std::shared_ptr<ZVNBankLogins>& ZVNData::bankLogins()
{
    if (!bankLogins_)
        bankLogins_ = ZVNBankLogins::makeNew();
    return bankLogins_;
}

QStringList ZVNData::menuItemsTitlesForMenuItems(const QList<MenuItem>& items)
{
    // Separators become "-", and an item whose title is null is dropped, while an empty title that
    // is not null stays. Main, separator, Savings gives "Main", "-", "Savings", which
    // menuItemsForMenuItemsTitles turns back into the same three items.
    QStringList titles;
    for (const MenuItem& item : items) {
        if (item.isSeparator)
            titles.append(QStringLiteral("-"));
        else if (!item.title.isNull())
            titles.append(item.title);
    }
    return titles;
}

QList<ZVNData::MenuItem> ZVNData::menuItemsForMenuItemsTitles(const QStringList& titles)
{
    QList<MenuItem> items;
    for (const QString& title : titles) {
        // The reverse of menuItemsTitlesForMenuItems, with "-" reserved: an ordinary item with
        // that title comes back as a separator. Titles carry no action, so each ordinary item is
        // given the same one here.
        if (title.isNull() || title == QLatin1String("-"))
            items.append(MenuItem{true, QString(), QString()});
        else
            items.append(MenuItem{false, title, QStringLiteral("debitSelectedPayments:")});
    }
    return items;
}

// --- Preferences reached through the binder ---------------------------------------------------------------

QString ZVNData::currentCurrency() const
{
    // This accessor and those after it, down to setWantsBcnNetkey, pass straight through to
    // docPrefs_ and keep no copy, so after setDocPrefs they work on the new object.
    return docPrefs_->currentCurrency();
}

void ZVNData::setCurrentCurrency(const QString& value)
{
    docPrefs_->setCurrentCurrency(value);
}

QString ZVNData::currentYear() const
{
    return docPrefs_->currentYear();
}

void ZVNData::setCurrentYear(const QString& value)
{
    docPrefs_->setCurrentYear(value);
}

QString ZVNData::currentQuarter() const
{
    return docPrefs_->currentQuarter();
}

void ZVNData::setCurrentQuarter(const QString& value)
{
    docPrefs_->setCurrentQuarter(value);
}

void ZVNData::setTagForWantedGraphInPrefs(qint64 tag)
{
    docPrefs_->setTagForWantedGraph(tag);
}

qint64 ZVNData::markedDisplayModeInPreferences() const
{
    return docPrefs_->markedDisplayModeInPreferences();
}

void ZVNData::setMarkedDisplayModeInPreferences(qint64 mode)
{
    docPrefs_->setMarkedDisplayModeInPreferences(mode);
}

bool ZVNData::wantsAccessKey() const
{
    return docPrefs_->wantsAccessKey();
}

void ZVNData::setWantsAccessKey(bool value)
{
    docPrefs_->setWantsAccessKey(value);
}

void ZVNData::setWantsBcnNetkey(bool value)
{
    docPrefs_->setWantsBcnNetkey(value);
}

// --- Payment attribute indexes ----------------------------------------------------------------------------

void ZVNData::setupIndexDictionaries()
{
    setupPaymentsDictionary();
    myAccountsByName_.clear();
    benGroups_ = BenGroups();
}

void ZVNData::setupPaymentsDictionary()
{
    index_.clear();
    // The counts describe filed payments: none now, each counted again as it is filed.
    itemsForGraphs_ = ItemsForGraphs();
    // With nothing filed, the zero counts are up to date.
    graphCountsStale_ = false;
}

void ZVNData::indexZvnData()
{
    // A whole binder into empty lists (as when it is read) at once, the smaller indexes made meanwhile;
    // else one payment after the other.
    if (index_.fileAllInBulk(allPayments_, [this] {
            // A null payment is passed over by the count and reported by the order number index.
            for (const auto& payment : std::as_const(allPayments_)) {
                addPaymentToYearsAndCurrenciesIndex(payment);
                indexPaymentsByMyAccountNamesForOrderNumbers(payment);
            }
        }))
        return;
    // Room for the worst case, in which none of the list is filed yet: 200 members and a list of
    // 50 ask for 250.
    index_.reserve(index_.memberCount() + allPayments_.size());
    for (const auto& payment : allPayments_)
        indexPaymentForAllAttributes(payment);
}

void ZVNData::indexPaymentForAllAttributes(const std::shared_ptr<Payment>& payment)
{
    if (!payment) {
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            QStringLiteral("aPayment is nil"), "-[ZVNData indexPayment:forAttribute:value:atPosition:]");
        return;
    }
    index_.fileAll(payment);
    filingChanged();
    // The order numbers per account are kept apart from index_, so filing there does not record
    // them.
    indexPaymentsByMyAccountNamesForOrderNumbers(payment);
}

void ZVNData::indexPaymentForAllAttributesAtIndex(const std::shared_ptr<Payment>& payment, qsizetype position)
{
    if (!payment) {
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            QStringLiteral("aPayment is nil"), "-[ZVNData indexPayment:forAttribute:value:atPosition:]");
        return;
    }
    index_.fileAll(payment, position);
    filingChanged();
}

void ZVNData::indexPaymentForAttributeValue(const std::shared_ptr<Payment>& payment, const QString& attribute,
                                            const QVariant& value)
{
    // -1 stands for no chosen position.
    indexPaymentForAttributeValueAtPosition(payment, attribute, value, -1);
}

void ZVNData::indexPaymentForAttributeValueAtPosition(const std::shared_ptr<Payment>& payment,
                                                      const QString& attribute, const QVariant& value,
                                                      qsizetype position)
{
    if (!payment) {
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            QStringLiteral("aPayment is nil"), "-[ZVNData indexPayment:forAttribute:value:atPosition:]");
        return;
    }
    index_.file(payment, attributeNumber(attribute), value, position);
    filingChanged();
}

void ZVNData::removePaymentFromIndexValue(const std::shared_ptr<Payment>& payment, const QString& attribute,
                                          const QVariant& value)
{
    Q_UNUSED(value); // the index knows where the payment stands
    if (!payment)
        return;
    // Found by the payment's address and not by its value, so the removal also works when the
    // value has changed since the payment was filed.
    index_.remove(PaymentAttributeIndex::addressOf(payment.get()), attributeNumber(attribute));
    filingChanged();
}

void ZVNData::removePaymentFromIndexes(const std::shared_ptr<Payment>& payment)
{
    if (!payment)
        return;
    index_.removeAll(PaymentAttributeIndex::addressOf(payment.get()));
    filingChanged();
}

void ZVNData::refilePayment(const std::shared_ptr<Payment>& payment)
{
    if (!payment)
        return;
    // The result tells which attributes moved. With 0 nothing has changed place, so neither the
    // order numbers nor the status need work; this also ends the round when the announcement made
    // by updateStatus leads back here with nothing left to move.
    const quint32 moved = index_.refile(*payment);
    if (moved == 0)
        return;
    filingChanged();
    indexPaymentsByMyAccountNamesForOrderNumbers(payment);
    // Last: the status it works out is announced, and filed, from inside.
    if (PaymentAttributeIndex::touchesRequestedFields(*payment, moved))
        payment->updateStatus();
}

void ZVNData::indexPaymentWithOldValueAndNewValueForAttribute(const std::shared_ptr<Payment>& payment,
                                                              const QVariant& oldValue,
                                                              const QVariant& newValue,
                                                              const QString& attribute)
{
    Q_UNUSED(oldValue); // the payment is taken from where it was filed, whatever the caller thought
    // Handles announcements made before or after the change. Take an account name going from A to
    // B: if the payment already holds B it is re-filed as a whole, and if it still holds A only
    // this attribute is filed, under B. An attribute without an index (a negative number) and a
    // payment not filed here are ignored.
    const int number = attributeNumber(attribute);
    if (!payment || number < 0 || !index_.contains(PaymentAttributeIndex::addressOf(payment.get())))
        return;
    // The change is made: whatever was worked out from the changed value moves with it.
    if (index_.holds(*payment, number, newValue)) {
        refilePayment(payment);
        return;
    }
    // Announced before it is made: the value to come, the rest when the change is announced or re-filed.
    index_.file(payment, number, newValue);
    filingChanged();
}

void ZVNData::indexPayment(const Notification& notification)
{
    // The announcement reaches every observing binder, and looking the object up among this
    // binder's members is what singles out its own. The shared pointer also keeps the payment
    // alive while it is re-filed.
    const std::shared_ptr<Payment> payment = index_.member(notification.object);
    if (!payment)
        return;
    const QVariantMap& info = notification.userInfo;
    indexPaymentWithOldValueAndNewValueForAttribute(payment, info.value(QStringLiteral("oldValue")),
                                                    info.value(QStringLiteral("newValue")),
                                                    info.value(QStringLiteral("attribute")).toString());
}

void ZVNData::reindexAllPaymentsWithOldMyAccountNameNewMyAccountName(const QString& oldName,
                                                                     const QString& newName)
{
    // Null is refused but an empty name is not: it counts as a name to rename from or to.
    if (oldName.isNull() || newName.isNull() || oldName == newName)
        return;
    static const QString attribute = QStringLiteral("myAccountName");
    const PaymentList payments = paymentsForAttributeValue(attribute, oldName); // a copy: filing changes it
    for (const auto& payment : payments) {
        // refilePayment follows whether or not the setter has announced the change itself; if the
        // payment already stands in the right place, it returns at once.
        payment->setMyAccountName(newName);
        refilePayment(payment);
    }
}

void ZVNData::indexPaymentsByMyAccountNamesForOrderNumbers(const std::shared_ptr<Payment>& payment)
{
    if (!payment) {
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            QStringLiteral("Payment is nil or [NSNull null]"),
            "-[ZVNData indexPaymentsByMyAccountNamesForOrderNumbers:]");
        return;
    }
    // No order number counts as 0, the number under which current payments are filed, so only
    // numbers from 1 up are recorded. Order 7 debited from "Main" puts 7 into the set of "Main";
    // order 0, or a payment without an account name, adds nothing.
    const qint64 orderNumber = payment->orderNumber().value_or(0);
    const QString name = payment->myAccountName();
    if (orderNumber < 1 || name.isEmpty())
        return;
    orderNumbersByMyAccountName_[name].insert(orderNumber);
}

void ZVNData::indexMyAccounts(const QList<std::shared_ptr<MyAccount>>& accounts)
{
    // Built anew and then put in place whole, so the names of accounts that were removed or
    // renamed disappear with the old map.
    QMap<QString, std::shared_ptr<MyAccount>> byName;
    for (const auto& account : accounts) {
        if (!account)
            continue;
        const QString name = account->myAccountName();
        // An account with a null name is found under "?". Accounts sharing a name leave only the
        // last of them in this map, though all stay in the list it was made from.
        byName.insert(name.isNull() ? QStringLiteral("?") : name, account);
    }
    myAccountsByName_ = byName;
}

void ZVNData::reindexGroups()
{
    // Turns the groups' member lists around: from a beneficiary's name to the groups that hold it.
    // It starts from nothing, so a beneficiary taken out of a group is no longer listed under it.
    QHash<QString, QList<std::shared_ptr<BenGroup>>> byBeneficiary;
    for (const auto& group : std::as_const(benGroups_.byBenGroup)) {
        if (!group)
            continue;
        for (const auto& beneficiary : group->beneficiaries()) {
            if (!beneficiary)
                continue;
            QList<std::shared_ptr<BenGroup>>& groups = byBeneficiary[beneficiary->beneficiary()];
            // The comparison is by group object, so a group that lists the same beneficiary twice
            // still appears once.
            if (!groups.contains(group))
                groups.append(group);
        }
    }
    benGroups_.byBeneficiary = byBeneficiary;
}

// --- Look-ups ---------------------------------------------------------------------------------------------

const PaymentList& ZVNData::paymentsForAttributeValue(const QString& attribute, const QVariant& value) const
{
    // Returns a reference to a list that filing can change. A caller that alters, files or removes
    // payments while walking it must take a copy first, as
    // reindexAllPaymentsWithOldMyAccountNameNewMyAccountName does.
    return index_.payments(attributeNumber(attribute), value);
}

std::shared_ptr<Payment> ZVNData::paymentWithSerial(qint64 serial) const
{
    const PaymentList& list =
        paymentsForAttributeValue(QStringLiteral("serial"), QVariant(qlonglong(serial)));
    // If several payments share the serial, the last one in the list is the answer;
    // paymentWithEndToEndId chooses likewise.
    return list.isEmpty() ? nullptr : list.last();
}

const PaymentList& ZVNData::paymentsWithMsgId(const QString& msgId) const
{
    return paymentsForAttributeValue(QStringLiteral("msgId"), msgId);
}

const PaymentList& ZVNData::paymentsWithPmtInfId(const QString& pmtInfId) const
{
    return paymentsForAttributeValue(QStringLiteral("pmtInfId"), pmtInfId);
}

std::shared_ptr<Payment> ZVNData::paymentWithEndToEndId(const QString& endToEndId) const
{
    const PaymentList& list = paymentsForAttributeValue(QStringLiteral("endToEndId"), endToEndId);
    return list.isEmpty() ? nullptr : list.last();
}

QString ZVNData::myIBANForMsgId(const QString& msgId) const
{
    const PaymentList& list = paymentsWithMsgId(msgId);
    // One payment answers for the whole message: the last one filed under this id. The result is a
    // null string when there is none.
    return list.isEmpty() ? QString() : list.last()->myIBAN();
}

const PaymentList& ZVNData::paymentsDebitedFromMyAccount(const QString& myAccountName) const
{
    return paymentsForAttributeValue(QStringLiteral("myAccountName"), myAccountName);
}

const PaymentList& ZVNData::allPaymentsWithBeneficiary(const QString& beneficiary) const
{
    return paymentsForAttributeValue(QStringLiteral("beneficiary"), beneficiary);
}

const PaymentList& ZVNData::allPaymentsWithBenName(const QString& benName) const
{
    return paymentsForAttributeValue(QStringLiteral("benName"), benName);
}

const PaymentList& ZVNData::currentPaymentsArray() const
{
    // A payment is current while it is filed under order number 0.
    return index_.payments(PaymentAttributeIndex::orderNumberAttribute(), QVariant(qlonglong(0)));
}

PaymentList ZVNData::donePaymentsArray() const
{
    PaymentList done;
    const int orderNumber = PaymentAttributeIndex::orderNumberAttribute();
    for (const auto& payment : allPayments_) {
        // Asks for the key under which the payment is filed, not for its present order number, so
        // that this list and currentPaymentsArray agree even between the announcement of a change
        // and the change itself. A payment that is not filed has no key and counts as done. Filed
        // under 0, 3, 0 and 5, four payments give the second and the fourth, in the order of
        // allPayments_.
        const auto key = index_.filedKey(PaymentAttributeIndex::addressOf(payment.get()), orderNumber);
        const bool current = key && key->type == PaymentAttributeIndex::Key::Number && key->number == 0;
        if (!current)
            done.append(payment);
    }
    return done;
}

// --- What the payment model asks of its binder ------------------------------------------------------------

std::shared_ptr<MyAccount> ZVNData::myAccountWithName(const QString& name) const
{
    // An unknown name gives null.
    return myAccountsByName_.value(name);
}

ZVNData::ItemsForGraphs& ZVNData::itemsForGraphs()
{
    recountForGraphsIfStale();
    return itemsForGraphs_;
}

const ZVNData::ItemsForGraphs& ZVNData::itemsForGraphs() const
{
    // Reading through a const binder may still recount, which changes only the counts and their
    // flag.
    recountForGraphsIfStale();
    return itemsForGraphs_;
}

// Counted from the payments as they are, as when the binder is read: no sequence of changes, undos and
// removals can leave a payment counted twice, under a former year, or after it left.
void ZVNData::recountForGraphsIfStale() const
{
    if (!graphCountsStale_)
        return;
    graphCountsStale_ = false;
    // Emptied first because the helper only adds. Exported payments of 2023 in EUR, 2023 in CHF
    // and 2024 in EUR give 2 and 1 for the years, 2 for EUR and 1 for CHF.
    itemsForGraphs_ = ItemsForGraphs();
    for (const auto& payment : allPayments_)
        if (payment)
            zvnDataCountForGraphs(itemsForGraphs_, *payment);
}

void ZVNData::addPaymentToYearsAndCurrenciesIndex(const std::shared_ptr<Payment>& payment)
{
    if (payment)
        zvnDataCountForGraphs(itemsForGraphs_, *payment);
}

// A payment without currency was counted under its kind's default currency, so it is taken off there too.
void ZVNData::removePaymentFromYearsAndCurrenciesIndex(const std::shared_ptr<Payment>& payment)
{
    if (!payment)
        return;
    // The last one takes its key away instead of leaving a 0, so a year without payments is no
    // longer listed: 2 becomes 1, then the entry goes. A key that was never counted is ignored.
    const auto takeOne = [](QMap<QString, qint64>& counts, const QString& key) {
        auto it = counts.find(key);
        if (it == counts.end())
            return;
        if (*it > 1)
            *it -= 1;
        else
            counts.erase(it);
    };
    // Read from the payment as it is now, so this must be called before its year or currency
    // changes. Whether it is refused or exported is not tested either; the caller must pass only a
    // payment that was counted.
    const QString year = payment->paymentsYear();
    const QString currency = payment->currency();
    takeOne(itemsForGraphs_.paymentsYear, year.isNull() ? QStringLiteral("") : year);
    takeOne(itemsForGraphs_.currency, currency.isEmpty() ? payment->defaultCurrency() : currency);
}

// --- Reading helpers --------------------------------------------------------------------------------------

void ZVNData::renumberEntriesSerials()
{
    // There is no test for null, so the list must hold none; a list made by filteredNSNullPayments
    // meets that.
    for (const auto& payment : allPayments_)
        payment->updateSerial();
}

PaymentList ZVNData::filteredNSNullPayments(const std::vector<ArchiveValue>& values)
{
    PaymentList payments;
    payments.reserve(qsizetype(values.size()));
    for (const ArchiveValue& value : values) {
        // A value that gives no Payment is dropped and the others keep their order: five values,
        // two of them without a payment, give a list of three.
        if (auto payment = value.toObjectOfClass<Payment>())
            payments.append(std::move(payment));
    }
    return payments;
}

void ZVNData::indexAllBeneficiariesForOpticalReader()
{
    for (const auto& beneficiary : std::as_const(allBeneficiaries_)) {
        // Beneficiaries are Payment objects too, and may carry the date and number of an order.
        // Both are cleared before the beneficiary is indexed: the date becomes an invalid
        // QDateTime, the number 0. The objects themselves are changed, so whoever shares them sees
        // it, and the map must hold no null entry.
        beneficiary->setOrderDate(QDateTime());
        beneficiary->setOrderNumber(0);
        indexBeneficiaryForOpticalReader(beneficiary);
    }
}
