#include "statements/iso20022/ZVNCamt054Parser.h"

qint64 ZVNCamt054Parser::electronicSequenceNumberGetError(QString* error) const
{
    return electronicSequenceNumberForXpath(QStringLiteral("//Ntfctn/ElctrncSeqNb"), error);
}

QString ZVNCamt054Parser::notificationIDGetError(QString* error) const
{
    return itemIdForXPath(QStringLiteral("//Ntfctn/Id"), error);
}

QDateTime ZVNCamt054Parser::dateOfNotificationGetError(QString* error) const
{
    return dateOfItemForXPath(QStringLiteral("//Ntfctn/CreDtTm"), error);
}

int ZVNCamt054Parser::isNotificationCopyDuplicateGetIndicator(QString* indicator, QString* error) const
{
    return isItemCopyDuplicateForXPath(QStringLiteral("//Ntfctn/CpyDplctInd"), indicator, error);
}

QString ZVNCamt054Parser::notificationAccountGetIsIBAN(bool* isIBAN, QString* error) const
{
    // The shared look-up's second path concerns statements only: a notification names its account by
    // IBAN or by the bank's other identification, which is kept so that it can be matched to an own account.
    QString queryError;
    const QString iban = itemAccountForXPath(QStringLiteral("//Ntfctn/Acct/Id/IBAN"), isIBAN, &queryError);
    if (error)
        *error = queryError;
    if (!iban.isNull() || !queryError.isNull())
        return iban;
    if (isIBAN)
        *isIBAN = false;
    return itemIdForXPath(QStringLiteral("//Ntfctn/Acct/Id/Othr/Id"), error);
}
