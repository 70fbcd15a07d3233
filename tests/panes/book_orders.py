#!/usr/bin/env python3
"""Books a pain.001 payment file as a bank would, with Python's standard library only.

    book_orders.py PAIN001 OUTDIR

Reads the payment-information blocks (PmtInf) of the file and writes into OUTDIR, for each of the
versions 04 and 08 of the statement message:

  per-payment-camt.053.001.0V.xml  one debit entry per payment, with its references (MsgId, PmtInfId,
                                  EndToEndId) in the entry's transaction details;
  batch-camt.053.001.0V.xml        one debit entry per block for the block's total, without references
                                  (only the number of its transactions), as a bank books a batch;
  batch-camt.054.001.0V.xml        the debit notification of those batch entries, under the same account
                                  servicer's references, listing each transaction with its references and
                                  amount.

Each statement file holds one statement per debited account. On standard output, one line per debit
entry, tab-separated: file name, account servicer's reference, IBAN, amount (negative, two decimals),
the end-to-end identifiers it books (comma-separated).

Amounts are summed with the decimal module; nothing is rounded (a pain.001 amount has at most two
decimals).
"""
import os
import sys
import xml.etree.ElementTree as ET
from decimal import Decimal
from xml.sax.saxutils import escape

BOOKED = "2026-11-17"
CREATED = "2026-11-17T18:00:00"


def local(tag):
    return tag.rsplit("}", 1)[-1]


def child(node, *path):
    for name in path:
        if node is None:
            return None
        node = next((c for c in node if local(c.tag) == name), None)
    return node


def text(node, *path):
    found = child(node, *path)
    return (found.text or "").strip() if found is not None else ""


def read_blocks(path):
    root = ET.parse(path).getroot()
    initiation = child(root, "CstmrCdtTrfInitn")
    if initiation is None:
        sys.exit("%s: no customer credit transfer initiation" % path)
    msg_id = text(initiation, "GrpHdr", "MsgId")
    blocks = []
    for info in (c for c in initiation if local(c.tag) == "PmtInf"):
        block = {
            "msgId": msg_id,
            "pmtInfId": text(info, "PmtInfId"),
            "date": text(info, "ReqdExctnDt") or text(info, "ReqdExctnDt", "Dt"),
            "iban": text(info, "DbtrAcct", "Id", "IBAN"),
            "transactions": [],
        }
        for tx in (c for c in info if local(c.tag) == "CdtTrfTxInf"):
            amount = child(tx, "Amt", "InstdAmt")
            block["transactions"].append({
                "endToEndId": text(tx, "PmtId", "EndToEndId"),
                "amount": Decimal(amount.text.strip()),
                "currency": amount.get("Ccy"),
            })
        if not block["iban"] or not block["transactions"]:
            sys.exit("%s: a block without debit IBAN or transactions" % path)
        blocks.append(block)
    return blocks


def money(value):
    return "%.2f" % value


def status(version):
    return "<Sts><Cd>BOOK</Cd></Sts>" if version == 8 else "<Sts>BOOK</Sts>"


def refs(block, tx):
    return ("<Refs><MsgId>%s</MsgId><PmtInfId>%s</PmtInfId><EndToEndId>%s</EndToEndId></Refs>"
            % (escape(block["msgId"]), escape(block["pmtInfId"]), escape(tx["endToEndId"])))


def transaction_details(block, tx):
    amount = '<Amt Ccy="%s">%s</Amt><CdtDbtInd>DBIT</CdtDbtInd>' % (tx["currency"], money(tx["amount"]))
    return "<TxDtls>%s%s</TxDtls>" % (refs(block, tx), amount)


def entry(reference, amount, currency, date, version, details, info):
    booked = date or BOOKED
    return ('<Ntry><Amt Ccy="%s">%s</Amt><CdtDbtInd>DBIT</CdtDbtInd>%s'
            "<BookgDt><Dt>%s</Dt></BookgDt><ValDt><Dt>%s</Dt></ValDt><AcctSvcrRef>%s</AcctSvcrRef>"
            "<BkTxCd><Domn><Cd>PMNT</Cd><Fmly><Cd>ICDT</Cd><SubFmlyCd>DMCT</SubFmlyCd></Fmly></Domn></BkTxCd>"
            "%s<AddtlNtryInf>%s</AddtlNtryInf></Ntry>\n"
            % (currency, money(amount), status(version), booked, booked, reference, details, escape(info)))


def balance(code, amount, currency):
    return ('<Bal><Tp><CdOrPrtry><Cd>%s</Cd></CdOrPrtry></Tp><Amt Ccy="%s">%s</Amt>'
            "<CdtDbtInd>CRDT</CdtDbtInd><Dt><Dt>%s</Dt></Dt></Bal>" % (code, currency, money(amount), BOOKED))


def document(kind, version, body):
    ns = "urn:iso:std:iso:20022:tech:xsd:%s.001.%02d" % (kind, version)
    return '<?xml version="1.0" encoding="UTF-8"?>\n<Document xmlns="%s">%s</Document>\n' % (ns, body)


def statement_file(version, per_account, message):
    statements = []
    for number, (iban, (currency, entries, total)) in enumerate(per_account.items(), 1):
        opening = Decimal("100000.00")
        statements.append(
            "<Stmt><Id>%s-%d</Id><ElctrncSeqNb>%d</ElctrncSeqNb><CreDtTm>%s</CreDtTm>"
            "<Acct><Id><IBAN>%s</IBAN></Id><Ccy>%s</Ccy></Acct>%s%s\n%s</Stmt>"
            % (message, number, number, CREATED, iban, currency, balance("OPBD", opening, currency),
               balance("CLBD", opening - total, currency), "".join(entries)))
    return document("camt.053", version,
                    "<BkToCstmrStmt><GrpHdr><MsgId>%s</MsgId><CreDtTm>%s</CreDtTm></GrpHdr>%s</BkToCstmrStmt>"
                    % (message, CREATED, "".join(statements)))


def notification_file(version, per_account, message):
    notifications = []
    for number, (iban, entries) in enumerate(per_account.items(), 1):
        notifications.append(
            "<Ntfctn><Id>%s-%d</Id><CreDtTm>%s</CreDtTm><Acct><Id><IBAN>%s</IBAN></Id></Acct>\n%s</Ntfctn>"
            % (message, number, CREATED, iban, "".join(entries)))
    return document("camt.054", version,
                    "<BkToCstmrDbtCdtNtfctn><GrpHdr><MsgId>%s</MsgId><CreDtTm>%s</CreDtTm></GrpHdr>%s"
                    "</BkToCstmrDbtCdtNtfctn>" % (message, CREATED, "".join(notifications)))


def book(blocks, outdir):
    manifest = []
    for version in (4, 8):
        # One entry per payment.
        name = "per-payment-camt.053.001.%02d.xml" % version
        per_account = {}
        count = 0
        for block in blocks:
            for tx in block["transactions"]:
                count += 1
                reference = "P%02d-%06d" % (version, count)
                currency, entries, total = per_account.setdefault(block["iban"], (tx["currency"], [], Decimal(0)))
                details = "<NtryDtls>%s</NtryDtls>" % transaction_details(block, tx)
                entries.append(entry(reference, tx["amount"], tx["currency"], block["date"], version, details,
                                     "Payment " + tx["endToEndId"][-6:]))
                per_account[block["iban"]] = (currency, entries, total + tx["amount"])
                manifest.append((name, reference, block["iban"], -tx["amount"], [tx["endToEndId"]]))
        write(outdir, name, statement_file(version, per_account, "PP%02d" % version))

        # One batch entry per block, its details in the notification only.
        name = "batch-camt.053.001.%02d.xml" % version
        notified = "batch-camt.054.001.%02d.xml" % version
        per_account = {}
        notices = {}
        for count, block in enumerate(blocks, 1):
            reference = "B%02d-%06d" % (version, count)
            total = sum((tx["amount"] for tx in block["transactions"]), Decimal(0))
            currency = block["transactions"][0]["currency"]
            _, entries, booked = per_account.setdefault(block["iban"], (currency, [], Decimal(0)))
            details = "<NtryDtls><Btch><NbOfTxs>%d</NbOfTxs></Btch></NtryDtls>" % len(block["transactions"])
            entries.append(entry(reference, total, currency, block["date"], version, details,
                                 "Collective order, %d payments" % len(block["transactions"])))
            per_account[block["iban"]] = (currency, entries, booked + total)
            details = ("<NtryDtls><Btch><MsgId>%s</MsgId><PmtInfId>%s</PmtInfId><NbOfTxs>%d</NbOfTxs></Btch>%s"
                       "</NtryDtls>" % (escape(block["msgId"]), escape(block["pmtInfId"]), len(block["transactions"]),
                                        "".join(transaction_details(block, tx)
                                                for tx in block["transactions"])))
            notices.setdefault(block["iban"], []).append(
                entry(reference, total, currency, block["date"], version, details, "Collective order"))
            manifest.append((name, reference, block["iban"], -total,
                             [tx["endToEndId"] for tx in block["transactions"]]))
        write(outdir, name, statement_file(version, per_account, "BS%02d" % version))
        write(outdir, notified, notification_file(version, notices, "BN%02d" % version))
    return manifest


def write(outdir, name, content):
    with open(os.path.join(outdir, name), "w", encoding="utf-8") as out:
        out.write(content)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    blocks = read_blocks(sys.argv[1])
    for name, reference, iban, amount, ids in book(blocks, sys.argv[2]):
        print("\t".join((name, reference, iban, money(amount), ",".join(ids))))


if __name__ == "__main__":
    main()
