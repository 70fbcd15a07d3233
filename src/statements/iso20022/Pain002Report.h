// What a pain.002 status report says, level by level, as plain values: the status of the whole message it
// answers (level A), of each payment-information block (level B) and of single transactions (level C), each
// with its reasons. Statuses are the codes of Payment::isoStatus (1 ACCP, 2 PART, 3 ACWC, 4 RJCT, 5 ACTC,
// -1 another text or a missing identification, -2 no status given). A reason is a map with "reasonCode"
// and/or "additionalInfo". ZVNPain002Parser reads it; ZVNISOManager applies it to the payments.
#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

struct Pain002Transaction
{
    int status = -1;
    QString endToEndId; // OrgnlEndToEndId; null when the report gives none
    QVariantList reasons;
};

struct Pain002Block
{
    int status = -1;
    QString pmtInfId; // OrgnlPmtInfId; null when the report gives none
    QVariantList reasons;
    QList<Pain002Transaction> transactions;
};

struct Pain002Report
{
    int status = -1;
    QString msgId; // OrgnlMsgId of the pain.001 answered; null when the report gives none
    QVariantList reasons;
    QList<Pain002Block> blocks;
};
