/*
 * Gets the IBAN of an account and clearing number from an HTTP service. The asynchronous and the
 * blocking entry points build their request in requestFor(), send it through an HttpSession and
 * read the reply in answerFromResponse(), so both judge a reply alike. The two
 * sixIBANForAccountClearing() overloads settle null input and accounts that are already Swiss
 * IBANs before a request is built. The methods share no state; the session and base address come
 * in with the Service argument.
 */
#include "rules/ZVNIBANConverter.h"

#include "foundation/Localization.h"
#include "foundation/ServiceHosts.h"
#include "platform/HttpSession.h"
#include "platform/MainThread.h"
#include "rules/AccountRules.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <memory>

namespace {

QString couldNotConvertMessage()
{
    return localizedMiscString(QStringLiteral("couldNotConvertIbanWithSixTool"));
}

// The bank fields stay null and the message is the localized text, so a caller can show
// statusMessage without looking at the outcome first.
ZVNIBANConverter::Answer failedAnswer()
{
    ZVNIBANConverter::Answer answer;
    answer.outcome = ZVNIBANConverter::Outcome::Failed;
    answer.statusMessage = couldNotConvertMessage();
    return answer;
}

// A text, or a number written without a fraction (the institution identifier comes either way); null for
// anything else.
QString textOf(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    // toInteger() gives 0 for a number with a fraction, so comparing it back tells the two apart:
    // 762.0 becomes "762", while 230.5 gives 0, does not match and is written as "230.5".
    if (value.isDouble()) {
        const double number = value.toDouble();
        const qint64 whole = value.toInteger();
        return double(whole) == number ? QString::number(whole) : QString::number(number, 'g', 17);
    }
    return QString();
}

std::unique_ptr<HttpSession> makeSession()
{
    auto session = std::make_unique<HttpSession>();
    // These limits apply to sessions made here; one that comes in through Service keeps those its
    // owner gave it.
    session->setIdleTimeoutMs(ZVNIBANConverter::idleTimeoutMs);
    session->setOverallTimeoutMs(ZVNIBANConverter::overallTimeoutMs);
    // A JSON answer of a few hundred bytes; anything far larger is not this service.
    session->setMaximumBodySize(1024 * 1024);
    return session;
}

QUrl baseAddressOf(const ZVNIBANConverter::Service& service)
{
    if (service.baseAddress.isValid())
        return service.baseAddress;
    return ServiceHosts::load().bankInformationServiceBaseAddress();
}

// The request for the account, or an invalid request when there is nothing to ask with.
std::optional<HttpRequest> requestFor(const QString& account, const QString& clearing,
                                      const ZVNIBANConverter::Service& service)
{
    QString sentClearing;
    if (!ZVNIBANConverter::requestParts(account, clearing, &sentClearing))
        return std::nullopt;
    const QUrl url = ZVNIBANConverter::requestUrl(baseAddressOf(service), account, sentClearing);
    if (!url.isValid())
        return std::nullopt;
    return HttpRequest::get(url);
}

} // namespace

QUrl ZVNIBANConverter::requestUrl(const QUrl& baseAddress, const QString& account, const QString& clearing)
{
    return HttpRequest::urlWithPathSegments(baseAddress, {QStringLiteral("pay"), QStringLiteral("v1"),
                                                          QStringLiteral("bank-info"), QStringLiteral("iban"),
                                                          account, clearing});
}

bool ZVNIBANConverter::requestParts(const QString& account, const QString& clearing, QString* sentClearing)
{
    if (account.isEmpty() || clearing.isEmpty())
        return false;
    // For a Swiss IBAN the caller's clearing is dropped, yet it still has to be non-empty to get
    // past the test above. The account itself goes out as given.
    const QString clearingToSend = isSwissIBAN(account) ? institutionIdOfIBAN(account) : clearing;
    if (clearingToSend.isEmpty())
        return false;
    if (sentClearing)
        *sentClearing = clearingToSend;
    return true;
}

QString ZVNIBANConverter::normalizedIBAN(const QString& iban)
{
    QString normalized = iban.toUpper();
    // Only the plain space goes; a tab or no-break space stays in the text.
    normalized.remove(u' ');
    return normalized;
}

// The checks run from the outside in: transport, JSON, status code, IBAN. Refused needs a numeric
// StatusCode outside 100 to 102; whatever breaks before that, or a success without a Swiss IBAN,
// is Failed.
ZVNIBANConverter::Answer ZVNIBANConverter::answerFromResponse(const HttpResponse& response)
{
    if (!response.ok())
        return failedAnswer();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(response.body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return failedAnswer();
    const QJsonObject object = document.object();
    const QJsonValue statusCode = object.value(QStringLiteral("StatusCode"));
    if (!statusCode.isDouble())
        return failedAnswer();

    Answer answer;
    const QJsonValue message = object.value(QStringLiteral("StatusMessage"));
    // toInt() falls back to -1 for a number with a fraction. So 101 goes on to the IBAN, while 99,
    // 103 and 100.5 (read as -1) are Refused.
    const int code = statusCode.toInt(-1);
    if (code < 100 || code > 102 || double(code) != statusCode.toDouble()) {
        answer.outcome = Outcome::Refused;
        answer.statusMessage = message.isString() ? message.toString() : couldNotConvertMessage();
        return answer;
    }

    // A success whose IBAN is not a Swiss IBAN is not an answer to this question.
    const QString iban = textOf(object.value(QStringLiteral("Iban")));
    if (!isSwissIBAN(normalizedIBAN(iban)))
        return failedAnswer();

    // toObject() gives an empty object when the key is missing or holds something else, so a reply
    // without "BankBranch" or "Address" is still Found, with the fields read from it null.
    const QJsonObject branch = object.value(QStringLiteral("BankBranch")).toObject();
    const QJsonObject address = branch.value(QStringLiteral("Address")).toObject();
    answer.outcome = Outcome::Found;
    answer.iban = iban;
    answer.clearing = textOf(branch.value(QStringLiteral("Iid")));
    answer.bic = textOf(branch.value(QStringLiteral("Bic")));
    answer.bankName = textOf(branch.value(QStringLiteral("ShortName")));
    answer.bankStreet = textOf(address.value(QStringLiteral("Street")));
    answer.bankStreetNumber = textOf(address.value(QStringLiteral("BuildingNumber")));
    answer.bankZip = textOf(address.value(QStringLiteral("Zip")));
    answer.bankCity = textOf(address.value(QStringLiteral("Town")));
    answer.bankCountryISO = textOf(address.value(QStringLiteral("CountryCode")));
    answer.statusMessage = textOf(message);
    return answer;
}

void ZVNIBANConverter::lookUp(const QString& account, const QString& clearing, Completion completion,
                              const Service& service)
{
    Q_ASSERT(MainThread::isMainThread());
    const std::optional<HttpRequest> request = requestFor(account, clearing, service);
    if (!request) {
        // Even a refusal without asking comes later, so callers see one way of being answered.
        MainThread::post([completion] { completion(failedAnswer()); });
        return;
    }
    HttpSession* session = service.session;
    std::shared_ptr<HttpSession> own;
    if (!session) {
        // The session made here lives as long as its exchange; the last owner may be the exchange's own
        // callback, so it is deleted from the event loop, never inside that call.
        own = std::shared_ptr<HttpSession>(makeSession().release(),
                                           [](HttpSession* ended) { ended->deleteLater(); });
        session = own.get();
    }
    // Capturing own keeps a session made here alive after this method returns. For a caller's
    // session own is null and nothing here prolongs its life, so the caller must keep it until the
    // completion has run.
    session->send(*request, [completion, own](const HttpResponse& response) {
        completion(answerFromResponse(response));
    });
}

void ZVNIBANConverter::sixIBANForAccountClearing(const QString& account, const QString& clearing,
                                                 std::function<void(const QString&)> completion,
                                                 const Service& service)
{
    if (account.isNull() || clearing.isNull()) {
        MainThread::post([completion] { completion(QString()); });
        return;
    }
    // This comes before lookUp() so that an IBAN with an empty, non-null clearing is still
    // returned; requestParts() would turn it down.
    if (isSwissIBAN(account)) {
        MainThread::post([completion, account] { completion(account); });
        return;
    }
    lookUp(
        account, clearing,
        [completion](const Answer& answer) {
            // Refused and Failed both become a null text; a caller that must tell them apart uses
            // lookUp().
            completion(answer.found() ? normalizedIBAN(answer.iban) : QString());
        },
        service);
}

ZVNIBANConverter::Answer ZVNIBANConverter::lookUpBlocking(const QString& account, const QString& clearing,
                                                          const Service& service)
{
    if (MainThread::isMainThread()) {
        Q_ASSERT_X(false, "ZVNIBANConverter::lookUpBlocking", "a blocking look-up on the main thread");
        return failedAnswer();
    }
    const std::optional<HttpRequest> request = requestFor(account, clearing, service);
    if (!request)
        return failedAnswer();
    if (service.session)
        return answerFromResponse(service.session->sendBlocking(*request));
    // The temporary session lives until the end of this full expression, so it outlasts both the
    // exchange and the reading of the reply.
    return answerFromResponse(makeSession()->sendBlocking(*request));
}

bool ZVNIBANConverter::
    foundForAccountClearingGetIbanGetClearingGetBICGetBankNameGetBankStreetGetBankStreetNumberGetBankZipGetBankCityGetBankCountryISOGetStatusMessage(
        const QString& account, const QString& clearing, QString* iban, QString* clearingOut, QString* bic,
        QString* bankName, QString* bankStreet, QString* bankStreetNumber, QString* bankZip,
        QString* bankCity, QString* bankCountryISO, QString* statusMessage, const Service& service)
{
    const Answer answer = lookUpBlocking(account, clearing, service);
    // Set before the outcome is tested: Refused and Failed both return false, and this text is all
    // the caller learns about the reason.
    if (statusMessage)
        *statusMessage = answer.statusMessage;
    if (!answer.found())
        return false;
    const std::pair<QString*, const QString*> values[] = {{iban, &answer.iban},
                                                          {clearingOut, &answer.clearing},
                                                          {bic, &answer.bic},
                                                          {bankName, &answer.bankName},
                                                          {bankStreet, &answer.bankStreet},
                                                          {bankStreetNumber, &answer.bankStreetNumber},
                                                          {bankZip, &answer.bankZip},
                                                          {bankCity, &answer.bankCity},
                                                          {bankCountryISO, &answer.bankCountryISO}};
    for (const auto& [out, value] : values) {
        // A value the service did not send is null and still overwrites what the caller's variable
        // held.
        if (out)
            *out = *value;
    }
    return true;
}

QString ZVNIBANConverter::sixIBANForAccountClearing(const QString& account, const QString& clearing,
                                                    const Service& service)
{
    // Null input and Swiss IBANs are answered before lookUpBlocking() tests the thread, so these
    // two cases return normally on the main thread as well.
    if (account.isNull() || clearing.isNull())
        return QString();
    if (isSwissIBAN(account))
        return account;
    const Answer answer = lookUpBlocking(account, clearing, service);
    return answer.found() ? normalizedIBAN(answer.iban) : QString();
}
