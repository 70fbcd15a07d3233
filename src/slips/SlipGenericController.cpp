#include "slips/SlipGenericController.h"

#include "foundation/Localization.h"

SlipGenericController::SlipGenericController(const QString& slipKey, QObject* parent)
    : AbstractSC(parent), slipKey_(slipKey)
{
}

void SlipGenericController::setIdentifiersFileName()
{
    setIdentifiersFileNameSuffix(slipKey_);
}

QString SlipGenericController::zvnDefaultTextForTag(const QString& tag) const
{
    bool ok = false;
    const int number = tag.toInt(&ok);
    if (!ok)
        return QStringLiteral("");
    const QString identifier = ZVNSlipFieldMaps::mapsForResourceName(identifiersFileName()).identifierForTag(number);
    return identifier.isEmpty() ? QStringLiteral("") : localizedTFDefaultsStringForIdentifier(identifier);
}

QString SlipGenericController::slipSummaryTitle() const
{
    return localizedStringFromTable(QStringLiteral("LocalizedSlipFieldTitles"), QStringLiteral("slipKind") + slipKey_);
}

QString SlipGenericController::titleForIdentifier(const QString& identifier)
{
    return localizedStringFromTable(QStringLiteral("LocalizedSlipFieldTitles"), identifier);
}
