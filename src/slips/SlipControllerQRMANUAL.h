// The form of a QR-bill typed by hand: the creditor's name and address, the account (a Swiss IBAN or
// QR-IBAN), the reference, the currency and the amount. The account and the reference must belong together
// (a QR-IBAN asks for a QR reference, an ordinary IBAN for a creditor reference or none); when they do not,
// the value is kept and a correction sheet asks for the right one.
// Owned by the slip container (slip key "QRMANUAL"); main thread only.
#pragma once

#include "slips/SlipControllerQR.h"

#include <functional>

// The correction sheets the form raises. Each runs window-modal and calls its completion once, with 1 when
// the user confirmed and 0 when he cancelled.
class SlipControllerQRMANUALCorrections
{
public:
    using TextCompletion = std::function<void(int returnCode, const QString& text)>;
    using IbanAndReferenceCompletion =
        std::function<void(int returnCode, const QString& iban, const QString& reference)>;

    virtual ~SlipControllerQRMANUALCorrections();
    // A Swiss IBAN for an account that is none.
    virtual void raiseInvalidIbanCHSheet(const QString& account, TextCompletion completion) = 0;
    // A reference of the type the account asks for: 1 a creditor reference, 2 a QR reference, 0 either.
    virtual void raiseInvalidQRReferenceSheet(int ibanType, const QString& reference,
                                              TextCompletion completion) = 0;
    // The Swiss IBAN missing for a reference typed beside a foreign account.
    virtual void raiseQRReferenceAndIbanSheet(const QString& reference,
                                              IbanAndReferenceCompletion completion) = 0;
};

class SlipControllerQRMANUAL : public SlipControllerQR
{
    Q_OBJECT
public:
    enum QRMANUALTag {
        TagBenAccount = 11,
        TagBenReference = 22,
        TagBenStreet = 41,
        TagBenStreetNumber = 42,
    };

    explicit SlipControllerQRMANUAL(QObject* parent = nullptr);

    // The sheets; without them a mismatch is only shown beside the field.
    void setCorrections(SlipControllerQRMANUALCorrections* corrections) { corrections_ = corrections; }

    void setIdentifiersFileName() override;
    QString nibName() const override { return QStringLiteral("SlipQRMANUAL"); }
    QString slipBackgroundImageName() const override { return QStringLiteral("FondsBulletinQRMANUAL"); }
    QString defaultTextTableSuffix() const override { return QStringLiteral("QRMANUAL"); }
    QString slipSummaryTitle() const override;
    void updateFields() override;
    bool isTagReadOnly(int tag) const override;
    bool checkField(int tag) override;
    bool controlTextShouldEndEditing(int tag) override;
    QVariant valueToCommitForField(int tag, const QString& identifier) override;
    bool validateField(int tag) override;
    int benAccountField() const override { return TagBenAccount; }
    int benReferenceField() const override { return TagBenReference; }

    // The currency pop-up's action.
    void validateCurrency() { validateField(TagCurrency); }

    // The sheets, and what their ends commit.
    void raiseInvalidIbanSheet();
    void raiseInvalidReferenceSheetForFieldValueIsQrIban(int ibanType);
    void raiseInvalidReferenceAndIbanSheet();
    void correctIbanCH();
    void correctRef();

protected:
    void setupFormatters() override;

private:
    // The end of editing of the reference and the account: true when a sheet was raised (nothing is
    // written then until it is answered).
    bool endEditingReference();
    bool endEditingAccount();
    bool answerIsForShownPayment(const std::shared_ptr<Payment>& raisedFor);

    SlipControllerQRMANUALCorrections* corrections_ = nullptr;
};
