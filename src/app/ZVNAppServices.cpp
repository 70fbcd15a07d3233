#include "app/ZVNAppServices.h"
#include "binder/ZVNCommonInDocument6And7.h"

#include "app/ExportPdfServices.h"
#include "app/ZVNAppDatabaseServices.h"
#include "app/ZVNAppController.h"
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "binder/ZVNRecurrenceManager.h"
#include "connection/ZVNBankConnectionLog.h"
#include "connection/ZVNURLConnection.h"
#include "database/ZVNBankEntry.h"
#include "database/ZVNDataTreeCheck.h"
#include "database/ZVNDocumentsManager.h"
#include "database/ZVNEDocumentsManager.h"
#include "database/ZVNSharedBankEntries.h"
#include "database/ZVNSharedMyAccountsManager.h"
#include "database/ZVNStatementsReindexer.h"
#include "foundation/AccountRulesProvider.h"
#include "foundation/DataTreePaths.h"
#include "foundation/DatabaseServicesProvider.h"
#include "model/ModelServices.h"
#include "model/MyAccountBankTables.h"
#include "model/ZVNAppAccountRules.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "preferences/ZVNAppsPreferences.h"
#include "rules/AccountRules.h"
#include "statements/StatementReader.h"
#include "statements/iso20022/ISOIntakeServices.h"
#include "statements/iso20022/ZVNISOManager.h"

#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>

namespace {

ZVNData* appServicesCurrentData()
{
    ZVNDocument* document = ZVNDocumentsManager::sharedDocumentsManager().currentDocument();
    return document ? &document->zvnData() : nullptr;
}

class ZVNAppISOIntakeServices : public ISOIntakeServices
{
public:
    void logBankMessageOfTypeForBank(const QString& message, int type, const QString& bank) const override
    {
        if (ZVNBankConnectionLog* log = ZVNBankConnectionLog::installed())
            log->logBankMessageOfTypeForBank(message, type, bank);
    }
    QList<std::shared_ptr<Payment>> paymentsWithMsgId(const QString& msgId) const override
    {
        const ZVNData* data = appServicesCurrentData();
        return data ? data->paymentsWithMsgId(msgId) : QList<std::shared_ptr<Payment>>();
    }
    QList<std::shared_ptr<Payment>> paymentsWithPmtInfId(const QString& pmtInfId) const override
    {
        const ZVNData* data = appServicesCurrentData();
        return data ? data->paymentsWithPmtInfId(pmtInfId) : QList<std::shared_ptr<Payment>>();
    }
    std::shared_ptr<Payment> paymentWithEndToEndId(const QString& endToEndId) const override
    {
        const ZVNData* data = appServicesCurrentData();
        return data ? data->paymentWithEndToEndId(endToEndId) : nullptr;
    }
    QString myIBANForMsgId(const QString& msgId) const override
    {
        const ZVNData* data = appServicesCurrentData();
        return data ? data->myIBANForMsgId(msgId) : QString();
    }
    void indexPaymentWithOldValueAndNewValueForAttribute(const std::shared_ptr<Payment>& payment,
                                                         const QVariant& oldValue, const QVariant& newValue,
                                                         const QString& attribute) const override
    {
        if (ZVNData* data = appServicesCurrentData())
            data->indexPaymentWithOldValueAndNewValueForAttribute(payment, oldValue, newValue, attribute);
    }
    bool isMyAccountWithAnyRepresentationActive(const QString& account) const override
    {
        const ZVNData* data = appServicesCurrentData();
        if (!data)
            return false;
        const QString name = data->myAccountNameWithAnyAccountRepresentation(account);
        return !name.isEmpty() && data->isMyAccountNamedActive(name);
    }
    ImportedEntries addImportedBankEntries(BankEntryRecords entries) const override
    {
        ZVNSharedBankEntries& store = ZVNSharedBankEntries::sharedBankEntries();
        ZVNSharedBankEntries::EntryList made;
        QList<bool> heldBefore;
        made.reserve(entries.size());
        for (auto& record : entries) {
            made.append(ZVNBankEntry::bankEntryWithRecord(std::move(record)));
            heldBefore.append(store.containsBankEntry(made.last()));
        }
        store.addImportedBankEntries(made);
        // Counted after the store re-indexed: it drops entries whose statement file it cannot find.
        ImportedEntries result;
        for (qsizetype i = 0; i < made.size(); ++i) {
            if (!store.containsBankEntry(made.at(i)))
                continue;
            ++result.held;
            if (!heldBefore.at(i))
                ++result.added;
        }
        return result;
    }
    int lendCamt054References(const Camt054ReferencesList& references) const override
    {
        return ZVNSharedBankEntries::sharedBankEntries().lendCamt054References(references);
    }
};

// What payments ask of the binder shown and of the own-accounts registry.
class ZVNAppModelServices : public ModelServices
{
public:
    QStringList groupNamesForBeneficiary(const QString& beneficiary) const override
    {
        const ZVNData* data = appServicesCurrentData();
        return data ? data->groupNamesForBeneficiary(beneficiary) : QStringList();
    }
    int recurrenceTypeForPayment(const Payment& payment) const override
    {
        const ZVNData* data = appServicesCurrentData();
        return data && data->recurrenceManager()
                   ? data->recurrenceManager()->recurrenceTypeForPayment(payment)
                   : 0;
    }
    int pain001AdviceTypeDefinedInAccountWithAnyAccountRepresentation(const QString& account) const override
    {
        return ZVNSharedMyAccountsManager::sharedMyAccountsManager()
            .pain001AdviceTypeDefinedInAccountWithAnyAccountRepresentation(account);
    }
    bool doesMyAccountWithAnyRepresentationWantISO20022(const QString& account) const override
    {
        const ZVNData* data = appServicesCurrentData();
        return data && data->doesMyAccountWithAnyRepresentationWantISO20022(account);
    }
    QString statusDescriptionForStatusCode(const QString& code) const override
    {
        return ZVNISOManager::statusDescriptionForStatusCode(code);
    }
};

QStringList appServicesProblemKinds(const QList<DataTreeProblem>& problems)
{
    QStringList kinds;
    for (const DataTreeProblem& problem : problems)
        kinds.append(problem.kind);
    return kinds;
}

} // namespace

struct ZVNAppServices::Providers
{
    ZVNAppAccountRules accountRules;
    ZVNAppDatabaseServices database;
    ZVNAppISOIntakeServices isoIntake;
    ZVNAppModelServices model;
    ExportPdfServices exportServices;
    ZVNBankConnectionLog bankLog;        // the binder shown and the shared file
    ZVNURLConnection urlConnection;      // the helpers' synchronous requests
    QList<DataTreeProblem> lastProblems; // of the last check, for the repair
};

ZVNAppServices::ZVNAppServices(ZVNAppController& controller)
    : controller_(controller), providers_(std::make_unique<Providers>())
{
    AccountRulesProvider::install(&providers_->accountRules);
    DatabaseServicesProvider::install(&providers_->database);
    ISOIntakeServices::install(&providers_->isoIntake);
    ModelServices::install(&providers_->model);
    ExportServices::install(&providers_->exportServices);
    ZVNBankConnectionLog::install(&providers_->bankLog);
    SynchronousRequestSender::install(&providers_->urlConnection);
    installHooks();
    followDocumentsManager();
}

ZVNAppServices::~ZVNAppServices()
{
    if (&AccountRulesProvider::current() == &providers_->accountRules)
        AccountRulesProvider::install(nullptr);
    if (&DatabaseServicesProvider::current() == &providers_->database)
        DatabaseServicesProvider::install(nullptr);
    if (&ISOIntakeServices::current() == &providers_->isoIntake)
        ISOIntakeServices::install(nullptr);
    if (&ModelServices::current() == &providers_->model)
        ModelServices::install(nullptr);
    if (&ExportServices::current() == &providers_->exportServices)
        ExportServices::install(nullptr);
    if (ZVNBankConnectionLog::installed() == &providers_->bankLog)
        ZVNBankConnectionLog::install(nullptr);
    setDataTreeWaitPanelStarter({});
    ZVNEDocumentsManager::setSharedStoreSavesWhenChanged(false);
}

void ZVNAppServices::installHooks()
{
    ZVNAppController::Hooks hooks;
    QPointer<ZVNAppController> controller(&controller_);
    Providers* providers = providers_.get();

    // The data tree: checked on the main thread (a listing of a few folders), repaired on a worker behind
    // the wait panel; start-up goes on once the repair posts its notification.
    setDataTreeWaitPanelStarter([controller](const QString& message) {
        if (controller)
            controller->startWaitPanelWithMessage(message);
    });
    hooks.databaseFolderProblems = [providers] {
        providers->lastProblems.clear();
        databaseFolderProblems(&providers->lastProblems);
        return appServicesProblemKinds(providers->lastProblems);
    };
    hooks.rebuildDatabaseFolders = [this, providers, controller](const QStringList&,
                                                                 std::function<void()> done) {
        auto token = std::make_shared<NotificationCenter::Token>(0);
        *token = NotificationCenter::defaultCenter().addObserver(
            QStringLiteral("ZVNDatabaseHasBeenRebuiltNotification"), nullptr, this,
            [token, controller, done](const Notification&) {
                NotificationCenter::defaultCenter().removeObserver(*token);
                if (controller)
                    controller->closeWaitPanel();
                if (done)
                    done();
            });
        rebuildDatabaseFolders(providers->lastProblems);
    };

    // The statement store: read and indexed before the binder opens, saved beside the binder.
    hooks.shouldIndexAllBankEntries = [] { return true; };
    hooks.indexAllBankEntriesOnLaunch = [](std::function<void()> done) {
        // Misnamed statement files are renamed off the main thread. The store's first use (reading its
        // file, building its index, asking the own-accounts registry, perhaps saving) is the main
        // thread's, which owns the store from then on.
        QThreadPool::globalInstance()->start([done = std::move(done)] {
            ZVNSharedBankEntries::fixMisformedCSMT940FileNames();
            MainThread::post([done] {
                ZVNSharedBankEntries::sharedBankEntries();
                done();
            });
        });
    };
    hooks.isIndexingBankEntries = [] { return ZVNSharedBankEntries::sharedBankEntries().isIndexing(); };
    // Without a store file the downloaded statements are read again (the registry must know the binders'
    // accounts to tell whose files they are); an existing file is read off the main thread below.
    auto* reindexer = new ZVNStatementsReindexer(this);
    hooks.shouldParseBankEntries = [reindexer] {
        if (QFileInfo::exists(ZVNSharedBankEntries::sharedBankEntriesPath()) ||
            !QFileInfo::exists(downloadsFolderPath()))
            return false;
        ZVNSharedMyAccountsManager::sharedMyAccountsManager().reset();
        return reindexer->hasFileToParse();
    };
    hooks.reloadAllBankEntriesInThreadOnLaunch = [] {
        ZVNSharedBankEntries::fixMisformedCSMT940FileNames();
        ZVNSharedBankEntries::reloadAllBankEntriesInThreadIsLaunching(true);
    };
    // After a binder is shown: its IBANs whose statement files the index lacks are read in the background.
    hooks.checkBankEntriesIndexForCurrentBinder = [reindexer] { reindexer->checkIndexForCurrentBinder(); };
    ZVNStatementsReindexer::observeIndexingSwitches(this);
    ZVNSharedBankEntries::observeDownloadNotifications(this);
    ZVNSharedMyAccountsManager::StatementFilesAccess access;
    access.accountInStatementFile = [](const QString&, const QString& path) {
        auto reader = ZVNSharedBankEntries::mt940SwiftParserForFileAtPath(path);
        if (!reader)
            return QString();
        reader->setReportsToErrorLog(false);
        reader->parse();
        return reader->bankEntries().empty() ? QString() : reader->bankEntries().front().account;
    };
    access.isFileBlackListed = [](const QString& name) {
        return ZVNSharedBankEntries::isFileBlackListed(name);
    };
    access.accountsInFilesForBank = [](const QString& bank) {
        return ZVNSharedBankEntries::sharedBankEntries().accountsInFilesForBank(bank);
    };
    ZVNSharedMyAccountsManager::sharedMyAccountsManager().setStatementFilesAccess(access);
    // PDF bills go to the current binder's import queue; a file printed into the inbox is claimed there,
    // so that it leaves the inbox only once its bill is attached.
    hooks.importPDFAtPath = [](ZVNDocument&, const QString& path) {
        auto& common = ZVNCommonInDocument6And7::sharedCommonInDocument6And7();
        const QString inbox = QFileInfo(ZVNAppController::pdfInboxPath()).absoluteFilePath();
        if (QFileInfo(path).absolutePath() == inbox)
            return common.importInboxPDFAtPath(path);
        return common.importPDFAtPath(path);
    };
    // The shared stores are saved when a binder closes (and so at quit); the e-documents store and the
    // shared bank log also soon after each change. A store never read in this run has nothing to save.
    hooks.saveSharedStores = [] {
        ZVNSharedBankEntries& store = ZVNSharedBankEntries::sharedBankEntries();
        if (!store.path().isEmpty())
            store.save();
        if (ZVNEDocumentsManager* eDocuments = ZVNEDocumentsManager::sharedEDocumentsManagerIfRead())
            eDocuments->save();
        if (ZVNBankConnectionLog* log = ZVNBankConnectionLog::installed())
            log->saveSharedLog();
    };
    ZVNEDocumentsManager::setSharedStoreSavesWhenChanged(true);

    // The registry of own accounts: rebuilt from the binder files when its own file is missing.
    hooks.resetSharedMyAccounts = [] { ZVNSharedMyAccountsManager::sharedMyAccountsManager().reset(); };
    hooks.setAppControllerInRegistries = [](ZVNAppController*) {
        ZVNSharedBankEntries::setCurrentDataProvider(
            []() -> const ZVNData* { return appServicesCurrentData(); });
    };
    controller_.installHooks(std::move(hooks));
}

void ZVNAppServices::followDocumentsManager()
{
    auto& manager = ZVNDocumentsManager::sharedDocumentsManager();
    auto& registry = ZVNSharedMyAccountsManager::sharedMyAccountsManager();
    connect(
        &manager, &ZVNDocumentsManager::currentDocumentChanged, this,
        [&registry](ZVNDocument*, const QString& binderName) { registry.setCurrentBinderName(binderName); });
    connect(&manager, &ZVNDocumentsManager::binderDeleted, this,
            [&registry](const QString& binderName) { registry.removeMyAccountsOfBinder(binderName); });
    connect(&manager, &ZVNDocumentsManager::binderRenamed, this,
            [&registry](const QString& oldName, const QString& newName) {
                registry.renameBinder(oldName, newName);
            });
    // A database of edition 4 taken in: its binders' e-documents are still to come into the shared store.
    connect(&manager, &ZVNDocumentsManager::packageOperationFinished, this,
            [](ZVNDocumentsManager::PackageOperation operation, bool ok, const QString&) {
                if (operation != ZVNDocumentsManager::PackageOperation::ImportEdition4 || !ok)
                    return;
                auto& preferences = ZVNAppsPreferences::sharedAppsPreferences();
                preferences.setEDocumentsOfEdition4Imported(false);
                preferences.savePreferencesToDisk();
            });
    // At the first binder shown: a registry without its file (first start, lost file) is rebuilt.
    connect(&controller_, &ZVNAppController::binderOpened, this,
            [this, &registry](const QString& binderName) {
                registry.setCurrentBinderName(binderName);
                // Queued: the opening has allowed indexing again by the time the check runs.
                QPointer<ZVNAppController> controller(&controller_);
                MainThread::post([controller] {
                    if (controller)
                        controller->checkBankEntries();
                });
                if (std::exchange(registryChecked_, true))
                    return;
                if (!QFileInfo::exists(ZVNSharedMyAccountsManager::sharedMyAccountsPath()))
                    registry.reset();
            });
}
