#!/usr/bin/env python3
"""Builds resources/NPA.json, the Swiss and Liechtenstein postal-code directory.

Usage: tools/make_npa.py <AMTOVZ_CSV_LV95.csv> [--post <post_codes.csv>] [<output.json>]

Sources:
- the official directory of localities (swisstopo "Amtliches Ortschaftenverzeichnis", CSV,
  semicolon-separated): every code that has addresses (domicile codes) with its localities;
- optionally, Swiss Post's list of postal codes (post.ch, open data; semicolon-separated, with Swiss
  Post's column names POSTLEITZAHL, PLZ_TYP, ORTBEZ27 or ORTBEZ18, KANTON): it adds the codes that the
  directory of localities does not have, the post-office-box, large-customer and firm codes that people
  write on bills ("8000 Zürich", "1211 Genève", "2501 Biel/Bienne"). The repository keeps such a list
  in tools/data/post_codes.csv (see tools/data/README.md for where it comes from).

The output maps each country ("CH", "LI") to an object from four-digit postal code to the list of its
town names; the first town of a code is the one a look-up without a proposal answers.

Rules:
- The directory of localities is the base: a code it has keeps its localities, ordered by their
  additional digit (the main locality of a code comes first), then by name, each name once.
- A code with numbered districts instead of a main locality ("Lausanne 25", "Lausanne 26" under 1000,
  each name ending in its own additional digit) answers the town itself ("Lausanne") first, then the
  districts: one district of a town is never the answer for the whole code.
- A code of Swiss Post's list that the directory of localities lacks is added with the town names Swiss
  Post gives it, by its code type (PLZ_TYP): 10 (domicile and post-office boxes) and 20 (domicile only)
  are added, since the Post list may be newer; 30 (post-office boxes only) and 40 (firm code) are added;
  80 (the Post's internal codes) are left out; an empty type (a list that does not give the types) is
  added like 30. Any other type stops the converter. Of several names, those that are localities of the
  official directory come first, then the others in the order of the list.
- Liechtenstein rows are those without a canton abbreviation (municipality numbers 7001 to 7011) in the
  directory of localities, and those of canton "FL" in Swiss Post's list.
"""

import argparse
import csv
import json
import re
import sys

REQUIRED = ("Ortschaftsname", "PLZ4", "Zusatzziffer", "Kantonskürzel", "BFS-Nr")
POST_REQUIRED = ("POSTLEITZAHL", "PLZ_TYP", "KANTON")
POST_TOWN_COLUMNS = ("ORTBEZ27", "ORTBEZ18")

# Swiss Post's code types: added to the table, or left out (internal codes).
POST_TYPES_ADDED = {"10", "20", "30", "40", ""}
POST_TYPES_LEFT_OUT = {"80"}

NUMBERED_DISTRICT = re.compile(r"^(?P<town>.*\S) (?P<number>[0-9]+)$")


def country_of(row):
    canton = row["Kantonskürzel"].strip()
    if canton:
        return "CH"
    number = int(row["BFS-Nr"])
    if 7001 <= number <= 7099:
        return "LI"
    raise ValueError("row without canton outside Liechtenstein: %r" % (row,))


def collapsed(text):
    return " ".join(text.split())


def checked_code(code, row):
    code = code.strip()
    if len(code) != 4 or not code.isdigit():
        raise ValueError("unexpected postal code in row: %r" % (row,))
    return code


def localities(rows):
    """country -> postal code -> town -> rank (lowest additional digit; a numbered district's town 0)."""
    ranks = {"CH": {}, "LI": {}}
    for row in rows:
        code = checked_code(row["PLZ4"], row)
        town = collapsed(row["Ortschaftsname"])
        if not town:
            raise ValueError("row without a locality name: %r" % (row,))
        extra = int(row["Zusatzziffer"])
        towns = ranks[country_of(row)].setdefault(code, {})
        towns[town] = min(extra, towns.get(town, extra))
        district = NUMBERED_DISTRICT.match(town)
        if extra and district and int(district.group("number")) == extra:
            towns[district.group("town")] = 0
    return ranks


def post_codes(rows, known_towns):
    """country -> postal code -> town names, for the codes of Swiss Post's list the types admit."""
    added = {"CH": {}, "LI": {}}
    for row in rows:
        kind = (row["PLZ_TYP"] or "").strip()
        if kind in POST_TYPES_LEFT_OUT:
            continue
        if kind not in POST_TYPES_ADDED:
            raise ValueError("unknown postal code type %r in row: %r" % (kind, row))
        code = checked_code(row["POSTLEITZAHL"], row)
        town = ""
        for column in POST_TOWN_COLUMNS:
            town = collapsed(row.get(column) or "")
            if town:
                break
        canton = (row["KANTON"] or "").strip().upper()
        if not town or len(canton) != 2:
            raise ValueError("row without a town or canton: %r" % (row,))
        towns = added["LI" if canton == "FL" else "CH"].setdefault(code, [])
        if town not in towns:
            towns.append(town)
    for codes in added.values():
        for code, towns in codes.items():
            towns.sort(key=lambda town: town not in known_towns)  # stable: list order otherwise
    return added


def build(rows, post_rows=None):
    ranks = localities(rows)
    directory = {}
    for country, codes in ranks.items():
        directory[country] = {
            code: sorted(towns, key=lambda town: (towns[town], town)) for code, towns in codes.items()
        }
    if post_rows is not None:
        known_codes = set(ranks["CH"]) | set(ranks["LI"])
        known_towns = {town for codes in ranks.values() for towns in codes.values() for town in towns}
        for country, codes in post_codes(post_rows, known_towns).items():
            for code, towns in codes.items():
                if code not in known_codes:
                    directory[country][code] = towns
    return {country: dict(sorted(codes.items())) for country, codes in directory.items()}


def read_csv(path, required, any_of=()):
    source = open(path, encoding="utf-8-sig", newline="")
    reader = csv.DictReader(source, delimiter=";")
    names = reader.fieldnames or []
    missing = [name for name in required if name not in names]
    if any_of and not any(name in names for name in any_of):
        missing.append(" or ".join(any_of))
    if missing:
        source.close()
        raise ValueError("%s: missing columns: %s" % (path, ", ".join(missing)))
    return source, reader


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("localities", help="swisstopo AMTOVZ_CSV_LV95.csv")
    parser.add_argument("output", nargs="?", help="output JSON file (default: standard output)")
    parser.add_argument("--post", help="Swiss Post's list of postal codes (CSV with code types)")
    arguments = parser.parse_intermixed_args(argv[1:])
    try:
        source, reader = read_csv(arguments.localities, REQUIRED)
        with source:
            rows = list(reader)
        post_rows = None
        if arguments.post:
            source, reader = read_csv(arguments.post, POST_REQUIRED, POST_TOWN_COLUMNS)
            with source:
                post_rows = list(reader)
        directory = build(rows, post_rows)
    except (OSError, ValueError) as error:
        sys.stderr.write("%s\n" % error)
        return 1
    text = json.dumps(directory, ensure_ascii=False, separators=(",", ":"), sort_keys=True) + "\n"
    if arguments.output:
        with open(arguments.output, "w", encoding="utf-8", newline="\n") as out:
            out.write(text)
    else:
        sys.stdout.write(text)
    counts = ", ".join("%s %d codes" % (c, len(directory[c])) for c in sorted(directory))
    sys.stderr.write("postal-code directory: %s\n" % counts)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
