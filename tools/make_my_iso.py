#!/usr/bin/env python3
"""Makes resources/MyISO.json, the currencies an own account may be kept in (the currency pop-up of the
own-accounts sheet): every current tender currency of resources/ISO.json (itself made by
make_country_tables.py from CLDR), Swiss francs and euros first, then the others by code.

Rerun: python3 tools/make_my_iso.py   (reads and writes beside this script's folder)
"""
import json
import os
import re

FIRST = ["CHF", "EUR"]


def main():
    resources = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")
    with open(os.path.join(resources, "ISO.json"), encoding="utf-8") as f:
        records = json.load(f)
    codes = {r.get("currencyISO", "") for r in records}
    codes = sorted(c for c in codes if re.fullmatch(r"[A-Z]{3}", c or "") and c not in FIRST)
    with open(os.path.join(resources, "MyISO.json"), "w", encoding="utf-8") as f:
        json.dump(FIRST + codes, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
