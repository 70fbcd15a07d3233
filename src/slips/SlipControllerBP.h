// The orange slips with reference: SlipControllerBP (paid from a post account), SlipControllerBB (the same
// slip paid through a bank: the beneficiary's bank account and the bank's address) and
// SlipControllerEUROREF (the orange slip in euros). Each adds to the common form the beneficiary's address
// lines, the post account and the reference checked against it, the sheets that correct both, the request
// for a post account before a reference is typed, and the move to the kind a typed post account belongs to.
// Owned by the slip container, one per slip key; main thread only.
#pragma once

#include "slips/SlipController.h"

class SlipControllerBP : public SlipController
{
    Q_OBJECT
public:
    enum BPTag {
        TagBenAccount = 11,
        TagBenReference = 22,
        TagBenComplement = 43,
        TagBenAdress = 44,
    };

    explicit SlipControllerBP(QObject* parent = nullptr);

    void setIdentifiersFileName() override;
    QString nibName() const override { return QStringLiteral("Slip") + slipKey(); }
    QString slipBackgroundImageName() const override { return QStringLiteral("FondsBulletinBP"); }
    QString defaultTextTableSuffix() const override { return slipKey(); }
    QString slipSummaryTitle() const override;
    int postAccountField() const override { return TagBenAccount; }
    int benAccountField() const override { return TagBenAccount; }
    int benReferenceField() const override { return TagBenReference; }

    bool controlTextShouldBeginEditing(int tag) override;
    bool answersRefusedText(int tag) const override { return tag == TagBenAccount || tag == TagBenReference; }
    bool controlTextShouldEndEditing(int tag) override;
    bool checkField(int tag) override;

    // The kind an account this form refuses belongs to; null for none. The euro prefix is tried first:
    // the red-slip test takes every prefix but "01", so asked first it would make a euro orange-slip
    // account a red-slip payment. A euro account has no bank kind.
    QString paymentTypeForRefusedAccount(const QString& account) const;

protected:
    virtual QString slipKey() const { return QStringLiteral("BP"); }
    void setupFormatters() override;
    // The sheet that corrects this form's post account.
    virtual int postAccountSheetKind() const;

private:
    bool endEditingAccount();
    bool endEditingReference();
};

class SlipControllerBB : public SlipControllerBP
{
    Q_OBJECT
public:
    enum BBTag {
        TagBankName = 9,
        TagBankZip = 10,
        TagBenBankAccount = 12,
        TagBankCity = 14,
    };

    explicit SlipControllerBB(QObject* parent = nullptr);
    QList<int> townTags() const override { return {TagCity, TagBankCity}; }
    // The bank's postal code fills the bank town with its first town, whatever it held, and offers them.
    bool controlTextShouldEndEditing(int tag) override;

protected:
    QString slipKey() const override { return QStringLiteral("BB"); }
    void setupFormatters() override;
};

class SlipControllerEUROREF : public SlipControllerBP
{
    Q_OBJECT
public:
    explicit SlipControllerEUROREF(QObject* parent = nullptr);

protected:
    QString slipKey() const override { return QStringLiteral("EUROREF"); }
    void setupFormatters() override;
    int postAccountSheetKind() const override;
};
