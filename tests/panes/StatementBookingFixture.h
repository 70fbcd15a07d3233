// The bank's side of an export, for the statements tests: the payments of a binder written by the
// pain.001 writer, and a camt.053 statement that books that file as a bank does, either one entry per
// payment or one batch entry per payment-information block (with its transactions as details).
#pragma once

#include "binder/ZVNData.h"
#include "model/MyAccount.h"
#include "model/Payment.h"
#include "model/kinds/PaymentCH.h"
#include "paymentfiles/ZVNPain001.h"

#include <QXmlStreamReader>

namespace bookingtest {

const QString household = QStringLiteral("CH5604835012345678009");
const QString business = QStringLiteral("CH4700230000123456789");

inline std::shared_ptr<MyAccount> account(const QString& name, const QString& clearing, const QString& iban)
{
    auto account = MyAccount::create();
    account->setMyAccountName(name);
    account->setMyClearing(clearing);
    account->setMyAccount(iban);
    account->setMyIBAN(iban);
    account->setMyName(QStringLiteral("Muster Household"));
    account->setWantsDownload(true);
    return account;
}

inline std::shared_ptr<ZVNData> binder()
{
    auto data = std::make_shared<ZVNData>();
    data->allMyAccounts() = {account(QStringLiteral("Household"), QStringLiteral("4835"), household),
                             account(QStringLiteral("Business"), QStringLiteral("230"), business)};
    data->indexMyAccounts(data->allMyAccounts());
    return data;
}

// A Swiss transfer debited from the own account, executed on `day`, with its accounting fields.
inline std::shared_ptr<Payment> transfer(ZVNData& data, const QString& accountName, const QString& beneficiary,
                                         const QString& amount, QDate day, const QString& accAccount = QString(),
                                         const QString& accText = QString())
{
    auto p = Entry::create<PaymentCH>();
    p->setBeneficiary(beneficiary);
    p->setBenName(beneficiary);
    p->setBenZip(QStringLiteral("8001"));
    p->setBenCity(QStringLiteral("Zürich"));
    p->setBenAccount(QStringLiteral("CH5300700001234567890"));
    p->setAmount(Decimal::fromString(amount));
    const std::shared_ptr<MyAccount> account = data.myAccountWithName(accountName);
    p->debitPaymentWithMyAccount(account.get());
    p->setMyIBAN(account->myIBAN());
    p->setDate(QDateTime(day, QTime(10, 0)));
    p->setAccAccountNumber(accAccount);
    p->setAccText(accText);
    data.addPayment(p);
    return p;
}

// Gives the payments the order number and the binder its index of it, as the export does once the file
// is written.
inline void stampOrder(ZVNData& data, const QList<std::shared_ptr<Payment>>& payments, qint64 number)
{
    for (const auto& p : payments) {
        data.indexPaymentWithOldValueAndNewValueForAttribute(p, QVariant(), QVariant(number),
                                                             QStringLiteral("orderNumber"));
        p->setOrderNumber(number);
    }
}

struct Transaction
{
    QString endToEndId;
    QString amount;
    QString currency;
};

struct Block
{
    QString msgId;
    QString pmtInfId;
    QString date;
    QString iban;
    QList<Transaction> transactions;
};

// The blocks of a pain.001 file as the bank reads them.
inline QList<Block> blocksOfPain001(const QString& xml)
{
    QList<Block> blocks;
    QString msgId;
    QXmlStreamReader reader(xml);
    QStringList path;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            path << reader.name().toString();
            const QString joined = path.join(QLatin1Char('/'));
            if (reader.name() == u"PmtInf")
                blocks.append(Block{msgId, {}, {}, {}, {}});
            else if (reader.name() == u"CdtTrfTxInf")
                blocks.last().transactions.append(Transaction{});
            else if (joined.endsWith(u"GrpHdr/MsgId"))
                msgId = reader.readElementText(), path.removeLast();
            else if (joined.endsWith(u"PmtInf/PmtInfId"))
                blocks.last().pmtInfId = reader.readElementText(), path.removeLast();
            else if (joined.endsWith(u"PmtInf/ReqdExctnDt"))
                blocks.last().date = reader.readElementText(), path.removeLast();
            else if (joined.endsWith(u"DbtrAcct/Id/IBAN"))
                blocks.last().iban = reader.readElementText(), path.removeLast();
            else if (joined.endsWith(u"PmtId/EndToEndId"))
                blocks.last().transactions.last().endToEndId = reader.readElementText(), path.removeLast();
            else if (joined.endsWith(u"Amt/InstdAmt")) {
                blocks.last().transactions.last().currency = reader.attributes().value(QLatin1String("Ccy")).toString();
                blocks.last().transactions.last().amount = reader.readElementText();
                path.removeLast();
            }
        } else if (reader.isEndElement()) {
            path.removeLast();
        }
    }
    return blocks;
}

inline QString cents(const QString& amount)
{
    return Decimal::fromString(amount).value_or(Decimal()).toString(2, Decimal::RoundingMode::Bankers);
}

// A camt.053 statement of one account booking the blocks debited from it (version 4 or 8 by the
// namespace; both read alike). `offByCents` is added to every batch amount, as a bank's mistake would.
inline QByteArray camt053ForBlocks(const QList<Block>& blocks, const QString& iban, bool batch, int version,
                                   int offByCents = 0)
{
    const bool v8 = version == 8;
    const QString status = v8 ? QStringLiteral("<Sts><Cd>BOOK</Cd></Sts>") : QStringLiteral("<Sts>BOOK</Sts>");
    QString entries;
    int reference = 0;
    const auto entry = [&](const QString& amount, const QString& currency, const QString& date,
                           const QString& details) {
        ++reference;
        return QStringLiteral("<Ntry><NtryRef>%1</NtryRef><Amt Ccy=\"%2\">%3</Amt><CdtDbtInd>DBIT</CdtDbtInd>%4"
                              "<BookgDt><Dt>%5</Dt></BookgDt><ValDt><Dt>%5</Dt></ValDt>"
                              "<AcctSvcrRef>ZV-%6</AcctSvcrRef><BkTxCd><Domn><Cd>PMNT</Cd><Fmly><Cd>ICDT</Cd>"
                              "<SubFmlyCd>DMCT</SubFmlyCd></Fmly></Domn></BkTxCd><NtryDtls>%7</NtryDtls></Ntry>\n")
            .arg(reference)
            .arg(currency, amount, status, date)
            .arg(reference, 6, 10, QLatin1Char('0'))
            .arg(details);
    };
    const auto transactionDetails = [](const Block& block, const Transaction& t) {
        return QStringLiteral("<TxDtls><Refs><MsgId>%1</MsgId><PmtInfId>%2</PmtInfId><EndToEndId>%3</EndToEndId>"
                              "</Refs><Amt Ccy=\"%4\">%5</Amt><CdtDbtInd>DBIT</CdtDbtInd></TxDtls>")
            .arg(block.msgId, block.pmtInfId, t.endToEndId, t.currency, t.amount);
    };
    for (const Block& block : blocks) {
        if (block.iban != iban)
            continue;
        if (batch) {
            Decimal sum = Decimal(offByCents) * Decimal::fromString(QStringLiteral("0.01")).value_or(Decimal());
            QString details = QStringLiteral("<Btch><MsgId>%1</MsgId><PmtInfId>%2</PmtInfId><NbOfTxs>%3</NbOfTxs></Btch>")
                                  .arg(block.msgId, block.pmtInfId)
                                  .arg(block.transactions.size());
            for (const Transaction& t : block.transactions) {
                sum = sum + Decimal::fromString(t.amount).value_or(Decimal());
                details += transactionDetails(block, t);
            }
            entries += entry(sum.toString(2, Decimal::RoundingMode::Bankers), block.transactions.first().currency,
                             block.date, details);
        } else {
            for (const Transaction& t : block.transactions)
                entries += entry(cents(t.amount), t.currency, block.date, transactionDetails(block, t));
        }
    }
    const QString ns = QStringLiteral("urn:iso:std:iso:20022:tech:xsd:camt.053.001.0%1").arg(version);
    const QString balance = QStringLiteral("<Bal><Tp><CdOrPrtry><Cd>%1</Cd></CdOrPrtry></Tp><Amt Ccy=\"CHF\">"
                                           "100000.00</Amt><CdtDbtInd>CRDT</CdtDbtInd><Dt><Dt>2026-01-01</Dt></Dt></Bal>");
    const QString xml =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Document xmlns=\"%1\"><BkToCstmrStmt>"
                       "<GrpHdr><MsgId>STMT-1</MsgId><CreDtTm>2026-12-31T18:00:00</CreDtTm></GrpHdr>"
                       "<Stmt><Id>S-1</Id><ElctrncSeqNb>1</ElctrncSeqNb><CreDtTm>2026-12-31T18:00:00</CreDtTm>"
                       "<Acct><Id><IBAN>%2</IBAN></Id><Ccy>CHF</Ccy></Acct>%3%4\n%5</Stmt></BkToCstmrStmt></Document>\n")
            .arg(ns, iban, balance.arg(QStringLiteral("OPBD")), balance.arg(QStringLiteral("CLBD")), entries);
    return xml.toUtf8();
}

} // namespace bookingtest
