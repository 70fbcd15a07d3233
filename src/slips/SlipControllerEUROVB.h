// The red bank slip with a currency pop-up (slip key "EUROVB"): the currencies the postal products table
// offers for a bank slip from the debit account's currency, francs always among them.
// Owned by the slip container, one per slip key; main thread only.
#pragma once

#include "slips/SlipControllerVB.h"

class SlipControllerEUROVB : public SlipControllerVB
{
    Q_OBJECT
public:
    enum EUROVBTag {
        TagCurrency = 125,
    };

    explicit SlipControllerEUROVB(QObject* parent = nullptr);

    QList<int> popupTags() const override { return {TagCurrency}; }
    QList<int> readingOrder() const override;
    static QString productKey() { return QStringLiteral("epb"); }
    // "swiss" for a debit account in francs (or none), else "foreign".
    QString typeKey();
    QStringList populateCurrencyPopUp();
    // Shows the payment's currency; one the pop-up lacks beeps and shows francs (nothing is written).
    bool pseudoSetFieldForIdentifier(const QString& identifier, const QVariant& value) override;
    void updateFields() override;

protected:
    QString slipKey() const override { return QStringLiteral("EUROVB"); }
};
