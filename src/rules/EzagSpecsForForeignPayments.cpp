#include "rules/EzagSpecsForForeignPayments.h"

#include "foundation/StringExtensions.h"
#include "foundation/ZVNErrorsReporting.h"
#include "rules/AccountRules.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace {

const QString kSwiss = QStringLiteral("swiss");
const QString kForeign = QStringLiteral("foreign");
const QString kChf = QStringLiteral("CHF");
const QString kAllowed = QStringLiteral("1");

QStringList sorted(QStringList list)
{
    std::sort(list.begin(), list.end());
    return list;
}

// The program's error log; the one place this table reports to it.
void reportToErrorLog(const QString& description, const QString& context)
{
    ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(description,
                                                                              context.toUtf8().constData());
}

} // namespace

EzagSpecsForForeignPayments& EzagSpecsForForeignPayments::sharedEzagSpecs()
{
    static EzagSpecsForForeignPayments shared(QStringLiteral(":/ISO.json"), QStringLiteral(":/EZAG_2.txt"));
    return shared;
}

EzagSpecsForForeignPayments::EzagSpecsForForeignPayments(const QString& countriesPath,
                                                         const QString& productsPath, ErrorReport report)
{
    readCountries(countriesPath);
    readProducts(productsPath, report ? report : ErrorReport(reportToErrorLog));
}

void EzagSpecsForForeignPayments::readCountries(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonArray records = QJsonDocument::fromJson(file.readAll()).array();
    for (const QJsonValue& value : records) {
        const QJsonObject record = value.toObject();
        const QString name = record.value(QLatin1String("country")).toString();
        const QString code = record.value(QLatin1String("countryISO")).toString();
        // A row without both cannot be stored both ways; its currency still counts.
        if (!name.isEmpty() && !code.isEmpty()) {
            isoDB_.insert(name, code);
            isoDB_.insert(code, name);
        }
        const QString currency = record.value(QLatin1String("currencyISO")).toString();
        if (!currency.isEmpty())
            allCurrenciesISO_.insert(currency);
    }
}

QString EzagSpecsForForeignPayments::productKeyForProductCode(const QString& code)
{
    static const QHash<QString, QString> keys = {
        {QStringLiteral("PGI"), QStringLiteral("epp")}, {QStringLiteral("PCA"), QStringLiteral("epm")},
        {QStringLiteral("BGI"), QStringLiteral("epb")}, {QStringLiteral("GIP"), QStringLiteral("gip")},
        {QStringLiteral("GI"), QStringLiteral("epb")},  {QStringLiteral("CI"), QStringLiteral("epm")},
    };
    return keys.value(code);
}

void EzagSpecsForForeignPayments::readProducts(const QString& path, const ErrorReport& report)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QStringList lines = linesInString(QString::fromUtf8(file.readAll()));
    for (const QString& line : lines) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() != 6)
            continue;
        QString productKey = productKeyForProductCode(fields.at(2));
        if (productKey.isNull()) {
            report(QStringLiteral("Unknown product type in file: neither PGI, nor PCA, nor BGI but%1 ")
                       .arg(fields.at(2)),
                   QStringLiteral("-[EzagSpecsForForeignPayments ezagDBWithEzagArray:]"));
            productKey = QStringLiteral("epp");
        }
        const QString& typeKey = fields.at(0) == QLatin1String("2") ? kForeign : kSwiss;
        ezagDB_[productKey][typeKey][fields.at(1)][fields.at(3)].append(
            EzagRow{fields.at(3), fields.at(4), fields.at(5)});
    }
}

const EzagSpecsForForeignPayments::CountryTable*
EzagSpecsForForeignPayments::countryTable(const QString& productKey, const QString& typeKey) const
{
    const auto product = ezagDB_.constFind(productKey);
    if (product == ezagDB_.constEnd())
        return nullptr;
    const auto type = product->constFind(typeKey);
    return type == product->constEnd() ? nullptr : &*type;
}

const QList<EzagRow>* EzagSpecsForForeignPayments::rows(const QString& productKey, const QString& typeKey,
                                                        const QString& countryISO,
                                                        const QString& currency) const
{
    const CountryTable* countries = countryTable(productKey, typeKey);
    if (!countries)
        return nullptr;
    const auto country = countries->constFind(countryISO);
    if (country == countries->constEnd())
        return nullptr;
    const auto found = country->constFind(currency);
    return found == country->constEnd() ? nullptr : &*found;
}

QStringList EzagSpecsForForeignPayments::countriesISOForProductKeyTypeKey(const QString& productKey,
                                                                          const QString& typeKey) const
{
    const CountryTable* countries = countryTable(productKey, typeKey);
    return countries ? countries->keys() : QStringList();
}

QStringList EzagSpecsForForeignPayments::countriesFullNamesForProductKeyTypeKey(const QString& productKey,
                                                                                const QString& typeKey) const
{
    QStringList names;
    for (const QString& code : countriesISOForProductKeyTypeKey(productKey, typeKey)) {
        const QString name = isoDB_.value(code);
        if (!name.isEmpty())
            names.append(name);
    }
    return sorted(names);
}

QStringList EzagSpecsForForeignPayments::currenciesISOForProductKeyTypeKeyCountryISO(
    const QString& productKey, const QString& typeKey, const QString& countryISO) const
{
    const std::optional<CurrencyRows> currencies =
        ezagDictionaryWithProductKeyTypeKeyCountryISO(productKey, typeKey, countryISO);
    return currencies ? currencies->keys() : QStringList();
}

std::optional<EzagSpecsForForeignPayments::CurrencyRows>
EzagSpecsForForeignPayments::ezagDictionaryWithProductKeyTypeKeyCountryISO(const QString& productKey,
                                                                           const QString& typeKey,
                                                                           const QString& countryISO) const
{
    if (productKey.isNull() || typeKey.isNull() || countryISO.isNull())
        return CurrencyRows();
    const CountryTable* countries = countryTable(productKey, typeKey);
    if (!countries)
        return std::nullopt;
    const auto country = countries->constFind(countryISO);
    if (country == countries->constEnd())
        return std::nullopt;
    return *country;
}

QStringList EzagSpecsForForeignPayments::ourCostFlagsWithProductKeyTypeKeyCountryISOCurrency(
    const QString& productKey, const QString& typeKey, const QString& countryISO,
    const QString& currency) const
{
    QStringList flags;
    if (const QList<EzagRow>* found = rows(productKey, typeKey, countryISO, currency))
        for (const EzagRow& row : *found)
            flags.append(row.isOurCost);
    return flags;
}

QStringList EzagSpecsForForeignPayments::urgentFlagsWithProductKeyTypeKeyCountryISOCurrency(
    const QString& productKey, const QString& typeKey, const QString& countryISO,
    const QString& currency) const
{
    QStringList flags;
    if (const QList<EzagRow>* found = rows(productKey, typeKey, countryISO, currency))
        for (const EzagRow& row : *found)
            flags.append(row.isUrgent);
    return flags;
}

QString EzagSpecsForForeignPayments::isoCodeForCountryName(const QString& name) const
{
    return name.isNull() ? QString() : isoDB_.value(name);
}

QString EzagSpecsForForeignPayments::countryNameForIsoCode(const QString& code) const
{
    return code.isNull() ? QString() : isoDB_.value(code);
}

QString EzagSpecsForForeignPayments::localizedCountryNameForIBAN(const QString& iban) const
{
    if (iban.isNull() || iban.size() < 21)
        return QString();
    return countryNameForIsoCode(iban.left(2));
}

bool EzagSpecsForForeignPayments::isBIC(const QString& text) const
{
    return isValidBIC(text);
}

bool EzagSpecsForForeignPayments::isGipPossibleForCountry(const QString& code) const
{
    const CountryTable* countries = countryTable(QStringLiteral("gip"), kSwiss);
    return countries && !code.isNull() && countries->contains(code);
}

QString EzagSpecsForForeignPayments::productKeyForPayment(const EzagPaymentFacts& payment)
{
    static const QHash<QString, QString> keys = {
        {QStringLiteral("PaymentEPM"), QStringLiteral("epm")},
        {QStringLiteral("PaymentEPP"), QStringLiteral("epp")},
        {QStringLiteral("PaymentEPB"), QStringLiteral("epb")},
        {QStringLiteral("PaymentGIP"), QStringLiteral("gip")},
        {QStringLiteral("PaymentEUROVB"), QStringLiteral("epb")},
    };
    return keys.value(payment.className);
}

QString EzagSpecsForForeignPayments::typeKeyForPayment(const EzagPaymentFacts& payment)
{
    const QString currency = payment.myCurrency.isEmpty() ? kChf : payment.myCurrency;
    return currency == kChf ? kSwiss : kForeign;
}

QStringList EzagSpecsForForeignPayments::countriesISOForPayment(const EzagPaymentFacts& payment) const
{
    return countriesISOForProductKeyTypeKey(productKeyForPayment(payment), typeKeyForPayment(payment));
}

QStringList EzagSpecsForForeignPayments::currenciesISOForPayment(const EzagPaymentFacts& payment) const
{
    return currenciesISOForProductKeyTypeKeyCountryISO(productKeyForPayment(payment),
                                                       typeKeyForPayment(payment), payment.benCountryISO);
}

QStringList EzagSpecsForForeignPayments::ourCostFlagsWithPayment(const EzagPaymentFacts& payment) const
{
    return ourCostFlagsWithProductKeyTypeKeyCountryISOCurrency(
        productKeyForPayment(payment), typeKeyForPayment(payment), payment.benCountryISO, payment.currency);
}

QStringList EzagSpecsForForeignPayments::urgentFlagsWithPayment(const EzagPaymentFacts& payment) const
{
    return urgentFlagsWithProductKeyTypeKeyCountryISOCurrency(
        productKeyForPayment(payment), typeKeyForPayment(payment), payment.benCountryISO, payment.currency);
}

bool EzagSpecsForForeignPayments::isCountryISOPossibleForPayment(const EzagPaymentFacts& payment) const
{
    return !payment.benCountryISO.isNull() && countriesISOForPayment(payment).contains(payment.benCountryISO);
}

bool EzagSpecsForForeignPayments::isCurrencyISOPossibleForPayment(const EzagPaymentFacts& payment) const
{
    return !payment.currency.isNull() && currenciesISOForPayment(payment).contains(payment.currency);
}

bool EzagSpecsForForeignPayments::isFlagPossible(const EzagPaymentFacts& payment, bool flag,
                                                 QString EzagRow::*option) const
{
    if (payment.benCountryISO.isNull() || payment.currency.isNull())
        return false;
    if (!flag)
        return true;
    // A set option must be offered by a row: otherwise the payment would be exported with charges or a
    // delivery that the product does not provide.
    const QList<EzagRow>* found = rows(productKeyForPayment(payment), typeKeyForPayment(payment),
                                       payment.benCountryISO, payment.currency);
    return found && std::any_of(found->begin(), found->end(),
                                [&](const EzagRow& row) { return row.*option == kAllowed; });
}

bool EzagSpecsForForeignPayments::isTaxCodeOURPossibleForPayment(const EzagPaymentFacts& payment) const
{
    return isFlagPossible(payment, payment.isTaxcodeOur, &EzagRow::isOurCost);
}

bool EzagSpecsForForeignPayments::isUrgentPossibleForPayment(const EzagPaymentFacts& payment) const
{
    return isFlagPossible(payment, payment.isUrgent, &EzagRow::isUrgent);
}

bool EzagSpecsForForeignPayments::areEzagSpecsValidInPayment(const EzagPaymentFacts& payment) const
{
    return isCountryISOPossibleForPayment(payment) && isCurrencyISOPossibleForPayment(payment) &&
           isTaxCodeOURPossibleForPayment(payment) && isUrgentPossibleForPayment(payment);
}
