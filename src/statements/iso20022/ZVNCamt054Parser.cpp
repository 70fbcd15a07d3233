#include "statements/iso20022/ZVNCamt054Parser.h"

#include "statements/iso20022/ZVNCamt053Parser.h"

#include <algorithm>

qint64 ZVNCamt054Parser::electronicSequenceNumberGetError(QString* error) const
{
    return electronicSequenceNumberForXpath(QStringLiteral("//Ntfctn/ElctrncSeqNb"), error);
}

QString ZVNCamt054Parser::notificationIDGetError(QString* error) const
{
    return itemIdForXPath(QStringLiteral("//Ntfctn/Id"), error);
}

QDateTime ZVNCamt054Parser::dateOfNotificationGetError(QString* error) const
{
    return dateOfItemForXPath(QStringLiteral("//Ntfctn/CreDtTm"), error);
}

int ZVNCamt054Parser::isNotificationCopyDuplicateGetIndicator(QString* indicator, QString* error) const
{
    return isItemCopyDuplicateForXPath(QStringLiteral("//Ntfctn/CpyDplctInd"), indicator, error);
}

QString ZVNCamt054Parser::notificationAccountGetIsIBAN(bool* isIBAN, QString* error) const
{
    // The shared look-up's second path concerns statements only: a notification names its account by
    // IBAN or by the bank's other identification, which is kept so that it can be matched to an own account.
    QString queryError;
    const QString iban = itemAccountForXPath(QStringLiteral("//Ntfctn/Acct/Id/IBAN"), isIBAN, &queryError);
    if (error)
        *error = queryError;
    if (!iban.isNull() || !queryError.isNull())
        return iban;
    if (isIBAN)
        *isIBAN = false;
    return itemIdForXPath(QStringLiteral("//Ntfctn/Acct/Id/Othr/Id"), error);
}

namespace {

XmlNode camt054ChildAt(const XmlNode& from, QStringView path)
{
    XmlNode node = from;
    for (const QStringView name : path.split(QLatin1Char('/'))) {
        node = node.firstChild(name.toString());
        if (node.isNull())
            break;
    }
    return node;
}

// The trimmed text; null when absent or empty, and for a bank's "NOTPROVIDED", which is no reference.
QString camt054Reference(const XmlNode& from, QStringView path)
{
    const QString text = camt054ChildAt(from, path).text().trimmed();
    return text.isEmpty() || text == QLatin1String("NOTPROVIDED") ? QString() : text;
}

// The amount of an element "Amt" (with its sign from the sibling "CdtDbtInd" when asked); nothing when
// absent, and `malformed` set when it is no schema amount.
std::optional<Decimal> camt054Amount(const XmlNode& amount, const XmlNode& indicator, bool* malformed)
{
    const QString text = amount.text().trimmed();
    if (amount.isNull() || text.isEmpty())
        return std::nullopt;
    const std::optional<Decimal> value = ZVNCamt053Parser::isSchemaAmountText(text)
                                             ? Decimal::fromString(text)
                                             : std::optional<Decimal>();
    if (!value) {
        *malformed = true;
        return std::nullopt;
    }
    const bool debit = indicator.text().trimmed() == QLatin1String("DBIT");
    return debit ? Decimal() - *value : *value;
}

} // namespace

Camt054ReferencesList ZVNCamt054Parser::referencesGetError(QString* error) const
{
    const auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return Camt054ReferencesList();
    };
    if (error)
        error->clear();
    if (!xmlDocument())
        return fail(QStringLiteral("The notification could not be read as XML."));
    QString queryError;
    const QList<XmlNode> notifications = xmlDocument()->nodes(QStringLiteral("//Ntfctn"), &queryError);
    if (!queryError.isNull())
        return fail(queryError);
    // A document without notifications lends nothing, as a statement without entries stores nothing.
    Camt054ReferencesList found;
    for (const XmlNode& notification : notifications) {
        QString account = camt054Reference(notification, u"Acct/Id/IBAN");
        if (account.isNull())
            account = camt054Reference(notification, u"Acct/Id/Othr/Id");
        const QString id = camt054Reference(notification, u"Id");
        if (account.isNull())
            return fail(QStringLiteral("The notification %1 names no account.").arg(id));
        for (const XmlNode& entry : notification.children(QStringLiteral("Ntry"))) {
            Camt054References references;
            references.account = account;
            references.acctSvcrRef = camt054Reference(entry, u"AcctSvcrRef");
            bool malformed = false;
            references.amount = camt054Amount(camt054ChildAt(entry, u"Amt"), camt054ChildAt(entry, u"CdtDbtInd"),
                                              &malformed);
            if (malformed)
                return fail(QStringLiteral("The notification %1 gives the booking %2 a malformed amount \"%3\".")
                                .arg(id, references.acctSvcrRef,
                                     camt054ChildAt(entry, u"Amt").text().trimmed().left(40)));
            if (references.acctSvcrRef.isNull())
                continue; // nothing to find its statement entry by

            // The details may come in several groups; the transactions of all of them make the booking.
            QList<XmlNode> transactions;
            QString batchPmtInfId;
            QString batchMsgId;
            qint64 batchCount = 0;
            for (const XmlNode& details : entry.children(QStringLiteral("NtryDtls"))) {
                if (batchPmtInfId.isNull())
                    batchPmtInfId = camt054Reference(details, u"Btch/PmtInfId");
                if (batchMsgId.isNull())
                    batchMsgId = camt054Reference(details, u"Btch/MsgId");
                batchCount = std::max(batchCount, camt054Reference(details, u"Btch/NbOfTxs").toLongLong());
                transactions += details.children(QStringLiteral("TxDtls"));
            }
            // Each transaction's amount (version 8 "Amt", version 4 "AmtDtls/TxAmt/Amt"), when all give
            // one, must add up to the booking: a notification that does not describe the booking it names
            // is not lent.
            Decimal sum;
            bool allAmounts = !transactions.isEmpty();
            for (const XmlNode& transaction : transactions) {
                XmlNode amount = camt054ChildAt(transaction, u"Amt");
                if (amount.isNull())
                    amount = camt054ChildAt(transaction, u"AmtDtls/TxAmt/Amt");
                XmlNode indicator = camt054ChildAt(transaction, u"CdtDbtInd");
                if (indicator.isNull())
                    indicator = camt054ChildAt(entry, u"CdtDbtInd");
                const std::optional<Decimal> value = camt054Amount(amount, indicator, &malformed);
                if (malformed)
                    return fail(QStringLiteral("The notification %1 gives a transaction of the booking %2 a "
                                               "malformed amount \"%3\".")
                                    .arg(id, references.acctSvcrRef, amount.text().trimmed().left(40)));
                if (value)
                    sum = sum + *value;
                else
                    allAmounts = false;
            }
            if (allAmounts && references.amount && !(sum == *references.amount))
                return fail(QStringLiteral("The transactions of the booking %1 in the notification %2 add up to "
                                           "%3, not to its amount %4.")
                                .arg(references.acctSvcrRef, id, sum.toString(), references.amount->toString()));

            const XmlNode first = transactions.isEmpty() ? XmlNode() : camt054ChildAt(transactions.first(), u"Refs");
            references.pmtInfId = batchPmtInfId.isNull() ? camt054Reference(first, u"PmtInfId") : batchPmtInfId;
            references.msgId = batchMsgId.isNull() ? camt054Reference(first, u"MsgId") : batchMsgId;
            // As a statement reads its batches: the first transaction's identifier would tie the whole
            // debit to one payment of the block, so it is given only when nothing else names the block.
            const bool isBatch = transactions.size() > 1 || batchCount > 1;
            if (!isBatch || references.pmtInfId.isNull())
                references.endToEndId = camt054Reference(first, u"EndToEndId");
            if (references.lendsSomething())
                found.append(references);
        }
    }
    return found;
}
