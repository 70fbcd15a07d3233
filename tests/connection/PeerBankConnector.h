// A connector of a test bank, scripted against the local peer: login with password (form), a second
// factor (TAN, with the session identifier the bank gave), statement downloads and a pain.001 upload
// (multipart). Its host names are real-looking names the peer's relay admits.
#pragma once

#include "ConnectorSheetRecorder.h"
#include "connection/ZVNConnector.h"
#include "platform/HttpSession.h"

class PeerBankConnector : public ZVNConnector
{
public:
    double timeout = 10.0;
    bool forceLog = false;
    bool strip = true;
    QString sessionId;
    HttpResponse lastResponse;
    int finished = 0;
    int logoffAnswers = 0;
    int logoffSteps = 1; // requests of one logoff, each sent from the answer of the one before

    QString bank() const override { return QStringLiteral("TST"); }
    QString bankLong() const override { return QStringLiteral("Test Bank"); }
    QString baseURLString() const override { return QStringLiteral("https://ebanking.testbank.ch"); }
    QStringList redirectAllowList() const override { return {QStringLiteral("files.testbank.ch")}; }
    double timeoutInterval() const override { return timeout; }
    bool mayLog() const override { return forceLog; }
    bool stripSensitiveDataInFileLog() const override { return strip; }

    static QUrl at(const QString& path, const QString& host = QStringLiteral("ebanking.testbank.ch"))
    {
        return QUrl(QStringLiteral("https://%1%2").arg(host, path));
    }

    void authRequest() override
    {
        ZVNConnector::authRequest();
        HttpRequest request = requestWithURL(at(QStringLiteral("/login")));
        request.method = "POST";
        request.setHeader("Content-Type", "application/x-www-form-urlencoded");
        request.setHeader("Authorization",
                          "Basic " + (loginID() + QLatin1Char(':') + password()).toUtf8().toBase64());
        request.body =
            formBody({{QStringLiteral("user"), loginID()}, {QStringLiteral("password"), password()}});
        HttpRequest stripped = request;
        stripped.body = formBody({{QStringLiteral("user"), loginID()},
                                  {QStringLiteral("password"), QStringLiteral("***password***")}});
        addSensitiveUrlRequestToFileLogNotStrippedStrippedWithTitle(request, stripped,
                                                                    QStringLiteral("login"));
        sendRequest(request, QStringLiteral("login"),
                    [this](const HttpResponse& response) { dealLogin(response); });
    }

    void login() override
    {
        HttpRequest request = requestWithURL(at(QStringLiteral("/tan")));
        request.method = "POST";
        request.setHeader("Content-Type", "application/x-www-form-urlencoded");
        request.body = formBody({{QStringLiteral("TAN"), secure()}, {QStringLiteral("SESS_ID"), sessionId}});
        addToFileLogWithTitle(QString::fromUtf8(request.body), QStringLiteral("tan body"));
        sendRequest(request, QStringLiteral("tan"), [this](const HttpResponse& response) {
            if (!handled(response, QStringLiteral("ZVNLogin2ErrorWithMessage")))
                connectorDelegatesManager()->goPaneBalancesDownloadResult();
        });
    }

    void download(const QString& path)
    {
        sendRequest(
            requestWithURL(at(path)), QStringLiteral("statement"), [this](const HttpResponse& response) {
                lastResponse = response;
                if (!handled(response, QStringLiteral("ZVNFileDownloadError")))
                    storeDownloadedStatement(response);
                connectorDelegatesManager()->displayAccountsBalances(mt940Successes(), mt940Failures());
            });
    }

    void paymentsUploadFileRequest() override
    {
        HttpRequest request = requestWithURL(at(QStringLiteral("/upload")));
        request.method = "POST";
        request.setHeader("Content-Type", multipartContentType());
        request.body = multipartBody({{QStringLiteral("session"), QString(), {}, sessionId.toUtf8()},
                                      {QStringLiteral("file"), QStringLiteral("pain001 \"März\".xml"),
                                       "application/xml", "<Document>ü</Document>"}});
        sendRequest(request, QStringLiteral("upload"), [this](const HttpResponse& response) {
            if (handled(response, QStringLiteral("ZVNDtaUploadError")))
                return;
            setPaymentsUploadSucceeded(true);
            displayMessageForInfo({{QStringLiteral("type"), QStringLiteral("ZVNDtaUploadSuccess")},
                                   {QStringLiteral("message"), QString::fromUtf8(response.body)}});
        });
    }

    // Ends the session at the bank; the answer is not looked at. Also sent on each return to the login
    // pane, as the banks whose half-open logins stay open do.
    void logoff() override
    {
        ZVNConnector::logoff();
        sendLogoffStep(1);
    }
    void sendLogoffStep(int step)
    {
        HttpRequest request = requestWithURL(at(QStringLiteral("/logoff?step=%1").arg(step)));
        request.method = "POST";
        request.setHeader("Content-Type", "application/x-www-form-urlencoded");
        request.body = formBody({{QStringLiteral("SESS_ID"), sessionId}});
        sendRequest(request, QStringLiteral("logoff"), [this, step](const HttpResponse&) {
            if (step < logoffSteps)
                sendLogoffStep(step + 1);
            else
                ++logoffAnswers;
        });
    }
    void logoffIfNeededAfterGoingPaneLoginAndPassword() override { logoff(); }

private:
    void dealLogin(const HttpResponse& response)
    {
        lastResponse = response;
        if (handled(response, QStringLiteral("ZVNLogin1Error")))
            return;
        sessionId = QString::fromLatin1(response.header("X-Session-Id"));
        addSessionSecret(sessionId);
        connectorDelegatesManager()->goPaneSecureSMS();
    }

    // Ends the step with a message when the answer is not what it expects; true then.
    bool handled(const HttpResponse& response, const QString& identifier)
    {
        ++finished;
        QString text;
        if (response.error == HttpErrorKind::Timeout) {
            displayMessageForInfo({{QStringLiteral("type"), QStringLiteral("ZVNTimoutFired")}});
            return true;
        }
        if (!httpStatusCodeIsOkInURLResponse(&response, &text)) {
            displayMessageForInfo(
                {{QStringLiteral("type"), identifier},
                 {QStringLiteral("message"), text + QLatin1Char(' ') + QString::fromUtf8(response.body)}});
            return true;
        }
        if (!response.ok()) {
            displayMessageForInfo(
                {{QStringLiteral("type"), identifier}, {QStringLiteral("message"), response.errorString}});
            return true;
        }
        return false;
    }
};
