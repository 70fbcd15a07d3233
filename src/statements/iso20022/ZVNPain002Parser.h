// The reader of a pain.002 customer payment status report: the status and reasons the bank gives for the
// whole pain.001 message it answers (level A), for each of its payment-information blocks (level B) and for
// single transactions (level C). It reads exactly what the report says and relates no level to another;
// what a status means for the payments is ZVNISOManager's work. It makes no statement entries.
//
// Elements are found wherever the message version puts them. The blocks are the OrgnlPmtInfAndSts elements
// of the report in document order, the transactions of a block its TxInfAndSts children, both counted from 1
// (a report has its blocks side by side, as the schema gives them). Handed to a statement conversion by the
// reader factory, it parses and gives no entries.
#pragma once

#include "statements/iso20022/Pain002Report.h"
#include "statements/iso20022/ZVNISO20022Parser.h"

#include <QString>
#include <QVariantList>
#include <optional>

class ZVNPain002Parser : public ZVNISO20022Parser
{
public:
    using ZVNISO20022Parser::ZVNISO20022Parser;
    // A reader of a document parsed elsewhere (the intake's).
    explicit ZVNPain002Parser(const XmlDocument& document);

    QString readerClassName() const override { return QStringLiteral("ZVNPain002Parser"); }

    // The debit IBAN of the payments the current binder sent under the message the report answers; null
    // when it sent none.
    static QString debitedAccountInDocument(const XmlDocument& document);
    // Whether some group, block or transaction status is "RJCT".
    static bool hasRejectsInXMLDocument(const XmlDocument& document);

    // "ACCP" 1, "PART" 2, "ACWC" 3, "RJCT" 4, "ACTC" 5 (exact, case included), anything else -1.
    static int painStatusForString(const QString& status);

    // Level A: the group status, the OrgnlMsgId and the group's reasons. -1 without OrgnlMsgId (outs left
    // unset); -2 when no status is given.
    int levelA_Status_GetOrnglLevelA_IDGetReasonCodesAndInfosGetError(QString* msgId, QVariantList* reasons,
                                                                      QString* error = nullptr) const;
    // The number of blocks.
    qint64 levelBCountGetError(QString* error = nullptr) const;
    // Block b (from 1): its status, OrgnlPmtInfId and reasons; -1 for a block without identification.
    int levelB_StatusAtIndexGetOrnglLevelB_IDGetReasonCodesAndInfosGetError(qint64 b, QString* pmtInfId,
                                                                            QVariantList* reasons,
                                                                            QString* error = nullptr) const;
    // The number of transactions of block b.
    qint64 levelCCountAtForBLevelIndexGetError(qint64 b, QString* error = nullptr) const;
    // Transaction c of block b: its status, OrgnlEndToEndId and reasons; -1 without identification.
    int levelC_StatusAtIndexBLevelIndexGetOrnglLevelC_IDGetReasonCodesAndInfosGetError(
        qint64 c, qint64 b, QString* endToEndId, QVariantList* reasons, QString* error = nullptr) const;

    // The whole report at once; nothing, with the reason, when the reader holds no document (see parse)
    // or it cannot be queried.
    std::optional<Pain002Report> report(QString* error = nullptr) const;

private:
    QList<XmlNode> blocks(QString* error) const;
    XmlNode blockAt(qint64 b, QString* error) const;
    static int levelStatus(const XmlNode& level, const QString& identification, const QString& status,
                           QString* id, QVariantList* reasons);
    static QVariantList reasonsOf(const XmlNode& level);
};
