// The registry of the own accounts of every binder of the database: one row per own account of each binder
// (the account's dictionary representation tagged with the binder's name under "documentName"), from which
// any form of an account (IBAN in any grouping, postal or bank account number, the identifier a bank uses
// online, a folder name) leads to its IBAN, its bank-connection account and its binder. It lives in memory
// only: filled by reading every binder file, kept up to date by the maintenance operations and rebuilt on
// request. The IBAN look-up keeps a cache for the life of the process ("NULL" for a definite "no IBAN") and,
// as a last resort, asks the outside IBAN service.
//
// Threads. The rows, the cache and the look-up bookkeeping are guarded by one lock, so look-ups may come
// from the statement store's background queues while the main thread maintains the rows. The outside
// look-up never blocks the main thread: there the first look-up answers nil at once and the answer, when
// it arrives, fills the cache and is announced by outsideIBANLookUpFinished(). A caller on a worker thread
// waits for the answer, bounded by the look-up's time-out. Only a definite answer of the service is
// remembered; a passing failure (network, server error, time-out) is asked again after a short delay.
//
// The shared instance belongs to the main thread (created there, signals delivered there).
#pragma once

#include "rules/ZVNIBANConverter.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>

class MyAccount;
class ZVNData;

class ZVNSharedMyAccountsManager : public QObject
{
    Q_OBJECT

public:
    using Row = QVariantMap;
    using RowList = QList<QVariantMap>;
    // One own account of one binder: binder name (file name without extension) -> account.
    using BinderAccount = QPair<QString, std::shared_ptr<MyAccount>>;

    // The literal remembered for a representation that has no IBAN.
    static QString notFoundMarker() { return QStringLiteral("NULL"); }

    // The shared instance: made on the first call (main thread), which rebuilds it from the binders.
    static ZVNSharedMyAccountsManager& sharedMyAccountsManager();
    // An empty registry (tests and the shared instance); observes "ZVNUpdateIBANInAccountNotification".
    explicit ZVNSharedMyAccountsManager(QObject* parent = nullptr);
    ~ZVNSharedMyAccountsManager() override;

    // --- What the registry needs of higher layers (installed at start-up; all optional) ---
    // Suspends (true) and resumes (false) the indexing of statement entries while every binder is read.
    void setSkipIndexingOfBankEntriesHandler(std::function<void(bool)> handler);
    // Tells the e-documents store that an account's IBAN may be downloaded again.
    void setEDocumentsNotToDownloadRemover(std::function<void(const QString& iban)> remover);
    // The open binder's data root (main thread), or null. By default the current document's.
    void setCurrentDataProvider(std::function<ZVNData*()> provider);
    // Where the outside IBAN service is asked (tests point it at a local peer).
    void setIBANConverterService(const ZVNIBANConverter::Service& service);
    // Longest wait for the outside service's answer, and the pause before a failed look-up is tried again.
    static constexpr int defaultOutsideLookUpTimeoutMs = 20000;
    static constexpr int defaultOutsideLookUpRetryDelayMs = 60000;
    void setOutsideLookUpTimeoutMs(int milliseconds);
    void setOutsideLookUpRetryDelayMs(int milliseconds);

    // --- State ---
    QString currentBinderName() const;
    void setCurrentBinderName(const QString& name);
    RowList sharedMyAccounts() const;
    void setSharedMyAccounts(const RowList& rows);
    QHash<QString, QSet<QString>> allBanksAndIBANsDirectories() const;
    void setAllBanksAndIBANsDirectories(const QHash<QString, QSet<QString>>& directories);
    QHash<QString, QString> ibansForAccountsDatabase() const;
    QHash<QString, QString> clearingDatabase() const;

    // --- Rebuild and maintenance (main thread) ---
    // Reads every binder file of the database (visible binders first) and rebuilds the rows.
    void reset();
    void resetWithAllMyAccounts(const QList<BinderAccount>& accounts);
    // Adds (or replaces) the account's row under currentBinderName; an inactive account is not added.
    void addMyAccount(const MyAccount& account);
    void addMyAccounts(const QList<std::shared_ptr<MyAccount>>& accounts);
    // The account's rows in the open binder (every binder's when no binder name is set).
    void removeMyAccount(const MyAccount& account);
    void removeMyAccounts(const QList<std::shared_ptr<MyAccount>>& accounts);
    // Every row of that account name, whatever its binder.
    void removeMyAccountNamed(const QString& name);
    // Every row of one binder (the binder was deleted).
    void removeMyAccountsOfBinder(const QString& binderName);
    // A binder was renamed: its rows follow the new name, and so does currentBinderName.
    void renameBinder(const QString& oldName, const QString& newName);
    void replaceMyAccountsWithUpdatedMyAccounts(const QList<std::shared_ptr<MyAccount>>& oldAccounts,
                                                const QList<std::shared_ptr<MyAccount>>& newAccounts);
    void replaceMyAccountsRepresentationsWithUpdatedRepresentations(const RowList& oldRows,
                                                                    const RowList& newRows);
    void setupAllBanksAndIBANsDirectories();

    // --- Look-ups across all binders (any thread) ---
    QString myIBANForAccountWithAnyRepresentation(const QString& representation);
    QString myIBANForAccountWithAnyRepresentationBank(const QString& representation, const QString& bank);
    // One row, or an empty map.
    Row myAccountInfoWithAnyAccountRepresentation(const QString& representation) const;
    RowList myAccountsAsDictionariesForAnyRepresentation(const QString& representation) const;
    bool isAccountDefined(const QString& representation) const;
    bool isIBANActiveSomeWhere(const QString& representation) const;
    bool isAccountActiveInDatabase(const QString& account) const;
    QStringList myAccountNamesForAnyRepresentation(const QString& representation) const;
    QStringList accMyAccountNumbersForAnyRepresentation(const QString& representation) const;
    QStringList myAccountsForBankConnectionForAnyRepresentation(const QString& representation) const;
    QString myAccountForBankConnectionForIBAN(const QString& iban) const;
    QString myIBANForMyAccountForBankConnection(const QString& identifier) const;
    QString
    myAccountForBankConnectionForMyAccountForBankConnectionAsDirectory(const QString& folderName) const;
    RowList sharedMyAccountsForAttributeValue(const QString& key, const QString& value) const;
    QStringList allIbansForBinder(const QString& binderName) const;
    QStringList allAccountNamesForBinder(const QString& binderName) const;
    QStringList allIBANsInAllBindersForContract(const QString& contract) const;
    QStringList accountNamesInAllDocumentsForAccountWithBankRepresentationForBank(const QString& identifier,
                                                                                  const QString& bank) const;
    QStringList allBanks() const;
    QStringList allIBANs() const;
    QStringList allBankNameShortInAllDocuments() const;
    int pain001AdviceTypeDefinedInAccountWithAnyAccountRepresentation(const QString& representation) const;
    static QString isoRepresentationOfIBAN(const QString& iban);

    // --- Look-ups in the open binder (main thread; nil without one) ---
    std::shared_ptr<MyAccount>
    myAccountInZolvanWithAnyAccountRepresentation(const QString& representation) const;
    QString accountForAnyAccountRepresentationInZVNData(const QString& representation) const;
    QString bankForAccount(const QString& representation) const;

    // --- Binder files ---
    static QStringList documentsURLs();
    static QStringList hiddenDocumentsURLs();
    static QStringList allDocumentsURLs();
    // Each own account of each binder that could be read; a binder that cannot is skipped and logged.
    QList<BinderAccount> allMyAccountsInAllDocumentsWithDocumentsName();
    QList<std::shared_ptr<MyAccount>> allMyAccountsInAllDocuments();

    // --- Download folders and account-matching proposals (ZVNSharedMyAccountsDownloadFolders.cpp) ---
    // What these need of the statement store; installed with the store. Unset, no statement file is read.
    struct StatementFilesAccess
    {
        // The account that the statement reader chosen for the folder finds in that file, or a null text.
        std::function<QString(const QString& folderPath, const QString& filePath)> accountInStatementFile;
        // Files the statement store never reads.
        std::function<bool(const QString& fileName)> isFileBlackListed;
        // The account numbers found in the bank's statement files.
        std::function<QStringList(const QString& bank)> accountsInFilesForBank;
    };
    void setStatementFilesAccess(const StatementFilesAccess& access);
    // The banks whose statement files name an account by the identifier used online.
    static QStringList banksUsingAccountInAbstractForBankConnection();
    // The account named in the first readable statement file of the folder, or a null text.
    QString myAccountForBankConnectionDownloadedAtAccountPath(const QString& folderPath) const;
    // The same for the download folder of a row.
    QString myAccountForBankConnectionForSharedMyAccount(const Row& row) const;
    // A match info ("account", "title") per account folder of the downloads, one per title.
    QList<QVariantMap> allAccountsDirectoriesAsMenuInfos() const;
    // The proposals of the account-matching sheet, sorted by title; rows without identifier get the one
    // their download folder names.
    QList<QVariantMap> accountsInfosWithDirectoryRepresentationForMatchProposal();
    // The sheet's choices ("myAccount", "myAccountForBankConnection") written into the rows.
    void updateSharedMyAccountsWithMatchDictionaries(const QList<QVariantMap>& matches);
    QStringList accountsInAbstractsForBank(const QString& bank) const;
    QStringList allAccountsForBankConnectionForBank(const QString& bank) const;
    QStringList allAccountsForBankConnectionForBankCheckingAbstracts(const QString& bank) const;

    // --- Report ---
    QString allMyAccountsSummary() const;

    // --- Legacy file, neither read nor written ---
    static QString sharedMyAccountsPath();
    static void removeFile();

signals:
    // An outside look-up ended (main thread): the IBAN found, or a null text (refused or failed).
    void outsideIBANLookUpFinished(const QString& representation, const QString& iban);

private:
    struct PendingLookUp;
    struct Candidate;

    // Rows under the lock.
    RowList rowsSnapshot() const;
    void insertRowLocked(const Row& row);
    void rowsChangedLocked();
    void updateIBANInAccount(const void* account);
    ZVNData* currentData() const;

    // The IBAN search (ZVNSharedMyAccountsIBAN.cpp).
    QString cachedIBAN(const QString& representation, bool* known) const;
    void cacheIBAN(const QString& representation, const QString& iban);
    QString ibanFromRows(const QString& representation, bool* found);
    QString ibanFoundAtSIXForAccountBank(const QString& representation, const QString& bank);
    void startOutsideLookUp(const QString& key, const QString& representation, const QString& clearing,
                            const std::shared_ptr<PendingLookUp>& pending);
    void finishOutsideLookUp(const QString& key, const std::shared_ptr<PendingLookUp>& pending,
                             const ZVNIBANConverter::Answer& answer);
    void takeInOutsideIBAN(const QString& representation, const QString& iban);

    mutable QMutex mutex_;
    RowList sharedMyAccounts_;
    RowList rowsWithoutIBAN_; // set aside by a rebuild until an IBAN is found for them
    QString currentBinderName_;
    QHash<QString, QString> clearingDatabase_;
    QHash<QString, QSet<QString>> allBanksAndIBANsDirectories_;
    QHash<QString, QString> ibansForAccountsDatabase_;
    QSet<QString> missesInRows_;        // representations the rows cannot name; cleared when they change
    quint64 rowsGeneration_ = 0;        // counts the changes of the rows
    QSet<QString> keysAnsweredOutside_; // "<representation>-<bank>" the outside service gave an IBAN for
    QHash<QString, QDeadlineTimer> failedOutsideLookUps_; // key -> when it may be asked again
    QHash<QString, std::shared_ptr<PendingLookUp>> pendingOutsideLookUps_;

    std::function<void(bool)> skipIndexingHandler_;
    std::function<void(const QString&)> eDocumentsNotToDownloadRemover_;
    std::function<ZVNData*()> currentDataProvider_;
    StatementFilesAccess statementFilesAccess_;
    ZVNIBANConverter::Service iBANConverterService_;
    int outsideLookUpTimeoutMs_ = defaultOutsideLookUpTimeoutMs;
    int outsideLookUpRetryDelayMs_ = defaultOutsideLookUpRetryDelayMs;
};
