// The shared list of countries for the country pop-up menus (slip forms, beneficiaries): capitalised names
// in the interface language, their two-letter codes, and the translation between the two. Read once
// from the resource "ISOCountriesAndCurrencies" of the interface language (English when it has none).
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// What the list needs of a pop-up menu; the window code adapts its widget to it.
class CountryPopupTarget
{
public:
    virtual ~CountryPopupTarget() = default;
    virtual void removeAllItems() = 0;
    virtual void addItemWithTitle(const QString& title) = 0;
    virtual void addSeparatorItem() = 0;
};

class ZVNISOCountries
{
public:
    static ZVNISOCountries& sharedZVNISOCountries();

    // A list over another file (tests); a missing file leaves it empty.
    explicit ZVNISOCountries(const QString& path);

    void parse();
    // The first item of every country pop-up.
    static QString title();
    void populateCountryPopup(CountryPopupTarget& popup) const;

    // The capitalised name must match exactly.
    QString isoCodeForCountry(const QString& country) const;
    QString countryForIsoCode(const QString& code) const;
    // Exact and case-sensitive: "ch" is not a code of the list.
    bool isValidISOCode(const QString& code) const;

    const QStringList& allCountries() const { return allCountries_; }
    const QStringList& allCodes() const { return allCodes_; }
    // "code4Country": name -> code; "country4Code": code -> name.
    const QHash<QString, QHash<QString, QString>>& countriesAndCodes() const { return countriesAndCodes_; }

    // Every word with a capital first letter and the rest in lower case (words end at white space).
    static QString capitalizedString(const QString& text);

private:
    QString path_;
    QStringList allCountries_;
    QStringList allCodes_;
    QHash<QString, QHash<QString, QString>> countriesAndCodes_;
};
