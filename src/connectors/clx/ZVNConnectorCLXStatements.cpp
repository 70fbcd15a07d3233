// The statement downloads of a CLX connection: one GET per own account of the bank and contract, from the
// day after the newest stored statement (or 96,000,000 seconds back) to yesterday; the statements cut out of
// the answer and stored per account in the Downloads tree; the stored paths and the failures handed to the
// sheet, which reads the balances from them. A bank that delivers camt.053 gets a zip of statement files.
#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "connection/ZVNConnectionClock.h"
#include "connection/ZVNConnectorSheet.h"
#include "connection/ZVNDownloadedFiles.h"
#include "connection/ZVNHttpStatusTexts.h"
#include "connectors/clx/ZVNConnectorCLX.h"
#include "connectors/clx/ZVNXMLParserCLX.h"
#include "database/ZVNDocumentsManager.h"
#include "database/ZVNSharedMyAccountsManager.h"
#include "foundation/AccountRulesProvider.h"
#include "foundation/DataTreePaths.h"
#include "foundation/Localization.h"
#include "foundation/ZVNErrorsReporting.h"
#include "model/MyAccount.h"
#include "platform/DateFormat.h"
#include "platform/HttpSession.h"
#include "statements/iso20022/ZVNCamt053Parser.h"
#include "statements/mt940/MT940SwiftFileParser.h"
#include "statements/mt940/MT940Utilities.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// The downloads run as a chain, one request at a time. setupFromDatesForGetRequest turns the
// stored file names into a list of account and start date, and
// dealMultipleAbstractsDownloadFileRequests sends the first entry and hands the rest to the
// handler of its answer. That handler stores or notes the result and calls back with the rest,
// until an empty list hands the results to the sheet; a failed exchange breaks the chain by not
// calling back. Building a URL also sets fromToFileName, which the answer's handler reads as the
// name to store under, so two requests must not overlap.
const QString data_accountKey = QStringLiteral("account");
const QString data_dateKey = QStringLiteral("date");
// Gives ten characters such as "05.03.2024", the length
// dateWithFileRepresentationFromDateWithRequestRepresentation insists on. Changing the format here
// without changing that check would leave the downloads without a file name.
const QString data_requestDateFormat = QStringLiteral("dd'.'MM'.'yyyy");
// 1111 days, 2 hours and 40 minutes: the reach of the first request for an account with no stored
// statement.
constexpr qint64 data_initialSeconds = 96000000;
constexpr qint64 data_daySeconds = 86400;
// Ten minutes, set as the idle timeout of a download request.
constexpr int data_downloadTimeoutMs = 600 * 1000;
// Where one statement of an answer begins; extractMT940Files cuts the text at each occurrence.
const QString data_statementMarker = QStringLiteral(":20:STARTUMS");

// Takes out the plain space only, so "CH93 0076" becomes "CH930076"; other white space stays.
// Folder names and own IBANs both go through here before they are compared.
QString data_withoutBlanks(const QString& text)
{
    QString result = text;
    result.remove(QLatin1Char(' '));
    return result;
}

bool data_isIBAN(const QString& text)
{
    return AccountRulesProvider::current().isSwissIBAN(text);
}

// A query of name=value pairs, every value fully percent-encoded: an account or a date can never add a
// field of its own.
QString data_query(const QList<QPair<QString, QString>>& fields)
{
    QStringList pairs;
    // "&" in a value becomes "%26" and "=" becomes "%3D", while the dots of a date stay as they
    // are. The names are not encoded, so they have to be plain literals.
    for (const auto& [name, value] : fields)
        pairs << name + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value));
    return pairs.join(QLatin1Char('&'));
}

// The account as a request names it: an IBAN without blanks in upper case, "all" for none.
QString data_requestAccount(const QString& account)
{
    if (account.isEmpty())
        return QStringLiteral("all");
    // An account the rules do not take for an IBAN goes out unchanged, blanks and case included,
    // since its spelling may matter to the bank.
    return data_isIBAN(account) ? data_withoutBlanks(account).toUpper() : account;
}

// Null while no document is open, so callers have to check. The data belongs to the document; the
// pointer is for use at once, not for keeping.
ZVNData* data_currentBinder()
{
    ZVNDocument* document = ZVNDocumentsManager::sharedDocumentsManager().currentDocument();
    return document ? &document->zvnData() : nullptr;
}

// The statement texts of an answer grouped by the account of their ":25:" field, in the order the accounts
// first come; two statements of one account are joined, so that neither takes the other's file name.
QList<QPair<QString, QString>> data_statementsByAccount(const QStringList& pieces)
{
    QList<QPair<QString, QString>> byAccount;
    // Account to index in byAccount. An index stays right when the list grows, where a pointer to
    // an element might not.
    QHash<QString, qsizetype> positions;
    for (const QString& piece : pieces) {
        // Pieces in which no account is found share the empty key and are joined like those of a
        // named account.
        const QString account = MT940SwiftFileParser::accountInMT940(piece).trimmed();
        const auto found = positions.constFind(account);
        if (found == positions.constEnd()) {
            positions.insert(account, byAccount.size());
            byAccount.append({account, piece});
            continue;
        }
        QString& text = byAccount[*found].second;
        // Keeps the first field of the next statement on a line of its own. Pieces of accounts A,
        // B, A end as two entries: A with the first and third piece, B with the second.
        if (!text.endsWith(QLatin1Char('\n')))
            text += QStringLiteral("\r\n");
        text += piece;
    }
    return byAccount;
}

} // namespace

// --- Dates ---------------------------------------------------------------------------------------------------

QDateTime ZVNConnectorCLX::initialDateForGetRequest() const
{
    return ZVNConnectionClock::now().addSecs(-data_initialSeconds);
}

// Yesterday at the present time of day, the last day a request asks for.
QDateTime ZVNConnectorCLX::toDate() const
{
    return ZVNConnectionClock::now().addSecs(-data_daySeconds);
}

QString ZVNConnectorCLX::toDateForGetRequest() const
{
    return DateFormat::format(toDate(), data_requestDateFormat);
}

// The gap has to be two days because the request starts the day after the newest statement and
// ends yesterday. On 10 March, a file ending on the 8th is 172,800 seconds away and leaves the 9th
// to fetch; one ending on the 9th is 86,400 seconds away and leaves nothing.
bool ZVNConnectorCLX::isDatePossible(const QDateTime& date) const
{
    return date.isValid() && qAbs(date.secsTo(ZVNConnectionClock::now())) >= 2 * data_daySeconds;
}

QDateTime ZVNConnectorCLX::fromDateFromFileName(const QString& fileName) const
{
    // The day the name starts with, at this moment's time of day (as the request dates are).
    const QDateTime day = MT940Utilities::fromDateFromFileName(fileName);
    // An invalid date is passed on as such, and isDatePossible then turns it down.
    if (!day.isValid())
        return QDateTime();
    // With the time of day equal to the present one, the distance to now comes out in whole days,
    // which the two-day limit of isDatePossible counts on.
    return QDateTime(day.date(), ZVNConnectionClock::now().time());
}

// Turns "05.03.2024" into "20240305". Text that does not pass the checks gives a null string,
// which the caller tests for.
QString ZVNConnectorCLX::dateWithFileRepresentationFromDateWithRequestRepresentation(const QString& date)
{
    // Also turns away dates without leading zeros: "5.3.2024" has only eight characters.
    if (date.size() != 10)
        return QString();
    const QStringList parts = date.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return QString();
    bool dayOk = false, monthOk = false, yearOk = false;
    const int day = parts[0].toInt(&dayOk);
    const int month = parts[1].toInt(&monthOk);
    const int year = parts[2].toInt(&yearOk);
    if (!dayOk || !monthOk || !yearOk || day < 1 || day > 31 || month < 1 || month > 12 || year <= 1970)
        return QString();
    // The ranges above let "31.02.2024" through; the calendar check stops it here.
    const QDate value(year, month, day);
    return value.isValid() ? value.toString(QStringLiteral("yyyyMMdd")) : QString();
}

// The end date comes first: from 01.02.2024 to 09.03.2024 with "STA" gives "2024030920240201.STA".
// Sorted by name, the file with the latest end is therefore last, and its leading eight digits are
// the day setupFromDatesForGetRequest continues from. Swapping the two dates would break that. One
// unreadable date makes the whole name null.
QString ZVNConnectorCLX::filenameWithFromDateForGetRequestToDateForGetRequestFileExtension(
    const QString& fromDate, const QString& toDate, const QString& extension) const
{
    const QString from = dateWithFileRepresentationFromDateWithRequestRepresentation(fromDate);
    const QString to = dateWithFileRepresentationFromDateWithRequestRepresentation(toDate);
    if (from.isNull() || to.isNull())
        return QString();
    return to + from + QLatin1Char('.') + extension;
}

// --- The request list ------------------------------------------------------------------------------------

QStringList ZVNConnectorCLX::myIbansWantingDownload() const
{
    QStringList ibans;
    const ZVNData* data = data_currentBinder();
    if (!data)
        return ibans;
    for (const auto& own : data->myAccountsForBankContract(bank(), currentLoginContract())) {
        if (!own || own->isInactive() || !own->wantsDownload() || own->myIBAN().isEmpty())
            continue;
        // Brought to the same form as the folder names in setupFromDatesForGetRequest, which looks
        // them up in this list by plain comparison.
        const QString iban = data_withoutBlanks(own->myIBAN()).toUpper();
        // Two own accounts with the same IBAN lead to one request.
        if (!ibans.contains(iban))
            ibans << iban;
    }
    return ibans;
}

// Without needsMatch the account is sent as it came. Otherwise the spelling known for this account
// replaces it; if none is known, that is reported and the account still goes out as given, so it
// is not dropped from the downloads.
QString ZVNConnectorCLX::accountRepresentationForMT940RequestWithAccount(const QString& account) const
{
    if (!needsMatch())
        return account;
    const QString known =
        ZVNSharedMyAccountsManager::sharedMyAccountsManager().accountForAnyAccountRepresentationInZVNData(
            account);
    if (known.isEmpty()) {
        ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
            QStringLiteral("Custom account representation could not be found for account: %1").arg(account),
            "-[ZVNConnectorCLX accountRepresentationForMT940RequestWithAccount:]");
        return account;
    }
    // The request's query is encoded as a whole when it is sent.
    return data_isIBAN(known) ? data_withoutBlanks(known) : known;
}

// Works out who is asked and from when. Accounts with a folder continue after their newest file,
// those with an empty folder or none start at the initial date, and those up to date get no entry.
// An empty result is valid and goes straight to the end of the chain.
QVariantList ZVNConnectorCLX::setupFromDatesForGetRequest()
{
    // Shrinks as folders are matched; what is left after the folder loop has no folder and gets
    // the initial date.
    QStringList wanted = myIbansWantingDownload();
    const QString code = bank();
    const QString bankFolder = bankDownloadsFolderPath(code, true);
    if (const ZVNData* data = data_currentBinder()) {
        for (const QString& account :
             data->myAccountsForBankConnectionForBankContract(code, currentLoginContract())) {
            // The placeholder stands for no account, so no folder is set up for it.
            if (account.isEmpty() || account == QLatin1String("ZVN_NOT_FOUND"))
                continue;
            const QString folderName = accountFolderNameForAccountInBank(account, code);
            if (!folderName.isNull() && !bankFolder.isNull() && !QDir(bankFolder).exists(folderName))
                accountDownloadsFolderPath(code, folderName);
        }
    }

    // account -> start date of its request
    QMap<QString, QDateTime> starts;
    // Two folders can lead to the same request account. The later start then wins: with 1 March
    // and 5 March noted, the request begins on 5 March.
    const auto note = [&starts](const QString& account, const QDateTime& start) {
        const auto found = starts.constFind(account);
        if (found == starts.constEnd() || *found < start)
            starts.insert(account, start);
    };
    // Taken once, so that all accounts without stored statements share the same start.
    const QDateTime initial = initialDateForGetRequest();
    if (!bankFolder.isNull()) {
        const QStringList folders = QDir(bankFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& folder : folders) {
            const QString iban = data_withoutBlanks(folder).toUpper();
            if (!wanted.contains(iban))
                continue;
            // Struck off before the files are looked at. Otherwise an account found to be up to
            // date would still be in the list at the end and be fetched again from the initial
            // date.
            wanted.removeAll(iban);
            const QString account = accountRepresentationForMT940RequestWithAccount(folder);
            // Files are not filtered by extension, so STA and xml names are weighed together for
            // the newest day.
            QStringList files = QDir(bankFolder + QLatin1Char('/') + folder)
                                    .entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
            if (files.isEmpty()) {
                note(account, initial);
                continue;
            }
            std::sort(files.begin(), files.end());
            // The newest statement ends on the day its name starts with; a name without a date, or one
            // ending yesterday or later, leaves the account up to date.
            const QDateTime newest = fromDateFromFileName(files.last());
            // With a newest file ending on 8 March the request starts on the 9th. If the test
            // fails nothing is noted, and the account is left out of this run.
            if (isDatePossible(newest))
                note(account, newest.addSecs(data_daySeconds));
        }
    }
    for (const QString& iban : wanted)
        note(accountRepresentationForMT940RequestWithAccount(iban), initial);

    QVariantList list;
    QStringList logged;
    // The map is sorted by key, so requests go out in the order of the account texts.
    for (auto it = starts.constBegin(); it != starts.constEnd(); ++it) {
        const QString date = DateFormat::format(it.value(), data_requestDateFormat);
        list << QVariantMap{{data_accountKey, it.key()}, {data_dateKey, date}};
        logged << it.key() + QLatin1Char(' ') + date;
    }
    addToFileLogWithTitle(logged.join(QLatin1Char('\n')), QStringLiteral("FromDatesForGetRequest"));
    return list;
}

// --- Running the list ------------------------------------------------------------------------------------

void ZVNConnectorCLX::setupAbstractsDownloads()
{
    dealMultipleAbstractsDownloadFileRequests(setupFromDatesForGetRequest());
}

// One step of the chain: takes the first entry and leaves the rest to the answer's handler. The
// list is passed on by value and kept nowhere else, so a handler that does not call back here
// drops the remaining accounts.
void ZVNConnectorCLX::dealMultipleAbstractsDownloadFileRequests(const QVariantList& datesForRequests)
{
    // The end of the chain, also reached at once when there was nothing to ask for; the sheet gets
    // its results either way.
    if (datesForRequests.isEmpty()) {
        ZVNConnectorSheet* sheet = connectorDelegatesManager();
        if (sheet)
            sheet->displayAccountsBalances(mt940Successes(), mt940Failures());
        // A sheet that still wants to upload payments needs the session, so it stays open; the
        // upload logs off after its own answer. Without a sheet nobody else would close it.
        if (!sheet || !sheet->wantsPaymentsDataUpload())
            logoff();
        return;
    }
    const QVariantMap first = datesForRequests.first().toMap();
    const QVariantList rest = datesForRequests.mid(1);
    QString type;
    // camt.053 takes precedence, and supportsAllMT940 decides between "all" and "new" for both
    // formats. Only "newMT940" is followed by a second request, for "oldMT940".
    if (wantsCamt053Downloads())
        type = supportsAllMT940() ? QStringLiteral("allCAMT053") : QStringLiteral("newCAMT053");
    else
        type = supportsAllMT940() ? QStringLiteral("allMT940") : QStringLiteral("newMT940");
    abstractsDownloadFileRequestForAccountDateAbstractsTypeDatesForRequests(
        first.value(data_accountKey).toString(), first.value(data_dateKey).toString(), type, rest);
}

// Either branch also sets fromToFileName, so call this only for the request about to be sent; a
// call in between would change the name under which a pending answer is stored.
QString ZVNConnectorCLX::abstractsURLStringForAccountDateAbstractsDataType(const QString& account,
                                                                          const QString& date,
                                                                          const QString& dataType)
{
    return wantsCamt053Downloads() ? camt053DownloadURLStringForAccountDateCamt053DataType(account, date, dataType)
                                   : mt940DownloadURLStringForAccountDateMt940DataType(account, date, dataType);
}

QString ZVNConnectorCLX::mt940DownloadURLStringForAccountDateMt940DataType(const QString& account,
                                                                          const QString& date,
                                                                          const QString& dataType)
{
    const QString named = data_requestAccount(account);
    // Remembered here because the answer does not bring the period back with it;
    // data_storeStatements reads it when the statements arrive.
    setFromToFileName(filenameWithFromDateForGetRequestToDateForGetRequestFileExtension(
        date, toDateForGetRequest(), QStringLiteral("STA")));
    return dataTransferURLString(QStringLiteral("mt940download")) + QLatin1Char('?') +
           data_query({{QStringLiteral("MT940AccountNumber"), named},
                       {QStringLiteral("MT940DataType"), dataType},
                       {QStringLiteral("StartDate"), date},
                       {QStringLiteral("EndDate"), toDateForGetRequest()},
                       {QStringLiteral("Download"), QStringLiteral("Abholen")},
                       {QStringLiteral("output"), QStringLiteral("xml")}});
}

QString ZVNConnectorCLX::camt053DownloadURLStringForAccountDateCamt053DataType(const QString& account,
                                                                              const QString& date,
                                                                              const QString& dataType)
{
    const QString named = data_requestAccount(account);
    // Named "xml" although a zip is requested: the name is for the statement files taken out of
    // the archive, which are what gets stored.
    setFromToFileName(filenameWithFromDateForGetRequestToDateForGetRequestFileExtension(
        date, toDateForGetRequest(), QStringLiteral("xml")));
    return dataTransferURLString(QStringLiteral("camtdownload")) + QLatin1Char('?') +
           data_query({{QStringLiteral("CamtAccountNumber"), named},
                       {QStringLiteral("CamtDataType"), dataType},
                       {QStringLiteral("Download"), QStringLiteral("Abholen")},
                       {QStringLiteral("DeliveryFormat"), QStringLiteral("zip")},
                       {QStringLiteral("StartDate"), date},
                       {QStringLiteral("EndDate"), toDateForGetRequest()},
                       {QStringLiteral("CamtDetails"), QStringLiteral("withDetail")}});
}

// Sends one request and picks the handler by type. The handlers capture the remaining list as a
// copy but the connector as a bare pointer, so the connector has to be alive when the answer
// comes.
void ZVNConnectorCLX::abstractsDownloadFileRequestForAccountDateAbstractsTypeDatesForRequests(
    const QString& account, const QString& date, const QString& abstractsType, const QVariantList& datesForRequests)
{
    const QString url = abstractsURLStringForAccountDateAbstractsDataType(account, date, abstractsType);
    // Strict mode does not repair a malformed address, so the encoding done in data_query has to
    // be complete.
    HttpRequest request = requestWithURL(QUrl(url, QUrl::StrictMode));
    request.idleTimeoutMs = data_downloadTimeoutMs;
    request.setHeader("Content-Type", "application/x-www-form-urlencoded; charset=UTF-8");
    if (ZVNConnectorSheet* sheet = connectorDelegatesManager()) {
        sheet->updateGetBalancesInProgressWithMessage(
            account.isEmpty()
                ? localizedMiscString(QStringLiteral("getAccountDataInProgressMessagePacked"))
                : localizedMiscString(QStringLiteral("getAccountDataInProgressMessage")).arg(account));
    }
    flagExportedOnceAccount(account);
    const QString title = QStringLiteral("DownloadFile request (%1)").arg(abstractsType);
    if (abstractsType.endsWith(QLatin1String("CAMT053"))) {
        sendRequest(request, title, [this, datesForRequests](const HttpResponse& response) {
            dealCamt053DownloadFileResponse(response, datesForRequests);
        });
    } else if (abstractsType == QLatin1String("allMT940")) {
        sendRequest(request, title, [this, account, datesForRequests](const HttpResponse& response) {
            dealMT940DownloadAllFileResponse(response, account, datesForRequests);
        });
    } else if (abstractsType == QLatin1String("newMT940")) {
        // Account and date go along because the handler needs both to ask for the "oldMT940"
        // statements of the same period.
        sendRequest(request, title, [this, account, date, datesForRequests](const HttpResponse& response) {
            dealMT940DownloadFileResponse(response, account, date, datesForRequests);
        });
    } else {
        // "oldMT940" arrives here. Account and date are left empty on purpose: they tell
        // dealMT940DownloadFileResponse not to send a further "oldMT940" request, which would
        // otherwise repeat without end.
        sendRequest(request, title, [this, datesForRequests](const HttpResponse& response) {
            dealMT940DownloadFileResponse(response, QString(), QString(), datesForRequests);
        });
    }
}

// --- Answers -----------------------------------------------------------------------------------------------

namespace {

// How an answer leaves the list: ended (the connection goes back to the login pane), refused by the bank
// for this account (the list runs on), or read (stored, empty or not understood; the list runs on).
enum class DataOutcome { Ended, Refused, Read };

// A failed exchange: the downloads end, the connection logs off and the sheet goes back to its login pane.
void data_endDownloads(ZVNConnectorCLX& connector, const QString& message)
{
    connector.logoff();
    connector.displayMessageForInfo(
        {{QStringLiteral("type"), QStringLiteral("ZVNFileDownloadError")}, {QStringLiteral("message"), message}});
    if (ZVNConnectorSheet* sheet = connector.connectorDelegatesManager())
        sheet->goPaneLoginAndPassword();
}

// An account whose statements did not arrive: under "failure" by its IBAN where it is an own account, so
// that the sheet names it in the accounts' table.
void data_failedAccount(ZVNConnectorCLX& connector, const QString& account)
{
    // A null result means the account is not an own one; it is then listed as the request named
    // it, or as "all" if it is empty.
    const QString iban = connector.ownIBANForAccount(account);
    connector.toMT940DowloadsSuccessesAndFailuresAddPath(
        !iban.isNull() ? iban : (account.isEmpty() ? QStringLiteral("all") : account), false);
}

// Transport failures and empty answers end the downloads; true then.
bool data_answerEndsDownloads(ZVNConnectorCLX& connector, const HttpResponse& response, bool statusCounts)
{
    // statusCounts is true for camt.053 only. An MT940 answer with an error status is still parsed
    // if it has a body, as the bank's own error code may be in it.
    if (statusCounts && response.status > 399) {
        QString message;
        // A server-down text comes first; the general text of the status code fills in when there
        // is none.
        if (!ZVNConnectorCLX::serverDownWithURLResponse(response, &message) || message.isEmpty())
            ZVNConnector::httpStatusCodeIsOkInURLResponse(&response, &message);
        data_endDownloads(connector, message);
        return true;
    }
    // An error that is merely the HTTP status does not end the downloads here; connection failures
    // do, with their own text.
    if (!response.ok() && response.error != HttpErrorKind::HttpStatus) {
        data_endDownloads(connector, response.errorString);
        return true;
    }
    if (response.body.isEmpty()) {
        data_endDownloads(connector, ZVNHttpStatusTexts::localizedStringForStatusCode(response.status));
        return true;
    }
    return false;
}

// A refusal by the bank (-1, 1): its message is shown and the account listed under "failure"; the other
// accounts' requests still go out, so the login pane does not come up under them.
void data_refused(ZVNConnectorCLX& connector, const ZVNXMLParserCLX& parser, const QString& account,
                  bool withAccount)
{
    const qint64 code = parser.errorCode();
    QString message = parser.errorDescription();
    if (message.isEmpty())
        message = QStringLiteral("Error: %1\n%2").arg(code).arg(ZVNConnectorCLX::messageForUnknownError(code));
    // Only code 1 gets the account in front of its message; for -1 the bank's text stands alone.
    if (withAccount && code == 1)
        message = QStringLiteral("%1\n%2").arg(account, message);
    connector.displayMessageForInfo(
        {{QStringLiteral("type"), QStringLiteral("ZVNFileDownloadError")}, {QStringLiteral("message"), message}});
    data_failedAccount(connector, account);
}

// The parsed answer, or null after noting an answer that is no answer of the platform (bank log type 7).
std::unique_ptr<ZVNXMLParserCLX> data_parsedAnswer(ZVNConnectorCLX& connector, const HttpResponse& response,
                                                   const QString& account)
{
    std::unique_ptr<ZVNXMLParserCLX> parser = connector.xmlParserWithData(response.body);
    // A well-formed document without a result code is turned away too. Callers treat the null as
    // read, not as ended, so the other accounts are still asked.
    if (parser && parser->parse() && !parser->resultCode().isNull())
        return parser;
    connector.logBankMessageOfType(QString(), 7);
    data_failedAccount(connector, account);
    return nullptr;
}

// Expects extractMT940Files to have run on the same answer. All accounts of one answer are stored
// under the same file name; the account passed along tells them apart.
void data_storeStatements(ZVNConnectorCLX& connector)
{
    for (const auto& [account, text] : data_statementsByAccount(connector.mt940FilesData())) {
        connector.storeDownloadedStatementForAccount(text.toUtf8(), account, connector.fromToFileName());
        // Statements without an account are stored as well, but there is nothing to match for
        // them.
        if (!account.isEmpty())
            connector.addAccountsForBankInterfaceMatchIfNeeded({account});
    }
}

DataOutcome data_dealMT940Answer(ZVNConnectorCLX& connector, const HttpResponse& response, const QString& account)
{
    if (data_answerEndsDownloads(connector, response, false))
        return DataOutcome::Ended;
    const std::unique_ptr<ZVNXMLParserCLX> parser = data_parsedAnswer(connector, response, account);
    if (!parser)
        return DataOutcome::Read;
    switch (parser->errorCode()) {
    case 0:
        // Success without data is logged like code 5000, as a period with no statements, and not
        // listed as a failure.
        if (parser->exportData().isNull()) {
            connector.logBankMessageOfType(QString(), 9);
        } else {
            connector.extractMT940Files(response.body);
            data_storeStatements(connector);
        }
        return DataOutcome::Read;
    case -1:
    case 1:
        data_refused(connector, *parser, account, true);
        return DataOutcome::Refused;
    case 5000: // no statement in the period
        connector.logBankMessageOfType(QString(), 9);
        return DataOutcome::Read;
    default:
        return DataOutcome::Read;
    }
}

} // namespace

QString ZVNConnectorCLX::rawAbstractsStringInResponse(const QByteArray& data) const
{
    const std::unique_ptr<ZVNXMLParserCLX> parser = xmlParserWithData(data);
    if (!parser || !parser->parse())
        return QString();
    return parser->abstractsFileString();
}

// Fills mt940FilesData_ with one text per statement. It parses the answer itself; if that fails
// the text is null, no marker is found and the list stays empty.
void ZVNConnectorCLX::extractMT940Files(const QByteArray& data)
{
    // Without this, the statements of the previous account would be stored again with those of
    // this one.
    mt940FilesData_.clear();
    const QString text = rawAbstractsStringInResponse(data);
    qsizetype start = text.indexOf(data_statementMarker);
    while (start >= 0) {
        // Searching starts behind the present marker, or the same one would be found again. With
        // markers at 0 and 900, the first piece is characters 0 to 899 and the second runs from
        // 900 to the end, as a length of -1 means the rest.
        const qsizetype next = text.indexOf(data_statementMarker, start + data_statementMarker.size());
        mt940FilesData_ << text.mid(start, next < 0 ? -1 : next - start);
        start = next;
    }
}

void ZVNConnectorCLX::dealMT940DownloadAllFileResponse(const HttpResponse& response, const QString& account,
                                                       const QVariantList& datesForRequests)
{
    // A refusal moves on to the next account just like a stored answer; only an ended exchange
    // stops.
    if (data_dealMT940Answer(*this, response, account) != DataOutcome::Ended)
        dealMultipleAbstractsDownloadFileRequests(datesForRequests);
}

void ZVNConnectorCLX::dealMT940DownloadFileResponse(const HttpResponse& response, const QString& account,
                                                    const QString& date, const QVariantList& datesForRequests)
{
    const DataOutcome outcome = data_dealMT940Answer(*this, response, account);
    if (outcome == DataOutcome::Ended)
        return;
    // The new statements of an account are followed by those fetched before.
    if (outcome == DataOutcome::Read && !account.isEmpty() && !date.isEmpty()) {
        // The remaining list is handed over untouched, so the next account waits until the older
        // statements have been answered. A refused account is not asked a second time.
        abstractsDownloadFileRequestForAccountDateAbstractsTypeDatesForRequests(
            account, date, QStringLiteral("oldMT940"), datesForRequests);
        return;
    }
    dealMultipleAbstractsDownloadFileRequests(datesForRequests);
}

void ZVNConnectorCLX::dealCamt053DownloadFileResponse(const HttpResponse& response,
                                                      const QVariantList& datesForRequests)
{
    if (data_answerEndsDownloads(*this, response, true))
        return;
    // Copied before any further request is built, since that would replace the name.
    const QString archiveName = fromToFileName();
    const std::unique_ptr<ZVNXMLParserCLX> parser = data_parsedAnswer(*this, response, QString());
    if (parser) {
        const qint64 code = parser->errorCode();
        if (code == -1 || code == 1) {
            data_refused(*this, *parser, QString(), false);
        } else if (code == 5000 || parser->exportData().isNull()) {
            logBankMessageOfType(QString(), 9);
        } else if (code == 0) {
            const QByteArray zip = QByteArray::fromBase64(parser->exportData().toUtf8());
            QString reason;
            // The folder and the unpacked files vanish when this object goes out of scope, so the
            // members have to be read and stored within this block.
            QTemporaryDir scratch(temporaryDownloadsFolderPath() + QStringLiteral("/camt053-XXXXXX"));
            const QStringList members =
                scratch.isValid() ? ZVNDownloadedFiles::storeZipMembers(zip, scratch.path(), &reason) : QStringList();
            // An archive that yields no file counts as failed from the start.
            bool complete = !members.isEmpty();
            if (members.isEmpty())
                logBankMessageOfType(reason, 34);
            for (const QString& path : members) {
                // A statement without entries is skipped without counting as a failure; an archive
                // made up only of such statements stores nothing and is still complete.
                if (!ZVNCamt053Parser::camt053HasEntriesAtPath(path))
                    continue;
                QFile file(path);
                const QByteArray content = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
                const QString iban = ZVNCamt053Parser::ibanInCamt053AtPath(path);
                // An empty path means the file was not stored. The loop goes on, so one failing
                // member does not cost the others; the archive is listed as failed once, after the
                // loop.
                if (storeDownloadedStatementForAccount(content, iban, archiveName).isEmpty())
                    complete = false;
            }
            // What the archive held is stored whole or the archive is named as failed.
            if (!complete)
                toMT940DowloadsSuccessesAndFailuresAddPath(archiveName, false);
        }
    }
    // Reached after a refusal, an unreadable answer or an incomplete archive as well; only the
    // early return at the top ends the chain.
    dealMultipleAbstractsDownloadFileRequests(datesForRequests);
}
