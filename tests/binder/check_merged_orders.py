#!/usr/bin/env python3
"""Checks a merged binder file with Python's own plistlib, sharing no code with the program's reader.

Usage: check_merged_orders.py <merged binder> <input binder>...
Prints "ok" when: every payment of the inputs (by serial) is in the merged binder; no order is there twice
(same debit account, order date and set of serials); no payment is there twice (one serial); the order numbers are 1..n without gaps; and a higher
number never has an earlier order date. Otherwise prints what is wrong.
"""
import plistlib
import sys


def load(path):
    with open(path, "rb") as f:
        archive = plistlib.load(f)
    objects = archive["$objects"]

    def deref(value):
        return objects[value.data] if isinstance(value, plistlib.UID) else value

    root = deref(archive["$top"]["root"])
    payments = []
    for uid in deref(root["allPayments"]).get("NS.objects", []):
        record = deref(uid)
        if not isinstance(record, dict) or "serial" not in record:
            continue
        date = deref(record.get("orderDate")) if "orderDate" in record else None
        account = deref(record.get("myAccountName")) if "myAccountName" in record else ""
        if isinstance(account, dict):
            account = account.get("NS.string", "")
        payments.append({
            "serial": deref(record["serial"]),
            "number": deref(record.get("orderNumber", 0)) or 0,
            "date": date.get("NS.time") if isinstance(date, dict) else None,
            "account": account if isinstance(account, str) else "",
        })
    return payments


def main():
    merged = load(sys.argv[1])
    problems = []
    expected = set()
    for path in sys.argv[2:]:
        expected |= {p["serial"] for p in load(path)}
    serials = [p["serial"] for p in merged]
    found = set(serials)
    if len(found) != len(serials):
        problems.append("payments twice: %s" % sorted({s for s in serials if serials.count(s) > 1}))
    if expected - found:
        problems.append("payments lost: %s" % sorted(expected - found))
    orders = {}
    for p in merged:
        if p["number"]:
            orders.setdefault(p["number"], []).append(p)
    hashes = set()
    for number, members in orders.items():
        key = (members[0]["account"], members[0]["date"], tuple(sorted(m["serial"] for m in members)))
        if key in hashes:
            problems.append("order %d is there twice" % number)
        hashes.add(key)
    numbers = sorted(orders)
    if numbers != list(range(1, len(numbers) + 1)):
        problems.append("numbers not dense: %s" % numbers)
    dates = [orders[n][0]["date"] or 0 for n in numbers]
    if dates != sorted(dates):
        problems.append("numbers not in date order: %s" % list(zip(numbers, dates)))
    print("ok" if not problems else "; ".join(problems))


main()
