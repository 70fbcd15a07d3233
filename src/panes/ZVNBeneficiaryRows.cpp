#include "panes/ZVNBeneficiaryRows.h"

#include "binder/ZVNRecurrenceManager.h"
#include "foundation/ZVNErrorsReporting.h"
#include "model/CreditTransferElement.h"
#include "model/Payment.h"
#include "binder/ZVNBeneficiaryConversions.h"
#include "rules/AccountRules.h"
#include "rules/ZVNClearingsManager.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace ZVNBeneficiaryRows {

namespace {

struct RowsTables
{
    QHash<QString, QSet<int>> hidden;
    QHash<QString, QSet<int>> enabled;
    QHash<QString, std::pair<QString, QString>> kinds; // icon, label key
};

const RowsTables& rowsTables()
{
    static const RowsTables tables = [] {
        RowsTables read;
        QFile file(QStringLiteral(":/panes/BeneficiaryRows.json"));
        if (!file.open(QIODevice::ReadOnly)) {
            ZVNErrorsReporting::sharedErrorsReporting().reportErrorDescriptionContext(
                QStringLiteral("missing resource panes/BeneficiaryRows.json"), "ZVNBeneficiaryRows");
            return read;
        }
        const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        const QJsonObject states = root.value(QStringLiteral("fieldStates")).toObject();
        for (auto it = states.begin(); it != states.end(); ++it) {
            const QJsonObject entry = it.value().toObject();
            for (const auto& tag : entry.value(QStringLiteral("hidden")).toArray())
                read.hidden[it.key()].insert(tag.toInt());
            for (const auto& tag : entry.value(QStringLiteral("enabled")).toArray())
                read.enabled[it.key()].insert(tag.toInt());
        }
        const QJsonObject kinds = root.value(QStringLiteral("kinds")).toObject();
        for (auto it = kinds.begin(); it != kinds.end(); ++it) {
            const QJsonObject entry = it.value().toObject();
            read.kinds.insert(it.key(), {entry.value(QStringLiteral("icon")).toString(),
                                         entry.value(QStringLiteral("label")).toString()});
        }
        return read;
    }();
    return tables;
}

QString rowsText(const Payment& payment, const QString& attribute)
{
    if (!payment.respondsToAttribute(attribute))
        return QString();
    return payment.valueForKey(attribute).toString();
}

bool rowsHas(const Payment& payment, const char* attribute)
{
    return payment.respondsToAttribute(QLatin1String(attribute));
}

bool rowsFlag(const Payment& payment, const char* attribute)
{
    const QString name = QLatin1String(attribute);
    return payment.respondsToAttribute(name) && payment.valueForKey(name).toBool();
}

QString rowsOrEmpty(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

bool rowsExactly(const Payment& payment, const char* className)
{
    return payment.className() == QLatin1String(className);
}

bool rowsKindOf(const Payment& payment, const char* className)
{
    return ZVNBeneficiaryConversions::isKindOf(payment, QLatin1String(className));
}

void rowsTypeColumn(const Payment& beneficiary, QVariantMap& info)
{
    ZVNBeneficiaryConversions::Action action = ZVNBeneficiaryConversions::Action::None;
    info.insert(QStringLiteral("explanation"),
                rowsOrEmpty(ZVNBeneficiaryConversions::slipExplanationForPayment(beneficiary, &action)));
    if (action != ZVNBeneficiaryConversions::Action::None)
        info.insert(QStringLiteral("action"), ZVNBeneficiaryConversions::actionName(action));
}

QString rowsBenCountry(const Payment& beneficiary)
{
    QString country;
    const QString account = beneficiary.benAccount();
    if (rowsKindOf(beneficiary, "PaymentEB"))
        country = rowsText(beneficiary, QStringLiteral("benComplement"));
    else if (rowsExactly(beneficiary, "PaymentIPI"))
        country = isValidIBAN(account) ? account.left(2) : QString();
    else if (rowsExactly(beneficiary, "PaymentISO"))
        country = rowsFlag(beneficiary, "isIban") ? account.left(2) : beneficiary.benCountryISO();
    else
        country = beneficiary.benCountryISO();
    return country.isEmpty() ? QStringLiteral("CH") : country;
}

void rowsBenColumn(const Payment& beneficiary, QVariantMap& info)
{
    info.insert(QStringLiteral("benName"), rowsOrEmpty(beneficiary.benName()));
    info.insert(QStringLiteral("benStreetZip"), rowsOrEmpty(beneficiary.benZip()));
    info.insert(QStringLiteral("benCity"), rowsOrEmpty(beneficiary.benCity()));
    info.insert(QStringLiteral("beneficiary"), rowsOrEmpty(beneficiary.beneficiary()));
    info.insert(QStringLiteral("isIban"), info.value(QStringLiteral("accountIsIban")));
    const bool complementShown =
        !rowsKindOf(beneficiary, "PaymentEB") && rowsHas(beneficiary, "benComplement");
    info.insert(
        QStringLiteral("benComplement"),
        rowsOrEmpty(complementShown ? rowsText(beneficiary, QStringLiteral("benComplement")) : QString()));
    info.insert(QStringLiteral("benCountryISO"), rowsBenCountry(beneficiary));
    const QString line = beneficiary.benAdress();
    QString lineNumber;
    const QString lineStreet =
        line.isEmpty() ? QString() : CreditTransferElement::streetInAddressGetStreetNumber(line, &lineNumber);
    QString street = beneficiary.benStreet();
    if (street.isEmpty())
        street = lineStreet.isEmpty() ? line : lineStreet;
    QString number = beneficiary.benStreetNumber();
    if (number.isEmpty())
        number = lineNumber;
    info.insert(QStringLiteral("benStreet"), rowsOrEmpty(street));
    info.insert(QStringLiteral("benStreetNumber"), rowsOrEmpty(number));
}

void rowsBankColumn(const Payment& beneficiary, QVariantMap& info)
{
    const bool postal = rowsKindOf(beneficiary, "PaymentEURO") || rowsKindOf(beneficiary, "PaymentEUROREF") ||
                        rowsKindOf(beneficiary, "PaymentBP");
    QString bic = beneficiary.benBIC();
    const QString account = beneficiary.benAccount();
    QString bankName;
    QString bankZip;
    QString bankCity;
    bool isSwift = false;
    bool placeSplit = false;
    if (rowsHas(beneficiary, "bankName")) {
        const QString storedName = rowsText(beneficiary, QStringLiteral("bankName"));
        // The ISO and IPI kinds once kept the bank's postal code inside its town: show it split, store
        // nothing.
        const auto splitPlace = [&] {
            bankName = storedName;
            bankZip = beneficiary.bankZip();
            bankCity = beneficiary.bankCity();
            if (beneficiary.bankZip().isNull() || beneficiary.bankZip().isEmpty()) {
                QString zip;
                const QString city = CreditTransferElement::cityInAddressGetZip(beneficiary.bankCity(), &zip);
                if (!zip.isEmpty()) {
                    bankZip = zip;
                    bankCity = city;
                    placeSplit = true;
                }
            }
        };
        if (rowsExactly(beneficiary, "PaymentSEPA")) {
            bic = storedName;
        } else if (rowsExactly(beneficiary, "PaymentISO")) {
            if (rowsFlag(beneficiary, "isBic"))
                isSwift = true;
            else
                splitPlace();
        } else if (rowsExactly(beneficiary, "PaymentIPI")) {
            if (rowsFlag(beneficiary, "isSwift")) {
                bic = storedName;
                isSwift = true;
            } else {
                splitPlace();
            }
        } else if (rowsExactly(beneficiary, "PaymentQR")) {
            QString iban = rowsText(beneficiary, QStringLiteral("benIban"));
            if (iban.isEmpty())
                iban = rowsText(beneficiary, QStringLiteral("benIbanQr"));
            bankName = ZVNClearingsManager::sharedClearingsManager().bankNameShortInIBAN(iban);
        } else {
            bankName = storedName;
        }
    }
    QString clearing;
    if (rowsExactly(beneficiary, "PaymentSEPA"))
        clearing = QStringLiteral("");
    else if (rowsHas(beneficiary, "benClearing"))
        clearing = beneficiary.benClearing();
    // The beneficiary's own postal code and town replace step one's, unless they were only split for the row.
    if (!placeSplit && rowsHas(beneficiary, "bankZip"))
        bankZip = beneficiary.bankZip();
    if (!placeSplit && rowsHas(beneficiary, "bankCity"))
        bankCity = beneficiary.bankCity();
    QString bankCountry;
    if (rowsKindOf(beneficiary, "PaymentSEPA"))
        bankCountry = account.size() >= 3 ? account.left(2).toUpper() : QString();
    else if (rowsKindOf(beneficiary, "PaymentEB"))
        bankCountry = rowsText(beneficiary, QStringLiteral("bankComplement"));
    else
        bankCountry = beneficiary.bankCountryISO();
    QString bankStreet;
    QString bankNumber;
    if (rowsHas(beneficiary, "bankStreet")) {
        bankStreet = rowsText(beneficiary, QStringLiteral("bankStreet"));
        bankNumber = rowsText(beneficiary, QStringLiteral("bankStreetNumber"));
        const QString bankLine = rowsText(beneficiary, QStringLiteral("bankAdress"));
        if (bankNumber.isEmpty() && !bankLine.isEmpty())
            bankStreet = CreditTransferElement::streetInAddressGetStreetNumber(bankLine, &bankNumber);
        else if (bankStreet.isEmpty() && bankNumber.isEmpty())
            bankStreet = bankLine;
    }
    if (postal) {
        bic = QStringLiteral("POFICHBEXXX");
        clearing = QStringLiteral("9000");
    }
    info.insert(QStringLiteral("bankName"), rowsOrEmpty(bankName));
    info.insert(QStringLiteral("benClearing"), rowsOrEmpty(clearing));
    info.insert(QStringLiteral("bankZip"), rowsOrEmpty(bankZip));
    info.insert(QStringLiteral("bankCity"), rowsOrEmpty(bankCity));
    info.insert(QStringLiteral("bankCountryISO"), rowsOrEmpty(bankCountry));
    info.insert(QStringLiteral("benBIC"), rowsOrEmpty(bic));
    info.insert(QStringLiteral("benAccount"), rowsOrEmpty(account));
    info.insert(QStringLiteral("bankStreet"), rowsOrEmpty(bankStreet));
    info.insert(QStringLiteral("bankStreetNumber"), rowsOrEmpty(bankNumber));
    info.insert(QStringLiteral("isSwift"), isSwift);
}

void rowsAccountingColumn(const Payment& beneficiary, QVariantMap& info)
{
    for (const char* key : {"memo", "accText", "accAccountNumber", "accAnything"}) {
        const QString name = QLatin1String(key);
        info.insert(name, rowsOrEmpty(rowsText(beneficiary, name)));
    }
}

void rowsRecurrenceColumn(const Payment& beneficiary, const ZVNRecurrenceManager* recurrences,
                          QVariantMap& info)
{
    qint64 days = 0;
    qint64 trigger = 0;
    const int type =
        recurrences ? recurrences->recurrenceTypeForPaymentGetDaysGetTrigger(beneficiary, &days, &trigger)
                    : int(ZVNRecurrenceManager::none);
    if (type == ZVNRecurrenceManager::everyNDays) {
        info.insert(QStringLiteral("tag"), 43);
    } else if (type == ZVNRecurrenceManager::monthly) {
        info.insert(QStringLiteral("tag"), 42);
        days = ZVNRecurrenceManager::defaultDays();
    } else {
        info.insert(QStringLiteral("tag"), 41);
        days = ZVNRecurrenceManager::defaultDays();
        trigger = ZVNRecurrenceManager::defaultTrigger();
    }
    info.insert(QStringLiteral("days"), days);
    info.insert(QStringLiteral("trigger"), trigger);
}

} // namespace

QVariantMap rowInfo(const Payment& beneficiary, const QString& column,
                    const ZVNRecurrenceManager* recurrences)
{
    QVariantMap info;
    info.insert(QStringLiteral("accountIsSwissIBAN"), isSwissIBAN(beneficiary.benAccount()));
    info.insert(QStringLiteral("accountIsIban"), rowsFlag(beneficiary, "isIban"));
    info.insert(QStringLiteral("paymentsClassName"), beneficiary.className());
    if (column == typeColumn())
        rowsTypeColumn(beneficiary, info);
    else if (column == benColumn())
        rowsBenColumn(beneficiary, info);
    else if (column == bankColumn())
        rowsBankColumn(beneficiary, info);
    else if (column == accountingColumn())
        rowsAccountingColumn(beneficiary, info);
    else if (column == recurrenceColumn())
        rowsRecurrenceColumn(beneficiary, recurrences, info);
    return info;
}

QString identifierForTag(const Payment& beneficiary, int tag)
{
    const auto ifHas = [&](const char* attribute) {
        return rowsHas(beneficiary, attribute) ? QString::fromLatin1(attribute) : QString();
    };
    switch (tag) {
    case 11:
        return QStringLiteral("benAccount");
    case 14:
        return rowsHas(beneficiary, "reference") ? QStringLiteral("reference") : ifHas("benCommunications");
    case 21:
        return QStringLiteral("benName");
    case 22:
        return ifHas("benComplement");
    case 23:
        return QStringLiteral("benStreet");
    case 24:
        return QStringLiteral("benStreetNumber");
    case 25:
        return QStringLiteral("benZip");
    case 26:
        return QStringLiteral("benCity");
    case 27:
        return QStringLiteral("benCountryISO");
    case 28:
        return QStringLiteral("beneficiary");
    case 31:
        return ifHas("bankName");
    case 32:
        return ifHas("benClearing");
    case 33:
        return QStringLiteral("benBIC");
    case 34:
        return ifHas("bankZip");
    case 35:
        return ifHas("bankCity");
    case 36:
        return rowsHas(beneficiary, "bankCountryISO") ? QStringLiteral("bankCountryISO")
                                                      : QStringLiteral("benCountryISO");
    case 37:
        return ifHas("benAccount");
    case 44:
        return QStringLiteral("recurrenceDays");
    case 45:
        return QStringLiteral("recurrenceTrigger");
    case 51:
        return QStringLiteral("memo");
    case 52:
        return QStringLiteral("accText");
    case 53:
        return QStringLiteral("accAccountNumber");
    case 54:
        return QStringLiteral("accAnything");
    default:
        return QString();
    }
}

QList<int> tagsOfColumn(const QString& column)
{
    QList<int> tags;
    if (column == benColumn()) {
        for (int tag = 28; tag >= 21; --tag)
            tags.append(tag);
    } else if (column == bankColumn()) {
        for (int tag = 39; tag >= 31; --tag)
            tags.append(tag);
    }
    return tags;
}

bool isTagHiddenForPaymentsClassName(int tag, const QString& className)
{
    return rowsTables().hidden.value(className).contains(tag);
}

bool isTagEnabledForPaymentsClassName(int tag, const QString& className)
{
    return rowsTables().enabled.value(className).contains(tag);
}

QMap<int, FieldState> fieldStatesForColumn(const QString& column, const QVariantMap& info)
{
    QMap<int, FieldState> states;
    const QString className = info.value(QStringLiteral("paymentsClassName")).toString();
    const bool isIBAN = info.value(QStringLiteral("accountIsIban")).toBool();
    const bool isSWIFT = info.value(QStringLiteral("isSwift")).toBool();
    const bool ibanKind =
        className == QLatin1String("PaymentIPI") || className == QLatin1String("PaymentISO");
    const bool postAccountInCC =
        column == bankColumn() &&
        info.value(QStringLiteral("benClearing")).toString() == QLatin1String("9000") &&
        className == QLatin1String("PaymentCC");
    for (int tag : tagsOfColumn(column)) {
        FieldState state{isTagHiddenForPaymentsClassName(tag, className),
                         isTagEnabledForPaymentsClassName(tag, className)};
        if (column == benColumn() && tag >= 23 && tag <= 27 && className == QLatin1String("PaymentISO") &&
            !isIBAN) {
            state = {false, true};
        } else if (column == bankColumn() && ibanKind) {
            switch (tag) {
            case 31:
                state = {false, !isSWIFT};
                break;
            case 32:
                state = {isIBAN && !isSWIFT, !isIBAN};
                break;
            case 33:
                state = {isIBAN && !isSWIFT, isSWIFT};
                break;
            case 34:
            case 35:
                state = {isSWIFT, !isSWIFT};
                break;
            case 36: {
                const bool enabled = className == QLatin1String("PaymentISO") && !isSWIFT;
                state = {!enabled, enabled};
                break;
            }
            case 38:
            case 39:
                state = {true, false};
                break;
            default:
                break;
            }
        } else if (column == bankColumn() && postAccountInCC) {
            state = {false, false};
        }
        states.insert(tag, state);
    }
    return states;
}

QString iconNameForPaymentsClassName(const QString& className, QString* labelKey)
{
    const auto it = rowsTables().kinds.constFind(className);
    if (it == rowsTables().kinds.cend()) {
        if (labelKey)
            *labelKey = QString();
        return QString();
    }
    if (labelKey)
        *labelKey = it->second;
    return it->first;
}

} // namespace ZVNBeneficiaryRows
