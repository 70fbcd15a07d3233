// The beneficiaries manager's client of the outside bank-information service: asked with a Swiss account
// (or IBAN) and a clearing number, it answers the account's IBAN and the bank's BIC, clearing, name and
// address, which the manager's conversions put into a beneficiary.
//
// Nothing doubtful reaches a beneficiary: the account must be made of IBAN or account characters and the
// clearing of digits before anything is sent; both travel as fully percent-encoded path segments, so a
// "/", "?", "#" or ".." typed into them stays data; an answer counts only when it is JSON, its status code
// is 100 to 102, and its IBAN and BIC (when given) are valid. Every failure comes back with the reason the
// user is shown, never as silence.
//
// The service's address is configuration (ServiceHosts); the session may be given (tests trust their own
// authority in it). Main thread: the completion runs later from the event loop.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>

class HttpSession;
struct HttpResponse;

// The bank-information dictionary of a look-up. A field the answer lacks stays null.
struct ZVNBankInfo
{
    QString iban;
    QString bic;
    QString clearing;
    QString bankName;
    QString bankStreet;
    QString bankStreetNumber;
    QString bankZip;
    QString bankCity;
    QString bankCountryIso;
    QString statusMsg;
};

class ZVNBankInfoClient
{
public:
    struct Result
    {
        bool ok = false;
        ZVNBankInfo info; // filled when ok
        QString reason;   // why not, in the user's words, when not ok
    };
    using Completion = std::function<void(const Result&)>;

    // Longest account and clearing accepted (an IBAN has at most 34 characters, a clearing 5 digits).
    static constexpr int maximumAccountLength = 34;
    static constexpr int maximumClearingLength = 5;

    // The account and clearing sent for a beneficiary's account and clearing: a Swiss IBAN brings its
    // own institution identifier as clearing. False, with the reason, when either is empty or holds
    // characters no account or clearing has.
    static bool requestPartsForAccount(const QString& account, const QString& clearing, QString* sentAccount,
                                       QString* sentClearing, QString* reason = nullptr);
    // "<base>/pay/v1/bank-info/iban/<account>/<clearing>", each segment percent-encoded; invalid when the
    // base is unusable.
    static QUrl requestUrl(const QUrl& baseAddress, const QString& account, const QString& clearing);
    // The answer read and checked.
    static Result resultFromResponse(const HttpResponse& response);

    // A null session makes one for the exchange; an invalid base takes the configured address.
    explicit ZVNBankInfoClient(HttpSession* session = nullptr, const QUrl& baseAddress = QUrl());
    // Starts the look-up; the completion runs later on the main thread (also for a refusal before
    // sending).
    void lookUp(const QString& account, const QString& clearing, Completion completion) const;

private:
    HttpSession* session_ = nullptr;
    QUrl baseAddress_;
};
