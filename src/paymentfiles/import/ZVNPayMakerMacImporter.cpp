/*
 * Reads own accounts and payments from a flat list of text tokens, where a value lies at a fixed
 * distance after a named marker. Both parsers first cut the list into groups and drop those too
 * short to hold their fields. Accounts are then read by position within the group, while payments
 * go through valueForAttribute, which searches the group for the attribute's marker. For payments,
 * the class name decides which attributes fill which keys of the record. Nothing is kept between
 * calls but constant tables.
 */
#include "paymentfiles/import/ZVNPayMakerMacImporter.h"

#include "rules/AccountRules.h"

#include <QHash>

namespace {

struct Marker
{
    const char* token;
    // Counted in tokens from the marker itself, so 1 is the token right after it.
    int offset;
};

// Attribute -> its marker token and the offset of its value after it.
const QHash<QString, Marker>& attributeMarkers()
{
    // Several attributes may point at the same token: "benNameB" and "bankName" both read the
    // eleventh token after "RecipientAddress". The payment class decides in parsedPayments whether
    // that text is the beneficiary's or the bank's.
    static const QHash<QString, Marker> markers = {
        {QStringLiteral("date"), {"DueDate", 1}},
        {QStringLiteral("amount"), {"Amount", 1}},
        {QStringLiteral("currency"), {"Currency", 1}},
        {QStringLiteral("modificationDate"), {"ModificationDate", 1}},
        {QStringLiteral("accAccountNumber"), {"AccountingCreditId", 1}},
        {QStringLiteral("accText"), {"AccountingText", 1}},
        {QStringLiteral("myAccountID"), {"DebitAccountKey", 1}},
        {QStringLiteral("transactionSequence"), {"TransactionSequence", 1}},
        {QStringLiteral("benClearingSEPA"), {"RecipientClearingString", 1}},
        {QStringLiteral("salary"), {"IsSalaryPayment", 3}},
        {QStringLiteral("benAccountB"), {"ESRAccountId", 4}},
        {QStringLiteral("benAccount"), {"BeneficiaryAccountId", 5}},
        {QStringLiteral("benClearing"), {"RecipientClearingId", 5}},
        {QStringLiteral("bankPostAccount"), {"RecipientAccountId", 5}},
        {QStringLiteral("benAddress1"), {"BeneficiaryAddress", 5}},
        {QStringLiteral("benAddress2"), {"BeneficiaryAddress", 7}},
        {QStringLiteral("benCountryISO"), {"BeneficiaryAddress", 9}},
        {QStringLiteral("benName"), {"BeneficiaryAddress", 11}},
        {QStringLiteral("benZip"), {"BeneficiaryAddress", 13}},
        {QStringLiteral("benCity"), {"BeneficiaryAddress", 15}},
        {QStringLiteral("benAddress1B"), {"RecipientAddress", 5}},
        {QStringLiteral("benComplementMP"), {"RecipientAddress", 5}},
        {QStringLiteral("bankComplement"), {"RecipientAddress", 5}},
        {QStringLiteral("benAddress2B"), {"RecipientAddress", 7}},
        {QStringLiteral("benAddressMP"), {"RecipientAddress", 7}},
        {QStringLiteral("bankAddress"), {"RecipientAddress", 7}},
        {QStringLiteral("benCountryISOE"), {"RecipientAddress", 9}},
        {QStringLiteral("benNameB"), {"RecipientAddress", 11}},
        {QStringLiteral("bankName"), {"RecipientAddress", 11}},
        {QStringLiteral("benZipB"), {"RecipientAddress", 13}},
        {QStringLiteral("bankZip"), {"RecipientAddress", 13}},
        {QStringLiteral("benCityB"), {"RecipientAddress", 15}},
        {QStringLiteral("bankCity"), {"RecipientAddress", 15}},
        {QStringLiteral("benReference"), {"ReferenceNumber", 7}},
        {QStringLiteral("benCommunication"), {"BKStringList", 4}},
        {QStringLiteral("benCommunicationSEPA"), {"Message", 5}},
    };
    return markers;
}

// Up to four message lines from `first`, stopping before an empty token or "MaxLines"; empty when the group
// ends first.
QString messageLines(const QStringList& group, qsizetype first)
{
    // An empty first token means no message at all, even when later tokens hold text.
    if (first >= group.size() || group.at(first).isEmpty())
        return QString();
    QStringList lines;
    // The tokens "Invoice 12", "May", "MaxLines" give two lines, "Invoice 12" and "May". Without a
    // stop the loop ends after the fourth line or at the end of the group.
    for (qsizetype i = first; i < group.size() && lines.size() < 4; ++i) {
        const QString& token = group.at(i);
        if (token.isEmpty() || token == QLatin1String("MaxLines"))
            break;
        lines << token;
    }
    return lines.join(QLatin1Char('\n'));
}

// An optional "-" or "+" and at least one ASCII digit, nothing else: a whole number of any size.
bool isDecimalInteger(const QString& text)
{
    // Steps over one sign; an empty text or a sign alone then has no digit left and is refused.
    // The digits are compared with ASCII "0" to "9" because decimalSuccessor calculates on the
    // character codes.
    qsizetype i = text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+')) ? 1 : 0;
    if (i >= text.size())
        return false;
    for (; i < text.size(); ++i)
        if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9'))
            return false;
    return true;
}

// n + 1 for a decimal integer text (isDecimalInteger) of any size, in plain decimal: worked on the digits, as
// an identifier may lie at or beyond the ends of 64 bits ("9223372036854775807" gives
// "9223372036854775808", "-1" gives "0", "007" gives "8").
QString decimalSuccessor(const QString& text)
{
    // The text must have passed isDecimalInteger: the steps below take each character after the
    // sign for a digit.
    const bool negative = text.startsWith(QLatin1Char('-'));
    QString digits = text.mid(text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+')) ? 1 : 0);
    // The last digit always stays, so "000" becomes "0" and not an empty text.
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    // Zero is settled here for either sign. In the negative branch below, the loop over trailing
    // zeros would otherwise run past the front of the text.
    if (digits == QLatin1String("0"))
        return QStringLiteral("1");
    if (!negative) {
        // Add one: trailing nines become zeros, the digit before them goes up (or a 1 goes in front).
        qsizetype i = digits.size() - 1;
        // "199" becomes "100" in this loop and then "200" as the first digit goes up; "99" becomes
        // "00", i falls to -1 and the 1 in front makes "100".
        while (i >= 0 && digits.at(i) == QLatin1Char('9'))
            digits[i--] = QLatin1Char('0');
        if (i < 0)
            digits.prepend(QLatin1Char('1'));
        else
            digits[i] = QChar(digits.at(i).unicode() + 1);
        return digits;
    }
    // -m + 1 = -(m - 1): trailing zeros become nines, the digit before them goes down.
    qsizetype i = digits.size() - 1;
    // The loop stops in time because zero was dealt with above, so some digit is not 0. "-100" has
    // the digits "100", which become "199" here, "099" in the next step and "99" without the
    // leading zero, giving "-99".
    while (digits.at(i) == QLatin1Char('0'))
        digits[i--] = QLatin1Char('9');
    digits[i] = QChar(digits.at(i).unicode() - 1);
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    // "-1" ends with the digit 0, which is returned without a sign.
    return digits == QLatin1String("0") ? digits : QLatin1Char('-') + digits;
}

QString firstOr(const QString& first, const QString& second)
{
    return first.isEmpty() ? second : first;
}

} // namespace

// A token must equal one of these names to open a payment group. The tokens of a class not listed
// here count towards the group before them. A class added here also needs its own branch in
// parsedPayments, or only the shared keys are filled.
const QStringList& ZVNPayMakerMacImporter::paymentClasses()
{
    static const QStringList classes = {
        QStringLiteral("EZAG22Payment"),   QStringLiteral("EZAG24Payment"),   QStringLiteral("EZAG28Payment"),
        QStringLiteral("EZAG34Payment"),   QStringLiteral("EZAG37Payment"),   QStringLiteral("DTA826Payment"),
        QStringLiteral("DTA827BzPayment"), QStringLiteral("DTA827PzPayment"), QStringLiteral("DTA830Payment"),
    };
    return classes;
}

QMap<QString, PMMRecord> ZVNPayMakerMacImporter::parsedMyAccounts(const QStringList& dump)
{
    // Positions count from the "DebitAccount" token as 0. The highest is 58, so the length test
    // below keeps each look-up within the group; a larger position would need a larger minimum.
    static const std::pair<int, const char*> positions[] = {
        {8, "myAccount"},     {18, "myClearing"},   {24, "myCurrency"}, {34, "myAccountID"},
        {46, "myComplement"}, {48, "myAddress"},    {50, "myCountryIso"}, {52, "myName"},
        {54, "myZip"},        {56, "myCity"},       {58, "myAccountName"},
    };
    QMap<QString, PMMRecord> accounts;
    // Per taken identifier, the last number it moved on to: every number between it and that one is taken
    // already, so the next account of the same identifier looks on from there (many accounts of one
    // identifier would otherwise each try all the numbers before them).
    QHash<QString, QString> movedOnTo;
    const QString marker = QStringLiteral("DebitAccount");
    qsizetype start = dump.indexOf(marker);
    while (start >= 0) {
        // The search starts one token on, so as not to find the same marker again. For the last
        // account it gives -1: the group then runs to the end of the dump, and the loop stops.
        qsizetype end = dump.indexOf(marker, start + 1);
        const qsizetype length = (end < 0 ? dump.size() : end) - start;
        // A shorter group is passed over without an error.
        if (length >= 60) {
            PMMRecord record;
            for (const auto& [position, key] : positions)
                record.insert(QLatin1String(key), dump.at(start + position));
            QString id = record.value(QStringLiteral("myAccountID"));
            if (accounts.contains(id)) {
                // A taken identifier moves on to the first free number after it.
                const QString taken = id;
                // Three accounts with the identifier "12" get "12", "13" and "14": the second
                // counts up from 12, the third goes on from the 13 noted for "12". An identifier
                // that is no whole number counts from 0, so its second account tries "1" first.
                id = movedOnTo.value(taken, isDecimalInteger(taken) ? taken : QStringLiteral("0"));
                do
                    id = decimalSuccessor(id);
                while (accounts.contains(id));
                movedOnTo.insert(taken, id);
                // The record must carry the same identifier as its key in the map.
                record.insert(QStringLiteral("myAccountID"), id);
            }
            accounts.insert(id, record);
        }
        start = end;
    }
    // The map orders accounts by identifier as text, not as they came in the dump: "10" stands
    // before "9".
    return accounts;
}

// Null stands alike for an unknown attribute, a marker the group lacks and a value past the
// group's end, so callers test only for an empty text.
QString ZVNPayMakerMacImporter::valueForAttribute(const QString& attribute, const QStringList& group)
{
    const auto it = attributeMarkers().constFind(attribute);
    if (it == attributeMarkers().constEnd())
        return QString();
    const QLatin1String marker(it->token);
    const bool isMessage = attribute == QLatin1String("benCommunication") ||
                           attribute == QLatin1String("benCommunicationSEPA");
    for (qsizetype i = 0; i < group.size(); ++i) {
        if (group.at(i) != marker)
            continue;
        const qsizetype at = i + it->offset;
        if (isMessage) {
            // A message whose first line would lie past the group's end is looked for further on.
            if (at >= group.size())
                continue;
            return messageLines(group, at);
        }
        // For attributes other than messages the first marker decides: when its value would lie
        // past the end, later markers of the same name are not tried.
        if (at >= group.size())
            return QString();
        // Only the token "1" marks a salary payment; any other text counts as none.
        if (attribute == QLatin1String("salary"))
            return group.at(at) == QLatin1String("1") ? QStringLiteral("SALA") : QString();
        return group.at(at);
    }
    return QString();
}

QList<PMMRecord> ZVNPayMakerMacImporter::parsedPayments(const QStringList& dump)
{
    const QStringList& classes = paymentClasses();
    // A group starts at the token before each payment class name.
    QList<qsizetype> starts;
    // Starts at 1 because a group begins one token before its class name; a class name as the very
    // first token opens no group.
    for (qsizetype i = 1; i < dump.size(); ++i)
        if (classes.contains(dump.at(i)))
            starts << i - 1;
    QList<PMMRecord> payments;
    for (qsizetype g = 0; g < starts.size(); ++g) {
        const qsizetype from = starts.at(g);
        // Class names at tokens 5 and 120 give starts 4 and 119, so the first group holds tokens 4
        // to 118, which is 115 tokens and enough for the test below. The last group runs to the
        // end of the dump.
        const qsizetype to = g + 1 < starts.size() ? starts.at(g + 1) : dump.size();
        if (to - from < 98)
            continue;
        const QStringList group = dump.mid(from, to - from);
        // Each call searches the group from its beginning, so the order in which the attributes
        // are asked for does not matter.
        auto value = [&group](const char* attribute) {
            return valueForAttribute(QLatin1String(attribute), group);
        };
        PMMRecord r;
        // The class name is the second token, as the group starts one token before it.
        const QString type = group.at(1);
        r.insert(QStringLiteral("pmmPaymentType"), type);
        // Filled for each class before the branches; the DTA827PzPayment branch reads the currency
        // back from the record.
        for (const char* key : {"date", "amount", "currency", "modificationDate", "myAccountID",
                                "accAccountNumber", "accText", "salary"})
            r.insert(QLatin1String(key), value(key));
        // For keys whose attribute has the same name; set below is for keys filled from another
        // attribute or with a fixed text.
        auto same = [&](std::initializer_list<const char*> keys) {
            for (const char* key : keys)
                r.insert(QLatin1String(key), value(key));
        };
        auto set = [&](const char* key, const QString& text) { r.insert(QLatin1String(key), text); };

        if (type == QLatin1String("EZAG22Payment")) {
            // With a beneficiary account the recipient tokens describe the bank. Without one they
            // describe the beneficiary, so the other branch moves them into the beneficiary's keys
            // and leaves the bank's keys empty.
            if (!value("benAccount").isEmpty()) {
                same({"benAccount", "benName", "benZip", "benCity", "benClearing", "bankName", "bankZip",
                      "bankCity", "bankPostAccount", "benCommunication", "benCountryISO"});
                set("benAddress1", firstOr(value("benAddress1"), value("benAddress1B")));
                set("benAddress2", firstOr(value("benAddress2B"), value("benAddress2")));
            } else {
                set("benAccount", value("bankPostAccount"));
                set("benName", value("bankName"));
                set("benAddress1", value("benAddress1B"));
                set("benAddress2", firstOr(value("benAddress2"), value("benAddress2B")));
                set("benZip", value("bankZip"));
                set("benCity", value("bankCity"));
                set("benCommunication", firstOr(value("benCommunication"), value("benCityB")));
                same({"benCountryISO"});
            }
        } else if (type == QLatin1String("EZAG24Payment") || type == QLatin1String("EZAG34Payment")) {
            set("benName", value("bankName"));
            set("benAddress1", value("benComplementMP"));
            set("benAddress2", value("benAddressMP"));
            set("benZip", value("bankZip"));
            set("benCity", value("bankCity"));
            // Name, address and town above come from the recipient tokens. Neither class fills an
            // account or bank key, so those end up empty. The country is fixed for EZAG24Payment
            // and read from the dump for EZAG34Payment.
            same({"benCommunication"});
            set("benCountryISO",
                type == QLatin1String("EZAG24Payment") ? QStringLiteral("CH") : value("benCountryISOE"));
        } else if (type == QLatin1String("EZAG28Payment")) {
            // Carries a reference number and no message, so benCommunication stays empty. The
            // account comes from the "ESRAccountId" marker.
            same({"benName", "benAddress1", "benAddress2", "benZip", "benCity", "bankName", "bankComplement",
                  "bankAddress", "bankZip", "bankCity", "bankPostAccount", "benReference"});
            set("benAccount", value("benAccountB"));
            set("benCountryISO", QStringLiteral("CH"));
        } else if (type == QLatin1String("EZAG37Payment")) {
            // The clearing is read from "RecipientClearingString" here, not from
            // "RecipientClearingId" as in the EZAG22Payment and DTA827 branches.
            same({"benName", "benAddress1", "benAddress2", "benZip", "benCity", "benAccount", "benCountryISO",
                  "benCommunication", "bankName", "bankComplement", "bankAddress", "bankZip", "bankCity"});
            set("benClearing", value("benClearingSEPA"));
        } else if (type == QLatin1String("DTA826Payment")) {
            // The "ESRAccountId" value goes into the bank's post account here, while EZAG28Payment
            // puts it into the beneficiary's account.
            same({"benName", "benAddress1", "benAddress2", "benZip", "benCity", "benAccount", "benCountryISO",
                  "benReference", "bankName", "bankComplement", "bankAddress", "bankZip", "bankCity"});
            set("bankPostAccount", value("benAccountB"));
        } else if (type == QLatin1String("DTA827BzPayment")) {
            // No country is filled for this class, so the record holds an empty benCountryISO.
            same({"benName", "benAddress1", "benAddress2", "benZip", "benCity", "benAccount", "benClearing",
                  "benCommunication", "bankName", "bankZip", "bankCity"});
        } else if (type == QLatin1String("DTA827PzPayment")) {
            // Both accounts must be present for the recipient tokens to be read as the bank. If
            // either is missing, they are taken as the beneficiary.
            if (!value("benAccount").isEmpty() && !value("bankPostAccount").isEmpty()) {
                same({"benAccount", "benName", "benAddress1", "benAddress2", "benZip", "benCity",
                      "benCommunication", "benClearing", "bankName", "bankZip", "bankCity", "bankPostAccount"});
                const QString account = value("benAccount");
                // Has to follow the copying above: for a Swiss IBAN the institution number in the
                // account replaces the clearing taken from the dump.
                if (isSwissIBAN(account))
                    set("benClearing", institutionIdOfIBAN(account));
            } else {
                set("benAccount", value("bankPostAccount"));
                set("benName", value("bankName"));
                set("benAddress1", value("benAddress1B"));
                set("benAddress2", value("benAddress2B"));
                set("benZip", value("bankZip"));
                set("benCity", value("bankCity"));
                QString message = value("benCommunication");
                // A payment not in CHF gets its message on one line: "Invoice 12" and "May" on two
                // lines become "Invoice 12, May".
                if (r.value(QStringLiteral("currency")) != QLatin1String("CHF"))
                    message.replace(QLatin1Char('\n'), QLatin1String(", "));
                set("benCommunication", message);
            }
        } else if (type == QLatin1String("DTA830Payment")) {
            // The only class that fills bankCountryISO. Its message comes from the "Message"
            // marker first, and from "BKStringList" when that gives none.
            same({"benName", "benAddress1", "benAddress2", "benZip", "benCity", "benAccount", "bankName",
                  "bankZip", "bankCity", "bankComplement", "bankAddress"});
            set("benClearing", value("benClearingSEPA"));
            set("bankCountryISO", value("benCountryISOE"));
            set("benCommunication", firstOr(value("benCommunicationSEPA"), value("benCommunication")));
        }
        // Every key the class does not fill is empty.
        for (const char* key : {"benAccount", "benClearing", "benName", "benAddress1", "benAddress2", "benZip",
                                "benCity", "benCountryISO", "benReference", "benCommunication", "bankName",
                                "bankComplement", "bankAddress", "bankZip", "bankCity", "bankCountryISO",
                                "bankPostAccount"})
            if (!r.contains(QLatin1String(key)))
                r.insert(QLatin1String(key), QString());
        // By now the record has all the keys listed above, whatever its class, so a reader can
        // tell an unused key only by its empty text.
        payments << r;
    }
    return payments;
}
