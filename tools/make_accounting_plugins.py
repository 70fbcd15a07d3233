#!/usr/bin/env python3
"""Writes resources/accounting/AccountingPlugins.plist, the accounting plug-in descriptions the application
ships. The layouts are our own: a tab-separated standard layout, a layout with counterpart entries for
double-entry programs, and a few common delimited layouts (semicolon CSV with a header, comma CSV with split
account columns, a fixed order for spreadsheet import). Raise VERSION whenever a shipped description
changes, so that the users' copies take the new descriptions and keep their own plug-ins."""
import os
import plistlib
import sys

VERSION = 2

PLUGINS = {
    "Standard": {
        "name": "Standard",
        "fields": ["accDate", "accAccountNumber", "accMyAccountNumber", "accText", "amount", "currency",
                   "-zolVanReferenceForPayment:"],
        "fieldSeparator": "\t",
        "lineFeed": "rn",
        "hasEndingCR": True,
        "encoding": 4,
        "pathExtension": "txt",
    },
    "MacCompta Pro": {
        "name": "MacCompta Pro",
        "fields": ["accDate", "accAccountNumber", "accMyAccountNumber", "accText", "amount"],
        "fieldSeparator": "\t",
        "fieldSplitter": "~",
        "lineFeed": "r",
        "hasEndingCR": True,
        "shouldCreateCounterpartEntry": True,
        "prependToAccText": "",
        "accDateGap": 0,
        "pathExtension": "txt",
    },
    "CSV (semicolon)": {
        "name": "CSV (semicolon)",
        "headerLine": ["Date", "Account", "Own account", "Text", "Amount", "Currency", "Reference"],
        "fields": ["accDate", "accAccountNumber", "accMyAccountNumber", "accText", "amount", "currency",
                   "-zolVanReferenceForPayment:"],
        "fieldSeparator": ";",
        "lineFeed": "rn",
        "hasEndingCR": True,
        "encoding": 12,
        "comma": ".",
        "pathExtension": "csv",
    },
    "CSV (comma, split accounts)": {
        "name": "CSV (comma, split accounts)",
        "headerLine": ["Date", "Debit", "Credit", "Text", "Amount"],
        "fields": ["accDate", "accAccountNumber", "accText", "amount"],
        "fieldSeparator": ",",
        "shouldEntryFieldBeSplit": True,
        # The header names both accounts: two columns also in a batch where no payment has a counter account.
        "alwaysSplitFields": ["accAccountNumber"],
        "lineFeed": "n",
        "hasEndingCR": True,
        "encoding": 4,
        "dateFormat": "yyyy-MM-dd",
        "pathExtension": "csv",
    },
    "Spreadsheet (tab, Mac)": {
        "name": "Spreadsheet (tab, Mac)",
        "headerLine": ["Execution date", "Beneficiary", "Amount", "Currency", "Account", "Text"],
        "fields": ["date", "beneficiary", "amount", "currency", "accAccountNumber", "accText"],
        "fieldSeparator": "\t",
        "lineFeed": "r",
        "comma": ",",
        "pathExtension": "txt",
        # Read by spreadsheets: a text such as "=1+2" must not become a formula.
        "shouldGuardFormulas": True,
    },
}


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    target = os.path.join(root, "resources", "accounting", "AccountingPlugins.plist")
    with open(target, "wb") as out:
        plistlib.dump({"version": VERSION, "plugins": PLUGINS}, out, sort_keys=True)
    print(target)
    return 0


if __name__ == "__main__":
    sys.exit(main())
