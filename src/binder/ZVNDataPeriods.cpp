// The archive's selections of a binder's payments by year, quarter, month, currency, beneficiary, group,
// own account and order, and the years and currencies its buttons offer.
#include "binder/ZVNData.h"

#include "binder/BinderSharedStores.h"
#include "foundation/Localization.h"

#include <QSet>
#include <algorithm>
#include <optional>

namespace {

using ZVNDataPeriodsSelection = std::optional<PaymentList>; // none: no restriction

// A null, an empty and an "all" value count alike as no choice. The comparison is exact, so "All"
// would be looked up as an ordinary value.
bool zvnDataPeriodsIsAll(const QString& value)
{
    return value.isEmpty() || value == QLatin1String("all");
}

} // namespace

namespace {

// The payments in every restricting selection, in the order of the smallest one; only done payments when
// asked. Without any restriction, every payment of the binder.
PaymentList zvnDataPeriodsIntersection(const ZVNData& data, const QList<ZVNDataPeriodsSelection>& selections,
                                       bool doneOnly)
{
    // Stays null when no selection restricts. An engaged but empty selection is a real
    // restriction: with size 0 it becomes the smallest one, and the result is empty rather than
    // the whole binder.
    const PaymentList* smallest = nullptr;
    for (const auto& selection : selections) {
        // The strict comparison keeps the first of several equally small selections, so on a tie
        // the caller's order of selections decides the order of the result.
        if (selection && (!smallest || selection->size() < smallest->size()))
            smallest = &*selection;
    }
    // Walking the smallest list keeps the number of membership tests low. With 120 payments for
    // the year, 80 for the currency and no quarter, the 80 are walked and each is looked up among
    // the 120. The pointer refers into the caller's selections, which outlive this call.
    const PaymentList& start = smallest ? *smallest : data.allPayments();
    // Payments are matched by address and not by content, so the selections must share the same
    // payment objects. An equal copy of a payment would not be found.
    QList<QSet<const Payment*>> others;
    for (const auto& selection : selections) {
        // The starting list is recognised by its address. Comparing sizes or contents instead
        // could also skip a different selection that happens to look the same. An unrestricted
        // entry is skipped before it is dereferenced.
        if (!selection || &*selection == smallest)
            continue;
        QSet<const Payment*> members;
        members.reserve(selection->size());
        for (const auto& payment : *selection)
            members.insert(payment.get());
        others.append(std::move(members));
    }
    const int orderNumber = PaymentAttributeIndex::orderNumberAttribute();
    const PaymentAttributeIndex& index = data.allIndexedPayments();
    PaymentList result;
    QSet<const Payment*> seen;
    for (const auto& payment : start) {
        const Payment* address = payment.get();
        // A payment that a selection lists twice enters the result once, at its first place.
        if (seen.contains(address))
            continue;
        // With no other sets this test holds for every payment, so a single restriction, or none
        // at all, passes its whole starting list on to the order number test.
        if (!std::all_of(others.cbegin(), others.cend(), [&](const auto& set) { return set.contains(address); }))
            continue;
        // Whether a payment is done is read from the index and not from the payment itself. It is
        // dropped when its filed order number is the number 0; a number such as 17 keeps it, and
        // so does a missing key or a key of another type.
        if (doneOnly) {
            const auto key = index.filedKey(PaymentAttributeIndex::addressOf(address), orderNumber);
            if (key && key->type == PaymentAttributeIndex::Key::Number && key->number == 0)
                continue;
        }
        seen.insert(address);
        result.append(payment);
    }
    return result;
}

} // namespace

// --- Basic selections ---------------------------------------------------------------------------------------

PaymentList ZVNData::allPaymentsForYear(const QString& year) const
{
    // Without a chosen year this gives every payment, including those with order number 0. The
    // combined selections below filter those out; the basic ones do not.
    return zvnDataPeriodsIsAll(year) ? allPayments_ : paymentsForAttributeValue(QStringLiteral("paymentsYear"), year);
}

// Follows the rule for years: no choice gives every payment, and a quarter must be spelled as the
// index files it under paymentsQuarter.
PaymentList ZVNData::allPaymentsForQuarter(const QString& quarter) const
{
    return zvnDataPeriodsIsAll(quarter) ? allPayments_
                                        : paymentsForAttributeValue(QStringLiteral("paymentsQuarter"), quarter);
}

// A currency without payments leads to the attribute lookup and not to the full list, so an
// unknown currency is never taken for "all".
PaymentList ZVNData::allPaymentsForCurrency(const QString& currency) const
{
    return zvnDataPeriodsIsAll(currency) ? allPayments_
                                         : paymentsForAttributeValue(QStringLiteral("currency"), currency);
}

PaymentList ZVNData::allPaymentsForMonth(const QString& month) const
{
    // A null month selects nothing, whereas a null year, quarter or currency selects everything.
    // "all" has no special meaning here either and is looked up like any other month.
    if (month.isNull())
        return {};
    return allPaymentsForAttributeWithValue(QStringLiteral("paymentsMonth"), month);
}

PaymentList ZVNData::allPaymentsForAttributeWithValue(const QString& attribute, const QVariant& value) const
{
    // Groups have their own selection, which takes the name as text; the other attributes are
    // looked up by the variant as given, so its type is passed on.
    if (attribute == QLatin1String("group"))
        return allPaymentsInGroup(value.toString());
    return paymentsForAttributeValue(attribute, value);
}

// --- Combined selections of done payments ---------------------------------------------------------------------

namespace {

// Turns a choice into what the intersection expects: none for "all", otherwise the list, even an
// empty one. Both arguments are evaluated before the call, so the list must already be selected
// from the same value.
ZVNDataPeriodsSelection zvnDataPeriodsRestriction(const QString& value, const PaymentList& selected)
{
    // Passing the full list instead would make the intersection build a set of every payment just
    // to let all of them through.
    if (zvnDataPeriodsIsAll(value))
        return std::nullopt;
    return selected;
}

} // namespace

// Combines up to three restrictions. If year, quarter and currency are all open, every payment of
// the binder is walked and just those with a filed order number 0 are left out.
PaymentList ZVNData::paymentsInYearQuarterWithCurrency(const QString& year, const QString& quarter,
                                                       const QString& currency) const
{
    return zvnDataPeriodsIntersection(*this,
                                      {zvnDataPeriodsRestriction(year, allPaymentsForYear(year)),
                                       zvnDataPeriodsRestriction(currency, allPaymentsForCurrency(currency)),
                                       zvnDataPeriodsRestriction(quarter, allPaymentsForQuarter(quarter))},
                                      true);
}

PaymentList ZVNData::paymentsForYearQuarterCurrencyAttributeNameValue(const QString& year, const QString& quarter,
                                                                      const QString& currency,
                                                                      const QString& attribute,
                                                                      const QVariant& value) const
{
    // The attribute's list goes in without the "all" check, so it restricts in every case. A value
    // that selects no payments therefore empties the result, whatever year, currency and quarter
    // say.
    return zvnDataPeriodsIntersection(*this,
                                      {zvnDataPeriodsRestriction(year, allPaymentsForYear(year)),
                                       zvnDataPeriodsRestriction(currency, allPaymentsForCurrency(currency)),
                                       zvnDataPeriodsRestriction(quarter, allPaymentsForQuarter(quarter)),
                                       allPaymentsForAttributeWithValue(attribute, value)},
                                      true);
}

PaymentList ZVNData::paymentsForYearCurrencyAttributeNameValue(const QString& year, const QString& currency,
                                                               const QString& attribute, const QVariant& value) const
{
    // The null quarter counts as no choice, so the selection covers the whole year.
    return paymentsForYearQuarterCurrencyAttributeNameValue(year, QString(), currency, attribute, value);
}

PaymentList ZVNData::paymentsForYearCurrencyMonthAttributeNameValue(const QString& year, const QString& currency,
                                                                    const QString& month, const QString& attribute,
                                                                    const QVariant& value) const
{
    // Month and attribute restrict in every case. With year "2024", currency "all" and a null
    // month, the month's empty list is the smallest one and nothing is returned; callers that want
    // the whole year must use the selection without a month.
    return zvnDataPeriodsIntersection(*this,
                                      {zvnDataPeriodsRestriction(year, allPaymentsForYear(year)),
                                       zvnDataPeriodsRestriction(currency, allPaymentsForCurrency(currency)),
                                       allPaymentsForMonth(month), allPaymentsForAttributeWithValue(attribute, value)},
                                      true);
}

PaymentList ZVNData::paymentsInYearWithCurrencyForAll(const QString& year, const QString& currency,
                                                      const QString& month) const
{
    // Year and currency may be left open, but the month must be given, since a null one yields an
    // empty list.
    return zvnDataPeriodsIntersection(*this,
                                      {zvnDataPeriodsRestriction(year, allPaymentsForYear(year)),
                                       zvnDataPeriodsRestriction(currency, allPaymentsForCurrency(currency)),
                                       allPaymentsForMonth(month)},
                                      true);
}

PaymentList ZVNData::paymentsInYearQuarterWithCurrencyForOrderNumber(const QString& year, const QString& quarter,
                                                                     const QString& currency,
                                                                     qint64 orderNumber) const
{
    // The number travels as a variant to the attribute lookup. The done test still applies
    // afterwards, so a payment filed under number 0 does not come back even when 0 is asked for.
    return paymentsForYearQuarterCurrencyAttributeNameValue(year, quarter, currency, QStringLiteral("orderNumber"),
                                                            orderNumber);
}

PaymentList ZVNData::paymentsInYearQuarterWithCurrencyForBeneficiary(const QString& year, const QString& quarter,
                                                                     const QString& currency,
                                                                     const QString& beneficiary) const
{
    // The name must match the filed beneficiary; "all" is not treated as an open choice for this
    // argument.
    return paymentsForYearQuarterCurrencyAttributeNameValue(year, quarter, currency, QStringLiteral("beneficiary"),
                                                            beneficiary);
}

PaymentList ZVNData::paymentsInYearMonthWithCurrencyForBeneficiary(const QString& year, const QString& month,
                                                                   const QString& currency,
                                                                   const QString& beneficiary) const
{
    // The order of year, month and currency differs between the two signatures. All three are
    // strings, so the compiler would not notice a swap.
    return paymentsForYearCurrencyMonthAttributeNameValue(year, currency, month, QStringLiteral("beneficiary"),
                                                          beneficiary);
}

PaymentList ZVNData::paymentsInYearQuarterWithCurrencyForMyAccount(const QString& year, const QString& quarter,
                                                                   const QString& currency,
                                                                   const QString& account) const
{
    // The account may come in any representation that the binder can resolve to the account's
    // name. "all" is caught first and becomes a null name.
    const QString name = account == QLatin1String("all") ? QString() : myAccountNameWithAnyAccountRepresentation(account);
    // A null name, whether from "all" or from an account that could not be resolved, drops the
    // account restriction and keeps the other three.
    if (name.isNull())
        return paymentsInYearQuarterWithCurrency(year, quarter, currency);
    return paymentsForYearQuarterCurrencyAttributeNameValue(year, quarter, currency, QStringLiteral("myAccountName"),
                                                            name);
}

PaymentList ZVNData::paymentsInYearMonthWithCurrencyForMyAccount(const QString& year, const QString& month,
                                                                 const QString& currency,
                                                                 const QString& account) const
{
    // The account is used directly as the filed myAccountName, so the caller passes the name
    // itself. The quarter variant resolves other representations; this one does not, and "all" is
    // looked up literally.
    return paymentsForYearCurrencyMonthAttributeNameValue(year, currency, month, QStringLiteral("myAccountName"),
                                                          account);
}

PaymentList ZVNData::paymentsInYearQuarterWithCurrencyForGroup(const QString& year, const QString& quarter,
                                                               const QString& currency, const QString& group) const
{
    // The group for unfiled payments is recognised by its localized name, so the caller must pass
    // the text in the language currently in use. Its payments come from a separate selection,
    // which is already cut down to year and currency and then only needs the quarter.
    if (group == localizedUnfiledGroupName()) {
        return zvnDataPeriodsIntersection(
            *this,
            {unfiledPaymentsForYearCurrency(year, currency), zvnDataPeriodsRestriction(quarter, allPaymentsForQuarter(quarter))},
            true);
    }
    return paymentsForYearQuarterCurrencyAttributeNameValue(year, quarter, currency, QStringLiteral("group"), group);
}

PaymentList ZVNData::paymentsInYearMonthWithCurrencyForGroup(const QString& year, const QString& month,
                                                             const QString& currency, const QString& group) const
{
    // The month variant needs no second intersection, because the unfiled selection takes the
    // month itself.
    if (group == localizedUnfiledGroupName())
        return unfiledPaymentsForYearMonthCurrency(year, month, currency);
    return paymentsForYearCurrencyMonthAttributeNameValue(year, currency, month, QStringLiteral("group"), group);
}

PaymentList ZVNData::unfiledPaymentsForYearCurrency(const QString& year, const QString& currency) const
{
    // The unfiled payments always restrict: if there are none, the result is empty, even with year
    // and currency open.
    return zvnDataPeriodsIntersection(*this,
                                      {allUnfiledPaymentsSetInArchive(),
                                       zvnDataPeriodsRestriction(year, allPaymentsForYear(year)),
                                       zvnDataPeriodsRestriction(currency, allPaymentsForCurrency(currency))},
                                      true);
}

PaymentList ZVNData::unfiledPaymentsForYearMonthCurrency(const QString& year, const QString& month,
                                                         const QString& currency) const
{
    // As with the other month selections, a null month gives an empty result.
    return zvnDataPeriodsIntersection(*this,
                                      {allUnfiledPaymentsSetInArchive(),
                                       zvnDataPeriodsRestriction(year, allPaymentsForYear(year)),
                                       zvnDataPeriodsRestriction(currency, allPaymentsForCurrency(currency)),
                                       allPaymentsForMonth(month)},
                                      true);
}

// --- Years, currencies, orders --------------------------------------------------------------------------------

namespace {

QStringList zvnDataPeriodsKeys(const PaymentAttributeIndex& index, const QString& attribute)
{
    const int number = PaymentAttributeIndex::attributeNumber(attribute);
    QStringList keys;
    for (const QVariant& value : index.values(number)) {
        // A value counts as long as payments are filed under it, so one without payments offers no
        // choice.
        if (!value.isNull() && !index.payments(number, value).isEmpty())
            keys.append(value.toString());
    }
    keys.removeAll(QStringLiteral(""));
    // Different variants can give the same text, for instance the number 2024 and the string
    // "2024", so duplicates are removed after the conversion.
    keys.removeDuplicates();
    std::sort(keys.begin(), keys.end());
    return keys;
}

QStringList zvnDataPeriodsCountedKeys(const QMap<QString, qint64>& counts)
{
    QStringList keys;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        // A count of zero offers no button. "all" is left out because it is no single year or
        // currency.
        if (it.value() > 0 && !it.key().isEmpty() && it.key() != QLatin1String("all"))
            keys.append(it.key());
    }
    return keys; // a map's keys come sorted
}

} // namespace

QStringList ZVNData::allYearsForGraphs() const
{
    // Taken from the attribute index, while the years for the buttons come from the counts and the
    // shared stores; the two lists can differ.
    return zvnDataPeriodsKeys(index_, QStringLiteral("paymentsYear"));
}

QStringList ZVNData::allCurrenciesForGraphs() const
{
    return zvnDataPeriodsKeys(index_, QStringLiteral("currency"));
}

QMap<QString, QMap<QString, QVariantMap>> ZVNData::yearsAndCurrenciesForGraph() const
{
    // Builds an empty frame with years outside and currencies inside, each extended by "all".
    // Years 2023 and 2024 with CHF and EUR give three outer keys with three inner keys each, so
    // nine empty maps to fill.
    QStringList currencyKeys = allCurrenciesForGraphs();
    currencyKeys.append(QStringLiteral("all"));
    QStringList yearKeys = allYearsForGraphs();
    yearKeys.append(QStringLiteral("all"));
    QMap<QString, QVariantMap> currencies;
    for (const QString& currency : std::as_const(currencyKeys))
        currencies.insert(currency, QVariantMap());
    QMap<QString, QMap<QString, QVariantMap>> frame;
    // Each year receives its own value of the currency map, so filling one year later leaves the
    // others empty.
    for (const QString& year : std::as_const(yearKeys))
        frame.insert(year, currencies);
    return frame;
}

QStringList ZVNData::allYearsForButtons() const
{
    // A year shows a button as long as payments, statement entries or e-documents of it exist.
    QStringList years = zvnDataPeriodsCountedKeys(itemsForGraphs().paymentsYear);
    const BinderSharedStores& stores = BinderSharedStores::current();
    // Both stores may name years that the payments or the other store already gave, so each year
    // is checked against the growing list before it is added.
    for (const QStringList& more : {stores.allYearsInAbstracts(), stores.allYearsInEDocuments()}) {
        for (const QString& year : more) {
            if (!year.isEmpty() && year != QLatin1String("all") && !years.contains(year))
                years.append(year);
        }
    }
    // Added years land at the end: 2022 and 2024 from payments, then 2023 from a statement, must
    // still become 2022, 2023, 2024. Sorting as text is enough for four-digit years.
    std::sort(years.begin(), years.end());
    return years;
}

QStringList ZVNData::allCurrenciesForButtons() const
{
    return zvnDataPeriodsCountedKeys(itemsForGraphs().currency);
}

QMap<qint64, PaymentList> ZVNData::orderNumbersForPayments(const PaymentList& payments) const
{
    QMap<qint64, PaymentList> byOrder;
    for (const auto& payment : payments) {
        // Null entries are skipped. A payment without an order number joins those with number 0.
        // Within an order the payments keep their incoming sequence, and the map lists the orders
        // by ascending number.
        if (payment)
            byOrder[payment->orderNumber().value_or(0)].append(payment);
    }
    return byOrder;
}
