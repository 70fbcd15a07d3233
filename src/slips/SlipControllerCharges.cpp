/*
 * Links the charges pop-up's titles and the stored codes through the one table each form supplies.
 * On the way in, the title chosen becomes a code and is written at once; on the way out,
 * updateFields and pseudoSetFieldForIdentifier turn the stored code back into a title. The
 * currency is checked when its field is left, against the formatter that setupFormatters fills
 * from the foreign product table. Other fields go on to SlipController.
 */
#include "slips/SlipControllerCharges.h"

#include "foundation/Localization.h"
#include "foundation/StringExtensions.h"
#include "rules/AccountRules.h"
#include "rules/EzagSpecsForForeignPayments.h"
#include "rules/ISOFormatter.h"
#include "rules/TextLengthFormatter.h"
#include "slips/SlipGenericController.h"

SlipControllerCharges::SlipControllerCharges(QObject* parent) : SlipController(parent) {}

void SlipControllerCharges::setIdentifiersFileName()
{
    setIdentifiersFileNameSuffix(slipKey());
}

QString SlipControllerCharges::slipSummaryTitle() const
{
    return SlipGenericController::summaryTitleForSlipKey(slipKey());
}

QStringList SlipControllerCharges::chargesTitles() const
{
    QStringList titles;
    for (const Charge& charge : chargesTable())
        titles << localizedMiscString(QString::fromLatin1(charge.titleKey));
    return titles;
}

// Compares localized titles, so the titles of one table must differ in every language: of two
// equal ones, the first would give its code for both. An unknown title gives the last item's code.
QString SlipControllerCharges::chargesCodeForTitle(const QString& title) const
{
    const QList<Charge> table = chargesTable();
    for (const Charge& charge : table)
        if (localizedMiscString(QString::fromLatin1(charge.titleKey)) == title)
            return QString::fromLatin1(charge.code);
    return table.isEmpty() ? QString() : QString::fromLatin1(table.last().code);
}

// A null or empty code matches an item whose code is "", if the table has one. Otherwise it falls
// through to the last item, as a code from outside the table does.
QString SlipControllerCharges::chargesTitleForCode(const QString& code) const
{
    const QList<Charge> table = chargesTable();
    for (const Charge& charge : table)
        if (code == QLatin1String(charge.code))
            return localizedMiscString(QString::fromLatin1(charge.titleKey));
    return table.isEmpty() ? QString() : localizedMiscString(QString::fromLatin1(table.last().titleKey));
}

void SlipControllerCharges::setupFormatters()
{
    SlipController::setupFormatters();
    auto currency = std::make_shared<ISOFormatter>();
    currency->setAllCurrenciesIso(EzagSpecsForForeignPayments::sharedEzagSpecs().allCurrenciesISO());
    setFormatter(TagCurrency, currency);
    setFormatter(TagConversionRate, textOfLength(12));
}

void SlipControllerCharges::awakeFromNib()
{
    if (SlipControllerView* view = slipView())
        view->setPopupItems(TagBankInstructions, QString(), chargesTitles());
    SlipController::awakeFromNib();
}

void SlipControllerCharges::updateFields()
{
    if (getRow() < 0 || !view())
        return;
    SlipController::updateFields();
    FillGuard guard(*this);
    // Set again after the base's pass, so that a payment without a stored code still shows a
    // title. The guard marks the change as the program's: controlTextShouldEndEditing writes
    // nothing while the form is being filled.
    view()->setFieldValue(
        TagBankInstructions,
        chargesTitleForCode(objectValueForIdentifier(QStringLiteral("bankInstructions")).toString()));
}

bool SlipControllerCharges::pseudoSetFieldForIdentifier(const QString& identifier, const QVariant& value)
{
    if (identifier == QLatin1String("bankInstructions") && view()) {
        view()->setFieldValue(TagBankInstructions, chargesTitleForCode(value.toString()));
        return true;
    }
    // A stored IBAN is compact; people read it in groups of four, as they type it. Only shown so.
    if (identifier == QLatin1String("benAccount") && view() && isValidIBAN(value.toString())) {
        view()->setFieldValue(TagBenAccount, ibanFormattedString(value.toString()));
        return true;
    }
    return SlipController::pseudoSetFieldForIdentifier(identifier, value);
}

bool SlipControllerCharges::checkField(int tag)
{
    // Only the amount is checked here; the currency is checked when its field is left.
    return tag == TagAmount ? checkAmountField(tag) : true;
}

bool SlipControllerCharges::controlTextShouldEndEditing(int tag)
{
    if (isFilling())
        return true;
    if (SlipControllerView* view = slipView())
        view->showFieldRefusal(tag, QString());
    if (tag == TagBankInstructions) {
        setObjectValueForIdentifier(chargesCodeForTitle(text(tag)), QStringLiteral("bankInstructions"));
        return true;
    }
    if (tag == TagCurrency && !isEmptyField(tag)) {
        QString shown;
        // Both tests are needed to pass: the formatter must know the text and the result must have
        // three characters. A currency typed as "eur" and accepted is shown as "EUR" before the
        // base handles it. An empty field skips this and goes straight to the base.
        if (!formattedText(tag, &shown) || shown.size() != 3) {
            // Not a currency that can be paid: said, and emptied for another try.
            raiseAlert(QStringLiteral("34"), {});
            setText(tag, QString());
            refuse(tag, QStringLiteral("slipCurrencyRefusedMessage"));
            return false;
        }
        setText(tag, shown.toUpper());
    }
    return SlipController::controlTextShouldEndEditing(tag);
}
