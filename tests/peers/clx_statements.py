"""Statement downloads of a CLX e-banking server, for the test peer (https_peer.py).

Two handlers, for the GET requests of a statement download:

    {"path": "<clientpath>/root/datatransfer/mt940download", "handler": "clx_statements:mt940download"}
    {"path": "<clientpath>/root/datatransfer/camtdownload", "handler": "clx_statements:camtdownload"}

(<clientpath> is the bank's, "/ebanking/" for BKB and CLER, "/sgkbClientCustomer/ibf" for KBSG, ...; the
peer takes runs of "/" as one.) The request names its account ("MT940AccountNumber" or "CamtAccountNumber",
"all" for every account), its data type ("MT940DataType": allMT940, newMT940, oldMT940; "CamtDataType":
allCAMT053, newCAMT053) and its period ("StartDate", "EndDate", dd.MM.yyyy).

What a handler answers comes from the route's key "answers": a map from the account as the request names it
("*" for any account not listed) to one answer, or to a list of answers given in turn (the last one again
once the list is used up; the peer's state counts them). An answer is a map:

    errorCode         the ErrorCode (0 when absent)
    errorDescription  an ErrorDescription
    exportData        the EXPORT_DATA text as it stands
    exportFile        a file whose text becomes EXPORT_DATA (read as "encoding", UTF-8 when absent); with
                      "accounts", the account of each ":25:" field is replaced by those, in order
    zipFiles          camt.053: a map name -> file; the files (with "accounts": the first IBAN element of
                      each replaced by those, in order) zipped and sent Base64 in EXPORT_DATA
    status, body      a plain answer instead (an error page, say), "text/html" unless contentType says
                      otherwise

Without "answers" (the application run against the peer), every account gets one MT940 statement for its
period: an opening balance of 1000.00, a credit of 250.00 and a debit of 75.40, written for the account the
request names. An account whose answers are used up gets ErrorCode 5000 (no data for the period).

Every request is noted in the peer's state "clxStatementsSeen" as {"account", "type", "start", "end"}.
"""

import base64
import io
import re
import zipfile
from xml.sax.saxutils import escape


def _query(request):
    return {name: values[-1] for name, values in (request.get("query") or {}).items() if values}


def _next_answer(request, state, account):
    answers = request.get("route", {}).get("answers")
    if answers is None:
        return None
    chosen = answers.get(account, answers.get("*"))
    if chosen is None:
        return {"errorCode": 5000}
    if isinstance(chosen, list):
        used = state.setdefault("clxStatementsUsed", {})
        index = used.get(account, 0)
        used[account] = index + 1
        return chosen[min(index, len(chosen) - 1)] if chosen else {"errorCode": 5000}
    return chosen


def _with_accounts(text, accounts):
    """The text with the account of each ":25:" field replaced, in order."""
    pieces = iter(accounts or [])

    def replace(match):
        account = next(pieces, None)
        return match.group(0) if account is None else ":25:" + account

    return re.sub(r":25:[^\r\n]*", replace, text)


def _with_ibans(text, accounts):
    pieces = iter(accounts or [])

    def replace(match):
        account = next(pieces, None)
        return match.group(0) if account is None else "<IBAN>%s</IBAN>" % account

    return re.sub(r"<IBAN>[^<]*</IBAN>", replace, text, count=len(accounts or []))


def _read(path, encoding="utf-8"):
    with open(path, "rb") as source:
        return source.read().decode(encoding)


def _demo_statement(account, start, end):
    def yymmdd(date):
        day, month, year = (date or "01.01.2000").split(".")
        return year[-2:] + month + day
    day = yymmdd(end)
    return ("\r\n".join([
        ":20:STARTUMS",
        ":25:" + account,
        ":28C:1",
        ":60F:C%sCHF1000,00" % yymmdd(start),
        ":61:%s%sC250,00NTRFNONREF" % (day, day[2:]),
        ":86:Gutschrift Muster AG",
        ":61:%s%sD75,40NTRFNONREF" % (day, day[2:]),
        ":86:Lastschrift Energie Basel",
        ":62F:C%sCHF1174,60" % day,
        "-"]) + "\r\n")


def _xml(answer, export_data):
    parts = ['<?xml version="1.0" encoding="UTF-8"?>', "<MT940DOWNLOAD_RESPONSE>",
             "<ErrorCode>%d</ErrorCode>" % int(answer.get("errorCode", 0))]
    if answer.get("errorDescription") is not None:
        parts.append("<ErrorDescription>%s</ErrorDescription>" % escape(answer["errorDescription"]))
    if export_data is not None:
        parts.append("<EXPORT_DATA>%s</EXPORT_DATA>" % escape(export_data))
    parts.append("</MT940DOWNLOAD_RESPONSE>")
    return ("\n".join(parts) + "\n").encode("utf-8")


def _plain(answer):
    headers = [["Content-Type", answer.get("contentType", "text/html; charset=utf-8")]]
    return int(answer.get("status", 200)), headers, str(answer.get("body", "")).encode("utf-8")


def _answer(request, state, account_field, type_field, camt):
    query = _query(request)
    account = query.get(account_field, "")
    state.setdefault("clxStatementsSeen", []).append(
        {"account": account, "type": query.get(type_field, ""),
         "start": query.get("StartDate", ""), "end": query.get("EndDate", "")})
    answer = _next_answer(request, state, account)
    if answer is None:
        text = _demo_statement(account, query.get("StartDate"), query.get("EndDate"))
        if camt:
            return 200, [["Content-Type", "text/xml"]], _xml({"errorCode": 5000}, None)
        return 200, [["Content-Type", "text/xml; charset=utf-8"]], _xml({"errorCode": 0}, text)
    if "status" in answer or "body" in answer:
        return _plain(answer)
    export_data = answer.get("exportData")
    if "exportFile" in answer:
        export_data = _with_accounts(_read(answer["exportFile"], answer.get("encoding", "utf-8")),
                                     answer.get("accounts"))
    if "zipFiles" in answer:
        archive = io.BytesIO()
        accounts = list(answer.get("accounts") or [])
        with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as zipped:
            for index, (name, path) in enumerate(sorted(answer["zipFiles"].items())):
                text = _read(path)
                if index < len(accounts):
                    text = _with_ibans(text, [accounts[index]])
                zipped.writestr(name, text.encode("utf-8"))
        export_data = base64.b64encode(archive.getvalue()).decode("ascii")
    return 200, [["Content-Type", "text/xml; charset=utf-8"]], _xml(answer, export_data)


def mt940download(request, state):
    return _answer(request, state, "MT940AccountNumber", "MT940DataType", False)


def camtdownload(request, state):
    return _answer(request, state, "CamtAccountNumber", "CamtDataType", True)
