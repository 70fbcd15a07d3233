// The connector of PostFinance: HTTPS form posts to procedures under one base path of the bank's e-banking
// host, every answer a plain-text document of "BEGIN_"/"END_" blocks read by PFResponseParser.
//
// One connection: the first login step (contract, user identification, password and the chosen method),
// then the confirmation by mobile ID or by the authentication app (awaited by polling on the main thread,
// a 3-second watchdog between polls) or the answer to a challenge; the second login step gives the session.
// Then the file list, the files not stored yet of the contract's accounts (statements, status reports,
// documents), the pain.001 upload when the sheet asks, and the logoff. One request at a time except the
// confirmation polls; every answer is handled on the main thread.
#pragma once

#include "connection/ZVNConnectionClock.h"
#include "connection/ZVNConnector.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>

class PFResponseParser;
class QTimer;
struct HttpResponse;

class ZVNConnectorPF : public ZVNConnector
{
    Q_OBJECT

public:
    using FormFields = QList<QPair<QString, QString>>;

    explicit ZVNConnectorPF(QObject* parent = nullptr);
    ~ZVNConnectorPF() override;

    // The base's handlers of the same names stay reachable beside the ones taking an answer.
    using ZVNConnector::dealAuthRequestResponse;
    using ZVNConnector::dealLoginRequestResponse;
    using ZVNConnector::dealMT940DownloadFileResponse;
    using ZVNConnector::dealMT940GetFilesListResponse;

    // --- Constants and addresses
    QString bank() const override;     // "PF"
    QString bankLong() const override; // "Postfinance"
    QString loginLabel() const override;
    QString passwordLabel() const override;
    double timeoutInterval() const override { return 600.0; }
    static QString softwareID() { return QStringLiteral("502"); }
    static QString softwareVersion() { return QStringLiteral("5.0"); }
    // The interface language as the bank numbers it: German 1, French 2, Italian 3, English 4, else 1.
    QString language() const override;
    static QString languageForInterfaceLanguageName(const QString& name);
    bool hasMobileID() const override { return true; }
    bool hasAuthentificationApp() const override { return true; }
    bool isIso() const override { return true; }
    bool mayLog() const override { return false; }
    bool needsMatch() const override { return false; }
    bool shoulSkipAbstractsCacheRestore() const override { return false; }
    // The confirmation wait: a watchdog of pollDelay() seconds between polls, at most numberOfPollTries().
    virtual double pollDelay() const { return 3.0; }
    virtual qint64 numberOfPollTries() const { return 20; }

    // The hosts are configuration ("ServiceHosts.json"): the e-banking host under "bank.PF", the e-finance
    // host whose "EF_LOG_VER" cookies go before each first login step under "bank.PF.efinance".
    static QString defaultHost();
    static QString defaultEFinanceHost();
    static QString eFinanceHostKeyCode() { return QStringLiteral("PF.efinance"); }
    // The e-finance host's name as configured.
    static QString eFinanceHost();
    // "https://" + the configured e-banking host (and port) + "/ap/ba/ef/fsw/".
    QString baseURLString() const override;
    QString domain() const override;
    QStringList redirectAllowList() const override;
    QString loginAURLString() const;           // onl_kdl_sess.sw_login_a
    QString loginBURLString() const;           // onl_kdl_sess.sw_login_b
    QString logoffURLString() const;           // onl_kdl_sess.sw_sess_exit
    QString downloadFileListURLString() const; // onl_kdl_file.sw_file_list_get
    QString downloadFileURLString() const;     // appl/download/file
    QString fileReceiptURLString() const;      // onl_kdl_file.sw_file_ok
    QString dtaUploadURLString() const;        // appl/upload/xmlfile ("appl/upload/file" when not ISO)

    // The form body the PF way: each name and value percent-encoded over its Windows-1252 bytes, the value
    // of the field named `utf8FieldName` (the password) over its UTF-8 bytes instead, as the bank has
    // always received passwords. A null array when a value holds a character Windows-1252 lacks.
    static QByteArray formDataPF(const FormFields& fields, const QString& utf8FieldName = QString());
    // The text of an exchange that failed: the transport's description, or the HTTP status's text when
    // the bank answered with an error status; a null text when the answer is there to be read.
    static QString exchangeFailureText(const HttpResponse& response);

    // --- Login and session
    // The contract number and password, then the user identification on a pane of its own, remembered
    // with the first.
    ZVNConnectorCapabilities capabilities() const override
    {
        return {ZVNConnectorCapabilities::LoginRoad::SecondLoginPane, true};
    }
    bool wantsMobileID() const override;
    bool wantsAuthentificationApp() const override;
    void storeWantsMobileID(bool wants) override;
    void storeWantsAuthentificationApp(bool wants) override;
    void authRequest() override;
    void login() override;
    void logoff() override;
    void killAllTimers() override;
    void setCanceledMobileID(bool canceled) override;
    bool canceledMobileID() const { return canceledMobileID_; }
    void setCanceledAuthentificationApp(bool canceled) override;
    bool canceledAuthentificationApp() const { return canceledAuthentificationApp_; }
    bool receivedFidoKey() const { return receivedFidoKey_; }
    qint64 mobileIDPollsCount() const { return mobileIDPollsCount_; }
    qint64 authentificationAppPollCount() const { return authentificationAppPollCount_; }
    QString tempSessionID() const { return tempSessionID_; }
    QString sessionID() const { return sessionID_; }
    // The form bodies' fields: the first step (the password in clear; formDataPF() encodes it), its copy
    // for the debug log, the poll, the second step, the logoff.
    FormFields login1Data() const;
    FormFields login1DataPasswordStrippedForLog() const;
    FormFields pollData() const;
    FormFields login2Data() const;
    FormFields pfLogoffData() const;
    void deleteSecurityTokenCookie();
    void dealAuthRequestResponse(const HttpResponse& response);
    void dealLoginRequestResponse(const HttpResponse& response);
    void dealPollRequestResponse(const HttpResponse& response);
    // One turn of the confirmation wait; `fromTimer` when the watchdog fired.
    void pollMobileID(bool fromTimer);
    void pollAuthentificationApp(bool fromTimer);
    void pollRequest();
    void goPaneResultAfterMobileIdOrAuthentificationApp();
    void dealPollMobileIdErrorWithMessageTitle(const QString& message, const QString& title);
    void dealPollAuthentificationAppErrorWithMessageTitle(const QString& message, const QString& title);
    // The last login as the challenge pane shows it, "dd.MM.yyyy (HH:mm)"; null for none.
    static QString lastLoginText(const QDateTime& lastLogin);

    // --- File list and downloads
    void mt940GetFileListRequest();
    void downloadMT940Files();
    void downloadFiles();
    // Ten flags: "0011", the e-documents flag twice, "0000".
    QString fileTypesToDownload() const;
    QVariantList notDownloadedFilesInList(const QVariantList& files) const;
    QStringList alreadyDownloadedFiles() const;
    QVariantList toDownloadForAccountsDefinedInZolvan(const QVariantList& files) const;
    void dealCachedFilesWithInfos(const QVariantList& files);
    void downloadFileData();
    void endFilesDownload();
    void notifyFailureForPath(const QString& path);
    void dealMT940GetFilesListResponse(const HttpResponse& response);
    void dealMT940DownloadFileResponse(const HttpResponse& response);
    void dealCAMT053DownloadFileResponseWithParserFileDictionary(const PFResponseParser& parser,
                                                                 const QVariantMap& file);
    void dealPAIN002DownloadFileResponseWithParserFileDictionary(const PFResponseParser& parser,
                                                                 const QVariantMap& file);
    void dealEDocumentDownloadFileResponseWithParserFileDictionary(const PFResponseParser& parser,
                                                                   const QVariantMap& file);
    void dealMT940DownloadFileResponseWithParserFileDictionary(const PFResponseParser& parser,
                                                               const QVariantMap& file);
    static QString renamedCAMTFileForDocumentData(const QString& fileName, const QByteArray& data);
    static QDateTime eDocumentDateWithString(const QString& text);
    static QString accountInXMLDataAtPath(const QString& path);
    bool unTarFileGetXMLPaths(const QString& path, QStringList* xmlPaths);
    static QString pathByRemovingPathExtensions(const QString& path);
    static bool deleteAllXmlsInDirectoryButFile(const QString& directory, const QString& keptPath);
    // The e-document type of a PDF's FILETYP.
    static int eDocumentTypeForFileType(const QString& fileType);
    QVariantMap currentFileDownload() const { return currentFileDownload_; }
    // E-document file names (the bank's rules, ZVNEDocumentRulesPF).
    static QString ibanInEDocumentsFileName(const QString& fileName);
    static QDateTime dateInEDocumentsFileName(const QString& fileName);
    static QDateTime dateInString(const QString& text);
    static int eDocumentsTypeInFileName(const QString& fileName);
    static QString uniqueIDFromBankInEDocumentsFileName(const QString& fileName);
    static QString ibanLabelInEDocumentsPdf() { return QStringLiteral("IBAN"); }
    static QList<std::pair<QString, QString>> accountsLabelsInEDocumentsPdf();

    // --- Payment upload
    void paymentsUploadFileRequest() override;
    void dealPaymentsUploadFileResponse(const HttpResponse& response);
    // "Zolvan " + today as "dd.MM.yyyy".
    static QString userFriendlyFileName();
    // The private saved copy of the pain.001 text; its path, or a null text when it could not be written.
    QString pathForSavingPain001FileForFormDataNamed(const QByteArray& data, const QString& name);
    QByteArray pain001UploadFileRequestData();

protected:
    // Posts the fields as a form the PF way (formDataPF(), "Content-Type: application/x-www-form-urlencoded",
    // the connector's session and time-out); the answer reaches `done` on the main thread. A value that
    // Windows-1252 cannot hold sends nothing: the sheet gets "ZVNMisFormedPasswordErrorPF" and false is
    // answered. `loggedFields`, when given, is what the debug log shows instead of the fields.
    bool postFormPF(const QString& urlString, const FormFields& fields, const QString& title,
                    std::function<void(const HttpResponse&)> done, const QString& utf8FieldName = QString(),
                    const FormFields* loggedFields = nullptr);
    // The member handler as the completion of a request.
    std::function<void(const HttpResponse&)> answerHandler(void (ZVNConnectorPF::*handler)(const HttpResponse&));

private:
    // Login and session
    QString tempSessionID_;
    QString sessionID_;
    qint64 mobileIDPollsCount_ = 0;
    qint64 authentificationAppPollCount_ = 0;
    bool canceledMobileID_ = false;
    bool canceledAuthentificationApp_ = false;
    bool receivedFidoKey_ = false;
    ZVNConnectionClock::TimerHandle mobileIDTimer_;
    ZVNConnectionClock::TimerHandle authentificationAppTimer_;
    // Each confirmation wait has its number: the watchdog and the answers of a wait that ended (confirmed,
    // canceled, timed out, a new first step) find another number and do nothing but end a session a late
    // answer carries.
    quint64 waitNumber_ = 0;
    bool waitRunning_ = false;
    bool waitForApp_ = false;
    quint64 logoffRound_ = 0;
    void startWait(bool app);
    void endWait();
    void pollTurn(bool app, bool fromTimer);
    void dealPollAnswerOfWait(const HttpResponse& response, quint64 wait);
    void dealPollErrorWithMessageTitle(bool app, const QString& message, const QString& title);
    void endSessionOfLateAnswer(const HttpResponse& response);
    void dealLoginAnswer(const PFResponseParser& parser);
    void failLoginStep(const QString& type, const QString& message);
    void finishLogoff(quint64 round);
    // File list and downloads
    QVariantMap currentFileDownload_;
    // Payment upload
    // The session the upload form names: the login's. A test bank without a login names its own.
    virtual QString uploadSessionID() const { return sessionID_; }
    // The private copy of the file on its way; removed once the answer is in.
    QString savedPain001Path_;
};
