// The read-only table of the foreign postal payment products: for each product (postal money order "epm",
// payment to a postal account "epp", payment to a bank "epb", giro in euros "gip") and each kind of debit
// account ("swiss" for a CHF account, "foreign" for one in another currency), the countries and the
// currencies a payment may go to, and for each currency the rows of allowed options (all charges to the
// payer, urgent delivery). Also the country names and codes, and the currency codes, of the country table.
//
// Read once from the resources "ISO.json" and "EZAG_2.txt"; never changed afterwards. Shared by the foreign
// postal payment kinds, their forms, the export check and the giro formatter.
#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// One allowed combination of a product table row: the currency and the two option texts ("1": allowed).
struct EzagRow
{
    QString currency;
    QString isOurCost;
    QString isUrgent;
    bool operator==(const EzagRow&) const = default;
};

// What the table needs to know of a payment: its kind's class name, the debit account's currency, the
// beneficiary's country and the payment's currency (null when absent), and the two option flags.
struct EzagPaymentFacts
{
    QString className;
    QString myCurrency;
    QString benCountryISO;
    QString currency;
    bool isTaxcodeOur = false;
    bool isUrgent = false;
};

class EzagSpecsForForeignPayments
{
public:
    using CurrencyRows = QMap<QString, QList<EzagRow>>;
    // Where a product code the table does not know is reported (description, context).
    using ErrorReport = std::function<void(const QString& description, const QString& context)>;

    static EzagSpecsForForeignPayments& sharedEzagSpecs();

    // A table over other files (tests). A missing file leaves its part empty. Without `report`, unknown
    // product codes go to the program's error log.
    EzagSpecsForForeignPayments(const QString& countriesPath, const QString& productsPath,
                                ErrorReport report = {});

    // "PGI" -> "epp", "PCA" and "CI" -> "epm", "BGI" and "GI" -> "epb", "GIP" -> "gip"; null otherwise.
    static QString productKeyForProductCode(const QString& code);
    static int dbVersion() { return 3; }

    // --- look-ups by keys ---
    QStringList countriesISOForProductKeyTypeKey(const QString& productKey, const QString& typeKey) const;
    QStringList countriesFullNamesForProductKeyTypeKey(const QString& productKey,
                                                       const QString& typeKey) const;
    QStringList currenciesISOForProductKeyTypeKeyCountryISO(const QString& productKey, const QString& typeKey,
                                                            const QString& countryISO) const;
    // Empty when an argument is null; none when the table has no such entry.
    std::optional<CurrencyRows>
    ezagDictionaryWithProductKeyTypeKeyCountryISO(const QString& productKey, const QString& typeKey,
                                                  const QString& countryISO) const;
    QStringList ourCostFlagsWithProductKeyTypeKeyCountryISOCurrency(const QString& productKey,
                                                                    const QString& typeKey,
                                                                    const QString& countryISO,
                                                                    const QString& currency) const;
    QStringList urgentFlagsWithProductKeyTypeKeyCountryISOCurrency(const QString& productKey,
                                                                   const QString& typeKey,
                                                                   const QString& countryISO,
                                                                   const QString& currency) const;
    QString isoCodeForCountryName(const QString& name) const;
    QString countryNameForIsoCode(const QString& code) const;
    // Null for a null text or one shorter than 21 characters.
    QString localizedCountryNameForIBAN(const QString& iban) const;
    bool isBIC(const QString& text) const;
    bool isGipPossibleForCountry(const QString& code) const;

    // --- look-ups by payment ---
    // Exact class names only: a kind derived from one of these has no product.
    static QString productKeyForPayment(const EzagPaymentFacts& payment);
    static QString typeKeyForPayment(const EzagPaymentFacts& payment);
    QStringList countriesISOForPayment(const EzagPaymentFacts& payment) const;
    QStringList currenciesISOForPayment(const EzagPaymentFacts& payment) const;
    QStringList ourCostFlagsWithPayment(const EzagPaymentFacts& payment) const;
    QStringList urgentFlagsWithPayment(const EzagPaymentFacts& payment) const;
    bool isCountryISOPossibleForPayment(const EzagPaymentFacts& payment) const;
    bool isCurrencyISOPossibleForPayment(const EzagPaymentFacts& payment) const;
    // False without country or currency, and for a set flag that no row of the payment's product, type,
    // country and currency allows; an unset flag is always possible.
    bool isTaxCodeOURPossibleForPayment(const EzagPaymentFacts& payment) const;
    bool isUrgentPossibleForPayment(const EzagPaymentFacts& payment) const;
    // Country, currency, charges and urgency, in this order.
    bool areEzagSpecsValidInPayment(const EzagPaymentFacts& payment) const;

    // Country name -> code and code -> name, in one dictionary.
    const QHash<QString, QString>& isoDB() const { return isoDB_; }
    const QSet<QString>& allCurrenciesISO() const { return allCurrenciesISO_; }

private:
    using CountryTable = QMap<QString, CurrencyRows>;
    using TypeTable = QHash<QString, CountryTable>;

    void readCountries(const QString& path);
    void readProducts(const QString& path, const ErrorReport& report);
    const CountryTable* countryTable(const QString& productKey, const QString& typeKey) const;
    const QList<EzagRow>* rows(const QString& productKey, const QString& typeKey, const QString& countryISO,
                               const QString& currency) const;
    bool isFlagPossible(const EzagPaymentFacts& payment, bool flag, QString EzagRow::*option) const;

    QHash<QString, QString> isoDB_;
    QSet<QString> allCurrenciesISO_;
    // product key -> type key -> country -> currency -> rows in file order.
    QHash<QString, TypeTable> ezagDB_;
};
