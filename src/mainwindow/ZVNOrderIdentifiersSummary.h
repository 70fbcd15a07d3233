// The ISO 20022 identifiers of exported orders as a text the user saves for the bank's support: each order's
// title, then its payments grouped by message identifier and payment-information identifier, each payment
// described under them. Groups are sorted, so the same orders always give the same text; an identifier the
// payment does not carry reads "NULL". The file is written atomically, and a failed write is told to the
// caller, never passed over. Headless; main thread.
#pragma once

#include "model/Payment.h"

#include <QList>
#include <QString>
#include <optional>

namespace ZVNOrderIdentifiersSummary {

// The order numbers of the selected archived payments, each once, in the order they are first met;
// none when no selected payment belongs to an order.
std::optional<QList<qint64>> selectedOrderNumbers(const PaymentList& selectedPayments);

// One payment in the summary: beneficiary, account, amount and date, and its end-to-end identifier.
QString paymentDescription(const Payment& payment);

// The summary of one order: its title, "\n\n\n\n", then per message identifier "MsgId: <id>\n\n\n", per
// payment-information identifier "\nPmtInfId: <id>\n\n" and the descriptions of its payments, each
// followed by "\n\n".
QString summaryStringForOrder(const QString& orderTitle, const PaymentList& payments);

// Writes the text in UTF-8 through a temporary file renamed over `path`; on failure the file at `path` is
// as it was, and `error` says why.
bool writeSummary(const QString& text, const QString& path, QString* error = nullptr);

} // namespace ZVNOrderIdentifiersSummary
