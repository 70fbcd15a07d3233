// The red-slip style forms: a message to the beneficiary and the beneficiary's account (a post account or
// an IBAN). SlipControllerVAbstract is what they share (never shown itself); SlipControllerVP pays a post
// account with a red slip, SlipControllerEURO the same in euros, SlipControllerMP is the postal money order
// (cash brought to a final beneficiary's address; no account). The bank transfers and the foreign postal
// forms stand on VAbstract too.
// Owned by the slip container, one per slip key; main thread only.
#pragma once

#include "slips/SlipController.h"

class SlipControllerVAbstract : public SlipController
{
    Q_OBJECT
public:
    enum VAbstractTag {
        TagBenAccount = 11,
        TagBenCommunications = 40,
        TagBenComplement = 43,
        TagBenAdress = 44,
    };

    explicit SlipControllerVAbstract(QObject* parent = nullptr);

    QString slipBackgroundImageName() const override { return QStringLiteral("FondsBulletinJaune5"); }
    int postAccountField() const override { return TagBenAccount; }
    int benAccountField() const override { return TagBenAccount; }
    QString slipSummaryTitle() const override;
    // An account that is an IBAN is shown in groups of four; then the common end of editing.
    bool controlTextShouldEndEditing(int tag) override;
    bool checkField(int tag) override;

protected:
    void setupFormatters() override;
    // The slip key of the form ("VP", "MP", ...), its maps' and default texts' suffix.
    virtual QString slipKey() const = 0;
    QString defaultTextTableSuffix() const override { return slipKey(); }
};

class SlipControllerVP : public SlipControllerVAbstract
{
    Q_OBJECT
public:
    explicit SlipControllerVP(QObject* parent = nullptr);

    void setIdentifiersFileName() override;
    QString nibName() const override { return QStringLiteral("Slip") + slipKey(); }
    QString slipBackgroundImageName() const override { return QStringLiteral("FondsBulletinRose5"); }
    // A refused account: the kind it belongs to takes the payment over, else the post-account sheet.
    bool controlTextShouldEndEditing(int tag) override;
    bool checkField(int tag) override;
    bool answersRefusedText(int tag) const override { return tag == TagBenAccount; }

protected:
    QString slipKey() const override { return QStringLiteral("VP"); }
    void setupFormatters() override;

private:
    bool endEditingAccount();
};

class SlipControllerEURO : public SlipControllerVP
{
    Q_OBJECT
public:
    explicit SlipControllerEURO(QObject* parent = nullptr);

protected:
    QString slipKey() const override { return QStringLiteral("EURO"); }
};

class SlipControllerMP : public SlipControllerVAbstract
{
    Q_OBJECT
public:
    enum MPTag {
        TagFinalBenZip = 31,
        TagFinalBenName = 35,
        TagFinalBenCity = 36,
        TagIsHanded = 37,
    };

    explicit SlipControllerMP(QObject* parent = nullptr);
    QList<int> townTags() const override { return {TagCity, TagFinalBenCity}; }

    void setIdentifiersFileName() override;
    QString nibName() const override { return QStringLiteral("SlipMP"); }
    // The final postal code fills the final town with its first town, always, and offers them all.
    bool controlTextShouldEndEditing(int tag) override;
    // "isHanded" has no control: it shows nothing and reads as nothing.
    bool pseudoSetFieldForIdentifier(const QString& identifier, const QVariant& value) override;
    std::optional<QVariant> pseudoFieldForIdentifier(const QString& identifier) override;
    bool isTagReadOnly(int tag) const override { return tag == TagIsHanded; }
    const QStringList& finalCityDataSource() const { return finalCities_; }

protected:
    QString slipKey() const override { return QStringLiteral("MP"); }
    void setupFormatters() override;

private:
    QStringList finalCities_;
};
