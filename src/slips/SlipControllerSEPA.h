// The SEPA credit transfer (slip key "SEPA"): in euros only, to a valid IBAN outside Switzerland and
// Liechtenstein, with the BIC of the beneficiary's bank (held in the payment's "bankName", as stored
// binders have it) and a reference. A refused IBAN or BIC goes to its correction sheet before anything is
// written; a cancelled sheet empties the field, in the payment too.
// Owned by the slip container, one per slip key; main thread only.
#pragma once

#include "slips/SlipController.h"

class SlipControllerSEPA : public SlipController
{
    Q_OBJECT
public:
    enum SEPATag {
        TagBic = 9,
        TagBenAccount = 11,
        TagReference = 46,
    };

    explicit SlipControllerSEPA(QObject* parent = nullptr);

    void setIdentifiersFileName() override;
    QString nibName() const override { return QStringLiteral("SlipSEPA"); }
    QString slipBackgroundImageName() const override { return QStringLiteral("FondsBulletinBleu5"); }
    QString defaultTextTableSuffix() const override { return QStringLiteral("SEPA"); }
    QString slipSummaryTitle() const override;
    int benAccountField() const override { return TagBenAccount; }
    bool wantsIban() const override { return true; }
    bool wantsBic() const override { return true; }
    QList<int> townTags() const override { return {}; }
    bool answersRefusedText(int tag) const override { return tag == TagBenAccount || tag == TagBic; }

    // A valid IBAN of a SEPA country other than Switzerland and Liechtenstein (a payment to those is a
    // domestic one, and a country outside SEPA takes an international transfer).
    static bool isSepaIban(const QString& text);
    // Whatever the payment holds, the form gives euros.
    static QString pseudoCurrencyField() { return QStringLiteral("EUR"); }

    bool pseudoSetFieldForIdentifier(const QString& identifier, const QVariant& value) override;
    std::optional<QVariant> pseudoFieldForIdentifier(const QString& identifier) override;
    // Before the selection moves: the amount, the IBAN and the BIC must pass.
    bool checkField(int tag) override;
    bool controlTextShouldEndEditing(int tag) override;

protected:
    void setupFormatters() override;
    // The IBAN is stored compact, as the payment file and the other forms read it.
    QVariant valueToCommitForField(int tag, const QString& identifier) override;

private:
    // False when the field went to its sheet (nothing is written before it is answered).
    bool endEditingAccountOrBic(int tag);
};
