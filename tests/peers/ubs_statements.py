"""The OFX account list, statements, camt.053 and e-document answers of the UBS e-banking service, for the
connector tests and the application run against the peer (https_peer.py routes with
"handler": "ubs_statements:ofx" on the path of the challenge screen's target).

Every request is read with xml.etree and checked as the service reads it: the root OFX, first child
SIGNONMSGSRQV1 with its SONRQ (DTCLIENT first, then USERID, LANGUAGE, APPID, APPVER in this order), every
TRNUID new for the peer and at most 36 characters, the OFX 2.1.1 order of the statement request
(STMTTRNRQ: TRNUID, STMTRQ; STMTRQ: BANKACCTFROM, INCTRAN; BANKACCTFROM: BANKID, ACCTID, ACCTTYPE; INCTRAN:
DTSTART, DTEND, INCLUDE) and the Content-Type "application/x-ofx". A request that breaks a rule is answered
400 with the broken rules as text, so that the connection fails visibly.

Statements come from the public OFX samples (../shared/data/samples/ofx): the SGML form is closed into XML,
a credit card statement becomes a bank statement, and each statement is answered for the account the
request names (its ACCTID and TRNUID written in).

Route keys (all optional):
    samples        the folder of the OFX samples
    accounts       the account list: a list of maps with acctid, iban, bankid, type (CHECKING), holder,
                   currency, desc
    accountSample  a sample's name ("ofxparse_account_listing_aggregation") answered as the account list
    accountList    an answer for the account list instead: see "answers" below
    statements     a map ACCTID -> {"sample": name, "index": which statement of the sample (0),
                   "noTransactions": true (its STMTTRN removed), "acctid": the ACCTID to answer instead
                   (an account the request did not name)}; requested accounts the map lacks are left out
    statementAnswer an answer for the statements instead: see "answers" below
    camt           a map ACCTID -> list of files {"id", "name", "dtstart", "dtend", "zip": base64 text}
    camtList, camtFile   answers instead: see "answers" below
    edocs          a map object ("0230-00123456.001") -> list of {"id", "name", "content": base64 text, ...}
    edocList, edocFile   answers instead: see "answers" below
Answers that replace the good one:
    {"status": {"code": 2000, "severity": "ERROR", "message": "..."}}  an OFX answer with that status
    {"raw": text, "contentType": "..."}                                 the text as it stands
    {"truncate": n}                                                     the good answer cut after n bytes
    {"httpStatus": n}                                                   that HTTP status, empty body

A pain.001 upload (OFX holding UBS.PAINMSGSRQV1) goes to ubs_upload.ofx with the same route, whose keys
(ok, bad, total, ...) it reads: a connection that fetches the balances and then sends a file is one session
on one address.

A logoff (SONRQ holding LOGOUT) is counted in the state's "ubsLogoffs" and answered with a sign-on status.
Each request is noted in the state's "ubsOfxSeen" as {"kind", "trnuids", "accounts"}.
"""

import base64 as _base64
import os as _os
import re as _re
import xml.etree.ElementTree as _ET

_HERE = _os.path.dirname(_os.path.abspath(__file__))
_DEFAULT_SAMPLES = _os.path.normpath(_os.path.join(_HERE, "..", "..", "..", "shared", "data", "samples", "ofx"))

_SONRQ_ORDER = ["DTCLIENT", "USERID", "LANGUAGE", "APPID", "APPVER"]


def _children(element):
    return [child.tag for child in list(element)]


def _in_order(found, wanted):
    """The wanted names appear in found in this order (others may stand between them)."""
    at = 0
    for name in found:
        if at < len(wanted) and name == wanted[at]:
            at += 1
    return at == len(wanted)


def sgml_to_xml(text):
    """The OFX text (either form) as XML: headers dropped, the unclosed value elements of SGML closed."""
    start = text.find("<OFX>")
    if start < 0:
        return text
    body = text[start:]
    tokens = _re.findall(r"<(/?)([A-Za-z0-9._]+)>([^<]*)", body)
    out = []
    for i, (closing, name, tail) in enumerate(tokens):
        if closing:
            out.append("</%s>%s" % (name, tail))
            continue
        value = tail.strip()
        following = tokens[i + 1] if i + 1 < len(tokens) else None
        if value and not (following and following[0] and following[1] == name):
            out.append("<%s>%s</%s>" % (name, _escape(value), name))
        else:
            out.append("<%s>%s" % (name, tail))
    return "".join(out)


def _escape(text):
    if "&" in text and _re.search(r"&(amp|lt|gt|quot|apos|#\d+|#x[0-9a-fA-F]+);", text):
        return text
    return text.replace("&", "&amp;").replace("<", "&lt;")


def _sample(route, name):
    folder = route.get("samples") or _DEFAULT_SAMPLES
    if not name.endswith(".ofx"):
        name += ".ofx"
    with open(_os.path.join(folder, _os.path.basename(name)), "rb") as handle:
        data = handle.read()
    text = data.decode("utf-8", "replace")
    text = _re.sub(r"<\?xml[^>]*\?>", "", text)
    text = _re.sub(r"<\?OFX[^>]*\?>", "", text).strip()
    try:
        return _ET.fromstring(text[text.find("<OFX>"):])
    except _ET.ParseError:
        return _ET.fromstring(sgml_to_xml(text).strip())


def _status(code=0, severity="INFO", message=None):
    status = _ET.Element("STATUS")
    _ET.SubElement(status, "CODE").text = str(code)
    _ET.SubElement(status, "SEVERITY").text = severity
    if message is not None:
        _ET.SubElement(status, "MESSAGE").text = message
    return status


def _signon(status=None):
    signon = _ET.Element("SIGNONMSGSRSV1")
    sonrs = _ET.SubElement(signon, "SONRS")
    sonrs.append(status if status is not None else _status(0, "INFO", "Login OK"))
    _ET.SubElement(sonrs, "DTSERVER").text = "20240305101112"
    _ET.SubElement(sonrs, "LANGUAGE").text = "GER"
    return signon


def _document(*message_sets, signon_status=None):
    root = _ET.Element("OFX")
    root.append(_signon(signon_status))
    for message_set in message_sets:
        root.append(message_set)
    return b'<?xml version="1.0" encoding="UTF-8" standalone="no"?>' + _ET.tostring(root, encoding="utf-8")


def _reply(body, content_type="application/x-ofx; charset=utf-8", status=200):
    if isinstance(body, str):
        body = body.encode("utf-8")
    return status, [("Content-Type", content_type)], body


def _replaced(answer, good):
    """The answer a route key asks for instead of the good one, or None."""
    if not answer:
        return None
    if "raw" in answer:
        return _reply(answer["raw"], answer.get("contentType", "text/html; charset=utf-8"))
    if "status" in answer:
        s = answer["status"]
        return _reply(_document(signon_status=_status(s.get("code", 2000), s.get("severity", "ERROR"),
                                                      s.get("message"))))
    if "truncate" in answer:
        return _reply(good()[: int(answer["truncate"])])
    if "httpStatus" in answer:
        return _reply(b"", "text/plain", int(answer["httpStatus"]))
    return None


def _check(request, root, state, problems):
    """The rules every request keeps; the TRNUIDs of the request."""
    content_type = (request.get("headers") or {}).get("content-type", "")
    if not content_type.startswith("application/x-ofx"):
        problems.append("Content-Type %r" % content_type)
    if root.tag != "OFX":
        problems.append("root %s" % root.tag)
        return []
    children = list(root)
    if not children or children[0].tag != "SIGNONMSGSRQV1":
        problems.append("SIGNONMSGSRQV1 is not first")
    else:
        sonrq = children[0].find("SONRQ")
        names = _children(sonrq) if sonrq is not None else []
        if not names or names[0] != "DTCLIENT" or not _in_order(names, _SONRQ_ORDER):
            problems.append("SONRQ order %s" % names)
    seen = state.setdefault("ubsTrnuids", set())
    trnuids = [element.text or "" for element in root.iter("TRNUID")]
    for trnuid in trnuids:
        if not trnuid or len(trnuid) > 36:
            problems.append("TRNUID %r" % trnuid)
        if trnuid in seen:
            problems.append("TRNUID %r again" % trnuid)
        seen.add(trnuid)
    return trnuids


def _check_statement_request(rq, problems):
    if _children(rq) != ["TRNUID", "STMTRQ"]:
        problems.append("STMTTRNRQ %s" % _children(rq))
        return None
    stmtrq = rq.find("STMTRQ")
    if _children(stmtrq) != ["BANKACCTFROM", "INCTRAN"]:
        problems.append("STMTRQ %s" % _children(stmtrq))
        return None
    account = stmtrq.find("BANKACCTFROM")
    if _children(account) != ["BANKID", "ACCTID", "ACCTTYPE"]:
        problems.append("BANKACCTFROM %s" % _children(account))
    inctran = stmtrq.find("INCTRAN")
    if _children(inctran) != ["DTSTART", "DTEND", "INCLUDE"] or inctran.findtext("INCLUDE") != "Y":
        problems.append("INCTRAN %s" % _children(inctran))
    for name in ("DTSTART", "DTEND"):
        if not _re.fullmatch(r"\d{8}", inctran.findtext(name) or ""):
            problems.append("%s %r" % (name, inctran.findtext(name)))
    return account.findtext("ACCTID") or ""


def _account_list(route):
    if route.get("accountSample"):
        sample = _sample(route, route["accountSample"])
        return _document(sample.find("SIGNUPMSGSRSV1"))
    signup = _ET.Element("SIGNUPMSGSRSV1")
    trnrs = _ET.SubElement(signup, "ACCTINFOTRNRS")
    _ET.SubElement(trnrs, "TRNUID").text = "1"
    trnrs.append(_status())
    rs = _ET.SubElement(trnrs, "ACCTINFORS")
    _ET.SubElement(rs, "DTACCTUP").text = "20240305"
    for account in route.get("accounts") or []:
        info = _ET.SubElement(rs, "ACCTINFO")
        _ET.SubElement(info, "DESC").text = account.get("desc", "Privatkonto")
        bank_info = _ET.SubElement(info, "BANKACCTINFO")
        from_ = _ET.SubElement(bank_info, "BANKACCTFROM")
        _ET.SubElement(from_, "BANKID").text = account.get("bankid", "230")
        _ET.SubElement(from_, "ACCTID").text = account["acctid"]
        _ET.SubElement(from_, "ACCTTYPE").text = account.get("type", "CHECKING")
        _ET.SubElement(bank_info, "SUPTXDL").text = "Y"
        if account.get("iban"):
            _ET.SubElement(info, "UBS.IBAN").text = account["iban"]
        if account.get("holder"):
            _ET.SubElement(info, "UBS.HOLDER").text = account["holder"]
        _ET.SubElement(info, "UBS.CURRENCY").text = account.get("currency", "CHF")
    return _document(signup)


def _statement(route, wanted, acctid, trnuid):
    """One STMTTRNRS from a sample, for the account and transaction asked."""
    sample = _sample(route, wanted["sample"])
    found = [e for e in sample.iter() if e.tag in ("STMTTRNRS", "CCSTMTTRNRS")]
    trnrs = found[int(wanted.get("index", 0))]
    trnrs.tag = "STMTTRNRS"
    for element in trnrs.iter():
        if element.tag == "CCSTMTRS":
            element.tag = "STMTRS"
        elif element.tag == "CCACCTFROM":
            element.tag = "BANKACCTFROM"
            element.insert(0, _ET.Element("BANKID"))
            element[0].text = "230"
            kind = _ET.SubElement(element, "ACCTTYPE")
            kind.text = "CHECKING"
    trnrs.find("TRNUID").text = trnuid
    for element in trnrs.iter("ACCTID"):
        element.text = wanted.get("acctid", acctid)
    if wanted.get("noTransactions"):
        for parent in list(trnrs.iter("BANKTRANLIST")):
            for transaction in parent.findall("STMTTRN"):
                parent.remove(transaction)
    return trnrs


def _statements(route, requests):
    bank = _ET.Element("BANKMSGSRSV1")
    table = route.get("statements") or {}
    for acctid, trnuid in requests:
        if acctid in table:
            bank.append(_statement(route, table[acctid], acctid, trnuid))
    return _document(bank)


def _camt(route, root):
    message_set = root.find("UBS.CAMTMSGSRQV1")
    table = route.get("camt") or {}
    answer = _ET.Element("UBS.CAMTMSGSRSV1")
    list_rq = message_set.find("UBS.CAMTLISTTRNRQ")
    if list_rq is not None:
        rq = list_rq.find("UBS.CAMTLISTRQ")
        acctid = rq.findtext("BANKACCTFROM/ACCTID") or ""
        trnrs = _ET.SubElement(answer, "UBS.CAMTLISTTRNRS")
        _ET.SubElement(trnrs, "TRNUID").text = list_rq.findtext("TRNUID")
        trnrs.append(_status())
        rs = _ET.SubElement(trnrs, "UBS.CAMTLISTRS")
        rs.append(rq.find("BANKACCTFROM"))
        for entry in table.get(acctid, []):
            info = _ET.SubElement(rs, "UBS.CAMTINFO")
            _ET.SubElement(info, "UBS.CAMTORDERTYPE").text = "Z53"
            _ET.SubElement(info, "UBS.CAMTID").text = entry["id"]
            _ET.SubElement(info, "UBS.FILENAME").text = entry["name"]
            _ET.SubElement(info, "DTSTART").text = entry["dtstart"]
            _ET.SubElement(info, "DTEND").text = entry["dtend"]
        return "camtList", route.get("camtList"), _document(answer)
    dl_rq = message_set.find("UBS.CAMTDLTRNRQ")
    rq = dl_rq.find("UBS.CAMTDLRQ")
    acctid = rq.findtext("BANKACCTFROM/ACCTID") or ""
    ids = [e.text for e in rq.findall("UBS.CAMTID")]
    trnrs = _ET.SubElement(answer, "UBS.CAMTDLTRNRS")
    _ET.SubElement(trnrs, "TRNUID").text = dl_rq.findtext("TRNUID")
    trnrs.append(_status())
    rs = _ET.SubElement(trnrs, "UBS.CAMTDLRS")
    rs.append(rq.find("BANKACCTFROM"))
    _ET.SubElement(rs, "UBS.CAMTORDERTYPE").text = "Z53"
    for entry in table.get(acctid, []):
        if entry["id"] in ids:
            _ET.SubElement(rs, "UBS.CAMTID").text = entry["id"]
            _ET.SubElement(rs, "UBS.CAMT").text = entry["zip"]
    return "camtFile", route.get("camtFile"), _document(answer)


def _edocs(route, root):
    message_set = root.find("UBS.EDOCMSGSRQV1")
    table = route.get("edocs") or {}
    answer = _ET.Element("UBS.EDOCMSGSRSV1")
    list_rq = message_set.find("UBS.EDOCLISTTRNRQ")
    if list_rq is not None:
        obj = list_rq.findtext("UBS.EDOCLISTRQ/UBS.EDOCOBJECT") or ""
        trnrs = _ET.SubElement(answer, "UBS.EDOCLISTTRNRS")
        _ET.SubElement(trnrs, "TRNUID").text = list_rq.findtext("TRNUID")
        trnrs.append(_status())
        rs = _ET.SubElement(trnrs, "UBS.EDOCLISTRS")
        for entry in table.get(obj, []):
            rec = _ET.SubElement(rs, "UBS.EDOCREC")
            for key, tag in (("status", "UBS.EDOCSTATUS"), ("name", "UBS.EDOCNAME"), ("date", "DTINSERT"),
                             ("acctid", "ACCTID"), ("group", "UBS.EDOCGROUP"), ("id", "UBS.EDOCRETAINEDID")):
                if key in entry:
                    _ET.SubElement(rec, tag).text = entry[key]
        return "edocList", route.get("edocList"), _document(answer)
    dl_rq = message_set.find("UBS.EDOCDLTRNRQ")
    ids = [e.text for e in dl_rq.iter("UBS.EDOCRETAINEDID")]
    trnrs = _ET.SubElement(answer, "UBS.EDOCDLTRNRS")
    _ET.SubElement(trnrs, "TRNUID").text = dl_rq.findtext("TRNUID")
    trnrs.append(_status())
    rs = _ET.SubElement(trnrs, "UBS.EDOCDLRS")
    for entries in table.values():
        for entry in entries:
            if entry.get("id") in ids:
                doc = _ET.SubElement(rs, "UBS.EDOC")
                _ET.SubElement(doc, "UBS.EDOCRETAINEDID").text = entry["id"]
                _ET.SubElement(doc, "UBS.EDOCCONTENT").text = entry["content"]
    return "edocFile", route.get("edocFile"), _document(answer)


def ofx(request, state):
    route = request.get("route") or {}
    body = request.get("body") or b""
    try:
        root = _ET.fromstring(body)
    except _ET.ParseError as error:
        return _reply("not XML: %s" % error, "text/plain", 400)
    if root.find("UBS.PAINMSGSRQV1") is not None:
        import ubs_upload
        return ubs_upload.ofx(request, state)
    problems = []
    trnuids = _check(request, root, state, problems)
    sonrq = root.find("SIGNONMSGSRQV1/SONRQ")
    if sonrq is not None and sonrq.find("LOGOUT") is not None:
        state["ubsLogoffs"] = state.get("ubsLogoffs", 0) + 1
        state.setdefault("ubsOfxSeen", []).append({"kind": "logoff", "trnuids": trnuids, "accounts": []})
        return _reply(_document())
    kind, replacement, accounts = None, None, []
    if root.find("SIGNUPMSGSRQV1") is not None:
        kind = "accountList"
        replacement = route.get("accountList")
        make = lambda: _account_list(route)
    elif root.find("BANKMSGSRQV1") is not None:
        kind = "statements"
        replacement = route.get("statementAnswer")
        requests = []
        for rq in root.find("BANKMSGSRQV1"):
            acctid = _check_statement_request(rq, problems)
            if acctid is not None:
                requests.append((acctid, rq.findtext("TRNUID")))
                accounts.append(acctid)
        make = lambda: _statements(route, requests)
    elif root.find("UBS.CAMTMSGSRQV1") is not None:
        kind, replacement, made = _camt(route, root)
        make = lambda: made
    elif root.find("UBS.EDOCMSGSRQV1") is not None:
        kind, replacement, made = _edocs(route, root)
        make = lambda: made
    else:
        problems.append("no known message set")
    state.setdefault("ubsOfxSeen", []).append({"kind": kind, "trnuids": trnuids, "accounts": accounts})
    if problems:
        return _reply("bad request: " + "; ".join(problems), "text/plain", 400)
    other = _replaced(replacement, make)
    return other if other is not None else _reply(make())


def b64(data):
    return _base64.b64encode(data).decode("ascii")
