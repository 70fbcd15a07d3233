"""The pain.001 upload of the big bank's OFX service, for the test peer (https_peer.py).

One handler for the OFX address the login's challenge screen named (every OFX request of a session is
posted there), so it answers both requests an upload connection sends after the login:

    {"path": "<challenge target path>", "method": "POST", "handler": "ubs_upload:ofx", ...keys below}

A logoff (an OFX request whose SONRQ holds LOGOUT) is answered with a sign-on status and counted in the
state "ubsLogoffs". Any other request must be an upload, read as the bank reads it, with xml.etree:

  - the header "Content-Type" is "application/x-ofx"; the body is UTF-8, starts with two line ends and
    ends with one; an XML declaration, if any, names no encoding and no standalone flag;
  - OFX holds SIGNONMSGSRQV1 (SONRQ with DTCLIENT, USERID, LANGUAGE, APPID "ZOLVAN", APPVER "460", in this
    order, DTCLIENT fourteen digits) and UBS.PAINMSGSRQV1, in this order;
  - UBS.PAINMSGSRQV1 holds UBS.PAINULTRNRQ with TRNUID (at most 36 characters, never seen before by this
    bank) and UBS.PAINULRQ with UBS.PAINFILENAME (a plain name, no folder), UBS.PAINORDERTYPE "XE2" and
    UBS.PAIN001, in this order;
  - UBS.PAIN001 is Base64 (standard alphabet, padded, no line breaks) of a zip archive (read with zipfile)
    holding exactly one file.

A request that differs is answered with the transaction status 2000, severity ERROR, and a MESSAGE that
names the difference. The file unpacked is kept in the state "ubsPain001" (bytes, in order) and, when the
route names "saveTo", written to that path so that the test can compare it with what it handed over.

What the upload answer says comes from the route's keys (every one optional):

    ok, bad, unapproved, unsigned, changed, total
                  the counts UBS.NINSTS_OK, _BAD, _UNAPPROVED, _UNSIGNED, _CHANGED and _TOTAL (by default
                  every payment of the file accepted, none otherwise); null leaves the element out
    noCounts      true: the info block holds no count at all
    noInfo        true: no info block (UBS.PAININFO) at all
    errorCode     the transaction's status code with the severity ERROR (0, INFO, by default)
    errorMessage  the status's MESSAGE, written with the XML writer (so "<" and "&" arrive as text)
    html          true: a maintenance page of the web server instead of OFX (status 200, text/html)
    truncateAt    the answer cut after this many bytes (a complete HTTP answer of a broken document)

The peer's own "delay" and "drop" keys stand for a silent bank and a lost connection.
"""

import base64
import binascii
import io
import re
import xml.etree.ElementTree as ET
import zipfile

SONRQ_ORDER = ["DTCLIENT", "USERID", "LANGUAGE", "APPID", "APPVER"]
REQUEST_ORDER = ["UBS.PAINFILENAME", "UBS.PAINORDERTYPE", "UBS.PAIN001"]
COUNTS = [("total", "UBS.NINSTS_TOTAL"), ("ok", "UBS.NINSTS_OK"), ("bad", "UBS.NINSTS_BAD"),
          ("unapproved", "UBS.NINSTS_UNAPPROVED"), ("unsigned", "UBS.NINSTS_UNSIGNED"),
          ("changed", "UBS.NINSTS_CHANGED")]
OFX_HEADER = ('<?xml version="1.0" encoding="UTF-8" standalone="no"?>\n'
              '<?OFX OFXHEADER="200" VERSION="211" SECURITY="NONE" OLDFILEUID="NONE" NEWFILEUID="NONE"?>\n')
MAINTENANCE = ("<!DOCTYPE html>\n<html><head><title>Wartung</title></head><body><h1>Wartungsarbeiten</h1>"
               "<p>E-Banking ist voruebergehend nicht erreichbar.</p></body></html>\n")


class Refused(Exception):
    """The request is not one the bank takes."""


def _tags(element):
    return [child.tag for child in element]


def _child(element, tag):
    found = element.find(tag)
    if found is None:
        raise Refused("%s lacks %s" % (element.tag, tag))
    return found


def _signon(root):
    if root.tag != "OFX":
        raise Refused("the root is %s" % root.tag)
    sonrq = _child(_child(root, "SIGNONMSGSRQV1"), "SONRQ")
    return sonrq


def _check_signon(sonrq):
    if _tags(sonrq) != SONRQ_ORDER:
        raise Refused("SONRQ holds %s" % ",".join(_tags(sonrq)))
    if sonrq.findtext("APPID") != "ZOLVAN" or sonrq.findtext("APPVER") != "460":
        raise Refused("APPID/APPVER %s/%s" % (sonrq.findtext("APPID"), sonrq.findtext("APPVER")))
    if not re.fullmatch(r"\d{14}", sonrq.findtext("DTCLIENT") or ""):
        raise Refused("DTCLIENT %r" % sonrq.findtext("DTCLIENT"))


def _read_upload(request, root, state):
    if _tags(root) != ["SIGNONMSGSRQV1", "UBS.PAINMSGSRQV1"]:
        raise Refused("OFX holds %s" % ",".join(_tags(root)))
    _check_signon(_signon(root))
    messages = root.find("UBS.PAINMSGSRQV1")
    if _tags(messages) != ["UBS.PAINULTRNRQ"]:
        raise Refused("UBS.PAINMSGSRQV1 holds %s" % ",".join(_tags(messages)))
    transaction = messages[0]
    if _tags(transaction) != ["TRNUID", "UBS.PAINULRQ"]:
        raise Refused("UBS.PAINULTRNRQ holds %s" % ",".join(_tags(transaction)))
    trnuid = transaction.findtext("TRNUID") or ""
    seen = state.setdefault("ubsTrnuids", set())
    if not trnuid or len(trnuid) > 36 or trnuid in seen:
        raise Refused("TRNUID %r" % trnuid)
    seen.add(trnuid)
    upload = transaction[1]
    if _tags(upload) != REQUEST_ORDER:
        raise Refused("UBS.PAINULRQ holds %s" % ",".join(_tags(upload)))
    name = upload.findtext("UBS.PAINFILENAME") or ""
    if not name or "/" in name or "\\" in name:
        raise Refused("the file name %r is no plain name" % name)
    if upload.findtext("UBS.PAINORDERTYPE") != "XE2":
        raise Refused("order type %r" % upload.findtext("UBS.PAINORDERTYPE"))
    packed = (upload.findtext("UBS.PAIN001") or "").encode("ascii", "replace")
    if b"\n" in packed or b"\r" in packed:
        raise Refused("UBS.PAIN001 holds line breaks")
    try:
        archive = zipfile.ZipFile(io.BytesIO(base64.b64decode(packed, validate=True)))
    except (binascii.Error, zipfile.BadZipFile, ValueError) as error:
        raise Refused("UBS.PAIN001 is no Base64 zip archive: %s" % error)
    members = archive.namelist()
    if len(members) != 1:
        raise Refused("the archive holds %d files" % len(members))
    content = archive.read(members[0])
    state.setdefault("ubsPain001", []).append(content)
    save_to = (request.get("route") or {}).get("saveTo")
    if save_to:
        with open(save_to, "wb") as saved:
            saved.write(content)
    return trnuid, name, content


def _element(parent, tag, text=None):
    child = ET.SubElement(parent, tag)
    if text is not None:
        child.text = str(text)
    return child


def _status(parent, code, message=None):
    status = _element(parent, "STATUS")
    _element(status, "CODE", code)
    _element(status, "SEVERITY", "ERROR" if code else "INFO")
    if message is not None:
        _element(status, "MESSAGE", message)


def _document(root):
    return (OFX_HEADER + ET.tostring(root, encoding="unicode") + "\n").encode("utf-8")


def _signon_answer(root):
    sonrs = _element(_element(root, "SIGNONMSGSRSV1"), "SONRS")
    _status(sonrs, 0)
    _element(sonrs, "DTSERVER", "20261217120000")
    _element(sonrs, "LANGUAGE", "GER")


def _upload_answer(route, trnuid, name, content):
    root = ET.Element("OFX")
    _signon_answer(root)
    transaction = _element(_element(root, "UBS.PAINMSGSRSV1"), "UBS.PAINULTRNRS")
    _element(transaction, "TRNUID", trnuid)
    code = int(route.get("errorCode", 0) or 0)
    _status(transaction, code, route.get("errorMessage"))
    if route.get("noInfo"):
        return _document(root)
    info = _element(_element(transaction, "UBS.PAINULRS"), "UBS.PAININFO")
    _element(info, "UBS.PAINFILENAME", name)
    _element(info, "DTPOSTED", "20261217120000.000")
    _element(info, "UBS.DTASTATUS", "RECEIVED")
    if route.get("noCounts"):
        return _document(root)
    payments = len(re.findall(rb"<CdtTrfTxInf>", content))
    defaults = {"total": payments, "ok": payments, "bad": 0, "unapproved": 0, "unsigned": 0, "changed": 0}
    for key, tag in COUNTS:
        value = route.get(key, defaults[key])
        if value is not None:
            _element(info, tag, value)
    return _document(root)


def _refusal(problem):
    root = ET.Element("OFX")
    _signon_answer(root)
    transaction = _element(_element(root, "UBS.PAINMSGSRSV1"), "UBS.PAINULTRNRS")
    _status(transaction, 2000, "request refused: " + problem)
    return _document(root)


def _logoff(state):
    state["ubsLogoffs"] = state.get("ubsLogoffs", 0) + 1
    root = ET.Element("OFX")
    _signon_answer(root)
    return _document(root)


def ofx(request, state):
    route = request.get("route") or {}
    headers = [("Content-Type", "application/x-ofx; charset=utf-8")]
    body = request.get("body", b"")
    try:
        if request.get("headers", {}).get("content-type") != "application/x-ofx":
            raise Refused("Content-Type %r" % request.get("headers", {}).get("content-type"))
        try:
            text = body.decode("utf-8")
        except UnicodeDecodeError:
            raise Refused("the body is not UTF-8")
        root = ET.fromstring(text)
        sonrq = _signon(root)
        if sonrq.find("LOGOUT") is not None:
            return 200, headers, _logoff(state)
        if not text.startswith("\n\n") or not text.endswith("\n") or text.endswith("\n\n"):
            raise Refused("the body is not framed by two line ends and one")
        declaration = re.match(r"\s*<\?xml[^>]*\?>", text)
        if declaration and ("encoding" in declaration.group(0) or "standalone" in declaration.group(0)):
            raise Refused("the declaration %s" % declaration.group(0))
        trnuid, name, content = _read_upload(request, root, state)
    except ET.ParseError as error:
        return 200, headers, _refusal("unreadable XML: %s" % error)
    except Refused as problem:
        return 200, headers, _refusal(str(problem))
    if route.get("html"):
        return 200, [("Content-Type", "text/html; charset=utf-8")], MAINTENANCE.encode("utf-8")
    answer = _upload_answer(route, trnuid, name, content)
    if "truncateAt" in route:
        answer = answer[:int(route["truncateAt"])]
    return 200, headers, answer
