// Logic of the ISO 20022 transfer abroad (slip key "ISO"): the account as an IBAN or an account number with
// the beneficiary's address, the bank by BIC or by name and address, a currency pop-up, country pop-ups
// (their text is the ISO code; the widget shows the country's name), the charges "DEBT", "CRED" or "SHAR".
// The IBAN and BIC boxes hide what the choice makes unnecessary, set the keyboard order, and keep what the
// hidden fields held in a cache of the payment on screen so that switching back restores it.
#pragma once

#include "slips/SlipControllerIPI.h"

#include <QHash>

class SlipControllerISO : public SlipControllerIPI
{
public:
    using SlipControllerIPI::SlipControllerIPI;

    QStringList identifiers() const override;
    std::unique_ptr<FieldFormatter> formatterForIdentifier(const QString& identifier) const override;
    void updateFields() override;
    bool validateField(const QString& identifier) override;
    // Refused IBAN and bank texts stand as typed (the end-of-editing tests take over); any other refusal,
    // an amount among them, keeps the focus.
    bool didFailToFormatString(const QString& identifier, const QString& text,
                               const QString& errorDescription) override;
    bool textShouldEndEditing(const QString& identifier) override;
    bool checkField(const QString& identifier) override;

    bool wantsIban() const;
    bool wantsBic() const;
    void dealIban(bool on);
    void dealBic(bool on);
    void updateUI();
    // Empties the cache when it belongs to another payment than the one on screen.
    void clearCache();
    const QHash<QString, QString>& cachedData() const { return m_cache; }
    // The tab order for the state of the two boxes.
    static QStringList tabOrder(bool iban, bool bic);

    static int tagForBankInstruction(const QString& code);
    static QString bankInstructionForTag(int tag);

    static QString benStreet() { return QStringLiteral("benStreet"); }
    static QString benStreetNumber() { return QStringLiteral("benStreetNumber"); }
    static QString benZip() { return QStringLiteral("benZip"); }
    static QString benCity() { return QStringLiteral("benCity"); }
    static QString benCommunications() { return QStringLiteral("benCommunications"); }
    static QString bankZip() { return QStringLiteral("bankZip"); }
    static QString benCountryISO() { return QStringLiteral("benCountryISO"); }
    static QString bankCountryISO() { return QStringLiteral("bankCountryISO"); }
    static QString isIban() { return QStringLiteral("isIban"); }
    static QString isBic() { return QStringLiteral("isBic"); }
    static QString benBIC() { return QStringLiteral("benBIC"); }

protected:
    void corrected(const QString& identifier, bool confirmed, const QString& value) override;

private:
    void useCacheOfShownPayment();
    void storeField(const QString& identifier, const QString& key);
    void restoreField(const QString& identifier, const QString& key, bool commit = true);
    // False when the restored text failed its test and the correction sheet opened.
    bool checkFromCache(const QString& identifier, const QString& switchedKey, const QString& typedKey);

    QHash<QString, QString> m_cache;
    qint64 m_cacheSerial = -1;
};
