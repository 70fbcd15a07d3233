#!/usr/bin/env python3
"""Independent sums for the archive graphs, with Python's decimal module only.

    graph_totals.py TABLE QUERIES ECB_FEED

TABLE: one payment per line, tab-separated: date (yyyy-mm-dd), currency, amount, status, order number,
beneficiary, group, own account. QUERIES: type (All, Beneficiaries, Groups, MyAccounts), element, year
("all" for any), currency ("all": every payment in francs at the feed's rates), previous year (" " for none).
For each query one line: the twelve month totals in cents, the largest of them and of the previous year's,
and the currencies left out for want of a rate (comma-separated), tab-separated.

Archived payments only (order number above 0); status 14 and 15 (refused) are left out. A conversion is
amount x rate(CHF) / rate(currency), rounded to cents half to even, the euro's rate being 1.
"""
import sys
import xml.etree.ElementTree as ET
from decimal import Decimal, ROUND_HALF_EVEN, getcontext

getcontext().prec = 60
CENT = Decimal("0.01")


def read_rates(path):
    rates = {"EUR": Decimal(1)}
    for cube in ET.parse(path).getroot().iter():
        if cube.tag.endswith("Cube") and "currency" in cube.attrib:
            rates.setdefault(cube.attrib["currency"], Decimal(cube.attrib["rate"]))
    return rates


def main():
    table, queries, feed = sys.argv[1:4]
    rates = read_rates(feed)
    payments = []
    with open(table, encoding="utf-8") as handle:
        for line in handle:
            date, currency, amount, status, order, beneficiary, group, account = line.rstrip("\n").split("\t")
            if int(order) <= 0 or int(status or 0) in (14, 15):
                continue
            payments.append({"year": date[:4], "month": int(date[5:7]), "currency": currency,
                             "amount": Decimal(amount), "Beneficiaries": beneficiary, "Groups": group,
                             "MyAccounts": account})

    def months(kind, element, year, currency, left_out):
        totals = [Decimal(0)] * 12
        if year == " ":
            return totals
        for p in payments:
            if kind != "All" and p[kind] != element:
                continue
            if year != "all" and p["year"] != year:
                continue
            if currency != "all" and p["currency"] != currency:
                continue
            amount = p["amount"]
            if currency == "all" and p["currency"] != "CHF":
                if p["currency"] not in rates:
                    left_out.add(p["currency"])
                    continue
                amount = (amount * rates["CHF"] / rates[p["currency"]]).quantize(CENT, rounding=ROUND_HALF_EVEN)
            totals[p["month"] - 1] += amount * 100
        return totals

    out = []
    with open(queries, encoding="utf-8") as handle:
        for line in handle:
            kind, element, year, currency, previous = line.rstrip("\n").split("\t")
            left_out = set()
            current = months(kind, element, year, currency, left_out)
            before = months(kind, element, previous, currency, left_out)
            maximum = max(current + before + [Decimal(0)])
            cells = [str(int(t)) for t in current] + [str(int(maximum)), ",".join(sorted(left_out))]
            out.append("\t".join(cells))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
