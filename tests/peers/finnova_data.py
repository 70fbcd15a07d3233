"""The data functions of a FINNOVA e-banking server after the login, for the connector tests and the
application run against the peer (https_peer.py routes with "handler": "finnova_data:<function>").

Two owners share this module, each in its own marked block below: the downloads (e-documents and MT940
statements) and the upload (pain.001 and its verdict). Route keys are documented with each block.
"""

# --- Downloads: e-documents and statements
#
# Handler "finnova_data:downloads", for the function address ("<base>/ebanking/extInterface.file", POST).
# The form is read as Windows-1252 (parse_qsl(encoding="cp1252")); FUNCTION names the request, and
# EDOCGET, MT940GET and CAMT053GETD carry VON_DAT and BIS_DAT (dd.MM.yyyy), KONTO and WITH_OLD.
#
# Route keys:
#     edocuments   EDOCGET: a map from KONTO as sent ("*" for any other) to one answer, or to a list of
#                  answers given in turn (the last one again once the list is used up)
#     statements   MT940GET and CAMT053GETD: the same
# An answer is a map:
#     status         STATUS ("I0000" when absent; null for no STATUS element)
#     errMsg         ERR_MSG
#     file           FILE as it stands
#     statementFile  FILE: the text of that local file (read as "encoding", UTF-8 when absent), with the
#                    account of each ":25:" field replaced, in order, by those of "accounts"
#     zip            FILE: a map member name -> Base64 of its bytes, zipped, the zip's Base64 in lines of 76
#     fileName       FILENAME
#     toDate         BIS_DATUM
#     account        KONTONUMMER
#     raw            the answer's whole text instead of the elements above
# Without these keys (the application run against the peer), EDOCGET answers I1002 (no documents) and
# MT940GET one statement of the account asked for: 1000.00, a credit of 250.00 and a debit of 75.40.
#     requireSession true: a request without the login's session cookie is answered E9997 (finnova_login)
# Every answer is sent in Windows-1252. LOGOFF goes to finnova_login.logoff, SENDPAIN001 and DTASIGN to the
# upload block's handler when the module has one (so one route serves a whole connection); any other
# function (CAMT053CONFIRM) is answered I0000.
# Each request is noted in the state's "finnovaDownloadsSeen" as {"function", "account", "from", "to",
# "withOld"}.

import base64 as _base64
import io as _io
import re as _re
import urllib.parse as _parse
import zipfile as _zipfile


def _downloads_form(request):
    body = request.get("body") or b""
    if isinstance(body, str):
        body = body.encode("latin-1")
    return dict(_parse.parse_qsl(body.decode("ascii", "replace"), keep_blank_values=True,
                                 encoding="cp1252"))


def _downloads_next(route_answers, state, key):
    if route_answers is None:
        return None
    chosen = route_answers.get(key, route_answers.get("*"))
    if isinstance(chosen, list):
        used = state.setdefault("finnovaDownloadsUsed", {})
        index = used.get(key, 0)
        used[key] = index + 1
        return chosen[min(index, len(chosen) - 1)] if chosen else None
    return chosen


def _downloads_demo_statement(account, start, end):
    def yymmdd(date):
        day, month, year = (date or "01.01.2000").split(".")
        return year[-2:] + month + day
    day = yymmdd(end)
    return "\r\n".join([
        ":20:STARTUMS", ":25:" + account, ":28C:1", ":60F:C%sCHF1000,00" % yymmdd(start),
        ":61:%s%sC250,00NTRFNONREF" % (day, day[2:]), ":86:Gutschrift Muster AG",
        ":61:%s%sD75,40NTRFNONREF" % (day, day[2:]), ":86:Lastschrift Energie Basel",
        ":62F:C%sCHF1174,60" % day, "-"]) + "\r\n"


def _downloads_with_accounts(text, accounts):
    pieces = iter(accounts or [])

    def replace(match):
        account = next(pieces, None)
        return match.group(0) if account is None else ":25:" + account

    return _re.sub(r":25:[^\r\n]*", replace, text)


def _downloads_text(answer):
    if "raw" in answer:
        return answer["raw"]
    parts = []
    if answer.get("status", "I0000") is not None:
        parts.append("<STATUS>%s</STATUS>" % answer.get("status", "I0000"))
    if answer.get("errMsg") is not None:
        parts.append("<ERR_MSG>%s</ERR_MSG>" % answer["errMsg"])
    file = answer.get("file")
    if "statementFile" in answer:
        with open(answer["statementFile"], "rb") as source:
            text = source.read().decode(answer.get("encoding", "utf-8"))
        file = _downloads_with_accounts(text, answer.get("accounts"))
    if "zip" in answer:
        archive = _io.BytesIO()
        with _zipfile.ZipFile(archive, "w", _zipfile.ZIP_DEFLATED) as zipped:
            for name, data in answer["zip"].items():
                zipped.writestr(name, _base64.b64decode(data))
        file = _base64.encodebytes(archive.getvalue()).decode("ascii")
    if file is not None:
        parts.append("<FILE>%s</FILE>" % file)
    for key, tag in (("fileName", "FILENAME"), ("toDate", "BIS_DATUM"), ("account", "KONTONUMMER")):
        if answer.get(key) is not None:
            parts.append("<%s>%s</%s>" % (tag, answer[key], tag))
    return "\n".join(parts) + "\n"


def downloads(request, state):
    upload = globals().get("upload")
    if upload is not None and request.get("parts") is not None:
        return upload(request, state)
    form = _downloads_form(request)
    function = form.get("FUNCTION", "")
    account = form.get("KONTO", "")
    state.setdefault("finnovaDownloadsSeen", []).append(
        {"function": function, "account": account, "from": form.get("VON_DAT", ""),
         "to": form.get("BIS_DAT", ""), "withOld": form.get("WITH_OLD", "")})
    route = request.get("route", {})
    headers = [["Content-Type", "text/plain; charset=windows-1252"]]
    if upload is not None and function == "DTASIGN":
        return upload(request, state)
    if function == "LOGOFF" or route.get("requireSession"):
        import finnova_login
        if function == "LOGOFF":
            return finnova_login.logoff(request, state)
        if not finnova_login.session_ok(request, state):
            answer = {"status": "E9997", "errMsg": "Sitzung ungültig"}
            return 200, headers, _downloads_text(answer).encode("cp1252")
    if function == "EDOCGET":
        answer = _downloads_next(route.get("edocuments"), state, account)
        if answer is None:
            answer = {"status": "I1002"}
    elif function in ("MT940GET", "CAMT053GETD"):
        answer = _downloads_next(route.get("statements"), state, account)
        if answer is None:
            answer = {"file": _downloads_demo_statement(account, form.get("VON_DAT"), form.get("BIS_DAT"))}
    else:
        answer = {}
    return 200, headers, _downloads_text(answer).encode("cp1252")


# --- Upload: pain.001
