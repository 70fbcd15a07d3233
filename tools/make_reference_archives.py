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


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "tests", "data", "archives")
    os.makedirs(out, exist_ok=True)
    graph(out)
    foundation(out)
    errors_log(out)


if __name__ == "__main__":
    main()
