"""The data services of an AVALOQ e-banking server, for the test peer (https_peer.py).

Two handlers:

    {"path": "<rest>/offlinetool/download/CAMT053", "method": "GET", "handler": "avaloq_data:download",
     "answers": {"<IBAN>": <answer>, ...}}
    {"path": "<rest>/offlinetool/download/EDOC", "method": "GET", "handler": "avaloq_data:download",
     "answers": {"*": <answer>}}
    {"path": "<rest>/offlinetool/upload", "method": "POST", "handler": "avaloq_data:upload", ...}

A download picks its answer by the query's "accountNumber" ("*" for a request without one, and for an
account without an answer of its own). An answer is an object, every key optional:

    zip         a list of local file paths, zipped (zipfile, each under its own base name) in this order
    members     a list of {"name", "base64"} zipped likewise (after the files of "zip")
    file        one local file sent as it is; with replace ([old, new]) that text replaced in it
    name        the suggested file name (Content-Disposition), "download.zip" by default
    contentType the answer's Content-Type ("application/zip" for a zip, "application/xml" for a file)
    noData      true: the platform's "no data for the period" answer, status 422 with the notification
                code 10547 (a missing answer is the same)
    code        with status 422: the notification's code (10547 unless given)
    status, body, bodyBase64
                a plain answer of that status (200) and text or bytes
    delay       seconds to wait before answering

The upload checks the form as the platform reads it, decoded by the standard library's email parser: the
fields "data" (the file, with a file name and the content type "application/octet-stream"),
"adviceOption" = "FILE_SPECIFIED", "filename" (the file's name again) and "fileUploadSubTypeId" =
"pain001_ch", in this order. A form that differs is answered 400 with a body that names the difference.
Otherwise the route's "answer" (a JSON value) is sent, or by default the file's count under
payload.paymentStatus.paymentsCount (one payment per "<CdtTrfTxInf>"); "status", "body" and
"contentType" send a plain answer instead. The files received are kept in the peer's state
"avaloqUploadFiles" (base64, in order).

Every request that carries an "XSRF-TOKEN" cookie must send the same value in "X-XSRF-TOKEN", else it is
answered 403: the platform refuses a token that differs from its cookie.
"""

import base64
import io
import json
import re
import time
import zipfile

UPLOAD_FIELDS = [("data", None), ("adviceOption", "FILE_SPECIFIED"), ("filename", None),
                 ("fileUploadSubTypeId", "pain001_ch")]


def _json(status, value):
    return status, [["Content-Type", "application/json"]], json.dumps(value).encode("utf-8")


def _token_refused(request):
    cookie = (request.get("cookies") or {}).get("XSRF-TOKEN")
    if cookie is None:
        return False
    return request.get("headers", {}).get("x-xsrf-token") != cookie


def _no_data(code=10547):
    return _json(422, {"notifications": [{"code": code, "severity": "ERROR",
                                          "message": "Keine Daten im angegebenen Zeitraum"}]})


def _zipped(paths, members):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
        for path in paths or []:
            with open(path, "rb") as source:
                archive.writestr(path.replace("\\", "/").rsplit("/", 1)[-1], source.read())
        for member in members or []:
            archive.writestr(member["name"], base64.b64decode(member.get("base64") or ""))
    return buffer.getvalue()


def _disposition(name):
    return ["Content-Disposition", 'attachment; filename="%s"' % name]


def download(request, state):
    if _token_refused(request):
        return 403, [["Content-Type", "text/plain"]], b"token refused"
    route = request.get("route") or {}
    answers = route.get("answers") or {}
    account = (request.get("query", {}).get("accountNumber") or ["*"])[0]
    state.setdefault("avaloqDownloads", []).append(request.get("path"))
    answer = answers.get(account, answers.get("*"))
    if answer and answer.get("delay"):
        time.sleep(float(answer["delay"]))
    if answer is None or answer.get("noData"):
        return _no_data()
    status = int(answer.get("status", 200))
    if status == 422 and "code" in answer:
        return _no_data(answer["code"])
    if "zip" in answer or "members" in answer:
        body = _zipped(answer.get("zip"), answer.get("members"))
        headers = [["Content-Type", answer.get("contentType", "application/zip")],
                   _disposition(answer.get("name", "download.zip"))]
        return status, headers, body
    if "file" in answer:
        with open(answer["file"], "rb") as source:
            body = source.read()
        if answer.get("replace"):
            old, new = answer["replace"]
            body = body.replace(old.encode("utf-8"), new.encode("utf-8"))
        name = answer.get("name", answer["file"].replace("\\", "/").rsplit("/", 1)[-1])
        return status, [["Content-Type", answer.get("contentType", "application/xml")], _disposition(name)], body
    if "bodyBase64" in answer:
        body = base64.b64decode(answer["bodyBase64"])
    else:
        body = str(answer.get("body", "")).encode("utf-8")
    headers = [["Content-Type", answer.get("contentType", "application/octet-stream")]]
    if "name" in answer:
        headers.append(_disposition(answer["name"]))
    return status, headers, body


def _form_problem(parts):
    names = [part.get("name") for part in parts or []]
    if names != [name for name, _ in UPLOAD_FIELDS]:
        return "fields %s" % ",".join(str(name) for name in names)
    for part, (name, value) in zip(parts, UPLOAD_FIELDS):
        content = base64.b64decode(part.get("contentBase64") or "")
        if value is not None and content != value.encode("ascii"):
            return "field %s is %r" % (name, content[:40])
    first = parts[0]
    if not first.get("filename"):
        return "the file has no name"
    if base64.b64decode(parts[2].get("contentBase64") or "").decode("utf-8", "replace") != first["filename"]:
        return "the field filename differs from the file's name"
    if first.get("contentType") != "application/octet-stream":
        return "the file's content type is %s" % first.get("contentType")
    return None


def upload(request, state):
    if _token_refused(request):
        return 403, [["Content-Type", "text/plain"]], b"token refused"
    route = request.get("route") or {}
    if "status" in route or "body" in route:
        headers = [["Content-Type", route.get("contentType", "application/json")]]
        return int(route.get("status", 200)), headers, str(route.get("body", "")).encode("utf-8")
    problem = _form_problem(request.get("parts"))
    if problem:
        return 400, [["Content-Type", "text/plain; charset=utf-8"]], problem.encode("utf-8")
    content = base64.b64decode(request["parts"][0].get("contentBase64") or "")
    state.setdefault("avaloqUploadFiles", []).append(base64.b64encode(content).decode("ascii"))
    if "answer" in route:
        return _json(200, route["answer"])
    count = len(re.findall(rb"<CdtTrfTxInf>", content))
    return _json(200, {"payload": {"paymentStatus": {"paymentsCount": count, "approvedPaymentsCount": count}}})
