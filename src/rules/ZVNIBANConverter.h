// Asks the outside bank-information service for the IBAN of a Swiss account given by account number and
// clearing number, with the bank's BIC, institution identifier, short name and address. Used when an older
// payment or account that has only an account and a clearing number must become an IBAN.
//
// The service answers a GET on "<base>/pay/v1/bank-info/iban/<account>/<clearing>" with a JSON object
// ("StatusCode" 100 to 102 for success, "StatusMessage", "Iban", "BankBranch"). The base address is
// configuration (ServiceHosts). Account and clearing are sent as path segments with every reserved
// character percent-encoded, so nothing typed into them can change the address that is asked.
//
// An answer counts only when its IBAN is a Swiss IBAN. Each exchange is bounded by a time-out. A failure
// to get a usable answer (network, TLS, time-out, server error, malformed answer) is kept apart from the
// service's own refusal, so that callers never remember a passing failure as "this account has no IBAN".
//
// Threads. lookUp() and sixIBANForAccountClearing() with a completion run on the main thread and never
// block it: the completion comes later from the event loop. The blocking operations (the ones returning
// their result) are for worker threads only; on the main thread they refuse at once (and assert in a
// debug build) rather than freeze the interface.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>

class HttpSession;
struct HttpResponse;

// Where and how the converter asks. A null session means a session made for the exchange with the
// converter's time-outs; an invalid base address means the configured one (ServiceHosts).
struct ZVNIBANConverterService
{
    HttpSession* session = nullptr;
    QUrl baseAddress;
};

class ZVNIBANConverter
{
public:
    enum class Outcome {
        Found,   // the service converted the account
        Refused, // the service answered that it cannot convert it (its status code and message)
        Failed,  // no usable answer (nothing to ask with, network, time-out, bad answer): may work later
    };

    struct Answer
    {
        Outcome outcome = Outcome::Failed;
        // Filled only when found, each in the form the service sent it.
        QString iban;
        QString clearing;
        QString bic;
        QString bankName;
        QString bankStreet;
        QString bankStreetNumber;
        QString bankZip;
        QString bankCity;
        QString bankCountryISO;
        // The service's message when it answered, else the localized "could not convert" text.
        QString statusMessage;

        bool found() const { return outcome == Outcome::Found; }
    };

    using Service = ZVNIBANConverterService;

    // Time-outs of the sessions made here: no byte moving for the idle time, or the whole exchange
    // longer than the overall time.
    static constexpr int idleTimeoutMs = 15000;
    static constexpr int overallTimeoutMs = 30000;

    // The address asked for an account and a clearing number; invalid when the base is unusable.
    static QUrl requestUrl(const QUrl& baseAddress, const QString& account, const QString& clearing);
    // The account and clearing number actually sent: a Swiss IBAN given as account brings its own
    // institution identifier as clearing. False when there is nothing to ask with (an empty or null one).
    static bool requestParts(const QString& account, const QString& clearing, QString* sentClearing);
    // The answer read from the service's reply.
    static Answer answerFromResponse(const HttpResponse& response);
    // The IBAN of a found answer upper-cased and without spaces.
    static QString normalizedIBAN(const QString& iban);

    // Asynchronous, main thread: the completion receives the answer later, on the main thread.
    using Completion = std::function<void(const Answer&)>;
    static void lookUp(const QString& account, const QString& clearing, Completion completion,
                       const Service& service = Service());
    // The IBAN (upper case, no spaces) or a null text; an account that is already a Swiss IBAN comes back
    // unchanged without asking.
    static void sixIBANForAccountClearing(const QString& account, const QString& clearing,
                                          std::function<void(const QString&)> completion,
                                          const Service& service = Service());

    // Blocking, worker threads only.
    static Answer lookUpBlocking(const QString& account, const QString& clearing,
                                 const Service& service = Service());
    // True when the service found the account; the out-parameters (each may be null) then receive the
    // values, the status message also on failure (the others stay untouched then).
    static bool
    foundForAccountClearingGetIbanGetClearingGetBICGetBankNameGetBankStreetGetBankStreetNumberGetBankZipGetBankCityGetBankCountryISOGetStatusMessage(
        const QString& account, const QString& clearing, QString* iban, QString* clearingOut, QString* bic,
        QString* bankName, QString* bankStreet, QString* bankStreetNumber, QString* bankZip,
        QString* bankCity, QString* bankCountryISO, QString* statusMessage,
        const Service& service = Service());
    static QString sixIBANForAccountClearing(const QString& account, const QString& clearing,
                                             const Service& service = Service());
};
