#include "slips/SlipControllerSEPA.h"

#include "foundation/StringExtensions.h"
#include "rules/AccountRules.h"
#include "rules/BicFormatter.h"
#include "rules/IBANInSEPAFormatter.h"
#include "rules/IbanRegistry.h"
#include "rules/TextLengthFormatter.h"
#include "slips/SlipControllerCorrections.h"
#include "slips/SlipGenericController.h"

SlipControllerSEPA::SlipControllerSEPA(QObject* parent) : SlipController(parent) {}

void SlipControllerSEPA::setIdentifiersFileName()
{
    setIdentifiersFileNameSuffix(QStringLiteral("SEPA"));
}

QString SlipControllerSEPA::slipSummaryTitle() const
{
    return SlipGenericController::summaryTitleForSlipKey(QStringLiteral("SEPA"));
}

bool SlipControllerSEPA::isSepaIban(const QString& text)
{
    if (!isValidIBAN(text))
        return false;
    const QString country = text.trimmed().left(2).toUpper();
    if (country == QLatin1String("CH") || country == QLatin1String("LI"))
        return false;
    return IbanRegistry::sharedIbanRegistry().isSepaCountry(country);
}

void SlipControllerSEPA::setupFormatters()
{
    SlipController::setupFormatters();
    setFormatter(TagBenAccount, std::make_shared<IBANInSEPAFormatter>());
    setFormatter(TagBic, std::make_shared<BicFormatter>());
    setFormatter(TagReference, textOfLength(35));
}

bool SlipControllerSEPA::pseudoSetFieldForIdentifier(const QString& identifier, const QVariant& value)
{
    if (identifier == QLatin1String("currency"))
        return true;
    // A stored IBAN is compact; people read it in groups of four, as they type it. Only shown so.
    if (identifier == QLatin1String("benAccount") && view() && isValidIBAN(value.toString())) {
        view()->setFieldValue(TagBenAccount, ibanFormattedString(value.toString().toUpper()));
        return true;
    }
    return SlipController::pseudoSetFieldForIdentifier(identifier, value);
}

std::optional<QVariant> SlipControllerSEPA::pseudoFieldForIdentifier(const QString& identifier)
{
    if (identifier == QLatin1String("currency"))
        return QVariant(pseudoCurrencyField());
    return SlipController::pseudoFieldForIdentifier(identifier);
}

QVariant SlipControllerSEPA::valueToCommitForField(int tag, const QString& identifier)
{
    if (tag != TagBenAccount)
        return SlipController::valueToCommitForField(tag, identifier);
    const QString compact = text(tag).toUpper().remove(u' ');
    return compact.isEmpty() ? QVariant() : QVariant(compact);
}

bool SlipControllerSEPA::checkField(int tag)
{
    switch (tag) {
    case TagAmount:
        return checkAmountField(tag);
    case TagBic:
        return checkBicField(tag);
    case TagBenAccount:
        if (isEmptyField(tag) || isSepaIban(text(tag)))
            return true;
        refuse(tag, QStringLiteral("slipIbanRefusedMessage"));
        return false;
    default:
        return true;
    }
}

bool SlipControllerSEPA::controlTextShouldEndEditing(int tag)
{
    if (isFilling() || (tag != TagBenAccount && tag != TagBic) || isEmptyField(tag))
        return SlipController::controlTextShouldEndEditing(tag);
    if (SlipControllerView* view = slipView())
        view->showFieldRefusal(tag, QString());
    // A refused text waits for its sheet; without sheets it is refused beside the field and keeps the focus.
    if (!endEditingAccountOrBic(tag))
        return corrections() != nullptr;
    return SlipController::controlTextShouldEndEditing(tag);
}

bool SlipControllerSEPA::endEditingAccountOrBic(int tag)
{
    const bool account = tag == TagBenAccount;
    const QString typed = text(tag);
    const QString compact = typed.toUpper().remove(u' ');
    if (account ? isSepaIban(compact) : isValidBIC(compact)) {
        setText(tag, account ? ibanFormattedString(compact) : compact);
        return true;
    }
    // Nothing is written before the sheet is answered: corrected, its text is committed; cleared, the field
    // is emptied in the payment too; cancelled, the refused text stays in the field as typed, unwritten.
    raiseCorrectionSheet(tag,
                         int(account ? ZVNFormatterCorrectionController::Kind::CorrIBANInSEPA
                                     : ZVNFormatterCorrectionController::Kind::CorrBic),
                         QString(),
                         account ? QStringLiteral("slipIbanRefusedMessage")
                                 : QStringLiteral("slipBicRefusedMessage"),
                         false, [this, tag, typed](bool confirmed) {
                             if (!confirmed)
                                 setText(tag, typed);
                         });
    return false;
}
