#!/usr/bin/env python3
"""Makes resources/IbanRegistry.json: for every IBAN country its length, BBAN structure, SEPA flag and
example, plus the territories that use another country's IBANs.

Sources (beside the repository, never copied into it):
  - ../shared/data/samples/reference/sepa/swift_iban_registry_release100.txt: the IBAN registry as
    published (Latin-1, tab-separated, one column per country);
  - ../shared/data/samples/reference/sepa/sepa_countries_derived.tsv: the SEPA flag of the territories
    listed in the registry's "includes" cells, with their ISO 3166 codes.

Rerun: python3 tools/make_iban_registry.py [--shared PATH-TO-SHARED]
"""
import argparse
import csv
import json
import os
import re
import sys

SEGMENT = re.compile(r"(\d+)!([nac])")


def read_registry(path):
    with open(path, encoding="latin-1", newline="") as f:
        rows = list(csv.reader(f, delimiter="\t"))
    table = {}
    for row in rows:
        if row and row[0] and row[0] not in table:
            table[row[0]] = [cell.strip() for cell in row[1:]]
    return table


def split_structure(country, structure):
    """"CH2!n5!n12!c" -> "5!n12!c": the check digits are always 2!n and are not repeated."""
    if not structure.startswith(country + "2!n"):
        raise ValueError("%s: unexpected IBAN structure %r" % (country, structure))
    bban = structure[len(country) + 3:]
    if SEGMENT.sub("", bban):
        raise ValueError("%s: unknown segment in %r" % (country, structure))
    return bban


def matches(bban, text):
    pos = 0
    for count, kind in SEGMENT.findall(bban):
        part = text[pos:pos + int(count)]
        pos += int(count)
        if len(part) != int(count):
            return False
        if kind == "n" and not part.isdigit():
            return False
        if kind == "a" and not re.fullmatch(r"[A-Z]+", part):
            return False
        if kind == "c" and not re.fullmatch(r"[A-Za-z0-9]+", part):
            return False
    return pos == len(text)


def mod97(text):
    digits = "".join(str(int(c, 36)) for c in text[4:] + text[:4])
    return int(digits) % 97


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(here)
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--shared", default=os.path.join(os.path.dirname(root), "shared"),
                        help="the shared reference data folder (default: ../shared beside the repository)")
    parser.add_argument("--out", default=os.path.join(root, "resources", "IbanRegistry.json"))
    args = parser.parse_args()
    sepa_dir = os.path.join(args.shared, "data", "samples", "reference", "sepa")
    args.registry = os.path.join(sepa_dir, "swift_iban_registry_release100.txt")
    args.sepa = os.path.join(sepa_dir, "sepa_countries_derived.tsv")

    table = read_registry(args.registry)
    codes = table["IBAN prefix country code (ISO 3166)"]
    countries = {}
    for i, code in enumerate(codes):
        if not re.fullmatch(r"[A-Z]{2}", code):
            continue

        def cell(name):
            return table[name][i]

        structure = cell("IBAN structure")
        length = int(cell("IBAN length"))
        example = cell("IBAN electronic format example").replace(" ", "")
        bban = split_structure(code, structure)
        if sum(int(n) for n, _ in SEGMENT.findall(bban)) + 4 != length:
            raise ValueError("%s: structure %s does not give length %d" % (code, structure, length))
        if len(example) != length or not matches(bban, example[4:]) or mod97(example) != 1:
            raise ValueError("%s: example %s does not fit its own entry" % (code, example))
        countries[code] = {
            "name": cell("Name of country"),
            "length": length,
            "bban": bban,
            "sepa": cell("SEPA country") == "Yes",
            "example": example,
        }

    territories = {}
    with open(args.sepa, encoding="utf-8", newline="") as f:
        for row in csv.DictReader(f, delimiter="\t"):
            if not row["kind"].startswith("territory_of_") or not row["iso_code"]:
                continue
            territories[row["iso_code"]] = {
                "ibanCountry": row["iban_prefix"],
                "sepa": row["sepa_swift_iban_registry_r100"] == "Yes",
            }

    result = {
        "source": "IBAN registry, release 100 (entries updated up to October 2025); territory SEPA flags "
                  "from the registry's \"includes\" cells",
        "countries": countries,
        "territories": territories,
    }
    tmp = args.out + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        json.dump(result, f, ensure_ascii=False, indent=1, sort_keys=True)
        f.write("\n")
    os.replace(tmp, args.out)
    print("wrote %d countries and %d territories into %s" % (len(countries), len(territories), args.out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
