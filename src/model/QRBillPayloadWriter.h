// The data of one QR-bill and the QR text it makes (the text PaymentQR::parse reads). The import of other
// programs' payments uses it for payments to Swiss and Liechtenstein IBANs: it builds the text and reads it
// back into a PaymentQR. The creditor is always written with a structured address, the creditor reference
// of ISO 11649 is formed here, names and towns are brought to the SWIFT character set, and data that would
// break the text's line frame is refused.
#pragma once

#include "foundation/StringExtensions.h"
#include "foundation/ZVNError.h"

#include <QString>
#include <memory>

class ZVNQRSlipInfo
{
public:
    // The domain of the writer's errors (code 1, an English description).
    static QString errorDomain() { return QStringLiteral("QRSlipErrorDomain"); }

    // Null unless name, IBAN, postal code, town, country and currency are all given and the IBAN is a
    // Swiss or Liechtenstein IBAN.
    static std::unique_ptr<ZVNQRSlipInfo>
    qrSlipInfoWithCdtrFirstNameAndNameCdtrIBANCdtrReferenceCdtrCommunicationsCdtrStreetCdtrStreetNumberCdtrZipCdtrCityCdtrCountryISOAmountCurrencyPrintedOnPunchedPaperWantsAddressPrintedIsGenericAdditionalInfo(
        const QString& name, const QString& iban, const QString& reference, const QString& communications,
        const QString& street, const QString& streetNumber, const QString& zip, const QString& city,
        const QString& countryISO, const QString& amount, const QString& currency, bool printedOnPunchedPaper,
        bool wantsAddressPrinted, bool isGeneric, const QString& additionalInfo);

    // The QR text, lines joined with "\n" and no line break after the last; null with `error` set (when
    // given) for missing debtor address parts, a missing reference, or a value that breaks the line frame.
    // The last case is also noted in the program's error log, naming the fields but none of their values.
    QString qrStringGetError(ZVNError* error = nullptr) const;

    QString scor() const;
    static QString scorForReference(const QString& reference);
    static QString scorFilteredString(const QString& text);
    static QString numberForLetter(QChar character);
    static qint64 mod97WithString(const QString& digits);
    static QString swiftFilteredString(const QString& text);
    static const CharacterSet& swiftForbiddenCharacterSet();
    static std::optional<SwiftConversionTable> swiftConversionTable();
    QString swicoString() const;
    static bool EPDIndexInStringIsCorrect(const QString& text);

    bool printedOnPunchedPaper = false;
    bool wantsAddressPrinted = false;
    bool isQRIban = false;
    bool isGeneric = false;
    QString cdtrFirstNameAndName;
    QString cdtrIBAN;
    QString cdtrStreet;
    QString cdtrStreetNumber;
    QString cdtrZip;
    QString cdtrCity;
    QString cdtrCountryISO;
    QString currency;
    QString amount;
    QString dbtrFirstNameAndName;
    QString dbtrStreet;
    QString dbtrStreetNumber;
    QString dbtrZip;
    QString dbtrCity;
    QString dbtrCountryISO;
    QString reference;
    QString communications;
    QString swico;
    QString swicoBillNumber10;
    QString swicoBillDate11;
    QString swicoCustomerReference20;
    QString swicoUID30;
    QString swicoVATStartDate31;
    QString swicoVATEndDate31;
    QString swicoVATRates32;
    QString swicoVATRatesImport33;
    QString swicoConditions40;
    QString additionalInfo;
    QString genericReference;
};

// A Swiss or Liechtenstein IBAN whose institution part (fifth character, blanks and line breaks removed)
// begins with "3".
bool isQRSlipQRIBAN(const QString& text);
