// The base of every bank connector: the state of one session with one bank, the defaults of every flag
// and label the connection sheet reads, and the shared services the bank classes build their protocol on:
// the HTTP session (one per connector: its own cookie jar, never persisted; the connector's time-out and
// an overall bound on every exchange; https redirects only to the bank's configured hosts), the files a
// bank hands over (stored under plain names, atomically, never replacing), the messages shown to the user
// and kept in the bank log, and the debug log. Every text bound for a log or an alert passes the
// connector's secret masker, which knows the session's password, codes and tokens.
//
// The base does no banking: its protocol steps only note on the console that a subclass did not implement
// them. Main thread; answers of worker threads hop there first (see onMainThread()).
#pragma once

#include "connection/ZVNSecretMasker.h"
#include "platform/TextEncoding.h"

#include <QDateTime>
#include <QImage>
#include <QNetworkProxy>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <algorithm>
#include <functional>
#include <memory>

class HttpSession;
class QTimer;
class MyAccount;
class ZVNConnectorSheet;
struct ZVNConnectorWorkerLink;
class ZVNISOManager;
class ZVNOrdersListSource;
struct HttpRequest;
struct HttpResponse;

// The protocol steps and answer handlers a bank class implements; the base only notes the call.
#define ZVN_CONNECTOR_STEPS(X)                                                                               \
    X(preflight)                                                                                             \
    X(authRequestWithAuthMethod, const QString&)                                                             \
    X(tokenSelectionRequest)                                                                                 \
    X(tokenSelectionRequest, const QVariantMap&) X(login) X(loginRequest) X(infoRequest)                     \
        X(changePasswordRequestWithPassword, const QString&) X(resendSMSRequest)                             \
            X(resendSMSConfirmUploadRequest) X(confirmUploadedFileRequestWithTan, const QString&)            \
                X(confirmUploadedFileRequestWithZTan) X(dealAuthRequestResponseFINNOVAWithoutPassword)       \
                    X(paymentsUploadFileRequest) X(storeWantsDongle, bool) X(storeWantsMobileID, bool)       \
                        X(storeWantsAuthentificationApp, bool)

#define ZVN_CONNECTOR_HANDLERS(X)                                                                            \
    X(contractCollectionSelectionRequestResponse)                                                            \
    X(dealTokenRequestResponse)                                                                              \
    X(dealPreflightResponse)                                                                                 \
    X(dealLoginRequestResponse) X(dealLogin1RequestResponse) X(dealLogin2RequestResponse) X(                 \
        dealChallengeRequestResponse) X(dealAuthRequestResponse) X(dealResetInitialPasswordRequestResponse)  \
        X(dealGetAuftragIdMT940RequestResponse) X(dealGetAuftragIdDTARequestResponse) X(                     \
            dealGetFileListRequestAfterContractsChoice) X(dealMT940DownloadFileResponse)                     \
            X(dealMT940DownloadFileResponseForEBillConnection) X(dealMT940GetFilesListResponse) X(           \
                dealMT940GetFilesListResponseForEBillConnection)                                             \
                X(dealEzagUploadFileRequestConnectionSalaryResponse) X(dealPain001UploadFileResponse) X(     \
                    dealMT940StatusUpdateResponse) X(dealCurrentFileDownloadReceiptResponse)                 \
                    X(dealInfoRequestResponse) X(dealVersionRequestResponse) X(                              \
                        dealNewPasswordRequestResponse) X(dealFinnovaHTTP302Redirect)                        \
                        X(dealSignDTAFileResponse) X(dealResendSMSRequestResponse) X(                        \
                            dealBestaetigeZahlungenRequestResponse) X(dealGetAuftragIdMTDTARequestResponse)  \
                            X(dealGetAccountListRequestResponse) X(dealGetEBillListRequestResponse) X(       \
                                dealGetEBillDownloadRequestResponse)                                         \
                                X(dealGetEBillIsInfoOnlyDownloadRequestResponse) X(                          \
                                    dealEDocumentsWithoutDataDownloadResponse)                               \
                                    X(dealEDocumentsCategoryListDownloadResponse) X(                         \
                                        dealEDocumentDownloadResponse) X(dealEDocumentsListDownloadResponse) \
                                        X(dealLoginRequestResponseError, const HttpResponse&)                \
                                            X(dealMT940DownloadFileResponseError, const HttpResponse&)       \
                                                X(dealMT940GetFilesListError, const HttpResponse&)           \
                                                    X(dealChangePasswordRequestResponseUrlResponseError,     \
                                                      const HttpResponse&) X(dealTokenRequestResponseError,  \
                                                                             const HttpResponse&)            \
                                                        X(dealTokenSelectionRequestResponseError,            \
                                                          const HttpResponse&)

// One part of a multipart/form-data upload (RFC 7578).
struct ZVNMultipartPart
{
    QString name;
    QString fileName; // null for a plain field
    QByteArray contentType;
    QByteArray data;
};

// What tests set so that a connector reaches local peers under the banks' real names: one more trusted
// authority and a proxy. The application never sets it.
struct ZVNConnectorTestNetwork
{
    QSslCertificate authority;
    QNetworkProxy proxy = QNetworkProxy(QNetworkProxy::NoProxy);
    bool active = false;
};

// What a connector's bank asks of the connection sheet beyond the common login, declared by the connector
// (the sheet never tells banks apart by their class).
struct ZVNConnectorCapabilities
{
    enum class LoginRoad {
        Common,          // login and password, then the bank's answer
        DongleSheet,     // with the login key when wanted: a sheet waits until the key is plugged in
        DonglePin,       // with the login key when wanted: the PIN is typed into the key
        SecondLoginPane, // a second pane asks for a second login (user number) after the password
    };
    LoginRoad loginRoad = LoginRoad::Common;
    // A second login (user number) is remembered and filled in with the first.
    bool secondLogin = false;
    // The one-time code's pane waits for the bank's answer as it stands: its OK and cancel are disabled,
    // no progress runs on it, and a balances connection moves to its result pane only when no change of
    // password is under way (the bank asks for the new password after the code).
    bool oneTimeCodeHoldsPane = false;
};

class ZVNConnector : public QObject
{
    Q_OBJECT

public:
    explicit ZVNConnector(QObject* parent = nullptr);
    ~ZVNConnector() override;

    // --- Set-up and identity
    void setConnectorDelegatesManager(ZVNConnectorSheet* sheet) { sheet_ = sheet; }
    ZVNConnectorSheet* connectorDelegatesManager() const { return sheet_; }
    virtual void setupWithMyAccount(const std::shared_ptr<MyAccount>& account, bool isDownloadOnly);
    virtual void clear();
    virtual void killAllTimers() {}
    // The user ended the wait for a mobile-ID or app confirmation (set) or starts one (cleared): a
    // connector that polls for it stops at its next turn. Nothing in the base.
    virtual void setCanceledMobileID(bool canceled) { (void)canceled; }
    virtual void setCanceledAuthentificationApp(bool canceled) { (void)canceled; }

    // --- Constants a bank class supplies
    virtual QString bank() const;
    virtual QString bankLong() const;
    virtual QString baseURLString() const;
    // A bank's service address as configured ("ServiceHosts.json", key "bank.<bank code>"), else the
    // given default; a bank class answers baseURLString() with it, so a moved service or a test peer
    // needs no new build.
    static QString configuredBaseURLString(const QString& bankCode, const QString& defaultAddress);
    static QString serviceHostsKeyForBank(const QString& bankCode)
    {
        return QStringLiteral("bank.") + bankCode;
    }
    virtual QString domain() const { return baseURLString(); }
    virtual QStringList cookiesDomains() const;
    // Hosts besides the base address's own that redirects may lead to (configuration).
    virtual QStringList redirectAllowList() const { return {}; }
    virtual QString language() const;
    virtual double timeoutInterval() const { return 60.0; }
    // The bound on one whole exchange (redirects and a large statement included).
    virtual double overallTimeoutInterval() const { return std::max(timeoutInterval() * 5, 600.0); }
    virtual double startSheetHeight() const { return 500.0; }
    virtual QString loginLabel() const;
    virtual QString passwordLabel() const;
    virtual QString donglePath() const { return QString(); }
    virtual QString dongleName() const { return QString(); }
    virtual QString connectsWithDongleCheckboxLabel() const { return QStringLiteral("?"); }
    virtual QString noDongleMessage() const { return QString(); }
    virtual QString enterPinInDongleTitle() const { return QString(); }
    virtual QString enterPinInDongleMessage() const { return QString(); }
    virtual QString launchDongleErrorTitle() const;
    virtual QString launchDongleErrorMessage() const;
    virtual QString p_ss_vers_major() const { return QStringLiteral("10"); }
    virtual QString p_ss_vers_minor() const { return QStringLiteral("4"); }
    virtual QString zolVanName() const;
    virtual QString zolVanVersion() const;
    static QString boundary();
    virtual bool mayLog() const { return false; }
    virtual bool stripSensitiveDataInFileLog() const { return true; }
    bool allowsFileLog() const { return mayLog(); }

    // --- Capability flags read by the sheet
    virtual bool wantsCamt053Downloads() const { return false; }
    virtual bool wantsEDocuments() const { return isDownloadOnly_; }
    virtual bool isIso() const;
    virtual bool needsMatch() const { return true; }
    virtual bool shoulSkipAbstractsCacheRestore() const { return false; }
    virtual ZVNConnectorCapabilities capabilities() const { return {}; }
    virtual bool needsPasswordField() const { return true; }
    virtual bool enablesPasswordChange() const { return false; }
    virtual bool resendSMSButtonShouldBeHidden() const { return false; }
    virtual bool wantsReturningToLoginAndPasswordAfterDongleCheck() const { return false; }
    virtual bool hasDongle() const { return false; }
    virtual bool hasMobileID() const { return false; }
    virtual bool hasAuthentificationApp() const { return false; }
    virtual bool wantsDongle() const { return false; }
    virtual bool wantsMobileID() const { return false; }
    virtual bool wantsAuthentificationApp() const { return false; }
    void setWantsDongle(bool wants) { wantsDongleStored_ = wants; }
    bool wantsDongleStored() const { return wantsDongleStored_; }
    virtual bool shouldDeleteCookies() const { return false; }
    // A hardware login key is plugged in: its path exists. "/Volumes/LABEL/rest" names the rest on a
    // mounted volume of that label.
    virtual bool isDongleConnected() const;
    // Where a "/Volumes/LABEL/..." path lies on this system (the path itself when it names no volume).
    static QString dongleLocalPath(const QString& path);

    // --- Validity tests of the login pane
    virtual bool isPasswordValid(const QString& password, QVariantMap* errorMessage = nullptr) const;
    virtual bool isUserIDValid(const QString& userID, QVariantMap* errorMessage = nullptr) const;

    // --- Protocol steps (a bank class implements its own)
#define ZVN_DECLARE_STEP(name, ...) virtual void name(__VA_ARGS__);
    ZVN_CONNECTOR_STEPS(ZVN_DECLARE_STEP)
    ZVN_CONNECTOR_HANDLERS(ZVN_DECLARE_STEP)
#undef ZVN_DECLARE_STEP
    // The base part of every login: an empty debug log, the session's secrets known to the masker, and,
    // for the banks that ask it, no cookie left from before.
    virtual void authRequest();
    virtual void uploadPaymentsFileImmediately();
    virtual void cancelUploadedPaymentsConfimation();
    // The device the user chose in the sheet's device table ({"lm_id", "bezeichnung", "art"}); the banks
    // that offer such a choice go on with their login from here.
    virtual void notifySecureChoiceRequest(const QVariantMap& device) { (void)device; }
    // Which code pane the user confirmed ("MTAN" or "ZTAN"), told before setSecure() and login().
    virtual void setTanUsed(const QString& kind) { (void)kind; }
    virtual void cancelPaneSecure() {}
    virtual void logoff() {}
    virtual void logoffCancellingLoginAndPassword()
    {
        logoff();
    }
    virtual void logoffCancellingPaneSecureID()
    {
        logoff();
    }
    virtual void logoffIfNeededAfterGoingPaneLoginAndPassword() {}
    // The program of a hardware key is never started: the user starts it, the sheet waits for the key.
    // Notes that and answers false.
    virtual bool launchDongle();
    virtual bool launchDongleFINNOVA();
    void cavemanDebug(qint64) {}
    void writeToDesktop(const QByteArray&, const QString&, bool) {}

    // --- End of a session
    virtual void finalizeEDocuments();
    // The result line of the e-documents a connection filed, as the result pane shows it: "No new
    // e-documents." when the bank had none, else how many of them were filed.
    static QString eDocumentsFiledText(qint64 filed, qint64 total);
    void finalizeEDocumentsNoThreadGeneric();
    void finalizeExport();
    void finalizeUploadedOrders();
    // Ends the session: its exchanges are canceled and it goes with its cookies, whatever happened before.
    virtual void finalizeLogoff();
    // The end of a logoff for the banks whose logoff also files what the connection fetched: the cookies of
    // the bank's domains go, the session ends (the base finalizeLogoff()), then the e-documents still to be
    // read go to the connector's own finalizeEDocuments() with the result pane's OK disabled until they
    // are filed, or, when there are none, the base's end of e-documents runs.
    void finalizeLogoffAndEDocuments();
    void flagExportedOnceAccount(const QString& account);
    void addAccountsForBankInterfaceMatchIfNeeded(const QStringList& accountsOnServer);
    void toMT940DowloadsSuccessesAndFailuresAddPath(const QString& path, bool isSuccess);
    // Hands the entry to the bank log on the main thread, masked; returns at once.
    void logBankMessageOfType(const QString& message, qint64 type);

    // --- Messages (alerts and bank-log entries)
    void displayMessageForInfo(const QVariantMap& info);
    void displayErrorMessageForIdentifierMessage(const QString& identifier, const QString& message);
    void displayErrorMessageForIdentifierNoThreadMessage(const QString& identifier, const QString& message);
    void displayErrorMessageForIdentifierInfo(const QString& identifier, const QVariant& info);
    void displayErrorMessageForIdentifierNoThreadInfo(const QString& identifier, const QVariant& info);
    static void forIdentifierWithMessage(const QString& identifier, const QString& message, QString* title,
                                         QString* fullMessage, qint64* type, bool* shouldLog);

    // --- HTTP layer
    // The connector's session, made on first use with its time-outs and hosts; killUrlSession() cancels
    // its exchanges and drops it with its cookies. No answer of an exchange sent before killUrlSession() or
    // endUrlSession() reaches its completion, not even one already on its way.
    HttpSession& urlSession();
    bool hasUrlSession() const
    {
        return urlSession_ != nullptr;
    }
    void killUrlSession();
    // Ends the connection but keeps its session for the logoff: running exchanges are canceled, the cookies
    // stay. The exchanges sent from now on (the logoff) are answered as usual; the session goes once they
    // have answered, at once when none is sent by the next turn of the event loop, and logoffBoundSeconds
    // by the connection clock at the latest. False when there is no session, or it is already ending.
    bool endUrlSession();
    static constexpr int logoffBoundSeconds = 5;
    // A request with the connector's rules (no cache, its idle time-out).
    HttpRequest requestWithURL(const QUrl& url) const;
    // A form body: every name and value percent-encoded in UTF-8, or in the bank's encoding; a character
    // the encoding lacks fails the whole body (null result) rather than travel as "?".
    static QByteArray formBody(const QList<QPair<QString, QString>>& fields,
                               TextEncoding::Encoding encoding = TextEncoding::Encoding::UTF8);
    // Sends the request on the connector's session; the answer reaches `done` on the main thread unless
    // the connector is gone or ended the session meanwhile. Request and answer are written to the debug
    // log (masked).
    void sendRequest(const HttpRequest& request, const QString& title,
                     std::function<void(const HttpResponse&)> done);
    // Posts the form body ("application/x-www-form-urlencoded") to the address with the connector's rules,
    // answered as by sendRequest(). `loggedBody`, when given, is what the debug log shows in its place.
    void sendFormRequest(const QUrl& url, const QByteArray& body, const QString& title,
                         std::function<void(const HttpResponse&)> done, const QByteArray* loggedBody = nullptr);
    // A multipart/form-data body separated by boundary(), and its Content-Type header value. Names are
    // written with quotes, CR and LF escaped as the form encoding asks (%22, %0D, %0A).
    static QByteArray multipartBody(const QList<ZVNMultipartPart>& parts);
    static QByteArray multipartContentType();
    QString cookies() const;
    void deleteCookies();
    static bool httpStatusCodeIsOkInURLResponse(const HttpResponse* response, QString* errorMessage);
    static int contentTypeInURLResponse(const HttpResponse& response);
    static QString pathExtensionInURLResponse(const HttpResponse& response);
    static QString fileNameInURLResponse(const HttpResponse& response);

    // Sends the request on the connector's session and writes the answer's body, as it arrives, into a
    // new partial file of the connection's private folder (privateTemporaryDirectoryPath()), bounded by
    // maximumSize (0: the session's bound). `progress` gets the bytes written so far and the length the
    // answer announced (-1 when none); `done` gets the answer (its body empty) and the file holding the
    // whole body, or an empty path on any failure, when nothing of the body is left on disk. The caller
    // moves or removes the file; whatever it leaves goes with the private folder. Logged and ended like
    // sendRequest(): when the connection ends (endUrlSession(), killUrlSession(), clear()) the download is
    // canceled, its partial file removed, and neither callback runs again; `done` runs on the main thread
    // and only while the connector lives.
    void sendDownloadRequest(const HttpRequest& request, const QString& title, qint64 maximumSize,
                             std::function<void(qint64 received, qint64 expected)> progress,
                             std::function<void(const HttpResponse&, const QString& filePath)> done);

    // --- Downloaded files
    // The connection's own folder for what it downloads and unpacks: made on first use (mode 0700, below
    // Temporary_Downloads, named after this process so that a run that was killed leaves folders the next
    // start recognises), emptied at the start of each connection (setupWithMyAccount()) and removed with
    // everything in it when the connection ends (clear(), finalizeLogoff(), destruction); work still
    // running on a worker keeps it until it ends. Two connectors never share one. Null when the database
    // holds no folder for it.
    QString privateTemporaryDirectoryPath() const;
    // Removes the private folders that connections of processes no longer running left behind (a run
    // that was killed or crashed); those of running processes stay. Called once the connection services
    // are installed.
    static void sweepLeftoverPrivateTemporaryDirectories();
    // <private folder>/<account>/EDocuments and <private folder>/<account>/CAMT053 (created).
    QString temporaryEDocumentsDownloadDirectoryPathForAccount(const QString& account) const;
    QString temporaryCAMT053DownloadDirectoryPathForAccount(const QString& account) const;
    void clearTemporaryCAMT053DownloadDirectoryPathForAccount(const QString& account) const;
    void clearTemporaryEDocumentsDownloadDirectoryPathForAccount(const QString& account) const;
    static QString fileNameComponentWithFromDate(const QString& fromDate, const QString& toDate);
    bool unzipFileAtPath(const QString& path) const;
    bool ungzipFileAtPath(const QString& path) const;
    // Downloads/<bank>/<account folder> of the session's account.
    QString accountDownloadsFolder() const;
    // Stores an answer's body (unpacked when it is a zip or gzip archive) in the session account's
    // download folder under the answer's or the given name, and records it; the stored paths, or an empty
    // list after a "ZVNFileDownloadError" message and bank-log entry.
    QStringList storeDownloadedStatement(const HttpResponse& response,
                                         const QString& proposedName = QString());
    // The same for a statement of another own account that the bank's answer names (its IBAN or the
    // number the bank uses): stored in that account's download folder of the bank, recorded under
    // "success". An account that is no own account, an empty body, an archive not stored whole (a zip
    // stores all its members or none) or a failed write stores nothing: recorded under "failure" as
    // "<account>/<name>" with a bank-log entry saying why, no alert (the sheet names the accounts that
    // failed). The stored paths. With `keepSameBytes`, a plain (or gzip) statement whose name already holds
    // the same bytes in that folder stays as it is: nothing stored, nothing recorded, `keptSame` set; other
    // bytes under that name get a numbered name.
    QStringList storeDownloadedStatementForAccount(const QByteArray& data, const QString& account,
                                                   const QString& proposedName, bool keepSameBytes = false,
                                                   bool* keptSame = nullptr);
    // Keeps an answer that should have been a statement but is not (an error status, a page instead of
    // the document) for inspection: written whole to Downloads/<bank>/CorruptedDownloads/<date and time>/
    // under `fileName` (the caller's fixed name, never one from the bank), recorded under "failure" and in
    // the bank log (type 4) with the reason. When the folders cannot be made nothing is written and the
    // date's text is the failure. The written path, or a null text.
    QString quarantineAnswer(const QByteArray& data, const QString& fileName, const QString& reason);
    // The IBAN (upper case, no blanks) of the own account given in any representation: the current
    // binder's, else another binder's; a null text when it is no own account.
    QString ownIBANForAccount(const QString& account) const;

    // --- Debug file log
    void addToFileLogWithTitle(const QVariant& value, const QString& title);
    void addUrlRequestToFileLogWithTitle(const HttpRequest& request, const QString& title);
    void addUrlResponseToFileLogWithTitle(const HttpResponse& response, const QString& title);
    void addSensitiveDataToFileLogNotStrippedStrippedWithTitle(const QVariant& full, const QVariant& stripped,
                                                               const QString& title);
    void addSensitiveUrlRequestToFileLogNotStrippedStrippedWithTitle(const HttpRequest& full,
                                                                     const HttpRequest& stripped,
                                                                     const QString& title);
    void addSensitiveDataToFileLogWithTitle(const QVariant& value, const QString& title);
    void addSensitiveUrlRequestToFileLogWithTitle(const HttpRequest& request, const QString& title);
    QString dateStampedTitle(const QString& title) const;

    // --- Derived values and forwards
    QString account() const;
    QString accountForBankConnection() const;
    QString accountForBankConnectionAsDirectory() const;
    QString iban() const;
    QString clearing() const;
    QString contract() const;
    bool isBusinessAccount() const;
    QString firstSixBankNameForClearing() const;
    QVariantMap selectedOrdersSummary() const;
    QString selectedPain001FileName() const;
    QString selectedPain001FileString() const;
    int selectedPain001AdviceType() const;
    ZVNOrdersListSource* ordersDatasourceController() const;
    virtual QString executionType() const;
    static QString adviceTypeForCode(int code);
    QString fileNameAndOrderName() const;
    QString timeStamp() const;
    // The picture of the session account's bank; the general bank icon when none can be made.
    QImage bankLogo() const;
    // The general bank icon, bankIconSize pixels square.
    static QImage bankIcon();
    static constexpr int bankIconSize = 64;
    static void notyfyToTryAgain();

    // --- Plain fields
    QString loginID() const
    {
        return loginID_;
    }
    void setLoginID(const QString& value);
    QString loginID2() const
    {
        return loginID2_;
    }
    void setLoginID2(const QString& value)
    {
        loginID2_ = value;
    }
    QString password() const
    {
        return password_;
    }
    void setPassword(const QString& value);
    QString secure() const
    {
        return secure_;
    }
    void setSecure(const QString& value);
    QString changedPassword() const
    {
        return changedPassword_;
    }
    void setChangedPassword(const QString& value);
    // A token, session identifier or other secret the bank gave: masked from now on in every log.
    void addSessionSecret(const QString& value)
    {
        masker_.addSecret(value);
    }
    // A field name of this bank's protocol whose values are secrets (a user id, a challenge answer).
    void addSensitiveFieldName(const QString& name)
    {
        masker_.addSensitiveFieldName(name);
    }
    const ZVNSecretMasker& masker() const
    {
        return masker_;
    }
    QString currentLoginContract() const
    {
        return currentLoginContract_;
    }
    void setCurrentLoginContract(const QString& value)
    {
        currentLoginContract_ = value;
    }
    QVariant adviceType() const
    {
        return adviceType_;
    }
    void setAdviceType(const QVariant& value)
    {
        adviceType_ = value;
    }
    QVariantMap chosenToken() const
    {
        return chosenToken_;
    }
    void setChosenToken(const QVariantMap& value)
    {
        chosenToken_ = value;
    }
    QString finalPaymentsUploadMessage() const
    {
        return finalPaymentsUploadMessage_;
    }
    void setFinalPaymentsUploadMessage(const QString& value)
    {
        finalPaymentsUploadMessage_ = value;
    }
    std::shared_ptr<MyAccount> myAccount() const
    {
        return myAccount_;
    }
    void setMyAccount(const std::shared_ptr<MyAccount>& account)
    {
        myAccount_ = account;
    }
    std::shared_ptr<ZVNISOManager> isoManager() const
    {
        return isoManager_;
    }
    void setIsoManager(const std::shared_ptr<ZVNISOManager>& manager)
    {
        isoManager_ = manager;
    }
    QUrl lastURLInResponse() const
    {
        return lastURLInResponse_;
    }
    void setLastURLInResponse(const QUrl& url)
    {
        lastURLInResponse_ = url;
    }
    QString currentMT940FileName() const
    {
        return currentMT940FileName_;
    }
    void setCurrentMT940FileName(const QString& name)
    {
        currentMT940FileName_ = name;
    }
    bool isDownloadOnly() const
    {
        return isDownloadOnly_;
    }
    void setIsDownloadOnly(bool value)
    {
        isDownloadOnly_ = value;
    }
    bool wantsEBills() const
    {
        return wantsEBills_;
    }
    void setWantsEBills(bool value)
    {
        wantsEBills_ = value;
    }
    bool wantsPasswordChanged() const
    {
        return wantsPasswordChanged_;
    }
    void setWantsPasswordChanged(bool value)
    {
        wantsPasswordChanged_ = value;
    }
    bool paymentsUploadSucceeded() const
    {
        return paymentsUploadSucceeded_;
    }
    void setPaymentsUploadSucceeded(bool value)
    {
        paymentsUploadSucceeded_ = value;
    }
    bool hasSalary() const
    {
        return hasSalary_;
    }
    bool active() const
    {
        return active_;
    }
    void setActive(bool value)
    {
        active_ = value;
    }
    quint64 lastStringEncodingReceivedInHTTPHeader() const
    {
        return lastEncoding_;
    }
    void setLastStringEncodingReceivedInHTTPHeader(quint64 value)
    {
        lastEncoding_ = value;
    }
    unsigned acceptsCookiesPolicy() const
    {
        return 0;
    } // cookies never leave the connector's own jar
    const QSet<QString>& mt940Successes() const
    {
        return successes_;
    }
    const QSet<QString>& mt940Failures() const
    {
        return failures_;
    }
    QVariantMap mt940DownloadsSuccessesAndFailures() const;
    // Forgets the stored and failed files of the connection (the sheet has read them).
    void clearMT940DownloadsSuccessesAndFailures()
    {
        successes_.clear();
        failures_.clear();
    }
    QVariantList& filesToDownload()
    {
        return filesToDownload_;
    }
    QVariantList& downloadsToPostProcess()
    {
        return downloadsToPostProcess_;
    }
    QVariantList& eDocumentsToDownload()
    {
        return eDocumentsToDownload_;
    }
    QVariantList& eDocumentsToParse()
    {
        return eDocumentsToParse_;
    }
    QVariantMap& eDocumentsMappings()
    {
        return eDocumentsMappings_;
    }
    qint64 initialEDocumentsToDownloadCount = 0;
    qint64 eDocumentsDownloaded = 0;

    // Runs the work on a worker thread of the application's pool (files to unpack and read, statements
    // to file): the main thread stays free meanwhile. The work reads nothing of the connector: it takes
    // copies of what it needs and hands its results back with onMainThread(), whose hop runs only while
    // the connector lives. It never waits for the main thread. A connector destroyed while its work runs
    // does not wait for it; the work may ask workAbandoned() to stop early.
    void runOnWorker(std::function<void()> work);
    // True inside work of runOnWorker() whose connector is gone: nobody takes its results.
    static bool workAbandoned();
    // Runs the work on the main thread: at once there, else queued. Called from work of runOnWorker() it
    // needs no connector (it is static: calling it through a connector destroyed meanwhile is safe), and
    // the queued work is dropped when that work's connector is gone by then. Other threads must keep the
    // connector alive until the work has run.
    static void onMainThread(std::function<void()> work);

    static void installTestNetwork(const ZVNConnectorTestNetwork& network);
    static ZVNConnectorTestNetwork testNetwork();

protected:
    // The class name for console notes.
    QString connectorClassName() const;
    void logEmptyImplementationIn(const char* operation) const;

private:
    struct ExchangeTicket
    {
        quint64 generation = 0;
        bool ending = false;
    };
    // The ending rules every exchange starts with (see sendRequest()).
    ExchangeTicket beginExchange();
    // Hands the answer to `handler` on the main thread while the connection still waits for it; false
    // when it was dropped (connector gone, connection ended, exchange canceled).
    static bool deliverAnswer(const QPointer<ZVNConnector>& self, const ExchangeTicket& ticket,
                              const HttpResponse& response, const QString& title,
                              const std::function<void()>& handler);
    // Ends the private folder: running downloads canceled, the folder removed now or, while work of
    // runOnWorker() runs, when the last of it ends.
    void removePrivateTemporaryDirectory();
    // Queues the work on the main thread, dropped when the connector is gone by then.
    void hopToMainThread(std::function<void()> work);
    void showMessage(const QString& title, const QString& text, qint64 type, bool shouldLog,
                     bool loginSideEffects);
    QString requestDump(const HttpRequest& request) const;

    ZVNConnectorSheet* sheet_ = nullptr;
    ZVNSecretMasker masker_;
    std::unique_ptr<HttpSession> urlSession_;
    QList<quint64> downloadIds_;                         // downloads of sendDownloadRequest() still running
    mutable QString privateFolder_;                      // made on first use
    std::shared_ptr<ZVNConnectorWorkerLink> workerLink_; // shared with the work of runOnWorker()
    quint64 urlGeneration_ = 0;   // advanced whenever the connection's exchanges end
    qint64 endingDeadlineMs_ = 0; // while the session ends: when it goes at the latest
    int endingExchanges_ = 0;     // exchanges sent while it ends that have not answered
    bool endingOpen_ = false;     // the logoff may still be sent on the ending session
    QTimer* endingTimer_ = nullptr;
    void endingExchangeAnswered();
    // Lets the ending session go on alone until its exchanges (the logoff) ended or its bound passed.
    void letEndingUrlSessionFinish();
    std::shared_ptr<MyAccount> myAccount_;
    std::shared_ptr<ZVNISOManager> isoManager_;
    QString finalPaymentsUploadMessage_, loginID_, loginID2_, password_, secure_, changedPassword_;
    QString currentLoginContract_, currentMT940FileName_;
    QVariant adviceType_;
    QVariantMap chosenToken_;
    QUrl lastURLInResponse_;
    quint64 lastEncoding_ = 0;
    QVariantList filesToDownload_, downloadsToPostProcess_, eDocumentsToDownload_, eDocumentsToParse_;
    QVariantMap eDocumentsMappings_;
    QSet<QString> successes_, failures_;
    bool active_ = false;
    bool isDownloadOnly_ = false;
    bool hasSalary_ = false;
    bool wantsEBills_ = false;
    bool wantsPasswordChanged_ = false;
    bool wantsDongleStored_ = false;
    bool paymentsUploadSucceeded_ = false;
};
