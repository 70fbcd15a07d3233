#include "rules/CheckSum.h"

#include "rules/AccountRules.h"
#include "rules/RulesText.h"

using namespace rulestext;

namespace {

// Row k is 0 9 4 6 8 2 7 1 3 5 turned left by k places.
constexpr int kModulo10Table[10][10] = {{0, 9, 4, 6, 8, 2, 7, 1, 3, 5}, {9, 4, 6, 8, 2, 7, 1, 3, 5, 0},
                                        {4, 6, 8, 2, 7, 1, 3, 5, 0, 9}, {6, 8, 2, 7, 1, 3, 5, 0, 9, 4},
                                        {8, 2, 7, 1, 3, 5, 0, 9, 4, 6}, {2, 7, 1, 3, 5, 0, 9, 4, 6, 8},
                                        {7, 1, 3, 5, 0, 9, 4, 6, 8, 2}, {1, 3, 5, 0, 9, 4, 6, 8, 2, 7},
                                        {3, 5, 0, 9, 4, 6, 8, 2, 7, 1}, {5, 0, 9, 4, 6, 8, 2, 7, 1, 3}};

// A one-character text's integer value: its digit, 0 for anything else.
int digitOrZero(QChar c)
{
    return isAsciiDigit(c) ? c.unicode() - u'0' : 0;
}

// Value of a character in the reference alphabet (either case), -1 when it has none.
int alphabetValue(QChar c)
{
    if (isAsciiDigit(c))
        return c.unicode() - u'0';
    const QChar upper = asciiUpper(c);
    if (upper >= u'A' && upper <= u'Z')
        return upper.unicode() - u'A' + 10;
    return -1;
}

qsizetype digitCount(const QString& text)
{
    qsizetype count = 0;
    for (QChar c : text)
        count += isAsciiDigit(c) ? 1 : 0;
    return count;
}

bool startsWith(const QString& text, const char16_t* prefix)
{
    return text.startsWith(QStringView(prefix));
}

} // namespace

const QStringList& CheckSum::referenceArray()
{
    static const QStringList alphabet = [] {
        QStringList list;
        for (char c : QByteArrayView("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"))
            list.append(QString(QLatin1Char(c)));
        return list;
    }();
    return alphabet;
}

QString CheckSum::IbanLetterConverter(const QString& text)
{
    if (text.isNull())
        return QString();
    QString digits = QStringLiteral("");
    digits.reserve(text.size() * 2);
    for (QChar c : text) {
        const int value = alphabetValue(c);
        if (value < 0)
            return QString();
        digits.append(QString::number(value));
    }
    return digits;
}

qint64 CheckSum::divideMod97(QStringView digits)
{
    // Digit by digit the remainder stays below 97, so texts of any length give the exact remainder.
    qint64 remainder = 0;
    for (QChar c : digits) {
        if (!isAsciiDigit(c))
            return -1;
        remainder = (remainder * 10 + (c.unicode() - u'0')) % 97;
    }
    return remainder;
}

QString CheckSum::scorNumberForLetter(const QString& character)
{
    if (character.size() != 1)
        return QString();
    const int value = alphabetValue(character.at(0));
    return value < 0 ? QString() : QString::number(value);
}

QString CheckSum::scorConvertedReference(const QString& text)
{
    if (text.isNull())
        return QString();
    QString digits = QStringLiteral("");
    for (QChar c : text) {
        const int value = alphabetValue(c);
        if (value < 0)
            return QString();
        digits.append(QString::number(value));
    }
    return digits;
}

bool CheckSum::checkSumSCOR(const QString& text)
{
    if (text.size() <= 4)
        return false;
    const QString cleaned = asciiUpperCased(withoutSpaces(text));
    // A reference needs at least one character after "RF" and its two check digits, and the check
    // digits are digits: letters there could otherwise stand in for them and pass the remainder test.
    if (cleaned.size() <= 4 || !startsWith(cleaned, u"RF") || !isAsciiDigit(cleaned.at(2)) ||
        !isAsciiDigit(cleaned.at(3)))
        return false;
    const QString converted = scorConvertedReference(cleaned.mid(4) + cleaned.left(4));
    if (converted.isNull())
        return false;
    return divideMod97(converted) == 1;
}

bool CheckSum::checkRefScor(const QString& text)
{
    if (text.isNull())
        return false;
    const QString cleaned = withoutSpacesAndLineBreaks(text);
    if (cleaned.size() < 2 || cleaned.size() > 25 || !startsWith(cleaned, u"RF"))
        return false;
    return checkSumSCOR(cleaned);
}

std::optional<int> CheckSum::computeCheckSumModulo10(const QString& text)
{
    if (text.isNull() || integerValueIsZero(text))
        return std::nullopt;
    int carry = 0;
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        carry = kModulo10Table[carry][digitOrZero(text.at(i))];
    return carry == 0 ? 0 : 10 - carry;
}

bool CheckSum::checkSumModulo10(const QString& text)
{
    // Only digit texts: a letter would otherwise count as 0 on both sides of the test.
    if (text.isEmpty() || integerValueIsZero(text))
        return false;
    for (QChar c : text)
        if (!isAsciiDigit(c))
            return false;
    const std::optional<int> check = computeCheckSumModulo10(text);
    return check && *check == digitOrZero(text.back());
}

bool CheckSum::hasAlphaCharacters(const QString& text)
{
    for (QChar c : text)
        if (c != u' ' && !isAsciiDigit(c))
            return true;
    return false;
}

bool CheckSum::checkRef(const QString& reference)
{
    if (reference.isNull() || hasAlphaCharacters(reference))
        return false;
    const QString digits = justInts(reference);
    if (integerValueIsZero(digits) || digits.size() < 4 || digits.size() > 27)
        return false;
    return checkSumModulo10(digits);
}

bool CheckSum::checkRefForPA(const QString& reference, const QString& postAccount)
{
    if (reference.isNull() || postAccount.isNull())
        return false;
    const QString digits = justInts(reference);
    if (digits.isEmpty() || integerValueIsZero(digits))
        return false;
    if (!checkPAWithRef(postAccount) && !checkPAWithEuroRef(postAccount))
        return false;
    if (digits.size() < 2 || digits.size() > 27)
        return false;
    return checkSumModulo10(digits);
}

bool CheckSum::isPrefixPAWithoutRefValid(const QString& text)
{
    return text.size() >= 3 && !startsWith(text, u"01");
}

const CheckSum::PostAccountForbiddenSet& CheckSum::forbiddenInPostAccountCharacterSet()
{
    static const PostAccountForbiddenSet set;
    return set;
}

bool CheckSum::postAccountContainsForbiddenCharacters(const QString& text)
{
    const PostAccountForbiddenSet& forbidden = forbiddenInPostAccountCharacterSet();
    for (QChar c : text)
        if (forbidden.contains(c))
            return true;
    return false;
}

bool CheckSum::checkPAWithoutRef(const QString& text)
{
    if (text.size() <= 2 || startsWith(text, u"01") || postAccountContainsForbiddenCharacters(text) ||
        digitCount(text) > 9)
        return false;
    QString nineDigits = text;
    return checkSumModulo10(formatPA9(nineDigits));
}

bool CheckSum::checkPAWithRef(const QString& text)
{
    if (text.size() <= 2 || digitCount(text) > 9 || !startsWith(text, u"01"))
        return false;
    QString nineDigits = text;
    return checkSumModulo10(formatPA9(nineDigits));
}

bool CheckSum::checkPAWithEuroRef(const QString& text)
{
    // More than 9 digits are refused as for the other accounts: cutting the number to 7 digits would
    // test, and accept, an account other than the one typed.
    if (text.size() <= 2 || digitCount(text) > 9 || !startsWith(text, u"03"))
        return false;
    QString nineDigits = text;
    return checkSumModulo10(formatPA9(nineDigits));
}

QString& CheckSum::formatPA9(QString& text)
{
    if (text.isNull())
        return text;
    const QString digits = justInts(text);
    if (digits.size() < 3)
        text = digits + QString(2 - digits.size(), u'0');
    else
        text = digits.left(2) + stuffedAtBeginning(digits.mid(2), 7);
    return text;
}

QString CheckSum::formattedPostAccount(const QString& text)
{
    const QString digits = justInts(text);
    if (digits.size() < 4)
        return QString();
    return QStringLiteral("%1-%2-%3").arg(digits.left(2), digits.mid(2, digits.size() - 3), digits.right(1));
}

QString CheckSum::postAccountAsFormattedOnSlip(const QString& text)
{
    if (text.size() < 5 || (!checkPAWithoutRef(text) && !checkPAWithRef(text)))
        return text;
    // The form is built from the 9 digits that were tested, so a dashed or spaced text does not keep
    // its separators inside the number.
    QString nineDigits = text;
    formatPA9(nineDigits);
    QString number = withoutLeadingZeros(nineDigits.mid(2, nineDigits.size() - 3));
    if (number.isEmpty())
        number = QStringLiteral("0");
    return QStringLiteral("%1-%2-%3").arg(nineDigits.left(2), number, nineDigits.right(1));
}

QString CheckSum::opticalFormattedClearing(const QString& clearing)
{
    if (clearing.isNull())
        return QString();
    return stuffedAtBeginning(justInts(clearing), 5);
}

QString CheckSum::opticalFormattedPostAccount(const QString& postAccount)
{
    if (checkPAWithRef(postAccount) || checkPAWithoutRef(postAccount) || checkPAWithEuroRef(postAccount)) {
        QString nineDigits = postAccount;
        return formatPA9(nineDigits);
    }
    return postAccount;
}

QString CheckSum::opticalFormattedBankAccount(const QString& bankAccount)
{
    if (bankAccount.isNull())
        return QString();
    return stuffedAtBeginning(justInts(bankAccount), 27);
}

bool CheckSum::checkIban(const QString& text)
{
    return isValidIBAN(text);
}

bool CheckSum::checkIbanCH(const QString& text)
{
    if (text.size() <= 2 || !(startsWith(text, u"CH") || startsWith(text, u"LI")))
        return false;
    return isValidIBAN(text);
}

bool CheckSum::checkQrIbanCH(const QString& text)
{
    if (!checkIbanCH(text))
        return false;
    const QString cleaned = withoutSpacesAndLineBreaks(text);
    return cleaned.size() >= 9 && isQRInstitutionId(QStringView(cleaned).mid(4, 5));
}

bool CheckSum::checkIsMaybeIbanCH(const QString& text)
{
    if (text.isNull())
        return false;
    if (text.size() <= 2 || !(startsWith(text, u"CH") || startsWith(text, u"LI")))
        return true;
    const QString cleaned = withoutSpaces(text);
    if (cleaned.size() <= 18)
        return true;
    return cleaned.size() == 21 && isValidIBAN(cleaned);
}
