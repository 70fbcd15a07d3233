/*
 * Reads a JSON file of countries and serves it as sorted lists, as translations between name and
 * code, and as the items of a pop-up menu. parse() runs in the constructor and builds everything
 * the const methods read. The capitalised name is both the menu title and the key of the name
 * table, so a title picked from the menu can be looked up as it is.
 */
#include "rules/ZVNISOCountries.h"

#include "foundation/Localization.h"

#include <QCollator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSet>
#include <algorithm>

namespace {

QString resourceForLanguage(const QString& language)
{
    const QString localized = QStringLiteral(":/ISOCountriesAndCurrencies.%1.json").arg(language);
    if (QFile::exists(localized))
        return localized;
    return QStringLiteral(":/ISOCountriesAndCurrencies.en.json");
}

} // namespace

ZVNISOCountries& ZVNISOCountries::sharedZVNISOCountries()
{
    // The language is read once, on first use; a later change of the interface language does not
    // reach this instance.
    static ZVNISOCountries shared(resourceForLanguage(interfaceLanguageCode()));
    return shared;
}

ZVNISOCountries::ZVNISOCountries(const QString& path) : path_(path)
{
    parse();
}

QString ZVNISOCountries::capitalizedString(const QString& text)
{
    QString result = text;
    bool wordStart = true;
    for (qsizetype i = 0; i < result.size(); ++i) {
        const QChar c = result.at(i);
        // Only white space starts a new word: "GUINEA-BISSAU" becomes "Guinea-bissau", while "SRI
        // LANKA" becomes "Sri Lanka".
        if (c.isSpace()) {
            wordStart = true;
            continue;
        }
        result[i] = wordStart ? c.toUpper() : c.toLower();
        wordStart = false;
    }
    return result;
}

void ZVNISOCountries::parse()
{
    // Both tables are built aside and assigned whole further down, so a second parse() replaces
    // the earlier content instead of adding to it.
    QHash<QString, QString> code4Country;
    QHash<QString, QString> country4Code;
    QFile file(path_);
    QJsonObject records;
    if (file.open(QIODevice::ReadOnly))
        records = QJsonDocument::fromJson(file.readAll()).object();
    QSet<QString> names;
    QSet<QString> codes;
    for (const QJsonValue& value : records) {
        const QJsonObject record = value.toObject();
        const QString name = capitalizedString(record.value(QLatin1String("country")).toString());
        const QString code = record.value(QLatin1String("iso2")).toString();
        if (name.isEmpty() || code.isEmpty())
            continue;
        code4Country.insert(name, code);
        country4Code.insert(code, name);
        names.insert(name);
        codes.insert(code);
    }
    countriesAndCodes_ = {{QStringLiteral("code4Country"), code4Country},
                          {QStringLiteral("country4Code"), country4Code}};
    allCodes_ = QStringList(codes.begin(), codes.end());
    // isValidISOCode() does a binary search with the same plain string order, so this list must
    // not be sorted by the collator used for the names.
    std::sort(allCodes_.begin(), allCodes_.end());
    // Names are sorted as the user's language sorts them, so that Österreich stands beside Oman and not
    // after Zypern.
    allCountries_ = QStringList(names.begin(), names.end());
    QCollator collator{QLocale(interfaceLanguageCode())};
    std::sort(allCountries_.begin(), allCountries_.end(),
              [&collator](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
}

QString ZVNISOCountries::title()
{
    return localizedMiscString(QStringLiteral("defaultCountryISOPopupTitle"));
}

void ZVNISOCountries::populateCountryPopup(CountryPopupTarget& popup) const
{
    popup.removeAllItems();
    // The title goes in before the countries and is not one of them: isoCodeForCountry() finds no
    // code for it unless the file has a country of that name.
    popup.addItemWithTitle(title());
    popup.addSeparatorItem();
    for (const QString& name : allCountries_)
        popup.addItemWithTitle(name);
}

QString ZVNISOCountries::isoCodeForCountry(const QString& country) const
{
    return country.isNull() ? QString()
                            : countriesAndCodes_.value(QStringLiteral("code4Country")).value(country);
}

QString ZVNISOCountries::countryForIsoCode(const QString& code) const
{
    return code.isNull() ? QString() : countriesAndCodes_.value(QStringLiteral("country4Code")).value(code);
}

bool ZVNISOCountries::isValidISOCode(const QString& code) const
{
    return !code.isNull() && std::binary_search(allCodes_.begin(), allCodes_.end(), code);
}
