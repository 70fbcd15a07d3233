/*
 * Holds the behaviour bank connectors have in common: set-up for an account, masking of secrets,
 * work on other threads, the private folder, messages, and forwards to the account and the orders
 * list. A connection starts with setupWithMyAccount(), goes through protocol steps whose defaults
 * here do no more than log their own name, and ends in finalizeLogoff(), which kills the session
 * and removes the private folder. Work given to runOnWorker() shares a ZVNConnectorWorkerLink with
 * the connector, so either may end first. Results come back through hopToMainThread() or
 * onMainThread(), and alerts and bank log messages pass through masker_ on their way out.
 */
#include "connection/ZVNConnector.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "connection/ZVNBankConnectionLog.h"
#include "connection/ZVNConnectionClock.h"
#include "connection/ZVNConnectorMessages.h"
#include "connection/ZVNConnectorSheet.h"
#include "database/ZVNDocumentsManager.h"
#include "database/ZVNEDocumentsManager.h"
#include "database/ZVNSharedBankEntries.h"
#include "database/ZVNSharedMyAccountsManager.h"
#include "foundation/ApplicationIdentity.h"
#include "foundation/Compression.h"
#include "foundation/DataTreePaths.h"
#include "foundation/Localization.h"
#include "foundation/ServiceHosts.h"
#include "foundation/ZVNDebugLogManager.h"
#include "foundation/ZVNErrorsReporting.h"
#include "model/MyAccount.h"
#include "model/PaymentsFile.h"
#include "paymentfiles/ZVNOrdersListSource.h"
#include "platform/DateFormat.h"
#include "platform/HttpSession.h"
#include "platform/MainThread.h"
#include "platform/NotificationCenter.h"
#include "platform/TextEncoding.h"
#include "statements/iso20022/ZVNISOManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPointer>
#include <QStorageInfo>
#include <QSvgRenderer>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <mutex>
#include <utility>

// What a connector shares with the work it runs on workers: whether it still lives, how much of its work
// runs, and the private folders that go once that work has ended.
struct ZVNConnectorWorkerLink : std::enable_shared_from_this<ZVNConnectorWorkerLink>
{
    // Guards the three fields below, which the connector and the pool threads both use.
    std::mutex mutex;
    bool alive = true;
    // Raised when work is queued, not when it starts, so a folder also waits for work the pool has
    // not begun.
    int running = 0;
    // Filled by removePrivateTemporaryDirectory() while work is pending; the task that brings
    // running to zero takes the list and deletes the folders.
    QStringList foldersToRemove;

    // On a worker the answer can be out of date as soon as the lock is released. It holds for
    // longer only on the thread that destroys the connector.
    bool isAlive()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return alive;
    }
};

namespace {

// One instance for the whole process, built on first use; testNetwork() hands out a copy of it, so
// a change to that copy has no effect here.
ZVNConnectorTestNetwork& connectorTestNetwork()
{
    static ZVNConnectorTestNetwork network;
    return network;
}

// The link of the work of runOnWorker() that runs on this thread (none on other threads).
thread_local ZVNConnectorWorkerLink* connectorCurrentWorkerLink = nullptr;

} // namespace

// The link is shared because queued work may outlive the connector and still has to ask whether it
// is alive.
ZVNConnector::ZVNConnector(QObject* parent)
    : QObject(parent), workerLink_(std::make_shared<ZVNConnectorWorkerLink>())
{}

// The link is marked dead first, so that work which onMainThread() has posted but not yet run is
// dropped. The private folder goes at once when no worker is pending, otherwise with the last
// worker.
ZVNConnector::~ZVNConnector()
{
    {
        const std::lock_guard<std::mutex> lock(workerLink_->mutex);
        workerLink_->alive = false;
    }
    // A logoff already on its way still reaches the bank when the sheet lets its connector go at once (a
    // cancel): the ending session outlives the connector until its exchanges ended, within the logoff's bound.
    if (endingDeadlineMs_ != 0 && endingExchanges_ > 0)
        letEndingUrlSessionFinish();
    killUrlSession();
    removePrivateTemporaryDirectory();
    loginID_.clear();
    password_.clear();
    secure_.clear();
}

QString ZVNConnector::connectorClassName() const
{
    // metaObject() is virtual, so a subclass with its own Q_OBJECT reports its own name here.
    return QString::fromLatin1(metaObject()->className());
}

void ZVNConnector::logEmptyImplementationIn(const char* operation) const
{
    logEmptyImplementation(operation, metaObject()->className());
}

// Stamps out one body per entry of the two lists below. #name turns the method's name into the
// logged text, and the variable arguments become the parameter list, commas included.
#define ZVN_DEFINE_STEP(name, ...)                                                                           \
    void ZVNConnector::name(__VA_ARGS__)                                                                     \
    {                                                                                                        \
        logEmptyImplementationIn(#name);                                                                     \
    }
ZVN_CONNECTOR_STEPS(ZVN_DEFINE_STEP)
ZVN_CONNECTOR_HANDLERS(ZVN_DEFINE_STEP)
#undef ZVN_DEFINE_STEP

// --- Set-up ------------------------------------------------------------------------------------------------

void ZVNConnector::setupWithMyAccount(const std::shared_ptr<MyAccount>& account, bool isDownloadOnly)
{
    // A null account is accepted: the contract is then null and the connector is left without an
    // account.
    const QString contract = account ? account->myTelebankingContract() : QString();
    myAccount_ = account;
    isDownloadOnly_ = isDownloadOnly;
    // Made after myAccount_ is stored, so whatever bank() reads from the connector already belongs
    // to the new account.
    isoManager_ = std::make_shared<ZVNISOManager>(bank());
    currentLoginContract_ = contract;
    // Nothing of an earlier connection is met in this one's folder.
    removePrivateTemporaryDirectory();
}

void ZVNConnector::clear()
{
    // The account and what was derived from it go, and download-only is the resting state. The
    // login fields and currentLoginContract_ are left as they stand.
    removePrivateTemporaryDirectory();
    myAccount_.reset();
    isDownloadOnly_ = true;
    hasSalary_ = false;
    isoManager_.reset();
}

QString ZVNConnector::bank() const
{
    // The null result matters to callers: addAccountsForBankInterfaceMatchIfNeeded() takes it as
    // "no bank" and stops.
    logEmptyImplementationIn("bank");
    return QString();
}

QString ZVNConnector::bankLong() const
{
    logEmptyImplementationIn("bankLong");
    return QString();
}

QString ZVNConnector::baseURLString() const
{
    logEmptyImplementationIn("baseURLString");
    return QString();
}

QString ZVNConnector::configuredBaseURLString(const QString& bankCode, const QString& defaultAddress)
{
    const QUrl configured = ServiceHosts::load().address(serviceHostsKeyForBank(bankCode));
    // An empty or malformed QUrl is not valid, so in both cases the connector's own default
    // address is used unchanged.
    return configured.isValid() ? configured.toString() : defaultAddress;
}

QStringList ZVNConnector::cookiesDomains() const
{
    const QString name = domain();
    // Only a null name gives an empty list; a name that is empty but not null would still make a
    // list of one entry.
    return name.isNull() ? QStringList() : QStringList{name};
}

QString ZVNConnector::language() const
{
    return languageCode();
}

QString ZVNConnector::loginLabel() const
{
    return localizedMiscString(QStringLiteral("loginLabel-default"));
}

QString ZVNConnector::passwordLabel() const
{
    return localizedMiscString(QStringLiteral("passwordLabel-default"));
}

QString ZVNConnector::launchDongleErrorTitle() const
{
    logEmptyImplementationIn("launchDongleErrorTitle");
    return QString();
}

QString ZVNConnector::launchDongleErrorMessage() const
{
    logEmptyImplementationIn("launchDongleErrorMessage");
    return QString();
}

QString ZVNConnector::zolVanName() const
{
    return applicationName().toUpper();
}

QString ZVNConnector::zolVanVersion() const
{
    return applicationVersion();
}

QString ZVNConnector::boundary()
{
    return QStringLiteral("---8233788612896544303Zolvan0xKhTmLbOuNdArY");
}

bool ZVNConnector::isIso() const
{
    // The setting is read from the account as the open document holds it, not from myAccount_.
    // Without a document, or when the document does not know the account, the answer is false.
    ZVNDocument* document = ZVNDocumentsManager::sharedDocumentsManager().currentDocument();
    if (!document)
        return false;
    const std::shared_ptr<MyAccount> own =
        document->zvnData().myAccountWithAnyAccountRepresentation(account());
    return own && own->wantsISO20022();
}

// Translates a macOS path below /Volumes/ to the place where the volume with that label is mounted
// on this system. "/Volumes/KEY/app/start" splits into the label "KEY" and the inner path
// "app/start"; with the volume mounted at "/media/KEY" the result is "/media/KEY/app/start". A
// path from elsewhere comes back unchanged, and a null string means that no label was given or no
// ready volume carries it.
QString ZVNConnector::dongleLocalPath(const QString& path)
{
    static const QLatin1String volumes("/Volumes/");
    if (!path.startsWith(volumes))
        return path;
    const QString rest = path.mid(volumes.size());
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    const QString label = slash < 0 ? rest : rest.left(slash);
    const QString inside = slash < 0 ? QString() : rest.mid(slash + 1);
    if (label.isEmpty())
        return QString();
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady())
            continue;
        const QString root = volume.rootPath();
        // Not every file system reports a volume name, so the last folder of the mount point is
        // accepted as the label too.
        if (volume.name() == label || QDir(root).dirName() == label)
            return inside.isEmpty() ? root : root + QLatin1Char('/') + inside;
    }
    return QString();
}

bool ZVNConnector::isDongleConnected() const
{
    const QString path = dongleLocalPath(donglePath());
    // An empty path stands for a volume that is not mounted, or for a connector that names no
    // path.
    return !path.isEmpty() && QFileInfo::exists(path);
}

bool ZVNConnector::isPasswordValid(const QString& password, QVariantMap* errorMessage) const
{
    if (!password.isEmpty())
        return true;
    // errorMessage may be null, and it is written only on failure. Its "type" entry is the
    // identifier that displayMessageForInfo() looks up, so the map can be passed straight on to
    // it.
    if (errorMessage)
        *errorMessage = {{QStringLiteral("type"), QStringLiteral("ZVNMisFormedPasswordError")}};
    return false;
}

bool ZVNConnector::isUserIDValid(const QString& userID, QVariantMap* errorMessage) const
{
    if (!userID.isEmpty())
        return true;
    if (errorMessage)
        *errorMessage = {{QStringLiteral("type"), QStringLiteral("ZVNMisFormedLoginError")}};
    return false;
}

void ZVNConnector::setLoginID(const QString& value)
{
    loginID_ = value;
}

void ZVNConnector::setPassword(const QString& value)
{
    password_ = value;
    masker_.addSecret(value);
    // Basic authorisation carries "login:password" in Base64.
    if (!value.isEmpty() && !loginID_.isEmpty())
        masker_.addSecret(loginID_ + QLatin1Char(':') + value);
}

void ZVNConnector::setSecure(const QString& value)
{
    secure_ = value;
    masker_.addSecret(value);
}

void ZVNConnector::setChangedPassword(const QString& value)
{
    changedPassword_ = value;
    masker_.addSecret(value);
}

// --- Protocol --------------------------------------------------------------------------------------------

void ZVNConnector::authRequest()
{
    ZVNDebugLogManager::sharedDebugLogManager().clearZolvanDebugLog();
    masker_.addSecret(password_);
    masker_.addSecret(secure_);
    if (shouldDeleteCookies())
        deleteCookies();
}

void ZVNConnector::uploadPaymentsFileImmediately()
{
    // The sheet only shows the progress; the request goes out without one as well.
    if (sheet_)
        sheet_->displayFileUploadInProgress();
    paymentsUploadFileRequest();
}

void ZVNConnector::cancelUploadedPaymentsConfimation()
{
    if (sheet_)
        sheet_->displayPaymentsUploadResultMessage(
            localizedMiscString(QStringLiteral("paymentsUploadCanceledMessage")));
}

bool ZVNConnector::launchDongle()
{
    qWarning("Zolvan: the hardware login key's program is not started by Zolvan+; start it yourself.");
    return false;
}

bool ZVNConnector::launchDongleFINNOVA()
{
    return launchDongle();
}

// --- End of a session --------------------------------------------------------------------------------------

QString ZVNConnector::eDocumentsFiledText(qint64 filed, qint64 total)
{
    // total picks the wording and the numbers fill it in: 0 gives the text without numbers, 1 the
    // singular, 2 or more the plural. For 3 filed of 5, arg() puts 3 into the lowest-numbered
    // marker and 5 into the next.
    if (total <= 0)
        return localizedMiscString(QStringLiteral("eDocumentsDownloadResultMessageNone"));
    return localizedMiscString(total < 2 ? QStringLiteral("eDocumentsDownloadResultMessage")
                                         : QStringLiteral("eDocumentsDownloadResultMessageSeveral"))
        .arg(filed)
        .arg(total);
}

void ZVNConnector::finalizeEDocuments()
{
    // Called from another thread, this returns before the work is done. Capturing this is allowed
    // because hopToMainThread() drops the work when the connector is gone by then.
    hopToMainThread([this] { finalizeEDocumentsNoThreadGeneric(); });
}

void ZVNConnector::finalizeEDocumentsNoThreadGeneric()
{
    // Null without an account or without a bank's account number; the abstracts are then left
    // alone, while the e-documents can still be restored through the IBAN.
    const QString folder = accountForBankConnectionAsDirectory();
    // A rebuild of the account's e-documents set its records aside before this download: those the bank
    // did not deliver again go back now, and the store saves them. The store keeps them under the account's
    // IBAN, which stands also when the bank's own account number has not been matched yet.
    const QString eDocumentsFolder = iban().isEmpty() ? folder : accountFolderNameForAccount(iban());
    if (!eDocumentsFolder.isNull()) {
        ZVNEDocumentsManager& eDocuments = ZVNEDocumentsManager::sharedEDocumentsManager();
        if (eDocuments.areEDocumentsCachedForAccount(eDocumentsFolder))
            eDocuments.restoreCachedEdocumentsForAccount(eDocumentsFolder);
    }
    if (!folder.isNull() && !shoulSkipAbstractsCacheRestore() &&
        ZVNSharedBankEntries::areAbstractsCachedForAccount(folder)) {
        ZVNSharedBankEntries::sharedBankEntries().restoreCachedAbstractsForAccount(folder);
        ZVNSharedBankEntries::sharedBankEntries().reloadAbstractsFilesForIBAN(folder);
    }
    // The notifications come last, so a listener that reads the stores on hearing them meets the
    // restored records.
    const QString own = account();
    NotificationCenter::defaultCenter().post(QStringLiteral("ZVNEDocumentsListDidChangeNotification"),
                                             nullptr, {{QStringLiteral("account"), own}});
    NotificationCenter::defaultCenter().post(QStringLiteral("ZVNButtonBarShouldBeUptadedNotification"), this);
}

void ZVNConnector::finalizeExport()
{
    hopToMainThread([this] {
        NotificationCenter::defaultCenter().post(QStringLiteral("ZVNEDocumentsListDidChangeNotification"),
                                                 nullptr, {{QStringLiteral("account"), account()}});
        NotificationCenter::defaultCenter().post(QStringLiteral("ZVNButtonBarShouldBeUptadedNotification"),
                                                 this);
        if (sheet_)
            sheet_->enablePaneBalanceResultOKButton();
    });
}

void ZVNConnector::finalizeUploadedOrders()
{
    ZVNOrdersListSource* orders = ordersDatasourceController();
    if (!orders)
        return;
    const std::shared_ptr<PaymentsFile> file = orders->paymentsFileForSelectedOrder();
    if (file)
        orders->finalizeOrders(file->orders());
}

void ZVNConnector::finalizeLogoff()
{
    // Whatever the login did, the session ends here with its cookies: nothing of it outlives the logoff,
    // neither what it downloaded.
    killUrlSession();
    removePrivateTemporaryDirectory();
}

void ZVNConnector::finalizeLogoffAndEDocuments()
{
    // Cookies are deleted before finalizeLogoff() kills the session.
    deleteCookies();
    // The qualified name runs this class's version even if a subclass overrides it, so an override
    // that calls this method does not end up calling itself.
    ZVNConnector::finalizeLogoff();
    // With documents waiting, the unqualified call reaches a subclass's override, if it has one;
    // with none waiting, the base version runs directly. The OK button is locked for the first
    // case only, and nothing in this method unlocks it: finalizeExport() does that.
    if (!eDocumentsToParse_.isEmpty()) {
        if (sheet_)
            sheet_->disablePaneBalanceResultOKButton();
        finalizeEDocuments();
    } else {
        ZVNConnector::finalizeEDocuments();
    }
}

void ZVNConnector::flagExportedOnceAccount(const QString& account)
{
    NotificationCenter::defaultCenter().post(
        QStringLiteral("ZVNMyAccountShouldBeFlagedAsExportedNotification"), nullptr,
        {{QStringLiteral("account"), account}});
}

// Finds the number under which the bank knows an account that has none yet. Known matches are
// tried first: an own account at the same bank whose number is among accountsOnServer leads to the
// accounts sharing that number, and one of those with the IBAN of myAccount_ supplies it. Only if
// that fails is the question passed to the sheet.
void ZVNConnector::addAccountsForBankInterfaceMatchIfNeeded(const QStringList& accountsOnServer)
{
    const QString code = bank();
    if (!needsMatch() || accountsOnServer.isEmpty() || !myAccount_ ||
        !myAccount_->myAccountForBankConnection().isEmpty() || code.isNull())
        return;
    ZVNDocument* document = ZVNDocumentsManager::sharedDocumentsManager().currentDocument();
    if (document) {
        const ZVNData& data = document->zvnData();
        for (const auto& own : data.myAccountsForBank(code)) {
            const QString identifier = own->myAccountForBankConnection();
            if (identifier.isEmpty() || !accountsOnServer.contains(identifier))
                continue;
            for (const auto& candidate : data.myAccountsForMyAccountForBankConnection(identifier)) {
                if (candidate->myIBAN() == myAccount_->myIBAN() &&
                    !candidate->myAccountForBankConnection().isEmpty()) {
                    myAccount_->setMyAccountForBankConnection(candidate->myAccountForBankConnection());
                    return;
                }
            }
        }
    }
    // Reached without an open document as well as without a match, so the sheet has to cope with
    // both.
    if (sheet_)
        sheet_->addAccountForBankInterfaceMatch({{QStringLiteral("bank"), code},
                                                 {QStringLiteral("account"), myAccount_->myIBAN()},
                                                 {QStringLiteral("accountsOnServer"), accountsOnServer}});
}

void ZVNConnector::toMT940DowloadsSuccessesAndFailuresAddPath(const QString& path, bool isSuccess)
{
    // The outcome is logged with an empty message, as type 3 or 4, even when there is no path to
    // record.
    logBankMessageOfType(QString(), isSuccess ? 3 : 4);
    if (path.isNull())
        return;
    // A successful path is kept as it is, so it still names its file. A failed one is masked and
    // may therefore no longer be a usable path.
    if (isSuccess)
        successes_.insert(path);
    else
        failures_.insert(masker_.masked(path));
}

QVariantMap ZVNConnector::mt940DownloadsSuccessesAndFailures() const
{
    // Both collections are filled by insert() as sets, so a path reported twice is listed once.
    return {{QStringLiteral("success"), QStringList(successes_.begin(), successes_.end())},
            {QStringLiteral("failure"), QStringList(failures_.begin(), failures_.end())}};
}

void ZVNConnector::logBankMessageOfType(const QString& message, qint64 type)
{
    // Masking and the bank's name are settled now, on the caller's thread. The queued work then
    // holds copies only and can run after the connector is gone.
    const QString masked = masker_.masked(message);
    const QString bankName = firstSixBankNameForClearing();
    auto work = [masked, type, bankName] {
        // Looked up when the work runs, so what counts is the log installed at that time; with
        // none, the message is dropped.
        if (ZVNBankConnectionLog* log = ZVNBankConnectionLog::installed())
            log->logBankMessageOfTypeForBank(masked, type, bankName);
    };
    // Always later, from the event loop: the caller never waits for the log.
    QMetaObject::invokeMethod(QCoreApplication::instance(), work, Qt::QueuedConnection);
}

// Work runs at once on the main thread, and from elsewhere it is posted and the caller goes on.
// The QPointer is made on the calling thread, so the connector must still be alive at that moment;
// work under runOnWorker() cannot promise this and uses onMainThread(), which touches no member.
void ZVNConnector::hopToMainThread(std::function<void()> work)
{
    if (MainThread::isMainThread()) {
        work();
        return;
    }
    QPointer<ZVNConnector> self(this);
    MainThread::post([self, work = std::move(work)] {
        if (self)
            work();
    });
}

void ZVNConnector::onMainThread(std::function<void()> work)
{
    if (MainThread::isMainThread()) {
        work();
        return;
    }
    // Outside a runOnWorker() task there is no link, and the posted work then runs without any
    // check that a connector is alive.
    ZVNConnectorWorkerLink* current = connectorCurrentWorkerLink;
    std::shared_ptr<ZVNConnectorWorkerLink> link = current ? current->shared_from_this() : nullptr;
    MainThread::post([link = std::move(link), work = std::move(work)] {
        // The connector goes on the main thread, so it cannot go between this check and the work.
        if (!link || link->isAlive())
            work();
    });
}

// The pool task keeps the link alive, not the connector, which may be destroyed while the work
// runs. Work therefore reaches the connector through onMainThread(), and long work can ask
// workAbandoned() whether to stop early.
void ZVNConnector::runOnWorker(std::function<void()> work)
{
    std::shared_ptr<ZVNConnectorWorkerLink> link = workerLink_;
    {
        const std::lock_guard<std::mutex> lock(link->mutex);
        // Counted before the task is queued. Otherwise removePrivateTemporaryDirectory() could see
        // zero and delete a folder that waiting work is about to use.
        ++link->running;
    }
    QThreadPool::globalInstance()->start([link, work = std::move(work)] {
        ZVNConnectorWorkerLink* outer = connectorCurrentWorkerLink;
        connectorCurrentWorkerLink = link.get();
        work();
        // Pool threads are reused, so a pointer left behind would make later tasks ask a link that
        // is not theirs or no longer exists.
        connectorCurrentWorkerLink = outer;
        QStringList folders;
        {
            const std::lock_guard<std::mutex> lock(link->mutex);
            // With two tasks pending, the first to end takes the count from 2 to 1 and leaves the
            // folders; the second takes it to 0 and removes them. The list is swapped out under
            // the lock and the files are deleted after it, so slow disk work holds nobody up.
            if (--link->running == 0)
                folders.swap(link->foldersToRemove);
        }
        for (const QString& folder : std::as_const(folders))
            QDir(folder).removeRecursively();
    });
}

bool ZVNConnector::workAbandoned()
{
    ZVNConnectorWorkerLink* current = connectorCurrentWorkerLink;
    // False on a thread that runs no such task, the main thread included.
    return current && !current->isAlive();
}

void ZVNConnector::removePrivateTemporaryDirectory()
{
    // A download still writing into the folder would leave its file behind, or hand over one that is gone.
    if (urlSession_) {
        for (const quint64 id : std::as_const(downloadIds_))
            urlSession_->cancelDownload(id);
    }
    downloadIds_.clear();
    if (privateFolder_.isEmpty())
        return;
    // The member is emptied in the same step, so a further call, such as the destructor's after a
    // logoff, finds nothing to do.
    const QString folder = std::exchange(privateFolder_, QString());
    {
        // Work on a worker may still read or write there: the folder goes when it ends.
        const std::lock_guard<std::mutex> lock(workerLink_->mutex);
        // Workers count down under this same lock. Either the folder is listed before the last one
        // collects the list, or none is left and the folder is deleted below.
        if (workerLink_->running > 0) {
            workerLink_->foldersToRemove << folder;
            return;
        }
    }
    QDir(folder).removeRecursively();
}

// --- Messages ----------------------------------------------------------------------------------------------

void ZVNConnector::forIdentifierWithMessage(const QString& identifier, const QString& message, QString* title,
                                            QString* fullMessage, qint64* type, bool* shouldLog)
{
    // Each of the four output pointers may be null, so a caller takes only the parts it needs.
    const ZVNConnectorMessage row = ZVNConnectorMessages::forIdentifierWithMessage(identifier, message);
    if (title)
        *title = row.title;
    if (fullMessage)
        *fullMessage = row.text;
    if (type)
        *type = row.logType;
    if (shouldLog)
        *shouldLog = row.shouldLog;
}

void ZVNConnector::displayMessageForInfo(const QVariantMap& info)
{
    const QVariant message = info.value(QStringLiteral("message"));
    displayErrorMessageForIdentifierMessage(info.value(QStringLiteral("type")).toString(),
                                            message.isValid() ? message.toString() : QString());
}

void ZVNConnector::displayErrorMessageForIdentifierMessage(const QString& identifier, const QString& message)
{
    hopToMainThread([this, identifier, message] {
        displayErrorMessageForIdentifierNoThreadMessage(identifier, message);
    });
}

void ZVNConnector::showMessage(const QString& title, const QString& text, qint64 type, bool shouldLog,
                               bool loginSideEffects)
{
    const QString maskedText = masker_.masked(text);
    // A type 2 message stops the login progress and gives the OK button back, so the user can try
    // again. Only the route through displayErrorMessageForIdentifierNoThreadMessage() asks for
    // this; the info route passes false.
    if (loginSideEffects && type == 2 && sheet_) {
        sheet_->animatePaneLoginAndPasswordProgress(false);
        sheet_->enableLoginAndPasswordOKButton();
    }
    if (shouldLog)
        logBankMessageOfType(maskedText, type);
    if (sheet_)
        sheet_->showConnectorAlert(masker_.masked(title), maskedText);
}

void ZVNConnector::displayErrorMessageForIdentifierNoThreadMessage(const QString& identifier,
                                                                   const QString& message)
{
    ZVNConnectorMessage row = ZVNConnectorMessages::forIdentifierWithMessage(identifier, message);
    // Title and text are replaced separately, as a row may have one without the other. Only a null
    // string counts as absent; an empty one is shown as it is.
    if (row.title.isNull())
        row.title = localizedAlertString(QStringLiteral("559a"));
    if (row.text.isNull()) {
        const ZVNConnectorMessage unknown =
            ZVNConnectorMessages::unknownIdentifierMessage(identifier, row.logType);
        row.text = unknown.text;
        // Without a text of its own the message is logged in any case, whatever the row said.
        row.shouldLog = true;
    }
    showMessage(row.title, row.text, row.logType, row.shouldLog, true);
}

void ZVNConnector::displayErrorMessageForIdentifierInfo(const QString& identifier, const QVariant& info)
{
    hopToMainThread(
        [this, identifier, info] { displayErrorMessageForIdentifierNoThreadInfo(identifier, info); });
}

void ZVNConnector::displayErrorMessageForIdentifierNoThreadInfo(const QString& identifier,
                                                                const QVariant& info)
{
    // Only a string is passed on; info of another type, such as a map, is left out and the lookup
    // gets a null string.
    const QString infoText = info.typeId() == QMetaType::QString ? info.toString() : QString();
    ZVNConnectorMessage row = ZVNConnectorMessages::forIdentifierWithInfo(identifier, infoText);
    // Here an unknown identifier replaces the whole row, with log type 0 as the starting point,
    // where the message route fills in single fields.
    if (!row.known)
        row = ZVNConnectorMessages::unknownIdentifierMessage(identifier, 0);
    showMessage(row.title, row.text, row.logType, row.shouldLog, false);
}

// --- Forwards --------------------------------------------------------------------------------------------

QString ZVNConnector::account() const
{
    // Having no account is a normal state, before set-up and after clear(); the account forwards
    // then answer with a null string or false.
    return myAccount_ ? myAccount_->myAccount() : QString();
}

QString ZVNConnector::accountForBankConnection() const
{
    return myAccount_ ? myAccount_->myAccountForBankConnection() : QString();
}

QString ZVNConnector::accountForBankConnectionAsDirectory() const
{
    const QString account = accountForBankConnection();
    // Null is kept as null because finalizeEDocumentsNoThreadGeneric() tests for it to tell that
    // there is no folder.
    return account.isNull() ? QString() : accountFolderNameForAccount(account);
}

// Gives the IBAN of an own account written in any known form, asking the open document first and
// the shared accounts manager second. An account found without an IBAN counts as not found, so the
// second source still gets its turn.
QString ZVNConnector::ownIBANForAccount(const QString& account) const
{
    const QString named = account.trimmed();
    if (named.isEmpty())
        return QString();
    // Brings the IBAN to one spelling for comparison: "ch12 3456" becomes "CH123456". A missing
    // account or IBAN gives a null string, which the caller tests.
    const auto upper = [](const std::shared_ptr<MyAccount>& own) {
        return own && !own->myIBAN().isEmpty() ? own->myIBAN().remove(QLatin1Char(' ')).toUpper() : QString();
    };
    if (ZVNDocument* document = ZVNDocumentsManager::sharedDocumentsManager().currentDocument()) {
        const QString iban = upper(document->zvnData().myAccountWithAnyAccountRepresentation(named));
        if (!iban.isNull())
            return iban;
    }
    return upper(
        ZVNSharedMyAccountsManager::sharedMyAccountsManager().myAccountInZolvanWithAnyAccountRepresentation(named));
}

QString ZVNConnector::iban() const
{
    return myAccount_ ? myAccount_->myIBAN() : QString();
}

QString ZVNConnector::clearing() const
{
    return myAccount_ ? myAccount_->myClearing() : QString();
}

QString ZVNConnector::contract() const
{
    return myAccount_ ? myAccount_->myTelebankingContract() : QString();
}

bool ZVNConnector::isBusinessAccount() const
{
    return myAccount_ && myAccount_->isBusinessAccount();
}

QString ZVNConnector::firstSixBankNameForClearing() const
{
    return myAccount_ ? myAccount_->firstSixBankNameForClearing() : QString();
}

ZVNOrdersListSource* ZVNConnector::ordersDatasourceController() const
{
    return sheet_ ? sheet_->ordersDatasourceController() : nullptr;
}

QVariantMap ZVNConnector::selectedOrdersSummary() const
{
    ZVNOrdersListSource* orders = ordersDatasourceController();
    return orders ? orders->selectedOrdersSummary() : QVariantMap();
}

QString ZVNConnector::selectedPain001FileName() const
{
    ZVNOrdersListSource* orders = ordersDatasourceController();
    return orders ? orders->selectedPain001FileName() : QString();
}

QString ZVNConnector::selectedPain001FileString() const
{
    ZVNOrdersListSource* orders = ordersDatasourceController();
    return orders ? orders->selectedPain001FileString() : QString();
}

int ZVNConnector::selectedPain001AdviceType() const
{
    ZVNOrdersListSource* orders = ordersDatasourceController();
    return orders ? orders->selectedPain001AdviceType() : 0;
}

QString ZVNConnector::executionType() const
{
    ZVNOrdersListSource* orders = ordersDatasourceController();
    // The && binds before the ?:, so having no orders list also gives "NORM".
    return orders && orders->selectedWantsPain001ExpressHandling() ? QStringLiteral("HIGH")
                                                                   : QStringLiteral("NORM");
}

QString ZVNConnector::adviceTypeForCode(int code)
{
    // The advice types of an upload are those of its payment file.
    return PaymentsFile::adviceTypeForCode(code);
}

QString ZVNConnector::fileNameAndOrderName() const
{
    const QVariantMap summary = selectedOrdersSummary();
    // One arg() call with three values fills the markers in a single pass, so a "%2" inside a file
    // name stays as it is. "pay.xml", "X" and "Rent" give "pay.xml -X- (Rent)".
    return QStringLiteral("%1 -%2- (%3)")
        .arg(selectedPain001FileName(),
             adviceTypeForCode(summary.value(QStringLiteral("pain001AdviceType")).toInt()),
             summary.value(QStringLiteral("orderName")).toString());
}

QString ZVNConnector::timeStamp() const
{
    // Read from the connection clock, so an installed clock determines the stamp too.
    return DateFormat::format(ZVNConnectionClock::now(), QStringLiteral("yyyy'.'MM'.'dd' 'HH':'mm':'ss"));
}

QImage ZVNConnector::bankLogo() const
{
    // An account with a clearing number but no logo gets the general icon and no retry. Without an
    // account or clearing number, the icon is returned as well, and a refresh is requested a
    // little later.
    if (myAccount_ && !myAccount_->myClearing().isEmpty()) {
        const QImage logo = myAccount_->myBankLogo();
        if (!logo.isNull())
            return logo;
    } else {
        // The lambda captures nothing, so it can fire after the connector is gone.
        QTimer::singleShot(200, [] { notyfyToTryAgain(); });
    }
    return bankIcon();
}

QImage ZVNConnector::bankIcon()
{
    // Drawn on the first call and shared afterwards.
    static const QImage icon = [] {
        QSvgRenderer drawing(QStringLiteral(":/icons/connection/IconBank.svg"));
        QImage image(bankIconSize, bankIconSize, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels. The fill also decides what is returned when the
        // drawing cannot be loaded: a fully transparent picture.
        image.fill(Qt::transparent);
        if (drawing.isValid()) {
            // The painter is confined to this block, so it has finished with the image before the
            // image is returned.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            drawing.render(&painter);
        }
        return image;
    }();
    return icon;
}

void ZVNConnector::notyfyToTryAgain()
{
    // Shared by all connectors and never reset, so the refresh is requested at most once per run
    // of the program, however many logos are missing.
    static bool posted = false;
    if (posted)
        return;
    posted = true;
    NotificationCenter::defaultCenter().post(QStringLiteral("ZVNOrdersListShoulbBeRefreshedNotification"));
}

void ZVNConnector::installTestNetwork(const ZVNConnectorTestNetwork& network)
{
    connectorTestNetwork() = network;
}

ZVNConnectorTestNetwork ZVNConnector::testNetwork()
{
    return connectorTestNetwork();
}
