// The PostFinance connector's constants, addresses and request conventions, shared by the login, the file
// transfer and the upload.
#include "connectors/postfinance/ZVNConnectorPF.h"

#include "connection/ZVNHttpStatusTexts.h"
#include "foundation/ApplicationIdentity.h"
#include "foundation/Localization.h"
#include "platform/HttpSession.h"
#include "platform/TextEncoding.h"

#include <QUrl>

// Builds the addresses and form posts that the PostFinance exchanges use. Configuration supplies
// the host, baseURLString() turns it into an https base, and the address methods append their own
// path to that base on every call. postFormPF() encodes the fields through formDataPF(), hands a
// copy with substitute fields to the log when it is given some, and passes the request to
// sendRequest(). answerHandler() wraps a member function as the callback for the answer, and
// exchangeFailureText() turns a failed answer into text to show.
ZVNConnectorPF::ZVNConnectorPF(QObject* parent) : ZVNConnector(parent) {}

// Runs before the base class's destructor, so the timers stop while the object is still a whole
// ZVNConnectorPF.
ZVNConnectorPF::~ZVNConnectorPF()
{
    killAllTimers();
}

// Also the key under which baseURLString() looks up the configured address, so changing this text
// changes which setting is read.
QString ZVNConnectorPF::bank() const
{
    return QStringLiteral("PF");
}

QString ZVNConnectorPF::bankLong() const
{
    return QStringLiteral("Postfinance");
}

QString ZVNConnectorPF::loginLabel() const
{
    return localizedMiscString(QStringLiteral("loginLabel-PF"));
}

QString ZVNConnectorPF::passwordLabel() const
{
    return localizedMiscString(QStringLiteral("passwordLabel-PF"));
}

QString ZVNConnectorPF::language() const
{
    return languageForInterfaceLanguageName(interfaceLanguageName());
}

// The comparison is exact and case-sensitive; a name that matches none of the three, an empty one
// included, gives "1".
QString ZVNConnectorPF::languageForInterfaceLanguageName(const QString& name)
{
    if (name == QLatin1String("french"))
        return QStringLiteral("2");
    if (name == QLatin1String("italian"))
        return QStringLiteral("3");
    if (name == QLatin1String("english"))
        return QStringLiteral("4");
    return QStringLiteral("1");
}

// The real hosts are configuration; without it the placeholders never resolve, so nothing leaves the
// machine until an address is set.
QString ZVNConnectorPF::defaultHost()
{
    return QStringLiteral("pf.ebanking.invalid");
}

QString ZVNConnectorPF::defaultEFinanceHost()
{
    return QStringLiteral("pf.efinance.invalid");
}

// Only the host is kept; a port or path in the configured address is dropped.
QString ZVNConnectorPF::eFinanceHost()
{
    return QUrl(configuredBaseURLString(eFinanceHostKeyCode(), QStringLiteral("https://") + defaultEFinanceHost()))
        .host();
}

QString ZVNConnectorPF::baseURLString() const
{
    const QUrl configured(configuredBaseURLString(bank(), QStringLiteral("https://") + defaultHost()));
    QString host = configured.host();
    if (host.isEmpty())
        return QString();
    // QUrl::port() is -1 when the address names no port, so nothing is appended then.
    if (configured.port() > 0)
        host += QLatin1Char(':') + QString::number(configured.port());
    return QStringLiteral("https://") + host + QStringLiteral("/ap/ba/ef/fsw/");
}

QString ZVNConnectorPF::domain() const
{
    return QUrl(baseURLString()).host();
}

QStringList ZVNConnectorPF::redirectAllowList() const
{
    return {eFinanceHost()};
}

QString ZVNConnectorPF::loginAURLString() const
{
    return baseURLString() + QStringLiteral("onl_kdl_sess.sw_login_a");
}

QString ZVNConnectorPF::loginBURLString() const
{
    return baseURLString() + QStringLiteral("onl_kdl_sess.sw_login_b");
}

QString ZVNConnectorPF::logoffURLString() const
{
    return baseURLString() + QStringLiteral("onl_kdl_sess.sw_sess_exit");
}

QString ZVNConnectorPF::downloadFileListURLString() const
{
    return baseURLString() + QStringLiteral("onl_kdl_file.sw_file_list_get");
}

QString ZVNConnectorPF::downloadFileURLString() const
{
    return baseURLString() + QStringLiteral("appl/download/file");
}

QString ZVNConnectorPF::fileReceiptURLString() const
{
    return baseURLString() + QStringLiteral("onl_kdl_file.sw_file_ok");
}

QString ZVNConnectorPF::dtaUploadURLString() const
{
    return baseURLString() + (isIso() ? QStringLiteral("appl/upload/xmlfile") : QStringLiteral("appl/upload/file"));
}

// A null result means that some name or value has no Windows-1252 form; postFormPF() relies on
// this to send nothing.
QByteArray ZVNConnectorPF::formDataPF(const FormFields& fields, const QString& utf8FieldName)
{
    // Names and values are percent-encoded over their bytes, so "&" or "=" in a value never splits the
    // form. The bank reads Windows-1252, except the password, which it has always received as UTF-8: a
    // password with an accent that works today must keep working.
    QList<QPair<QByteArray, QByteArray>> encoded;
    encoded.reserve(fields.size());
    for (const auto& [name, value] : fields) {
        const std::optional<QByteArray> n = TextEncoding::encode(name, TextEncoding::Encoding::Windows1252);
        if (!n)
            return QByteArray();
        // Only the value is exempt, the name stays Windows-1252. An "é" goes out as the bytes C3
        // A9 in this field and as E9 in the others.
        if (!utf8FieldName.isEmpty() && name == utf8FieldName) {
            encoded.append({*n, value.toUtf8()});
            continue;
        }
        const std::optional<QByteArray> v = TextEncoding::encode(value, TextEncoding::Encoding::Windows1252);
        if (!v)
            return QByteArray();
        encoded.append({*n, *v});
    }
    return HttpRequest::formBody(encoded);
}

// An empty result means the exchange succeeded. A status error is tested first, so its localized
// text wins over errorString; other failures use errorString and fall back to the status text when
// it is empty.
QString ZVNConnectorPF::exchangeFailureText(const HttpResponse& response)
{
    if (response.error == HttpErrorKind::HttpStatus)
        return ZVNHttpStatusTexts::localizedStringForStatusCode(response.status);
    if (!response.ok())
        return response.errorString.isEmpty() ? ZVNHttpStatusTexts::localizedStringForStatusCode(response.status)
                                              : response.errorString;
    return QString();
}

// False means nothing was sent and `done` will not be called, so the caller must end its step
// itself. True says only that the request was handed over; the outcome arrives through `done`.
bool ZVNConnectorPF::postFormPF(const QString& urlString, const FormFields& fields, const QString& title,
                                std::function<void(const HttpResponse&)> done, const QString& utf8FieldName,
                                const FormFields* loggedFields)
{
    const QByteArray body = formDataPF(fields, utf8FieldName);
    if (body.isNull()) {
        // A character the bank's code page lacks would reach it altered: nothing is sent.
        QVariantMap info;
        info.insert(QStringLiteral("type"), QStringLiteral("ZVNMisFormedPasswordErrorPF"));
        displayMessageForInfo(info);
        return false;
    }
    HttpRequest request = requestWithURL(QUrl(urlString));
    request.method = "POST";
    request.setHeader("Content-Type", "application/x-www-form-urlencoded");
    request.body = body;
    if (loggedFields) {
        // Copied once the request is complete, so the logged form differs from the sent one in its
        // body alone.
        HttpRequest logged = request;
        logged.body = formDataPF(*loggedFields, utf8FieldName);
        addSensitiveUrlRequestToFileLogNotStrippedStrippedWithTitle(request, logged, title);
    }
    sendRequest(request, title, std::move(done));
    return true;
}

std::function<void(const HttpResponse&)>
ZVNConnectorPF::answerHandler(void (ZVNConnectorPF::*handler)(const HttpResponse&))
{
    // The callable holds a plain pointer to this connector and does not keep it alive, so it must
    // not run after the connector is destroyed.
    return [this, handler](const HttpResponse& response) { (this->*handler)(response); };
}
