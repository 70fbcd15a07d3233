// The shared table of ISO 3166 country codes and names: two-letter <-> three-letter codes, name <-> code,
// and whether a code is known. Read once from the resources "ISOCodes" and "ISO"; never changed after.
// Serves the BIC test, the beneficiary country of payment files and the bank address of foreign kinds.
#pragma once

#include <QHash>
#include <QString>

class ZVNISOCodes
{
public:
    // The one instance over the built-in resources, created on first use (main thread).
    static ZVNISOCodes& sharedISOCodes();

    // A table over other files (tests); a missing file leaves its table empty.
    ZVNISOCodes(const QString& codesPath, const QString& countriesPath);

    // Reads the countries file into `countries`; a record without "countryISO" is skipped.
    void setup();

    bool codeExists(const QString& code) const;
    QString isoCode2ForIsoCode3(const QString& code) const;
    QString isoCode2ForCountry(const QString& country) const;
    QString countryForIsoCode2(const QString& code) const;
    QString countryForIsoCode3(const QString& code) const;

    // Two-letter -> three-letter and three-letter -> two-letter codes, as read.
    const QHash<QString, QString>& codes() const { return codes_; }
    // Code -> name and name -> code, in one dictionary.
    const QHash<QString, QString>& countries() const { return countries_; }

private:
    QString countriesPath_;
    QHash<QString, QString> codes_;
    QHash<QString, QString> countries_;
};
