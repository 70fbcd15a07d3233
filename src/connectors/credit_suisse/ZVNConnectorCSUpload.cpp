// The payment upload of a Credit Suisse connection and its logout. The pain.001 file goes inside the
// DtaUploadFileRequest; the bank's verdict is shown as plain text. Every end of a connection goes through the
// logout GET, whose finalisation tells the sheet what to show. An accepted file while other files of the
// contract still wait keeps the session for the next one and shows its success at once; a failed exchange
// that may have reached the bank says so (the orders stay current until the user checked e-banking).
#include "connectors/credit_suisse/ZVNConnectorCS.h"

#include "connection/ZVNConnectionClock.h"
#include "connection/ZVNConnectorSheet.h"
#include "connection/ZVNHttpStatusTexts.h"
#include "connectors/credit_suisse/ZVNXMLParserCS.h"
#include "foundation/Localization.h"
#include "paymentfiles/ZVNOrdersListSource.h"
#include "platform/HttpSession.h"

#include <QUrl>

namespace {

QString csup_misc(const char* key)
{
    return localizedMiscString(QString::fromLatin1(key));
}

} // namespace

QString ZVNConnectorCS::csErrorText(const QString& code, const QString& description)
{
    if (code.isEmpty())
        return QStringLiteral("Zolvan error in ResponseParserCS");
    if (description.isEmpty())
        return QStringLiteral("CS error (%1)").arg(code);
    return QStringLiteral("CS error (%1 | %2)").arg(code, description);
}

// --- Upload ---------------------------------------------------------------------------------------------

void ZVNConnectorCS::paymentsUploadFileRequest()
{
    const QByteArray body = xmlDataPaymentsUploadFileRequest();
    if (body.isEmpty()) {
        // Nothing to send (no order chosen, or its file could not be made): said, nothing sent.
        QString reason;
        if (ZVNOrdersListSource* orders = ordersDatasourceController())
            orders->selectedPain001FileData(&reason);
        QString text = csup_misc("unSuccessfullFileUploadMessage");
        if (!reason.isEmpty())
            text += QStringLiteral("\n\n") + reason;
        setPaymentsUploadSucceeded(false);
        logBankMessageOfType(text, 6);
        logoffWithObjectAndType(text, QStringLiteral("dealDtaUploadFileResponse3Logoff"));
        return;
    }
    sendCSRequest(MT940URLString(), body, QStringLiteral("DtaUploadFileRequest"),
                  &ZVNConnectorCS::dealPain001UploadFileResponse);
}

void ZVNConnectorCS::dealPain001UploadFileResponse(const HttpResponse& response)
{
    setPaymentsUploadSucceeded(false);
    const QString noAnswer = exchangeFailureText(response);
    if (!noAnswer.isNull()) {
        QString text = QStringLiteral("Payments upload connection error:\n%1").arg(noAnswer);
        // The bank may hold the file all the same: the user looks before sending it again.
        if (!response.ok() && response.mayHaveReachedServer())
            text += QStringLiteral("\n\n") + csup_misc("clxPain001UploadCheckEBankingFirst");
        logBankMessageOfType(text, 6);
        logoffWithObjectAndType(text, QStringLiteral("dealDtaUploadFileResponse3Logoff"));
        return;
    }
    ZVNXMLParserCS parser(response.body);
    if (!parser.parse()) {
        const QString reason = parser.parseFailureReason();
        const QString text = reason.isEmpty() ? QStringLiteral("Zolvan error in ResponseParserCS")
                                              : QStringLiteral("NSXML error(%1)").arg(reason);
        logoffWithObjectAndType(text, QStringLiteral("dealDtaUploadFileResponse2Logoff"));
        logBankMessageOfType(reason.isEmpty() ? QString() : text, 6);
        return;
    }
    const QString code = parser.resultCode();
    if (code != QLatin1String("0")) {
        const QString text = csErrorText(code, parser.resultDescription());
        logoffWithObjectAndType(text, QStringLiteral("dealDtaUploadFileResponse3Logoff"));
        logBankMessageOfType(text, 6);
        return;
    }
    finalizeUploadedOrders();
    ZVNConnectorSheet* sheet = connectorDelegatesManager();
    const QVariantMap filesLeft =
        sheet ? sheet->filesDictionaryForTelebankingContract(currentLoginContract()) : QVariantMap();
    logBankMessageOfType(QString(), 5);
    setPaymentsUploadSucceeded(true);
    const QString text = csup_misc("DTAUploadEndedSuccessfullyMessage");
    if (filesLeft.isEmpty()) {
        logoffWithObjectAndType(text, QStringLiteral("dealDtaUploadFileResponse4Logoff"));
        return;
    }
    // Another file of the contract waits: the session stays for it, and the user sees this one went.
    if (sheet)
        sheet->displayPaymentsUploadResultMessageSuccess(text, true);
}

// --- Logout ---------------------------------------------------------------------------------------------

bool ZVNConnectorCS::isHandleErrorDownloadingFilesWithMessage(const QString& type)
{
    return type == QLatin1String("dealMT940GetFilesListErrors5Logoff") ||
           type == QLatin1String("dealMT940GetFilesListErrors6Logoff") ||
           type == QLatin1String("dealMT940GetFilesListErrors7Logoff");
}

bool ZVNConnectorCS::isHandleErrorUploadingFilesWithMessage(const QString& type)
{
    return type == QLatin1String("dealDtaUploadFileResponse2Logoff") ||
           type == QLatin1String("dealDtaUploadFileResponse3Logoff");
}

void ZVNConnectorCS::logoff()
{
    // The sheet's closing logoff, and the one after a failed login step: a session still open is closed
    // at the bank; once the logout ran there is nothing left to end.
    if (hasUrlSession() && !logoutUnderWay_)
        logoffWithObjectAndType(QVariant(), QString());
}

void ZVNConnectorCS::logoff(const Notification& notification)
{
    (void)notification;
    // Only a connection under way has a session to end; an idle connector has nothing to tell its sheet.
    if (!hasUrlSession() || logoutUnderWay_)
        return;
    logoffWithObjectAndType(QStringLiteral("ZVNShouldLogoffFromCSConnexionNotification"),
                            QStringLiteral("ZVNShouldLogoffFromCSConnexionNotificationLogoff"));
}

void ZVNConnectorCS::logoffCancellingLoginAndPassword()
{
    logoffWithObjectAndType(QVariant(), QStringLiteral("logoffCancellingLoginAndPassword"));
}

void ZVNConnectorCS::logoffCancellingPaneSecureID()
{
    logoffWithObjectAndType(QVariant(), QStringLiteral("logoffCancellingPaneSecureID"));
}

void ZVNConnectorCS::logoffWithObjectAndType(const QVariant& object, const QString& type)
{
    logBankMessageOfType(QString(), 7);
    ZVNConnector::logoff();
    const quint64 round = ++logoffRound_;
    if (!hasUrlSession() || !endUrlSession()) {
        // No session to close at the bank (never logged in, or closed already): the sheet still learns.
        finalizeLogoffWithObjectAndType(object, type);
        return;
    }
    logoutUnderWay_ = true;
    HttpRequest request = requestWithURL(QUrl(logoutURLString()));
    request.method = "GET";
    sendRequest(request, QStringLiteral("logout"), [this, round, object, type](const HttpResponse&) {
        if (round == logoffRound_)
            finalizeLogoffWithObjectAndType(object, type);
    });
    // A bank that never answers the logout loses its session at the bound; the sheet learns all the same.
    ZVNConnectionClock::singleShot((logoffBoundSeconds + 1) * 1000, this, [this, round, object, type] {
        if (round == logoffRound_)
            finalizeLogoffWithObjectAndType(object, type);
    });
}

void ZVNConnectorCS::finalizeLogoffWithObjectAndType(const QVariant& object, const QString& type)
{
    onMainThread([this, object, type] { finalizeLogoffNoThreadWithObjectAndType(object, type); });
}

void ZVNConnectorCS::finalizeLogoffNoThreadWithObjectAndType(const QVariant& object, const QString& type)
{
    ++logoffRound_; // once per logout: a late answer or the bound finds it done
    logoutUnderWay_ = false;
    ZVNConnectorSheet* sheet = connectorDelegatesManager();
    if (sheet) {
        if (isHandleErrorDownloadingFilesWithMessage(type)) {
            sheet->displayMessageForInfo({{QStringLiteral("type"), QStringLiteral("ZVNFileDownloadError")},
                                          {QStringLiteral("message"), object}});
            sheet->goPaneLoginAndPassword();
        } else if (isHandleErrorUploadingFilesWithMessage(type)) {
            displayErrorMessageForIdentifierInfo(QStringLiteral("ZVNFileDownloadError"), object);
            sheet->goPaneLoginAndPassword();
            sheet->refreshPaneLoginAndPassword();
        } else if (type == QLatin1String("downloadMT940FilesLogoff")) {
            sheet->displayAccountsBalances(mt940Successes(), mt940Failures());
            clearMT940DownloadsSuccessesAndFailures();
        } else if (type == QLatin1String("dealDtaUploadFileResponse4Logoff")) {
            sheet->displayPaymentsUploadResultMessageSuccess(object.toString(), true);
        } else if (type == QLatin1String("logoffCancellingLoginAndPassword")) {
            sheet->cancelPaneLoginAndPassword();
        } else if (type == QLatin1String("logoffCancellingPaneSecureID")) {
            sheet->cancelPaneSecure();
        }
    }
    ZVNConnector::finalizeLogoff();
    if (sheet)
        sheet->enablePaneBalanceResultOKButton();
}
