// The red payment slip to a bank (slip key "VB"), paid through the bank's post account: the domestic bank
// form plus the bank's post account (filled from the directory, checked, turned into the kind another post
// account asks for, corrected in a sheet), the beneficiary's street line and complement.
// Owned by the slip container, one per slip key; main thread only.
#pragma once

#include "slips/SlipControllerCC.h"

class SlipControllerVB : public SlipControllerCC
{
    Q_OBJECT
public:
    enum VBTag {
        TagBankPostAccount = 21,
    };

    explicit SlipControllerVB(QObject* parent = nullptr);

    QString slipBackgroundImageName() const override { return QStringLiteral("FondsBulletinRose5"); }
    QList<int> readingOrder() const override;
    // A refused post account of the bank: the kind it belongs to takes the payment over, else its sheet.
    bool answersRefusedText(int tag) const override { return tag == TagBankPostAccount; }
    bool controlTextShouldEndEditing(int tag) override;
    bool checkField(int tag) override;
    void displayClearingsChoice(const std::optional<ClearingEntries>& entries) override;
    void displayClearingSearchResult(const ClearingEntry& entry) override;

protected:
    QString slipKey() const override { return QStringLiteral("VB"); }
    void setupFormatters() override;

private:
    // False when the post account went to its sheet (nothing is written before it is answered).
    bool endEditingPostAccount();
};
