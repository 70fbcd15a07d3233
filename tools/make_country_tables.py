#!/usr/bin/env python3
"""Makes the country tables resources/ISOCodes.json, resources/ISO.json and
resources/ISOCountriesAndCurrencies.<lang>.json (en, de, fr, it).

Sources (Debian packages, installed for this run only: `apt-get install iso-codes unicode-cldr-core`):
  - iso-codes: /usr/share/iso-codes/json/iso_3166-1.json (codes and English names) and the translations
    /usr/share/locale/<lang>/LC_MESSAGES/iso_3166-1.mo;
  - unicode-cldr-core: common/supplemental/supplementalData.xml (the current tender currency of each
    region) and common/main/<lang>.xml (names of the few regions iso-codes lacks).

Rerun: python3 tools/make_country_tables.py   (writes into resources/ beside this script's folder)
"""
import argparse
import gettext
import json
import os
import sys
import xml.etree.ElementTree as ET

LANGUAGES = ["en", "de", "fr", "it"]
# Codes in use for payments that ISO 3166-1 has not assigned: Kosovo has IBANs in the IBAN registry and
# its banks' BICs carry "XK". Names come from CLDR.
EXTRA_REGIONS = {"XK": "XKX"}


def read_countries(iso_codes_dir):
    with open(os.path.join(iso_codes_dir, "json", "iso_3166-1.json"), encoding="utf-8") as f:
        return json.load(f)["3166-1"]


def translator(locale_dir, lang):
    if lang == "en":
        return gettext.NullTranslations()
    path = os.path.join(locale_dir, lang, "LC_MESSAGES", "iso_3166-1.mo")
    with open(path, "rb") as f:
        return gettext.GNUTranslations(f)


def display_name(record, tr):
    """The short name people use ("Bolivia", not "Bolivia, Plurinational State of"), translated when a
    translation exists."""
    for key in ("common_name", "name"):
        text = record.get(key)
        if text:
            translated = tr.gettext(text)
            if translated != text or isinstance(tr, gettext.NullTranslations) or key == "name":
                return translated
    return record["name"]


def current_currencies(cldr_dir):
    tree = ET.parse(os.path.join(cldr_dir, "common", "supplemental", "supplementalData.xml"))
    result = {}
    for region in tree.getroot().iter("region"):
        code = region.get("iso3166")
        if not code or code in result:
            continue
        for currency in region.findall("currency"):
            # The first one still in use that is legal tender, as ICU's currency-for-locale picks it.
            if currency.get("to") is None and currency.get("tender") != "false":
                result[code] = currency.get("iso4217")
                break
    return result


def cldr_region_names(cldr_dir, lang):
    tree = ET.parse(os.path.join(cldr_dir, "common", "main", lang + ".xml"))
    names = {}
    for territory in tree.getroot().iter("territory"):
        if territory.get("alt") is None:
            names[territory.get("type")] = territory.text
    return names


def write_json(path, value):
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        json.dump(value, f, ensure_ascii=False, indent=1, sort_keys=True)
        f.write("\n")
    os.replace(tmp, path)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--iso-codes", default="/usr/share/iso-codes")
    parser.add_argument("--locale-dir", default="/usr/share/locale")
    parser.add_argument("--cldr", default="/usr/share/unicode/cldr")
    parser.add_argument("--out", default=os.path.join(os.path.dirname(here), "resources"))
    args = parser.parse_args()

    countries = read_countries(args.iso_codes)
    currencies = current_currencies(args.cldr)

    codes = {}
    iso = []
    for record in countries:
        a2, a3 = record["alpha_2"], record["alpha_3"]
        codes[a2] = a3
        codes[a3] = a2
    for a2, a3 in EXTRA_REGIONS.items():
        codes[a2] = a3
        codes[a3] = a2

    english_extra = cldr_region_names(args.cldr, "en")
    for record in countries:
        iso.append({"country": display_name(record, gettext.NullTranslations()),
                    "countryISO": record["alpha_2"],
                    "currencyISO": currencies.get(record["alpha_2"], "")})
    for a2 in EXTRA_REGIONS:
        iso.append({"country": english_extra[a2], "countryISO": a2, "currencyISO": currencies.get(a2, "")})
    iso.sort(key=lambda r: r["countryISO"])

    write_json(os.path.join(args.out, "ISOCodes.json"), codes)
    write_json(os.path.join(args.out, "ISO.json"), iso)

    for lang in LANGUAGES:
        tr = translator(args.locale_dir, lang)
        extra = cldr_region_names(args.cldr, lang)
        popup = {}
        for record in countries:
            a2 = record["alpha_2"]
            popup[a2] = {"country": display_name(record, tr), "iso2": a2, "currencyISO": currencies.get(a2, "")}
        for a2 in EXTRA_REGIONS:
            popup[a2] = {"country": extra[a2], "iso2": a2, "currencyISO": currencies.get(a2, "")}
        write_json(os.path.join(args.out, "ISOCountriesAndCurrencies.%s.json" % lang), popup)
    print("wrote %d codes, %d countries, %d languages into %s" % (len(codes), len(iso), len(LANGUAGES), args.out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
