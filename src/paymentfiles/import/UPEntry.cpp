/*
 * Turns the text of table fields into typed record members. Two static tables map a field name to
 * a function that stores the text in its member; a caller gets that function from
 * setterForFieldName and calls it with the record and the text. Plain text is stored unchanged,
 * while a date or amount that cannot be read marks the payment through refuse and reading goes on.
 * From a filled UPMyAccount the blank-free number, the IBAN and finally the binder's MyAccount are
 * derived.
 */
#include "paymentfiles/import/UPEntry.h"

#include "model/MyAccount.h"
#include "rules/AccountRules.h"

#include <QHash>

namespace {

// A date field holds "yyyyMMdd" or nothing; anything else refuses the record.
QDateTime upDate(UPPayment& payment, const QString& field, const QString& text)
{
    // The caller stores the returned date even when it was refused, so whether a payment is usable
    // shows in its refusal, not in termin or archiv.
    const ImportedDate date = importedDate(text, {ImportedDateForm::CompactDate}, true);
    if (date.isRefused())
        payment.refuse(date.fault, field, text.trimmed());
    return date.startOfDay();
}

// A numeric field with "." before the decimals; empty, negative or anything else refuses the record.
std::optional<Decimal> upAmount(UPPayment& payment, const QString& field, const QString& text)
{
    const ImportedAmount amount = importedAmount(text, DecimalMark::Point);
    if (amount.isRefused())
        payment.refuse(amount.fault, field, text.trimmed());
    return amount.amount;
}

bool upFlag(const QString& text)
{
    // The comparison is exact: "t", " T" and an empty text all give false, and none of them
    // refuses the record.
    return text == QLatin1String("T");
}

QString withoutBlanks(const QString& text)
{
    // Null stays null and so remains distinct from an empty text. Only the ordinary space is
    // removed: "12 345" gives "12345", while tabs and no-break spaces stay.
    if (text.isNull())
        return text;
    QString result = text;
    result.remove(QLatin1Char(' '));
    return result;
}

using PaymentTable = QHash<QString, UPPayment::Setter>;
using AccountTable = QHash<QString, UPMyAccount::Setter>;

// Each macro makes one table entry. The lambdas must stay without captures, since only then do
// they convert to the plain function pointer Setter; this is also why the date and amount entries
// spell their field name out again inside the lambda.
#define UP_TEXT(Name, member) {QStringLiteral(Name), [](UPPayment& p, const QString& t) { p.member = t; }}
#define UP_FLAG(Name, member) {QStringLiteral(Name), [](UPPayment& p, const QString& t) { p.member = upFlag(t); }}
#define UP_ACCOUNT_TEXT(Name, member) {QStringLiteral(Name), [](UPMyAccount& a, const QString& t) { a.member = t; }}

// The payments tables' fields in the order they are read.
const QStringList& paymentFieldNames()
{
    // A name listed here needs an entry under the same spelling in paymentSetters, otherwise its
    // lookup gives null.
    static const QStringList names{
        "ZA",        "TERMIN",    "ARCHIV",    "LASTKONTO", "KONTOART",  "BETRAG",    "ENDKONTO",   "ENDADDR1",
        "ENDADDR2",  "ENDADDR3",  "ENDPLZ",    "ENDORT",    "BANKKONTO", "BANKSWIFT", "BANKADDR1",  "BANKADDR2",
        "BANKADDR3", "BANKPLZ",   "BANKORT",   "ANBC",      "BUCHUNG",   "REFNUM",    "GRUND",      "AUSLAND",
        "SWIFT",     "WAEHRUNG",  "LAND",      "INSTRUKT",  "SALAER",    "SOLL",      "KST",        "HABEN",
        "BOOKID",    "EXPORTIERT", "RESNUM1",  "RESSTR1",   "EBPP_TYPE", "EBPP_ID",   "KATEGORIE"};
    return names;
}

const PaymentTable& paymentSetters()
{
    // A hash, so the order of the entries has no effect; the reading order comes from
    // paymentFieldNames. Keys are case-sensitive: "Betrag" finds nothing.
    static const PaymentTable table{
        UP_TEXT("ZA", za),
        {QStringLiteral("TERMIN"), [](UPPayment& p, const QString& t) { p.termin = upDate(p, QStringLiteral("TERMIN"), t); }},
        {QStringLiteral("ARCHIV"), [](UPPayment& p, const QString& t) { p.archiv = upDate(p, QStringLiteral("ARCHIV"), t); }},
        UP_TEXT("LASTKONTO", lastkontoStored),
        UP_TEXT("KONTOART", kontoart),
        {QStringLiteral("BETRAG"), [](UPPayment& p, const QString& t) { p.betrag = upAmount(p, QStringLiteral("BETRAG"), t); }},
        UP_TEXT("ENDKONTO", endkonto),
        UP_TEXT("ENDADDR1", endaddr1),
        UP_TEXT("ENDADDR2", endaddr2),
        UP_TEXT("ENDADDR3", endaddr3),
        UP_TEXT("ENDPLZ", endplz),
        UP_TEXT("ENDORT", endort),
        UP_TEXT("BANKKONTO", bankkonto),
        UP_TEXT("BANKSWIFT", bankswift),
        UP_TEXT("BANKADDR1", bankaddr1),
        UP_TEXT("BANKADDR2", bankaddr2),
        UP_TEXT("BANKADDR3", bankaddr3),
        UP_TEXT("BANKPLZ", bankplz),
        UP_TEXT("BANKORT", bankort),
        UP_TEXT("ANBC", anbc),
        UP_TEXT("BUCHUNG", buchung),
        UP_TEXT("REFNUM", refnum),
        UP_TEXT("GRUND", grund),
        UP_FLAG("AUSLAND", ausland),
        UP_FLAG("SWIFT", swift),
        UP_TEXT("WAEHRUNG", waehrung),
        UP_TEXT("LAND", land),
        UP_TEXT("INSTRUKT", instrukt),
        UP_FLAG("SALAER", salaer),
        UP_TEXT("SOLL", soll),
        UP_TEXT("KST", kst),
        UP_TEXT("HABEN", haben),
        UP_TEXT("BOOKID", bookid),
        UP_FLAG("EXPORTIERT", exportiert),
        UP_TEXT("RESNUM1", resnum1),
        UP_TEXT("RESSTR1", resstr1),
        UP_TEXT("EBPP_TYPE", ebpp_type),
        UP_TEXT("EBPP_ID", ebpp_id),
        UP_TEXT("KATEGORIE", kategorie),
    };
    return table;
}

const AccountTable& accountSetters()
{
    static const AccountTable table{
        UP_ACCOUNT_TEXT("KONTO", kontoStored),
        {QStringLiteral("BC"),
         [](UPMyAccount& a, const QString& t) {
             bool ok = false;
             // Going through a number drops blanks around it and leading zeros: " 0042" becomes
             // "42", and both an empty text and "abc" become "0". After this setter bc is never
             // null; a null bc means the field was not set at all.
             const qlonglong value = t.trimmed().toLongLong(&ok);
             a.bc = ok ? QString::number(value) : QStringLiteral("0");
         }},
        UP_ACCOUNT_TEXT("BEZEICHNER", bezeichner),
        UP_ACCOUNT_TEXT("ADRESSE1", adresse1),
        UP_ACCOUNT_TEXT("ADRESSE2", adresse2),
        UP_ACCOUNT_TEXT("ADRESSE3", adresse3),
        UP_ACCOUNT_TEXT("PLZ", plz),
        UP_ACCOUNT_TEXT("ORT", ort),
        UP_ACCOUNT_TEXT("WAEHRUNG", waehrung),
    };
    return table;
}

#undef UP_TEXT
#undef UP_FLAG
#undef UP_ACCOUNT_TEXT

} // namespace

QString UPEntry::setterForField(const QString& field)
{
    // An empty field name gives a null string instead of a bare "set".
    if (field.isEmpty())
        return {};
    return QStringLiteral("set") + field.left(1).toUpper() + field.mid(1).toLower();
}

UPPayment::Setter UPPayment::setterForFieldName(const QString& field)
{
    // value() returns a null pointer for an unknown name and adds nothing to the shared table, so
    // the result must be tested before it is called.
    return paymentSetters().value(field);
}

const QStringList& UPPayment::fieldNames()
{
    return paymentFieldNames();
}

void UPPayment::refuse(ImportedValueFault fault, const QString& field, const QString& text)
{
    // The first fault wins: if TERMIN is refused and BETRAG after it, the message stays with
    // TERMIN. A field read well later does not lift the refusal.
    if (refusal != ImportedValueFault::None)
        return;
    refusal = fault;
    refusalField = field;
    refusalText = text;
}

QString UPPayment::lastkonto() const
{
    return withoutBlanks(lastkontoStored);
}

UPMyAccount::Setter UPMyAccount::setterForFieldName(const QString& field)
{
    return accountSetters().value(field);
}

const QStringList& UPMyAccount::fieldNames()
{
    static const QStringList names{"KONTO", "BC", "BEZEICHNER", "ADRESSE1", "ADRESSE2",
                                   "ADRESSE3", "PLZ", "ORT", "WAEHRUNG"};
    return names;
}

QString UPMyAccount::konto() const
{
    return withoutBlanks(kontoStored);
}

QString UPMyAccount::iban() const
{
    // The check runs on the number without blanks, so an IBAN stored in groups of four is
    // recognised too.
    const QString number = konto();
    return isSwissIBAN(number) ? number : QString();
}

QString UPMyAccount::filteredUpMyAccount(const QString& text)
{
    QString result = text;
    // "12-345.6/7" becomes "1234567". Blanks are not removed here.
    result.remove(QLatin1Char('.')).remove(QLatin1Char('-')).remove(QLatin1Char('/'));
    return result;
}

bool UPMyAccount::isKontoAnIbanOfAccount(const QString& account) const
{
    const QString number = konto();
    const QString filtered = filteredUpMyAccount(account);
    // An old account number counts as a match when its digits stand anywhere inside the Swiss
    // IBAN. The empty test is needed because every string contains the empty one, so a blank
    // account would match the first IBAN tried. An account text with blanks inside does not match,
    // since the IBAN side has none.
    return !filtered.isEmpty() && isSwissIBAN(number) && number.contains(filtered);
}

std::shared_ptr<MyAccount> UPMyAccount::myAccountRepresentation() const
{
    auto account = MyAccount::create();
    // The name falls back from the label to the number and then to the current time, so it is
    // never empty. Here an empty text counts as missing, unlike for the fields below.
    QString name = bezeichner;
    if (name.isEmpty())
        name = konto();
    if (name.isEmpty())
        name = QDateTime::currentDateTime().toString(Qt::ISODate);
    account->setMyAccountName(name);
    // "?" replaces a null member only; a text that was read but is empty stays empty. An account
    // made by mapCurrentUnknown has just its number and label, so its clearing, currency and
    // address fields all become "?".
    account->setMyClearing(bc.isNull() ? QStringLiteral("?") : bc);
    account->setMyBankNameShortUserDefined(QStringLiteral("UBS"));
    // An IBAN goes into both the account and the IBAN field; for any other number the IBAN field
    // gets a null string.
    account->setMyAccount(konto());
    account->setMyIBAN(iban());
    account->setMyCurrency(waehrung.isNull() ? QStringLiteral("?") : waehrung);
    account->setMyName(adresse1.isNull() ? QStringLiteral("?") : adresse1);
    account->setMyAdress(adresse2.isNull() ? QStringLiteral("?") : adresse2);
    account->setMyComplement(adresse3.isNull() ? QStringLiteral("?") : adresse3);
    account->setMyZip(plz.isNull() ? QStringLiteral("?") : plz);
    account->setMyCity(ort.isNull() ? QStringLiteral("?") : ort);
    account->setMyType(QStringLiteral(".dta"));
    return account;
}
