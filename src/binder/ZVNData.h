// The in-memory model of one binder and the root object of its file: the binder's payments (current and
// done), its beneficiary templates and their groups, its own debit accounts, the users of a protected
// binder, its preferences, recurring orders, remembered bank logins, bank-connection log and bills index.
// Beside the stored state it keeps derived indexes that are never trusted from the file and are rebuilt each
// time a binder is read: the payment attribute indexes, the order numbers per debit account, the own
// accounts by name, the groups of each beneficiary and the counts of exported payments per year and
// currency.
//
// Stable interface for the binder's operations: the fields below are what the payment, beneficiary,
// own-account and document operations work on. Owned by its document (or by whoever reads a binder file to
// copy, merge or import it). A binder made on the main thread is used there only; one made on another
// thread (read to check or import it) stays on that thread and observes no notifications.
#pragma once

#include "binder/PaymentAttributeIndex.h"
#include "model/BinderData.h"
#include "platform/ArchiveObject.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class BenGroup;
class Decimal;
class FinishingArchiveWrite;
class MyAccount;
class ZVNBankLogins;
class ZVNDocPrefs;
class RetainedEDocumentsManager;
class ZVNPdfOcrManager;
class ZVNRecurrenceManager;
struct Notification;

class ZVNData : public ArchiveObject, public BinderData
{
public:
    // The layout version this program writes; files of versions 0 to 3 are migrated when read.
    static constexpr int currentVersion = 4;

    // An item of the own-accounts menu: a separator, or an account's name with the action that debits
    // the selected payments from it.
    struct MenuItem
    {
        bool isSeparator = false;
        QString title;
        QString action; // "debitSelectedPayments:" for an account item
        bool operator==(const MenuItem&) const = default;
    };
    // The groups of beneficiaries by name, and (derived) the groups that hold each beneficiary name.
    struct BenGroups
    {
        QMap<QString, std::shared_ptr<BenGroup>> byBenGroup;
        QHash<QString, QList<std::shared_ptr<BenGroup>>> byBeneficiary; // each group once per name
    };
    // Counts of exported payments per currency and per year (the archive's graphs and year buttons).
    struct ItemsForGraphs
    {
        QMap<QString, qint64> currency;
        QMap<QString, qint64> paymentsYear;
    };

    // A new, empty binder with default preferences and a new recurring-orders store.
    ZVNData();
    ~ZVNData() override;
    ZVNData(const ZVNData&) = delete;
    ZVNData& operator=(const ZVNData&) = delete;

    // --- Archive ----------------------------------------------------------------------------------------
    static QString staticArchiveClassName() { return QStringLiteral("ZVNData"); }
    QString archiveClassName() const override { return staticArchiveClassName(); }
    void encodeWithCoder(KeyedArchiver& coder) const override;
    // Reads every layout version: missing keys leave the defaults, stray elements are dropped, binders of
    // version 2 and lower get new serials, the derived indexes are rebuilt.
    bool initWithCoder(KeyedUnarchiver& coder) override;
    // The classes a binder file may hold, and the bounds its reading keeps.
    static const ArchiveClassSet& secureCodingClasses();
    static const ArchiveLimits& archiveLimits();
    // A binder read from its archive; null and a message when the data is no readable binder.
    static std::shared_ptr<ZVNData> zvnDataWithArchivedData(const QByteArray& data, QString* error = nullptr);
    // The same from a file, which is only read.
    static std::shared_ptr<ZVNData> zvnDataWithContentsOfFile(const QString& path, QString* error = nullptr);
    // A binder read on another thread, handed to the main thread to be shown there: from now on it belongs
    // to the main thread and observes what a binder read there observes. On the main thread, once the
    // reading thread has let go of it.
    void adoptOnMainThread();
    QByteArray archivedData(QString* error = nullptr) const;
    // Writes atomically: a failure leaves the previous file as it was and says why.
    bool writeToFile(const QString& path, QString* error = nullptr) const;
    // The same, returning once the binder is copied (KeyedArchiver::snapshotOfGraph): the copy is encoded
    // and the file finished on other threads, the last of which calls `finished` with the outcome; the
    // binder may change meanwhile, the file holds it as it was at the call. Null with the reason when
    // nothing was started.
    std::unique_ptr<FinishingArchiveWrite> writeToFileFinishingElsewhere(
        const QString& path, std::function<void(bool ok, const QString& error)> finished,
        QString* error = nullptr) const;

    // --- Resets -----------------------------------------------------------------------------------------
    // For a new binder made from a copy of another: no payments, log, e-documents or counts, default
    // preferences; beneficiaries, groups, own accounts, users, recurring orders, logins and bills stay.
    void removeDataExceptBeneficiariesGroupsMyAccounts();
    // After a cancelled import: no payments, beneficiaries, groups or counts; own accounts with their menu,
    // users, preferences, recurring orders and logins stay. Announces the change to the lists and menus.
    void resetBinder();
    // After a crash: the beneficiaries, groups and own accounts (with their menu) as the crash backup kept
    // them, in place of those read from the file; the derived indexes are rebuilt and the lists told.
    void restoreBeneficiariesGroupsMyAccounts(const QMap<QString, std::shared_ptr<Payment>>& beneficiaries,
                                              const QList<std::shared_ptr<BenGroup>>& groups,
                                              const QList<std::shared_ptr<MyAccount>>& accounts,
                                              const QList<MenuItem>& menuItems);

    // --- Fields -----------------------------------------------------------------------------------------
    // Every payment in the order of entry. Replacing the list files the new payments in the indexes and
    // counts them for the graphs anew.
    const PaymentList& allPayments() const { return allPayments_; }
    void setAllPayments(const PaymentList& payments);
    // Beneficiary templates by beneficiary name.
    QMap<QString, std::shared_ptr<Payment>>& allBeneficiaries() { return allBeneficiaries_; }
    const QMap<QString, std::shared_ptr<Payment>>& allBeneficiaries() const { return allBeneficiaries_; }
    // Templates by account key (post account, bank account, clearing, IBAN), for the code-line readers.
    QHash<QString, PaymentList>& allIndexedBeneficiariesForOpticalReader() { return opticalIndex_; }
    QList<std::shared_ptr<MyAccount>>& allMyAccounts() { return allMyAccounts_; }
    const QList<std::shared_ptr<MyAccount>>& allMyAccounts() const { return allMyAccounts_; }
    // The own accounts by name ("myAccountName" in the file).
    const QMap<QString, std::shared_ptr<MyAccount>>& allIndexedMyAccounts() const
    {
        return myAccountsByName_;
    }
    BenGroups& allBenGroups() { return benGroups_; }
    const BenGroups& allBenGroups() const { return benGroups_; }
    // Never null: a binder always has its preferences (a null given is replaced by defaults).
    const std::shared_ptr<ZVNDocPrefs>& docPrefs() const { return docPrefs_; }
    void setDocPrefs(const std::shared_ptr<ZVNDocPrefs>& prefs);
    // Users of a protected binder ("users", "admin", "currentUser"); none once the protection is removed.
    const std::optional<QVariantMap>& users() const { return users_; }
    void setUsers(const std::optional<QVariantMap>& users) { users_ = users; }
    void setCurrentUser(const QVariant& user);
    // The bank-connection log.
    const QString& log() const { return log_; }
    void setLog(const QString& text) { log_ = text.isNull() ? QStringLiteral("") : text; }
    void appendToLog(const QString& text) { log_ += text; }
    // Made on first use.
    const std::shared_ptr<ZVNPdfOcrManager>& pdfOcrManager();
    void setPdfOcrManager(const std::shared_ptr<ZVNPdfOcrManager>& manager) { pdfOcrManager_ = manager; }
    const std::shared_ptr<ZVNRecurrenceManager>& recurrenceManager() const { return recurrenceManager_; }
    void setRecurrenceManager(const std::shared_ptr<ZVNRecurrenceManager>& manager);
    // An earlier edition's e-documents store found in the file; never written back.
    const std::shared_ptr<RetainedEDocumentsManager>& eDocumentsManager4() const { return eDocumentsManager_; }
    void setEDocumentsManager(const std::shared_ptr<RetainedEDocumentsManager>& manager)
    {
        eDocumentsManager_ = manager;
    }
    // Made on first use.
    const std::shared_ptr<ZVNBankLogins>& bankLogins();
    void setBankLogins(const std::shared_ptr<ZVNBankLogins>& logins) { bankLogins_ = logins; }
    // The binder's accounting manager (chart of accounts and accounting entries) as its own keyed archive,
    // kept as bytes under "accountingManager": its classes stand above the binder, and a stored manager that
    // cannot be read must not keep the binder from opening. Earlier editions pass the key over. Empty when
    // the binder has none.
    const QByteArray& accountingManagerArchive() const { return accountingManagerArchive_; }
    void setAccountingManagerArchive(const QByteArray& data) { accountingManagerArchive_ = data; }
    // A stored manager that could not be read, kept as it was under "accountingManagerSetAside"; once set, it
    // is never replaced.
    const QByteArray& accountingManagerSetAside() const { return accountingManagerSetAside_; }
    void setAccountingManagerSetAside(const QByteArray& data)
    {
        if (accountingManagerSetAside_.isEmpty())
            accountingManagerSetAside_ = data;
    }
    const QList<MenuItem>& allMyAccountsMenuItems() const { return menuItems_; }
    // The stored titles are made again from the new items at the next save.
    void setAllMyAccountsMenuItems(const QList<MenuItem>& items)
    {
        menuItems_ = items;
        menuItemsTitles_.clear();
    }
    const QStringList& allMyAccountsMenuItemsTitles() const { return menuItemsTitles_; }
    void setAllMyAccountsMenuItemsTitles(const QStringList& titles) { menuItemsTitles_ = titles; }
    // Counted again from the payments as they are when a change may have moved them.
    ItemsForGraphs& itemsForGraphs();
    const ItemsForGraphs& itemsForGraphs() const;
    // Cached own-account information for the account summaries: "all", "wantingDownload", "heigthForBank".
    QVariantMap& accountsInfos() { return accountsInfos_; }

    // The menu's stored form: "-" for a separator, the title of an item that has one.
    static QStringList menuItemsTitlesForMenuItems(const QList<MenuItem>& items);
    // "-" or a null text gives a separator, any other text an account item.
    static QList<MenuItem> menuItemsForMenuItemsTitles(const QStringList& titles);

    // --- Preferences reached through the binder -----------------------------------------------------------
    QString currentCurrency() const;
    void setCurrentCurrency(const QString& value);
    QString currentYear() const;
    void setCurrentYear(const QString& value);
    QString currentQuarter() const;
    void setCurrentQuarter(const QString& value);
    void setTagForWantedGraphInPrefs(qint64 tag);
    qint64 markedDisplayModeInPreferences() const;
    void setMarkedDisplayModeInPreferences(qint64 mode);
    bool wantsAccessKey() const;
    void setWantsAccessKey(bool value);
    void setWantsBcnNetkey(bool value);

    // --- Payment attribute indexes ------------------------------------------------------------------------
    static QStringList indexedAttributes() { return PaymentAttributeIndex::indexedAttributes(); }
    const PaymentAttributeIndex& allIndexedPayments() const { return index_; }
    // Empty value maps, the empty own-accounts map and empty group maps.
    void setupIndexDictionaries();
    // Empty value maps for every indexed attribute, and no payment counted for the graphs.
    void setupPaymentsDictionary();
    // Files every payment of allPayments, in order, with indexPaymentForAllAttributes.
    void indexZvnData();
    // Files the payment under every attribute, counts it for the graphs and its order number per account.
    void indexPaymentForAllAttributes(const std::shared_ptr<Payment>& payment);
    // Files it under every attribute, a current payment at that place of the current list; not under its
    // account's order numbers.
    void indexPaymentForAllAttributesAtIndex(const std::shared_ptr<Payment>& payment, qsizetype position);
    void indexPaymentForAttributeValue(const std::shared_ptr<Payment>& payment, const QString& attribute,
                                       const QVariant& value);
    void indexPaymentForAttributeValueAtPosition(const std::shared_ptr<Payment>& payment,
                                                 const QString& attribute, const QVariant& value,
                                                 qsizetype position);
    // Takes the payment out of the list it stands in for the attribute.
    void removePaymentFromIndexValue(const std::shared_ptr<Payment>& payment, const QString& attribute,
                                     const QVariant& value);
    // Takes the payment out of every attribute list (order numbers per account stay).
    void removePaymentFromIndexes(const std::shared_ptr<Payment>& payment);
    // The one way a payment of this binder is filed anew once it has changed: under every indexed
    // attribute whose value moved, those worked out from the changed fields included (a date's year, month
    // and quarter, an order date's year and month, the amount's text), in the counts for the graphs and
    // under its debit account's order numbers. Its status is worked out again when a requested field
    // moved. Cheap when nothing moved; a payment of another binder is ignored.
    void refilePayment(const std::shared_ptr<Payment>& payment);
    // Re-files a payment of this binder after an indexed attribute changed; other payments and attributes
    // are ignored. Announced once the payment holds the new value, the payment is re-filed whole
    // (refilePayment); announced before the change is made, the attribute alone is filed under the value
    // to come, and the rest follows with the announcement or re-filing after the change.
    void indexPaymentWithOldValueAndNewValueForAttribute(const std::shared_ptr<Payment>& payment,
                                                         const QVariant& oldValue, const QVariant& newValue,
                                                         const QString& attribute) override;
    // The handler of "ZVNPaymentShouldBeIndexedNotification".
    void indexPayment(const Notification& notification);
    // Moves every payment debited from the old account name to the new one.
    void reindexAllPaymentsWithOldMyAccountNameNewMyAccountName(const QString& oldName,
                                                                const QString& newName);
    void indexPaymentsByMyAccountNamesForOrderNumbers(const std::shared_ptr<Payment>& payment);
    const QHash<QString, QSet<qint64>>& allIndexedPaymentsByMyAccountNamesForOrderNumbers() const
    {
        return orderNumbersByMyAccountName_;
    }
    // Files each account under its name ("?" without one); a later one of the same name wins.
    void indexMyAccounts(const QList<std::shared_ptr<MyAccount>>& accounts);
    // Rebuilds the groups of each beneficiary from the groups.
    void reindexGroups();

    // --- Look-ups -----------------------------------------------------------------------------------------
    // The list under the value, as held: read it, copy it before changing payments. Empty for an attribute
    // that is not indexed or a value no payment has.
    const PaymentList& paymentsForAttributeValue(const QString& attribute, const QVariant& value) const;
    std::shared_ptr<Payment> paymentWithSerial(qint64 serial) const;
    const PaymentList& paymentsWithMsgId(const QString& msgId) const;
    const PaymentList& paymentsWithPmtInfId(const QString& pmtInfId) const;
    std::shared_ptr<Payment> paymentWithEndToEndId(const QString& endToEndId) const;
    QString myIBANForMsgId(const QString& msgId) const;
    const PaymentList& paymentsDebitedFromMyAccount(const QString& myAccountName) const;
    const PaymentList& allPaymentsWithBeneficiary(const QString& beneficiary) const;
    const PaymentList& allPaymentsWithBenName(const QString& benName) const;
    // The payments of order number 0, as held; the others in the order of allPayments.
    const PaymentList& currentPaymentsArray() const;
    PaymentList donePaymentsArray() const;

    // --- What the payment model asks of its binder -------------------------------------------------------
    std::shared_ptr<MyAccount> myAccountWithName(const QString& name) const override;
    // Add one to (take one from) the counts for the graphs. The binder keeps its counts in step with its
    // payments by itself (every filing change has them counted again before they are next read): these
    // serve callers that count payments of their own.
    void addPaymentToYearsAndCurrenciesIndex(const std::shared_ptr<Payment>& payment) override;
    void removePaymentFromYearsAndCurrenciesIndex(const std::shared_ptr<Payment>& payment);

    // --- Reading helpers ----------------------------------------------------------------------------------
    // Gives every payment a new serial (binders of layout version 2 and lower).
    void renumberEntriesSerials();
    // The payments among the values, in order; anything else is dropped.
    static PaymentList filteredNSNullPayments(const std::vector<ArchiveValue>& values);
    // Templates filed under their own names (nameless ones dropped); an orange-slip template whose account
    // is no valid postal account with reference loses the account.
    static QMap<QString, std::shared_ptr<Payment>> filteredBeneficiariesPA5Accounts(const ArchiveValue& read);
    // Prepares the templates for the code-line readers: no order date, order number 0.
    void indexAllBeneficiariesForOpticalReader();

    // --- Beneficiary templates and their groups ------------------------------------------------------------
    // Defined in ZVNDataBeneficiaries.cpp. A template is a payment filed under its own beneficiary name
    // (names compared exactly); a group holds templates by name; templates held by no group form the
    // unfiled group, which is only a view and never stored.
    std::shared_ptr<Payment> beneficiaryWithName(const QString& name) const;
    PaymentList beneficiariesWithNames(const QStringList& names) const;
    PaymentList allBeneficiariesArray() const;
    QStringList allBeneficiariesNames() const;
    // Stores a template made from the payment (a scanned QR payment becomes a manual QR template) and
    // puts it in place of the former one of that name in the code-line index and the groups. A payment
    // without a beneficiary name is reported to the error log and not stored.
    void addToBeneficiaries(const std::shared_ptr<Payment>& payment);
    void addToBeneficiariesToBenGroup(const std::shared_ptr<Payment>& payment, const QString& groupName);
    // A template of another binder, filed unchanged (no code-line or group work).
    void addImportedBeneficiary(const std::shared_ptr<Payment>& beneficiary);
    void renameBeneficiaryNewName(const std::shared_ptr<Payment>& beneficiary, const QString& newName);
    void deleteBeneficiary(const std::shared_ptr<Payment>& beneficiary);
    // After several payments got a new beneficiary name at once: each new name is stored and filed into
    // the groups of its former name.
    struct RenamedBeneficiary
    {
        QString oldName;
        std::shared_ptr<Payment> payment;
    };
    void renameBeneficiaries(const QList<RenamedBeneficiary>& changes);
    // Handler of "ZVNBeneficiariesShouldBeRenamedNotification" (the infos sheet): "changedBeneficiaries" holds
    // {"oldName", "payment"} maps; only this binder's payments are re-filed, and the panes are asked to reload.
    void renameBeneficiariesNotification(const Notification& notification);

    std::shared_ptr<BenGroup> groupNamed(const QString& name) const;
    bool doesGroupNameExist(const QString& name) const;
    bool addBenGroup(const std::shared_ptr<BenGroup>& group);
    bool renameBenGroupWithName(const std::shared_ptr<BenGroup>& group, const QString& newName);
    void removeBenGroup(const std::shared_ptr<BenGroup>& group);
    void moveBeneficiaryIntoBenGroup(const std::shared_ptr<Payment>& beneficiary, const QString& groupName);
    void removeBeneficiaryFromGroup(const std::shared_ptr<Payment>& beneficiary,
                                    const std::shared_ptr<BenGroup>& group);
    void inGroupsRenameBeneficiaryPreviouslyNamed(const std::shared_ptr<Payment>& beneficiary,
                                                  const QString& oldName);
    void updateBeneficiaryInBenGroups(const std::shared_ptr<Payment>& beneficiary);
    QStringList groupNamesForBeneficiary(const QString& name) const;
    static bool isGroupNameUnfiledGroupName(const QString& name);

    std::shared_ptr<BenGroup> unfiledBenGroup() const;
    QList<std::shared_ptr<BenGroup>> allFiledBenGroupsArray() const;
    QList<std::shared_ptr<BenGroup>> allBenGroupsArray() const;
    QStringList allBenGroupsNames() const;
    PaymentList allUnfiledBeneficiaries() const; // no order
    PaymentList allUnfiledBeneficiariesArray() const;
    bool doUnfiledBeneficiariesExist() const;
    // Null when no group has the name.
    std::optional<PaymentList> beneficiariesInGroup(const QString& name) const;
    // Maps of "groupName" and "benNames", then the unfiled names: the beneficiaries pane.
    QVariantList allFiledBenGroupsNames() const;
    QStringList allUnfiledBeneficiariesNames() const;
    QVariantList allBenGroupsAndUnfiledBeneficiaries() const;
    QStringList allFiledBeneficiariesNames() const;
    QStringList storedBeneficiariesNamesFromNames(const QStringList& names) const;

    // Payments by the beneficiary names of templates.
    PaymentList allPaymentsInGroup(const QString& groupName) const;
    PaymentList allUnfiledPaymentsSetInArchive() const;
    PaymentList allPaymentsWithBeneficiaries(const PaymentList& beneficiaries) const;

    // The code-line index: templates by the account keys a scanned slip or bill shows.
    static QStringList opticalKeysForBeneficiary(const Payment& beneficiary);
    void indexBeneficiaryForOpticalReader(const std::shared_ptr<Payment>& beneficiary);
    void removeBeneficiaryFromOpticalReaderIndex(const std::shared_ptr<Payment>& beneficiary);
    PaymentList beneficiariesWithOpticalPostAccount(const QString& postAccount) const;
    PaymentList beneficiariesWithOpticalBankAccount(const QString& bankAccount) const;
    PaymentList beneficiariesWithOpticalBankPostAccount(const QString& postAccount) const;
    PaymentList beneficiariesWithOpticalClearing(const QString& clearing) const;
    PaymentList qrBeneficiariesWithIban(const QString& iban) const;
    PaymentList allBeneficiariesWithIban(const QString& iban) const;
    PaymentList allBeneficiariesWithClearing(const QString& clearing) const;
    PaymentList beneficiariesWithSameIbanForPostAccount(const QString& postAccount) const;

    // --- Own accounts ------------------------------------------------------------------------------------
    // Defined in ZVNDataMyAccounts.cpp. Searches walk allMyAccounts from first to last: its order breaks
    // ties. An own account is found from any form the system writes it in: its name, account number,
    // bank-connection identifier, statement folder, IBAN (any letter case and grouping), the number as a
    // bare account at the account's own clearing, or a piece of its IBAN that only one account holds.
    std::shared_ptr<MyAccount> myAccountWithAnyAccountRepresentation(const QString& representation) const;
    QList<std::shared_ptr<MyAccount>> myAccountsWithAnyAccountRepresentation(const QString& representation) const;
    QString myIBANForAccountWithAnyRepresentation(const QString& representation) const;
    QString myAccountNameWithAnyAccountRepresentation(const QString& representation) const;
    QString myAccountNumberWithAnyAccountRepresentation(const QString& representation) const;
    QString myAccountForBankConnectionForAccountWithAnyRepresentation(const QString& representation) const;
    QString myAccountAsDirectoryForAccountWithAnyRepresentation(const QString& representation) const;
    bool couldFindBankConnectionAccount(const QString& representation) const;
    bool doesMyAccountWithAnyRepresentationWantISO20022(const QString& representation) const;
    bool areExtractsForAccountLocked(const QString& representation) const;
    bool accountBelongsToContract(const QString& account, const QString& contract) const;

    QString myAccountForMyAccountNamed(const QString& name) const;
    bool isMyAccountNamedActive(const QString& name) const;
    bool doesThisMyAccountNameAllreadyExist(const QString& name) const;
    // The own account that new payments are debited from when the preferences ask for it: the one last
    // used for debiting while it exists; else, when the binder holds a single active own account, that
    // one (a new binder has used none yet); else none ("").
    QString automaticDebitMyAccountName() const;
    QString contractForAccountName(const QString& name) const; // "" without one
    void storeBankConnectionAccountForMyAccount(const QString& identifier,
                                                const std::shared_ptr<MyAccount>& account);

    using MyAccountList = QList<std::shared_ptr<MyAccount>>;
    QStringList allMyIBANs() const;
    QStringList allMyIBANsForBank(const QString& bank) const;
    QStringList allMyIBANsForContract(const QString& contract) const;
    QVariantList allMyAccountsRepresentations() const;
    MyAccountList allMyAccountsConnectingToBank() const;
    QStringList allMyAccountsForBankConnection() const;
    QStringList myAccountNamesWithoutAccountForBankConnection() const;
    MyAccountList allMyAccountsWithBankInterfaceNotMatched() const;
    MyAccountList myAccountsForBank(const QString& bank) const;
    MyAccountList myAccountsForBankContract(const QString& bank, const QString& contract) const;
    QStringList myAccountsAsdirectoriesForBankContract(const QString& bank, const QString& contract) const;
    MyAccountList myAccountsForMyAccountForBankConnection(const QString& identifier) const;
    MyAccountList myAccountsWithIBAN(const QString& iban) const;
    MyAccountList myAccountsWithInterfaceIdentifier(qint64 identifier) const;
    std::shared_ptr<MyAccount> myAccountWithDirectoryName(const QString& name) const;
    MyAccountList allMyAccountsAcceptingEDocumentsImport() const;
    QStringList allMyIBANsAcceptingEDocumentsImport() const;
    QVariantList allMyAccountsInfosAcceptingDraggedEDocumentsAsDatasource() const;
    // Gives bank accounts whose number is a Swiss IBAN that IBAN; answers the names still without one.
    QStringList myAccountsWithoutIBANs();

    // The user's order of the accounts: the titles of the menu's account items.
    QStringList allOrderedMyAccountNames() const;
    QStringList orderedAccountNames(const QStringList& names) const;
    QList<MenuItem> allActiveMyAccountsMenuItems() const;
    void addAMyAccount(const std::shared_ptr<MyAccount>& account);
    void removeAMyAccount(const std::shared_ptr<MyAccount>& account);
    void removeFromMenuItemsMyAccountNamed(const QString& name);
    void indexModifiedMyAccountOldName(const std::shared_ptr<MyAccount>& account, const QString& oldName);
    void removeUnusedMyAccounts();
    // The own-accounts editor's result: its accounts by name become the binder's own accounts (the list
    // and the name index agree, so what is saved is what is shown). An account keeps the place of the
    // listed account it is or copies (same name); new ones follow in menu order, then by name.
    void setAllIndexedMyAccounts(const QMap<QString, std::shared_ptr<MyAccount>>& accountsByName);
    // The menu first, so that new accounts take its order.
    void replaceIndexedMyAccountsMenus(const QMap<QString, std::shared_ptr<MyAccount>>& accountsByName,
                                       const QList<MenuItem>& items);
    // What the own-accounts editor and the statements view's menus work on: copies, so nothing reaches
    // the binder before the editor hands its result back.
    QList<MenuItem> copiedMyAccountsMenuItems() const { return menuItems_; }
    QList<MenuItem> copiedActiveMyAccountsMenuItems() const { return allActiveMyAccountsMenuItems(); }
    // The active accounts of this binder whose statements can be read again (those with a bank interface).
    QList<MenuItem> copiedMyAccountsMenuItemsForReparse() const;
    // A copy of every indexed account by name; an account that cannot be copied is reported and left out.
    QMap<QString, std::shared_ptr<MyAccount>> copiedIndexedMyAccounts() const;

    // Maintenance: the own accounts written to the user's Desktop and taken back from there (into this
    // or another binder). Logic only: the caller beeps on a failure.
    static QString myAccountsDesktopFileName() { return QStringLiteral("MyAccounts.zvmyaccounts"); }
    // Writes every own account, atomically, to the Desktop file; false and why when it cannot.
    bool saveAllMyAccountsToDesktop(QString* error = nullptr) const;
    struct DesktopAccountsImport
    {
        bool read = false; // false: no file was read, error says why
        QString error;
        QString fileName;
        QStringList added;   // names, in the file's order
        QStringList skipped; // already here (same name and IBAN), nameless, or a name another account has
    };
    // Reads the first Desktop file, in name order, with the export's extension. The file is refused as a
    // whole unless it is a list of own accounts within the size and depth limits. Accounts the binder
    // lacks join the list, the name index and the menu; when any did, the own-accounts window is asked
    // for. An account named like one of the binder's never replaces it.
    DesktopAccountsImport loadMyAccountsFromDesktop();

    // --- Balances view and the shared stores ------------------------------------------------------------
    // Defined in ZVNDataBalances.cpp. The shared stores are reached through BinderSharedStores.
    // The rows of the balances view, rebuilt from the own accounts in the user's order: under "all" and
    // "wantingDownload" a map bank -> {"logo", "logoName", "accounts": rows}; each row holds the plain texts
    // "accountNameAndCurrency", "total", "bank", "account" ("" without IBAN) and "myAccountName", and the
    // flags "wantsDownload" and "isInactive". Beside them "sortedMyAccountNames", "sortedBanks", "gap",
    // "interLinesSpacing", "lineHeight", "logoHeight", "heigthForBank" (bank -> height) and
    // "frameHeightForInfos". A bank's logo is the resource path of its picture, "" where none is shipped
    // (the view then draws the bank's name, see ZVNBankLogos), and "logoName" the picture's name.
    void refreshAccountsInfos();
    const QVariantMap& accountsInfos() const { return accountsInfos_; }
    QVariantMap accountsInfosForAllAccounts() const;
    // The current balance of the named account as an amount text; "" when none is known.
    QString amountForAccount(const QString& name) const;
    // The resource path of the clearing's bank picture; "" when none is shipped.
    static QString logoForClearing(const QString& clearing);
    // The balance of the newest statement entry of the own account of that name / found from any written
    // form; false (and every out-value cleared) when the account is unknown, has no entries or is locked.
    bool getCurrentBalanceGetDateGetDateUpdatedForAccountNamed(Decimal* balance, QDateTime* date,
                                                                QDateTime* dateUpdated,
                                                                const QString& name) const;
    bool getCurrentBalanceGetDateGetDateUpdatedForAccount(Decimal* balance, QDateTime* date,
                                                          QDateTime* dateUpdated,
                                                          const QString& representation) const;
    // The download folders (created) of the accounts that want downloads and have an IBAN and an
    // implemented bank connection, in account order.
    QStringList bankDownloadsDirectories() const;
    // The bank code of the named account's implemented connection; a null text otherwise.
    QString shortNameOfConnectionInterfaceIDIfImplementedOfMyaccountNamed(const QString& name) const;
    // In the user's order, the accounts that have e-documents at their bank or accept imported ones.
    MyAccountList allCurrentMyAccountsHavingEDocuments() const;
    QStringList allYearsInEDocuments() const;
    // For each active account of that implemented bank and contract, its identifier at the bank; for one
    // without, the identifier another binder records for its IBAN, else "ZVN_NOT_FOUND".
    QStringList myAccountsForBankConnectionForBankContract(const QString& bank,
                                                           const QString& contract) const;

    // --- Payments and orders -----------------------------------------------------------------------------
    // Defined in ZVNDataPayments.cpp. Every change keeps the attribute indexes in step.
    // An orange-slip payment whose account is no postal account with reference loses the account first.
    void addPayment(const std::shared_ptr<Payment>& payment);
    void copyAndAddAPayment(const std::shared_ptr<Payment>& payment) { addPayment(payment); }
    // Refused and reported unless 0 <= position < number of payments.
    bool addPaymentAtIndex(const std::shared_ptr<Payment>& payment, qsizetype position);
    void newOpticalPayment(const std::shared_ptr<Payment>& payment);
    void newOCRFailedPayment(const std::shared_ptr<Payment>& payment) { newOpticalPayment(payment); }
    std::shared_ptr<Payment> paymentInData(const QString& className);
    void replacePaymentWithPayment(const std::shared_ptr<Payment>& old, const std::shared_ptr<Payment>& replacement);
    void deletePayment(const std::shared_ptr<Payment>& payment);
    // With a null name the payments are no longer debited from any account.
    void debitPaymentsWithAccount(const PaymentList& payments, const QString& myAccountName);
    void debitAPaymentWithAccount(const std::shared_ptr<Payment>& payment, const QString& myAccountName);
    // Copies the debit fields of this binder's own account of that name into the payment (not filed).
    void fillDebitFieldsOfPayment(Payment& payment, const QString& myAccountName) const;
    void doNotDebitPayments(const PaymentList& payments);
    void doNotDebitAPayment(const std::shared_ptr<Payment>& payment);

    void repareOrderNumbers();
    // Null without any payment, 0 with only current payments.
    std::optional<qint64> highestOrderNumber();
    std::optional<qint64> lastOrderNumber() { return highestOrderNumber(); }
    std::optional<qint64> lastOrderNumberForAccount(const QString& representation) const;
    // -1: every done payment; null when no order has the number.
    std::optional<PaymentList> paymentsInOrder(qint64 orderNumber) const;
    std::optional<QVariantMap> orderInfoForOrderNumber(qint64 orderNumber) const;
    struct OrderSummary
    {
        QString account = QStringLiteral("all");
        QString year = QStringLiteral("all");
        QString quarter = QStringLiteral("all");
    };
    bool forOrderNumber(qint64 orderNumber, OrderSummary* summary) const;
    PaymentList paymentsForOrdersYear(const QString& year) const;
    void removeFromIndexOrderWithNumber(qint64 orderNumber);
    // Turns the order's payments back into current payments, re-filed under every attribute that changed.
    void deleteOrderWithNumber(qint64 orderNumber);
    void deleteLastOrder();
    PaymentList paymentsWithStatusExportable() const;
    QStringList allPaymentsYearsInArchives() const;
    QString previousYear() const;

    MyAccountList uncompletedMyAccounts() const;
    QStringList allMyAccountsNames() const;
    QStringList allActiveMyAccountsNames() const;
    QStringList activeMyAccountNamesWantingDownload() const;
    QStringList myAccountNamesWantingDownload() const;
    QStringList myIBANsWantingDownload() const;
    QStringList myAccountNamesWantingDownloadForBank(const QString& bank) const;
    bool doesOneAccountWantDownloadsForBank(const QString& bank) const;
    bool doesOneAccountWantDownloads() const;
    bool isDocumentProtected() const;
    bool isUserAdmin() const;

    // --- Period and currency queries ----------------------------------------------------------------------
    // Defined in ZVNDataPeriods.cpp. A null, empty or "all" year, quarter or currency restricts nothing; a
    // month must be given. The basic selections include current payments; the combined ones answer done
    // payments only.
    PaymentList allPaymentsForYear(const QString& year) const;
    PaymentList allPaymentsForQuarter(const QString& quarter) const;
    PaymentList allPaymentsForCurrency(const QString& currency) const;
    PaymentList allPaymentsForMonth(const QString& month) const;
    // "group" selects the payments of a group of beneficiaries.
    PaymentList allPaymentsForAttributeWithValue(const QString& attribute, const QVariant& value) const;
    PaymentList paymentsInYearQuarterWithCurrency(const QString& year, const QString& quarter,
                                                  const QString& currency) const;
    PaymentList paymentsForYearQuarterCurrencyAttributeNameValue(const QString& year, const QString& quarter,
                                                                 const QString& currency, const QString& attribute,
                                                                 const QVariant& value) const;
    PaymentList paymentsForYearCurrencyAttributeNameValue(const QString& year, const QString& currency,
                                                          const QString& attribute, const QVariant& value) const;
    PaymentList paymentsForYearCurrencyMonthAttributeNameValue(const QString& year, const QString& currency,
                                                               const QString& month, const QString& attribute,
                                                               const QVariant& value) const;
    PaymentList paymentsInYearWithCurrencyForAll(const QString& year, const QString& currency,
                                                 const QString& month) const;
    PaymentList paymentsInYearQuarterWithCurrencyForOrderNumber(const QString& year, const QString& quarter,
                                                                const QString& currency, qint64 orderNumber) const;
    PaymentList paymentsInYearQuarterWithCurrencyForBeneficiary(const QString& year, const QString& quarter,
                                                                const QString& currency,
                                                                const QString& beneficiary) const;
    PaymentList paymentsInYearMonthWithCurrencyForBeneficiary(const QString& year, const QString& month,
                                                              const QString& currency,
                                                              const QString& beneficiary) const;
    PaymentList paymentsInYearQuarterWithCurrencyForMyAccount(const QString& year, const QString& quarter,
                                                              const QString& currency, const QString& account) const;
    PaymentList paymentsInYearMonthWithCurrencyForMyAccount(const QString& year, const QString& month,
                                                            const QString& currency, const QString& account) const;
    PaymentList paymentsInYearQuarterWithCurrencyForGroup(const QString& year, const QString& quarter,
                                                          const QString& currency, const QString& group) const;
    PaymentList paymentsInYearMonthWithCurrencyForGroup(const QString& year, const QString& month,
                                                        const QString& currency, const QString& group) const;
    PaymentList unfiledPaymentsForYearCurrency(const QString& year, const QString& currency) const;
    PaymentList unfiledPaymentsForYearMonthCurrency(const QString& year, const QString& month,
                                                    const QString& currency) const;
    QStringList allYearsForGraphs() const;
    QStringList allCurrenciesForGraphs() const;
    // The empty frame the graphs fill: for each year of allYearsForGraphs and "all", for each currency of
    // allCurrenciesForGraphs and "all", an empty map.
    QMap<QString, QMap<QString, QVariantMap>> yearsAndCurrenciesForGraph() const;
    // The years and currencies of the counted (exported, not refused) payments: the archive's buttons.
    QStringList allYearsForButtons() const;
    QStringList allCurrenciesForButtons() const;
    QMap<qint64, PaymentList> orderNumbersForPayments(const PaymentList& payments) const;

private:
    void registerObservers();
    // A filing changed: the counts for the graphs are made again from the payments when next read.
    void filingChanged() { graphCountsStale_ = true; }
    void recountForGraphsIfStale() const;

    PaymentList allPayments_;
    QHash<QString, QSet<qint64>> orderNumbersByMyAccountName_;
    QMap<QString, std::shared_ptr<Payment>> allBeneficiaries_;
    QHash<QString, PaymentList> opticalIndex_;
    QList<std::shared_ptr<MyAccount>> allMyAccounts_;
    QMap<QString, std::shared_ptr<MyAccount>> myAccountsByName_;
    mutable ItemsForGraphs itemsForGraphs_;
    mutable bool graphCountsStale_ = false;
    QList<MenuItem> menuItems_;
    mutable QStringList menuItemsTitles_; // made from the items when a save finds it empty
    BenGroups benGroups_;
    std::shared_ptr<ZVNDocPrefs> docPrefs_;
    PaymentAttributeIndex index_;
    std::optional<QVariantMap> users_;
    QString log_;
    std::shared_ptr<ZVNPdfOcrManager> pdfOcrManager_;
    QVariantMap accountsInfos_;
    std::shared_ptr<ZVNRecurrenceManager> recurrenceManager_;
    std::shared_ptr<RetainedEDocumentsManager> eDocumentsManager_;
    std::shared_ptr<ZVNBankLogins> bankLogins_;
    QByteArray accountingManagerArchive_;
    QByteArray accountingManagerSetAside_;
    std::vector<quint64> observerTokens_;
};
