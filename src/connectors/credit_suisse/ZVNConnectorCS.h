// The connector of Credit Suisse: one XML request document (root DxiRequest) per call, posted as the form
// field "requestXML" to the login address (the four login steps) or to the service address (everything
// after the login); every answer an XML document read by ZVNXMLParserCS.
//
// One connection: DxiLogin (id and password), the token choice (the sheet asks when the bank offers
// several), the token's challenge (text or image), the contract collection when the id reaches several;
// then, in a download-only connection, the e-documents; the MT940 file list and the files not at hand
// (statements or archives of statements and camt.053 files); the pain.001 upload when the sheet asks; and
// the bank's logout, through which every end of a connection goes. One request at a time, each sent from
// the answer of the one before or from the sheet; every answer is handled on the main thread.
#pragma once

#include "connection/ZVNConnector.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

class XmlElement;
class ZVNXMLParserCS;
struct HttpResponse;
struct Notification;

class ZVNConnectorCS : public ZVNConnector
{
    Q_OBJECT

public:
    explicit ZVNConnectorCS(QObject* parent = nullptr);
    ~ZVNConnectorCS() override;

    // The base's handlers and steps of the same names stay reachable beside the ones taking an answer.
    using ZVNConnector::dealEDocumentDownloadResponse;
    using ZVNConnector::dealEDocumentsListDownloadResponse;
    using ZVNConnector::dealLoginRequestResponse;
    using ZVNConnector::dealMT940DownloadFileResponse;
    using ZVNConnector::dealMT940GetFilesListResponse;
    using ZVNConnector::dealPain001UploadFileResponse;
    using ZVNConnector::dealTokenRequestResponse;
    using ZVNConnector::logoff;
    using ZVNConnector::tokenSelectionRequest;

    // ------------------------------------------------------------------------------------------------
    // Requests and transport
    // ------------------------------------------------------------------------------------------------
    QString bank() const override;     // "CS"
    QString bankLong() const override; // "Credit Suisse"
    QString loginLabel() const override;
    QString passwordLabel() const override;
    bool mayLog() const override { return false; }
    bool wantsCamt053Downloads() const override { return false; }
    bool shoulSkipAbstractsCacheRestore() const override { return true; }
    // "express" when the orders ask for express handling, else "normal".
    QString executionType() const override;

    // The service host is configuration ("ServiceHosts.json", key "bank.CS"); this is the default.
    static QString defaultHost();
    // "https://" + the configured host (and port) + "/dn/c/".
    QString baseURLString() const override;
    QString domain() const override;
    // <base>cls/dxi21/xmlauth: the four login steps.
    QString loginBaseString() const;
    // <base>d/dxi20/serviceinterface.do: every request after the login.
    QString MT940URLString() const;
    // <base>d/logout.do: the bank's logout (a GET).
    QString logoutURLString() const;

    // The application's name for the bank, and its version.
    static QString vendorApp() { return QStringLiteral("rO0ABXQABlpvbHZhbg=="); }
    static QString vendorAppVersion();
    // "yyyyMMddHHmmss" of the local time (24-hour clock) followed by the process-wide counter, advanced
    // before each use; the first identifier ends in "1".
    static QString transactionID();
    static QString transactionIDAtTime(const QDateTime& localTime);
    // The password as the Base64 of its UTF-8 bytes.
    QString encodedPassword() const;

    // The request document: DxiRequest with its Header and RequestContent, the request element last.
    // `cdataPayload`, when not null, becomes the text of the request element's DtaContent child as CDATA
    // (a "]]>" in it split across two sections). Empty when it cannot be written.
    QByteArray requestDocumentWithTransaction(const QString& transaction, const XmlElement& request,
                                              const QString& cdataPayload = QString()) const;
    // Text as CDATA: "<![CDATA[...]]>", every "]]>" split across two sections so none ends early.
    static QString cdataSections(const QString& text);
    // "requestXML=" and the document, percent-encoded as a form; null for an empty document.
    static QByteArray formBodyWithRequestDocument(const QByteArray& document);

    // The builders: each answers the complete form body, null when it cannot be made.
    QByteArray xmlDataAuthRequest() const;
    QByteArray xmlDataAuthRequestPasswordStrippedForLog() const;
    QByteArray xmlDataTokenSelection(const QString& tokenIndex) const;
    QByteArray xmlDataLogin() const;
    QByteArray xmlDataContractCollectionSelectionWithIndex(const QString& index) const;
    QByteArray xmlDataMT940GetFileList() const;
    // Also shows the progress text and sets currentMT940FileName to the info's "fileName".
    QByteArray xmlDataMT940DownloadFileWithInfo(const QVariantMap& info);
    QByteArray xmlDataMT940StatusUpdate(const QString& fileName, bool success) const;
    // Also writes the bank-log entry of the upload (type 30).
    QByteArray xmlDataPaymentsUploadFileRequest();
    QByteArray xmlDataEDocsGetFileListRequest() const;
    QByteArray xmlDataEDocsDownloadFileRequestWithRecipientCifUudiDocumentIDDetailTimeStampLastModified(
        const QString& recipientCif, const QString& uudi, const QString& documentIDDetail,
        const QString& timeStampLastModified) const;
    QByteArray xmlDataEDocsStatusUpdateRequestWithRecipientCifUudiDownloadStatusTimeStampLastModified(
        const QString& recipientCif, const QString& uudi, const QString& downloadStatus,
        const QString& timeStampLastModified) const;

    // The login id, the password (also as the Base64 the bodies carry) and the challenge answer, known to
    // the masker from now on; every send does it.
    void addLoginSecretsToMasker();
    using AnswerHandler = void (ZVNConnectorCS::*)(const HttpResponse&);
    // Posts the body to the address with the connector's rules; the answer reaches `handler` on the main
    // thread. A null body sends nothing: the handler gets a failed answer saying so, so every step ends
    // the way its failures do. `loggedBody`, when given, is what the debug log shows instead.
    void sendCSRequest(const QString& urlString, const QByteArray& body, const QString& title,
                       AnswerHandler handler, const QByteArray* loggedBody = nullptr);
    // The text of an answer that cannot be read: the transport's description, or the HTTP status's text
    // for an empty or error answer; a null text when there is a body to read.
    static QString exchangeFailureText(const HttpResponse& response);
    // "ZVNShouldLogoffFromCSConnexionNotification": posted on the default notification center, it makes
    // every live connector of this bank log out.
    static QString shouldLogoffNotificationName();

    // ------------------------------------------------------------------------------------------------
    // Login and contract choice
    // ------------------------------------------------------------------------------------------------
    // 1 to 7 characters; else the info {"type": "ZVNMisFormedLoginErrorCS"}.
    bool isUserIDValid(const QString& userID, QVariantMap* errorMessage = nullptr) const override;
    void authRequest() override;
    void tokenSelectionRequest(const QVariantMap& token) override;
    void login() override;
    void loginRequest() override;
    void contractCollectionSelectionRequestWithIndex(const QString& index);
    // The "index" of the first collection whose "value" contains the contract; null when none.
    static QString indexOfContractInList(const QString& contract, const QVariantList& list);
    void dealEDocumentsAfterContractChoice();
    void dealTokenRequestResponse(const HttpResponse& response);
    void dealTokenSelectionRequestResponse(const HttpResponse& response);
    void dealLoginRequestResponse(const HttpResponse& response);
    void dealContractCollectionSelectionRequestResponse(const HttpResponse& response);

    // ------------------------------------------------------------------------------------------------
    // Statements, upload and logoff
    // ------------------------------------------------------------------------------------------------
    void dealGetFileListRequestAfterContractsChoice() override;
    void mt940GetFileListRequest();
    void dealMT940GetFilesListResponse(const HttpResponse& response);
    // The infos to download, each with "ZolvanFileName".
    QVariantList filesToDownloadFromFiles(const QVariantList& files) const;
    void dealCachedFilesWithInfos(const QVariantList& files);
    static QStringList accountsForBankConnectionInResponse(const QVariantList& files);
    // "yyyyMMdd" of a list date of at least 10 characters ("yyyy-MM-dd..."); null otherwise.
    static QString dateStampWithCSFileListDateString(const QString& date);
    // The date itself of the same pieces; invalid otherwise.
    static QDateTime dateWithCSFileListDateString(const QString& date);
    void downloadMT940Files();
    void mt940DownloadFileRequest(const QVariantMap& info);
    void dealMT940DownloadFileResponse(const HttpResponse& response);
    void dealMT940String(const QString& text);
    void dealZipStringNamed(const QString& base64Text, const QString& name);
    void dealMT940GetFilesListError(const HttpResponse& response) override;
    void dealMT940GetFilesListErrorsInParser(const ZVNXMLParserCS& parser);
    void paymentsUploadFileRequest() override;
    void dealPain001UploadFileResponse(const HttpResponse& response);
    void updateMT940FileStatusSuccess(const QString& fileName, bool success);
    void dealMT940StatusUpdateResponse() override;
    // The handler of shouldLogoffNotificationName().
    void logoff(const Notification& notification);
    void logoffCancellingLoginAndPassword() override;
    void logoffCancellingPaneSecureID() override;
    void logoffWithObjectAndType(const QVariant& object, const QString& type);
    void finalizeLogoffWithObjectAndType(const QVariant& object, const QString& type);
    void finalizeLogoffNoThreadWithObjectAndType(const QVariant& object, const QString& type);
    static bool isHandleErrorDownloadingFilesWithMessage(const QString& message);
    static bool isHandleErrorUploadingFilesWithMessage(const QString& message);
    // The sheet's closing logoff and the one after a failed login step: a session still open is logged out
    // at the bank (no finalisation); once the logout ran there is nothing left to end.
    void logoff() override;

    // ------------------------------------------------------------------------------------------------
    // E-documents
    // ------------------------------------------------------------------------------------------------
    QVariantList& accountsForEDocuments() { return accountsForEDocuments_; }
    void getInitialEDocumentsRequest();
    void getEDocumentsRequest();
    void eDocsGetFileListRequest();
    void dealEDocumentsListDownloadResponse(const HttpResponse& response);
    // The own account's folder name of a bank account text (its first four characters dropped); null
    // when it is no own account.
    QString ibanForCSRepresentation(const QString& representation) const;
    void downloadEdocuments();
    void eDocsDownloadFileRequestWithRecipientCifUudiDocumentIDDetailTimeStampLastModified(
        const QString& recipientCif, const QString& uudi, const QString& documentIDDetail,
        const QString& timeStampLastModified);
    void dealEDocumentDownloadResponse(const HttpResponse& response);
    // 0 other, 1 debit advice, 2 credit advice, 3 statement.
    static int eDocumentTypeWithTitleFilename(const QString& title, const QString& fileName);
    void finalizeEDocuments() override;

private:
    // Requests and transport
    quint64 logoffObservation_ = 0;

    // Login and contract choice
    // Ends the login the bank opened, if any, then hands the failure to the sheet (which shows it and goes
    // back to the login pane).
    void failAuthStep(const QVariantMap& info);
    void failLoginStep(const QVariantMap& info);
    // The bank's logout for a login it accepted (DxiLogin answered "1") that went no further; once.
    void endBankLoginAfterFailure();
    // The sheet is back on its login pane (a failure, a cancelled token choice or challenge): a login the
    // bank opened is ended by its logout.
    void logoffIfNeededAfterGoingPaneLoginAndPassword() override;
    // The bank accepted the id and password and the login has not ended yet.
    bool bankLoginOpen_ = false;

    // Statements, upload and logoff
    // "yyyyMMdd-<server name>", or the server's name alone when the entry has no full date; a plain name.
    static QString localFileNameForFileInfo(const QVariantMap& info);
    // Downloads/CS/<IBAN> of the own account the bank names; null for no own account.
    QString accountFolderForAccountNumber(const QString& accountNumber) const;
    // Stores the statement text under the name in the folder of the account it names.
    void storeStatementTextNamed(const QString& text, const QString& name);
    // "CS error (code | description)", "CS error (code)", or the reader's error without a code.
    static QString csErrorText(const QString& code, const QString& description);
    quint64 logoffRound_ = 0;   // advanced by each logout and its finalisation: a late answer finds it done
    bool logoutUnderWay_ = false;

    // E-documents
    QVariantList accountsForEDocuments_;
    // The list entry of the document request in flight: its answer's files are filed under it (kept
    // with each file of eDocumentsToParse() under "entry").
    QVariantMap eDocumentInFlight_;
    // Files one downloaded document in the store; false (logged) when its content is no PDF.
    bool fileEDocument(const QVariantMap& file);
};
