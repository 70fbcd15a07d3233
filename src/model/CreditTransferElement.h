// The pieces the payment kinds build their pain.001.001.03.ch.02 transaction element (CdtTrfTxInf) from:
// creditor agents by BIC or clearing, postal addresses of beneficiaries and banks, the split of a street or
// postal line into its text and number, clearing-system codes by country and the filters and lengths every
// text is brought to. The element itself is Payment::cdtTrfTxInfNeedsLocalInstrumentOnCLevel; its builders
// are Payment's virtual operations (their base answers are defined in CreditTransferElement.cpp).
//
// Every text that reaches an element passes the SWIFT filter (swiftFilteredString); IBANs and BICs pass
// swiftFilteredStringNoSpaceNoCRNoDot. Texts are cut to the lengths the schema allows, so a long name or
// town never makes the bank refuse the file. None of these operations changes a payment.
#pragma once

#include "platform/XmlElement.h"

#include <QString>
#include <optional>

class Payment;

class CreditTransferElement
{
public:
    // --- Creditor agents ---
    // CdtrAgt/FinInstnId/BIC with the BIC filtered and in upper case; none for an empty BIC.
    static std::optional<XmlElement> cdtrAgtBICWithBIC(const QString& bic);
    // CdtrAgt/FinInstnId with ClrSysMmbId (ClrSysId/Cd = code, or ClrSysId/Prtry = clearing without a code;
    // MmbId = clearing), Nm and the bank's address; none without clearing or bank name.
    static std::optional<XmlElement> cdtrAgtWithClearingCode(const QString& clearing, const QString& code,
                                                             const QString& bankName,
                                                             std::optional<XmlElement> bankAddress);
    // The ISO 20022 clearing-system code of a country ("DE" -> "DEBLZ"); null for others.
    static QString clearingCodeForCountryISO(const QString& countryISO);

    // --- Countries ---
    // The alpha-2 code of an alpha-2 or alpha-3 code or a country name; null when unknown.
    static QString iso2CountryCodeForCountryOrIsoCountryCode3(const QString& text);
    // Whether the text is a known alpha-2 or alpha-3 code or country name; `iso` receives the code as given
    // (alpha-2 or alpha-3) or the name's alpha-2 code, null otherwise.
    static bool isCountryISOGetISO(const QString& text, QString* iso);

    // --- Postal addresses ---
    // The bank's PstlAdr: structured when street, number, postal code, town and a known country are all
    // there, else street, town and country as far as known; none without town or country.
    static std::optional<XmlElement> bankPstlAdrWithBankStreetBankStreetNumberBankZipBankCityBankCountry(
        const QString& street, const QString& streetNumber, const QString& zip, const QString& city,
        const QString& country);
    // A PstlAdr from parts: structured (StrtNm, BldgNb, PstCd, TwnNm, Ctry) when all parts are there and the
    // country is known, else at most two address lines; none when nothing is given. A street without number
    // is split into street and number first.
    static std::optional<XmlElement>
    benPstlAdrWithStreetStreetNumberZipCityCountry(const QString& street, const QString& streetNumber,
                                                   const QString& zip, const QString& city,
                                                   const QString& country);
    // A PstlAdr of parts kept apart: with postal code and town, each part that is there in its own element
    // (StrtNm, BldgNb, PstCd, TwnNm, and Ctry for a known country; the schema makes none of them required);
    // without them, as benPstlAdrWithStreetStreetNumberZipCityCountry.
    static std::optional<XmlElement>
    separatePstlAdrWithStreetStreetNumberZipCityCountry(const QString& street, const QString& streetNumber,
                                                        const QString& zip, const QString& city,
                                                        const QString& country);
    // PstlAdr with Ctry and one AdrLine "postal code town"; none unless all three are given.
    static std::optional<XmlElement>
    unstructuredPstlAdrWithZipCityCountry(const QString& zip, const QString& city, const QString& country);
    // The town to write for a postal code: for a Swiss or Liechtenstein address the directory's town when
    // none was typed (null proposal), or the directory's town that contains the typed text; elsewhere the
    // typed text. Filtered. Reads only: the payment keeps what the user typed.
    static QString cityForZipProposal(const QString& zip, const QString& proposal, const QString& countryISO);

    // --- Splitting lines ---
    // "Bahnhofstrasse 12a" -> "Bahnhofstrasse" and "12a"; "8001 Zürich" -> "Zürich" and "8001".
    static QString streetInAddressGetStreetNumber(const QString& line, QString* number);
    static QString cityInAddressGetZip(const QString& line, QString* zip)
    {
        return streetInAddressGetStreetNumber(line, zip);
    }
    static bool isNumber(const QString& character);
    // Splits the payment's street line into its street and house number when either is empty.
    static void resetBenStreetAndBenStreetNumberFromBenAdress(Payment& payment);

    // --- Texts ---
    static QString filtered(const QString& text); // the SWIFT filter; null stays null
    static QString filteredBICOrIBAN(const QString& text);
    // The filtered beneficiary name, at most 70 characters.
    static QString pain001BenName(const Payment& payment);
    // For a CH/LI beneficiary whether the text is a Swiss IBAN, else whether it is a valid IBAN.
    static bool isIBAN(const Payment& payment, const QString& text);
    // Line breaks to spaces, filtered, at most 140 characters; null for an empty text.
    static QString pain01FilteredCommunications(const QString& text);
    // The payment's message (benCommunications) so prepared; null when the kind has none.
    static QString pain01FilteredCommunications(const Payment& payment);
    // RmtInf/Ustrd with the prepared text; none for an empty one.
    static std::optional<XmlElement> unstructuredRemittance(const QString& text);
    // Whether the text without spaces is empty (null counts as empty).
    static bool isISOEmpty(const QString& text);
};
