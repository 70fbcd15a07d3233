#!/usr/bin/env python3
"""Reads back accounting export files the way other programs read them, independently of the application.

Usage: read_accounting_exports.py MANIFEST
MANIFEST is a JSON list of {"file", "kind", "delimiter", "encoding", "quoted"}: kind "text" is read with the
csv module (the delimiter, the Python codec, quoting on or off), kind "workbook" as SpreadsheetML with
xml.etree, each cell given as "Type:value" or "" for a cell without data. Prints one JSON object: file name to
its rows (or to {"error": text} when the file cannot be read)."""
import csv
import json
import os
import sys
import xml.etree.ElementTree as ET

SS = "{urn:schemas-microsoft-com:office:spreadsheet}"


def text_rows(entry):
    quoting = csv.QUOTE_MINIMAL if entry["quoted"] else csv.QUOTE_NONE
    with open(entry["file"], encoding=entry["encoding"], newline="") as handle:
        return [row for row in csv.reader(handle, delimiter=entry["delimiter"], quoting=quoting)]


def workbook_rows(entry):
    rows = []
    for row in ET.parse(entry["file"]).getroot().iter(SS + "Row"):
        cells = []
        for cell in row.findall(SS + "Cell"):
            data = cell.find(SS + "Data")
            cells.append("" if data is None else "%s:%s" % (data.get(SS + "Type"), data.text or ""))
        rows.append(cells)
    return rows


def main():
    with open(sys.argv[1], encoding="utf-8") as handle:
        manifest = json.load(handle)
    result = {}
    for entry in manifest:
        name = os.path.basename(entry["file"])
        try:
            result[name] = workbook_rows(entry) if entry["kind"] == "workbook" else text_rows(entry)
        except Exception as error:  # reported per file, so that one bad file names itself
            result[name] = {"error": "%s: %s" % (type(error).__name__, error)}
    json.dump(result, sys.stdout)
    return 0


if __name__ == "__main__":
    sys.exit(main())
