#!/usr/bin/env python3
"""Makes the code tables of the ISO 20022 readers:
  - resources/BTC.plist: bank transaction codes "DOMAIN-FAMILY-SUBFAMILY" -> text, per interface
    language code ("en", "de", "fr", "it");
  - resources/ISO20022StatusReasonCodes.plist: status reason codes of payment status reports -> text,
    per interface language code;
  - resources/EpcCodes.plist, resources/EpcTriggerTags.plist: the subfield code and trigger-tag tables of
    the statement texts, per interface language code, empty (no public source; see resources/README.md).

Sources (beside the repository, never copied into it), in ../shared/data/samples/reference/:
  - btc/btc_iso20022_v7.0_combinations.tsv: every permitted combination of the ISO 20022 bank transaction
    codes (ISO 20022 Registration Authority, v7.0 of 2023-10-30), with the English names;
  - btc/btc_sps_ch.tsv: the codes used in Switzerland (Swiss Payment Standards list), with their Swiss
    market usage text in English;
  - iso20022/ExternalStatusReason1Code.tsv: the external code set ExternalStatusReason1Code (4Q2023).

The sources hold English texts only, so every language gets the English text; a source with German,
French or Italian texts would fill those languages here.

Text of a transaction code: the Swiss market usage when the Swiss list has the code (without its
"(valid from ...)" note), else the ISO sub-family name; a sub-family that says nothing on its own
("Charges", "Other", "Not Available", ...) is preceded by its family's name. The generic sub-families
("... (Generic)") are given to every family of their domain.
Text of a status reason: the code set's definition, else its name.

Rerun: python3 tools/make_iso_tables.py [--shared PATH-TO-SHARED]
"""
import argparse
import csv
import os
import plistlib
import re

LANGUAGES = ("en", "de", "fr", "it")
VALID_FROM = re.compile(r"\s*\(valid from [^)]*\)\s*$", re.I)
VAGUE_SUBFAMILIES = {"NTAV", "OTHR", "CHRG", "FEES", "COMM", "COMT", "TAXE", "INTR", "ADJT", "RIMB"}


def read_tsv(path):
    with open(path, encoding="utf-8", newline="") as f:
        return list(csv.DictReader(f, delimiter="\t"))


def clean(text):
    return " ".join((text or "").split())


def btc_texts(reference):
    texts = {}
    for row in read_tsv(os.path.join(reference, "btc", "btc_iso20022_v7.0_combinations.tsv")):
        domain, family, sub = row["domain"].strip(), row["family"].strip(), row["subfamily"].strip()
        if not (domain and family and sub):
            continue
        name = clean(row["subfamily_name"])
        if sub in VAGUE_SUBFAMILIES and clean(row["family_name"]):
            name = "%s: %s" % (clean(row["family_name"]), name)
        texts["%s-%s-%s" % (domain, family, sub)] = name
    # Generic sub-families ("Charges (Generic)", ...) go with every family of their domain, as the code
    # set allows; banks use combinations the list of permitted combinations does not spell out
    # (ACMT-ADOP-CHRG in the Swiss example statements).
    families = {}
    generic = {}
    for row in read_tsv(os.path.join(reference, "btc", "btc_iso20022_v7.0_combinations.tsv")):
        domain, family, sub = row["domain"].strip(), row["family"].strip(), row["subfamily"].strip()
        if domain and family:
            families.setdefault(domain, {})[family] = clean(row["family_name"])
        if sub and "(Generic)" in row["subfamily_name"]:
            generic[sub] = clean(row["subfamily_name"])
    for domain, domain_families in families.items():
        for family, family_name in domain_families.items():
            for sub, name in generic.items():
                texts.setdefault("%s-%s-%s" % (domain, family, sub), "%s: %s" % (family_name, name))
    swiss = 0
    for row in read_tsv(os.path.join(reference, "btc", "btc_sps_ch.tsv")):
        domain, family, sub = row["domain"].strip(), row["family"].strip(), row["subfamily"].strip()
        usage = clean(VALID_FROM.sub("", row.get("swiss_market_usage") or ""))
        # A row without sub-family names a whole family: the readers look up complete codes only.
        if not (domain and family and sub and usage):
            continue
        texts["%s-%s-%s" % (domain, family, sub)] = usage
        swiss += 1
    if len(texts) < 1000 or swiss < 40:
        raise SystemExit("unexpectedly few codes: %d, Swiss %d" % (len(texts), swiss))
    return texts


def reason_texts(reference):
    texts = {}
    for row in read_tsv(os.path.join(reference, "iso20022", "ExternalStatusReason1Code.tsv")):
        code = row["code"].strip()
        text = clean(row.get("definition")) or clean(row.get("name"))
        if code and text:
            texts[code] = text
    if len(texts) < 200:
        raise SystemExit("unexpectedly few status reasons: %d" % len(texts))
    return texts


def write(path, table):
    by_language = {language: dict(sorted(table.items())) for language in LANGUAGES}
    with open(path, "wb") as f:
        plistlib.dump(by_language, f, fmt=plistlib.FMT_XML, sort_keys=True)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(here)
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--shared", default=os.path.join(root, "..", "shared"))
    args = parser.parse_args()
    reference = os.path.join(args.shared, "data", "samples", "reference")
    resources = os.path.join(root, "resources")
    write(os.path.join(resources, "BTC.plist"), btc_texts(reference))
    write(os.path.join(resources, "ISO20022StatusReasonCodes.plist"), reason_texts(reference))
    write(os.path.join(resources, "EpcCodes.plist"), {})
    write(os.path.join(resources, "EpcTriggerTags.plist"), {})


if __name__ == "__main__":
    main()
