// Turning beneficiaries saved with the old Swiss slip kinds (red postal and bank slips, orange slips, the
// old foreign kinds) into beneficiaries of the IBAN kinds. Each conversion makes a new, unstored record
// under the same list name (so its groups and recurrence, kept by that name, stay with it); storing it is
// the caller's business. The bank look-ups themselves are ZVNBankInfoClient's: these functions only take
// its answer. Payment orders are never converted. Reads the clearing directory; main thread only.
#pragma once

#include <QList>
#include <QString>
#include <memory>

class Payment;
class ZVNData;
struct ZVNBankInfo;

namespace ZVNBeneficiaryConversions {

// What a beneficiary's row offers: no conversion, or the action its button starts.
enum class Action { None, ConvertToCH, ConvertToIBAN, ConvertToISO, ConvertToCC };

// The explanation text's key (LocalizedMiscs) and the action offered for the beneficiary's exact kind.
QString slipExplanationKeyForPayment(const Payment& beneficiary, Action* action);
// The same, the text localized.
QString slipExplanationForPayment(const Payment& beneficiary, Action* action);
// The action's selector name as rows name it ("convertToCH:"), empty for none.
QString actionName(Action action);

// True when the record's class is that class or one derived from it.
bool isKindOf(const Payment& payment, const QString& className);

// The beneficiary's street and house number: the stored pair when its number is not empty (the address
// line standing in for a missing street), else both split out of its single address line.
void streetAndNumberOf(const Payment& beneficiary, QString* street, QString* number);

// A domestic IBAN beneficiary made from a red postal beneficiary (exact kinds PaymentVP and PaymentEURO)
// whose account is a valid postal account or Swiss IBAN; null for any other beneficiary. The address
// (street, house number, postal code and town) goes with it.
std::shared_ptr<Payment> postalBeneficiaryConverted(const Payment& beneficiary);
// Every stored postal beneficiary that converts, converted and stored in place of the old one (each keeps
// its list name). Answers the new records.
QList<std::shared_ptr<Payment>> convertPostalBeneficiaries(ZVNData& data);

// A foreign IBAN or BIC beneficiary (PaymentISO) made from any beneficiary; no look-up.
std::shared_ptr<Payment> convertedToISO(const Payment& beneficiary);
// A domestic IBAN beneficiary made from a red bank slip, a domestic bank transfer or a PaymentEBCH with
// the bank's data of a look-up; null for any other kind. The address goes with it.
std::shared_ptr<Payment> convertedToCH(const Payment& beneficiary, const ZVNBankInfo& info);
// A domestic bank transfer made from a red bank slip (exact PaymentVB or PaymentEUROVB) with a look-up's
// bank data; null for any other kind.
std::shared_ptr<Payment> convertedToCC(const Payment& beneficiary, const ZVNBankInfo& info);
// Puts the look-up's IBAN (and for a bank transfer the bank's BIC, postal code and town) into the
// beneficiary itself; false, nothing changed, for another kind.
bool putIBANIntoBeneficiary(Payment& beneficiary, const ZVNBankInfo& info);
// The importer's conversion of a red bank slip payment (exact PaymentVB) into a domestic IBAN payment;
// null for anything else. Nothing is stored.
std::shared_ptr<Payment> paymentCHWithPaymentVB(const Payment& payment);

} // namespace ZVNBeneficiaryConversions
