#include "foundation/ServiceHosts.h"

#include "foundation/PathUtilities.h"
#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>

namespace {

// A settings file this small never needs more; anything larger is not ours.
constexpr qint64 maximumFileSize = 256 * 1024;

struct KnownService
{
    const char* key;
    const char* defaultAddress;
};

constexpr KnownService knownServices[] = {
    {"exchangeRatesHost", "https://www.ecb.europa.eu"},
    {"bankInformationServiceBaseAddress", "https://bank-information-service.invalid"},
};

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

QString ServiceHosts::filePath()
{
    return QDir(applicationSupportFolderPath()).filePath(fileName());
}

QStringList ServiceHosts::knownKeys()
{
    QStringList keys;
    for (const KnownService& service : knownServices)
        keys << QString::fromLatin1(service.key);
    return keys;
}

QUrl ServiceHosts::defaultAddress(const QString& key)
{
    for (const KnownService& service : knownServices) {
        if (key == QLatin1String(service.key))
            return QUrl(QString::fromLatin1(service.defaultAddress), QUrl::StrictMode);
    }
    return {};
}

QString ServiceHosts::problemWithAddress(const QUrl& address)
{
    if (!address.isValid() || address.isRelative())
        return QStringLiteral("not an absolute address");
    if (address.scheme() != QLatin1String("https"))
        return QStringLiteral("not an https address");
    if (address.host().isEmpty())
        return QStringLiteral("no host");
    if (!address.userInfo().isEmpty() || address.hasQuery() || address.hasFragment())
        return QStringLiteral("user, query or fragment given");
    return {};
}

ServiceHosts ServiceHosts::load(QString* error)
{
    return loadFromFile(filePath(), error);
}

ServiceHosts ServiceHosts::loadFromFile(const QString& path, QString* error)
{
    setError(error, QString());
    ServiceHosts hosts;
    QFile file(path);
    if (!file.exists())
        return hosts;
    if (file.size() > maximumFileSize) {
        setError(error, QStringLiteral("%1 is too large; the default addresses apply").arg(path));
        return hosts;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, QStringLiteral("%1 cannot be read (%2); the default addresses apply")
                            .arg(path, file.errorString()));
        return hosts;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.read(maximumFileSize), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        setError(error, QStringLiteral("%1 is not a JSON object (%2); the default addresses apply")
                            .arg(path, parseError.errorString()));
        return hosts;
    }
    hosts.values_ = document.object();
    QStringList problems;
    for (const QString& key : knownKeys()) {
        if (!hosts.values_.contains(key))
            continue;
        const QJsonValue value = hosts.values_.value(key);
        const QString problem = value.isString()
                                    ? problemWithAddress(QUrl(value.toString(), QUrl::StrictMode))
                                    : QStringLiteral("not a text");
        if (!problem.isEmpty())
            problems << QStringLiteral("%1: %2").arg(key, problem);
    }
    if (!problems.isEmpty())
        setError(error, QStringLiteral("%1 has unusable addresses, their defaults apply: %2")
                            .arg(path, problems.join(QStringLiteral("; "))));
    return hosts;
}

QUrl ServiceHosts::address(const QString& key) const
{
    const QJsonValue value = values_.value(key);
    if (value.isString()) {
        const QUrl configured(value.toString(), QUrl::StrictMode);
        if (problemWithAddress(configured).isEmpty())
            return configured;
    }
    return defaultAddress(key);
}

bool ServiceHosts::setAddress(const QString& key, const QUrl& address, QString* error)
{
    const QString problem = problemWithAddress(address);
    if (!problem.isEmpty()) {
        setError(error, QStringLiteral("%1: %2").arg(key, problem));
        return false;
    }
    values_.insert(key, address.toString(QUrl::FullyEncoded));
    return true;
}

bool ServiceHosts::save(QString* error) const
{
    return saveToFile(filePath(), error);
}

bool ServiceHosts::saveToFile(const QString& path, QString* error) const
{
    // A value the user wrote that cannot be used stays as written, for them to correct; only the keys
    // missing from the file get their defaults.
    QJsonObject written = values_;
    for (const QString& key : knownKeys()) {
        if (!written.contains(key))
            written.insert(key, defaultAddress(key).toString(QUrl::FullyEncoded));
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        setError(error, QStringLiteral("the folder of %1 cannot be made").arg(path));
        return false;
    }
    AtomicFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, QStringLiteral("%1 cannot be written (%2)").arg(path, file.errorString()));
        return false;
    }
    const QByteArray data = QJsonDocument(written).toJson(QJsonDocument::Indented);
    if (file.write(data) != data.size() || !file.commit()) {
        setError(error, QStringLiteral("%1 cannot be written (%2)").arg(path, file.errorString()));
        return false;
    }
    return true;
}
