#!/usr/bin/env python3
"""Builds resources/NPA.json, the Swiss and Liechtenstein postal-code directory, from the official
directory of localities (swisstopo "Amtliches Ortschaftenverzeichnis", CSV, semicolon-separated).

Usage: tools/make_npa.py <AMTOVZ_CSV_LV95.csv> [<output.json>]

The output maps each country ("CH", "LI") to an object from four-digit postal code to the list of its
town names. A postal code's towns are ordered by their additional digit (the main locality of a code
comes first), then by name, each name once: the first town of a code is the one a look-up without a
proposal answers. Liechtenstein rows are those without a canton abbreviation (municipality numbers
7001 to 7011).
"""

import csv
import json
import sys

REQUIRED = ("Ortschaftsname", "PLZ4", "Zusatzziffer", "Kantonskürzel", "BFS-Nr")


def country_of(row):
    canton = row["Kantonskürzel"].strip()
    if canton:
        return "CH"
    number = int(row["BFS-Nr"])
    if 7001 <= number <= 7099:
        return "LI"
    raise ValueError("row without canton outside Liechtenstein: %r" % (row,))


def build(rows):
    ranks = {"CH": {}, "LI": {}}  # country -> postal code -> town -> lowest additional digit
    for row in rows:
        code = row["PLZ4"].strip()
        town = " ".join(row["Ortschaftsname"].split())
        if len(code) != 4 or not code.isdigit() or not town:
            raise ValueError("unexpected row: %r" % (row,))
        extra = int(row["Zusatzziffer"])
        towns = ranks[country_of(row)].setdefault(code, {})
        towns[town] = min(extra, towns.get(town, extra))
    directory = {}
    for country, codes in ranks.items():
        directory[country] = {
            code: sorted(towns, key=lambda town: (towns[town], town))
            for code, towns in sorted(codes.items())
        }
    return directory


def main(argv):
    if len(argv) not in (2, 3):
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], encoding="utf-8-sig", newline="") as source:
        reader = csv.DictReader(source, delimiter=";")
        missing = [name for name in REQUIRED if name not in (reader.fieldnames or [])]
        if missing:
            sys.stderr.write("missing columns: %s\n" % ", ".join(missing))
            return 1
        directory = build(reader)
    text = json.dumps(directory, ensure_ascii=False, separators=(",", ":"), sort_keys=True) + "\n"
    if len(argv) == 3:
        with open(argv[2], "w", encoding="utf-8", newline="\n") as out:
            out.write(text)
    else:
        sys.stdout.write(text)
    counts = ", ".join("%s %d codes" % (c, len(directory[c])) for c in sorted(directory))
    sys.stderr.write("postal-code directory: %s\n" % counts)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
