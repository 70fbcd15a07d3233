"""The data functions of a FINNOVA e-banking server after the login, for the connector tests and the
application run against the peer (https_peer.py routes with "handler": "finnova_data:<function>").

Two owners share this module, each in its own marked block below: the downloads (e-documents and MT940
statements) and the upload (pain.001 and its verdict). Route keys are documented with each block.
"""

# --- Downloads: e-documents and statements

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
