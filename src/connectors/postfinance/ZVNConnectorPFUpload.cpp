// The payment upload of a PostFinance connection: the pain.001 file chosen on the sheet sent as a
// multipart form with the session's identifier, and the bank's verdict on the upload pane and in the bank
// log. Only "FILE_ACCEPTED" finalises the orders. The copy of the file kept while it travels lies in the
// connection's private folder and goes once the answer is in; the form names the file by its plain name,
// never by a path. Where the exchange failed after the file may have reached the bank (a time-out, a lost
// connection), the message tells the user to look in e-banking before sending the file again.
#include "connectors/postfinance/ZVNConnectorPF.h"

#include "connection/ZVNConnectorSheet.h"
#include "connection/ZVNHttpStatusTexts.h"
#include "connectors/postfinance/PFResponseParser.h"
#include "foundation/DataTreePaths.h"
#include "foundation/DateHelpers.h"
#include "foundation/Localization.h"
#include "foundation/PathUtilities.h"
#include "paymentfiles/ZVNOrdersListSource.h"
#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"
#include "platform/HttpSession.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

QString pfupload_misc(const char* key)
{
    return localizedMiscString(QString::fromLatin1(key));
}

} // namespace

QString ZVNConnectorPF::userFriendlyFileName()
{
    return QStringLiteral("Zolvan ") + todayDottedString();
}

QString ZVNConnectorPF::pathForSavingPain001FileForFormDataNamed(const QByteArray& data, const QString& name)
{
    // The copy stays in the connection's own folder (private to the user, gone with the connection), never
    // in a folder other users or programs read.
    const QString folder = privateTemporaryDirectoryPath();
    if (folder.isEmpty())
        return QString();
    const QString uploads = folder + QStringLiteral("/PaymentsUploads");
    const QString plain = plainLastPathComponent(name);
    if (plain.isNull() || !FileSystem::makePrivateFolder(uploads))
        return QString();
    const QString path = uploads + QLatin1Char('/') + uniqueFileNameInFolder(plain, uploads);
    AtomicFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        return QString();
    return path;
}

QByteArray ZVNConnectorPF::pain001UploadFileRequestData()
{
    ZVNOrdersListSource* orders = ordersDatasourceController();
    if (!orders)
        return QByteArray();
    // The file goes as the writer made it: its UTF-8 bytes, nothing converted.
    const QByteArray file = orders->selectedPain001FileData();
    if (file.isEmpty())
        return QByteArray();
    const QString selected = selectedPain001FileName();
    if (!savedPain001Path_.isEmpty())
        QFile::remove(savedPain001Path_);
    savedPain001Path_ = pathForSavingPain001FileForFormDataNamed(file, selected);
    // The bank sees the file's name, never a path of this computer (it would carry the user's name).
    QString fileName = savedPain001Path_.isEmpty() ? plainLastPathComponent(selected)
                                                   : QFileInfo(savedPain001Path_).fileName();
    if (fileName.isNull())
        fileName = QStringLiteral("pain001.xml");
    const QString session = uploadSessionID();
    addSessionSecret(session);
    const auto field = [](const char* name, const QString& value) {
        return ZVNMultipartPart{QString::fromLatin1(name), QString(), {}, value.toUtf8()};
    };
    return multipartBody({{QStringLiteral("p_kd_file_name"), fileName, {}, file},
                          field("p_file_ref", userFriendlyFileName()),
                          field("p_sess_id", session),
                          field("p_file_format", QStringLiteral("5")),
                          field("p_ursprung", softwareID()),
                          field("p_ursprung_vers", softwareVersion()),
                          field("p_sess_exit", QStringLiteral("0"))});
}

void ZVNConnectorPF::paymentsUploadFileRequest()
{
    HttpRequest request = requestWithURL(QUrl(dtaUploadURLString(), QUrl::StrictMode));
    request.method = "POST";
    request.setHeader("Content-Type", multipartContentType());
    request.body = pain001UploadFileRequestData();
    logBankMessageOfType(fileNameAndOrderName(), 30);
    if (request.body.isEmpty()) {
        // Nothing to send (no order chosen, or its file could not be made): said, nothing sent.
        QString reason;
        if (ZVNOrdersListSource* orders = ordersDatasourceController())
            orders->selectedPain001FileData(&reason);
        const QString text = reason.isEmpty() ? pfupload_misc("unSuccessfullFileUploadMessage")
                                              : pfupload_misc("unSuccessfullFileUploadMessage") +
                                                    QStringLiteral("\n\n") + reason;
        setPaymentsUploadSucceeded(false);
        logBankMessageOfType(text, 6);
        if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
            sheet->displayPaymentsUploadResultMessageSuccess(text, false);
        return;
    }
    sendRequest(request, QStringLiteral("pain001UploadFile-URLRequest"),
                answerHandler(&ZVNConnectorPF::dealPaymentsUploadFileResponse));
}

void ZVNConnectorPF::dealPaymentsUploadFileResponse(const HttpResponse& response)
{
    // The copy has done its work whatever the answer says.
    if (!savedPain001Path_.isEmpty()) {
        QFile::remove(savedPain001Path_);
        savedPain001Path_.clear();
    }
    setPaymentsUploadSucceeded(false);
    const auto failed = [this](const QString& type, const QVariant& message) {
        QVariantMap info{{QStringLiteral("type"), type}};
        if (message.isValid())
            info.insert(QStringLiteral("message"), message);
        displayMessageForInfo(info);
        if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
            sheet->goPaneLoginAndPassword();
    };
    const bool transportFailed = !response.ok() && response.error != HttpErrorKind::HttpStatus;
    if (transportFailed || (response.body.isEmpty() && !response.ok())) {
        // No answer to read: the bank may hold the file all the same, unless nothing reached it.
        QString text = exchangeFailureText(response);
        if (response.mayHaveReachedServer())
            text += QStringLiteral("\n\n") + pfupload_misc("clxPain001UploadCheckEBankingFirst");
        // The text must reach the user: the identifier's own table row shows it as it stands.
        displayErrorMessageForIdentifierInfo(QStringLiteral("ZVNPain001UploadError"), text);
        if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
            sheet->goPaneLoginAndPassword();
        return;
    }
    PFResponseParser parser(response.body, PFResponseParser::dtaUploadFileResponse());
    if (!parser.parse()) {
        failed(QStringLiteral("ZVNDtaUploadError"), QVariant());
        return;
    }
    if (parser.errorCode() != 0) {
        const QString message = parser.errorMessage();
        failed(QStringLiteral("ZVNDtaUploadError"),
               message.isNull() ? QStringLiteral("Error message is missing") : message);
        return;
    }
    const bool accepted = parser.dtaFileUploadedOK();
    const QString text = pfupload_misc(accepted ? "successfullFileUploadMessage" : "unSuccessfullFileUploadMessage");
    setPaymentsUploadSucceeded(accepted);
    logBankMessageOfType(text, accepted ? 5 : 6);
    if (ZVNConnectorSheet* sheet = connectorDelegatesManager())
        sheet->displayPaymentsUploadResultMessageSuccess(text, accepted);
    // Only a file the bank took finalises its orders; the others stay current to be sent again.
    if (accepted)
        finalizeUploadedOrders();
}
