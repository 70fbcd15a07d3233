// Per-country IBAN facts of the IBAN registry: length, BBAN structure, SEPA membership and the
// registry's example, plus the territories that use another country's IBANs. Read once from the
// generated resource "IbanRegistry.json"; look-ups by country code allocate nothing.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

class IbanRegistry
{
public:
    struct Country
    {
        QString code;
        QString name;
        int length = 0;
        QString bban; // registry notation, e.g. "5!n12!c"
        bool sepa = false;
        QString example;
    };

    static const IbanRegistry& sharedIbanRegistry();

    // A registry over another file (tests); a missing or unreadable file gives an empty registry.
    explicit IbanRegistry(const QString& path);

    bool isEmpty() const { return countries_.empty(); }
    QStringList countryCodes() const;
    // Null when the registry has no IBANs for the code (two capital letters).
    const Country* country(QStringView code) const;
    // 0 for a country without IBANs.
    int ibanLengthForCountry(QStringView code) const;
    // A SEPA country or a SEPA territory of one (GF, AX, ...).
    bool isSepaCountry(QStringView code) const;
    // The IBAN country of a territory (GF -> FR); the code itself for an IBAN country; null otherwise.
    QString ibanCountryForCode(QStringView code) const;
    // Spaces ignored: the country has IBANs, the length is the registry's and every BBAN character is
    // of its kind (n digits, a capital letters, c letters or digits). Check digits are not tested here.
    bool conformsToRegistry(QStringView iban) const;

private:
    struct Segment
    {
        int count;
        char kind;
    };
    struct Entry
    {
        Country country;
        std::vector<Segment> segments;
    };
    static int slot(QStringView code);

    std::vector<Entry> countries_;
    std::vector<short> countryIndex_;          // 26 * 26 slots -> index into countries_, -1 when none
    std::vector<short> territoryIndex_;        // same slots -> index of the IBAN country, -1 when none
    std::vector<unsigned char> territorySepa_; // same slots
};
