// The ISO 20022 transfer abroad (slip key "ISO"): the account as an IBAN or an account number with the
// beneficiary's address, the bank by BIC or by name and address, the currency, country pop-ups (they show
// the country's name and store its code), the charges "DEBT", "CRED" or "SHAR". The IBAN and BIC boxes hide
// what the choice makes unnecessary and set the keyboard order; what the hidden fields held is kept in a
// cache of the payment on screen, so that switching back restores it.
// Owned by the slip container, one per slip key; main thread only.
#pragma once

#include "slips/SlipControllerIPI.h"

#include <QHash>

class SlipControllerISO : public SlipControllerIPI
{
    Q_OBJECT
public:
    enum ISOTag {
        TagBankZip = 10,
        TagBenCommunications = 40,
        TagBenStreet = 41,
        TagBenStreetNumber = 42,
        TagBenCountryISO = 49,
        TagBankCountryISO = 50,
        TagIsIban = 51,
        TagIsBic = 52,
    };

    explicit SlipControllerISO(QObject* parent = nullptr);

    QList<Charge> chargesTable() const override;
    QList<int> townTags() const override { return {TagCity}; }
    QList<int> popupTags() const override
    {
        return {TagBankInstructions, TagBenCountryISO, TagBankCountryISO};
    }
    QList<int> readingOrder() const override;
    bool wantsIban() const override;
    bool wantsBic() const override;

    void awakeFromNib() override;
    void updateFields() override;
    bool pseudoSetFieldForIdentifier(const QString& identifier, const QVariant& value) override;
    bool validateField(int tag) override;
    bool controlTextShouldEndEditing(int tag) override;

    // The boxes' actions.
    void dealIban(bool on);
    void dealBic(bool on);
    // Hides what the boxes make unnecessary and sets the keyboard order.
    void updateUI() override;
    // Empties the cache when it belongs to another payment than the one on screen.
    void clearCache() override;
    const QHash<QString, QString>& cachedData() const { return cache_; }
    // The keyboard order (identifiers) for the state of the two boxes.
    static QStringList tabOrder(bool iban, bool bic);

    static int tagForBankInstruction(const QString& code);
    static QString bankInstructionForTag(int tag);

protected:
    QString slipKey() const override { return QStringLiteral("ISO"); }
    void dealIsSwiftInterface(bool isSwift, bool focus) override;

private:
    // A field's text, "" while a pop-up shows its title.
    QString shownText(int tag) const;
    void storeField(int tag, const QString& key);
    void restoreField(int tag, const QString& key);
    // False when the restored text failed its test and the correction sheet opened.
    bool checkFromCache(int tag, const QString& switchedKey, const QString& typedKey);
    void showCountry(int tag, const QString& code);

    QHash<QString, QString> cache_;
    qint64 cacheSerial_ = -1;
};
