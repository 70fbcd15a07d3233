"""The statement files and the payment upload of the Credit Suisse XML service, for the test peer
(https_peer.py).

One handler answers the service address, where every request after the login is posted as the form field
"requestXML" holding a DxiRequest document:

    {"path": "/dn/c/d/dxi20/serviceinterface.do", "method": "POST", "handler": "cs_files:service", ...}

The form is decoded as the bank decodes it (cs_common.py: a "+" the client left unencoded arrives as a
space and an "&" cuts the field). A body without a readable DxiRequest is answered with ResultCode 98. With
the route's "session": true the request must carry the session cookie that cs_login.py gave (its "cookie"
setting, "DNSESSION"), else 401. The request element decides the answer, from the route's keys (all
optional):

  MT940GetFilelistRequest
    list            the entries: objects with accountNumber, fileName, fileStatus, date, size, fileId (a key
                    left out leaves its element out, so the counts differ)
    listCode        the list's ResultCode ("0"); listDescription its ResultDescription
    listBody        the answer's text as it stands (HTML, broken XML) instead of a document
  MT940DownloadFileRequest (the file by its Filename element)
    files           fileName -> one of
                      {"mt940": path}       that file's text, served as Windows-1252 with every line end
                                            written "&#xd;" and a line feed
                      {"text": text}        the same for a text given here
                      {"zip": [[member name, path], ...]}  a zip archive (Python's zipfile) of those files
                                            ("text:" before a path: the text after it instead), in Base64
                      {"zeros": megabytes}  a zip archive of one member of that many megabytes of zeros (far
                                            beyond what an archive may unpack to), in Base64
                      {"base64": text}      FileContent as it stands (broken Base64)
                      {"body": text}        the answer's text as it stands
                    with "name" to answer another Filename than the one asked
  DtaUploadFileRequest
    uploadCode      its ResultCode ("0"); uploadDescription its ResultDescription; uploadBody the answer
    record          a file path: the DtaContent received is written there in Base64 (standard alphabet),
                    one line per upload, and Alias, DtaAdviceType, DtaExecutionType in a line before it as
                    JSON

The logout ("/dn/c/d/logout.do", GET) is a plain route of the peer; the log shows it.

A connection that also fetches e-documents posts them to the same address: their requests (Transaction
"edocs") are answered by cs_edocuments.py from the same route's keys ("documents", ...).
"""

import base64
import io
import json
import zipfile

import cs_common
import cs_edocuments


def _list(route):
    if "listBody" in route:
        return route["listBody"].encode("utf-8")
    entries = ""
    for entry in route.get("list", []):
        entries += "<MT940File>"
        for key, name in (("accountNumber", "AccountNumber"), ("fileName", "Filename"),
                          ("fileStatus", "FileStatus"), ("date", "Date"), ("size", "Size"), ("fileId", "FileID")):
            if key in entry:
                entries += cs_common.element(name, entry[key])
        entries += "</MT940File>"
    return cs_common.answer(route.get("listCode", "0"), route.get("listDescription"),
                            "<MT940GetFilelistResponse>%s</MT940GetFilelistResponse>" % entries)[2]


def _read(path):
    if path.startswith("text:"):
        return path[len("text:"):].encode("utf-8")
    with open(path, "rb") as source:
        return source.read()


def _statement_content(text):
    # The bank's line ends: the character reference of a carriage return before each line feed.
    return "&#xd;\n".join(text.replace("\r\n", "\n").split("\n"))


def _download(route, name):
    served = route.get("files", {}).get(name)
    if served is None:
        return cs_common.answer("97", "no such file")[2]
    if "body" in served:
        return served["body"].encode("windows-1252")
    if "mt940" in served or "text" in served:
        text = _read(served["mt940"]).decode("windows-1252") if "mt940" in served else served["text"]
        content = _statement_content(text)
    elif "zip" in served:
        packed = io.BytesIO()
        with zipfile.ZipFile(packed, "w", zipfile.ZIP_DEFLATED) as archive:
            for member, path in served["zip"]:
                archive.writestr(member, _read(path))
        content = base64.b64encode(packed.getvalue()).decode("ascii")
    elif "zeros" in served:
        packed = io.BytesIO()
        with zipfile.ZipFile(packed, "w", zipfile.ZIP_DEFLATED) as archive:
            with archive.open("statement.sta", "w", force_zip64=True) as member:
                block = bytes(1 << 20)
                for _ in range(int(served["zeros"])):
                    member.write(block)
        content = base64.b64encode(packed.getvalue()).decode("ascii")
    else:
        content = served.get("base64", "")
    answered = served.get("name", name)
    text = ('<?xml version="1.0" encoding="windows-1252"?><DxiResponse><ResponseContent><ResultCode>0</ResultCode>'
            "<MT940DownloadFileResponse>%s<FileContent>%s</FileContent></MT940DownloadFileResponse>"
            "</ResponseContent></DxiResponse>") % (cs_common.element("Filename", answered), content)
    return text.encode("windows-1252")


def _upload(route, upload):
    record = route.get("record")
    if record:
        fields = {name: upload.findtext(name) for name in ("Alias", "DtaAdviceType", "DtaExecutionType",
                                                           "Filename")}
        content = upload.findtext("DtaContent") or ""
        with open(record, "a", encoding="utf-8") as out:
            out.write(json.dumps(fields) + "\n")
            out.write(base64.b64encode(content.encode("utf-8")).decode("ascii") + "\n")
    if "uploadBody" in route:
        return route["uploadBody"].encode("utf-8")
    return cs_common.answer(route.get("uploadCode", "0"), route.get("uploadDescription"))[2]


def service(request, state):
    route = request.get("route", {})
    if route.get("session"):
        name = route.get("cookie", "DNSESSION")
        if state.get("session") is None or request["cookies"].get(name) != state.get("session"):
            return 401, [], b"missing cookie"
    document = cs_common.request_document(request)
    if cs_common.transaction(document) == "edocs":
        return cs_edocuments.service(request, state)
    element = cs_common.request_element(document) if document is not None else None
    if element is None:
        return cs_common.answer("98", "no readable requestXML")
    if element.tag == "MT940GetFilelistRequest":
        return 200, [("Content-Type", cs_common.CONTENT_TYPE)], _list(route)
    if element.tag == "MT940DownloadFileRequest":
        return 200, [("Content-Type", "text/xml; charset=windows-1252")], _download(route,
                                                                                  element.findtext("Filename"))
    if element.tag == "DtaUploadFileRequest":
        return 200, [("Content-Type", cs_common.CONTENT_TYPE)], _upload(route, element)
    return cs_common.answer("99", "unknown request")
