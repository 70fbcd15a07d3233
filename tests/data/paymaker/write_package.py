# Writes PayMaker Mac fixtures (a data package and a few small archives) as binary keyed archives laid out as
# the platform's keyed archiver does, and prints, as JSON, the dump of each file from its own walk of
# "$objects": what the keyed-archive explorer must give token for token. Standard library only.
import datetime, json, os, plistlib, shutil, sys

EPOCH = datetime.datetime(2001, 1, 1, tzinfo=datetime.timezone.utc)
FOUNDATION = {"NSArray", "NSMutableArray", "NSDictionary", "NSMutableDictionary", "NSString",
              "NSMutableString", "NSData", "NSMutableData", "NSDate", "NSNull", "NSSet", "NSMutableSet"}


class Obj:
    def __init__(self, cls, items):
        self.cls, self.items = cls, items


class Archive:
    """Lays out objects as the platform's keyed archiver does: "$null" first, one entry per object,
    one class description per class, texts and numbers as objects of their own."""

    def __init__(self):
        self.objects = ["$null"]
        self.classes = {}
        self.done = {}

    def cls(self, name, chain):
        if name not in self.classes:
            self.objects.append({"$classname": name, "$classes": chain})
            self.classes[name] = plistlib.UID(len(self.objects) - 1)
        return self.classes[name]

    def ref(self, value):
        if value is None:
            return plistlib.UID(0)
        if id(value) in self.done:
            return self.done[id(value)]
        if isinstance(value, (str, int, float, bool, bytes)) and not isinstance(value, Obj):
            self.objects.append(value)
            uid = plistlib.UID(len(self.objects) - 1)
            return uid
        index = len(self.objects)
        self.objects.append(None)
        uid = plistlib.UID(index)
        self.done[id(value)] = uid
        if isinstance(value, list):
            record = {"NS.objects": [self.ref(v) for v in value]}
            record["$class"] = self.cls("NSMutableArray", ["NSMutableArray", "NSArray", "NSObject"])
        elif isinstance(value, dict):
            keys = list(value)
            record = {"NS.keys": [self.ref(k) for k in keys], "NS.objects": [self.ref(value[k]) for k in keys]}
            record["$class"] = self.cls("NSDictionary", ["NSDictionary", "NSObject"])
        elif isinstance(value, datetime.datetime):
            record = {"NS.time": (value - EPOCH).total_seconds(), "$class": self.cls("NSDate", ["NSDate", "NSObject"])}
        elif isinstance(value, Obj):
            record = {}
            for k, v in value.items:
                record[k] = self.ref(v)
            record["$class"] = self.cls(value.cls, [value.cls, "NSObject"])
        else:
            raise TypeError(value)
        self.objects[index] = record
        return uid

    def write(self, path, root, top=None):
        tops = {}
        for name, value in (top or [("root", root)]):
            tops[name] = self.ref(value)
        archive = {"$version": 100000, "$archiver": "NSKeyedArchiver", "$top": tops, "$objects": self.objects}
        with open(path, "wb") as f:
            plistlib.dump(archive, f, fmt=plistlib.FMT_BINARY, sort_keys=False)


def number(v):
    if isinstance(v, bool):
        return "1" if v else "0"
    if isinstance(v, int):
        return str(v)
    if v == int(v) and abs(v) < 1e16:
        return str(int(v))
    return repr(v)


def expected_dump(path):
    """The dump from a walk of the file's own "$objects", independent of the reader under test."""
    with open(path, "rb") as f:
        archive = plistlib.load(f)
    objects = archive["$objects"]
    first = next(iter(archive["$top"].values()))
    tokens, visited = [], set()

    def walk(value):
        if isinstance(value, plistlib.UID):
            if value.data == 0:
                tokens.append("nil")
                return
            uid = value.data
            stored = objects[uid]
            if not isinstance(stored, dict):
                walk(stored)
                return
            name = objects[stored["$class"].data]["$classname"]
            if name.startswith("NSMutable"):
                name = "NS" + name[9:]
            if name in ("NSArray", "NSSet"):
                for e in stored["NS.objects"]:
                    walk(e)
            elif name == "NSDictionary":
                pairs = list(zip(stored["NS.keys"], stored["NS.objects"]))
                pairs.sort(key=lambda p: objects[p[0].data])
                for k, v in pairs:
                    walk(k)
                    walk(v)
            elif name == "NSString":
                tokens.append(stored["NS.string"])
            elif name == "NSData":
                tokens.append("NSData with: %d Bytes" % len(stored["NS.data"]))
            elif name == "NSDate":
                moment = EPOCH + datetime.timedelta(seconds=stored["NS.time"])
                tokens.append(moment.strftime("%Y-%m-%d %H:%M:%S +0000"))
            elif name == "NSNull":
                tokens.append("<null>")
            else:
                if uid in visited:
                    tokens.append("(recursion)")
                    return
                visited.add(uid)
                tokens.append(name)
                for key in sorted(stored):
                    tokens.append(key)
                    if key == "$class":
                        tokens.append(name)  # the record lists its class entry: one token, its name
                    else:
                        walk(stored[key])
        elif isinstance(value, bytes):
            tokens.append("NSData with: %d Bytes" % len(value))
        elif isinstance(value, str):
            tokens.append(value)
        else:
            tokens.append(number(value))

    walk(first)
    return tokens


def debit_account(number, clearing, ident, name, owner, address, complement, zip_, town, currency="CHF"):
    return Obj("DebitAccount", [
        ("AccountBalance", 1250.5), ("AccountDescription", "Main " + name), ("AccountKind", 1),
        ("AccountNumber", number), ("AccountingId", "1020"), ("Balance", 0.0),
        ("BalanceDate", datetime.datetime(2019, 3, 1, tzinfo=datetime.timezone.utc)), ("BankName", "Bank"),
        ("Clearing", clearing), ("Color", b"\x01\x02\x03"), ("CreationDate", datetime.datetime(2015, 1, 2, tzinfo=datetime.timezone.utc)),
        ("Currency", currency), ("DTAIdentification", "ABCDE"), ("DebitAdvice", True), ("DefaultAccount", False),
        ("ESRParticipant", ""), ("Identifier", ident), ("IsActive", True), ("LastExport", "none"),
        ("LastOrderNumber", 7), ("Notes", ""), ("OrderSequence", 3), ("OwnerAddress1", complement),
        ("OwnerAddress2", address), ("OwnerCountry", "CH"), ("OwnerName", owner), ("OwnerPostalCode", zip_),
        ("OwnerTown", town), ("ShortName", name), ("Version", 2)])


def address(a1, a2, country, name, zip_, town):
    return Obj("BKAddress", [("AddressLine1", a1), ("AddressLine2", a2), ("CountryCode", country),
                             ("Name", name), ("PostalCode", zip_), ("Town", town)])


def payment(cls, amount, currency, due, modified, account_key, ben_account="", ben=None, rec=None,
            rec_account="", rec_clearing="", clearing_string="", esr="", reference="", lines=(), salary=False):
    lines = list(lines) + [""] * (4 - len(lines))
    return Obj(cls, [
        ("AccountingCreditId", "4400"), ("AccountingText", "Text " + cls), ("Amount", amount),
        ("BeneficiaryAccountId", Obj("BKAccountId", [("Number", ben_account)])),
        ("BeneficiaryAddress", ben or address("", "", "", "", "", "")),
        ("CreationDate", modified), ("Currency", currency), ("DebitAccountKey", account_key), ("DueDate", due),
        ("ESRAccount", Obj("ESRAccountId", [("Number", esr)])),
        ("IsSalaryPayment", salary), ("IsSalaryPaymentValue", 1 if salary else 0),
        ("Message", Obj("BKStringList", [("Lines", lines), ("MaxLines", 4)])),
        ("ModificationDate", modified),
        ("RecipientAccountId", Obj("BKAccountId", [("Number", rec_account)])),
        ("RecipientAddress", rec or address("", "", "", "", "", "")),
        ("RecipientClearingId", Obj("BKClearingId", [("Number", rec_clearing)])),
        ("RecipientClearingString", clearing_string),
        ("ReferenceNumber", Obj("BKReference", [("Check", "0"), ("Number", reference)])),
        ("Status", 3), ("TransactionSequence", 1)])


def utc(y, m, d, h=0):
    return datetime.datetime(y, m, d, h, tzinfo=datetime.timezone.utc)


def package(folder, copies=1):
    os.makedirs(folder, exist_ok=True)
    accounts = [
        debit_account("25-9876-7", "9000", "1", "Postal", "Anna Muster", "Bahnhofstrasse 1", "c/o Firma", "8001", "Zürich"),
        debit_account("CH93 0076 2011 6238 5295 7", "762", "2", "Bank", "Anna Muster", "", "Postfach", "3000", "Bern"),
        debit_account("CH5604835012345678009", "4835", "2", "Euro", "Anna Muster", "Weg 3", "", "4000", "Basel", "EUR"),
    ]
    Archive().write(os.path.join(folder, "debitAccounts.data"), accounts)
    d1, d2 = utc(2020, 5, 4, 9), utc(2020, 6, 1, 10)
    # Each payment holds address objects of its own, as the program wrote them (a shared object would dump
    # once and then as "(recursion)").
    def ben():
        return address("Haus B", "Seestrasse 5", "CH", "Peter Frei", "6000", "Luzern")

    def bank():
        return address("Filiale", "Paradeplatz 8", "CH", "Bank Zürich", "8001", "Zürich")
    def ten():
        return [
        payment("EZAG22Payment", 100.25, "CHF", utc(2020, 5, 10), d1, "1", ben_account="12-3456-7", ben=ben(),
                rec=bank(), rec_account="80-2-2", rec_clearing="700", lines=["Rent May", "Flat 3"]),
        payment("EZAG22Payment", 55.0, "CHF", utc(2020, 5, 11), d1, "1", ben_account="", ben=ben(),
                rec=address("", "Gasse 1", "", "Verein Ost", "9000", "St. Gallen"), rec_account="90-1234-5",
                lines=["Member fee"]),
        payment("EZAG24Payment", 20.5, "CHF", utc(2020, 5, 12), d1, "1",
                rec=address("Frau", "Dorf 2", "", "Eva Kurz", "3600", "Thun"), lines=["Gift"]),
        payment("EZAG28Payment", 1234.55, "CHF", utc(2020, 5, 13), d1, "1", esr="01-39139-1",
                ben=address("", "Strasse 9", "", "Strom AG", "5000", "Aarau"), rec=bank(),
                rec_account="01-39139-1", reference="21 00000 00003 13947 14300 09017"),
        payment("EZAG34Payment", 80.0, "EUR", utc(2020, 5, 14), d2, "2",
                rec=address("", "Rue 1", "FR", "Jean Paris", "75001", "Paris"), lines=["Invoice 4"]),
        payment("EZAG37Payment", 300.0, "EUR", utc(2020, 5, 15), d2, "2", ben_account="DE89370400440532013000",
                ben=address("", "Allee 2", "DE", "Max Berlin", "10115", "Berlin"), clearing_string="COBADEFFXXX",
                rec=address("Zweigstelle Nord mit langem Namen", "Hauptstrasse 100 Hinterhaus", "", "Commerzbank", "10117", "Berlin"),
                lines=["Order 7"]),
        payment("DTA826Payment", 410.1, "CHF", utc(2020, 5, 16), d2, "1", ben_account="CH4431999123000889012",
                esr="01-12345-6", ben=address("", "Ring 4", "CH", "Gas AG", "4051", "Basel"), rec=bank(),
                reference="21 00000 00003 13947 14300 09017"),
        payment("DTA827BzPayment", 75.35, "CHF", utc(2020, 5, 17), d2, "2", ben_account="CH9300762011623852957",
                rec_clearing="762", ben=ben(), rec=bank(), lines=["Repair"], salary=True),
        payment("DTA827PzPayment", 60.0, "CHF", utc(2020, 5, 18), d2, "2", ben_account="CH9300762011623852957",
                rec_account="30-38181-3", rec_clearing="1", ben=ben(), rec=bank(), lines=["Line one", "Line two"]),
        payment("DTA830Payment", 99.99, "EUR", utc(2020, 5, 19), d2, "3", ben_account="DE89370400440532013000",
                clearing_string="COBADEFFXXX", ben=address("", "Allee 2", "DE", "Max Berlin", "10115", "Berlin"),
                rec=address("", "", "DE", "Commerzbank", "10117", "Berlin"), lines=["SEPA ref"]),
        ]

    payments = [p for _ in range(copies) for p in ten()]
    root = Obj("PaymentDocument", [("Payments", payments), ("Version", 1)])
    Archive().write(os.path.join(folder, "payments.data"), root)


def refusals_package(folder):
    """Dates stored as moments at local midnight in Zurich (22:00 or 23:00 UTC the day before), and payments
    whose amount or due date the converter must refuse rather than guess."""
    os.makedirs(folder, exist_ok=True)
    Archive().write(os.path.join(folder, "debitAccounts.data"), [
        debit_account("25-9876-7", "9000", "1", "Postal", "Anna Muster", "Bahnhofstrasse 1", "", "8001", "Zürich")])
    def gift(amount, due, modified=utc(2020, 5, 31, 22)):
        return payment("EZAG24Payment", amount, "CHF", due, modified, "1",
                       rec=address("", "Dorf 2", "", "Eva Kurz", "3600", "Thun"), lines=["Gift"])
    payments = [
        gift(20.5, utc(2020, 5, 9, 22)),             # 1: 10 May at midnight, summer time
        gift("abc", utc(2020, 5, 9, 22)),            # 2: an amount that is no number
        gift(-5.0, utc(2020, 5, 9, 22)),             # 3: a negative amount
        gift(7.0, "31.02.2020"),                     # 4: a due date no calendar has
        gift(1234.5, utc(2020, 1, 14, 23)),          # 5: 15 January at midnight, winter time
        gift(1234567.5, utc(2020, 5, 9, 22)),        # 6: a million and more, stored as a real
        gift(2000000.0, utc(2020, 5, 9, 22)),        # 7: a whole million, stored as a real
    ]
    Archive().write(os.path.join(folder, "payments.data"), Obj("PaymentDocument", [("Payments", payments), ("Version", 1)]))
    # The same accounts with only the payment of an unreadable amount.
    only = folder + "-all"
    os.makedirs(only, exist_ok=True)
    shutil.copy(os.path.join(folder, "debitAccounts.data"), only)
    Archive().write(os.path.join(only, "payments.data"),
                    Obj("PaymentDocument", [("Payments", [gift("abc", utc(2020, 5, 9, 22))]), ("Version", 1)]))


def explorer_cases(folder):
    os.makedirs(folder, exist_ok=True)
    a = Obj("Node", [("name", "A")])
    b = Obj("Node", [("name", "B"), ("back", a), ("list", [a, "x"])])
    a.items.append(("next", b))
    a.items.append(("Alpha", {"b": 2, "B": 1.5, "a": None}))
    Archive().write(os.path.join(folder, "cycle.data"), a)
    Archive().write(os.path.join(folder, "twotop.data"), None,
                    top=[("second", Obj("Second", [("v", 2)])), ("first", Obj("First", [("v", 1)]))])
    Archive().write(os.path.join(folder, "plain.data"), ["one", "two", 3, b"twelve bytes"])


def refused_cases(folder):
    """Archives the explorer must refuse: objects nested 40 deep (past its 32 levels); and two small archives
    whose arrays each refer 16 times to the next array down, 8 levels deep (16^8 places to walk): one with
    nothing at the bottom, so its walk adds no token at all, one with an account's 60 texts there."""
    os.makedirs(folder, exist_ok=True)
    node = Obj("Leaf", [("v", 1)])
    for _ in range(40):
        node = Obj("Node", [("child", node)])
    Archive().write(os.path.join(folder, "deep.data"), node)
    for name, bottom in (("shared.data", []),
                         ("sharedtexts.data", ["DebitAccount"] + ["7"] * 59)):
        level = bottom
        for _ in range(8):
            level = [level] * 16
        Archive().write(os.path.join(folder, name), Obj("PaymentDocument", [("Payments", level)]))


if __name__ == "__main__":
    out = sys.argv[1]
    if len(sys.argv) > 2:  # a package of ten payments times the number given, for the benchmark
        package(os.path.join(out, "package"), int(sys.argv[2]))
        sys.exit(0)
    package(os.path.join(out, "package"))
    explorer_cases(os.path.join(out, "cases"))
    refused_cases(os.path.join(out, "refused"))
    refusals_package(os.path.join(out, "refusals"))
    result = {}
    for sub in ("package", "cases"):
        for name in sorted(os.listdir(os.path.join(out, sub))):
            result[sub + "/" + name] = expected_dump(os.path.join(out, sub, name))
    json.dump(result, sys.stdout, ensure_ascii=False)
