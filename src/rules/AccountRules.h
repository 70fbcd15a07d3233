// Recognising, testing, building and taking apart the account identifiers of Swiss payments: IBANs in
// general (ISO 13616), Swiss and Liechtenstein IBANs, QR-IBANs, postal accounts and the IBANs of
// PostFinance accounts, BICs, and the grouping of reference numbers for display.
// Free functions without state; a null text gives false or a null result.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

// --- constant tables ---
// "0".."9", "A".."Z": a character's value is its index.
const QStringList& ibanCharacterTable();
// "A".."Z" -> 10..35.
const QHash<QString, int>& ibanLetterValues();

// --- IBAN tests ---
// Spaces removed, 6 to 34 characters, two letters and two check digits (02 to 98) in front, only letters
// and digits, and 1 modulo 97 once the first four characters are moved to the end. Lower case accepted.
bool isValidIBAN(const QString& text);
bool isValidIBAN(QStringView text);
// A valid IBAN of exactly 21 characters (spaces removed) starting "CH" or "LI" in capitals.
bool isSwissIBAN(const QString& text);
bool isSwissIBANWithoutSpaces(const QString& text);
// A Swiss IBAN whose institution identifier is a QR-IID (30000 to 31999).
bool isQRIBAN(const QString& text);
bool isSwissNonQRIBAN(const QString& text);
// Longer than 2 characters, the first two ASCII letters.
bool startsWithTwoLetters(const QString& text);
// True when the five characters are a QR institution identifier (30000 to 31999).
bool isQRInstitutionId(QStringView fiveCharacters);

// --- parts of an IBAN ---
// Characters 5 to 9 (spaces removed) as a number in decimal: 762 for clearing 00762. Null when 9
// characters or fewer remain or when those five are not all digits.
QString institutionIdOfIBAN(const QString& text);
// The 12 characters from the tenth (spaces removed) when more than 20 remain.
QString accountPartOfSwissIBAN(const QString& text);
// The dashed postal account of a PostFinance IBAN: CH9009000000250098767 -> 25-9876-7.
QString postalAccountFromIBAN(const QString& text);

// --- building IBANs ---
// The Swiss IBAN of a bank account at a clearing number; null when either is null, empty or too long
// (clearing over 5 digits or not digits, account over 12 letters and digits).
QString ibanWithClearingAndAccount(const QString& account, const QString& clearing);
// The IBAN of a postal account (or a PostFinance IBAN upper-cased); null unless
// isValidPostalAccountOrPostFinanceIBAN.
QString ibanForPostalAccount(const QString& text);
// Each character replaced by its value in ibanCharacterTable (upper-cased first); null for any other.
QString ibanDigitString(const QString& text);
// The two check digits 98 - (n mod 97) of the number a digit text writes; null when it is empty or holds
// anything but digits.
QString ibanCheckDigits(const QString& digits);

// --- postal accounts ---
bool isValidPostalAccount(const QString& text);
bool isValidPostalAccountOrPostFinanceIBAN(const QString& text);
QString dashedPostalAccount(const QString& text);
// The distinct parts of a "_"-separated text (a file name) that are postal accounts, in order of appearance.
QStringList postalAccountsInString(const QString& text);
// The distinct Swiss IBANs in a text (spaces ignored), in order of appearance.
QStringList swissIBANsInString(const QString& text);

// --- BIC, display and small tests ---
// Upper-cased, spaces removed; 8 or 11 characters matching "[A-Z]{6}[A-Z2-9][A-NP-Z0-9]([A-Z0-9]{3})?"
// whose characters 5 and 6 are a known country code. `cleanedBIC` (may be null) receives the cleaned
// BIC on success and a null text otherwise.
bool isValidBIC(const QString& text, QString* cleanedBIC = nullptr);
QString formattedIBAN(const QString& text);
QString referenceInGroupsOfFive(const QString& text);
bool isDigitsOnly(const QString& text);
bool isNonBlankString(const QString& text);
