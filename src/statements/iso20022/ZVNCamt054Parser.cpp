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
    // The shared look-up's second path concerns statements only: a notification has none.
    return itemAccountForXPath(QStringLiteral("//Ntfctn/Acct/Id/IBAN"), isIBAN, error);
}
