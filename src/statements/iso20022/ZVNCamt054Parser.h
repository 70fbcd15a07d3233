// The reader of ISO 20022 debit/credit notifications (camt.054): only the header facts of the first
// notification are read; no entries are taken from it, so `parse` succeeds for any XML document and
// bankEntries stay empty.
#pragma once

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
};
