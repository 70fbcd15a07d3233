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
#
# One handler for the function address, answering the upload's functions:
#
#     {"path": "<base path>/ebanking/extInterface.file", "method": "POST", "handler": "finnova_data:upload"}
#
# SENDPAIN001 is a multipart form, read by the standard library's email parser (the peer's "parts"): the
# fields FUNCTION, BANK, LANGUAGE, CONTRACT and FILE in this order, FILE with a file name and the content
# type "application/octet-stream", holding a pain.001 document in UTF-8. A form that differs is answered
# with STATUS E9999 and an ERR_MSG that names the difference. The files received are kept in the peer's
# state "finnovaUploadFiles" (their bytes as Base64, in order).
# DTASIGN and LOGOFF are url-encoded forms in Windows-1252 (read with parse_qsl(encoding="cp1252")); the
# signatures received are kept in the state "finnovaSignatures". Any other function goes to the downloads
# block's handler when the module has one.
#
# Route keys (every one optional):
#     answer   the tags of the SENDPAIN001 answer, name -> text (STATUS, ERR_MSG, INFO_MSG, ERRZLGLIST, FILE,
#              FILENAME, ...); STATUS I0000 when absent
#     sign     the same for the DTASIGN answer; STATUS I0000 when absent
#     page     a text answered to SENDPAIN001 instead of tags (an error page of the server), as text/html
# Every answer is written in Windows-1252, as the platform writes them.

import base64  # noqa: E402 (the upload block keeps its own imports)
import urllib.parse  # noqa: E402

UPLOAD_FIELDS = ["FUNCTION", "BANK", "LANGUAGE", "CONTRACT", "FILE"]


def _upload_tags(tags):
    body = "".join("<%s>%s</%s>" % (name, value, name) for name, value in tags.items())
    return '<?xml version="1.0" encoding="ISO-8859-1"?>\n<ANSWER>%s</ANSWER>\n' % body


def _upload_answer(tags):
    tags = dict(tags or {})
    tags.setdefault("STATUS", "I0000")
    return 200, [["Content-Type", "text/xml; charset=ISO-8859-1"]], _upload_tags(tags).encode("cp1252")


def _upload_form_problem(parts):
    names = [part.get("name") for part in parts]
    if names != UPLOAD_FIELDS:
        return "fields %s" % ",".join(str(name) for name in names)
    file_part = parts[-1]
    if not file_part.get("filename"):
        return "the file has no name"
    if file_part.get("contentType") != "application/octet-stream":
        return "the file's content type is %s" % file_part.get("contentType")
    try:
        text = base64.b64decode(file_part.get("contentBase64") or "").decode("utf-8")
    except UnicodeDecodeError:
        return "the file is no UTF-8 text"
    if "<CstmrCdtTrfInitn>" not in text:
        return "the file is no pain.001"
    return None


def _upload_part_text(part):
    return base64.b64decode(part.get("contentBase64") or "").decode("cp1252")


def upload(request, state):
    route = request.get("route") or {}
    parts = request.get("parts")
    if parts is not None:
        function = _upload_part_text(parts[0]) if parts and parts[0].get("name") == "FUNCTION" else None
        if function != "SENDPAIN001":
            return _upload_answer({"STATUS": "E9999", "ERR_MSG": "unknown function %s" % function})
        problem = _upload_form_problem(parts)
        if problem:
            return _upload_answer({"STATUS": "E9999", "ERR_MSG": problem})
        state.setdefault("finnovaUploadFiles", []).append(parts[-1].get("contentBase64"))
        if "page" in route:
            return 200, [["Content-Type", "text/html; charset=utf-8"]], str(route["page"]).encode("utf-8")
        return _upload_answer(route.get("answer"))
    form = dict(urllib.parse.parse_qsl(request["body"].decode("ascii"), keep_blank_values=True,
                                       encoding="cp1252"))
    function = form.get("FUNCTION")
    if function == "DTASIGN":
        state.setdefault("finnovaSignatures", []).append(form.get("SIGNATUR"))
        return _upload_answer(route.get("sign"))
    if function == "LOGOFF":
        return _upload_answer({"STATUS": "I0000"})
    # The other functions of a session (statements, e-documents) go to the downloads block when it is here,
    # so one route serves a whole connection.
    downloads = globals().get("downloads")
    if downloads is not None:
        return downloads(request, state)
    return _upload_answer({"STATUS": "E9999", "ERR_MSG": "unknown function %s" % function})
