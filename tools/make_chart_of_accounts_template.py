#!/usr/bin/env python3
"""Turns the Swiss SME chart of accounts table (tools/data/swiss_sme_chart_of_accounts.tsv: number, then the
names in de, fr, it, en, tab-separated) into the application's template resource
resources/accounting/MacCompta_USAM.plist: a dictionary from language code to {"numberForName": name -> number}.

Refuses a table whose numbers are not all digits or not unique, or where a name occurs twice in a language
(the template maps names to numbers, so a repeated name would hide an account)."""
import argparse
import pathlib
import plistlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
LANGUAGES = ("de", "fr", "it", "en")


def read_table(path):
    rows = []
    for line_number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if not line.strip() or line.startswith("#"):
            continue
        fields = line.split("\t")
        if len(fields) != 1 + len(LANGUAGES):
            sys.exit(f"{path}:{line_number}: {len(fields)} fields, expected {1 + len(LANGUAGES)}")
        rows.append((line_number, fields))
    return rows


def build(rows, path):
    numbers = set()
    template = {language: {"numberForName": {}} for language in LANGUAGES}
    for line_number, (number, *names) in rows:
        if not number.isascii() or not number.isdigit():
            sys.exit(f"{path}:{line_number}: the number {number!r} is not all digits")
        if number in numbers:
            sys.exit(f"{path}:{line_number}: the number {number} occurs twice")
        numbers.add(number)
        for language, name in zip(LANGUAGES, names):
            table = template[language]["numberForName"]
            if not name.strip():
                sys.exit(f"{path}:{line_number}: no {language} name")
            if name in table:
                sys.exit(f"{path}:{line_number}: the {language} name {name!r} occurs twice")
            table[name] = number
    return template


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--table", default=ROOT / "tools/data/swiss_sme_chart_of_accounts.tsv", type=pathlib.Path)
    parser.add_argument("--out", default=ROOT / "resources/accounting/MacCompta_USAM.plist", type=pathlib.Path)
    args = parser.parse_args()
    template = build(read_table(args.table), args.table)
    args.out.parent.mkdir(parents=True, exist_ok=True)
    with open(args.out, "wb") as out:
        plistlib.dump(template, out, fmt=plistlib.FMT_XML, sort_keys=True)
    print(f"{args.out}: {len(template['de']['numberForName'])} accounts in {len(LANGUAGES)} languages")


if __name__ == "__main__":
    main()
