// Why a current payment cannot go out with the next export, in words the user can act on. The answer
// comes from the completeness test of the payment's kind (its requested fields, in their order) and from
// the kind's own bars (a faulty QR code, a slip type no longer accepted): the very test that sets the
// status, and the status is what the export takes. So the form, the export sheet and the export flag say
// the same thing the export does. Read-only; main thread, like the payments.
#pragma once

#include <QString>
#include <QVariant>

class Payment;

namespace PaymentCompleteness {

// A requested attribute's value counts as missing when it is absent, an empty text or a number equal to 0;
// for "benClearing" only when absent or "0" (the clearing of no bank).
bool isMissingRequestedValue(const QString& name, const QVariant& value);
// The first requested attribute of the payment's kind without a value, in the kind's order; a null text
// when every one holds a value.
QString firstMissingRequestedField(const Payment& payment);

enum class Cause {
    None,            // complete, or no longer a current payment
    MissingField,    // a requested field is empty
    MissingClearing, // no bank for the beneficiary: neither clearing number nor IBAN gave one
    UnknownClearing, // the bank fields are empty because the bank directory does not know the clearing
    NoDebitAccount,  // no own account to pay from
    FaultyQRCode,    // read from a QR code that lacks what its receipt must show
    DeprecatedKind,  // a slip type the banks no longer take
};

struct Answer
{
    Cause cause = Cause::None;
    QString field;  // the missing attribute, for the causes about fields
    QString reason; // the user's text; null for Cause::None
};

// Why the payment cannot be exported as it stands. A complete payment and an exported one answer None
// (whether a complete payment is marked for export is the user's choice, not a fault).
Answer whyNotExportable(const Payment& payment);
// The reason alone: null when there is none.
QString incompleteReason(const Payment& payment);

} // namespace PaymentCompleteness
