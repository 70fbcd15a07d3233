#!/usr/bin/env python3
"""Makes resources/SEPACountriesISO.json: the ISO 3166 codes of the countries and territories of the SEPA
scheme, sorted, as one JSON array. The foreign postal bank form tells the user that a payment in euros to
one of them belongs on the SEPA form.

Source (beside the repository, never copied into it):
  - ../shared/data/samples/reference/sepa/sepa_countries_derived.tsv: per IBAN country the flag of the
    EPC's list of SEPA countries (column "sepa_epc409_09_v8_per_daycry", "1" for a member), and the
    territories that use another country's IBANs with the registry's SEPA flag ("Yes").

Rerun: python3 tools/make_sepa_countries.py [--shared PATH-TO-SHARED]
"""
import argparse
import csv
import json
import os
import sys


def sepa_codes(path):
    codes = set()
    with open(path, encoding="utf-8", newline="") as f:
        for row in csv.DictReader(f, delimiter="\t"):
            code = (row.get("iso_code") or "").strip()
            if len(code) != 2 or not code.isalpha() or not code.isupper():
                continue
            if row.get("kind") == "iban_prefix":
                if (row.get("sepa_epc409_09_v8_per_daycry") or "").strip() == "1":
                    codes.add(code)
            elif (row.get("sepa_swift_iban_registry_r100") or "").strip() == "Yes":
                codes.add(code)
    return sorted(codes)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--shared", default=os.path.join(here, "..", "..", "shared"))
    args = parser.parse_args()
    source = os.path.join(args.shared, "data", "samples", "reference", "sepa", "sepa_countries_derived.tsv")
    codes = sepa_codes(source)
    if len(codes) < 30:
        sys.exit(f"only {len(codes)} SEPA countries read from {source}: refused")
    target = os.path.join(here, "..", "resources", "SEPACountriesISO.json")
    with open(target, "w", encoding="utf-8") as f:
        json.dump(codes, f, indent=1)
        f.write("\n")
    print(f"{len(codes)} countries -> {os.path.normpath(target)}")


if __name__ == "__main__":
    main()
