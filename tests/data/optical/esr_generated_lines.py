#!/usr/bin/python3
# Writes code lines of every type, half of them with a wrong check digit somewhere, and what a reader must
# make of each. The check digits and their verdicts come from python3-stdnum (stdnum.ch.esr), not from the
# program. One line per case, tab-separated: line, type, amount, reference, account, clearing.
import random
import sys

try:
    from stdnum.ch import esr
except ImportError:
    print("skip")
    sys.exit(0)

rnd = random.Random(54)


def digits(count, first="123456789"):
    # A leading non-zero digit keeps every number from being all zeros.
    return rnd.choice(first) + "".join(rnd.choice("0123456789") for _ in range(count - 1))


def checked(body, good):
    digit = esr.calc_check_digit(body)
    return body + (digit if good else str((int(digit) + 1) % 10))


for case in range(180):
    kind = (3, 4, 5, 6, 7, 8)[case % 6]
    good_reference = rnd.random() < 0.6
    good_account = rnd.random() < 0.7
    account = checked(rnd.choice(["01", "03"]) + digits(6, "0123456789"), good_account)
    account_ok = esr.is_valid(account)
    amount_digits = digits(10, "0123456789")
    amount = "%d.%02d" % (int(amount_digits) // 100, int(amount_digits) % 100)
    if kind in (3, 5):
        reference = checked(digits(15 if kind == 3 else 26), good_reference)
        head = "01" + amount_digits
        line = head + esr.calc_check_digit(head) + ">" + reference + "+ " + account + ">"
    elif kind in (4, 6):
        reference = checked(digits(15 if kind == 4 else 26), good_reference)
        amount = ""
        line = "042>" + reference + "+ " + account + ">"
    if kind in (3, 4, 5, 6):
        kept_account = account if account_ok else ""
        kept_reference = reference if account_ok and esr.is_valid(reference) else ""
        # The 28-digit line is told apart from other digit runs by its reference's check digit.
        line_type = 0 if kind == 4 and not esr.is_valid(reference) else kind
        if line_type == 0:
            kept_account, kept_reference = "", ""
        print("\t".join([line, str(line_type), amount, kept_reference, kept_account, ""]))
    elif kind == 7:
        account = checked(rnd.choice(["80", "30", "60", "87"]) + digits(6, "0123456789"), good_account)
        valid = esr.is_valid(account)
        print("\t".join([account + ">", "7" if valid else "0", "", "", account if valid else "", ""]))
    else:
        bank_account = "0" * 12 + digits(15)
        clearing = "%05d" % rnd.randrange(0, 100000)
        line = bank_account + "+ 07" + clearing + digits(2, "0123456789") + ">"
        print("\t".join([line, "8", "", "", bank_account.lstrip("0"), str(int(clearing))]))
