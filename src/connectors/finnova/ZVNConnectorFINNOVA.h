// The connector of the banks whose e-banking runs on the FINNOVA platform: form posts over HTTPS to two
// addresses under the bank's base address (login and function), bodies in Windows-1252, tagged-text
// answers read by ZVNXMLParserFINNOVA. The platform's behaviour lives here; a bank (a row of
// ZVNConnectorFINNOVABanks.h) supplies only its constants. Without a bank row the constants are empty:
// no address, no bank code, so no connection can be made.
//
// One connection: the bank's pre-login notice (once per notice), login step 1 (contract, then the password
// when the bank asks), the second factor the bank names, login step 2 (the code), a new password when the
// bank demands one; then the e-documents (download-only), the MT940 statements when the sheet wants
// balances, the pain.001 upload when it asks; the logoff, whose end files the e-documents. One request at a
// time, each sent from the answer of the one before or from the sheet; every answer is handled on the main
// thread.
#pragma once

#include "connection/ZVNConnector.h"
#include "connectors/finnova/ZVNConnectorFINNOVABanks.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class ZVNDatesForRequests;
class ZVNDatesForRequestsForEDocuments;
class ZVNXMLParserFINNOVA;
struct ZVNFINNOVARefusedPayment;

class ZVNConnectorFINNOVA : public ZVNConnector
{
    Q_OBJECT

public:
    using FormFields = QList<QPair<QString, QString>>;

    // A connector without a bank: every constant empty.
    explicit ZVNConnectorFINNOVA(QObject* parent = nullptr);
    explicit ZVNConnectorFINNOVA(const ZVNFINNOVABank& bank, QObject* parent = nullptr);
    ~ZVNConnectorFINNOVA() override;

    // The base's handlers of the same names stay reachable beside the ones taking an answer.
    using ZVNConnector::dealAuthRequestResponse;
    using ZVNConnector::dealAuthRequestResponseFINNOVAWithoutPassword;
    using ZVNConnector::dealEDocumentDownloadResponse;
    using ZVNConnector::dealInfoRequestResponse;
    using ZVNConnector::dealLoginRequestResponse;
    using ZVNConnector::dealMT940DownloadFileResponse;
    using ZVNConnector::dealPain001UploadFileResponse;
    using ZVNConnector::dealSignDTAFileResponse;

    // --- Request frame and login
    // Status codes whose message does not depend on the request.
    static QStringList generalCodes();
    // Contexts of the error texts ("FINNOVA_error_<context>_<code>").
    static constexpr qint64 contextChangePassword = 0;
    static constexpr qint64 contextLoginStepOne = 1;
    static constexpr qint64 contextLoginStepTwo = 2;
    static constexpr qint64 contextChangePasswordE0001 = 3;
    static constexpr qint64 contextStatements = 7;
    // The interface language word sent as LANGUAGE: "french", "german", "italian" or "english".
    QString language() const override;
    // The login and function addresses: the base address and the path with exactly one "/" between.
    QString loginURLString() const;
    QString functionURLString() const;
    // FUNCTION, BANK and LANGUAGE, the head of every form body.
    FormFields commonFields(const QString& function) const;
    // Posts the fields (Windows-1252 form body) to the address; the answer goes to `done` on the main
    // thread. A field the code page cannot hold refuses the request with a message: nothing is sent and
    // false is answered. `loggedFields`, when given, is what the debug log shows instead of the fields.
    bool postForm(const QString& urlString, const FormFields& fields, const QString& title,
                  std::function<void(const HttpResponse&)> done, const FormFields* loggedFields = nullptr);
    // The text of an exchange that failed (transport error, or no bytes: the HTTP status's text); a null
    // text when the answer has bytes.
    static QString transportFailureText(const HttpResponse& response);
    // The text of a status: the localized text of its key with the bank's text below it, else the bank's
    // text, else the generic one. ERR_MSG holding "%2C" is form-decoded first.
    QString localizedMessageForCodeContextXmlParser(const QString& code, qint64 context,
                                                    const ZVNXMLParserFINNOVA& parser) const;
    // The pre-login notice numbers already shown (application preferences, under infoNumbersKey()).
    QSet<qint64> previousInfoNumbers() const;
    void savePreviousInfoNumberToPrefs(const QString& number);
    // A challenge without its spaces, written in pairs each followed by one space.
    static QString formattedChallenge(const QString& challenge);

    void setupWithMyAccount(const std::shared_ptr<MyAccount>& account, bool isDownloadOnly) override;
    bool isPasswordValid(const QString& password, QVariantMap* errorMessage = nullptr) const override;
    void authRequest() override;
    void login() override;
    void changePasswordRequestWithPassword(const QString& password) override;
    void resendSMSRequest() override;
    void logoff() override;
    void finalizeLogoff() override;

    void infoRequest() override;
    void dealInfoRequestResponse(const HttpResponse& response);
    void loginStepOneRequestWithoutPassword();
    void dealAuthRequestResponseFINNOVAWithoutPassword(const HttpResponse& response);
    void loginStepOneRequestWithPassword();
    void dealAuthRequestResponse(const HttpResponse& response);
    void loginStepTwoWithoutPassword();
    void loginStepTwoWithSecure(const QString& secureCode);
    void dealLoginRequestResponse(const HttpResponse& response);
    void dealChangePasswordRequestResponse(const HttpResponse& response);
    // The second factor the answer names, chosen on a later turn of the main thread.
    void dealTokenTypeWithParser(const ZVNXMLParserFINNOVA& parser);
    void dealTokenTypeWithParserNoThread(const ZVNXMLParserFINNOVA& parser);

    // --- E-documents
    // The work after a successful login: in a download-only connection the e-documents of the contract's
    // accounts not asked up to yesterday, one EDOCGET per account; then the next step.
    void downloadsAfterLogin();
    // The next account's request, or the next step when none is left (an account whose request cannot be
    // sent is passed over).
    void eDocumentsFileRequestForAllAccounts();
    // EDOCGET for the account from the date to yesterday; false when it could not be sent.
    bool eDocumentsFileRequestForAccountDate(const QString& account, const QString& date);
    // An answer with a file and its name is kept for the logoff; every other outcome goes to the bank log.
    void dealEDocumentDownloadResponse(const HttpResponse& response);
    // The step after the e-documents: the statements when the sheet wants balances, else the upload.
    void dealNoEDocumentsToDownload();
    // At logoff: the kept archives unpacked in a private temporary folder (bounded sizes), each PDF filed
    // under its account's IBAN by the id printed on it (or its content's SHA-256 when none is), known ones
    // skipped, the period recorded once all of an archive is filed; the result shown; then the base's end.
    void finalizeEDocuments() override;
    void finalizeEDocumentsNoThread();
    // Values of one PDF of an e-document archive: the id printed in the band 99.2 x 12 points at (253.58,
    // 6.03) from the first page's lower left corner; the date from a name "yyyy-MM-dd..." (characters 1-4,
    // 6-7, 9-10); the title from the 14th character of the name without extension (BCVS: its own rule).
    static QString eDocumentsUniqueIdInPdfData(const QByteArray& pdf);
    static QDateTime dateWithFileName(const QString& fileName);
    QString titleWithFileName(const QString& fileName) const;
    static int eDocumentTypeWithFileName(const QString& fileName);
    static ZVNDatesForRequestsForEDocuments* datesForEDocumentsRequestManager();
    QString currentAccountForEDocuments() const { return currentAccountForEDocuments_; }
    void setCurrentAccountForEDocuments(const QString& account) { currentAccountForEDocuments_ = account; }
    QString currentToDateForEDocuments() const { return currentToDateForEDocuments_; }
    void setCurrentToDateForEDocuments(const QString& date) { currentToDateForEDocuments_ = date; }
    QStringList& accountsForEDocuments() { return accountsForEDocuments_; }

    // --- Statements
    ZVNDatesForRequests* datesForRequestsManager() const { return datesForRequestsManager_.get(); }
    // The next due account's request (its period from the dates manager), or the balances when none is left.
    void dealMultipleAbstractDownloadFileRequestsForCurrentContract();
    void dealMultipleAbstractDownloadFileRequestsForCurrentContractNoThread();
    // MT940GET (CAMT053GETD) for the account from the date to yesterday; false when it could not be sent.
    bool mt940DownloadFileRequestForAccountDate(const QString& account, const QString& date);
    bool camt053DownloadFileRequestForAccountDate(const QString& account, const QString& date);
    // The statement of an answer stored under `fileName` in the folder of the own account it names; what
    // is not stored is named as a failure of the account asked for; then the next account.
    void dealMT940DownloadFileResponse(const HttpResponse& response, const QString& account,
                                       const QString& fileName);
    void dealCamt053DownloadFileResponse(const HttpResponse& response, const QString& account,
                                         const QString& fileName);
    void confirmCamt053Request();
    static QString abstractsStringInParsedResponse(const ZVNXMLParserFINNOVA& parser);
    // The stored statements and the failures to the sheet; the logoff when no upload follows.
    void displayAccountsBalances();

    // --- Upload
    void paymentsUploadFileRequest() override;
    void pain001UploadFileRequest();
    void dealPain001UploadFileResponse(const HttpResponse& response);
    void signPaymentsUploadFileRequestWithSignature(const QString& signature);
    void dealSignDTAFileResponse(const HttpResponse& response);
    static QString messageWithErrorMessageInfoMessagePaymentsWithErrors(
        const QString& errorMessage, const QString& infoMessage,
        const QList<ZVNFINNOVARefusedPayment>& paymentsWithErrors);
    static QString messageWithPaymentsWithErrors(const QList<ZVNFINNOVARefusedPayment>& paymentsWithErrors);
    // The multipart form of the upload: FUNCTION, BANK, LANGUAGE, CONTRACT, then FILE with the pain.001's
    // bytes as the writer made them. Empty (with the reason, when there is one) when there is nothing to
    // send or a plain field holds a character the bank's code page lacks.
    QByteArray pain001UploadBody(QString* problem) const;
    // Files a pain.002 report the answer carries in the account's Downloads folder.
    void storePain002OfAnswer(const ZVNXMLParserFINNOVA& parser);
    // Ends the upload: the bank log, the logoff, the pane's text, the orders finalised only when accepted.
    void finishUpload(const QString& title, const QString& detail, bool accepted, qint64 logType);

    // --- Banks
    const ZVNFINNOVABank& finnovaBank() const { return bank_; }
    // The system's bank code (folders, bank log, request dates); null without a bank.
    QString bank() const override;
    // The identifier sent as BANK; null, noted as not implemented, without a bank.
    QString bankName() const;
    // The full name in the interface language.
    QString bankLong() const override;
    // The bank's https base address as configured, else its placeholder; null without a bank.
    QString baseURLStringProduction() const;
    QString baseURLString() const override;
    QString domain() const override;
    QStringList cookiesDomains() const override;
    // Preferences key of the seen pre-login notice numbers; the platform's, noted as not implemented,
    // without a bank.
    QString infoNumbersKey() const;
    bool wantsInfos() const;
    bool enablesPasswordChange() const override { return bank_.enablesPasswordChange; }
    // The one-time code's pane waits as it stands while the bank checks the code: a change of password
    // goes on from there to the new-password pane.
    ZVNConnectorCapabilities capabilities() const override
    {
        ZVNConnectorCapabilities capabilities;
        capabilities.oneTimeCodeHoldsPane = true;
        return capabilities;
    }
    bool mayLog() const override { return false; }
    bool wantsCamt053Downloads() const override { return false; }
    // The reader of one answer (one class serves every bank).
    std::unique_ptr<ZVNXMLParserFINNOVA> xmlParserWithData(const QByteArray& data) const;
    // The account a statement text is of (its ":25:").
    static QString accountInMT940(const QString& text);
    // BCN's hardware key: the bank offers none and never wants it; the constants stay for the sheet.
    bool hasDongle() const override { return false; }
    bool wantsDongle() const override { return false; }
    bool needsPasswordField() const override { return !wantsDongle(); }
    QString dongleName() const override;
    QString donglePath() const override;
    QString noDongleMessage() const override;
    QString connectsWithDongleCheckboxLabel() const override;
    QString launchDongleErrorTitle() const override;
    QString launchDongleErrorMessage() const override;
    QString enterPinInDongleTitle() const override;
    QString enterPinInDongleMessage() const override;
    void storeWantsDongle(bool wants) override;

private:
    ZVNFINNOVABank bank_;

    // Request frame and login
    // Bank-log type of a complete login.
    static constexpr qint64 finnovaLogLoginComplete = 1;
    // Advanced by each login and logoff and by the logoff's end: a late answer, bound or alert of an
    // earlier round finds it moved on.
    quint64 logoffRound_ = 0;
    // The member handler as the completion of a request.
    std::function<void(const HttpResponse&)>
    answerHandler(void (ZVNConnectorFINNOVA::*handler)(const HttpResponse&));
    // The reader of an answer; its session identifier becomes a secret of the session.
    ZVNXMLParserFINNOVA readAnswer(const HttpResponse& response);
    // VERTRAG: the account's e-banking contract, else the login typed.
    QString loginContract() const;
    // A failed exchange of a login step (context 1 or 2): its text (or "loginFailed") and the login pane
    // again; false when the answer has bytes to read.
    bool failLoginStepOnTransport(const HttpResponse& response, qint64 context);
    // The status of a login step: I0000 goes on (the second factor after step 1, the work after the login
    // after step 2), I0001 opens the new-password pane, any other gives its error and the login pane.
    void dealLoginStepStatus(const ZVNXMLParserFINNOVA& parser, qint64 context);
    void backToLoginAfterStep(qint64 context);
    // E-documents
    QStringList accountsForEDocuments_;
    QString currentAccountForEDocuments_;
    QString currentToDateForEDocuments_;
    // Statements
    std::unique_ptr<ZVNDatesForRequests> datesForRequestsManager_;
    QStringList accountsToDownload_;
    bool accountsToDownloadMade_ = false;
    // Upload
};
