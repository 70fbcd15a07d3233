#include "slips/SlipControllerVAbstract.h"

#include "foundation/StringExtensions.h"
#include "rules/CheckSum.h"
#include "rules/PaWithoutRefFormatter.h"
#include "rules/TextLengthFormatter.h"
#include "rules/ZVNForOpticalReadingFormatter.h"
#include "slips/SlipControllerCorrections.h"
#include "slips/SlipGenericController.h"

// --- VAbstract
// ----------------------------------------------------------------------------------------------

SlipControllerVAbstract::SlipControllerVAbstract(QObject* parent) : SlipController(parent) {}

QString SlipControllerVAbstract::slipSummaryTitle() const
{
    return SlipGenericController::summaryTitleForSlipKey(slipKey());
}

void SlipControllerVAbstract::setupFormatters()
{
    SlipController::setupFormatters();
    setFormatter(TagBenCommunications, textOfLength(140));
}

bool SlipControllerVAbstract::controlTextShouldEndEditing(int tag)
{
    if (!isFilling() && tag == TagBenAccount) {
        const QString account = text(tag).toUpper();
        if (CheckSum::checkIban(account) && ibanFormattedString(account) != text(tag))
            setText(tag, ibanFormattedString(account));
    }
    return SlipController::controlTextShouldEndEditing(tag);
}

bool SlipControllerVAbstract::checkField(int tag)
{
    return tag == TagAmount ? checkAmountField(tag) : true;
}

// --- VP and EURO
// --------------------------------------------------------------------------------------------

SlipControllerVP::SlipControllerVP(QObject* parent) : SlipControllerVAbstract(parent) {}

void SlipControllerVP::setIdentifiersFileName()
{
    setIdentifiersFileNameSuffix(slipKey());
}

void SlipControllerVP::setupFormatters()
{
    SlipControllerVAbstract::setupFormatters();
    setFormatter(TagBenComplement, textOfLength(35));
    setFormatter(TagBenAdress, textOfLength(35));
    setFormatter(TagBenAccount, std::make_shared<PaWithoutRefFormatter>());
}

bool SlipControllerVP::checkField(int tag)
{
    if (tag != TagBenAccount)
        return SlipControllerVAbstract::checkField(tag);
    QString shown;
    if (formattedText(tag, &shown) || !paymentTypeForPostAccount(text(tag)).isEmpty())
        return true;
    refuse(tag, QStringLiteral("slipPostAccountRefusedMessage"));
    return false;
}

bool SlipControllerVP::controlTextShouldEndEditing(int tag)
{
    if (isFilling() || tag != TagBenAccount)
        return SlipControllerVAbstract::controlTextShouldEndEditing(tag);
    if (SlipControllerView* view = slipView())
        view->showFieldRefusal(tag, QString());
    if (!endEditingAccount())
        return true;
    return SlipControllerVAbstract::controlTextShouldEndEditing(tag);
}

// False when the account went to a sheet (nothing is written before it is answered).
bool SlipControllerVP::endEditingAccount()
{
    QString shown;
    if (formattedText(TagBenAccount, &shown)) {
        // An IBAN of a post account is kept as that post account.
        if (shown != text(TagBenAccount))
            setText(TagBenAccount, shown);
        return true;
    }
    // Red forms keep the order of the red-slip test first: any prefix but "01" is a red-slip account.
    if (postAccountWasRefused(text(TagBenAccount)))
        return true;
    raiseCorrectionSheet(TagBenAccount, int(ZVNFormatterCorrectionController::Kind::CorrPaWithoutRef),
                         QString(), QStringLiteral("slipPostAccountRefusedMessage"));
    return false;
}

SlipControllerEURO::SlipControllerEURO(QObject* parent) : SlipControllerVP(parent) {}

// --- MP
// -------------------------------------------------------------------------------------------------------

SlipControllerMP::SlipControllerMP(QObject* parent) : SlipControllerVAbstract(parent) {}

void SlipControllerMP::setIdentifiersFileName()
{
    setIdentifiersFileNameSuffix(slipKey());
}

void SlipControllerMP::setupFormatters()
{
    SlipControllerVAbstract::setupFormatters();
    for (int tag : {int(TagFinalBenName), int(TagBenAdress), int(TagBenComplement)})
        setFormatter(tag, textOfLength(35));
    setFormatter(TagFinalBenZip, std::make_shared<ZVNForOpticalReadingFormatter>());
    setFormatter(TagFinalBenCity, std::make_shared<ZVNForOpticalReadingFormatter>());
}

bool SlipControllerMP::controlTextShouldEndEditing(int tag)
{
    if (!isFilling() && tag == TagFinalBenZip) {
        // Unlike the beneficiary's town, the final town always takes a known code's first town.
        finalCities_ = fillTownOfPostalCode(tag, TagFinalBenCity);
    }
    return SlipControllerVAbstract::controlTextShouldEndEditing(tag);
}

bool SlipControllerMP::pseudoSetFieldForIdentifier(const QString& identifier, const QVariant& value)
{
    if (identifier == QLatin1String("isHanded"))
        return true;
    return SlipControllerVAbstract::pseudoSetFieldForIdentifier(identifier, value);
}

std::optional<QVariant> SlipControllerMP::pseudoFieldForIdentifier(const QString& identifier)
{
    if (identifier == QLatin1String("isHanded"))
        return QVariant();
    return SlipControllerVAbstract::pseudoFieldForIdentifier(identifier);
}
