#include "model/PaymentCompleteness.h"

#include "foundation/Localization.h"
#include "model/Payment.h"
#include "model/PaymentStatus.h"
#include "platform/Decimal.h"
#include "rules/ZVNClearingsManager.h"

#include <QHash>

namespace {

// The forms name some accounts and references after the field the user types them in.
QString completenessFieldTitle(const QString& name)
{
    static const QHash<QString, QString> shownAs = {
        {QStringLiteral("benIban"), QStringLiteral("benAccount")},
        {QStringLiteral("benIbanQr"), QStringLiteral("benAccount")},
        {QStringLiteral("benReferenceQr"), QStringLiteral("benReference")},
        {QStringLiteral("reference"), QStringLiteral("benReference")},
        {QStringLiteral("benBIC"), QStringLiteral("isBic")},
    };
    const QString key = shownAs.value(name, name);
    const QString title = localizedStringFromTable(QStringLiteral("LocalizedSlipFieldTitles"), key);
    return title.isEmpty() ? name : title;
}

bool completenessIsBankPlace(const QString& name)
{
    return name == QLatin1String("bankName") || name == QLatin1String("bankZip") ||
           name == QLatin1String("bankCity");
}

QString completenessText(const char* key)
{
    return localizedMiscString(QString::fromLatin1(key));
}

} // namespace

namespace PaymentCompleteness {

bool isMissingRequestedValue(const QString& name, const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return true;
    if (name == QLatin1String("benClearing"))
        return value.toString() == QLatin1String("0");
    if (value.metaType().id() == QMetaType::QString)
        return value.toString().isEmpty();
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return value.value<Decimal>().isZero();
    switch (value.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return value.toDouble() == 0.0;
    default:
        return false;
    }
}

QString firstMissingRequestedField(const Payment& payment)
{
    for (const QString& name : payment.requestedFields())
        if (isMissingRequestedValue(name, payment.valueForKey(name)))
            return name;
    return QString();
}

Answer whyNotExportable(const Payment& payment)
{
    if (payment.orderNumber().value_or(0) != 0)
        return {};
    if (payment.status() == PaymentStatus::QRCodeError || payment.hasFaultyQRCode())
        return {Cause::FaultyQRCode, QString(), completenessText("incompleteReasonFaultyQRCode")};
    if (payment.isDeprecated())
        return {Cause::DeprecatedKind, QString(), completenessText("incompleteReasonDeprecatedKind")};
    QString missing = firstMissingRequestedField(payment);
    if (missing.isNull())
        return {};
    // The label is taken from the name as it is typed: on an empty form the name is what to type first.
    if (missing == QLatin1String("beneficiary") &&
        payment.requestedFields().contains(QLatin1String("benName")) &&
        isMissingRequestedValue(QStringLiteral("benName"), payment.valueForKey(QStringLiteral("benName"))))
        missing = QStringLiteral("benName");
    if (missing == QLatin1String("benClearing"))
        return {Cause::MissingClearing, missing, completenessText("incompleteReasonMissingClearing")};
    if (missing == QLatin1String("myAccountName"))
        return {Cause::NoDebitAccount, missing, completenessText("incompleteReasonNoDebitAccount")};
    // Empty bank fields are what a clearing unknown to the directory leaves behind: saying so tells the user
    // what to type, where "Bank is missing" would only puzzle someone who typed a valid IBAN.
    const QString clearing = payment.valueForKey(QStringLiteral("benClearing")).toString();
    if (completenessIsBankPlace(missing) && !clearing.isEmpty() && clearing != QLatin1String("0") &&
        !ZVNClearingsManager::sharedClearingsManager().clearingExists(clearing))
        return {Cause::UnknownClearing, missing,
                completenessText("incompleteReasonUnknownClearing").arg(clearing)};
    return {Cause::MissingField, missing,
            completenessText("incompleteReasonMissingField").arg(completenessFieldTitle(missing))};
}

QString incompleteReason(const Payment& payment)
{
    return whyNotExportable(payment).reason;
}

} // namespace PaymentCompleteness
