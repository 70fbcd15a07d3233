"""The statement files and the payment upload of the Credit Suisse XML service, for the test peer
(https_peer.py).

One handler answers the service address, where every request after the login is posted as the form field
"requestXML" holding a DxiRequest document:

    {"path": "/dn/c/d/dxi20/serviceinterface.do", "method": "POST", "handler": "cs_files:service", ...}

The form is decoded as the bank decodes it (urllib.parse.parse_qs), so a "+" the client left unencoded
arrives as a space and an "&" cuts the field. A body without a readable DxiRequest is answered with
ResultCode 98. With the route's "cookie" (a name -> value object) the request must carry that cookie, else
401. The request element decides the answer, from the route's keys (all optional):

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
                      {"base64": text}      FileContent as it stands (broken Base64)
                      {"body": text}        the answer's text as it stands
                    with "name" to answer another Filename than the one asked
  DtaUploadFileRequest
    uploadCode      its ResultCode ("0"); uploadDescription its ResultDescription; uploadBody the answer
    record          a file path: the DtaContent received is written there in Base64 (standard alphabet),
                    one line per upload, and Alias, DtaAdviceType, DtaExecutionType in a line before it as
                    JSON

The logout ("/dn/c/d/logout.do", GET) is a plain route of the peer; the log shows it.
"""

import base64
import io
import json
import urllib.parse
import xml.etree.ElementTree as ElementTree
import zipfile


def _answer(result_code, description=None, extra=""):
    text = '<?xml version="1.0" encoding="UTF-8"?><DxiResponse><ResponseContent>'
    if result_code is not None:
        text += "<ResultCode>%s</ResultCode>" % result_code
    if description is not None:
        text += "<ResultDescription>%s</ResultDescription>" % _escape(description)
    text += extra + "</ResponseContent></DxiResponse>"
    return text


def _escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def _request_document(request):
    fields = urllib.parse.parse_qs(request.get("body", b"").decode("utf-8", "replace"), keep_blank_values=True)
    values = fields.get("requestXML")
    if not values:
        return None
    try:
        return ElementTree.fromstring(values[0].encode("utf-8"))
    except ElementTree.ParseError:
        return None


def _list(route):
    if "listBody" in route:
        return route["listBody"]
    entries = ""
    for entry in route.get("list", []):
        entries += "<MT940File>"
        for key, element in (("accountNumber", "AccountNumber"), ("fileName", "Filename"),
                             ("fileStatus", "FileStatus"), ("date", "Date"), ("size", "Size"),
                             ("fileId", "FileID")):
            if key in entry:
                entries += "<%s>%s</%s>" % (element, _escape(entry[key]), element)
        entries += "</MT940File>"
    return _answer(route.get("listCode", "0"), route.get("listDescription"),
                   "<MT940GetFilelistResponse>%s</MT940GetFilelistResponse>" % entries)


def _read(path):
    if path.startswith("text:"):
        return path[len("text:"):].encode("utf-8")
    with open(path, "rb") as source:
        return source.read()


def _statement_content(text):
    # The bank's line ends: a character reference of the carriage return before each line feed.
    lines = text.replace("\r\n", "\n").split("\n")
    return "&#xd;\n".join(lines)


def _download(route, name):
    served = route.get("files", {}).get(name)
    if served is None:
        return _answer("97", "no such file").encode("utf-8")
    if "body" in served:
        return served["body"].encode("windows-1252")
    answered = served.get("name", name)
    if "mt940" in served or "text" in served:
        text = _read(served["mt940"]).decode("windows-1252") if "mt940" in served else served["text"]
        content = _statement_content(text)
    elif "zip" in served:
        packed = io.BytesIO()
        with zipfile.ZipFile(packed, "w", zipfile.ZIP_DEFLATED) as archive:
            for member, path in served["zip"]:
                archive.writestr(member, _read(path))
        content = base64.b64encode(packed.getvalue()).decode("ascii")
    else:
        content = served.get("base64", "")
    extra = ("<MT940DownloadFileResponse><Filename>%s</Filename><FileContent>%s</FileContent>"
             "</MT940DownloadFileResponse>") % (_escape(answered), content)
    return _answer("0", None, extra).encode("windows-1252")


def _upload(route, document):
    upload = document.find(".//DtaUploadFileRequest")
    content = upload.findtext("DtaContent") or ""
    record = route.get("record")
    if record:
        fields = {name: upload.findtext(name) for name in ("Alias", "DtaAdviceType", "DtaExecutionType",
                                                           "Filename")}
        with open(record, "a", encoding="utf-8") as out:
            out.write(json.dumps(fields) + "\n")
            out.write(base64.b64encode(content.encode("utf-8")).decode("ascii") + "\n")
    if "uploadBody" in route:
        return route["uploadBody"]
    return _answer(route.get("uploadCode", "0"), route.get("uploadDescription"))


def service(request, state):
    route = request.get("route", {})
    for name, value in route.get("cookie", {}).items():
        if request.get("cookies", {}).get(name) != value:
            return 401, [], "missing cookie"
    document = _request_document(request)
    if document is None:
        return 200, [], _answer("98", "no readable requestXML")
    if document.find(".//MT940GetFilelistRequest") is not None:
        return 200, [], _list(route)
    download = document.find(".//MT940DownloadFileRequest")
    if download is not None:
        return 200, [("Content-Type", "text/xml; charset=windows-1252")], _download(route,
                                                                                  download.findtext("Filename"))
    if document.find(".//DtaUploadFileRequest") is not None:
        return 200, [], _upload(route, document)
    return 200, [], _answer("99", "unknown request")
