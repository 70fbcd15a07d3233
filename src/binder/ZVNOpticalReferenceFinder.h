// From a read code line to an optical payment: the account it names is looked up among the binder's stored
// beneficiaries and in the bank directory, the slip is taken for a bank's or the post office's from what
// was found, and the matching optical payment is made with the found candidates, among which the user then
// picks on the optical slip form. A finder serves one code line and is dropped.
#pragma once

#include "model/ZVNOpticalReader.h"
#include "rules/ClearingEntry.h"

#include <memory>

class ZVNClearingsManager;
class ZVNData;

class ZVNOpticalReferenceFinder
{
public:
    // Searches at once; `clearings` is the bank directory (the shared one unless a test gives another).
    ZVNOpticalReferenceFinder(const ZVNOpticalReader& reader, const ZVNData& data);
    ZVNOpticalReferenceFinder(const ZVNOpticalReader& reader, const ZVNData& data,
                              const ZVNClearingsManager& clearings);

    const ZVNOpticalReader& opticalReader() const { return reader_; }
    const ClearingEntries& foundBanks() const { return foundBanks_; }
    void setFoundBanks(const ClearingEntries& banks) { foundBanks_ = banks; }
    // One per beneficiary name (the last found of each), sorted by name.
    const PaymentList& foundBeneficiaries() const { return foundBeneficiaries_; }
    void setFoundBeneficiaries(const PaymentList& beneficiaries) { foundBeneficiaries_ = beneficiaries; }

    // A bank was found, or else the first found beneficiary is not a post office slip.
    bool isBank() const;
    // The optical payment of the code line with its candidates and type; null for type 0.
    std::shared_ptr<Payment> paymentOptical() const;

    std::shared_ptr<Payment> paymentOpticalVP() const;
    std::shared_ptr<Payment> paymentOpticalVB() const;
    std::shared_ptr<Payment> paymentOpticalBP() const;
    std::shared_ptr<Payment> paymentOpticalBB() const;

private:
    void parseReader();
    std::shared_ptr<Payment> orangePayment(const QString& kind) const;

    ZVNOpticalReader reader_;
    const ZVNData& data_;
    const ZVNClearingsManager& clearings_;
    ClearingEntries foundBanks_;
    PaymentList foundBeneficiaries_;
};
