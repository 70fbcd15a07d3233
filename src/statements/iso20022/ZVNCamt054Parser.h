// The reader of ISO 20022 debit/credit notifications (camt.054): the header facts of the first
// notification, and the references each booking gives for the statement entry of the same account
// servicer's reference. No entries are taken from it, so `parse` succeeds for any XML document and
// bankEntries stay empty.
#pragma once

#include "statements/Camt054References.h"
#include "statements/iso20022/ZVNISO20022Parser.h"

class ZVNCamt054Parser : public ZVNISO20022Parser
{
public:
    using ZVNISO20022Parser::ZVNISO20022Parser;

    QString readerClassName() const override { return QStringLiteral("ZVNCamt054Parser"); }

    // The electronic sequence number; the largest 64-bit integer when absent and an error is asked for.
    qint64 electronicSequenceNumberGetError(QString* error = nullptr) const;
    QString notificationIDGetError(QString* error = nullptr) const;
    QDateTime dateOfNotificationGetError(QString* error = nullptr) const;
    // 1 with the copy/duplicate indicator, 0 when absent, -1 on a query error.
    int isNotificationCopyDuplicateGetIndicator(QString* indicator, QString* error = nullptr) const;
    // The notification account's IBAN with the flag true, else its other identification (Othr/Id) with the
    // flag false; null with the flag false when it names neither.
    QString notificationAccountGetIsIBAN(bool* isIBAN, QString* error = nullptr) const;

    // The references of every booking of every notification that has an account servicer's reference
    // and names something (message, block or transaction); none for a document without notifications.
    // Nothing, with the reason in `error`, for a notification without account, or a booking whose amount
    // or transaction amounts are malformed or do not add up to it: such a file lends nothing at all.
    Camt054ReferencesList referencesGetError(QString* error = nullptr) const;
};
