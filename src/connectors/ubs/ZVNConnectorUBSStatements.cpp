// The UBS account list and the statements of a connection. The account list names the contract's accounts;
// one request asks for the statements of every own account that needs one, and the one answer is split into
// one OFX file per statement, each stored in its account's download folder. The sheet then reads the files
// and shows the balances.
//
// The bank's answer decides nothing about where a file goes: a statement is stored only for an account that
// is one of the user's own (found by the number the bank uses or the IBAN its account list gave), under the
// name the request dates give. An answer that is no statement at all (an error status, a page, a cut
// document) is kept aside for inspection and reported; nothing stored before is touched.
#include "connectors/ubs/ZVNConnectorUBS.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "connection/ZVNConnectorSheet.h"
#include "connection/ZVNDatesForRequests2.h"
#include "connection/ZVNHttpStatusTexts.h"
#include "connectors/ubs/UBSStatementsAnswer.h"
#include "connectors/ubs/ZVNXMLParserUBS.h"
#include "database/ZVNDocumentsManager.h"
#include "database/ZVNSharedMyAccountsManager.h"
#include "foundation/Localization.h"
#include "model/MyAccount.h"
#include "platform/HttpSession.h"
#include "platform/XmlElement.h"

namespace {

// Bank-log type of a statement not stored.
constexpr qint64 ubss_logFailed = 4;

const QString ubss_connectionError = QStringLiteral("Connection error");
const QString ubss_accountListError = QStringLiteral("UBS: account list error");
// The fixed name of a kept answer of the statement request.
const QString ubss_keptStatementName = QStringLiteral("STA");

QString ubss_text(const QVariantMap& record, const char* key)
{
    return record.value(QLatin1String(key)).toString();
}

} // namespace

// --- Set-up
// --------------------------------------------------------------------------------------------------

void ZVNConnectorUBS::setupWithMyAccount(const std::shared_ptr<MyAccount>& account, bool isDownloadOnly)
{
    ZVNConnector::setupWithMyAccount(account, isDownloadOnly);
    availableUBSAccounts_.clear();
    accountsForEDocuments_.clear();
    // The request dates and file names of the contract's own accounts, once per connection.
    QStringList ibans;
    if (ZVNDocument* document = ZVNDocumentsManager::sharedDocumentsManager().currentDocument()) {
        for (const auto& own : document->zvnData().myAccountsForBankContract(bank(), contract())) {
            if (own && !own->myIBAN().isEmpty())
                ibans << own->myIBAN();
        }
    }
    datesForRequestsManager_ =
        std::make_unique<ZVNDatesForRequests2>(bank(), ibans, contract(), QStringLiteral("yyyyMMdd"));
}

// The own account's IBAN for an account of the bank's list or answer: the IBAN the account list gave for
// that number, else the number itself, as far as it is one of the user's own accounts; null otherwise.
QString ZVNConnectorUBS::ownIBANForUBSAccount(const QString& account) const
{
    const QString id = account.trimmed();
    if (id.isEmpty())
        return QString();
    for (const QVariant& value : availableUBSAccounts_) {
        const QVariantMap record = value.toMap();
        if (ubss_text(record, "account").trimmed() != id)
            continue;
        const QString iban = ownIBANForAccount(ubss_text(record, "iban"));
        if (!iban.isNull())
            return iban;
    }
    return ownIBANForAccount(id);
}

// --- Account list
// --------------------------------------------------------------------------------------------

void ZVNConnectorUBS::getAccountListRequest()
{
    XmlElement signup(QStringLiteral("SIGNUPMSGSRQV1"));
    XmlElement& transaction = signup.addElement(QStringLiteral("ACCTINFOTRNRQ"));
    transaction.add(QStringLiteral("TRNUID"), uniqueID());
    transaction.append(XmlElement(QStringLiteral("ACCTINFORQ")));
    if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
        sheet->updateGetBalancesInProgressWithMessage(
            localizedMiscString(QStringLiteral("getAccountsInfosInProgressMessage")));
    postOFXRequest(ofxRequestData(signup), ofxAPIHeaders(false), QStringLiteral("Account list"),
                   [this](const HttpResponse& response) { dealGetAccountListRequestResponse(response); });
}

void ZVNConnectorUBS::accountListFailedWithMessage(const QString& message)
{
    displayMessageForInfo({{QStringLiteral("type"), QStringLiteral("ZVNFileDownloadError")},
                           {QStringLiteral("message"), message}});
    if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
        sheet->goPaneLoginAndPassword();
}

void ZVNConnectorUBS::addBankAccountFrom(XmlElement& request, const QString& bankID, const QString& accountID,
                                         const QString& type)
{
    request.addElement(QStringLiteral("BANKACCTFROM"))
        .add(QStringLiteral("BANKID"), bankID)
        .add(QStringLiteral("ACCTID"), accountID)
        .add(QStringLiteral("ACCTTYPE"), type);
}

QString ZVNConnectorUBS::exchangeFailureText(const HttpResponse& response)
{
    if (response.ok() && !response.body.isEmpty())
        return QString();
    if (response.ok() || response.error == HttpErrorKind::HttpStatus || response.errorString.isEmpty())
        return ZVNHttpStatusTexts::localizedStringForStatusCode(response.status);
    return response.errorString;
}

void ZVNConnectorUBS::dealGetAccountListRequestResponse(const HttpResponse& response)
{
    if (const QString failure = exchangeFailureText(response); !failure.isNull()) {
        accountListFailedWithMessage(failure);
        return;
    }
    const ZVNXMLParserUBS parser(response.body);
    QString message;
    if (parser.ofxStatusCodeGetMessage(&message) != 0) {
        accountListFailedWithMessage(message.isEmpty() ? ubss_accountListError : message);
        return;
    }
    // A page or another document instead of the list is no list of no accounts.
    if (parser.rootName() != QLatin1String("OFX")) {
        accountListFailedWithMessage(ubss_accountListError);
        return;
    }
    availableUBSAccounts_ = parser.accountsInfosList();
    accountsForEDocuments_ = availableUBSAccounts_;
    QStringList onServer;
    for (const QVariant& value : std::as_const(availableUBSAccounts_))
        onServer << ubss_text(value.toMap(), "account");
    addAccountsForBankInterfaceMatchIfNeeded(onServer);
    if (wantsEDocuments())
        getInitialEDocumentsRequest();
    else
        multipleAbstractsDownloadFileRequestsForCurrentContract();
}

// --- Statements
// ----------------------------------------------------------------------------------------------

void ZVNConnectorUBS::multipleAbstractsDownloadFileRequestsForCurrentContract()
{
    QVariantList requested;
    const ZVNDatesForRequests2* dates = datesForRequestsManager_.get();
    for (const QVariant& value : std::as_const(availableUBSAccounts_)) {
        QVariantMap record = value.toMap();
        const QString account = ubss_text(record, "account");
        const QString iban = ubss_text(record, "iban");
        if (!dates || !(dates->isRequestNeededForAccount(account) ||
                        (!iban.isEmpty() && dates->isRequestNeededForAccount(iban))))
            continue;
        record.insert(QStringLiteral("date"),
                      dates->fromDateForRequestForAccount(iban.isEmpty() ? account : iban));
        requested << record;
    }
    if (!requested.isEmpty()) {
        if (wantsCamt053Downloads())
            camt053AbstractsDownloadFileListsRequestForAccounts(requested);
        else
            ofxAbstractsDownloadFileRequestForAccounts(requested);
        return;
    }
    if (wantsCamt053Downloads())
        finalizeCAMT053Downloads();
    else
        endStatementsDownload();
}

QByteArray ZVNConnectorUBS::downloadFileRequestPostDataForAccounts(const QVariantList& accounts)
{
    const QString to = datesForRequestsManager_ ? datesForRequestsManager_->toDateForRequest() : QString();
    XmlElement bankSet(QStringLiteral("BANKMSGSRQV1"));
    for (const QVariant& value : accounts) {
        const QVariantMap record = value.toMap();
        XmlElement& transaction = bankSet.addElement(QStringLiteral("STMTTRNRQ"));
        transaction.add(QStringLiteral("TRNUID"), uniqueID());
        XmlElement& request = transaction.addElement(QStringLiteral("STMTRQ"));
        addBankAccountFrom(request, ubss_text(record, "clearing"), ubss_text(record, "account"),
                           ubss_text(record, "type"));
        request.addElement(QStringLiteral("INCTRAN"))
            .add(QStringLiteral("DTSTART"), ubss_text(record, "date"))
            .add(QStringLiteral("DTEND"), to)
            .add(QStringLiteral("INCLUDE"), QStringLiteral("Y"));
        flagExportedOnceAccount(ubss_text(record, "account"));
    }
    return ofxRequestData(bankSet);
}

void ZVNConnectorUBS::ofxAbstractsDownloadFileRequestForAccounts(const QVariantList& accounts)
{
    const QByteArray body = downloadFileRequestPostDataForAccounts(accounts);
    if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
        sheet->updateGetBalancesInProgressWithMessage(
            localizedMiscString(QStringLiteral("getAccountDataInProgressMessagePacked")));
    postOFXRequest(body, ofxAPIHeaders(true), QStringLiteral("Statements"),
                   [this](const HttpResponse& response) { dealMT940DownloadFileResponsePacked(response); });
}

void ZVNConnectorUBS::dealMT940DownloadFileResponsePacked(const HttpResponse& response)
{
    if (const QString failure = exchangeFailureText(response); !failure.isNull()) {
        toMT940DowloadsSuccessesAndFailuresAddPath(ubss_connectionError, false);
        logBankMessageOfType(ubss_connectionError + QStringLiteral(": ") + failure, ubss_logFailed);
    } else {
        storeStatementsOfAnswer(response.body);
    }
    endStatementsDownload();
}

void ZVNConnectorUBS::storeStatementsOfAnswer(const QByteArray& answer)
{
    // Read in one pass without a tree: the answer of many accounts is split in about its own memory.
    const UBSStatementsAnswer read(answer);
    if (read.isWellFormed() && read.hasErrorStatus()) {
        QString message;
        ZVNXMLParserUBS(answer).ofxStatusCodeGetMessage(&message);
        quarantineAnswer(answer, ubss_keptStatementName,
                         message.isEmpty()
                             ? localizedMiscString(QStringLiteral("ubsStatementAnswerUnreadableMessage"))
                             : message);
        return;
    }
    // A page, another document or a cut one holds no statement that could be trusted whole.
    if (!read.isWellFormed() || read.rootName() != QLatin1String("OFX")) {
        const QString why =
            read.isWellFormed() ? QStringLiteral("root %1").arg(read.rootName()) : read.error();
        quarantineAnswer(answer, ubss_keptStatementName,
                         localizedMiscString(QStringLiteral("ubsStatementAnswerUnreadableMessage")) +
                             QLatin1Char('\n') + why);
        return;
    }
    for (const UBSStatementsAnswer::Statement& statement : read.statements()) {
        if (statement.account.isEmpty())
            continue;
        // A statement counts by what it holds itself: its transactions, or at least its balance.
        if (!statement.hasTransactions && !statement.hasLedgerBalance)
            continue;
        const QString iban = ownIBANForUBSAccount(statement.account);
        if (iban.isNull()) {
            // Someone else's account never becomes a folder of the user's downloads.
            toMT940DowloadsSuccessesAndFailuresAddPath(statement.account, false);
            logBankMessageOfType(localizedMiscString(QStringLiteral("ubsStatementOfNoOwnAccountMessage"))
                                     .arg(statement.account),
                                 ubss_logFailed);
            continue;
        }
        const QString name = datesForRequestsManager_
                                 ? datesForRequestsManager_->filenameForRequestForAccount(iban)
                                 : QString();
        // No name: the account's newest statement is recent, and the early date asked for it again.
        if (name.isEmpty())
            continue;
        storeDownloadedStatementForAccount(read.statementFile(statement), iban, name);
    }
}

void ZVNConnectorUBS::endStatementsDownload()
{
    if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
        sheet->displayAccountsBalances(mt940Successes(), mt940Failures());
    if (isDownloadOnly())
        logoff();
}
