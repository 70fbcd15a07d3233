"""The payments upload of a CLX e-banking server, for the test peer (https_peer.py).

One handler, for the multipart POST of a pain.001 file:

    {"path": "<clientpath>/root/datatransfer/iso20022pain001upload", "method": "POST",
     "handler": "clx_upload:upload"}

It checks the form as the bank reads it: the fields "PaymentFileName" (the file, with a file name and the
content type "application/octet-stream"), "Upload" = "Senden", "Output" = "xml", "Mode" = "sync" and
"PaymentUploadFileType" = "ISO_20022", in this order. A form that differs is answered with ErrorCode 99
and an ErrorDescription that names the difference. The file is counted: one payment per
"<CdtTrfTxInf>".

What it answers otherwise comes from the route's keys (every one optional):

    errorCode         ErrorCode (0); with errorDescription, an ErrorDescription
    fileStatus        FileStatus (0); null leaves the element out
    rejectCode        RejectCode (left out when absent)
    total, valid, sign, errors
                      DTA_PAYMENTS_COUNT, DTA_VALID_PAYMENTS_COUNT, DTA_SIGN_MTAN_PAYMENTS_COUNT and
                      DTA_ERROR_PAYMENTS_COUNT (the file's count, all valid, none to sign, no error when
                      absent); null leaves the element out
    status, body      a plain answer instead (an error page), "text/html" unless contentType says otherwise

Without them (the application run against the peer) the file is accepted with every payment valid. The
files received are kept in the peer's state "clxUploadFiles" (their text, in order).
"""

import base64
import re
from xml.sax.saxutils import escape

EXPECTED = [("PaymentFileName", None), ("Upload", "Senden"), ("Output", "xml"), ("Mode", "sync"),
            ("PaymentUploadFileType", "ISO_20022")]


def _content(part):
    return base64.b64decode(part.get("contentBase64") or "")


def _form_problem(parts):
    names = [part.get("name") for part in parts or []]
    if names != [name for name, _ in EXPECTED]:
        return "fields %s" % ",".join(str(name) for name in names)
    for part, (name, value) in zip(parts, EXPECTED):
        content = _content(part)
        if value is not None and content != value.encode("ascii"):
            return "field %s is %r" % (name, content[:40])
    first = parts[0]
    if not first.get("filename"):
        return "the file has no name"
    if first.get("contentType") != "application/octet-stream":
        return "the file's content type is %s" % first.get("contentType")
    return None


def _xml(elements):
    body = "".join("<%s>%s</%s>" % (name, escape(str(value)), name) for name, value in elements
                   if value is not None)
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<PAIN001UPLOAD_RESPONSE>%s</PAIN001UPLOAD_RESPONSE>\n'
            % body).encode("utf-8")


def upload(request, state):
    answer = request.get("route") or {}
    if "status" in answer or "body" in answer:
        headers = [["Content-Type", answer.get("contentType", "text/html; charset=utf-8")]]
        return int(answer.get("status", 200)), headers, str(answer.get("body", "")).encode("utf-8")
    parts = request.get("parts") or []
    problem = _form_problem(parts)
    if problem:
        return 200, [["Content-Type", "text/xml"]], _xml([("ErrorCode", 99), ("ErrorDescription", problem)])
    text = _content(parts[0]).decode("utf-8", "replace")
    state.setdefault("clxUploadFiles", []).append(text)
    count = len(re.findall(r"<CdtTrfTxInf>", text))
    total = answer.get("total", count)
    elements = [("ErrorCode", answer.get("errorCode", 0)),
                ("ErrorDescription", answer.get("errorDescription")),
                ("FileStatus", answer.get("fileStatus", 0)),
                ("RejectCode", answer.get("rejectCode")),
                ("DTA_PAYMENTS_COUNT", total),
                ("DTA_VALID_PAYMENTS_COUNT", answer.get("valid", total)),
                ("DTA_SIGN_MTAN_PAYMENTS_COUNT", answer.get("sign", 0)),
                ("DTA_ERROR_PAYMENTS_COUNT", answer.get("errors", 0))]
    return 200, [["Content-Type", "text/xml; charset=utf-8"]], _xml(elements)
