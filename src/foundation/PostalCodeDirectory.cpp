#include "foundation/PostalCodeDirectory.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QStringList kCountries = {QStringLiteral("CH"), QStringLiteral("LI")};

} // namespace

const PostalCodeDirectory& PostalCodeDirectory::sharedPostalCodeDirectory()
{
    static const PostalCodeDirectory directory = [] {
        QFile file(QStringLiteral(":/NPA.json"));
        QString error;
        std::optional<PostalCodeDirectory> loaded;
        if (file.open(QIODevice::ReadOnly))
            loaded = fromJson(file.readAll(), &error);
        else
            error = file.errorString();
        if (!loaded) {
            qWarning() << "postal-code directory not available:" << error;
            return PostalCodeDirectory();
        }
        return *loaded;
    }();
    return directory;
}

std::optional<PostalCodeDirectory> PostalCodeDirectory::fromJson(const QByteArray& json, QString* error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (!document.isObject()) {
        if (error)
            *error = parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                  : QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    PostalCodeDirectory directory;
    const QJsonObject root = document.object();
    for (const QString& country : kCountries) {
        const QJsonObject codes = root.value(country).toObject();
        for (auto it = codes.constBegin(); it != codes.constEnd(); ++it) {
            QStringList towns;
            for (const QJsonValue& town : it.value().toArray()) {
                if (town.isString() && !town.toString().isEmpty())
                    towns.append(town.toString());
            }
            if (!towns.isEmpty())
                directory.m_towns.insert(country + it.key(), towns);
        }
    }
    return directory;
}

QStringList PostalCodeDirectory::townsForPostalCode(const QString& postalCode,
                                                    const QString& countryISO) const
{
    const QString country = countryISO.trimmed().toUpper();
    if (postalCode.isNull() || !kCountries.contains(country))
        return QStringList();
    return m_towns.value(country + postalCode.trimmed());
}

QString PostalCodeDirectory::countryForPostalCode(const QString& postalCode) const
{
    for (const QString& country : kCountries) {
        if (m_towns.contains(country + postalCode.trimmed()))
            return country;
    }
    return QString();
}
