#include "connection/ZVNConnectorMessages.h"

#include "foundation/Localization.h"

#include <initializer_list>

namespace {

// How a row builds its text from its keys.
enum class MessageText {
    Plain,        // the text key
    Template,     // the text key with one "%@" filled with the message
    GivenMessage, // the given message, unchanged
    SwappedKeys,  // title from the "b" key, text from the "a" key
};

struct MessageRow
{
    std::initializer_list<const char*> identifiers;
    const char* number; // keys are number + "a" and number + "b"
    MessageText text;
    qint64 logType;
    bool logged;
};

const MessageRow messagesMainRows[] = {
    {{"ZVNEmptyFieldError"}, "18", MessageText::Plain, 0, false},
    {{"ZVNSecureNeeded"}, "91", MessageText::Plain, 0, false},
    {{"ZVNGenericBankConnectionError"}, "74", MessageText::Plain, 2, true},
    {{"ZVNTimoutFired"}, "300", MessageText::Plain, 2, true},
    {{"ZVNTimoutFiredForDTA"}, "301", MessageText::Plain, 2, true},
    {{"ZVNMisFormedPasswordError", "ZVNMisFormedPasswordErrorUBS", "ZVNMisFormedPasswordErrorPF",
      "ZVNMisFormedPasswordErrorCS", "ZVNMisFormedPasswordErrorFINNOVA"},
     "320",
     MessageText::Plain,
     0,
     false},
    {{"ZVNMisFormedLoginError"}, "330", MessageText::Plain, 0, false},
    {{"ZVNMisFormedLoginErrorCS"}, "331", MessageText::Plain, 0, false},
    {{"ZVNWrongSecureError"}, "83", MessageText::Plain, 0, false},
    {{"ZVNNoInternetError"}, "38", MessageText::Plain, 2, true},
    {{"ZVNLogin1Error"}, "55", MessageText::Template, 2, true},
    {{"GenericError"}, "353", MessageText::Template, 2, true},
    {{"ZVNFileDownloadError"}, "58", MessageText::Template, 4, true},
    {{"ZVNLogin2Error"}, "56", MessageText::Plain, 2, true},
    {{"ZVNFetchingTokensError"}, "77", MessageText::Plain, 2, true},
    {{"ZVNFetchingTokensError2"}, "78", MessageText::Template, 2, true},
    {{"ZVNLogin2ErrorWithMessage"}, "57", MessageText::Template, 2, true},
    {{"ZVNDissimilarPasswordsError"}, "59", MessageText::Plain, 0, false},
    {{"ZVNNewPasswordError"}, "60", MessageText::Plain, 2, true},
    {{"ZVNNoFilesToDownload"}, "61", MessageText::Plain, 4, true},
    {{"ZVNDtaUploadError"}, "89", MessageText::GivenMessage, 6, true},
    {{"ZVN302HTTPStatus"}, "88", MessageText::Plain, 2, true},
    {{"ZVNDtaUploadErrorUBS"}, "309", MessageText::SwappedKeys, 6, true},
    {{"ZVNAccessKeyConnectionFailureUBS"}, "310", MessageText::Plain, 2, true},
    {{"ZVNAccessKeyDisconnected"}, "311", MessageText::Plain, 2, true},
    {{"ZVNDtaUploadSuccess", "ZVNDtaUploadedFailureWithDetails", "ZVNDtaUploadPartialSuccessWithDetails"},
     "89",
     MessageText::GivenMessage,
     6,
     true},
    {{"ZVNNoEBillAccountDefinedInPostFinance"}, "308", MessageText::SwappedKeys, 10, true},
};

// The older table. A null number means the title is the fixed text of `fixedTitle`.
struct InfoRow
{
    const char* identifier;
    const char* number;
    const char* fixedTitle;
    MessageText text;
    qint64 logType;
    bool logged;
};

const InfoRow messagesInfoRows[] = {
    {"ZVNEmptyFieldError", "18", nullptr, MessageText::Plain, 0, false},
    {"ZVNMisFormedPasswordError", "320", nullptr, MessageText::Plain, 0, false},
    {"ZVNMisFormedPasswordErrorPF", "320", nullptr, MessageText::Plain, 0, false},
    {"ZVNMisFormedPasswordErrorCS", "320", nullptr, MessageText::Plain, 0, false},
    {"ZVNNoInternetError", "38", nullptr, MessageText::Plain, 2, true},
    {"ZVNLogin1Error", "55", nullptr, MessageText::Template, 2, true},
    {"ZVNFileDownloadError", "58", nullptr, MessageText::Template, 4, true},
    {"ZVNLogin2Error", "56", nullptr, MessageText::Plain, 2, true},
    {"ZVNFetchingTokensError", "77", nullptr, MessageText::Plain, 2, true},
    {"ZVNFetchingTokensError2", "78", nullptr, MessageText::Template, 2, true},
    {"ZVNLogin2ErrorWithMessage", "57", nullptr, MessageText::Template, 2, true},
    {"ZVNDissimilarPasswordsError", "59", nullptr, MessageText::Plain, 0, false},
    {"ZVNNewPasswordError", "60", nullptr, MessageText::Plain, 2, true},
    {"ZVNNoFilesToDownload", "61", nullptr, MessageText::Plain, 4, true},
    {"ZVNDtaUploadError", nullptr, "DTA upload", MessageText::GivenMessage, 6, true},
    {"ZVNPain001UploadError", nullptr, "Pain.001 upload", MessageText::GivenMessage, 6, true},
    {"ZVN302HTTPStatus", "88", nullptr, MessageText::Plain, 2, true},
};

QString messagesFilled(const QString& templateText, const QString& value)
{
    QString result = templateText;
    const qsizetype at = result.indexOf(QStringLiteral("%@"));
    if (at >= 0)
        result.replace(at, 2, value);
    return result;
}

ZVNConnectorMessage messagesBuild(const QString& number, MessageText kind, const QString& message)
{
    const QString a = localizedAlertString(number + QLatin1Char('a'));
    const QString b = localizedAlertString(number + QLatin1Char('b'));
    ZVNConnectorMessage result;
    result.known = true;
    switch (kind) {
    case MessageText::Plain:
        result.title = a;
        result.text = b;
        break;
    case MessageText::Template:
        result.title = a;
        result.text = messagesFilled(b, message.isNull() ? QStringLiteral("") : message);
        break;
    case MessageText::GivenMessage:
        result.title = a;
        result.text = message;
        break;
    case MessageText::SwappedKeys:
        result.title = b;
        result.text = a;
        break;
    }
    return result;
}

} // namespace

namespace ZVNConnectorMessages {

ZVNConnectorMessage forIdentifierWithMessage(const QString& identifier, const QString& message)
{
    for (const MessageRow& row : messagesMainRows) {
        for (const char* name : row.identifiers) {
            if (identifier == QLatin1String(name)) {
                ZVNConnectorMessage result =
                    messagesBuild(QString::fromLatin1(row.number), row.text, message);
                result.logType = row.logType;
                result.shouldLog = row.logged;
                return result;
            }
        }
    }
    return {};
}

ZVNConnectorMessage forIdentifierWithInfo(const QString& identifier, const QString& info)
{
    const QString infoText = info.isNull() ? QStringLiteral("?") : info;
    for (const InfoRow& row : messagesInfoRows) {
        if (identifier != QLatin1String(row.identifier))
            continue;
        ZVNConnectorMessage result;
        if (row.number) {
            result = messagesBuild(QString::fromLatin1(row.number), row.text, infoText);
        } else {
            result.known = true;
            result.title = QString::fromLatin1(row.fixedTitle);
            result.text = infoText;
        }
        result.logType = row.logType;
        result.shouldLog = row.logged;
        return result;
    }
    return {};
}

ZVNConnectorMessage unknownIdentifierMessage(const QString& identifier, qint64 logType)
{
    ZVNConnectorMessage result;
    result.title = localizedAlertString(QStringLiteral("559a"));
    const QString named = identifier.isNull() ? localizedAlertString(QStringLiteral("559c")) : identifier;
    QString text = localizedAlertString(QStringLiteral("559b"));
    // The template takes a number, then a text.
    const qsizetype number = text.indexOf(QStringLiteral("%li"));
    if (number >= 0)
        text.replace(number, 3, QString::number(logType));
    text = messagesFilled(text, named);
    // A table written with numbered places takes the type and the identifier as %1 and %2, or both in %1.
    if (text.contains(QStringLiteral("%2")))
        text = text.arg(logType).arg(named);
    else if (text.contains(QStringLiteral("%1")))
        text = text.arg(QStringLiteral("%1 (%2)").arg(named).arg(logType));
    result.text = text;
    result.logType = logType;
    result.shouldLog = true;
    return result;
}

} // namespace ZVNConnectorMessages
