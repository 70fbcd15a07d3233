#!/usr/bin/env python3
"""Reads a binder file with the standard library alone (plistlib), independent of the program's reader:
finds the accounting manager's archive under the data root's "accountingManager" key, walks every object
of it, and checks that each class and its keys are those of the stored bookkeeping. Prints "ok" followed by
the binder names the charts are filed under, sorted, or what is wrong.
Usage: check_accounting_archive.py BINDER [MANAGER_OUT]   (MANAGER_OUT: where to write the manager's bytes)"""
import plistlib
import sys

KEYS = {
    "ZVNAccountingManager": {"allAccountingAccountsByBinders", "chartsOfAccountsByBinders",
                             "allAccountingEntriesByBinders", "allAccountingEntriesIndexedByBinders"},
    "ZVNChartOfAccounts": {"name", "index", "allAccounts"},
    "ZVNAccountingAccount": {"name", "number", "level"},
    "ZVNAccountingEntry": {"serial", "amount", "currency", "creditAccount", "debitAccount", "date", "text", "vat",
                           "textInAbstract", "endToEndId"},
}
FOUNDATION = {"NSString", "NSMutableString", "NSNumber", "NSMutableSet", "NSSet", "NSNull", "NSMutableDictionary",
              "NSDictionary", "NSDecimalNumber", "NSDate"}
INDEX_KEYS = {"numberForName", "nameForNumber", "accountForName", "accountForNumber"}


def fail(message):
    print(message)
    sys.exit(1)


def load(data):
    archive = plistlib.loads(data)
    if archive.get("$archiver") != "NSKeyedArchiver":
        fail("not a keyed archive")
    return archive["$objects"], archive["$top"]["root"]


def class_of(objects, obj):
    if isinstance(obj, dict) and "$class" in obj:
        return objects[obj["$class"].data]["$classname"]
    if isinstance(obj, str):
        return "NSString"
    if isinstance(obj, (int, float, bool)):
        return "NSNumber"
    return type(obj).__name__


def resolve(objects, value):
    return objects[value.data] if isinstance(value, plistlib.UID) else value


def dictionary(objects, obj):
    keys = [resolve(objects, k) for k in obj["NS.keys"]]
    values = [resolve(objects, v) for v in obj["NS.objects"]]
    return dict(zip(keys, values)) if all(isinstance(k, str) for k in keys) else None


binder_objects, root = load(open(sys.argv[1], "rb").read())
data_root = binder_objects[root.data]
if "accountingManager" not in data_root:
    fail("no accountingManager key")
manager_bytes = resolve(binder_objects, data_root["accountingManager"])
if isinstance(manager_bytes, dict):
    manager_bytes = manager_bytes["NS.data"]
if len(sys.argv) > 2:
    open(sys.argv[2], "wb").write(manager_bytes)
objects, top = load(manager_bytes)

seen = set()
stack = [top.data]
while stack:
    uid = stack.pop()
    if uid in seen or uid == 0:
        continue
    seen.add(uid)
    obj = objects[uid]
    name = class_of(objects, obj)
    if name in KEYS:
        keys = set(obj) - {"$class"}
        if not keys <= KEYS[name]:
            fail(f"{name} holds keys {sorted(keys - KEYS[name])}")
        if name == "ZVNAccountingManager" and keys != KEYS[name]:
            fail(f"the manager lacks {sorted(KEYS[name] - keys)}")
    elif name not in FOUNDATION:
        fail(f"class {name} outside the list")
    if isinstance(obj, dict):
        for key, value in obj.items():
            if key == "$class":
                continue
            for item in (value if isinstance(value, list) else [value]):
                if isinstance(item, plistlib.UID):
                    stack.append(item.data)

manager = objects[top.data]
if class_of(objects, manager) != "ZVNAccountingManager":
    fail("the root is no manager")
charts = dictionary(objects, resolve(objects, manager["chartsOfAccountsByBinders"]))
for chart in charts.values():
    index = dictionary(objects, resolve(objects, chart["index"]))
    if set(index) != INDEX_KEYS:
        fail(f"the chart's index holds {sorted(index)}")
    accounts = [resolve(objects, a) for a in resolve(objects, chart["allAccounts"])["NS.objects"]]
    by_number = dictionary(objects, index["nameForNumber"])
    for account in accounts:
        number, name = resolve(objects, account["number"]), resolve(objects, account["name"])
        if by_number.get(number) is None:
            fail(f"account {number} is not in the look-ups")
print("ok " + " ".join(sorted(charts)))
