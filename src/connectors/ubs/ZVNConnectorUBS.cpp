// The UBS connector's settings, hosts and the conventions every OFX request follows.
#include "connectors/ubs/ZVNConnectorUBS.h"

#include "binder/ZVNData.h"
#include "binder/ZVNDocument.h"
#include "connection/ZVNDatesForRequests2.h"
#include "database/ZVNDocumentsManager.h"
#include "foundation/ApplicationIdentity.h"
#include "foundation/Localization.h"
#include "platform/DateFormat.h"
#include "platform/HttpSession.h"
#include "platform/XmlElement.h"

#include <QDateTime>
#include <QPointer>
#include <QTimer>
#include <atomic>

namespace {

// The connector's fixed settings. APPID and APPVER are the values the bank registered for this program;
// they are configuration ("ServiceHosts.json" cannot hold them: they are no addresses), kept here as data.
struct ubsconn_Settings
{
    const char* bank;
    const char* bankLong;
    double timeoutSeconds;
    const char* appID;
    const char* appVersion;
    const char* pathPlain;
    const char* pathIso;
    const char* loginLabelKey;
    const char* passwordLabelKey;
};

constexpr ubsconn_Settings ubsconn_settings{
    "UBS", "UBS", 120.0, "ZOLVAN", "460", "/ofx/2_1_1/", "/ofx/2_1_1_iso/", "loginLabel-UBS", "passwordLabel-UBS",
};

// The interface language word and the SONRQ LANGUAGE code the bank expects.
struct ubsconn_LanguageCode
{
    const char* interfaceLanguage;
    const char* code;
};

constexpr ubsconn_LanguageCode ubsconn_languages[] = {
    {"french", "FRE"},
    {"german", "GER"},
    {"italian", "ITA"},
    {"english", "ENG"},
};
constexpr const char* ubsconn_defaultLanguage = "GER";

// The names an OFX document may declare for the encodings the bank knows.
struct ubsconn_EncodingName
{
    TextEncoding::Encoding encoding;
    const char* name;
};

constexpr ubsconn_EncodingName ubsconn_encodingNames[] = {
    {TextEncoding::Encoding::UTF8, "UTF-8"},
    {TextEncoding::Encoding::ISOLatin1, "ISO-8859-1"},
    {TextEncoding::Encoding::ISOLatin2, "ISO-8859-2"},
    {TextEncoding::Encoding::Windows1252, "windows-1252"},
    {TextEncoding::Encoding::Windows1250, "windows-1250"},
};

// Identifiers are made on the main thread only; atomic all the same, so that two connectors in one process
// can never share a number.
std::atomic<qint64> ubsconn_uniqueIDCounter{0};

// The host (and port) of a configured address, as "host" or "host:port".
QString ubsconn_hostAndPort(const QUrl& url)
{
    if (url.host().isEmpty())
        return QString();
    return url.port() > 0 ? url.host() + QLatin1Char(':') + QString::number(url.port()) : url.host();
}

} // namespace

ZVNConnectorUBS::ZVNConnectorUBS(QObject* parent) : ZVNConnector(parent)
{
    // The contract number and the challenge answers travel in these fields: masked in every log.
    for (const char* name : {"response1", "response2", "response3", "response4", "USERID", "isiwebuserid"})
        addSensitiveFieldName(QLatin1String(name));
}

ZVNConnectorUBS::~ZVNConnectorUBS() = default;

QString ZVNConnectorUBS::bank() const
{
    return QLatin1String(ubsconn_settings.bank);
}

QString ZVNConnectorUBS::bankLong() const
{
    return QLatin1String(ubsconn_settings.bankLong);
}

double ZVNConnectorUBS::timeoutInterval() const
{
    return ubsconn_settings.timeoutSeconds;
}

// The real hosts are configuration; without it the placeholders never resolve, so nothing leaves the
// machine until an address is set.
QString ZVNConnectorUBS::defaultHost()
{
    return QStringLiteral("ubs.ofx.invalid");
}

QString ZVNConnectorUBS::defaultSecondHost()
{
    return QStringLiteral("ubs.ofx2.invalid");
}

QString ZVNConnectorUBS::secondHost()
{
    return QUrl(configuredBaseURLString(secondHostKeyCode(), QStringLiteral("https://") + defaultSecondHost()))
        .host();
}

QString ZVNConnectorUBS::domain() const
{
    return QUrl(baseURLString()).host();
}

QStringList ZVNConnectorUBS::cookiesDomains() const
{
    QStringList domains = ZVNConnector::cookiesDomains();
    const QString second = secondHost();
    if (!second.isEmpty() && !domains.contains(second))
        domains.append(second);
    return domains;
}

QStringList ZVNConnectorUBS::redirectAllowList() const
{
    const QString second = secondHost();
    return second.isEmpty() ? QStringList() : QStringList{second};
}

bool ZVNConnectorUBS::isUBSServiceURL(const QUrl& url) const
{
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty() ||
        !url.userInfo().isEmpty())
        return false;
    const QUrl base(baseURLString());
    const QString host = url.host().toLower();
    if (host == base.host().toLower())
        return url.port(443) == base.port(443);
    const QUrl second(configuredBaseURLString(secondHostKeyCode(), QStringLiteral("https://") + defaultSecondHost()));
    return host == second.host().toLower() && url.port(443) == second.port(443);
}

QString ZVNConnectorUBS::loginLabel() const
{
    return localizedMiscString(QLatin1String(ubsconn_settings.loginLabelKey));
}

QString ZVNConnectorUBS::passwordLabel() const
{
    return localizedMiscString(QLatin1String(ubsconn_settings.passwordLabelKey));
}

bool ZVNConnectorUBS::isPasswordValid(const QString& password, QVariantMap* errorMessage) const
{
    // No password is asked: the login is the contract number and the challenge.
    (void)password;
    (void)errorMessage;
    return true;
}

void ZVNConnectorUBS::storeWantsDongle(bool wants)
{
    setWantsDongle(wants);
    if (ZVNDocument* document = ZVNDocumentsManager::sharedDocumentsManager().currentDocument())
        document->zvnData().setWantsAccessKey(wants);
}

QString ZVNConnectorUBS::language() const
{
    return languageForInterfaceLanguageName(interfaceLanguageName());
}

QString ZVNConnectorUBS::languageForInterfaceLanguageName(const QString& name)
{
    for (const ubsconn_LanguageCode& entry : ubsconn_languages) {
        if (name == QLatin1String(entry.interfaceLanguage))
            return QLatin1String(entry.code);
    }
    return QLatin1String(ubsconn_defaultLanguage);
}

QString ZVNConnectorUBS::zolVanName() const
{
    return QLatin1String(ubsconn_settings.appID);
}

QString ZVNConnectorUBS::zolVanVersion() const
{
    return QLatin1String(ubsconn_settings.appVersion);
}

QString ZVNConnectorUBS::ofxISOStringEncoding()
{
    return ofxISOStringEncodingForEncoding(ofxStringEncoding());
}

QString ZVNConnectorUBS::ofxISOStringEncodingForEncoding(TextEncoding::Encoding encoding)
{
    for (const ubsconn_EncodingName& entry : ubsconn_encodingNames) {
        if (entry.encoding == encoding)
            return QLatin1String(entry.name);
    }
    return QStringLiteral("UTF-8");
}

QString ZVNConnectorUBS::baseURLString() const
{
    const QString host =
        ubsconn_hostAndPort(QUrl(configuredBaseURLString(bank(), QStringLiteral("https://") + defaultHost())));
    if (host.isEmpty())
        return QString();
    return QStringLiteral("https://") + host +
           QLatin1String(isIso() ? ubsconn_settings.pathIso : ubsconn_settings.pathPlain);
}

QString ZVNConnectorUBS::functionURLString() const
{
    return login2Target_;
}

QString ZVNConnectorUBS::dateStamp()
{
    // The 24-hour clock: on the 12-hour clock an afternoon request would be dated in the morning.
    return DateFormat::format(QDateTime::currentDateTime(), QStringLiteral("yyyyMMddHHmmss"));
}

QString ZVNConnectorUBS::uniqueID()
{
    const qint64 number = ubsconn_uniqueIDCounter.fetch_add(1);
    return QStringLiteral("ZLV-") +
           DateFormat::format(QDateTime::currentDateTime(), QStringLiteral("yyyyMMddHHmmssSSS")) +
           QLatin1Char('-') + QString::number(number);
}

XmlElement ZVNConnectorUBS::sonrq() const
{
    XmlElement element(QStringLiteral("SONRQ"));
    element.add(QStringLiteral("DTCLIENT"), dateStamp())
        .add(QStringLiteral("USERID"), loginID())
        .add(QStringLiteral("LANGUAGE"), language())
        .add(QStringLiteral("APPID"), zolVanName())
        .add(QStringLiteral("APPVER"), zolVanVersion());
    return element;
}

XmlElement ZVNConnectorUBS::ofxRequestElement(const XmlElement* messageSet) const
{
    XmlElement ofx(QStringLiteral("OFX"));
    ofx.addElement(QStringLiteral("SIGNONMSGSRQV1")).append(sonrq());
    if (messageSet)
        ofx.append(*messageSet);
    return ofx;
}

QByteArray ZVNConnectorUBS::ofxRequestData(const XmlElement& messageSet) const
{
    QString error;
    const QByteArray xml = ofxRequestElement(&messageSet).toXml(XmlElement::Output::Fragment, &error);
    if (xml.isEmpty())
        return QByteArray();
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"") + ofxISOStringEncoding().toLatin1() +
           QByteArrayLiteral("\" standalone=\"no\"?>\n") + xml;
}

ZVNConnectorUBS::HeaderList ZVNConnectorUBS::ofxAPIHeaders(bool noCache)
{
    HeaderList headers{qMakePair(QByteArray("User-Agent"), QByteArray("OFXAPI"))};
    if (noCache) {
        headers.append(qMakePair(QByteArray("Accept"), QByteArray("*/*")));
        headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("NoCacheNoStore")));
    }
    return headers;
}

void ZVNConnectorUBS::postOFXRequest(const QByteArray& body, const HeaderList& extraHeaders, const QString& title,
                                     std::function<void(const HttpResponse&)> done)
{
    const QUrl url(functionURLString());
    if (!isUBSServiceURL(url)) {
        // Only the bank's own hosts ever receive a session's requests; the caller hears of it as of a request
        // that could not be sent, on the next turn as every answer.
        HttpResponse refused;
        refused.error = HttpErrorKind::InvalidRequest;
        refused.errorString = localizedMiscString(QStringLiteral("UBSLoginFailedUnknown"));
        refused.url = url;
        QPointer<ZVNConnectorUBS> self(this);
        QTimer::singleShot(0, this, [self, refused, done = std::move(done)]() {
            if (self)
                done(refused);
        });
        return;
    }
    HttpRequest request = requestWithURL(url);
    request.method = "POST";
    request.setHeader("Content-Type", "application/x-ofx");
    for (const auto& [name, value] : extraHeaders)
        request.setHeader(name, value);
    request.body = body;
    sendRequest(request, title, std::move(done));
}
