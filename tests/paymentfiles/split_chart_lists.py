#!/usr/bin/env python3
"""Splits an account list with Python's csv module (tab delimiter, no quoting) and prints the accounts a list
of that kind holds, one "number<TAB>name" a line: the independent reading the import is checked against.
Usage: split_chart_lists.py tab|maccompta FILE"""
import csv
import io
import sys

kind, path = sys.argv[1], sys.argv[2]
count, number_field, name_field = {"tab": (2, 1, 0), "maccompta": (22, 3, 4)}[kind]
text = open(path, "rb").read().decode("utf-8")
# Every CR and LF ends a line, as the import reads them.
lines = text.replace("\r\n", "\n").replace("\r", "\n").split("\n")
seen = set()
for row in csv.reader(io.StringIO("\n".join(lines)), delimiter="\t", quoting=csv.QUOTE_NONE):
    if len(row) != count:
        continue
    number, name = row[number_field], row[name_field]
    if not (number.isascii() and number.isdigit()):
        continue
    if (number, name) in seen:
        continue
    seen.add((number, name))
    print(f"{number}\t{name}")
