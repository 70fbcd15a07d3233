#!/usr/bin/env python3
"""Writes resources/BanksExceptionsDates.json: the days on which the Swiss interbank clearing does not
settle, as "yyMMdd" texts in ascending order, for a span of years.

The calendar follows a fixed rule, so the list is computed, never typed:
  - fixed days: 1 January (New Year), 2 January (Berchtold's day), 1 August (National Day),
    25 December (Christmas) and 26 December (St Stephen's day);
  - days that move with Easter (Gregorian computus, anonymous algorithm of Meeus/Jones/Butcher):
    Good Friday (Easter - 2), Easter Monday (Easter + 1), Ascension (Easter + 39) and
    Whit Monday (Easter + 50).
Holidays that fall on a weekend are listed too: the look-ups skip weekends anyway.

Usage: tools/make_bank_holidays.py [--first 2000] [--last 2060] [--output resources/BanksExceptionsDates.json]
"""
import argparse
import datetime
import json
import os

from computus import easter_sunday

FIXED_DAYS = [(1, 1), (1, 2), (8, 1), (12, 25), (12, 26)]
EASTER_OFFSETS = [-2, 1, 39, 50]

def holidays(year):
    days = {datetime.date(year, month, day) for month, day in FIXED_DAYS}
    easter = easter_sunday(year)
    days.update(easter + datetime.timedelta(days=offset) for offset in EASTER_OFFSETS)
    return sorted(days)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--first", type=int, default=2000)
    parser.add_argument("--last", type=int, default=2060)
    parser.add_argument("--output", default=os.path.join(root, "resources", "BanksExceptionsDates.json"))
    args = parser.parse_args()
    # Two-digit years must stay unambiguous within the list.
    if not (2000 <= args.first <= args.last <= 2099):
        parser.error("years must lie within 2000-2099")
    dates = [day.strftime("%y%m%d") for year in range(args.first, args.last + 1) for day in holidays(year)]
    temporary = args.output + ".tmp"
    with open(temporary, "w", encoding="utf-8") as out:
        json.dump(dates, out, indent=0)
        out.write("\n")
    os.replace(temporary, args.output)
    print(f"{len(dates)} dates for {args.first}-{args.last} written to {args.output}")


if __name__ == "__main__":
    main()
