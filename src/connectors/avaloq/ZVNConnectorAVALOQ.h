// The connector of the banks whose e-banking runs on the AVALOQ core-banking platform: a JSON REST
// interface over HTTPS. The platform's behaviour lives here; a bank (the only one is ZVNConnectorKBTG, at
// the end of this header) supplies host, port, application id, context paths and language.
//
// One connection: authRequest (the access step), the credentials (again when the platform asks), the
// second factor (the Cronto image in the QR pane, or the SMS pane), login (the code), then the data phase:
// e-documents in a download-only connection, the statements of every account, the filing, the balances;
// or the upload. logoff ends the session on the server, also on every return to the login pane. One
// request at a time, each sent from the answer of the one before or from the sheet; every answer is handled
// on the main thread.
#pragma once

#include "connection/ZVNConnector.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <memory>

class MyAccount;
class ZVNDatesForRequests;
class ZVNEDocumentRules;

class ZVNConnectorAVALOQ : public ZVNConnector
{
    Q_OBJECT

public:
    using AccountList = QList<std::shared_ptr<MyAccount>>;

    explicit ZVNConnectorAVALOQ(QObject* parent = nullptr);
    ~ZVNConnectorAVALOQ() override;

    // The base's handlers of the same names stay reachable beside the ones taking an answer.
    using ZVNConnector::dealAuthRequestResponse;
    using ZVNConnector::dealLoginRequestResponse;
    using ZVNConnector::dealPain001UploadFileResponse;

    // --- Requests and login
    // Setup: the contract's own accounts of the bank, their request dates, the base setup, the folders.
    void setupWithMyAccount(const std::shared_ptr<MyAccount>& account, bool isDownloadOnly) override;
    // Settings a bank supplies (the platform's own answer: none).
    double timeoutInterval() const override { return 180.0; }
    QString language() const override;
    virtual QString host() const { return QString(); }
    virtual QString port() const { return QString(); }
    virtual QString applicationId() const { return QString(); }
    virtual QString contextPathAuth() const { return QString(); }
    virtual QString contextPathRest() const { return QString(); }
    QString domain() const override;
    QString baseURLString() const override;
    // Paths below the REST base.
    static QString camt053UrlString() { return QStringLiteral("/offlinetool/download/CAMT053"); }
    static QString edocUrlString() { return QStringLiteral("/offlinetool/download/EDOC"); }
    static QString uploadUrlString() { return QStringLiteral("/offlinetool/upload"); }
    // The login and logout addresses, and the REST base of the data services.
    QUrl authURL() const;
    QUrl loginURL() const;
    QUrl crontoImageRequestURL() const;
    QUrl loginCrontoURL() const;
    QUrl loginMtanURL() const;
    QUrl logoutURL() const;
    QString restBaseURLString() const;
    // A request with the platform's headers (User-Agent, JSON Content-Type, X-Same-Domain) and time-out.
    HttpRequest avaloqRequestWithURL(const QUrl& url) const;
    // Adds "X-XSRF-TOKEN" with the session's token of the request's URL, only when the URL is https on
    // the configured host and the bank set a token; the request is left as it is otherwise.
    void setXsrfHeaderInRequest(HttpRequest& request);
    bool isConfiguredHostURL(const QUrl& url) const;
    // The credentials body ({"password", "username"}, sorted keys); null with the error's text when the
    // contract or the password is empty.
    QByteArray login2PostDataGetError(QString* error) const;
    // The one-time code body {"otp"}.
    QByteArray loginPostData() const;
    // An answer's JSON value: read whole, else from its first "{"; a null value with the error's text.
    static QVariant jsonObjectWithResponseDataGetError(const QByteArray& data, QString* error);
    static QString localizedErrorMessageForCode(const QString& code);
    static QString errorMessageWithErrors(const QVariantList& errors);
    static QString errorMessageWithMeta(const QVariantMap& meta);
    // The challenge image from its Base64 text; a null image when it is none.
    static QImage crontoImageWithCrontoString(const QString& crontoString);
    // The XSRF token of the bank's host (empty when none), and of a URL (null when none).
    // Each token read becomes a session secret, masked in every log.
    QString xsrfToken();
    QString xsrfTokenForURL(const QUrl& url);
    QString nextAuthStep() const { return nextAuthStep_; }
    void setNextAuthStep(const QString& step) { nextAuthStep_ = step; }
    const AccountList& accounts() const { return accounts_; }
    void setAccounts(const AccountList& accounts) { accounts_ = accounts; }
    AccountList& accountsToDecrement() { return accountsToDecrement_; }
    ZVNDatesForRequests* datesForRequestsManager() const { return datesForRequestsManager_.get(); }
    // A download-only connection whose account has an e-document request due.
    bool wantsEDocuments() const override;

    void authRequest() override;
    void loginRequest() override;
    void crontoImageRequest();
    void login() override;
    void logoff() override;
    void logoffIfNeededAfterGoingPaneLoginAndPassword() override;
    void dealAuthRequestResponse(const HttpResponse& response);
    void dealLoginRequestResponse(const HttpResponse& response);
    void dealCrontoImageRequestResponse(const HttpResponse& response);
    void dealLoginWithOtpRequestResponse(const HttpResponse& response);

    // --- Data phase
    // After the login: the e-documents of the connection's account (download-only connections), then the
    // statements of every account of the contract, last first, one request at a time, then the filing
    // (finalizeDownloads) and the balances. A 422 answer whose first notification has the code 10547 is
    // "no data for the period" (bank log, the chain goes on); any other failure ends the chain with the
    // download error and the login pane, and nothing of the connection is filed.
    void downloadEDocuments();
    void eDocumentsDownloadRequestForAccount(const QString& iban);
    // The answers: streamed into a file of the connection's private folder (an empty path when no whole
    // answer arrived; an error answer's text stays in the response).
    void dealEDocumentsDownloadResponse(const HttpResponse& response, const QString& filePath,
                                        const QString& fromDate, const QString& toDate);
    void downloadAbstracts();
    void camt053FilesDownloadRequestForAccount(const QString& iban);
    void dealCamt053FilesDownloadResponse(const HttpResponse& response, const QString& filePath,
                                          const QString& fromDate, const QString& toDate, const QString& iban);
    // Files the downloads on a worker (statements through the ISO manager, archives unpacked, the
    // e-documents' PDFs prepared), then, on the main thread, hands the PDFs to the e-documents store,
    // records what was filed and what failed, empties the temporary folders and shows the balances.
    void finalizeDownloads();
    void clearTemporaryDownloadsDirectory();

private:
    struct DataFiling;
    // A download that brought no file: true after the no-data answer (logged), false after ending the
    // chain.
    bool dealDownloadWithoutFile(const HttpResponse& response);
    void finishFiling(const DataFiling& filing);
    // The balances to the sheet; the logoff in a balances-only connection.
    void endDataPhase();

public:
    // --- Upload
    // The pain.001 file as a multipart post and the platform's answer on the upload pane: notifications
    // in turn, or the counts. The orders are finalised only when the platform counted at least one payment
    // and fewer in error than counted.
private:
    // The result on the upload pane (a title in bold, the detail below it, every text escaped), in the
    // bank log (type 5), and as the upload's outcome.
    void showUploadResult(const QString& title, const QString& detail, bool success);

public:
    void paymentsUploadFileRequest() override;
    QByteArray pain001UploadFileRequestMultipartFormData() const;
    void dealPain001UploadFileResponse(const HttpResponse& response);

private:
    // Bank-log type of a login that could not be sent.
    static constexpr qint64 avqcoreLogLoginFailed = 2;
    static QUrl avaloqURLWithText(const QString& text);
    // "https://" + host + ":" + port + "/" + the authentication context path.
    QString authBaseURLString() const;
    void sendAvaloqPost(const QUrl& url, const QByteArray& body, const QString& title,
                        void (ZVNConnectorAVALOQ::*done)(const HttpResponse&));
    // A failed login step: the message to the user, then the login pane (which sends the logoff).
    void failLoginStep(const QString& type, const QString& message);
    // The JSON of a login answer; false after failing the step when there is none to read, or, when
    // `errorsRefuse`, when it lists the platform's errors (their text).
    bool readAnswer(const HttpResponse& response, const QString& errorType, QVariant* answer,
                    bool errorsRefuse);
    // The step the platform named next: the credentials, the Cronto image, the SMS pane, else a failure
    // describing the answer's object.
    void goToAuthStep(const QString& step, const QString& errorType, const QVariantMap& described);

    QString nextAuthStep_;
    AccountList accounts_;
    AccountList accountsToDecrement_;
    std::unique_ptr<ZVNDatesForRequests> datesForRequestsManager_;
    bool sessionOpen_ = false; // a login began and no logoff was sent since
};

// --- KBTG
// Thurgau's cantonal bank on the platform: its constants, German downloads whatever the interface
// language, and the landed e-document name rules. Registered as "ZVNConnectorKBTG"; its host is
// configuration ("bank.KBTG" in ServiceHosts.json), a placeholder until configured.
class ZVNConnectorKBTG : public ZVNConnectorAVALOQ
{
    Q_OBJECT

public:
    explicit ZVNConnectorKBTG(QObject* parent = nullptr);

    QString bank() const override;
    QString bankLong() const override;
    QString applicationId() const override;
    QString contextPathAuth() const override;
    QString contextPathRest() const override;
    QString port() const override;
    QString language() const override;
    bool usesProductionURL() const { return true; }
    QString host() const override;
    bool mayLog() const override { return false; }
    // The placeholder host until one is configured.
    static QString defaultHost() { return QStringLiteral("kbtg.ebanking.invalid"); }
    // The e-document name rules of the bank (keywords, date, the bank's id).
    static const ZVNEDocumentRules& eDocumentRules();

private:
    QUrl configuredAddress() const;
};
