/*
 * Loads two JSON files into two hash tables and answers country look-ups from them. The
 * constructor fills codes_ and then calls setup() for countries_; the look-ups only read. Each
 * table holds both directions of its translation, so the length of a code decides how it is looked
 * up.
 */
#include "rules/ZVNISOCodes.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QJsonDocument readJson(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QJsonDocument();
    // A file that is missing or not valid JSON gives a null document, whose object() and array()
    // are empty.
    return QJsonDocument::fromJson(file.readAll());
}

} // namespace

ZVNISOCodes& ZVNISOCodes::sharedISOCodes()
{
    static ZVNISOCodes shared(QStringLiteral(":/ISOCodes.json"), QStringLiteral(":/ISO.json"));
    return shared;
}

ZVNISOCodes::ZVNISOCodes(const QString& codesPath, const QString& countriesPath)
    : countriesPath_(countriesPath)
{
    const QJsonObject codes = readJson(codesPath).object();
    for (auto it = codes.begin(); it != codes.end(); ++it)
        if (it.value().isString())
            codes_.insert(it.key(), it.value().toString());
    setup();
}

void ZVNISOCodes::setup()
{
    const QJsonArray records = readJson(countriesPath_).array();
    for (const QJsonValue& value : records) {
        const QJsonObject record = value.toObject();
        const QString code = record.value(QLatin1String("countryISO")).toString();
        const QString name = record.value(QLatin1String("country")).toString();
        if (code.isEmpty() || name.isEmpty())
            continue;
        countries_.insert(code, name);
        // insert() replaces, so of two records with the same code or name the later one wins.
        countries_.insert(name, code);
    }
}

bool ZVNISOCodes::codeExists(const QString& code) const
{
    return !code.isNull() && codes_.contains(code);
}

QString ZVNISOCodes::isoCode2ForIsoCode3(const QString& code) const
{
    if (code.size() == 3)
        return codes_.value(code);
    // A two-letter code is returned only when countries_ has a name for it; codes_ is not asked.
    if (code.size() == 2)
        return countryForIsoCode2(code).isEmpty() ? QString() : code;
    return QString();
}

QString ZVNISOCodes::isoCode2ForCountry(const QString& country) const
{
    if (country.isNull())
        return QString();
    return countries_.value(country);
}

QString ZVNISOCodes::countryForIsoCode2(const QString& code) const
{
    if (code.isNull())
        return QString();
    return countries_.value(code);
}

QString ZVNISOCodes::countryForIsoCode3(const QString& code) const
{
    // "CHE" goes to "CH" and then to its name; an unknown code turns null on the way and stays
    // null.
    return countryForIsoCode2(isoCode2ForIsoCode3(code));
}
