// The connector of the banks whose e-banking runs on the CLX core-banking platform: form posts and GET
// requests over HTTPS, XML answers read by ZVNXMLParserCLX. The platform's behaviour lives here; a bank
// (ZVNConnectorCLXBank, ZVNConnectorCLXBanks.h) supplies only its constants: code, name, host, paths,
// language rule and login form. Without a bank the constants note that they are not implemented.
//
// One connection: authRequest (login and password), a second factor (challenge, SMS or photoTAN pane, or a
// choice of methods), login (the code), then, in a download-only connection, the bank's messages; the
// statements when the sheet wants balances; the payments upload; logoff, whose end files the messages.
// One request at a time, each sent from the answer of the one before or from the sheet; every answer is
// handled on the main thread.
#pragma once

#include "connection/ZVNConnector.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <memory>

class ZVNXMLParserCLX;

class ZVNConnectorCLX : public ZVNConnector
{
    Q_OBJECT

public:
    using FormFields = QList<QPair<QString, QString>>;

    explicit ZVNConnectorCLX(QObject* parent = nullptr);
    ~ZVNConnectorCLX() override;

    // The base's handlers of the same names stay reachable beside the ones taking an answer.
    using ZVNConnector::dealAuthRequestResponse;
    using ZVNConnector::dealChallengeRequestResponse;
    using ZVNConnector::dealEDocumentDownloadResponse;
    using ZVNConnector::dealEDocumentsWithoutDataDownloadResponse;
    using ZVNConnector::dealMT940DownloadFileResponse;
    using ZVNConnector::dealPain001UploadFileResponse;
    using ZVNConnector::finalizeLogoff;

    // --- Login and logout
    // Constants of a bank (the platform's own answer: not implemented, null).
    QString bank() const override;
    QString bankLong() const override;
    // The bank's service address, "https://" and its configured host.
    QString baseURLString() const override;
    // The configured host (cookies of this host, and of its subdomains for the banks that say so).
    QString domain() const override;
    QStringList redirectAllowList() const override;
    virtual QString fqdnProduction() const;
    virtual QString authenticationpathProduction() const;
    virtual QString clientpathProduction() const;
    // The reader of one answer of this bank.
    virtual std::unique_ptr<ZVNXMLParserCLX> xmlParserWithData(const QByteArray& data) const;
    QString fqdn() const { return fqdnProduction(); }
    QString authenticationpath() const { return authenticationpathProduction(); }
    QString clientpath() const { return clientpathProduction(); }
    static TextEncoding::Encoding postEncoding() { return TextEncoding::Encoding::UTF8; }
    bool resendSMSButtonShouldBeHidden() const override { return true; }
    virtual bool supportsAllMT940() const { return true; }
    // The interface language when the bank speaks it ("de", "fr", "it"), else the system's, else "de".
    QString language() const override;
    // The login URL and the logout URL: plain concatenations of host and paths.
    QString authrequestURLString() const;
    QString logoutURLString() const;
    // "https://" + host + clientpath + "/root/datatransfer/" + path, as concatenated ("//" kept).
    QString dataTransferURLString(const QString& path) const;
    // The three login bodies (name and value pairs, encoded by formBody) and the logged copy of the first.
    virtual FormFields authRequestPostData() const;
    virtual FormFields authRequestPostDataPasswordStrippedForLog() const;
    virtual FormFields challengeRequestPostData() const;
    // A login ID "contract-clearing" cut at its one dash; the empty text otherwise.
    static QString cidNumInContract(const QString& loginID);
    static QString cidClearInContract(const QString& loginID);

    void authRequest() override;
    void authRequestWithAuthMethod(const QString& method) override;
    void login() override;
    void challengeRequest();
    void cancelPaneSecure() override;
    void logoff() override;
    void dealAuthRequestResponse(const HttpResponse& response);
    void dealChallengeRequestResponse(const HttpResponse& response);
    void finalizeLogoff(const HttpResponse& response);

    // The text of a code: the localized text of a missing-element value, else the generic one.
    static QString messageForUnknownError(qint64 code);
    // True, with the maintenance text, when the answer came from the server's maintenance page.
    static bool serverDownWithURLResponse(const HttpResponse& response, QString* errorMessage);
    // The address a refused login's answer names ("URL=..."), offered to the user to open when it is an
    // https address on the bank's own host; nothing otherwise.
    void openBankInBrowserWithResponse(const QByteArray& data);
    // The address after "URL=" up to the next ">", without its last character (the closing quote); an
    // invalid URL when either marker is missing or nothing is left.
    static QUrl bankAddressInResponse(const QByteArray& data);
    // Whether an address may be offered: https on the bank's host or below it.
    bool isBankAddress(const QUrl& url) const;

    // --- Statements
    QStringList& mt940FilesData() { return mt940FilesData_; }
    QString fromToFileName() const { return fromToFileName_; }
    void setFromToFileName(const QString& name) { fromToFileName_ = name; }
    void setupAbstractsDownloads();
    QVariantList setupFromDatesForGetRequest();
    QStringList myIbansWantingDownload() const;
    QString accountRepresentationForMT940RequestWithAccount(const QString& account) const;
    void dealMultipleAbstractsDownloadFileRequests(const QVariantList& datesForRequests);
    void abstractsDownloadFileRequestForAccountDateAbstractsTypeDatesForRequests(
        const QString& account, const QString& date, const QString& abstractsType,
        const QVariantList& datesForRequests);
    QString abstractsURLStringForAccountDateAbstractsDataType(const QString& account, const QString& date,
                                                              const QString& dataType);
    QString mt940DownloadURLStringForAccountDateMt940DataType(const QString& account, const QString& date,
                                                              const QString& dataType);
    QString camt053DownloadURLStringForAccountDateCamt053DataType(const QString& account, const QString& date,
                                                                  const QString& dataType);
    void dealMT940DownloadAllFileResponse(const HttpResponse& response, const QString& account,
                                          const QVariantList& datesForRequests);
    void dealMT940DownloadFileResponse(const HttpResponse& response, const QString& account,
                                       const QString& date, const QVariantList& datesForRequests);
    void dealCamt053DownloadFileResponse(const HttpResponse& response, const QVariantList& datesForRequests);
    QString rawAbstractsStringInResponse(const QByteArray& data) const;
    void extractMT940Files(const QByteArray& data);
    QDateTime initialDateForGetRequest() const;
    QDateTime toDate() const;
    QString toDateForGetRequest() const;
    bool isDatePossible(const QDateTime& date) const;
    QDateTime fromDateFromFileName(const QString& fileName) const;
    QString filenameWithFromDateForGetRequestToDateForGetRequestFileExtension(const QString& fromDate,
                                                                               const QString& toDate,
                                                                               const QString& extension) const;
    static QString dateWithFileRepresentationFromDateWithRequestRepresentation(const QString& date);

    // --- Payments upload
    void paymentsUploadFileRequest() override;
    QString painUploadURLString() const;
    void setupHeaderInURLRequest(HttpRequest& request) const;
    QByteArray setupBodyInString() const;
    void dealPain001UploadFileResponse(const HttpResponse& response);
    void dealSuccessfullDTAUploadWithDetailsInParser(const ZVNXMLParserCLX& parser);
    void dealDTAUploadWithErrorsInParser(const ZVNXMLParserCLX& parser);
    void dealDTAUploadWithRejectCodeInParser(const ZVNXMLParserCLX& parser);
    void dealDTAUploadWithServerDownErrorInParser(const ZVNXMLParserCLX& parser);
    void dealDTAUploadWithParserError();

    // --- E-documents
    // In a download-only connection, right after the login: the list of the bank's messages (ids only),
    // then each message the store does not hold, one request at a time, with counted progress on the
    // sheet; the answers wait in eDocumentsToParse() (one map per message: "id" and the answer's "data",
    // or "failure" when none came) until the logout files them. Then the statements or the upload.
    void downloadEDocumentsWithoutDataRequest();
    void dealEDocumentsWithoutDataDownloadResponse(const HttpResponse& response);
    void downloadEDocuments();
    // The login, and in a download-only connection its messages, done: bank-log type 1, then the statements
    // when the sheet wants balances, else the upload when it wants one, else nothing more.
    void dataRequestsAfterLogin();
    void downloadEDocumentRequestWithDocumentID(const QString& documentID);
    void dealEDocumentDownloadResponse(const HttpResponse& response, const QString& documentID);
    // Files the fetched messages under their IBAN ("B" with its attachment, "M" with its attachment or
    // the message rendered as a PDF), shows how many were filed and names the others, then the base's end.
    // A message not filed stays unknown to the store, so the next connection fetches it again.
    void finalizeEDocuments() override;
    // The IBAN a message belongs to, the first that applies: the account text when it is a Swiss IBAN; the
    // IBAN in the file name, then the one in the PDF, when it is one of the user's at this bank; the own
    // account that answers to the account text. Null when none does.
    QString ibanInEDocumentWithAccountFileNamePdfDocument(const QString& account, const QString& fileName,
                                                          const QByteArray& pdf) const;
    static QString ibanLabelInEDocumentsPdf();
    static QList<QPair<QString, QString>> accountsLabelsInEDocumentsPdf();
    // The message list's address and one message's (its id percent-encoded).
    QUrl eDocumentsListURL() const;
    QUrl eDocumentURLWithDocumentID(const QString& documentID) const;

private:
    // Bank log types of the login and logout.
    static constexpr qint64 clxLogLoginComplete = 1;
    static constexpr qint64 clxLogLogout = 7;
    // Sends a form post to the login URL; the answer goes to `done`. A field that UTF-8 cannot carry
    // refuses the step: nothing is sent.
    void postLoginForm(const FormFields& fields, const FormFields& loggedFields, const QString& title,
                       void (ZVNConnectorCLX::*done)(const HttpResponse&));
    // A failed login step: through the sheet's login failure (the first step's failed exchange), else the
    // connector's message and the login pane.
    void failLoginStep(const QString& type, const QString& message, bool handleAsAuthFailure);
    // The text of an exchange that failed (status, transport, no bytes) and of a refusal.
    static QString transportFailureMessage(const HttpResponse& response);
    static QString refusalMessage(const ZVNXMLParserCLX& reader, const HttpResponse& response);

    QString methodAsked_; // the login method sent with the last authRequestWithAuthMethod
    quint64 logoffRound_ = 0; // advanced by each logoff and by its finalisation

    QStringList mt940FilesData_;
    QString fromToFileName_;
};
