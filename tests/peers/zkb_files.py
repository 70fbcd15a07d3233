"""The statement files and e-documents of the ZKB SOAP service for zkb_common.service (see there for the
route and its shared settings: withhold, delay, truncate, fault, ...). Every action checks the session id
of the last login. Route keys (all optional):

    getAuftragId        numbered order numbers "A1", "A2", ... per request (the state's "auftragIds")
      auftragIdFailures   the request numbers (1, 2, ...) answered with the bank's failure 77
                          "Auftrag nicht möglich"
      auftragIdEmpty      the request numbers answered without an auftragId
    downloadDateien     the file of the request, looked up in "downloads" under
                        "<geschaeftNummer>|<nochNichtAbgeholte>" (e.g. "CH93...|false"), else under
                        "*|<nochNichtAbgeholte>"; without an entry the bank has no file (groesse 0).
                        An entry is one of
                          {"zip": [[member name, path], ...]}   a zip archive made by Python's zipfile
                                                               ("text:" before a path: the text after it)
                          {"gzip": path}                       the file gzip-compressed (Python's gzip)
                          {"zeros": megabytes}                 a zip of one member of that many megabytes
                                                               of zeros (beyond what may be unpacked)
                          {"base64": text}                     the inhalt as it stands (broken Base64)
                          {"size": 0}                          a file of size 0 (no file)
                          {"fault": text}                      a SOAP fault with that faultstring
                        with "code1160": true the answer also carries the bank's failure and
                        fehlermeldungen/code 1160, which lets the file pass; with "contentEncoding":
                        "gzip" the whole answer is sent gzip-compressed (Content-Encoding: gzip). The requests' fields are in
                        the state's "calls" (zkb_common).
    getDokumentUebersicht   the route's "documents": a list of {"dokumentId", "betreff", "status",
                        "pdfBase64" or "pdfPath" or "inhalt"}, listed as dokumentHeaders in that order
    downloadDokument    the document of that dokumentId: inhalt = its pdfBase64 (or the Base64 of the file
                        at pdfPath, or "inhalt" as it stands), betreff and dokumentId as listed; an unknown
                        id is the bank's failure 44 "Dokument unbekannt"; the route's "withholdDokument" id
                        is answered only after withholdSeconds (1), when the connector has given up
"""

import base64
import gzip
import io
import threading
import time
import zipfile

import zkb_common

_LOCK = threading.Lock()


def _count(state, key):
    with _LOCK:
        state[key] = state.get(key, 0) + 1
        return state[key]


def _read(path):
    if path.startswith("text:"):
        return path[len("text:"):].encode("utf-8")
    with open(path, "rb") as source:
        return source.read()


def auftrag_id(request, state, call):
    if not zkb_common.session_ok(call, state):
        return zkb_common.no_session(call)
    route = request["route"]
    number = _count(state, "auftragIds")
    if number in route.get("auftragIdFailures", []):
        return zkb_common.failure(call["action"], 77, "Auftrag nicht möglich")
    if number in route.get("auftragIdEmpty", []):
        return zkb_common.answer(call["action"], [])
    return zkb_common.answer(call["action"], [("auftragId", "A%d" % number)])


def _zip(members):
    packed = io.BytesIO()
    with zipfile.ZipFile(packed, "w", zipfile.ZIP_DEFLATED) as archive:
        for member, path in members:
            archive.writestr(member, _read(path))
    return packed.getvalue()


def _zeros(megabytes):
    packed = io.BytesIO()
    with zipfile.ZipFile(packed, "w", zipfile.ZIP_DEFLATED) as archive:
        with archive.open("statement.sta", "w", force_zip64=True) as member:
            block = bytes(1 << 20)
            for _ in range(int(megabytes)):
                member.write(block)
    return packed.getvalue()


def download_dateien(request, state, call):
    if not zkb_common.session_ok(call, state):
        return zkb_common.no_session(call)
    values = call["values"]
    pending = values.get("nochNichtAbgeholte", "")
    downloads = request["route"].get("downloads", {})
    served = downloads.get("%s|%s" % (values.get("geschaeftNummer", ""), pending), downloads.get("*|%s" % pending))
    name = values.get("dateiname", "")
    if served is None:
        return zkb_common.answer(call["action"], [("datei", [("name", name), ("groesse", 0)])])
    if "fault" in served:
        return zkb_common.soap_fault("soapenv:Server", served["fault"])
    if "zip" in served:
        packed = _zip(served["zip"])
    elif "gzip" in served:
        packed = gzip.compress(_read(served["gzip"]))
    elif "zeros" in served:
        packed = _zeros(served["zeros"])
    else:
        packed = None
    if packed is not None:
        content, size = base64.b64encode(packed).decode("ascii"), len(packed)
    else:
        content, size = served.get("base64", ""), served.get("size", 1)
    fields = [("datei", [("name", name), ("groesse", size), ("inhalt", content)])]
    if served.get("code1160"):
        fields = [("failure", [("code", 1160), ("inhalt", "Datei bereits abgeholt")]),
                  ("fehlermeldungen", [("code", 1160)])] + fields
    status, headers, body = zkb_common.answer(call["action"], fields)
    if served.get("contentEncoding") == "gzip":
        # Compressed in transit, as a server does for a client that accepts it.
        body = gzip.compress(body)
        headers = headers + [("Content-Encoding", "gzip")]
    return status, headers, body


def _content(document):
    if "pdfBase64" in document:
        return document["pdfBase64"]
    if "pdfPath" in document:
        return base64.b64encode(_read(document["pdfPath"])).decode("ascii")
    return document.get("inhalt", "")


def dokument_uebersicht(request, state, call):
    if not zkb_common.session_ok(call, state):
        return zkb_common.no_session(call)
    headers = []
    for document in request["route"].get("documents", []):
        headers.append(("dokumentHeaders", [(key, document[key]) for key in ("dokumentId", "status", "betreff")
                                            if key in document]))
    return zkb_common.answer(call["action"], headers)


def download_dokument(request, state, call):
    if not zkb_common.session_ok(call, state):
        return zkb_common.no_session(call)
    wanted = call["values"].get("dokumentId")
    if wanted == request["route"].get("withholdDokument"):
        time.sleep(float(request["route"].get("withholdSeconds", 1)))
        return 503, [("Content-Type", "text/plain")], b""
    for document in request["route"].get("documents", []):
        if document.get("dokumentId") == wanted:
            return zkb_common.answer(call["action"], [
                ("dokument", [("dokumentId", wanted), ("betreff", document.get("betreff", "")),
                              ("inhalt", _content(document))])])
    return zkb_common.failure(call["action"], 44, "Dokument unbekannt")


ACTIONS = {
    "getAuftragId": auftrag_id,
    "downloadDateien": download_dateien,
    "getDokumentUebersicht": dokument_uebersicht,
    "downloadDokument": download_dokument,
}
