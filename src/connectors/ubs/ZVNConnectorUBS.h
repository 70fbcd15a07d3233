// The connector of UBS: the bank's OFX 2.1.1 service over HTTPS. The login is three form posts whose
// answers are small XML screens (root `Gui`: a target address, hidden fields, an error code, the three parts
// of a challenge); after it every request is an OFX document posted to the challenge screen's target: the
// account list, one batch of statements, the pain.001 upload, the logoff. Answers are read by
// ZVNXMLParserUBS.
//
// One connection: authRequest (first screen), the contract number (second screen: the challenge), login
// (the typed answer), then the balances (account list and statements), the upload, and one logoff. One
// request at a time, each sent from the answer of the one before or from the sheet; every answer is handled
// on the main thread.
//
// The bank's USB login key and its local proxy are not supported: hasDongle() and wantsDongle() answer
// false, so every request goes to the bank's service directly; storeWantsDongle() only keeps the choice.
#pragma once

#include "connection/ZVNConnector.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>

class XmlElement;
class XmlNode;
class ZVNDatesForRequests2;
struct HttpResponse;

class ZVNConnectorUBS : public ZVNConnector
{
    Q_OBJECT

public:
    using FormFields = QList<QPair<QString, QString>>;
    // Extra request headers, in the order they are sent.
    using HeaderList = QList<QPair<QByteArray, QByteArray>>;

    explicit ZVNConnectorUBS(QObject* parent = nullptr);
    ~ZVNConnectorUBS() override;

    // The base's handlers of the same names stay reachable beside the ones taking an answer.
    using ZVNConnector::dealAuthRequestResponse;
    using ZVNConnector::dealEDocumentDownloadResponse;
    using ZVNConnector::dealEDocumentsListDownloadResponse;
    using ZVNConnector::dealGetAccountListRequestResponse;
    using ZVNConnector::dealLogin1RequestResponse;
    using ZVNConnector::dealLoginRequestResponse;

    // --- Settings and request conventions
    QString bank() const override;     // "UBS"
    QString bankLong() const override; // "UBS"
    double timeoutInterval() const override;
    // The configured service host ("ServiceHosts.json", key "bank.UBS"), its cookie domain, and the other
    // hosts of the bank's OFX service (key "bank.UBS.ofx2"), which redirects and login targets may name.
    static QString defaultHost();
    static QString defaultSecondHost();
    static QString secondHostKeyCode() { return QStringLiteral("UBS.ofx2"); }
    static QString secondHost();
    QString domain() const override;
    QStringList cookiesDomains() const override;
    QStringList redirectAllowList() const override;
    // Whether an address is one the bank's screens may send the login to: https on one of the configured
    // UBS hosts (and the configured port).
    bool isUBSServiceURL(const QUrl& url) const;
    QString loginLabel() const override;
    QString passwordLabel() const override;
    bool needsPasswordField() const override { return wantsDongle(); }
    bool isPasswordValid(const QString& password, QVariantMap* errorMessage = nullptr) const override;
    bool hasDongle() const override { return false; }
    bool wantsDongle() const override { return false; }
    // Keeps the user's choice in the binder; nothing is started.
    void storeWantsDongle(bool wants) override;
    bool wantsCamt053Downloads() const override { return false; }
    bool wantsEDocuments() const override { return false; }
    bool mayLog() const override { return false; }
    // "FRE", "GER", "ITA", "ENG" from the interface language; "GER" for any other.
    QString language() const override;
    static QString languageForInterfaceLanguageName(const QString& name);
    // APPID and APPVER of every SONRQ (configuration; "ZOLVAN" and "460" by default).
    QString zolVanName() const override;
    QString zolVanVersion() const override;
    // UTF-8, and the name declared in the request documents.
    static TextEncoding::Encoding ofxStringEncoding() { return TextEncoding::Encoding::UTF8; }
    static QString ofxISOStringEncoding();
    static QString ofxISOStringEncodingForEncoding(TextEncoding::Encoding encoding);
    // "https://" + configured host + "/ofx/2_1_1_iso/" (ISO) or "/ofx/2_1_1/".
    QString baseURLString() const override;
    // The challenge screen's target: the address of every OFX request.
    QString functionURLString() const;

    // "yyyyMMddHHmmss" of now, local time (24-hour clock).
    static QString dateStamp();
    // "ZLV-" + now as "yyyyMMddHHmmssSSS" + "-" + a counter shared by the whole process (0 first).
    static QString uniqueID();
    // SONRQ: DTCLIENT, USERID, LANGUAGE, APPID, APPVER.
    XmlElement sonrq() const;
    // The OFX request document: the XML declaration (UTF-8, standalone "no"), OFX with SIGNONMSGSRQV1
    // (SONRQ), then the message set, on one line without indentation. Empty when the tree cannot be
    // written. Requests of another form write ofxRequestElement() with XmlElement::Output::CompactFragment.
    QByteArray ofxRequestData(const XmlElement& messageSet) const;
    // The OFX element alone: SIGNONMSGSRQV1 (SONRQ) then the message set when one is given.
    XmlElement ofxRequestElement(const XmlElement* messageSet) const;
    // Posts the body to functionURLString() with "Content-Type: application/x-ofx" and the extra headers,
    // on the connector's session and time-out; the answer reaches `done` on the main thread. An address
    // that is not a UBS service address sends nothing and answers an InvalidRequest failure.
    void postOFXRequest(const QByteArray& body, const HeaderList& extraHeaders, const QString& title,
                        std::function<void(const HttpResponse&)> done);
    // The headers of the account list and statement requests.
    static HeaderList ofxAPIHeaders(bool noCache);

    // --- Login and session
    QString login2Target() const { return login2Target_; }
    const FormFields& login2Hidden() const { return login2Hidden_; }
    void authRequest() override;
    void login() override;
    void logoff() override;
    // The hidden fields of a screen as (name, value) pairs, in order; sent by formBody.
    static FormFields loginHiddenStringInNSXMLElements(const QList<XmlNode>& elements);
    void login1WithTargetHidden(const QString& target, const FormFields& hidden);
    // The typed challenge answer without blanks cut into response1..response4 (two characters each).
    FormFields formattedChallengeResponse() const;
    static FormFields formattedChallengeResponseForText(const QString& secure);
    void dealAuthRequestResponse(const HttpResponse& response);
    void dealLogin1RequestResponse(const HttpResponse& response);
    void dealLoginRequestResponse(const HttpResponse& response);
    void dealLogin1UnknownError();
    // The logoff body: OFX, SIGNONMSGSRQV1, SONRQ with LOGOUT "Y" as its third child; no declaration.
    QByteArray logoffPostData() const;
    void finalizeLogoff() override;

    // --- Account list, statements and e-documents
    void setupWithMyAccount(const std::shared_ptr<MyAccount>& account, bool isDownloadOnly) override;
    ZVNDatesForRequests2* datesForRequestsManager() const { return datesForRequestsManager_.get(); }
    const QVariantList& availableUBSAccounts() const { return availableUBSAccounts_; }
    const QVariantList& accountsForEDocuments() const { return accountsForEDocuments_; }
    void getAccountListRequest();
    void dealGetAccountListRequestResponse(const HttpResponse& response);
    void multipleAbstractsDownloadFileRequestsForCurrentContract();
    void ofxAbstractsDownloadFileRequestForAccounts(const QVariantList& accounts);
    QByteArray downloadFileRequestPostDataForAccounts(const QVariantList& accounts);
    void dealMT940DownloadFileResponsePacked(const HttpResponse& response);
    // camt.053 path (off: wantsCamt053Downloads() answers false).
    void camt053AbstractsDownloadFileListsRequestForAccounts(const QVariantList& accounts);
    void camt053AbstractDownloadFileListRequestForOneAccount(const QVariantMap& account);
    QByteArray downloadCamtFileListRequestPostDataForAccount(const QVariantMap& account) const;
    void dealCamt053AbstractDownloadFileListResponse(const HttpResponse& response);
    void downloadCamt053FilesWithInfos(const QVariantList& infos);
    void downloadCamt053FileRequestForInfo(const QVariantMap& info);
    QByteArray downloadCamt053FileRequestPostDataForInfo(const QVariantMap& info) const;
    void dealCamt053AbstractDownloadFileResponseInfoInRequest(const HttpResponse& response,
                                                              const QVariantMap& info);
    void finalizeCAMT053Downloads();
    void displayAccountsBalances();
    static QString dateStringForFileFromDateStringForRequest(const QString& date);
    // E-document path (off: wantsEDocuments() answers false).
    void getInitialEDocumentsRequest();
    void getEDocumentsLists();
    void getEDocumentsListRequestForAccount(const QVariantMap& account);
    QByteArray getEDocumentsListRequestPostDataForAccount(const QVariantMap& account) const;
    void dealEDocumentsListDownloadResponse(const HttpResponse& response);
    void downloadEDocuments();
    void getEDocumentsRequestWithDocumentID(const QString& documentID);
    QByteArray getEDocumentsRequestPostDataWithDocumentID(const QString& documentID) const;
    void dealEDocumentDownloadResponse(const HttpResponse& response);
    void finalizeEDocuments() override;
    // "cccc-aaaaaaaa.sss": clearing padded to 4, the account's part before "." to 8, after it to 3.
    static QString eDocObjectWithAccountClearing(const QString& account, const QString& clearing);

    // --- Payment upload
    void paymentsUploadFileRequest() override;
    QByteArray painUploadFileRequestPostData();
    void dealPaymentsUploadFileResponse(const HttpResponse& response);
    // The upload report as rich text (HTML): bold header, one line per count, red where asked.
    static QString messageWithNumberOfGoodPaymentsNumberOfBadPaymentsNumberOfPaymentsToSignNumberOfPaymentsToConfirmNumberOfPaymentsWithModifiedDates(
        qint64 good, qint64 bad, qint64 toSign, qint64 toConfirm, qint64 modifiedDates);

private:
    // Settings and request conventions
    // Login and session
    QString login2Target_;
    FormFields login2Hidden_;
    // One logoff request per connection: set when it is sent (or when there was nothing to log off),
    // cleared by the next authRequest(). Each logoff has its round, so that its answer or its bound ends
    // the connection once.
    bool logoffDone_ = false;
    quint64 logoffRound_ = 0;
    void postLoginForm(const QString& target, const FormFields& fields, const QString& title,
                       void (ZVNConnectorUBS::*handler)(const HttpResponse&));
    void failLoginStep(const QString& message);
    void finishLogoff(quint64 round);
    // Account list, statements and e-documents
    std::unique_ptr<ZVNDatesForRequests2> datesForRequestsManager_;
    QVariantList availableUBSAccounts_;
    QVariantList accountsForEDocuments_;
    // The own account's IBAN for a number of the bank's list or answer; null for no own account.
    QString ownIBANForUBSAccount(const QString& account) const;
    void accountListFailedWithMessage(const QString& message);
    // Splits the statement answer into one stored file per own account, or keeps it aside.
    void storeStatementsOfAnswer(const QByteArray& answer);
    // The downloads record to the sheet; a download-only connection then logs off.
    void endStatementsDownload();
    // BANKACCTFROM with BANKID, ACCTID and ACCTTYPE, appended to the request.
    static void addBankAccountFrom(XmlElement& request, const QString& bankID, const QString& accountID,
                                   const QString& type);
    // Why an exchange brought no answer to read (its error or the text of its status); null when it did.
    static QString exchangeFailureText(const HttpResponse& response);
    QString camtAccountIBAN_;     // the connection's account whose camt.053 files are asked for
    qsizetype camtFilesAwaited_ = 0;
    QVariantMap eDocumentsAccount_; // the account whose e-document list was asked for last
    // Payment upload
};
