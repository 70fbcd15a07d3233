// Check-digit arithmetic of Swiss payment data and the text forms of Swiss postal accounts: the recursive
// modulo 10 of the payment slips (postal accounts, reference numbers), modulo 97 for IBANs and creditor
// references (ISO 11649), and the dashed, 9-digit, slip and optical-line forms of a postal account.
// A class without instances; a null text gives false or a null result throughout.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

class CheckSum
{
public:
    CheckSum() = delete;

    // Characters that may not appear in a postal account: everything but "0123456789-".
    struct PostAccountForbiddenSet
    {
        bool contains(QChar c) const { return !((c >= u'0' && c <= u'9') || c == u'-'); }
    };

    // --- modulo 97 ---
    // The 36 one-character texts "0".."9", "A".."Z"; a character's value is its index.
    static const QStringList& referenceArray();
    // The text upper-cased, each character replaced by its value in decimal ("A" -> "10"); null when a
    // character is not an ASCII letter or digit.
    static QString IbanLetterConverter(const QString& text);
    // The exact remainder modulo 97 of a digit text of any length; 0 for an empty or null text, -1 when
    // a character is not an ASCII digit (so it can never pass as a valid remainder of 1).
    static qint64 divideMod97(QStringView digits);
    // "0".."9" for a digit, "10".."35" for a letter (either case); null for anything else or for a text
    // that is not exactly one character.
    static QString scorNumberForLetter(const QString& character);
    // The values of all characters joined; null when one has none; "" for "".
    static QString scorConvertedReference(const QString& text);
    // A valid ISO 11649 creditor reference ("RF", two check digits, up to 21 letters or digits).
    static bool checkSumSCOR(const QString& text);
    // Line breaks and spaces removed; 2 to 25 characters starting with "RF" in capitals, then checkSumSCOR.
    static bool checkRefScor(const QString& text);

    // --- recursive modulo 10 and reference numbers ---
    // The check digit over all characters but the last; nullopt when the text's integer value is 0.
    static std::optional<int> computeCheckSumModulo10(const QString& text);
    static bool checkSumModulo10(const QString& text);
    // Spaces removed, true when any character is not one of "0123456789".
    static bool hasAlphaCharacters(const QString& text);
    static bool checkRef(const QString& reference);
    static bool checkRefForPA(const QString& reference, const QString& postAccount);

    // --- postal accounts ---
    static bool isPrefixPAWithoutRefValid(const QString& text);
    static const PostAccountForbiddenSet& forbiddenInPostAccountCharacterSet();
    static bool postAccountContainsForbiddenCharacters(const QString& text);
    static bool checkPAWithoutRef(const QString& text);
    static bool checkPAWithRef(const QString& text);
    static bool checkPAWithEuroRef(const QString& text);
    // Changes `text` in place into the 9-digit form and returns it (see the implementation for short texts).
    static QString& formatPA9(QString& text);
    static QString formattedPostAccount(const QString& text);
    static QString postAccountAsFormattedOnSlip(const QString& text);

    // --- forms of the optical coding line ---
    static QString opticalFormattedClearing(const QString& clearing);
    static QString opticalFormattedPostAccount(const QString& postAccount);
    static QString opticalFormattedBankAccount(const QString& bankAccount);

    // --- IBAN tests (the rules themselves are in AccountRules) ---
    static bool checkIban(const QString& text);
    static bool checkIbanCH(const QString& text);
    static bool checkQrIbanCH(const QString& text);
    static bool checkIsMaybeIbanCH(const QString& text);
};
