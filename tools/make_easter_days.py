#!/usr/bin/env python3
"""Writes resources/EasternDays.json: year -> Easter Sunday of that year ("yyyy-MM-dd").

The exchange rates use it to know the Easter days on which the euro reference rates are not published
(Good Friday, two days before the date given, and Easter Monday, the day after). The dates come from the
Gregorian computus (the anonymous algorithm of Meeus, Jones and Butcher), never typed by hand.

Usage: python3 tools/make_easter_days.py [--first 1990] [--last 2100] [--output resources/EasternDays.json]
"""

import argparse
import datetime
import json
import os


def easter_sunday(year):
    a = year % 19
    b, c = divmod(year, 100)
    d, e = divmod(b, 4)
    f = (b + 8) // 25
    g = (b - f + 1) // 3
    h = (19 * a + b - d - g + 15) % 30
    i, k = divmod(c, 4)
    l = (32 + 2 * e + 2 * i - h - k) % 7
    m = (a + 11 * h + 22 * l) // 451
    month, day = divmod(h + l - 7 * m + 114, 31)
    return datetime.date(year, month, day + 1)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--first", type=int, default=1990)
    parser.add_argument("--last", type=int, default=2100)
    parser.add_argument("--output", default=os.path.join(root, "resources", "EasternDays.json"))
    args = parser.parse_args()
    if not 1583 <= args.first <= args.last <= 9999:
        parser.error("years must be Gregorian (1583 to 9999) and in order")

    table = {}
    for year in range(args.first, args.last + 1):
        sunday = easter_sunday(year)
        # Every result is a Sunday between 22 March and 25 April; anything else is a fault of the formula.
        if sunday.weekday() != 6 or not datetime.date(year, 3, 22) <= sunday <= datetime.date(year, 4, 25):
            raise SystemExit(f"computus gave an impossible date for {year}: {sunday}")
        table[str(year)] = sunday.isoformat()

    with open(args.output + ".tmp", "w", encoding="utf-8") as out:
        json.dump(table, out, indent=1, sort_keys=True)
        out.write("\n")
    os.replace(args.output + ".tmp", args.output)


if __name__ == "__main__":
    main()
