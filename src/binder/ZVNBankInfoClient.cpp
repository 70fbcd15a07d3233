/*
 * Looks up bank details over HTTP and hands back a checked result. lookUp() passes the input
 * through requestPartsForAccount(), builds the address with requestUrl(), sends a GET and gives
 * the answer to resultFromResponse(). Those three helpers are static and keep no state, so each
 * can be used without a session. A refusal at any stage becomes a Result with `ok` false and a
 * reason, and it reaches the same completion as a success.
 */
#include "binder/ZVNBankInfoClient.h"

#include "foundation/Localization.h"
#include "foundation/ServiceHosts.h"
#include "platform/HttpSession.h"
#include "platform/MainThread.h"
#include "rules/AccountRules.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <memory>

namespace {

QString bankInfoCouldNotConvert()
{
    return localizedMiscString(QStringLiteral("couldNotConvertIbanWithSixTool"));
}

ZVNBankInfoClient::Result bankInfoFailure(const QString& reason)
{
    ZVNBankInfoClient::Result result;
    result.reason = reason;
    return result;
}

// A text, or a whole number as the service sometimes writes the institution identifier; null otherwise.
QString bankInfoTextOf(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double number = value.toDouble();
        // toInteger() yields 0 for a number with a fraction, so 762 becomes "762" while 762.5
        // compares unequal and ends as null.
        const qint64 whole = value.toInteger();
        if (double(whole) == number)
            return QString::number(whole);
    }
    return QString();
}

// Removes plain spaces only; other white space stays in the text for the later checks to judge.
QString bankInfoCompact(QString text)
{
    text.remove(QLatin1Char(' '));
    return text;
}

} // namespace

// The two outputs are written only after every check has passed, and `reason` only on refusal.
// Each pointer may be null when the caller does not need that part.
bool ZVNBankInfoClient::requestPartsForAccount(const QString& account, const QString& clearing,
                                               QString* sentAccount, QString* sentClearing, QString* reason)
{
    const auto refuse = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    const QString compactAccount = bankInfoCompact(account);
    if (compactAccount.isEmpty())
        return refuse(bankInfoCouldNotConvert());
    // Account numbers are letters, digits and the separators banks write them with; an IBAN is letters
    // and digits. Anything else ("/", "?", "#", "%", a dot pair) is no account and is never sent.
    static const QRegularExpression accountCharacters(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9.\\-]*$"));
    // The length is that of the compact form: "CH93 0076 2011 6238 5295 7" has 26 characters as
    // typed but counts as 21. The pattern permits single dots, so a pair of them needs its own
    // test.
    if (compactAccount.size() > maximumAccountLength || !accountCharacters.match(compactAccount).hasMatch() ||
        compactAccount.contains(QLatin1String("..")))
        return refuse(localizedMiscString(QStringLiteral("bankInfoAccountRefused")).arg(account));
    QString clearingToSend = bankInfoCompact(clearing);
    // For a Swiss IBAN the clearing passed in is ignored, even when it contradicts the IBAN. The
    // example above carries 00762, which is sent as 762.
    if (isSwissIBAN(compactAccount))
        clearingToSend = institutionIdOfIBAN(compactAccount);
    static const QRegularExpression clearingDigits(QStringLiteral("^[0-9]{1,5}$"));
    // Tested before the digit pattern, which an empty text would also fail, so that a missing
    // clearing gets the general reason and not the one for a malformed clearing.
    if (clearingToSend.isEmpty())
        return refuse(bankInfoCouldNotConvert());
    // Five digits at most also keep toInt() below from overflowing. A clearing of only zeros is
    // sent as "0".
    if (!clearingDigits.match(clearingToSend).hasMatch())
        return refuse(localizedMiscString(QStringLiteral("bankInfoClearingRefused")).arg(clearing));
    // Clearing numbers are sent as the service files them: without leading zeros.
    clearingToSend = QString::number(clearingToSend.toInt());
    if (sentAccount)
        *sentAccount = compactAccount;
    if (sentClearing)
        *sentClearing = clearingToSend;
    return true;
}

QUrl ZVNBankInfoClient::requestUrl(const QUrl& baseAddress, const QString& account, const QString& clearing)
{
    return HttpRequest::urlWithPathSegments(baseAddress, {QStringLiteral("pay"), QStringLiteral("v1"),
                                                          QStringLiteral("bank-info"), QStringLiteral("iban"),
                                                          account, clearing});
}

// The checks run from the outside in: transport, JSON, status code, then single fields. The first
// failure ends the reading, and no partly filled info is returned with it.
ZVNBankInfoClient::Result ZVNBankInfoClient::resultFromResponse(const HttpResponse& response)
{
    // An HTTP error status is let through because its body may still hold a status message worth
    // showing. If that body is not JSON, the next check refuses it.
    if (response.error != HttpErrorKind::None && response.error != HttpErrorKind::HttpStatus)
        return bankInfoFailure(response.errorString.isEmpty() ? bankInfoCouldNotConvert()
                                                              : response.errorString);
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(response.body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return bankInfoFailure(localizedMiscString(QStringLiteral("bankInfoAnswerNotJSON")));
    const QJsonObject object = document.object();
    const QString message = bankInfoTextOf(object.value(QStringLiteral("StatusMessage")));
    const QJsonValue statusCode = object.value(QStringLiteral("StatusCode"));
    // Only a JSON number counts. The text "100" gives -1 and is refused, as is 100.5, for which
    // toInt() returns the default.
    const int code = statusCode.isDouble() ? statusCode.toInt(-1) : -1;
    if (code < 100 || code > 102 || double(code) != statusCode.toDouble()) {
        // "-" stands for a missing code, "?" for one that is neither text nor a whole number, such
        // as null or 100.5.
        const QString status = statusCode.isUndefined() ? QStringLiteral("-") : bankInfoTextOf(statusCode);
        // Both values go into one arg() call, so a "%2" inside the first is not taken for a
        // placeholder.
        return bankInfoFailure(localizedMiscString(QStringLiteral("bankInfoStatusRefused"))
                                   .arg(status.isNull() ? QStringLiteral("?") : status,
                                        message.isEmpty() ? QStringLiteral("-") : message));
    }

    // toObject() gives an empty object for a missing or differently typed value. An answer without
    // a branch can therefore still succeed, with the bank fields null.
    const QJsonObject branch = object.value(QStringLiteral("BankBranch")).toObject();
    const QJsonObject address = branch.value(QStringLiteral("Address")).toObject();
    ZVNBankInfo info;
    info.statusMsg = message;
    const QJsonValue iban = object.value(QStringLiteral("Iban"));
    // Missing and null both mean "not given". Anything else, an empty text included, has to pass
    // the validity check.
    if (!iban.isUndefined() && !iban.isNull()) {
        // Compacted and upper-cased before the check, so the form that was checked is the form
        // stored. The refusal quotes the service's own text, cut to a bounded length.
        const QString compact = bankInfoCompact(bankInfoTextOf(iban)).toUpper();
        if (!isValidIBAN(compact))
            return bankInfoFailure(localizedMiscString(QStringLiteral("bankInfoIbanRefused"))
                                       .arg(bankInfoTextOf(iban).left(maximumAccountLength)));
        info.iban = compact;
    }
    const QJsonValue bic = branch.value(QStringLiteral("Bic"));
    if (!bic.isUndefined() && !bic.isNull()) {
        QString cleaned;
        // The cleaned form from isValidBIC() is stored, not the text received.
        if (!isValidBIC(bankInfoTextOf(bic), &cleaned))
            return bankInfoFailure(
                localizedMiscString(QStringLiteral("bankInfoBicRefused")).arg(bankInfoTextOf(bic).left(11)));
        info.bic = cleaned;
    }
    const QString clearing = bankInfoTextOf(branch.value(QStringLiteral("Iid")));
    static const QRegularExpression clearingDigits(QStringLiteral("^[0-9]{1,5}$"));
    // A value that is neither text nor a whole number has become null here and counts as not
    // given. Leading zeros in a text are kept, unlike in the clearing that is sent.
    if (!clearing.isNull() && !clearingDigits.match(clearing).hasMatch())
        return bankInfoFailure(
            localizedMiscString(QStringLiteral("bankInfoClearingRefused")).arg(clearing.left(5)));
    info.clearing = clearing;
    // The bank's name and address are shown and stored as text: each bounded like the slips' fields.
    const auto bounded = [](const QJsonValue& value) {
        // Numbers are accepted too, so a postal code sent as 8001 becomes "8001".
        const QString text = bankInfoTextOf(value);
        return text.isNull() ? text : text.left(70);
    };
    info.bankName = bounded(branch.value(QStringLiteral("ShortName")));
    info.bankStreet = bounded(address.value(QStringLiteral("Street")));
    info.bankStreetNumber = bounded(address.value(QStringLiteral("BuildingNumber")));
    info.bankZip = bounded(address.value(QStringLiteral("Zip")));
    info.bankCity = bounded(address.value(QStringLiteral("Town")));
    info.bankCountryIso = bounded(address.value(QStringLiteral("CountryCode")));
    Result result;
    result.ok = true;
    result.info = info;
    return result;
}

ZVNBankInfoClient::ZVNBankInfoClient(HttpSession* session, const QUrl& baseAddress)
    : session_(session), baseAddress_(baseAddress)
{}

// The callbacks capture the completion and the private session but not this client, so the client
// may be destroyed while a look-up is under way.
void ZVNBankInfoClient::lookUp(const QString& account, const QString& clearing, Completion completion) const
{
    QString sentAccount;
    QString sentClearing;
    QString reason;
    const auto refuse = [completion](const QString& why) {
        // Posted instead of called, so a refusal arrives after lookUp() has returned, just as an
        // answer does, and callers need not handle a completion that runs inside the call.
        MainThread::post([completion, why] { completion(bankInfoFailure(why)); });
    };
    if (!requestPartsForAccount(account, clearing, &sentAccount, &sentClearing, &reason))
        return refuse(reason);
    const QUrl base =
        baseAddress_.isValid() ? baseAddress_ : ServiceHosts::load().bankInformationServiceBaseAddress();
    const QUrl url = requestUrl(base, sentAccount, sentClearing);
    if (!url.isValid())
        return refuse(bankInfoCouldNotConvert());
    HttpSession* session = session_;
    // Stays null when a session was given. Otherwise the callback's copy keeps the private session
    // alive after lookUp() returns; without it the session would end with the exchange unfinished.
    std::shared_ptr<HttpSession> own;
    if (!session) {
        // Deleted from the event loop: the last owner may be the exchange's own completion.
        own = std::shared_ptr<HttpSession>(new HttpSession, [](HttpSession* ended) { ended->deleteLater(); });
        // 15 seconds idle, 30 seconds in all and 1 MiB of answer apply to the private session
        // only; a given session keeps its own limits.
        own->setIdleTimeoutMs(15000);
        own->setOverallTimeoutMs(30000);
        own->setMaximumBodySize(1024 * 1024);
        session = own.get();
    }
    session->send(HttpRequest::get(url), [completion, own](const HttpResponse& response) {
        completion(resultFromResponse(response));
    });
}
