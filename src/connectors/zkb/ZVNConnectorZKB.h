// The connector of the Zuercher Kantonalbank: a SOAP 1.1 web service behind one address. Every bank
// operation is one POST to that address whose SOAPAction header names it; the bodies are written by
// ZVNSoapZKB, the answers read by the ZVNResponseParserZKB readers into the records of ZKBRecords.h and
// ZKBZahlungsdateiInfo.h.
//
// One connection: logon1Tan (login and password), the device choice when the contract has several
// (auswaehlenLegitimationsmittel; a single photoTAN device is chosen without asking), the code (SMS,
// IDENTYKEY, code list or photoTAN) with logon2Tan, a new initial password when the bank demands one; then,
// in a download-only connection, the e-documents; the statements of every own account that needs them (two
// downloads per account, each after its own order number); the pain.001 upload with its confirmation when
// the sheet asks; and the logout. One request at a time, each sent from the answer of the one before or
// from the sheet; every answer is handled on the main thread.
#pragma once

#include "connection/ZVNConnector.h"
#include "connectors/zkb/ZKBRecords.h"
#include "connectors/zkb/ZVNSoapZKB.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class PdfDocument;
class ZKBZahlungsdateiInfo;
class ZVNDatesForRequests;
struct HttpResponse;

class ZVNConnectorZKB : public ZVNConnector
{
    Q_OBJECT

public:
    explicit ZVNConnectorZKB(QObject* parent = nullptr);
    ~ZVNConnectorZKB() override;

    // The base's handlers of the same names stay reachable beside the ones taking an answer.
    using ZVNConnector::dealAuthRequestResponse;
    using ZVNConnector::dealEDocumentDownloadResponse;
    using ZVNConnector::dealLoginRequestResponse;
    using ZVNConnector::dealPain001UploadFileResponse;
    using ZVNConnector::dealResendSMSRequestResponse;

    // ------------------------------------------------------------------------------------------------
    // Requests and transport
    // ------------------------------------------------------------------------------------------------
    QString bank() const override;     // "ZKB"
    QString bankLong() const override; // "Zürcher Kantonalbank"
    // The service host is configuration ("ServiceHosts.json", key "bank.ZKB"); this is the default.
    static QString defaultHost();
    // The one path of every request.
    static QString servicePath() { return QStringLiteral("/services/elink_v3_0"); }
    // "https://" + the configured host (and port) + servicePath(); empty when no host is configured.
    QString baseURLString() const override;
    QString domain() const override;
    // "/Volumes/IDENTYKEY/mac.app": the login key's program on the volume the key mounts (only tested for
    // presence: nothing is started).
    QString donglePath() const override;
    bool wantsReturningToLoginAndPasswordAfterDongleCheck() const override { return true; }
    QString loginLabel() const override;
    QString passwordLabel() const override;
    bool mayLog() const override { return false; }
    bool wantsCamt053Downloads() const override { return false; }

    // The request writer, made with the bank's schema namespace of the configured address.
    const ZVNSoapZKB& soap() const { return soap_; }
    // The bank's session identifier: sent in every request after logon1Tan, masked in every log.
    QString sessionID() const { return sessionID_; }
    void setSessionID(const QString& sessionID);

    // Posts the body to baseURLString() with the bank's headers ("Content-Type" "text/xml,charset=utf-8",
    // "SOAPAction" `soapAction`, "Connection" "Keep-Alive"); the answer reaches `done` on the main thread
    // (status, body and transport error in the HttpResponse). `loggedBody`, when given, is what the debug
    // log shows in place of the body (the logon1Tan request with "***password***").
    void sendSoapRequest(const QString& soapAction, const QByteArray& body, const QString& title,
                         std::function<void(const HttpResponse&)> done,
                         const QByteArray* loggedBody = nullptr);
    // The request sendSoapRequest() sends, without sending it.
    HttpRequest soapRequest(const QString& soapAction, const QByteArray& body) const;

    // An exchange that failed without an answer of the bank (no connection, time-out, canceled, ...).
    static bool isTransportFailure(const HttpResponse& response);
    // The text of an exchange that brought nothing to read: the transport error's description, or the
    // text of an error status without body; null when the answer goes to its reader (every answer below
    // status 400, empty or not, and every error status with a body, such as a SOAP fault's 500).
    static QString exchangeFailureText(const HttpResponse& response);
    // The text of the HTTP status code of an answer; null when it has no status.
    static QString statusCodeText(const HttpResponse& response);

    // The order-number step before every file transfer: getAuftragId, then `selector` with a copy of
    // `info` holding "auftragId", or "errorDictionary" {"type": "GenericError", "message", "error"} when
    // the bank gave none. Always performs the selector once.
    using InfoContinuation = std::function<void(const QVariantMap& info)>;
    void afterGettingAuftragIdPerformSelectorWithInfo(InfoContinuation selector,
                                                      const QVariantMap& info = QVariantMap());
    // The info of the order-number step for its answer (the handler of afterGettingAuftragId...).
    static QVariantMap auftragIdInfoWithResponse(const HttpResponse& response, const QVariantMap& info);

    // ------------------------------------------------------------------------------------------------
    // Login and session
    // ------------------------------------------------------------------------------------------------
    void setupWithMyAccount(const std::shared_ptr<MyAccount>& account, bool isDownloadOnly) override;
    void authRequest() override;
    // The device the user chose in the sheet's device table ("lm_id", "bezeichnung", "art").
    void notifySecureChoiceRequest(const QVariantMap& device) override;
    void notifySecureChoiceRequestWithLegitimationsmittel(const ZKBLegitimationsmittel& device);
    // "MTAN" or "ZTAN", from the sheet's SMS or IDENTYKEY pane; not sent to the bank.
    void setTanUsed(const QString& kind) override { tanUsed_ = kind; }
    QString tanUsed() const { return tanUsed_; }
    const ZKBLegitimationsmittel& legitimationsmittel() const { return legitimationsmittel_; }
    void setLegitimationsmittel(const ZKBLegitimationsmittel& device) { legitimationsmittel_ = device; }
    void login() override;
    void loginStepTwoWithSecureTan(const QString& secure, const QString& tan);
    void changePasswordRequestWithPassword(const QString& password) override;
    void resendSMSRequest() override;
    void resendSMSRequestConfirmUpload(bool confirmUpload);
    void logoff() override;
    void dealAuthRequestResponse(const HttpResponse& response);
    void dealNotifySecureChoiceRequestResponse(const HttpResponse& response);
    void dealLoginRequestResponse(const HttpResponse& response);
    void dealResendSMSRequestResponseConfirmUpload(const HttpResponse& response, bool confirmUpload);
    void dealLogoffResponse(const HttpResponse& response);
    // After logon2Tan (or a new password) was accepted: the e-documents, then the statements or upload.
    void dealLoginRequestResponseOK();
    // After the e-documents: the statements, or the upload, as the sheet wants.
    void continueAfterFinalizingEDocuments();
    // {"type": "ZVNLogin1Error", "message": text} to the sheet, then back to its login pane.
    void failLoginWithMessage(const QString& message);
    ZVNDatesForRequests* datesForRequestsManager() const { return datesForRequestsManager_.get(); }
    void setDatesForRequestsManager(std::unique_ptr<ZVNDatesForRequests> manager);

    // ------------------------------------------------------------------------------------------------
    // Statements
    // ------------------------------------------------------------------------------------------------
    void downloadNextAbstract();
    void downloadMt940RequestForAccount(const QString& account);
    void downloadRetrievedMt940RequestWithInfo(const QVariantMap& info);
    void downloadNotRetrievedMt940RequestWithInfo(const QVariantMap& info);
    // `retrieved`: the first download of the account (the period's files).
    void dealMt940DownloadFileResponseRetrievedInfo(const HttpResponse& response, bool retrieved,
                                                    const QVariantMap& info);
    // Splits the statement file at path into its messages and stores them; records successes and failures.
    void writeMt940UnzipedFilesSuccessSetFailureSet(const QString& path);
    QString currentAccountDownloaded() const { return currentAccountDownloaded_; }
    void setCurrentAccountDownloaded(const QString& account) { currentAccountDownloaded_ = account; }
    // One downloadDateien answer as it is read, decoded, unpacked and split on a worker.
    struct Mt940Delivery;
    // The bytes of a Base64 text the bank sends (statement archives, PDFs), its line breaks and blanks
    // ignored; empty when it is not Base64 throughout.
    static QByteArray bytesOfBase64Text(const QString& text);

    // ------------------------------------------------------------------------------------------------
    // E-documents
    // ------------------------------------------------------------------------------------------------
    // The rules for ZKB PDFs the e-documents store asks about (also for files the user drops).
    static QString uniqueIDFromBankInEDocumentsFileName(const QString& fileName);
    static QString eDocumentsTitleInEDocumentsFileName(const QString& fileName);
    static QString genericEDocumentTitleForFileName(const QString& fileName);
    static qint32 typeWithZKBTypeLabel(const QString& category, const QString& title);
    static QDateTime dateWithMetadataDateString(const QString& text);
    static QStringList zkbDebitLabels();
    static QVariantMap infosInMetaDataOfPDFDocument(const PdfDocument& document);
    static QVariantMap infosInMetaDataOfPDFData(const QByteArray& data);
    static bool inPDFDataGetIBANGetDateGetZKBIDGetType(const QByteArray& data, QString* iban, QDateTime* date,
                                                       qint64* zkbID, qint32* type);
    void getDokumentUebersichtRequestAlreadyDownloaded(bool alreadyDownloaded);
    void dealGetDokumentUebersichtResponseAlreadyDownloaded(bool alreadyDownloaded,
                                                            const HttpResponse& response);
    // Reads the overview and fills the download list; whether the reader parsed.
    bool dealEDocumentsListDownloadInResponse(const QByteArray& data);
    void downloadEDocuments();
    void downloadEDocumentRequestWithDocumentID(const QString& documentID);
    void dealEDocumentDownloadResponse(const HttpResponse& response);
    void finalizeEDocuments() override;
    void finalizeEDocumentsNoThread();
    void dealLoginRequestResponseOKAfterEDocuments();
    // The own account's folder of the IBAN ending a subject line; null when it is no own account.
    QString accountInBetreff(const QString& betreff) const;
    // title + "-" + yyyyMMdd + "-" + id + ".pdf", one plain name component.
    static QString fileNameWithTitleDocumentIdDate(const QString& title, const QString& documentID,
                                                   const QDateTime& date);
    bool alreadyDowloadedFlag() const { return alreadyDowloadedFlag_; }

    // ------------------------------------------------------------------------------------------------
    // Payment upload
    // ------------------------------------------------------------------------------------------------
    void paymentsUploadFileRequest() override;
    void dtaUploadFileRequestWithInfo(const QVariantMap& info);
    // The Base64 text of the gzip-compressed pain.001 file (made in memory); null when it cannot be made.
    QString gzippedPain001() const;
    // "true" when the sheet wants batch booking, else "false".
    QString kontoauszugMitDetail() const;
    void dealPain001UploadFileResponseAuftragId(const HttpResponse& response, const QString& auftragId);
    void dealMTanBestaetigung();
    void dealPhotoTanBestaetigung(const QImage& image);
    void confirmUploadedFileRequestWithTan(const QString& tan) override;
    void confirmUploadedFileRequestWithZTan() override;
    void cancelUploadedPaymentsConfimation() override;
    void confirmUploadedFileResponseWithTan(const HttpResponse& response);
    void dealConfirmUploadedFileResponseWithZTan(const HttpResponse& response);
    // `errorDescription` null: no error text.
    void dealCanceledPaymentsConfirmationWithError(const QString& errorDescription);
    QString auftragIdUploadPayments() const { return auftragIdUploadPayments_; }
    void setAuftragIdUploadPayments(const QString& value) { auftragIdUploadPayments_ = value; }
    std::shared_ptr<ZKBZahlungsdateiInfo> lastZahlungsDateiInfos() const { return lastZahlungsDateiInfos_; }
    void setLastZahlungsDateiInfos(const std::shared_ptr<ZKBZahlungsdateiInfo>& info)
    {
        lastZahlungsDateiInfos_ = info;
    }

private:
    // Requests and transport
    ZVNSoapZKB soap_;
    QString sessionID_;

    // Login and session
    std::unique_ptr<ZVNDatesForRequests> datesForRequestsManager_;
    QString tanUsed_;
    ZKBLegitimationsmittel legitimationsmittel_;
    // The info of an exchange that brought nothing to read (a time-out, a transport error, an error status
    // without body); empty when the answer goes to its reader.
    static QVariantMap loginFailureInfoForResponse(const HttpResponse& response);
    // Ends a login the bank opened with its logout, then shows the failure and goes back to the login pane.
    void failLoginWithInfo(const QVariantMap& info);
    // Whether the login step's answer parsed with its reader (made from the answer's body); when not, the
    // login has failed with the exchange's or the reader's text.
    bool loginAnswerParsed(const HttpResponse& response, class ZVNResponseParserZKB& parser);
    // A hint of the bank: for the IDENTYKEY kind the key-check sheet while no key is plugged in, else a
    // plain message.
    void showLogonHintForKind(const QString& hint, const QString& kind);
    // The bank's logout for the session a logon1Tan answer opened, once; `finalize` ends the connection's
    // session (finalizeLogoff()) once the logout answered or its bound passed.
    void sendLogoutFinalizing(bool finalize);
    void logoffIfNeededAfterGoingPaneLoginAndPassword() override;
    bool bankSessionOpen_ = false; // a logon1Tan answer gave a session and no logout was sent since
    bool logoutPending_ = false;   // a logout is on its way
    bool finalizeAfterLogout_ = false; // the connection's session ends once it answered
    quint64 logoffRound_ = 0;      // advanced by each login and each finalisation: late answers find it done
    QString pendingNewPassword_;   // the new password sent with aendernInitialPasswort, until answered

    // Statements
    std::optional<QStringList> accountsToDownload_;
    QString currentAccountDownloaded_;
    void sendMt940DownloadWithInfo(const QVariantMap& info, bool retrieved);
    // Where the requested file of the info would stand: what a failure of the download records.
    QString mt940DownloadPathForInfo(const QVariantMap& info) const;
    void recordMt940DownloadFailure(const QString& text, const QVariantMap& info);
    void fileMt940DeliveryRetrievedInfo(const std::shared_ptr<Mt940Delivery>& delivery, bool retrieved,
                                        const QVariantMap& info);
    // Files the delivery's files from `index` on, one per turn of the event loop, then runs `done`.
    void fileMt940FilesOneByOne(const std::shared_ptr<Mt940Delivery>& delivery, const QString& account,
                                qsizetype index, qsizetype written, const std::function<void()>& done);
    // The second download after the first, the next account after the second.
    void afterMt940DownloadRetrievedInfo(bool retrieved, const QVariantMap& info);
    // A silent bank at a statement's order number or download: the time-out told, the loop ended.
    void endMt940DownloadsAfterTimeout(const QString& text, const QVariantMap& info);

    // E-documents
    bool alreadyDowloadedFlag_ = false;
    QVariantMap eDocumentInFlight_; // the overview's header of the document being downloaded
    // Files one downloaded document in the store; false (with a bank-log entry) when it is not filed.
    bool fileEDocumentWithEntry(const QVariantMap& entry);

    // Payment upload
    QString auftragIdUploadPayments_;
    std::shared_ptr<ZKBZahlungsdateiInfo> lastZahlungsDateiInfos_;
};
