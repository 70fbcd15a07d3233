/*
 * Turns the binder's payments into twelve monthly totals per year, and from these derives the
 * graph's largest value, scale step, title and colours. A request runs from the month array
 * through the payment query of the graph's type to one summing routine, which converts other
 * currencies to francs when no single currency is chosen. Month arrays and maxima are cached by
 * year, currency and element, and summing also notes the currencies that had no rate. The title
 * reads those notes, so it needs the totals computed first. Caches and notes stay as they are
 * until resetGraphData() drops them together.
 */
#include "panes/ZVNGraphData.h"

#include "binder/ZVNData.h"
#include "foundation/Localization.h"
#include "model/Payment.h"
#include "platform/DateFormat.h"
#include "rules/ZVNExchangeRates.h"

#include <algorithm>

namespace {

const Decimal& graphDataHundred()
{
    static const Decimal hundred = *Decimal::fromString(QStringLiteral("100"));
    return hundred;
}

// Empty (or null) and "all" both mean no restriction. A single blank does not: it stands for "no
// previous year" and has to stay distinct from "any".
bool graphDataIsAny(const QString& value)
{
    return value.isEmpty() || value == QLatin1String("all");
}

// The month's payments of the graph type (archived payments only, as the binder's queries answer).
QList<std::shared_ptr<Payment>> graphDataPayments(ZVNGraphData::Type type, const ZVNData& data,
                                                  const QString& year, const QString& currency,
                                                  const QString& month, const QString& element)
{
    const QString anyCurrency = graphDataIsAny(currency) ? QStringLiteral("all") : currency;
    // There is no default label, so a Type without a case here ends at the empty list below and
    // its months total zero.
    switch (type) {
    case ZVNGraphData::Type::All:
        return data.paymentsInYearWithCurrencyForAll(year, anyCurrency, month);
    case ZVNGraphData::Type::Beneficiaries:
        return data.paymentsInYearMonthWithCurrencyForBeneficiary(year, month, anyCurrency, element);
    case ZVNGraphData::Type::Groups:
        return data.paymentsInYearMonthWithCurrencyForGroup(year, month, anyCurrency, element);
    case ZVNGraphData::Type::MyAccounts:
        return data.paymentsInYearMonthWithCurrencyForMyAccount(year, month, anyCurrency, element);
    case ZVNGraphData::Type::AllGroups:
        return {};
    }
    return {};
}

} // namespace

ZVNGraphData::Source::~Source() = default;

// `rates` may be null. Totals over all currencies then leave out every amount not in francs and
// note its currency as one without a rate.
ZVNGraphData::ZVNGraphData(Type type, const ZVNData& data, const Source& source, const ZVNExchangeRates* rates)
    : type_(type), data_(data), source_(source), rates_(rates)
{}

// Two identifiers lead to Type::All; the comparison is exact, and an unknown identifier gives no
// type rather than a default one.
std::optional<ZVNGraphData::Type> ZVNGraphData::typeForGraphSlipIdentifier(const QString& identifier)
{
    if (identifier == u"GraphForAll" || identifier == u"GraphForOrders")
        return Type::All;
    if (identifier == u"GraphForBeneficiaries")
        return Type::Beneficiaries;
    if (identifier == u"GraphForGroups")
        return Type::Groups;
    if (identifier == u"GraphForMyAccounts")
        return Type::MyAccounts;
    if (identifier == u"GraphForAllGroups")
        return Type::AllGroups;
    return std::nullopt;
}

// Adds up in hundredths: amountAsDecimal() is taken as it is, while converted amounts are
// multiplied by 100 to match. With one currency chosen nothing is converted or checked, so the
// payments must already be filtered to that currency.
Decimal ZVNGraphData::totalAmountForPayments(const QList<std::shared_ptr<Payment>>& payments,
                                             const QString& currency)
{
    Decimal total = Decimal::zero();
    const bool inFrancs = graphDataIsAny(currency);
    for (const auto& payment : payments) {
        if (!payment)
            continue;
        // A payment without a status counts as 0 and so is included; only 14 and 15 are left out.
        const int status = payment->status().value_or(0);
        if (status == 14 || status == 15)
            continue;
        const QString own = payment->currency().isEmpty() ? QStringLiteral("CHF") : payment->currency();
        if (!inFrancs || own == u"CHF") {
            total = total + payment->amountAsDecimal();
            continue;
        }
        // Stays false when there are no rates at all, so that case takes the same path as a
        // currency the rates do not know.
        bool found = false;
        const Decimal francs = rates_ ? rates_->convertedAmountFromCurrencyToCurrency(
                                            payment->amountAsDecimalNumber(), own, QStringLiteral("CHF"), &found)
                                      : Decimal::zero();
        // The payment is missing from the total, so its currency is noted for the title to name.
        if (!found) {
            currenciesWithoutRate_.insert(own);
            continue;
        }
        // An amount converted to 47.50 francs is added as 4750.
        total = total + francs * graphDataHundred();
    }
    return total;
}

Decimal ZVNGraphData::monthTotal(const QString& year, const QString& currency, int month, const QString& element)
{
    if (year == u" ")
        return Decimal::zero();
    return totalAmountForPayments(
        graphDataPayments(type_, data_, year, currency, QString::number(month), element), currency);
}

// Gives twelve totals, January first, or an empty list when year or currency is null or a needed
// element is empty. An empty but non-null currency is accepted and means all.
QList<Decimal> ZVNGraphData::toGraphArrayForYearCurrencyElement(const QString& year, const QString& currency,
                                                                const QString& element)
{
    if (year.isNull() || currency.isNull() || (needsElement() && element.isEmpty()))
        return {};
    // The separator keeps neighbouring parts from running together, so that different scopes
    // cannot produce the same key.
    const QString key = year + QLatin1Char('\x1f') + currency + QLatin1Char('\x1f') +
                        (needsElement() ? element : QString());
    const auto cached = graphData_.constFind(key);
    if (cached != graphData_.constEnd())
        return *cached;
    QList<Decimal> months;
    months.reserve(12);
    for (int month = 1; month <= 12; ++month)
        months.append(monthTotal(year, currency, month, element));
    graphData_.insert(key, months);
    return months;
}

Decimal ZVNGraphData::graphMax()
{
    const QString element = needsElement() ? currentElement() : QString();
    if (needsElement() && element.isEmpty())
        return Decimal::zero();
    // Both spellings of "any" become "all", so they share one cache entry.
    const QString year = graphDataIsAny(currentYear()) ? QStringLiteral("all") : currentYear();
    const QString currency = graphDataIsAny(currentCurrency()) ? QStringLiteral("all") : currentCurrency();
    const QString key = year + QLatin1Char('\x1f') + currency + QLatin1Char('\x1f') + element;
    const auto cached = graphMaxes_.constFind(key);
    if (cached != graphMaxes_.constEnd())
        return *cached;
    // Every one-year scope also fits the previous year's bars; the all-years scope adds each calendar
    // month over every year (the previous year is then none).
    const QList<Decimal> current = toGraphArrayForYearCurrencyElement(year, currency, element);
    const QString previous = previousYearOfYear(year);
    const QList<Decimal> before = previous == u" " ? QList<Decimal>()
                                                   : toGraphArrayForYearCurrencyElement(previous, currency, element);
    // Starting from zero means that months with negative totals never give a negative maximum.
    Decimal maximum = Decimal::zero();
    for (const Decimal& total : current)
        maximum = std::max(maximum, total);
    for (const Decimal& total : before)
        maximum = std::max(maximum, total);
    graphMaxes_.insert(key, maximum);
    return maximum;
}

// Gives a tenth of the next round number above the value, so ten steps always exceed it. For 1234
// the power is 1000 and the result (1 + 1) * 1000 / 10 = 200. Values below 10 use power 10 and
// give 1, so the step is never 0.
quint64 ZVNGraphData::roundedFactor(quint64 value)
{
    int digits = 1;
    for (quint64 rest = value / 10; rest > 0; rest /= 10)
        ++digits;
    const int exponent = std::max(digits - 1, 1);
    quint64 power = 1;
    for (int i = 0; i < exponent; ++i)
        power *= 10;
    return (value / power + 1) * power / 10;
}

// Drops the hundredths before rounding: a maximum of 123456 becomes 1234 and the step 200. If the
// whole part cannot be had as a 64-bit integer, the step is 100000.
quint64 ZVNGraphData::factor()
{
    const Decimal maximum = graphMax();
    const std::optional<Decimal> units =
        (maximum * *Decimal::fromString(QStringLiteral("0.01"))).rounded(0, Decimal::RoundingMode::Down);
    const std::optional<int64_t> whole = units ? units->toInt64() : std::nullopt;
    if (!whole || *whole < 0)
        return 100000;
    return roundedFactor(static_cast<quint64>(*whole));
}

// A single blank means there is none: for all years, the oldest listed year, a list of at most one
// year, or a year that is not a number. Otherwise it is the calendar year before, not the
// neighbour in the list: with 2019 and 2022 listed, 2022 gives 2021.
QString ZVNGraphData::previousYearOfYear(const QString& year) const
{
    if (graphDataIsAny(year) || year == u" ")
        return QStringLiteral(" ");
    QStringList years = data_.allYearsForGraphs();
    years.removeAll(QStringLiteral("all"));
    std::sort(years.begin(), years.end());
    if (years.size() <= 1 || year == years.first())
        return QStringLiteral(" ");
    bool ok = false;
    const qint64 number = year.toLongLong(&ok);
    return ok ? QString::number(number - 1) : QStringLiteral(" ");
}

// The suffix is empty in the plain case of one year, one currency and a previous year. For all
// years the previous year plays no part.
QString ZVNGraphData::rawTitleSuffix(const QString& year, const QString& currency, const QString& previousYear)
{
    const bool allYears = graphDataIsAny(year);
    const bool allCurrencies = graphDataIsAny(currency);
    const bool noPrevious = previousYear == u" " || previousYear.isEmpty();
    if (allYears)
        return allCurrencies ? QStringLiteral("AllYearsAllCurrencies") : QStringLiteral("AllYears");
    if (allCurrencies)
        return noPrevious ? QStringLiteral("NoPreviousYearAllCurrencies") : QStringLiteral("AllCurrencies");
    return noPrevious ? QStringLiteral("NoPreviousYear") : QString();
}

QString ZVNGraphData::titleKey() const
{
    if (type_ == Type::AllGroups)
        return QString();
    // Indexed by the enum's number, so the order here must follow that of Type. AllGroups has no
    // entry and must return before this.
    static const char* const keys[] = {"GraphForAll", "GraphForBeneficiaries", "GraphForGroups",
                                       "GraphForMyAccounts"};
    return QLatin1String(keys[static_cast<int>(type_)]) +
           rawTitleSuffix(currentYear(), currentCurrency(), previousYear());
}

ZVNGraphData::Title ZVNGraphData::title()
{
    const QString year = currentYear();
    const QString previous = previousYear();
    const bool allYears = graphDataIsAny(year);
    const bool allCurrencies = graphDataIsAny(currentCurrency());
    Title title;
    if (type_ == Type::AllGroups)
        return title;
    // Not every title names all three (a title of all years has no year in it).
    title.text = localizedMiscString(titleKey());
    // Replacing each marker by name leaves absent ones alone; arg() would put the value into the
    // lowest marker still present.
    title.text.replace(QLatin1String("%1"), allYears ? QString() : year)
        .replace(QLatin1String("%2"), allYears ? QString() : previous)
        .replace(QLatin1String("%3"), allCurrencies ? QString() : currentCurrency());
    // graphMax() is called for its side effect: summing the months is what collects the currencies
    // without a rate. If the maximum is cached, they were collected when it was computed.
    if (allCurrencies) {
        // Amounts of other currencies were converted: the title says at which rates, or which were left out.
        graphMax();
        const QStringList left = currenciesWithoutRate();
        if (rates_ && rates_->dateOfRate().isValid())
            title.text += localizedMiscString(QStringLiteral("graphInFrancsAtRatesOf"))
                              .arg(DateFormat::format(rates_->dateOfRate().startOfDay(),
                                                      QStringLiteral("dd.MM.yyyy")));
        if (!left.isEmpty())
            title.text += localizedMiscString(QStringLiteral("graphCurrenciesWithoutRate")).arg(left.join(u", "));
    }
    // The position is searched in the finished text and is -1 when the year does not occur there,
    // although the length is still set.
    if (!allYears && !year.isEmpty()) {
        title.currentYearAt = title.text.indexOf(year);
        title.currentYearLength = year.size();
    }
    if (!allYears) {
        title.previousYearAt = title.text.indexOf(previous);
        title.previousYearLength = previous.size();
    }
    return title;
}

// AllGroups gets an invalid QColor, here and for the previous year.
QColor ZVNGraphData::currentYearsColor() const
{
    switch (type_) {
    case Type::All:
        return ZVNGraphColors::gcDarkGreyColor();
    case Type::Beneficiaries:
        return ZVNGraphColors::gcBlueColor();
    case Type::Groups:
        return ZVNGraphColors::gcRedColor();
    case Type::MyAccounts:
        return ZVNGraphColors::gcGreenColor();
    case Type::AllGroups:
        break;
    }
    return {};
}

QColor ZVNGraphData::previousYearsColor() const
{
    switch (type_) {
    case Type::All:
        return ZVNGraphColors::gcLightGreyColor();
    case Type::Beneficiaries:
        return ZVNGraphColors::gcOrangeColor();
    case Type::Groups:
        return ZVNGraphColors::gcBeigeColor();
    case Type::MyAccounts:
        return ZVNGraphColors::gcPinkColor();
    case Type::AllGroups:
        break;
    }
    return {};
}

// Sorted so that the title names the currencies in a stable order.
QStringList ZVNGraphData::currenciesWithoutRate() const
{
    QStringList list(currenciesWithoutRate_.begin(), currenciesWithoutRate_.end());
    std::sort(list.begin(), list.end());
    return list;
}

// Needed whenever payments or rates change, since no cache key reflects them. All three go
// together: with the totals still cached, nothing would be summed again and the cleared currencies
// would stay missing from the title.
void ZVNGraphData::resetGraphData()
{
    graphData_.clear();
    graphMaxes_.clear();
    currenciesWithoutRate_.clear();
}

namespace ZVNGraphColors {
QColor gcLightGreyColor() { return QColor(174, 182, 191); }
QColor gcDarkGreyColor() { return QColor(75, 94, 106); }
QColor gcOrangeColor() { return QColor(238, 177, 97); }
QColor gcBlueColor() { return QColor(45, 84, 159); }
QColor gcBeigeColor() { return QColor(201, 186, 165); }
QColor gcRedColor() { return QColor(188, 0, 68); }
QColor gcPinkColor() { return QColor(237, 137, 159); }
QColor gcGreenColor() { return QColor(0, 110, 64); }
} // namespace ZVNGraphColors
