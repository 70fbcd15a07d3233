/*
 * Reads the three levels of a status report with one shared routine, levelStatus, which takes the
 * identification, status and reasons from a node. The indexed accessors fetch a single group,
 * block or transaction, while report walks the document once and returns everything as a
 * Pain002Report. Internally a query error travels in a string that stays null on success, and
 * callers test that string because an empty result can also mean that the element is absent.
 */
#include "statements/iso20022/ZVNPain002Parser.h"

#include "statements/iso20022/ISOIntakeServices.h"

#include <QStringList>
#include <limits>

namespace {

void pain002SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

ZVNPain002Parser::ZVNPain002Parser(const XmlDocument& document)
    : ZVNISO20022Parser(Source::xmlDocument(document, QString()))
{}

QList<XmlNode> ZVNPain002Parser::blocks(QString* error) const
{
    if (!xmlDocument()) {
        pain002SetError(error, QStringLiteral("no status report was read"));
        return {};
    }
    QString queryError;
    // Runs over the whole document on each call, so the accessors that take a block index repeat
    // the search every time.
    QList<XmlNode> found = xmlDocument()->nodes(QStringLiteral("//OrgnlPmtInfAndSts"), &queryError);
    // The caller's string is touched only on failure, which lets callers use isNull on it as the
    // test for success.
    if (!queryError.isNull())
        pain002SetError(error, queryError);
    return found;
}

QString ZVNPain002Parser::debitedAccountInDocument(const XmlDocument& document)
{
    const QString msgId = document.firstText(QStringLiteral("//OrgnlGrpInfAndSts/OrgnlMsgId"));
    // Without an id there is nothing to look up; payments never sent have no message id either and
    // must not supply an account.
    if (msgId.isEmpty())
        return QString();
    const QString iban = ISOIntakeServices::current().myIBANForMsgId(msgId);
    return iban.isEmpty() ? QString() : iban;
}

bool ZVNPain002Parser::hasRejectsInXMLDocument(const XmlDocument& document)
{
    // One query covers all three levels. The comparison is exact, so a status with surrounding
    // blanks or in lower case is not found.
    return !document
                .firstNode(
                    QStringLiteral("//GrpSts[. = 'RJCT'] | //PmtInfSts[. = 'RJCT'] | //TxSts[. = 'RJCT']"))
                .isNull();
}

int ZVNPain002Parser::painStatusForString(const QString& status)
{
    // The position in this list is the status number: "RJCT" at index 3 becomes 4, the value
    // ZVNISOManager tests for. Reordering or inserting codes would change what stored statuses
    // mean; new ones belong at the end.
    static const QStringList codes = {QStringLiteral("ACCP"), QStringLiteral("PART"), QStringLiteral("ACWC"),
                                      QStringLiteral("RJCT"), QStringLiteral("ACTC")};
    const qsizetype index = codes.indexOf(status);
    return index < 0 ? -1 : int(index) + 1;
}

QVariantList ZVNPain002Parser::reasonsOf(const XmlNode& level)
{
    QVariantList reasons;
    for (const XmlNode& information : level.children(QStringLiteral("StsRsnInf"))) {
        QVariantMap reason;
        // The standard code is preferred and the proprietary one is used only when it is missing.
        // Either way the text lands under "reasonCode", so readers of the map cannot tell which
        // kind it was.
        QString code = information.firstText(QStringLiteral("Rsn/Cd"));
        if (code.isEmpty())
            code = information.firstText(QStringLiteral("Rsn/Prtry"));
        if (!code.isEmpty())
            reason.insert(QStringLiteral("reasonCode"), code);
        const QString info = information.firstText(QStringLiteral("AddtlInf"));
        if (!info.isEmpty())
            reason.insert(QStringLiteral("additionalInfo"), info);
        // An StsRsnInf element with neither code nor information is dropped, so an empty list
        // reliably means that no reason was given.
        if (!reason.isEmpty())
            reasons.append(reason);
    }
    return reasons;
}

// Shared by all three levels. An OrgnlEndToEndId with TxSts "RJCT" gives 4, with no TxSts -2, and
// with an unlisted code -1. Without the identification the result is -1 whatever the status says,
// and the outputs are left as the caller set them. Both outputs may be null.
int ZVNPain002Parser::levelStatus(const XmlNode& level, const QString& identification, const QString& status,
                                  QString* id, QVariantList* reasons)
{
    const XmlNode identifier = level.firstChild(identification);
    if (identifier.isNull())
        return -1;
    const QString statusText = level.firstChild(status).text();
    const int code = statusText.isEmpty() ? -2 : painStatusForString(statusText);
    if (id)
        *id = identifier.text();
    if (reasons)
        *reasons = reasonsOf(level);
    return code;
}

int ZVNPain002Parser::levelA_Status_GetOrnglLevelA_IDGetReasonCodesAndInfosGetError(QString* msgId,
                                                                                    QVariantList* reasons,
                                                                                    QString* error) const
{
    if (!xmlDocument()) {
        pain002SetError(error, QStringLiteral("no status report was read"));
        return -1;
    }
    QString queryError;
    // The first group that names the message answered (a report has one).
    const XmlNode group =
        xmlDocument()->firstNode(QStringLiteral("//OrgnlGrpInfAndSts[OrgnlMsgId]"), &queryError);
    // A failed query and a group without identification both return -1; only the error text tells
    // them apart.
    if (!queryError.isNull()) {
        pain002SetError(error, queryError);
        return -1;
    }
    return levelStatus(group, QStringLiteral("OrgnlMsgId"), QStringLiteral("GrpSts"), msgId, reasons);
}

qint64 ZVNPain002Parser::levelBCountGetError(QString* error) const
{
    QString queryError;
    const QList<XmlNode> found = blocks(&queryError);
    if (!queryError.isNull()) {
        pain002SetError(error, queryError);
        // The largest value marks failure, because 0 is a valid count. A caller that loops up to
        // the count must check for it first.
        return std::numeric_limits<qint64>::max();
    }
    return found.size();
}

XmlNode ZVNPain002Parser::blockAt(qint64 b, QString* error) const
{
    const QList<XmlNode> found = blocks(error);
    // Positions count from 1, so b = 1 reads element 0. Zero, negative and too large positions
    // give a null node without setting an error.
    return b >= 1 && b <= found.size() ? found.at(b - 1) : XmlNode();
}

int ZVNPain002Parser::levelB_StatusAtIndexGetOrnglLevelB_IDGetReasonCodesAndInfosGetError(
    qint64 b, QString* pmtInfId, QVariantList* reasons, QString* error) const
{
    QString queryError;
    const XmlNode block = blockAt(b, &queryError);
    if (!queryError.isNull()) {
        pain002SetError(error, queryError);
        return -1;
    }
    return levelStatus(block, QStringLiteral("OrgnlPmtInfId"), QStringLiteral("PmtInfSts"), pmtInfId,
                       reasons);
}

qint64 ZVNPain002Parser::levelCCountAtForBLevelIndexGetError(qint64 b, QString* error) const
{
    QString queryError;
    const XmlNode block = blockAt(b, &queryError);
    if (!queryError.isNull()) {
        pain002SetError(error, queryError);
        return std::numeric_limits<qint64>::max();
    }
    return block.children(QStringLiteral("TxInfAndSts")).size();
}

int ZVNPain002Parser::levelC_StatusAtIndexBLevelIndexGetOrnglLevelC_IDGetReasonCodesAndInfosGetError(
    qint64 c, qint64 b, QString* endToEndId, QVariantList* reasons, QString* error) const
{
    QString queryError;
    const QList<XmlNode> transactions = blockAt(b, &queryError).children(QStringLiteral("TxInfAndSts"));
    if (!queryError.isNull()) {
        pain002SetError(error, queryError);
        return -1;
    }
    // Same counting as for blocks: with two transactions, c = 1 and c = 2 are valid, while 0 and 3
    // give a null node.
    const XmlNode transaction = c >= 1 && c <= transactions.size() ? transactions.at(c - 1) : XmlNode();
    return levelStatus(transaction, QStringLiteral("OrgnlEndToEndId"), QStringLiteral("TxSts"), endToEndId,
                       reasons);
}

std::optional<Pain002Report> ZVNPain002Parser::report(QString* error) const
{
    Pain002Report report;
    QString queryError;
    // A status of -1 is not a failure here: a report that names no message is still read, with an
    // empty msgId. Only a query error or a missing document, both signalled through queryError,
    // ends the reading.
    report.status = levelA_Status_GetOrnglLevelA_IDGetReasonCodesAndInfosGetError(
        &report.msgId, &report.reasons, &queryError);
    // The blocks are queried only if level A succeeded, so the first error is the one passed on.
    const QList<XmlNode> nodes = queryError.isNull() ? blocks(&queryError) : QList<XmlNode>();
    if (!queryError.isNull()) {
        pain002SetError(error, queryError);
        return std::nullopt;
    }
    report.blocks.reserve(nodes.size());
    // Works on the nodes already fetched; going through the indexed accessors would search the
    // document again for each block and transaction.
    for (const XmlNode& node : nodes) {
        Pain002Block block;
        block.status = levelStatus(node, QStringLiteral("OrgnlPmtInfId"), QStringLiteral("PmtInfSts"),
                                   &block.pmtInfId, &block.reasons);
        const QList<XmlNode> transactions = node.children(QStringLiteral("TxInfAndSts"));
        block.transactions.reserve(transactions.size());
        for (const XmlNode& item : transactions) {
            Pain002Transaction transaction;
            transaction.status = levelStatus(item, QStringLiteral("OrgnlEndToEndId"), QStringLiteral("TxSts"),
                                             &transaction.endToEndId, &transaction.reasons);
            // Added even when the status is -1 or -2, so the list matches the document one to one.
            // What such entries mean is decided when the report is applied.
            block.transactions.append(transaction);
        }
        report.blocks.append(block);
    }
    return report;
}
