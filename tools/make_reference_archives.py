#!/usr/bin/env python3
"""Writes the reference keyed archives of tests/data/archives/ with Python's own plistlib, an implementation
of the binary property-list form that shares no code with ours. Each archive is built object by object in
the platform's keyed-archive layout ("$archiver", "$version", "$top", "$objects" with "$null" first, "$class"
references to {"$classname", "$classes"}), so the tests check our reader against an independent writer.

Usage: tools/make_reference_archives.py [output folder]   (default: tests/data/archives)
"""
import os
import plistlib
import sys
from datetime import datetime, timezone

REFERENCE_DATE = datetime(2001, 1, 1, tzinfo=timezone.utc)


class Archive:
    def __init__(self):
        self.objects = ["$null"]
        self.classes = {}

    def add(self, value):
        self.objects.append(value)
        return plistlib.UID(len(self.objects) - 1)

    def reserve(self):
        return self.add(None)

    def set(self, uid, value):
        self.objects[uid.data] = value

    def cls(self, name, chain=None):
        if name not in self.classes:
            self.classes[name] = self.add({"$classname": name, "$classes": chain or [name, "NSObject"]})
        return self.classes[name]

    def obj(self, name, chain=None, **keys):
        return self.add(dict({"$class": self.cls(name, chain)}, **keys))

    def string(self, text):
        return self.add(text)

    def mutable_string(self, text):
        return self.obj("NSMutableString", ["NSMutableString", "NSString", "NSObject"], **{"NS.string": text})

    def date(self, moment):
        return self.obj("NSDate", **{"NS.time": (moment - REFERENCE_DATE).total_seconds()})

    def decimal(self, text):
        """NSDecimalNumber from a decimal text: mantissa (16 bytes, little-endian words) and exponent."""
        negative = text.startswith("-")
        digits = text.lstrip("-")
        exponent = 0
        if "." in digits:
            whole, fraction = digits.split(".")
            digits, exponent = whole + fraction, -len(fraction)
        mantissa = int(digits)
        while mantissa and mantissa % 10 == 0:
            mantissa //= 10
            exponent += 1
        length = 0
        for i in range(8):
            if (mantissa >> (16 * i)) & 0xFFFF:
                length = i + 1
        return self.obj("NSDecimalNumber", ["NSDecimalNumber", "NSNumber", "NSValue", "NSObject"], **{
            "NS.exponent": exponent if mantissa else 0,
            "NS.length": length,
            "NS.negative": negative and mantissa != 0,
            "NS.compact": True,
            "NS.mantissa.bo": 1,
            "NS.mantissa": mantissa.to_bytes(16, "little"),
        })

    def array(self, items, mutable=False):
        name = "NSMutableArray" if mutable else "NSArray"
        chain = ["NSMutableArray", "NSArray", "NSObject"] if mutable else None
        return self.obj(name, chain, **{"NS.objects": list(items)})

    def set_of(self, items, mutable=False):
        name = "NSMutableSet" if mutable else "NSSet"
        chain = ["NSMutableSet", "NSSet", "NSObject"] if mutable else None
        return self.obj(name, chain, **{"NS.objects": list(items)})

    def dictionary(self, pairs, mutable=False):
        name = "NSMutableDictionary" if mutable else "NSDictionary"
        chain = ["NSMutableDictionary", "NSDictionary", "NSObject"] if mutable else None
        return self.obj(name, chain, **{"NS.keys": [k for k, _ in pairs], "NS.objects": [v for _, v in pairs]})

    def null(self):
        return self.obj("NSNull")

    def write(self, path, root):
        plist = {"$version": 100000, "$archiver": "NSKeyedArchiver", "$top": {"root": root}, "$objects": self.objects}
        with open(path, "wb") as f:
            plistlib.dump(plist, f, fmt=plistlib.FMT_BINARY, sort_keys=False)


def graph(out):
    """Stored objects sharing references, a cycle (parent <-> child), Foundation values in their fields,
    and an object of a class the reader tolerates without knowing it."""
    a = Archive()
    parent = a.reserve()
    child = a.reserve()
    null = a.null()
    tags = a.set_of([a.string("rent"), a.string("home")], mutable=True)
    by_number = a.dictionary([(a.add(1), a.string("one")), (a.add(2.5), a.string("two and a half")),
                              (null, a.string("none"))], mutable=True)
    legacy = a.obj("ZVNLegacyThing", **{"NSTitle": a.string("Old menu title"), "NSTag": 7, "NSMenu": parent})
    a.set(parent, {
        "$class": a.cls("TestNode"),
        "name": a.string("Parent"),
        "children": a.array([child], mutable=True),
        "amount": a.decimal("1234.50"),
        "date": a.date(datetime(2024, 3, 7, 9, 5, 3, tzinfo=timezone.utc)),
        "tags": tags,
        "byNumber": by_number,
        "note": a.mutable_string("mutable note"),
        "count": 42,
        "flag": True,
        "legacy": legacy,
    })
    a.set(child, {
        "$class": a.cls("TestNode"),
        "name": a.string("Child – ü"),
        "parent": parent,
        "amount": a.decimal("-0.05"),
        "tags": tags,
        "count": -3,
    })
    root = a.array([parent, child, parent], mutable=True)
    a.write(os.path.join(out, "graph.archive"), root)


def foundation(out):
    """Every Foundation value alone, under text keys of one immutable dictionary."""
    a = Archive()
    pairs = [
        ("text", a.string("Zürich")),
        ("mutableText", a.mutable_string("editable")),
        ("integer", a.add(-123456789012)),
        ("real", a.add(0.1)),
        ("yes", a.add(True)),
        ("date", a.date(datetime(1999, 12, 31, 23, 59, 59, tzinfo=timezone.utc))),
        ("data", a.add(b"\x00\x01\xfe\xff")),
        ("mutableData", a.obj("NSMutableData", ["NSMutableData", "NSData", "NSObject"], **{"NS.data": b"abc"})),
        ("null", a.null()),
        ("decimalCents", a.decimal("123.45")),
        ("decimalZero", a.decimal("0")),
        ("decimalBig", a.decimal("12345678901234567890123456789012345678")),
        ("array", a.array([a.string("x"), a.add(1)])),
        ("set", a.set_of([a.add(3), a.add(4)])),
    ]
    root = a.dictionary([(a.string(k), v) for k, v in pairs])
    a.write(os.path.join(out, "foundation.archive"), root)


def errors_log(out):
    """An error log whose root is a bare mutable dictionary of groups (null key: the new entries)."""
    a = Archive()
    entry = a.dictionary([
        (a.string("date"), a.date(datetime(2024, 3, 7, 12, 0, 0, tzinfo=timezone.utc))),
        (a.string("version"), a.string("zolvan 6.9")),
        (a.string("description"), a.string("Disk full")),
        (a.string("context"), a.string("-[ZVNDocument save]")),
    ], mutable=True)
    root = a.dictionary([(a.null(), a.array([entry], mutable=True))], mutable=True)
    a.write(os.path.join(out, "errors-bare-dictionary.archive"), root)


def payment(a, kind, **fields):
    """A payment record of a kind: texts as strings, whole numbers in place, amounts as decimals, dates as
    NSDate; the class chain as the earlier editions wrote it."""
    chain = [kind, "Payment", "Entry", "NSObject"]
    keys = {}
    for key, value in fields.items():
        if isinstance(value, bool) or isinstance(value, int):
            keys[key] = value
        elif isinstance(value, datetime):
            keys[key] = a.date(value)
        elif key == "amount":
            keys[key] = a.decimal(value)
        elif value is None:
            keys[key] = a.null()
        else:
            keys[key] = a.string(value)
    return a.obj(kind, chain, **keys)


def binder(out, version):
    """A binder's data root as the edition of each layout version wrote it. All versions hold the same
    payments (one of them shared with nothing, one a template's twin), beneficiaries stored under a wrong key
    or without a name, two groups sharing a template, one own account, the stores of later subsystems
    (recurring orders, bank logins, bills index) and a log. Version by version:
    0: no "zvnDataVersion", no preferences, groups per beneficiary as lists with one value that is neither
       list nor set, a payments list holding NSNull and a stray text;
    1: as 0 with version 1;
    2: the own accounts only in "allIndexedMyAccounts" (the list empty), version 2;
    3: the own-accounts menu as menu items without titles, an earlier edition's e-documents store;
    4: the present layout: sets per beneficiary, preferences, users, menu titles."""
    a = Archive()
    root = a.reserve()
    when = datetime(2024, 3, 7, 9, 30, 0, tzinfo=timezone.utc)
    account = a.obj("MyAccount", None, **{
        "myAccountName": a.string("Main"), "myClearing": a.string("762"), "myIBAN": a.string("CH9300762011623852957"),
        "myAccount": a.string("CH93 0076 2011 6238 5295 7"), "myCurrency": a.string("CHF"),
        "connectionInterfaceIdentifier": 1, "wantsDownload": True, "isInactive": False})
    current = payment(a, "PaymentVP", serial=1001, beneficiary="Rent", benName="Immo AG", amount="1250.00",
                      currency="CHF", myAccountName="Main", orderNumber=0, status=0, date=when,
                      benAccount="CH9300762011623852957")
    done = payment(a, "PaymentBP", serial=1002, beneficiary="Gas", benName="Gaswerk", amount="84.35",
                   currency="CHF", myAccountName="Main", myIBAN="CH9300762011623852957", orderNumber=7,
                   orderDate=when, status=4, msgId="MSG-1", pmtInfId="PMT-1", endToEndId="E2E-1",
                   date=datetime(2023, 11, 20, 12, 0, 0, tzinfo=timezone.utc), isAccExported=0)
    no_order = payment(a, "PaymentVP", serial=1003, beneficiary="Shop", amount="10.05", currency="EUR")
    rent = payment(a, "PaymentVP", serial=2001, beneficiary="Rent", benName="Immo AG",
                   benAccount="CH9300762011623852957", orderNumber=3, orderDate=when)
    gas = payment(a, "PaymentBP", serial=2002, beneficiary="Gas", benName="Gaswerk", benAccount="80-2-2")
    nameless = payment(a, "PaymentVP", serial=2003, benName="Nobody")
    home = a.obj("BenGroup", None, beneficiaries=a.dictionary([(a.string("Gas"), gas), (a.string("Rent"), rent)],
                                                                 mutable=True), groupName=a.string("Home"))
    utilities = a.obj("BenGroup", None, beneficiaries=a.dictionary([(a.string("Gas"), gas)], mutable=True),
                      groupName=a.string("Utilities"))
    if version <= 3:
        by_beneficiary = [(a.string("Rent"), a.array([home], mutable=True)),
                          (a.string("Gas"), a.array([home, utilities], mutable=True)),
                          (a.string("Odd"), a.string("neither list nor set"))]
    else:
        by_beneficiary = [(a.string("Rent"), a.set_of([home], mutable=True)),
                          (a.string("Gas"), a.set_of([home, utilities], mutable=True))]
    groups = a.dictionary([
        (a.string("byBenGroup"), a.dictionary([(a.string("Home"), home), (a.string("Utilities"), utilities)],
                                              mutable=True)),
        (a.string("byBeneficiary"), a.dictionary(by_beneficiary, mutable=True))])
    payments = [current, done, no_order]
    if version <= 1:
        payments = [current, a.null(), done, a.string("junk"), no_order]
    recurring = a.obj("ZVNRecurrenceManager", None, recurringPayments=a.dictionary([
        (a.string("Rent"), a.dictionary([(a.string("type"), a.add(4)), (a.string("trigger"), a.add(5)),
                                         (a.string("date"), a.date(when)), (a.string("beneficiary"), a.string("Rent"))],
                                        mutable=True))], mutable=True))
    logins = a.obj("ZVNBankLogins", None, logins=a.dictionary([
        (a.string("UBS"), a.dictionary([(a.string("CH9300762011623852957"),
                                         a.dictionary([(a.add(1), a.string("user-1"))], mutable=True))],
                                       mutable=True))]))
    bills = a.obj("ZVNPdfOcrManager", None, indexedPDFs=a.dictionary([
        (a.string("withPDF"), a.dictionary([(a.string("1002"), a.string("gas.pdf")),
                                            (a.string("gas.pdf"), a.string("1002"))], mutable=True)),
        (a.string("withoutPDF"), a.set_of([a.string("1001")], mutable=True))], mutable=True), version=1)
    keys = {
        "log": a.mutable_string("2024-03-07 UBS connected\n"),
        "users": a.dictionary([], mutable=True),
        "allPayments": a.array(payments),
        "allBeneficiaries": a.dictionary([(a.string("Rent"), rent), (a.string("WrongKey"), gas),
                                          (a.string("Nameless"), nameless)]),
        "allMyAccounts": a.array([] if version == 2 else [account]),
        "allIndexedMyAccounts": a.dictionary([(a.string("myAccountName"),
                                               a.dictionary([(a.string("Main"), account)], mutable=True))]),
        "allBenGroups": groups,
        "recurrenceManager": recurring,
        "bankLogins": logins,
        "pdfOcrManager": bills,
    }
    if version >= 1:
        keys["zvnDataVersion"] = version
    if version == 3:
        menu = a.obj("NSMenu", None, NSTitle=a.string("Accounts"))
        keys["allMyAccountsMenuItems"] = a.array([
            a.obj("NSMenuItem", None, NSTitle=a.string("Main"), NSMenu=menu, NSKeyEquiv=a.string("")),
            a.obj("NSMenuItem", None, NSTitle=a.string(""), NSIsSeparator=True, NSMenu=menu)], mutable=True)
        document = a.obj("ZVNEDocument", None, bank=a.string("UBS"), title=a.string("Statement"),
                         file=a.string("statement.pdf"), type=3, seen=True, payments=a.array([done]))
        keys["eDocumentsManager"] = a.obj("ZVNEDocumentsManager", None, version=a.add(1),
                                          eDocuments=a.set_of([document], mutable=True))
    if version >= 4:
        keys["users"] = a.dictionary([
            (a.string("users"), a.array([a.dictionary([(a.string("name"), a.string("boss"))])])),
            (a.string("admin"), a.string("boss")), (a.string("currentUser"), a.string("boss"))], mutable=True)
        keys["allMyAccountsMenuItemsTitles"] = a.array([a.string("Main"), a.string("-")])
        keys["docPrefs"] = a.obj("ZVNDocPrefs", None, **{
            "zkbInfos": a.set_of([a.string("token")], mutable=True), "pfFileAdviceB": True, "pfExpressMode": 2,
            "wantsAccessKey": True, "accountingApp": a.string("Ledger"),
            "ezagOrderNumbers": a.dictionary([(a.string("20240307"), a.add(12))], mutable=True),
            "lastDebitedMyAccount": a.string("Main"), "tagForWantedPrintOption": 3,
            "currentYear": a.string("2023"), "markedDisplayModeInPreferences": 2,
            "typeInEDocuments": 5})
    a.set(root, dict({"$class": a.cls("ZVNData")}, **keys))
    a.write(os.path.join(out, "binder-v%d.archive" % version), root)


def dragged_payments(out):
    """A dragged-payments file as the payment list writes it when payments are dragged out: a keyed archive
    whose root is a mutable array of payments. One exported orange-slip payment (order, status, identifiers,
    debit account) and one current red-slip payment in euros, sharing one date object."""
    a = Archive()
    when = datetime(2024, 6, 28, 10, 15, 0, tzinfo=timezone.utc)
    exported = payment(a, "PaymentBP", serial=3001, beneficiary="Gas", benName="Gaswerk Bern", amount="84.35",
                       currency="CHF", benAccount="01-162-8", benReference="210000000003139471430009017",
                       myAccountName="Main", myIBAN="CH9300762011623852957", orderNumber=12, orderDate=when,
                       status=4, msgId="MSG-12", endToEndId="E2E-3001", date=when, memo="June")
    current = payment(a, "PaymentVP", serial=3002, beneficiary="Rent", benName="Immo AG", amount="1250.00",
                      currency="EUR", benAccount="CH9300762011623852957", orderNumber=0, date=when,
                      memo="Rent July")
    root = a.array([exported, current], mutable=True)
    a.write(os.path.join(out, "dragged-payments.ZVDrag"), root)


def edition4_package(out):
    """An edition-4 database package as that edition left it: "Zolvan4_DB.ZVdb" with a version-0 binder whose
    extension is written in lower case ("Home.zvda"), a version-3 binder ("Firm.ZVda", holding an earlier
    edition's e-documents store), the package info file "Zolvan4_DB_Info.plist" naming the current binder,
    the shared own-accounts file of that edition and an e-document."""
    package = os.path.join(out, "edition4", "Zolvan4_DB.ZVdb")
    os.makedirs(os.path.join(package, "EDocuments", "ZKB"), exist_ok=True)
    with open(os.path.join(out, "binder-v0.archive"), "rb") as f:
        version0 = f.read()
    with open(os.path.join(out, "binder-v3.archive"), "rb") as f:
        version3 = f.read()
    with open(os.path.join(package, "Home.zvda"), "wb") as f:
        f.write(version0)
    with open(os.path.join(package, "Firm.ZVda"), "wb") as f:
        f.write(version3)
    with open(os.path.join(package, "Zolvan4_DB_Info.plist"), "wb") as f:
        plistlib.dump({"currentDocumentName": "Home.ZVda"}, f, fmt=plistlib.FMT_XML)
    with open(os.path.join(package, "sharedMyAccounts.zvmy"), "wb") as f:
        plistlib.dump([], f, fmt=plistlib.FMT_BINARY)
    with open(os.path.join(package, "EDocuments", "ZKB", "statement-2019-12.pdf"), "wb") as f:
        f.write(b"%PDF-1.4\n%%EOF\n")


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "tests", "data", "archives")
    os.makedirs(out, exist_ok=True)
    graph(out)
    foundation(out)
    errors_log(out)
    for version in range(5):
        binder(out, version)
    dragged_payments(out)
    edition4_package(out)


if __name__ == "__main__":
    main()
