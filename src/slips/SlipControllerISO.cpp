#include "slips/SlipControllerISO.h"

#include "rules/AccountRules.h"
#include "rules/CheckSum.h"
#include "rules/IBANFormatter.h"
#include "rules/TextLengthFormatter.h"

namespace {
const QString slipControllerISOOn = QStringLiteral("1");
const QString slipControllerISOOff = QStringLiteral("0");
} // namespace

QStringList SlipControllerISO::identifiers() const
{
    return {benAccount(),      bankName(),          bankCity(), conversionRate(), benStreet(),
            benStreetNumber(), benCommunications(), bankZip(),  currency(),       benCountryISO(),
            bankCountryISO(),  bankInstructions(),  isIban(),   isBic()};
}

std::unique_ptr<FieldFormatter> SlipControllerISO::formatterForIdentifier(const QString& identifier) const
{
    if (identifier == benAccount())
        return std::make_unique<IBANFormatter>();
    if (identifier == bankName() || identifier == conversionRate()) {
        auto formatter = std::make_unique<TextLengthFormatter>();
        formatter->setTextLength(identifier == bankName() ? bankNameLength : 12);
        return formatter;
    }
    return nullptr;
}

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

bool SlipControllerISO::wantsIban() const
{
    return view().fieldText(isIban()) == slipControllerISOOn;
}

bool SlipControllerISO::wantsBic() const
{
    return view().fieldText(isBic()) == slipControllerISOOn;
}

void SlipControllerISO::updateFields()
{
    if (row() < 0)
        return;
    for (const QString& identifier : identifiers())
        view().displayDefaultTitle(identifier);
    const bool bic = paymentValue(isBic()).toBool();
    for (const QString& identifier : identifiers()) {
        if (identifier == isIban() || identifier == isBic()) {
            view().setFieldText(identifier, paymentValue(identifier).toBool() ? slipControllerISOOn
                                                                              : slipControllerISOOff);
        } else if (identifier == bankName()) {
            showValue(bankName(), paymentValue(bic ? benBIC() : bankName()));
        } else if (identifier == bankInstructions()) {
            view().setFieldText(identifier, bankInstructionForTag(
                                                tagForBankInstruction(paymentValue(identifier).toString())));
        } else {
            showValue(identifier, paymentValue(identifier));
        }
    }
    for (const QString& identifier : identifiers())
        view().setFieldEnabled(identifier, isEditable());
    updateUI();
}

bool SlipControllerISO::validateField(const QString& identifier)
{
    if (identifier == isIban() || identifier == isBic())
        return writeValue(identifier, view().fieldText(identifier) == slipControllerISOOn);
    if (identifier == currency() || identifier == benCountryISO() || identifier == bankCountryISO() ||
        identifier == bankInstructions())
        return writeValue(identifier, committedText(identifier));
    if (identifier == bankName())
        return writeValue(wantsBic() ? benBIC() : bankName(), committedText(bankName()));
    if (identifier == benAccount() && wantsIban()) {
        const QString text = committedText(benAccount());
        if (isValidIBAN(text)) {
            const QString country = text.left(2).toUpper();
            view().setFieldText(benCountryISO(), country);
            writeValue(benCountryISO(), country);
        }
    }
    return SlipControllerIPI::validateField(identifier);
}

bool SlipControllerISO::didFailToFormatString(const QString& identifier, const QString&, const QString&)
{
    return identifier == benAccount() || identifier == bankName();
}

bool SlipControllerISO::textShouldEndEditing(const QString& identifier)
{
    validateField(identifier);
    if (!isDefaultOrEmpty(identifier)) {
        const QString text = view().fieldText(identifier);
        if (identifier == benAccount() && wantsIban() && !CheckSum::checkIban(text))
            raiseCorrectionSheet(benAccount(), text);
        else if (identifier == bankName() && wantsBic() && !isValidBIC(text))
            raiseCorrectionSheet(bankName(), text);
    }
    return true;
}

bool SlipControllerISO::checkField(const QString& identifier)
{
    if (isDefaultOrEmpty(identifier))
        return true;
    const QString text = view().fieldText(identifier);
    bool accepted = true;
    if (identifier == bankName())
        accepted = !wantsBic() || isValidBIC(text);
    else if (identifier == benAccount())
        accepted = !wantsIban() || CheckSum::checkIban(text);
    if (!accepted)
        view().beep();
    return accepted;
}

void SlipControllerISO::clearCache()
{
    const qint64 serial = paymentValue(QStringLiteral("serial")).toLongLong();
    if (!m_cache.isEmpty() && serial != m_cacheSerial)
        m_cache.clear();
    m_cacheSerial = serial;
}

void SlipControllerISO::useCacheOfShownPayment()
{
    clearCache();
}

void SlipControllerISO::storeField(const QString& identifier, const QString& key)
{
    if (isDefaultOrEmpty(identifier) || view().fieldText(identifier).isEmpty())
        m_cache.remove(key);
    else
        m_cache.insert(key, view().fieldText(identifier));
}

void SlipControllerISO::restoreField(const QString& identifier, const QString& key, bool commit)
{
    if (!isDefaultOrEmpty(identifier))
        return;
    const QString cached = m_cache.value(key);
    if (cached.isEmpty())
        view().displayDefaultTitle(identifier);
    else
        view().setFieldText(identifier, cached);
    if (commit)
        validateField(identifier);
}

bool SlipControllerISO::checkFromCache(const QString& identifier, const QString& switchedKey,
                                       const QString& typedKey)
{
    const bool iban = identifier == benAccount();
    for (const QString& key : {switchedKey, typedKey}) {
        const QString cached = m_cache.value(key);
        if (cached.isEmpty())
            continue;
        if (iban ? !isValidIBAN(cached) : !isValidBIC(cached)) {
            raiseCorrectionSheet(identifier, cached);
            return false;
        }
        restoreField(identifier, key);
        return true;
    }
    restoreField(identifier, typedKey);
    return true;
}

void SlipControllerISO::dealIban(bool on)
{
    useCacheOfShownPayment();
    view().setFieldText(isIban(), on ? slipControllerISOOn : slipControllerISOOff);
    if (on) {
        storeField(benAccount(), QStringLiteral("benAccountField"));
        storeField(benStreet(), QStringLiteral("benStreetField"));
        storeField(benStreetNumber(), QStringLiteral("benStreetNumberField"));
        storeField(benZip(), QStringLiteral("benZipField"));
        storeField(benCity(), QStringLiteral("benCityField"));
        storeField(benCountryISO(), QStringLiteral("benCountryISOField"));
        // The account field now wants an IBAN: the number typed is kept in the cache, not shown as one.
        view().displayDefaultTitle(benAccount());
        checkFromCache(benAccount(), QStringLiteral("benIbanField"), QStringLiteral("benAccountField"));
    } else {
        storeField(benAccount(), QStringLiteral("benIbanField"));
        view().displayDefaultTitle(benAccount());
        restoreField(benAccount(), QStringLiteral("benAccountField"));
        if (m_cache.contains(QStringLiteral("benCountryISOField")))
            restoreField(benCountryISO(), QStringLiteral("benCountryISOField"));
        restoreField(benStreet(), QStringLiteral("benStreetField"));
        restoreField(benStreetNumber(), QStringLiteral("benStreetNumberField"));
        restoreField(benZip(), QStringLiteral("benZipField"));
        restoreField(benCity(), QStringLiteral("benCityField"));
    }
    validateField(isIban());
    updateUI();
    view().reloadDataOfCurrentTableview();
}

void SlipControllerISO::dealBic(bool on)
{
    useCacheOfShownPayment();
    if (on) {
        // The bank is given by name until the box is committed: the name is cached before the switch.
        storeField(bankCountryISO(), QStringLiteral("bankCountryISOField"));
        storeField(benCountryISO(), QStringLiteral("benCountryISOField"));
        storeField(bankName(), QStringLiteral("bankNameField"));
        storeField(bankZip(), QStringLiteral("bankZipField"));
        storeField(bankCity(), QStringLiteral("bankCityField"));
        view().setFieldText(isBic(), slipControllerISOOn);
        view().displayDefaultTitle(bankName());
        checkFromCache(bankName(), QStringLiteral("bankBicField"), QStringLiteral("bankNameField"));
    } else {
        storeField(bankName(), QStringLiteral("bankBicField"));
        view().setFieldText(isBic(), slipControllerISOOff);
        view().displayDefaultTitle(bankName());
        restoreField(bankCountryISO(), QStringLiteral("bankCountryISOField"));
        restoreField(benCountryISO(), QStringLiteral("benCountryISOField"));
        restoreField(bankName(), QStringLiteral("bankNameField"));
        restoreField(bankZip(), QStringLiteral("bankZipField"));
        restoreField(bankCity(), QStringLiteral("bankCityField"));
        if (!wantsIban()) {
            restoreField(benZip(), QStringLiteral("benZipField"));
            restoreField(benCity(), QStringLiteral("benCityField"));
        }
    }
    validateField(isBic());
    updateUI();
    view().reloadDataOfCurrentTableview();
}

void SlipControllerISO::corrected(const QString& identifier, bool confirmed, const QString& value)
{
    if (confirmed && !value.isEmpty()) {
        view().setFieldText(identifier, value);
    } else {
        if (identifier == benAccount()) {
            m_cache.remove(QStringLiteral("benAccountField"));
            m_cache.remove(QStringLiteral("benIbanField"));
        } else {
            m_cache.remove(QStringLiteral("bankNameField"));
            m_cache.remove(QStringLiteral("bankBicField"));
        }
        view().displayDefaultTitle(identifier);
    }
    view().setMainWindowEnabled(true);
    validateField(identifier);
}

QStringList SlipControllerISO::tabOrder(bool iban, bool bic)
{
    QStringList order{QStringLiteral("benName"), benAccount()};
    if (!iban)
        order << benStreet() << benStreetNumber() << benZip() << benCity();
    order << benCommunications() << QStringLiteral("amount") << QStringLiteral("date") << conversionRate()
          << bankName();
    if (!bic)
        order << bankZip() << bankCity();
    order << QStringLiteral("beneficiary") << QStringLiteral("memo") << QStringLiteral("accText")
          << QStringLiteral("accDate") << QStringLiteral("accAccountNumber") << QStringLiteral("accAnything");
    return order;
}

void SlipControllerISO::updateUI()
{
    if (row() < 0)
        return;
    useCacheOfShownPayment();
    const bool bic = wantsBic();
    const bool iban = wantsIban();
    for (const QString& identifier : {bankZip(), bankCity(), bankCountryISO()})
        view().setFieldHidden(identifier, bic);
    for (const QString& identifier : {benStreet(), benStreetNumber(), benZip(), benCity(), benCountryISO()})
        view().setFieldHidden(identifier, iban);
    view().setTabOrder(tabOrder(iban, bic));
}
