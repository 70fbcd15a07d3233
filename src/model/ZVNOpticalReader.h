// The parts of the optical code-line reader that the optical payment kinds rest on: the type of a code
// line, and which optical kind a read code line becomes. Reading images and PDFs, splitting the line and
// finding the candidates live with the bills and printing subsystem, which fills the optical payment.
#pragma once

#include "model/Payment.h"

#include <QString>

class ZVNOpticalReader
{
public:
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
};
