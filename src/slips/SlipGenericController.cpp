#include "slips/SlipGenericController.h"

#include "foundation/Localization.h"

SlipGenericController::SlipGenericController(const QString& slipKey, QObject* parent)
    : AbstractSC(parent), slipKey_(slipKey)
{}

void SlipGenericController::setIdentifiersFileName()
{
    setIdentifiersFileNameSuffix(slipKey_);
}

QString SlipGenericController::zvnDefaultTextForTag(const QString& tag) const
{
    return defaultTextForTagInMaps(identifiersFileName(), tag);
}

QString SlipGenericController::defaultTextForTagInMaps(const QString& identifiersFileName, const QString& tag)
{
    bool ok = false;
    const int number = tag.toInt(&ok);
    if (!ok)
        return QStringLiteral("");
    const QString identifier =
        ZVNSlipFieldMaps::mapsForResourceName(identifiersFileName).identifierForTag(number);
    return identifier.isEmpty() ? QStringLiteral("") : localizedTFDefaultsStringForIdentifier(identifier);
}

QString SlipGenericController::slipSummaryTitle() const
{
    return summaryTitleForSlipKey(slipKey_);
}

QString SlipGenericController::summaryTitleForSlipKey(const QString& slipKey)
{
    // One title per kind with a map: "slipKind" + the key (tested for every shipped map).
    const QString key = QStringLiteral("slipKind%1").arg(slipKey);
    return localizedStringFromTable(QStringLiteral("LocalizedSlipFieldTitles"), key);
}

QString SlipGenericController::titleForIdentifier(const QString& identifier)
{
    return localizedStringFromTable(QStringLiteral("LocalizedSlipFieldTitles"), identifier);
}
