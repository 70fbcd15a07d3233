// What the archive graphs show: for each calendar month the total in cents of the archived payments of the
// chosen year and of the year before, over all payments or for one beneficiary, group or own account; the
// largest total, which fixes the scale step ("factor"); the previous year; the title; the colour pair of the
// graph type. One object per graph type, made and dropped by the graph slip; caches in memory only.
//
// Refused payments (status 14 and 15) are left out. With every currency chosen, each payment is converted
// into francs at the reference rates given (never added in its own currency); without a rate for its
// currency a payment is left out and its currency named in the title. Year, currency and element are read
// from the source at each request. Main thread only (it reads the binder).
#pragma once

#include "platform/Decimal.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <memory>

class Payment;
class ZVNData;
class ZVNExchangeRates;

class ZVNGraphData
{
public:
    // AllGroups answers nothing of its own: no title, no colours, every month total 0 (no archives
    // selection asks for it; its identifier is kept so the slip never meets an unknown graph).
    enum class Type { All, Beneficiaries, Groups, MyAccounts, AllGroups };

    // What the graph is drawn for: the archives' chosen year and currency ("all" for any) and the subject
    // (a beneficiary's, group's or own account's name; ignored by the all-payments graph).
    class Source
    {
    public:
        virtual ~Source();
        virtual QString currentYear() const = 0;
        virtual QString currentCurrency() const = 0;
        virtual QString currentElement() const = 0;
    };

    struct Title
    {
        QString text;
        // Where the current and the previous year's texts first occur (-1: not shown).
        qsizetype currentYearAt = -1;
        qsizetype currentYearLength = 0;
        qsizetype previousYearAt = -1;
        qsizetype previousYearLength = 0;
    };

    // `data` and `source` must outlive the object; `rates` may be null (no rates known).
    ZVNGraphData(Type type, const ZVNData& data, const Source& source, const ZVNExchangeRates* rates);

    // The graph type of a graph slip identifier; none for an identifier without graph data.
    static std::optional<Type> typeForGraphSlipIdentifier(const QString& identifier);

    Type type() const { return type_; }
    // Twelve month totals in cents, January first; empty without year or currency (or element).
    QList<Decimal> toGraphArrayForYearCurrencyElement(const QString& year, const QString& currency,
                                                      const QString& element);
    // The largest month total of the chosen scope (the previous year's months included), in cents.
    Decimal graphMax();
    // The scale step in currency units: ten steps are the graph's full height.
    quint64 factor();
    static quint64 roundedFactor(quint64 value);

    QString currentYear() const { return source_.currentYear(); }
    QString currentCurrency() const { return source_.currentCurrency(); }
    QString currentElement() const { return source_.currentElement(); }
    QString previousYear() const { return previousYearOfYear(currentYear()); }
    // " " (none) for an absent or "all" year, a binder with one year or none, or the first year.
    QString previousYearOfYear(const QString& year) const;

    // "" / "AllYearsAllCurrencies" / "AllYears" / "NoPreviousYearAllCurrencies" / "AllCurrencies" /
    // "NoPreviousYear".
    static QString rawTitleSuffix(const QString& year, const QString& currency, const QString& previousYear);
    QString titleKey() const;
    Title title();

    QColor currentYearsColor() const;
    QColor previousYearsColor() const;

    // The currencies whose payments an all-currencies total left out for want of a rate.
    QStringList currenciesWithoutRate() const;

    void resetGraphData();

    // The month's total of the payments in cents; a currency of "all" converts each into francs.
    Decimal totalAmountForPayments(const QList<std::shared_ptr<Payment>>& payments, const QString& currency);

private:
    Decimal monthTotal(const QString& year, const QString& currency, int month, const QString& element);
    bool needsElement() const { return type_ != Type::All; }

    Type type_;
    const ZVNData& data_;
    const Source& source_;
    const ZVNExchangeRates* rates_;
    QMap<QString, QList<Decimal>> graphData_;
    QMap<QString, Decimal> graphMaxes_;
    QSet<QString> currenciesWithoutRate_;
};

// The palette of the graph types.
namespace ZVNGraphColors {
QColor gcLightGreyColor();
QColor gcDarkGreyColor();
QColor gcOrangeColor();
QColor gcBlueColor();
QColor gcBeigeColor();
QColor gcRedColor();
QColor gcPinkColor();
QColor gcGreenColor();
} // namespace ZVNGraphColors
