/*
 * Keeps the account, bank and country fields of a transfer abroad in step with its IBAN and BIC
 * boxes. A switch of a box goes through dealIban or dealBic: the texts shown are put into cache_,
 * the box changes, and the texts kept for the new state come back through restoreField, which
 * writes them by way of validateField. The boxes in the view decide which rule and which attribute
 * a text falls under, so a box must be set before its field is restored or written. cacheSerial_
 * ties the cache to one payment, and clearCache has to run before the cache is used.
 */
#include "slips/SlipControllerISO.h"

#include "foundation/StringExtensions.h"
#include "rules/AccountRules.h"
#include "rules/CheckSum.h"
#include "rules/ZVNISOCountries.h"
#include "slips/SlipControllerCorrections.h"

SlipControllerISO::SlipControllerISO(QObject* parent) : SlipControllerIPI(parent) {}

QList<SlipControllerCharges::Charge> SlipControllerISO::chargesTable() const
{
    return {{"ourCost", "DEBT"}, {"benCost", "CRED"}, {"sharedCost", "SHAR"}};
}

QList<int> SlipControllerISO::readingOrder() const
{
    return {TagName,           TagBenAccount,      TagIsIban,
            TagBenStreet,      TagBenStreetNumber, TagZip,
            TagCity,           TagBenCountryISO,   TagBenCommunications,
            TagCurrency,       TagConversionRate,  TagIsBic,
            TagBankName,       TagBankZip,         TagBankCity,
            TagBankCountryISO, TagBankInstructions};
}

// Reads the box in the view, not the stored flag, so the answer changes as soon as the box does,
// even before validateField has written it. Without a view it is false.
bool SlipControllerISO::wantsIban() const
{
    return view() && view()->fieldValue(TagIsIban).toBool();
}

bool SlipControllerISO::wantsBic() const
{
    return view() && view()->fieldValue(TagIsBic).toBool();
}

// Anything but "DEBT" and "CRED", an empty code included, gives 3, and bankInstructionForTag turns
// 3 back into "SHAR". Both directions therefore fall back to shared charges: "" becomes 3, then
// "SHAR".
int SlipControllerISO::tagForBankInstruction(const QString& code)
{
    if (code == QLatin1String("DEBT"))
        return 1;
    if (code == QLatin1String("CRED"))
        return 2;
    return 3;
}

QString SlipControllerISO::bankInstructionForTag(int tag)
{
    switch (tag) {
    case 1:
        return QStringLiteral("DEBT");
    case 2:
        return QStringLiteral("CRED");
    default:
        return QStringLiteral("SHAR");
    }
}

void SlipControllerISO::awakeFromNib()
{
    // The title becomes the pop-up's entry 0, which shownText takes as "no country chosen".
    if (SlipControllerView* view = slipView())
        for (int tag : {int(TagBenCountryISO), int(TagBankCountryISO)})
            view->setPopupItems(tag, ZVNISOCountries::title(),
                                ZVNISOCountries::sharedZVNISOCountries().allCountries());
    SlipControllerIPI::awakeFromNib();
}

// The pop-up lists names while the payment holds codes, so the code is translated first. A code
// without a country sets an invalid value instead of an empty name.
void SlipControllerISO::showCountry(int tag, const QString& code)
{
    const QString country = ZVNISOCountries::sharedZVNISOCountries().countryForIsoCode(code);
    view()->setFieldValue(tag, country.isEmpty() ? QVariant() : QVariant(country));
}

bool SlipControllerISO::pseudoSetFieldForIdentifier(const QString& identifier, const QVariant& value)
{
    if (!view())
        return false;
    // The two country attributes arrive as codes and would match no entry of a pop-up that lists
    // names; the other identifiers go to the base class.
    if (identifier == QLatin1String("benCountryISO") || identifier == QLatin1String("bankCountryISO")) {
        showCountry(tagForIdentifier(identifier), value.toString());
        return true;
    }
    return SlipControllerIPI::pseudoSetFieldForIdentifier(identifier, value);
}

void SlipControllerISO::updateFields()
{
    if (getRow() < 0 || !view())
        return;
    // The cache is dropped before the new payment fills the fields, so texts of the payment shown
    // before cannot be restored into this one.
    clearCache();
    // The base class fills first; the BIC then replaces what it put into the bank field, so the
    // order matters.
    SlipControllerIPI::updateFields();
    FillGuard guard(*this);
    // The bank's BIC is kept apart from its name: the field shows the one the box asks for.
    if (wantsBic())
        view()->setFieldValue(TagBankName, objectValueForIdentifier(QStringLiteral("benBIC")));
    updateUI();
}

void SlipControllerISO::dealIsSwiftInterface(bool isSwift, bool focus)
{
    Q_UNUSED(focus);
    // Only the bank field's rule follows the box here; updateUI hides the bank's address.
    SlipControllerIPI::dealIsSwiftInterface(isSwift, false);
    // Has to follow the base call, which sets the town's state by the box. Here the town is part
    // of the bank's address, so it can be edited whenever current payments are shown.
    if (SlipControllerView* shown = slipView())
        shown->setFieldEnabled(TagBankCity, showsCurrentPayments());
}

// Without the test for entry 0 the pop-up's title would be cached and looked up as if it were a
// country.
QString SlipControllerISO::shownText(int tag) const
{
    if (popupTags().contains(tag) && view() && view()->selectedIndex(tag) == 0)
        return QStringLiteral("");
    return text(tag);
}

bool SlipControllerISO::validateField(int tag)
{
    if (isFilling() || !view())
        return false;
    switch (tag) {
    case TagBankName: {
        // One field serves two attributes: the box decides whether the text is stored as benBIC or
        // as bankName. Writing it before the box is set would put a name into benBIC, or a BIC
        // into bankName.
        const QVariant value = valueToCommitForField(tag, QStringLiteral("bankName"));
        return setObjectValueForIdentifier(value, wantsBic() ? QStringLiteral("benBIC")
                                                             : QStringLiteral("bankName"));
    }
    case TagBenCountryISO:
    case TagBankCountryISO: {
        // The name shown is turned back into its code; with the title showing there is no code,
        // and an invalid value empties the attribute.
        const QString code = ZVNISOCountries::sharedZVNISOCountries().isoCodeForCountry(shownText(tag));
        return setObjectValueForIdentifier(code.isEmpty() ? QVariant() : QVariant(code),
                                           identifierForTag(tag));
    }
    case TagIsIban:
    case TagIsBic:
        return setObjectValueForIdentifier(view()->fieldValue(tag).toBool(), identifierForTag(tag));
    case TagBenAccount:
        // Only a valid IBAN sets the country: " ch93..." is trimmed, cut to "ch" and stored as
        // "CH". The account itself is then written by the base class below.
        if (wantsIban() && isValidIBAN(text(tag))) {
            // An IBAN names the beneficiary's country.
            const QString country = text(tag).trimmed().left(2).toUpper();
            showCountry(TagBenCountryISO, country);
            setObjectValueForIdentifier(country, QStringLiteral("benCountryISO"));
        }
        break;
    default:
        break;
    }
    return SlipControllerIPI::validateField(tag);
}

bool SlipControllerISO::controlTextShouldEndEditing(int tag)
{
    if (isFilling() || !view())
        return true;
    switch (tag) {
    case TagIsIban:
        dealIban(view()->fieldValue(tag).toBool());
        return true;
    case TagIsBic:
        dealBic(view()->fieldValue(tag).toBool());
        return true;
    case TagBenCountryISO:
    case TagBankCountryISO:
        validateField(tag);
        return true;
    case TagBenAccount:
    case TagBankName:
        break;
    default:
        return SlipControllerIPI::controlTextShouldEndEditing(tag);
    }
    // A refusal shown beside the field from an earlier attempt is taken away before the text is
    // tested again.
    if (SlipControllerView* shown = slipView())
        shown->showFieldRefusal(tag, QString());
    // An empty field passes untested, so an account or bank can be deleted.
    if (!isEmptyField(tag)) {
        if (tag == TagBenAccount && wantsIban()) {
            // Tested without spaces and in capitals, so "ch93 0076" is checked as "CH930076"; the
            // formatted text goes back into the field only if the check holds.
            if (!CheckSum::checkIban(text(tag).toUpper().remove(u' ')))
                return raiseSheetForRefusedText(tag);
            setText(tag, ibanFormattedString(text(tag).toUpper().remove(u' ')));
        } else if (tag == TagBankName && !endEditingBank(wantsBic())) {
            return raiseSheetForRefusedText(tag);
        }
    }
    // Calls the charges class directly, passing over SlipControllerIPI, since the account and bank
    // tests were made above with this form's own boxes.
    return SlipControllerCharges::controlTextShouldEndEditing(tag);
}

void SlipControllerISO::clearCache()
{
    // A cache filled under serial 12 survives while 12 is shown and is emptied once 13 is. The
    // serial is noted even when the cache is empty, so texts stored next belong to the payment on
    // screen.
    const qint64 serial = objectValueForIdentifier(QStringLiteral("serial")).toLongLong();
    if (!cache_.isEmpty() && serial != cacheSerial_)
        cache_.clear();
    cacheSerial_ = serial;
}

void SlipControllerISO::storeField(int tag, const QString& key)
{
    // An empty field removes its key, so a text the user has since deleted does not come back at
    // the next switch.
    const QString shown = shownText(tag);
    if (shown.isEmpty())
        cache_.remove(key);
    else
        cache_.insert(key, shown);
}

void SlipControllerISO::restoreField(int tag, const QString& key)
{
    // A field that already shows a text is left alone and not written again. This is why dealIban
    // and dealBic clear the account or bank field before restoring it.
    if (!shownText(tag).isEmpty())
        return;
    const QString cached = cache_.value(key);
    if (cached.isEmpty())
        view()->clearField(tag);
    else
        setText(tag, cached);
    // Written also when nothing was cached, so that the payment loses the value the cleared field
    // no longer shows.
    validateField(tag);
}

// Takes the first text found, the one last used under this box before the one typed under the
// other. A text that fails its test opens the sheet at once, and the second key is not tried. With
// neither cached, the field is cleared and written empty.
bool SlipControllerISO::checkFromCache(int tag, const QString& switchedKey, const QString& typedKey)
{
    const bool iban = tag == TagBenAccount;
    for (const QString& key : {switchedKey, typedKey}) {
        const QString cached = cache_.value(key);
        if (cached.isEmpty())
            continue;
        if (iban ? !isValidIBAN(cached) : !isValidBIC(cached)) {
            // The text kept does not fit the box now ticked: its sheet; cancelled, the field stays empty and
            // nothing of it is kept.
            setText(tag, cached);
            raiseCorrectionSheet(
                tag,
                int(iban ? ZVNFormatterCorrectionController::Kind::CorrIBAN
                         : ZVNFormatterCorrectionController::Kind::CorrBic),
                QString(),
                iban ? QStringLiteral("slipIbanRefusedMessage") : QStringLiteral("slipBicRefusedMessage"),
                false, [this, tag, iban](bool confirmed) {
                    if (confirmed)
                        return;
                    const QStringList stale =
                        iban ? QStringList{QStringLiteral("benAccountField"), QStringLiteral("benIbanField")}
                             : QStringList{QStringLiteral("bankNameField"), QStringLiteral("bankBicField")};
                    for (const QString& key : stale)
                        cache_.remove(key);
                    // The field is cleared before it is written, so the refused text does not
                    // reach the payment.
                    view()->clearField(tag);
                    validateField(tag);
                });
            return false;
        }
        restoreField(tag, key);
        return true;
    }
    restoreField(tag, typedKey);
    return true;
}

void SlipControllerISO::dealIban(bool on)
{
    clearCache();
    // Set before the account is restored, because validateField asks wantsIban whether to treat
    // the text as an IBAN.
    view()->setFieldValue(TagIsIban, on);
    if (on) {
        // The address fields are copied but not cleared. Switching back fills only those that have
        // become empty meanwhile.
        storeField(TagBenAccount, QStringLiteral("benAccountField"));
        storeField(TagBenStreet, QStringLiteral("benStreetField"));
        storeField(TagBenStreetNumber, QStringLiteral("benStreetNumberField"));
        storeField(TagZip, QStringLiteral("benZipField"));
        storeField(TagCity, QStringLiteral("benCityField"));
        storeField(TagBenCountryISO, QStringLiteral("benCountryISOField"));
        // The account field now wants an IBAN: the number typed is kept in the cache, not shown as one.
        view()->clearField(TagBenAccount);
        checkFromCache(TagBenAccount, QStringLiteral("benIbanField"), QStringLiteral("benAccountField"));
    } else {
        storeField(TagBenAccount, QStringLiteral("benIbanField"));
        view()->clearField(TagBenAccount);
        restoreField(TagBenAccount, QStringLiteral("benAccountField"));
        // Without a cached country the pop-up and the payment keep what they have; with one, a
        // country already showing still wins.
        if (cache_.contains(QStringLiteral("benCountryISOField")))
            restoreField(TagBenCountryISO, QStringLiteral("benCountryISOField"));
        restoreField(TagBenStreet, QStringLiteral("benStreetField"));
        restoreField(TagBenStreetNumber, QStringLiteral("benStreetNumberField"));
        restoreField(TagZip, QStringLiteral("benZipField"));
        restoreField(TagCity, QStringLiteral("benCityField"));
    }
    validateField(TagIsIban);
    updateUI();
    reloadDataOfCurrentTableview();
}

void SlipControllerISO::dealBic(bool on)
{
    // The box is switched between storing and restoring: the old text is cached first, and the new
    // one is then written under the attribute that fits the new state.
    clearCache();
    if (on) {
        // The bank was given by name until now: the name is cached before the switch.
        storeField(TagBankCountryISO, QStringLiteral("bankCountryISOField"));
        storeField(TagBenCountryISO, QStringLiteral("benCountryISOField"));
        storeField(TagBankName, QStringLiteral("bankNameField"));
        storeField(TagBankZip, QStringLiteral("bankZipField"));
        storeField(TagBankCity, QStringLiteral("bankCityField"));
        view()->setFieldValue(TagIsBic, true);
        validateField(TagIsBic);
        dealIsSwiftInterface(true, false);
        view()->clearField(TagBankName);
        checkFromCache(TagBankName, QStringLiteral("bankBicField"), QStringLiteral("bankNameField"));
    } else {
        storeField(TagBankName, QStringLiteral("bankBicField"));
        view()->setFieldValue(TagIsBic, false);
        validateField(TagIsBic);
        dealIsSwiftInterface(false, false);
        view()->clearField(TagBankName);
        restoreField(TagBankCountryISO, QStringLiteral("bankCountryISOField"));
        restoreField(TagBenCountryISO, QStringLiteral("benCountryISOField"));
        restoreField(TagBankName, QStringLiteral("bankNameField"));
        restoreField(TagBankZip, QStringLiteral("bankZipField"));
        restoreField(TagBankCity, QStringLiteral("bankCityField"));
        // The beneficiary's zip and town are filled from what dealIban cached, and only where the
        // fields are empty.
        if (!wantsIban()) {
            restoreField(TagZip, QStringLiteral("benZipField"));
            restoreField(TagCity, QStringLiteral("benCityField"));
        }
    }
    updateUI();
    reloadDataOfCurrentTableview();
}

QStringList SlipControllerISO::tabOrder(bool iban, bool bic)
{
    Q_UNUSED(iban);
    // The beneficiary's address is asked for whichever way the account is given: the payment file names
    // the beneficiary abroad by it, an IBAN or not.
    QStringList order{QStringLiteral("benName"),   QStringLiteral("benAccount"),
                      QStringLiteral("benStreet"), QStringLiteral("benStreetNumber"),
                      QStringLiteral("benZip"),    QStringLiteral("benCity")};
    order << QStringLiteral("benCommunications") << QStringLiteral("amount") << QStringLiteral("date")
          << QStringLiteral("conversionRate") << QStringLiteral("bankName");
    // updateUI hides these two for a bank given by BIC, so the keyboard must not stop at them.
    if (!bic)
        order << QStringLiteral("bankZip") << QStringLiteral("bankCity");
    order << QStringLiteral("beneficiary") << QStringLiteral("memo") << QStringLiteral("accText")
          << QStringLiteral("accDate") << QStringLiteral("accAccountNumber") << QStringLiteral("accAnything");
    return order;
}

void SlipControllerISO::updateUI()
{
    SlipControllerView* shown = slipView();
    if (getRow() < 0 || !shown)
        return;
    clearCache();
    const bool bic = wantsBic();
    const bool iban = wantsIban();
    for (int tag : {int(TagBankZip), int(TagBankCity), int(TagBankCountryISO)})
        shown->setFieldHidden(tag, bic);
    // Shown whatever the boxes say, in line with tabOrder, which lists the address in both states.
    for (int tag :
         {int(TagBenStreet), int(TagBenStreetNumber), int(TagZip), int(TagCity), int(TagBenCountryISO)})
        shown->setFieldHidden(tag, false);
    QList<int> order;
    for (const QString& identifier : tabOrder(iban, bic))
        order << tagForIdentifier(identifier);
    shown->setTabOrder(order);
}
