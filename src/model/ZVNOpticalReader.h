// The code line of a Swiss paper slip (orange or red): its type by its number of digits, and its split into
// amount, reference, beneficiary account and clearing, each field checked as it is taken. Which optical
// kind a read line becomes is decided here too; finding the candidates lives with the binder's data.
//
// A reader never fails: a text that is no code line gives type 0 with an empty reference and account, and
// a field whose check fails is the empty text.
#pragma once

#include "model/Payment.h"
#include "platform/Decimal.h"

#include <QString>
#include <optional>

class ZVNOpticalReader
{
public:
    // A reader of the text's digits, split at once.
    static ZVNOpticalReader withCodingLine(const QString& text);

    // Sets the type and the fields of that type from the stored digits.
    void parseString();

    // The slip's amount, exact from its ten digits; none when the code line carries no amount.
    const std::optional<Decimal>& amount() const { return amount_; }
    void setAmount(const std::optional<Decimal>& value) { amount_ = value; }
    // Post account (9 digits) or bank account (digits without leading zeros); empty when its check failed.
    const QString& benAccount() const { return benAccount_; }
    void setBenAccount(const QString& value) { benAccount_ = value; }
    // The beneficiary bank's clearing, stored as the decimal writing of its integer value ("0" when the
    // text holds no number).
    const QString& benClearing() const { return benClearing_; }
    void setBenClearing(const QString& value);
    // 16 or 27 digits; empty when its check failed.
    const QString& benReference() const { return benReference_; }
    void setBenReference(const QString& value) { benReference_ = value; }
    // The post account of the beneficiary's bank, on a red slip.
    const QString& bankPostAccount() const { return bankPostAccount_; }
    void setBankPostAccount(const QString& value) { bankPostAccount_ = value; }
    // The digits of the code line.
    const QString& codingLine() const { return codingLine_; }
    void setCodingLine(const QString& value) { codingLine_ = value; }
    int codingLineType() const { return codingLineType_; }
    void setCodingLineType(int value) { codingLineType_ = value; }

    // The ten amount digits in hundredths; none for a text that is not ten digits.
    static std::optional<Decimal> makeAmountWithString(const QString& digits);

    // The code-line type of a text, from its digits only: 9 digits passing the recursive modulo 10 check
    // give 7 (red slip to a postal account); 28 digits whose 16 digits from the fourth pass it give 4; 36
    // digits give 8 (red slip of a bank); 38 give 3; 39 give 6; 49 give 5; anything else 0.
    static int isCodingLine(const QString& text);

    // A bank counts as found when the clearing directory gave an entry, or when the first beneficiary found
    // is neither a red nor an orange postal slip payment.
    static bool isBank(const QVariantList& foundBanks, const PaymentList& foundBeneficiaries);
    // The optical kind for a code-line type: none for 0; the red bank slip for 8; for 7 the red bank slip
    // when a bank was found, else the red postal slip; for the orange types (3-6) the orange bank slip
    // when a bank was found, else the orange postal slip.
    static QString opticalKindForCodingLineType(int type, bool bankFound);
    // A new optical payment of that kind holding the candidates and the type; null for type 0.
    static std::shared_ptr<Payment> paymentOptical(int type, const QVariantList& foundBanks,
                                                   const PaymentList& foundBeneficiaries);

private:
    // Types 3 to 6: the account and then the reference, each kept only when its check passes.
    void takeCheckedAccountAndReference(const QString& account, const QString& reference);

    std::optional<Decimal> amount_;
    QString benAccount_;
    QString benClearing_;
    QString benReference_;
    QString bankPostAccount_;
    QString codingLine_;
    int codingLineType_ = 0;
};
