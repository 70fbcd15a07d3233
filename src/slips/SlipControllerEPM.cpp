/*
 * Drives the forms for payments abroad from the product table. The product and the kind of debit
 * account give the countries, the country gives the currencies, and country and currency together
 * give the rows that fix or free the two flags. A choice therefore runs downwards: a new country
 * empties the currency, a new currency sets the flags, and each step writes to the payment.
 * FillGuard marks changes made by the program, which the handlers ignore. SlipControllerEPB adds
 * the BIC and SEPA checks, and SlipControllerGIP takes the country from the IBAN.
 */
#include "slips/SlipControllerEPM.h"

#include "foundation/Localization.h"
#include "model/Payment.h"
#include "rules/AccountRules.h"
#include "rules/BicFormatter.h"
#include "rules/CheckSum.h"
#include "rules/EzagSpecsForForeignPayments.h"
#include "rules/GipFormatter.h"
#include "rules/IBANFormatter.h"
#include "rules/TextLengthFormatter.h"
#include "rules/ZVNISOCountries.h"
#include "slips/SlipControllerCorrections.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace {

// What a check box shows: the real box answers a flag, a text view "1".
bool foreignSlipFlagShown(const ZVNSlipFormView& view, int tag)
{
    const QVariant value = view.fieldValue(tag);
    if (value.metaType() == QMetaType::fromType<bool>())
        return value.toBool();
    // Any text other than these two, the empty one included, counts as a flag that is off.
    const QString text = view.fieldText(tag);
    return text == QLatin1String("1") || text == QLatin1String("true");
}

// The countries of the SEPA scheme, made from the EPC's list (tools/make_sepa_countries.py).
const QSet<QString>& foreignSlipSepaCountries()
{
    // Loaded once for the whole run. If the resource cannot be opened the set stays empty, and
    // isCountryInSEPA then answers false for every code.
    static const QSet<QString> countries = [] {
        QSet<QString> codes;
        QFile file(QStringLiteral(":/SEPACountriesISO.json"));
        if (file.open(QIODevice::ReadOnly))
            for (const QJsonValue& code : QJsonDocument::fromJson(file.readAll()).array())
                codes.insert(code.toString());
        return codes;
    }();
    return countries;
}

} // namespace

// --- EPM
// ------------------------------------------------------------------------------------------------------

SlipControllerEPM::SlipControllerEPM(QObject* parent) : SlipControllerVAbstract(parent) {}

const EzagSpecsForForeignPayments& SlipControllerEPM::ezagSpecs() const
{
    return specs_ ? *specs_ : EzagSpecsForForeignPayments::sharedEzagSpecs();
}

QString SlipControllerEPM::currencyPopupTitle()
{
    return localizedMiscString(QStringLiteral("defaultCurrencyPopupTitle"));
}

void SlipControllerEPM::setIdentifiersFileName()
{
    setIdentifiersFileNameSuffix(slipKey());
}

void SlipControllerEPM::setupFormatters()
{
    SlipControllerVAbstract::setupFormatters();
    setFormatter(TagBenComplement, textOfLength(35));
    setFormatter(TagBenAdress, textOfLength(35));
}

QString SlipControllerEPM::typeKey() const
{
    // No payment, or one without a currency, counts as "swiss". An account in "EUR" gives
    // "foreign".
    const std::shared_ptr<Payment> payment = selectedPayment();
    const QString currency = payment ? payment->myCurrency() : QString();
    return currency.isEmpty() || currency == QLatin1String("CHF") ? QStringLiteral("swiss")
                                                                  : QStringLiteral("foreign");
}

// The countries follow the kind of debit account of the payment shown (an account in euros offers the
// product's countries for foreign accounts).
void SlipControllerEPM::populateCountryPopup()
{
    const QString type = typeKey();
    // Refilled only when the kind of account changes, or when the last list came back empty.
    // countryNames_ has to match the pop-up, as pseudoSetFieldForIdentifier uses it to decide
    // whether a stored country can be shown.
    if (type == countriesTypeKey_ && !countryNames_.isEmpty())
        return;
    countriesTypeKey_ = type;
    countryNames_ = ezagSpecs().countriesFullNamesForProductKeyTypeKey(productKey(), type);
    if (SlipControllerView* view = slipView())
        view->setPopupItems(TagBenCountryISO, ZVNISOCountries::title(), countryNames_);
}

void SlipControllerEPM::populateCurrencyPopup(const QString& countryCode)
{
    // Without a country no lookup is made, and the pop-up holds its title alone.
    const QStringList currencies =
        countryCode.isEmpty()
            ? QStringList()
            : ezagSpecs().currenciesISOForProductKeyTypeKeyCountryISO(productKey(), typeKey(), countryCode);
    if (SlipControllerView* view = slipView())
        view->setPopupItems(TagCurrency, currencyPopupTitle(), currencies);
}

QString SlipControllerEPM::selectedCountryCode() const
{
    const QString name = view() ? view()->fieldText(TagBenCountryISO) : QString();
    if (name.isEmpty() || name == ZVNISOCountries::title())
        return QString();
    return ezagSpecs().isoCodeForCountryName(name);
}

QString SlipControllerEPM::selectedCurrency() const
{
    const QString currency = view() ? view()->fieldText(TagCurrency) : QString();
    return currency == currencyPopupTitle() ? QString() : currency;
}

// An empty list means that nothing is known: no country or currency chosen, or no entry for the
// pair. setupCheckBoxes then leaves both flags to the user.
QList<EzagRow> SlipControllerEPM::rowsForShownCurrency() const
{
    const QString currency = selectedCurrency();
    const QString country = selectedCountryCode();
    if (currency.isEmpty() || country.isEmpty())
        return {};
    const auto table =
        ezagSpecs().ezagDictionaryWithProductKeyTypeKeyCountryISO(productKey(), typeKey(), country);
    return table ? table->value(currency) : QList<EzagRow>();
}

void SlipControllerEPM::updateFields()
{
    if (getRow() < 0 || !view())
        return;
    FillGuard guard(*this);
    // Both pop-ups get their items before the base sets the values, since a stored country is
    // shown only if countryNames_ contains it. The currencies are taken from the payment's
    // country, as the view does not show it yet.
    populateCountryPopup();
    populateCurrencyPopup(objectValueForIdentifier(QStringLiteral("benCountryISO")).toString());
    SlipControllerVAbstract::updateFields();
    // The flags are shown as stored; the table only says which the user may change.
    if (showsCurrentPayments())
        setupCheckBoxes(rowsForShownCurrency(), false);
}

bool SlipControllerEPM::pseudoSetFieldForIdentifier(const QString& identifier, const QVariant& value)
{
    if (!view())
        return false;
    if (identifier == QLatin1String("benCountryISO")) {
        // A country the product does not serve shows the title: the payment keeps it until another is chosen.
        const QString name = ezagSpecs().countryNameForIsoCode(value.toString());
        view()->setFieldValue(TagBenCountryISO,
                              countryNames_.contains(name) && !name.isEmpty() ? QVariant(name) : QVariant());
        return true;
    }
    if (identifier == QLatin1String("isTaxcodeOur") || identifier == QLatin1String("isUrgent")) {
        view()->setFieldValue(tagForIdentifier(identifier), value.toBool());
        return true;
    }
    return SlipControllerVAbstract::pseudoSetFieldForIdentifier(identifier, value);
}

void SlipControllerEPM::setAllFieldsEnabled(bool enabled)
{
    SlipControllerVAbstract::setAllFieldsEnabled(enabled);
    // Enabling all fields would also free a box that the table fixes, so the table's rule is
    // applied again, without storing anything.
    if (enabled && showsCurrentPayments() && getRow() >= 0)
        setupCheckBoxes(rowsForShownCurrency(), false);
}

bool SlipControllerEPM::controlTextShouldEndEditing(int tag)
{
    if (isFilling())
        return true;
    switch (tag) {
    case TagBenCountryISO:
        countryWasChosen();
        return true;
    case TagCurrency:
        currencyWasChosen();
        return true;
    case TagIsTaxcodeOur:
    case TagIsUrgent:
        writeFlag(tag, foreignSlipFlagShown(*view(), tag));
        return true;
    default:
        return SlipControllerVAbstract::controlTextShouldEndEditing(tag);
    }
}

void SlipControllerEPM::countryWasChosen()
{
    if (isFilling() || getRow() < 0)
        return;
    const QString code = selectedCountryCode();
    // The old currency may not exist for the new country, so the list is replaced and the choice
    // emptied, on screen and in the payment, before the new country is written. The payment thus
    // never pairs the new country with the old currency.
    populateCurrencyPopup(code);
    {
        FillGuard guard(*this);
        view()->setFieldValue(TagCurrency, QVariant());
    }
    setObjectValueForIdentifier(QVariant(), QStringLiteral("currency"));
    setObjectValueForIdentifier(code.isEmpty() ? QVariant() : QVariant(code),
                                QStringLiteral("benCountryISO"));
    // With no currency there are no rows: both boxes become changeable, and the stored flags keep
    // their values.
    setupCheckBoxes({}, true);
}

void SlipControllerEPM::currencyWasChosen()
{
    if (isFilling() || getRow() < 0)
        return;
    const QString currency = selectedCurrency();
    setObjectValueForIdentifier(currency.isEmpty() ? QVariant() : QVariant(currency),
                                QStringLiteral("currency"));
    // Passing true lets the new currency's rows write a forced flag into the payment, which merely
    // showing a payment must not do.
    setupCheckBoxes(rowsForShownCurrency(), true);
}

void SlipControllerEPM::writeFlag(int tag, bool value)
{
    setObjectValueForIdentifier(value, identifierForTag(tag));
}

// Applies the table's rows to the two flags. With `store`, a forced value is shown and written;
// without it, only the boxes' enabled state changes. If the rows force "0" while the payment holds
// true, the box stays enabled; once the user has cleared it, the next call without a difference
// disables it.
void SlipControllerEPM::setupCheckBoxes(const QList<EzagRow>& rows, bool store)
{
    SlipControllerView* view = slipView();
    // A form whose field map has no urgent flag has no boxes to set up.
    if (!view || identifierForTag(TagIsUrgent).isEmpty())
        return;
    struct Flag
    {
        int tag;
        // A pointer to the row's column lets one loop serve both flags.
        QString EzagRow::*option;
    };
    for (const Flag& flag :
         {Flag{TagIsTaxcodeOur, &EzagRow::isOurCost}, Flag{TagIsUrgent, &EzagRow::isUrgent}}) {
        // Collects which values the rows allow; anything but "0" counts as on. Rows with "0" and
        // "0" give off alone, so false is forced. Rows with "0" and "1" give both, and no rows
        // give neither: in these two cases off equals on and the user decides.
        bool off = false;
        bool on = false;
        for (const EzagRow& row : rows)
            (row.*(flag.option) == QLatin1String("0") ? off : on) = true;
        if (off == on) {
            // Both allowed, or nothing known: the user decides.
            view->setFieldEnabled(flag.tag, true);
            continue;
        }
        const bool forced = on;
        if (store) {
            {
                FillGuard guard(*this);
                this->view()->setFieldValue(flag.tag, forced);
            }
            writeFlag(flag.tag, forced);
        }
        // A stored flag the table does not allow stays changeable, so that the user can mend it.
        view->setFieldEnabled(flag.tag, foreignSlipFlagShown(*this->view(), flag.tag) != forced);
    }
}

// --- EPP
// ------------------------------------------------------------------------------------------------------

SlipControllerEPP::SlipControllerEPP(QObject* parent) : SlipControllerEPM(parent) {}

// --- EPB
// ------------------------------------------------------------------------------------------------------

SlipControllerEPB::SlipControllerEPB(QObject* parent) : SlipControllerEPP(parent) {}

void SlipControllerEPB::setupFormatters()
{
    SlipControllerEPP::setupFormatters();
    setFormatter(TagBankName, textOfLength(35));
    setFormatter(TagBankAdress, textOfLength(35));
    setFormatter(TagBankZip, textOfLength(10));
    setFormatter(TagBankCity, textOfLength(25));
}

bool SlipControllerEPB::isCountryInSEPA(const QString& code)
{
    return foreignSlipSepaCountries().contains(code);
}

bool SlipControllerEPB::controlTextShouldEndEditing(int tag)
{
    if (isFilling())
        return true;
    // A form that answers OnOwnSheet deals with the BIC itself, so neither the BIC check nor the
    // SEPA rule below runs for it.
    if (bicCheck() == BicCheck::OnOwnSheet)
        return SlipControllerEPP::controlTextShouldEndEditing(tag);
    const QString bic = text(TagBenBIC);
    if (tag == TagBenBIC && !bic.trimmed().isEmpty() && !isValidBIC(bic)) {
        // Nothing is written before the sheet is answered: Escape there leaves the payment's BIC as it was.
        if (SlipControllerView* view = slipView())
            view->showFieldRefusal(tag, QString());
        checkBicForCountryAndCurrency(bic);
        return true;
    }
    // The base goes first, so that a currency just chosen is already in the payment when the SEPA
    // rule looks at it and perhaps takes it out again. A new country needs no check here, because
    // choosing one empties the currency.
    const bool answer = SlipControllerEPP::controlTextShouldEndEditing(tag);
    if (tag == TagBenBIC || tag == TagCurrency)
        checkBicForCountryAndCurrency(text(TagBenBIC));
    return answer;
}

void SlipControllerEPB::checkBicForCountryAndCurrency(const QString& bic)
{
    // Holds a copy of the BIC because it may run only after an alert has ended. An empty BIC is no
    // error; an invalid one brings alert 540 first and then the correction sheet.
    const auto checkBic = [this, bic] {
        if (bic.trimmed().isEmpty() || isValidBIC(bic))
            return;
        raiseAlert(QStringLiteral("540"), [this] {
            raiseCorrectionSheet(TagBenBIC, int(ZVNFormatterCorrectionController::Kind::CorrBic), QString(),
                                 QStringLiteral("slipBicRefusedMessage"));
        });
    };
    // For example "EUR" with "DE": alert 541 is raised, and when it ends the currency is emptied
    // on screen and in the payment.
    if (selectedCurrency() == QLatin1String("EUR") && isCountryInSEPA(selectedCountryCode())) {
        // The currency goes first; an invalid BIC typed meanwhile still waits for its sheet.
        raiseAlert(QStringLiteral("541"), [this, checkBic] {
            {
                FillGuard guard(*this);
                view()->setFieldValue(TagCurrency, QVariant());
            }
            setObjectValueForIdentifier(QVariant(), QStringLiteral("currency"));
            checkBic();
        });
        // checkBic already runs when the alert ends; going on here would raise a second alert over
        // the first.
        return;
    }
    checkBic();
}

// --- GIP
// ------------------------------------------------------------------------------------------------------

SlipControllerGIP::SlipControllerGIP(QObject* parent) : SlipControllerEPB(parent) {}

void SlipControllerGIP::setupFormatters()
{
    SlipControllerEPB::setupFormatters();
    setFormatter(TagBenAccount, std::make_shared<GipFormatter>(ezagSpecs()));
    setFormatter(TagBenBIC, std::make_shared<BicFormatter>());
}

// Answers true when the text is a valid IBAN. Asked about a text the giro formatter has refused,
// true means that the country is the obstacle and not the number, and the sheet then explains giro
// payments.
bool SlipControllerGIP::isGipErrorWithIban(const QString& text)
{
    QVariant object;
    return IBANFormatter().getObjectValueForStringErrorDescription(&object, text, nullptr);
}

void SlipControllerGIP::displayCountryWithIban(const QString& iban)
{
    const QString compact = QString(iban).remove(u' ').toUpper();
    // The product table is asked first. The fallback takes the first two letters, "NO" for
    // "NO9386011117947", but only once the checksum holds, so a half-typed number names no country
    // this way. With no name found, the field keeps its text.
    QString name = ezagSpecs().localizedCountryNameForIBAN(compact);
    // The shortest IBANs name their country too.
    if (name.isEmpty() && CheckSum::checkIban(compact))
        name = ezagSpecs().countryNameForIsoCode(compact.left(2));
    if (!name.isEmpty())
        setText(TagBenCountry, name);
}

void SlipControllerGIP::updateFields()
{
    if (getRow() < 0 || !view())
        return;
    FillGuard guard(*this);
    // Fills the form itself instead of calling the base's updateFields, so it has to empty the
    // fields first and finish with the town choices, colours and enabled state.
    clearAllFields();
    for (int tag : fieldMaps().tags()) {
        const QString identifier = identifierForTag(tag);
        // The country shown comes from the IBAN, not from a value of its own. The stored country
        // code serves only if the field is still empty after the loop.
        if (tag == TagBenCountry)
            continue;
        const QVariant value = objectValueForIdentifier(identifier);
        if (tag == TagBenAccount)
            displayCountryWithIban(value.toString());
        pseudoSetterWithIdentifierAndValue(identifier, value);
    }
    if (isEmptyField(TagBenCountry))
        setText(TagBenCountry, ezagSpecs().countryNameForIsoCode(
                                   objectValueForIdentifier(QStringLiteral("benCountryISO")).toString()));
    fillTownChoices();
    checkFieldsColor();
    checkFieldsEnabled();
}

bool SlipControllerGIP::checkField(int tag)
{
    QString shown;
    // These two fields are judged by their formatters alone; when one refuses, the base's check is
    // not reached.
    if ((tag == TagBenAccount || tag == TagBenBIC) && !formattedText(tag, &shown)) {
        refuse(tag, tag == TagBenAccount ? QStringLiteral("slipGipIbanRefusedMessage")
                                         : QStringLiteral("slipBicRefusedMessage"));
        return false;
    }
    return SlipControllerEPB::checkField(tag);
}

bool SlipControllerGIP::controlTextShouldEndEditing(int tag)
{
    if (isFilling())
        return true;
    if (SlipControllerView* view = slipView())
        view->showFieldRefusal(tag, QString());
    if (tag == TagBenAccount || tag == TagBenBIC) {
        QString shown;
        // A refused text returns before the country is touched and before the base is called, so
        // the payment keeps its old value while the sheet is open.
        if (!formattedText(tag, &shown)) {
            // Nothing is written before the sheet is answered.
            raiseSheetForRefusedText(tag);
            return true;
        }
        if (tag == TagBenBIC && shown != text(tag))
            setText(tag, shown);
    }
    if (tag == TagBenAccount) {
        // An account that fails the checksum empties the country, so that the name of an earlier
        // IBAN's country does not stay beside it.
        if (CheckSum::checkIban(QString(text(tag)).remove(u' ').toUpper()))
            displayCountryWithIban(text(tag));
        else
            setText(TagBenCountry, QString());
    }
    return SlipControllerEPB::controlTextShouldEndEditing(tag);
}

void SlipControllerGIP::raiseSheetForRefusedText(int tag)
{
    if (tag == TagBenAccount)
        raiseCorrectionSheet(tag, int(ZVNFormatterCorrectionController::Kind::CorrIBAN), QString(),
                             QStringLiteral("slipGipIbanRefusedMessage"), isGipErrorWithIban(text(tag)));
    else
        raiseCorrectionSheet(tag, int(ZVNFormatterCorrectionController::Kind::CorrBic), QString(),
                             QStringLiteral("slipBicRefusedMessage"));
}

// The IBAN sheet takes any valid IBAN; the giro pays only into the countries it serves, so an IBAN of
// another country goes back to the sheet, which now says why.
bool SlipControllerGIP::takesCorrectedText(int tag)
{
    // A corrected text is taken once the formatter accepts it. Otherwise the sheet is raised again
    // and false is returned, so the sheets may repeat until the text fits.
    QString shown;
    if ((tag != TagBenAccount && tag != TagBenBIC) || formattedText(tag, &shown))
        return true;
    raiseSheetForRefusedText(tag);
    return false;
}

bool SlipControllerGIP::validateField(int tag)
{
    // A valid IBAN also sets the payment's country: "DE89..." stores "DE". Skipped while the form
    // is being filled, so that showing a payment does not change it.
    if (!isFilling() && tag == TagBenAccount) {
        const QString iban = QString(text(tag)).remove(u' ').toUpper();
        if (CheckSum::checkIban(iban))
            setObjectValueForIdentifier(iban.left(2), QStringLiteral("benCountryISO"));
    }
    return SlipControllerEPB::validateField(tag);
}
