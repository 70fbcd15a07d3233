// The text inside a Swiss QR-bill's QR code (data structure version 2, bill information in the Swico S1
// syntax), line by line, and the reasons a text is refused. PaymentQR::parse reads it, ZVNQRSlipInfo writes
// it. Every reason has a code in 1...35 whose text is "QRParsingError-<code>" of "LocalizedErrorString".
#pragma once

#include "foundation/ZVNError.h"

#include <QString>

namespace QRBillPayload {

// Line indexes, counted from 0.
enum Line : int {
    QRType = 0,
    Version = 1,
    CodingType = 2,
    CreditorAccount = 3,
    CreditorAddressType = 4,
    CreditorName = 5,
    CreditorStreetOrLine1 = 6,
    CreditorNumberOrLine2 = 7,
    CreditorZip = 8,
    CreditorCity = 9,
    CreditorCountry = 10,
    UltimateCreditorAddressType = 11,
    UltimateCreditorName = 12,
    UltimateCreditorStreetOrLine1 = 13,
    UltimateCreditorNumberOrLine2 = 14,
    UltimateCreditorZip = 15,
    UltimateCreditorCity = 16,
    UltimateCreditorCountry = 17,
    Amount = 18,
    Currency = 19,
    DebtorAddressType = 20,
    DebtorName = 21,
    DebtorStreetOrLine1 = 22,
    DebtorNumberOrLine2 = 23,
    DebtorZip = 24,
    DebtorCity = 25,
    DebtorCountry = 26,
    ReferenceType = 27,
    Reference = 28,
    Message = 29,
    Trailer = 30,
    BillInformation = 31,
    AlternativeScheme1 = 32,
    AlternativeScheme2 = 33,
};

constexpr int minimumLineCount = 31; // through the trailer
constexpr int readLineCount = 34;    // lines after the second alternative scheme are ignored
// The standard's limit for the whole text; a longer one cannot be a QR-bill and is not split at all.
constexpr qsizetype maximumTextLength = 997;

enum Error : int {
    NoError = 0,
    TooFewLines = 1,
    MissingTrailer = 2,
    WrongQRType = 3,
    WrongVersion = 4,
    WrongCodingType = 5,
    WrongCurrency = 6,
    WrongReferenceType = 7,
    WrongCreditorAddressType = 8,
    WrongAmount = 9, // not given by the reader: an unreadable amount leaves the bill without one
    QRIBANWithoutQRReference = 10,
    QRReferenceWithoutQRIBAN = 11,
    TextTooLong = 12,
    AccountTooLong = 13,
    CreditorNameTooLong = 14,
    CreditorAddressTooLong = 15,
    CreditorZipTooLong = 16,
    CreditorCityTooLong = 17,
    WrongCreditorCountry = 18,
    UltimateCreditorTooLong = 19,
    DebtorNameTooLong = 20,
    DebtorAddressTooLong = 21,
    DebtorZipTooLong = 22,
    DebtorCityTooLong = 23,
    WrongDebtorCountry = 24,
    ReferenceTooLong = 25,
    MessageTooLong = 26,
    BillInformationTooLong = 27,
    AlternativeSchemeTooLong = 28,
    AmountOutOfRange = 29, // not given by the reader either
};

// The localized reason of a code, from "QRParsingError-<code>".
QString errorDescription(int code);
// The program's error object for a code (its description as above).
ZVNError error(int code);

} // namespace QRBillPayload
