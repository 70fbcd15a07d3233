#include "rules/AccountRules.h"

#include "foundation/StringExtensions.h"
#include "rules/CheckSum.h"
#include "rules/RulesText.h"
#include "rules/ZVNISOCodes.h"

using namespace rulestext;

namespace {

constexpr qsizetype kSwissIbanLength = 21;
constexpr qsizetype kMaxIbanLength = 34;

bool hasSwissCountry(QStringView text)
{
    return text.startsWith(u"CH") || text.startsWith(u"LI");
}

// Folds one IBAN character into a running remainder modulo 97; false for a character that is neither
// an ASCII letter nor a digit.
inline bool foldMod97(QChar c, int& remainder)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') {
        remainder = (remainder * 10 + (u - u'0')) % 97;
        return true;
    }
    const char16_t upper = (u >= u'a' && u <= u'z') ? char16_t(u - 32) : u;
    if (upper >= u'A' && upper <= u'Z') {
        remainder = (remainder * 100 + (upper - u'A' + 10)) % 97;
        return true;
    }
    return false;
}

} // namespace

const QStringList& ibanCharacterTable()
{
    return CheckSum::referenceArray();
}

const QHash<QString, int>& ibanLetterValues()
{
    static const QHash<QString, int> values = [] {
        QHash<QString, int> table;
        for (int i = 0; i < 26; ++i)
            table.insert(QString(QChar(u'A' + i)), 10 + i);
        return table;
    }();
    return values;
}

bool isValidIBAN(QStringView text)
{
    // One pass over the text without building any copy: the characters (spaces skipped) are kept in a
    // small buffer so that the first four can be folded in after the rest.
    char16_t chars[kMaxIbanLength];
    qsizetype count = 0;
    for (QChar c : text) {
        if (c == u' ')
            continue;
        if (count == kMaxIbanLength)
            return false;
        chars[count++] = c.unicode();
    }
    if (count < 6)
        return false;
    // Country letters and numeric check digits 02 to 98 in front, as ISO 13616 writes them: without this
    // a plain account number of digits passes one time in 97.
    if (!isAsciiLetter(QChar(chars[0])) || !isAsciiLetter(QChar(chars[1])) ||
        !isAsciiDigit(QChar(chars[2])) || !isAsciiDigit(QChar(chars[3])))
        return false;
    const int checkDigits = (chars[2] - u'0') * 10 + (chars[3] - u'0');
    if (checkDigits < 2 || checkDigits > 98)
        return false;
    int remainder = 0;
    for (qsizetype i = 4; i < count; ++i)
        if (!foldMod97(QChar(chars[i]), remainder))
            return false;
    for (qsizetype i = 0; i < 4; ++i)
        foldMod97(QChar(chars[i]), remainder);
    return remainder == 1;
}

bool isValidIBAN(const QString& text)
{
    return !text.isNull() && isValidIBAN(QStringView(text));
}

bool isSwissIBAN(const QString& text)
{
    if (text.isNull())
        return false;
    const QString cleaned = withoutSpaces(text);
    return cleaned.size() == kSwissIbanLength && hasSwissCountry(cleaned) &&
           isValidIBAN(QStringView(cleaned));
}

bool isSwissIBANWithoutSpaces(const QString& text)
{
    return isSwissIBAN(text) && !text.contains(u' ');
}

bool isQRInstitutionId(QStringView five)
{
    if (five.size() != 5)
        return false;
    for (QChar c : five)
        if (!isAsciiDigit(c))
            return false;
    const int id = five.toInt();
    return id >= 30000 && id <= 31999;
}

bool isQRIBAN(const QString& text)
{
    if (!isSwissIBAN(text))
        return false;
    const QString cleaned = withoutSpacesAndLineBreaks(text);
    return isQRInstitutionId(QStringView(cleaned).mid(4, 5));
}

bool isSwissNonQRIBAN(const QString& text)
{
    return isSwissIBAN(text) && !isQRIBAN(text);
}

bool startsWithTwoLetters(const QString& text)
{
    return text.size() > 2 && isAsciiLetter(text.at(0)) && isAsciiLetter(text.at(1));
}

QString institutionIdOfIBAN(const QString& text)
{
    const QString cleaned = withoutSpaces(text);
    if (cleaned.size() <= 9)
        return QString();
    const QStringView five = QStringView(cleaned).mid(4, 5);
    for (QChar c : five)
        if (!isAsciiDigit(c))
            return QString();
    return QString::number(five.toInt());
}

QString accountPartOfSwissIBAN(const QString& text)
{
    const QString cleaned = withoutSpaces(text);
    if (cleaned.size() <= 20)
        return QString();
    return cleaned.mid(9, 12);
}

QString postalAccountFromIBAN(const QString& text)
{
    const QString digits = withoutSpaces(withoutLeadingZeros(accountPartOfSwissIBAN(text)));
    if (digits.size() < 3)
        return QString();
    if (digits.size() > 9) {
        // Not a postal account; the dashed form only lets the account test refuse it.
        return QStringLiteral("%1-%2-%3")
            .arg(digits.left(2), withoutLeadingZeros(digits.mid(2, digits.size() - 3)), digits.right(1));
    }
    // Read as the 9-digit form, so that a prefix with a leading zero (01, 03) keeps it.
    const QString nine = stuffedAtBeginning(digits, 9);
    const QString number = withoutLeadingZeros(nine.mid(2, 6));
    if (number.isEmpty())
        return QString();
    return QStringLiteral("%1-%2-%3").arg(nine.left(2), number, nine.right(1));
}

QString ibanWithClearingAndAccount(const QString& account, const QString& clearing)
{
    if (account.isNull() || clearing.isNull())
        return QString();
    // A clearing or account that does not fit its field is refused rather than cut: a cut number would
    // make a well-formed IBAN of another account.
    if (clearing.isEmpty() || clearing.size() > 5 || justInts(clearing).size() != clearing.size())
        return QString();
    const QString accountPart = ibanSavy(account);
    if (accountPart.isEmpty() || accountPart.size() > 12)
        return QString();
    const QString bban = stuffedAtBeginning(clearing, 5) + stuffedAtBeginning(accountPart, 12);
    const QString checkDigits = ibanCheckDigits(ibanDigitString(bban + QStringLiteral("CH00")));
    if (checkDigits.isNull())
        return QString();
    return QStringLiteral("CH") + checkDigits + bban;
}

QString ibanDigitString(const QString& text)
{
    return CheckSum::IbanLetterConverter(text);
}

QString ibanCheckDigits(const QString& digits)
{
    if (digits.isEmpty())
        return QString();
    const qint64 remainder = CheckSum::divideMod97(digits);
    if (remainder < 0)
        return QString();
    return QStringLiteral("%1").arg(98 - remainder, 2, 10, QLatin1Char('0'));
}

bool isValidPostalAccount(const QString& text)
{
    return !text.isNull() && CheckSum::checkPAWithoutRef(text);
}

bool isValidPostalAccountOrPostFinanceIBAN(const QString& text)
{
    QString account = text;
    if (isSwissIBAN(text)) {
        if (institutionIdOfIBAN(text) != QLatin1String("9000"))
            return false;
        account = postalAccountFromIBAN(text);
    }
    return !account.isNull() && CheckSum::checkPAWithoutRef(account);
}

QString dashedPostalAccount(const QString& text)
{
    QString current = text;
    for (;;) {
        if (!CheckSum::checkPAWithoutRef(current))
            return QString();
        const QStringList parts = current.split(u'-');
        if (parts.size() == 3) {
            const bool allFilled = !parts[0].isEmpty() && !parts[1].isEmpty() && !parts[2].isEmpty();
            // Kept as typed only when it reads as prefix-number-check digit; "250-98-767" is rebuilt.
            if (allFilled && parts[0].size() == 2 && parts[2].size() == 1)
                return current;
            if (!allFilled) {
                current.remove(u'-');
                continue;
            }
        }
        current.remove(u'-');
        if (current.size() < 4)
            return QString();
        return QStringLiteral("%1-%2-%3")
            .arg(current.left(2), current.mid(2, current.size() - 3), current.right(1));
    }
}

QString ibanForPostalAccount(const QString& text)
{
    if (!isValidPostalAccountOrPostFinanceIBAN(text))
        return QString();
    if (isSwissIBAN(text))
        return asciiUpperCased(text);
    // The 9 digits are those the account test has just checked.
    QString nineDigits = text;
    CheckSum::formatPA9(nineDigits);
    const QString bban = QStringLiteral("09000") + stuffedAtBeginning(nineDigits, 12);
    const QString checkDigits = ibanCheckDigits(ibanDigitString(bban + QStringLiteral("CH00")));
    if (checkDigits.isNull())
        return QString();
    return QStringLiteral("CH") + checkDigits + bban;
}

QStringList postalAccountsInString(const QString& text)
{
    QStringList found;
    if (text.isNull())
        return found;
    for (const QString& part : text.split(u'_'))
        if (CheckSum::checkPAWithoutRef(part) && !found.contains(part))
            found.append(part);
    return found;
}

QStringList swissIBANsInString(const QString& text)
{
    // Every position holding "CH" or "LI" is a candidate, in order, so that a Liechtenstein IBAN is
    // found wherever it stands.
    QStringList found;
    const QString cleaned = withoutSpaces(text);
    qsizetype pos = 0;
    while (pos + kSwissIbanLength <= cleaned.size()) {
        if (!hasSwissCountry(QStringView(cleaned).mid(pos, 2))) {
            ++pos;
            continue;
        }
        const QString candidate = cleaned.mid(pos, kSwissIbanLength);
        if (isSwissIBAN(candidate)) {
            if (!found.contains(candidate))
                found.append(candidate);
            pos += kSwissIbanLength;
        } else {
            ++pos;
        }
    }
    return found;
}

bool isValidBIC(const QString& text, QString* cleanedBIC)
{
    if (cleanedBIC)
        *cleanedBIC = QString();
    if (text.isNull())
        return false;
    const QString cleaned = asciiUpperCased(withoutSpaces(text));
    if (cleaned.size() <= 7)
        return false;
    if (!ZVNISOCodes::sharedISOCodes().codeExists(cleaned.mid(4, 2)))
        return false;
    // "[A-Z]{6}[A-Z2-9][A-NP-Z0-9]([A-Z0-9]{3})?" over the whole text.
    if (cleaned.size() != 8 && cleaned.size() != 11)
        return false;
    auto upper = [](QChar c) { return c >= u'A' && c <= u'Z'; };
    for (qsizetype i = 0; i < 6; ++i)
        if (!upper(cleaned.at(i)))
            return false;
    const QChar location1 = cleaned.at(6);
    const QChar location2 = cleaned.at(7);
    if (!(upper(location1) || (location1 >= u'2' && location1 <= u'9')))
        return false;
    if (!((upper(location2) && location2 != u'O') || isAsciiDigit(location2)))
        return false;
    for (qsizetype i = 8; i < cleaned.size(); ++i)
        if (!upper(cleaned.at(i)) && !isAsciiDigit(cleaned.at(i)))
            return false;
    if (cleanedBIC)
        *cleanedBIC = cleaned;
    return true;
}

QString formattedIBAN(const QString& text)
{
    if (!isValidIBAN(text))
        return text;
    // One display form for IBANs everywhere: a leading "IBAN" label goes, the letters "IBAN" inside the
    // number stay.
    const QString grouped = ibanFormattedString(asciiUpperCased(text));
    return grouped.isNull() ? text : grouped;
}

QString referenceInGroupsOfFive(const QString& text)
{
    if (text.isEmpty())
        return text;
    const QString cleaned = withoutSpaces(text);
    if (cleaned.size() <= 5)
        return text;
    QString result;
    const qsizetype head = cleaned.size() % 5;
    if (head > 0)
        result = cleaned.left(head);
    for (qsizetype i = head; i < cleaned.size(); i += 5) {
        if (!result.isEmpty())
            result.append(u' ');
        result.append(QStringView(cleaned).mid(i, 5));
    }
    return result;
}

bool isDigitsOnly(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c.category() != QChar::Number_DecimalDigit)
            return false;
    return true;
}

bool isNonBlankString(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c != u' ')
            return true;
    return false;
}
