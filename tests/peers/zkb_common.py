"""The ZKB SOAP service for the connector tests and the application run against the peer (https_peer.py).

Every request of the service is a POST to one path; one route answers them all:

    {"path": "/services/elink_v3_0", "method": "POST", "handler": "zkb_common:service", ...settings}

`service` reads the request the way a strict SOAP 1.1 server does (xml.etree): the Content-Type header
"text/xml,charset=utf-8"; the root soapenv:Envelope in the SOAP 1.1 namespace with exactly an empty Header
and then a Body; in the Body exactly one request element in the schema namespace (one whose path ends
"/v3_0/xsd"); its children unprefixed, without attributes or sub-elements, in the bank's order
(REQUEST_CHILDREN); and the SOAPAction header equal to the action of that element (SOAP_ACTIONS). A
request that breaks any of these is answered with a SOAP fault whose faultcode is "soapenv:Client" and
whose faultstring says what was wrong (and is recorded in the state's "refused").

The answer comes from the first of the route's "modules" (["zkb_login", "zkb_files", "zkb_upload"]) whose
ACTIONS table names the action: ACTIONS = {"logon1Tan": function, ...}, each function taking
(request, state, call) and returning (status, headers, body), usually made with the writers below.
`call` is the parsed request: {"action", "element", "fields": [(name, text), ...], "values": {name: text},
"namespace"}. A module that cannot be imported is skipped; getAuftragId is answered here when no module
answers it ("A1", "A2", ... per request).

Settings shared by every action, as keys of the route; each is an object action -> value, or a list of
actions, "*" standing for every action:
    withhold      list: the answer never comes (the handler waits withholdSeconds, 30, then answers
                  nothing useful): the connector's time-out must fire
    delay         object: seconds to wait before answering
    truncate      object: the answer's body cut to that many bytes (a document that ends too early)
    oversize      object: that many bytes of filler added inside the answer's Body
    fault         object: a SOAP fault instead of the answer: {"code", "string", "detail", "prefix"
                  ("soapenv"; "" for a default namespace, or any other prefix), "status" (500)}
    failure       object: the bank's failure instead of the answer: {"code", "text", "element"
                  (the answer element's name, else the action's answer name)}
    empty         list: status 200 with an empty body
    status        object: that HTTP status with an empty body
    garbage       list: a plain-text body that is no XML
The state holds "actions" (every action received, in order), "calls" (the parsed requests), "refused"
(faultstrings of refused requests) and "sessions" (session ids handed out by the login module, newest
last).
"""

import threading
import time
import importlib
import xml.etree.ElementTree as ET
from xml.sax.saxutils import escape

SOAP_ENV = "http://schemas.xmlsoap.org/soap/envelope/"
CONTENT_TYPE = "text/xml; charset=utf-8"
DEFAULT_MODULES = ["zkb_login", "zkb_files", "zkb_upload"]

# Request element -> SOAPAction.
SOAP_ACTIONS = {
    "Logon1TanRequest": "logon1Tan",
    "Logon2TanRequest": "logon2Tan",
    "AnfordernMtanNeuversandLogonRequest": "anfordernMtanNeuversandLogon",
    "AendernInitialPasswortDataRequest": "aendernInitialPasswort",
    "LogoutRequest": "logout",
    "AuswaehlenLegitimationsmittelRequest": "auswaehlenLegitimationsmittel",
    "DownloadDateienRequest": "downloadDateien",
    "GetAuftragIdRequest": "getAuftragId",
    "UploadZahlungenRequest": "uploadZahlungen",
    "GetZahlungsdateiInfoRequest": "getZahlungsdateiInfo",
    "BestaetigeZahlungenRequest": "bestaetigeZahlungen",
    "GetDokumentUebersichtRequest": "getDokumentUebersicht",
    "DownloadDokumentRequest": "downloadDokument",
}

# Request element -> the children's names in the bank's order (each list one accepted form).
REQUEST_CHILDREN = {
    "Logon1TanRequest": [["sprachCode", "vertragnummer", "passwort", "software", "version"]],
    "Logon2TanRequest": [["sessionId", "tan"]],
    "AnfordernMtanNeuversandLogonRequest": [["sessionId"]],
    "AendernInitialPasswortDataRequest": [["sessionId", "aendernInitialPasswort"]],
    "LogoutRequest": [["sessionId"]],
    "AuswaehlenLegitimationsmittelRequest": [["sessionId", "legitimationsmittelId", "legitimationsmittelArt"]],
    "DownloadDateienRequest": [
        ["sessionId", "auftragId", "downloadFormat", "geschaeftNummer", "vonDatum", "bisDatum",
         "nochNichtAbgeholte", "dateiname"],
        ["sessionId", "auftragId", "downloadFormat", "geschaeftNummer", "nochNichtAbgeholte", "dateiname"]],
    "GetAuftragIdRequest": [["sessionId"]],
    "UploadZahlungenRequest": [["sessionId", "auftragId", "dateiname", "datei", "doppeleinlieferungskontrolleArt",
                                "belastungsanzeigeArt", "detaillierungGrad"]],
    "GetZahlungsdateiInfoRequest": [["sessionId", "auftragId", "detaillierungGrad"]],
    "BestaetigeZahlungenRequest": [["sessionId", "transaktionId", "tan"]],
    "GetDokumentUebersichtRequest": [["sessionId", "nochNichtAbgeholte"]],
    "DownloadDokumentRequest": [["sessionId", "dokumentId"]],
}

_LOCK = threading.Lock()


class Refused(Exception):
    """A request the service does not accept; the text goes into the fault."""


def _local(tag):
    return tag.rsplit("}", 1)[-1]


def _namespace(tag):
    return tag[1:].split("}", 1)[0] if tag.startswith("{") else ""


def parse_call(request):
    """The parsed request (see the module's docstring), or raises Refused with the reason."""
    content_type = request["headers"].get("content-type", "")
    if content_type != "text/xml,charset=utf-8":
        raise Refused("Content-Type %r" % content_type)
    try:
        root = ET.fromstring(request["body"])
    except ET.ParseError as error:
        raise Refused("not XML: %s" % error)
    if root.tag != "{%s}Envelope" % SOAP_ENV:
        raise Refused("root %s is no SOAP 1.1 Envelope" % root.tag)
    parts = list(root)
    if [part.tag for part in parts] != ["{%s}Header" % SOAP_ENV, "{%s}Body" % SOAP_ENV]:
        raise Refused("Envelope children %s, not Header and Body" % [part.tag for part in parts])
    header, body = parts
    if len(header) or (header.text or "").strip():
        raise Refused("Header not empty")
    if len(body) != 1 or (body.text or "").strip():
        raise Refused("Body holds %d elements" % len(body))
    element = body[0]
    namespace = _namespace(element.tag)
    if not namespace.endswith("/v3_0/xsd"):
        raise Refused("request element in namespace %r" % namespace)
    name = _local(element.tag)
    if name not in SOAP_ACTIONS:
        raise Refused("unknown request %s" % name)
    action = request["headers"].get("soapaction", "")
    if action != SOAP_ACTIONS[name]:
        raise Refused("SOAPAction %r for %s" % (action, name))
    fields = []
    for child in element:
        if _namespace(child.tag):
            raise Refused("child %s is in a namespace" % child.tag)
        if child.attrib or len(child):
            raise Refused("child %s has attributes or elements" % child.tag)
        fields.append((child.tag, child.text or ""))
    names = [field for field, _text in fields]
    if names not in REQUEST_CHILDREN[name]:
        raise Refused("children of %s: %s" % (name, names))
    return {"action": action, "element": name, "fields": fields, "values": dict(fields),
            "namespace": namespace}


def envelope(content, prefix="soapenv"):
    """An answer envelope around `content` (XML text written as it stands) in the Body."""
    if prefix:
        return ('<?xml version="1.0" encoding="UTF-8"?><%s:Envelope xmlns:%s="%s"><%s:Header/><%s:Body>%s'
                '</%s:Body></%s:Envelope>' % (prefix, prefix, SOAP_ENV, prefix, prefix, content, prefix, prefix))
    return ('<?xml version="1.0" encoding="UTF-8"?><Envelope xmlns="%s"><Header/><Body>%s</Body></Envelope>'
            % (SOAP_ENV, content))


def element(name, value):
    """An element: text escaped, or for a list of (name, value) pairs the elements they make, nested."""
    if isinstance(value, (list, tuple)):
        return "<%s>%s</%s>" % (name, "".join(element(n, v) for n, v in value), name)
    if value is None:
        return "<%s/>" % name
    return "<%s>%s</%s>" % (name, escape(str(value)), name)


def answer_name(action):
    """The answer element of an action: "logon1Tan" -> "Logon1TanResponse"."""
    return action[0].upper() + action[1:] + "Response"


def answer(action, fields, status=200, headers=None, namespace="http://zkb.elink.invalid/v3_0/xsd"):
    """A successful answer: the action's answer element (in the schema namespace, prefix ns2) holding the
    fields, a list of (name, value) as element() takes them."""
    name = answer_name(action)
    content = '<ns2:%s xmlns:ns2="%s">%s</ns2:%s>' % (name, namespace, "".join(element(n, v) for n, v in fields),
                                                       name)
    return status, [("Content-Type", CONTENT_TYPE)] + list(headers or []), envelope(content).encode("utf-8")


def soap_fault(code="soapenv:Server", string="Server Error", detail=None, prefix="soapenv", status=500):
    """A SOAP 1.1 fault with the envelope's prefix (or a default namespace for the empty prefix)."""
    parts = element("faultcode", code) + element("faultstring", string)
    if detail is not None:
        parts += element("detail", detail)
    tag = "%s:Fault" % prefix if prefix else "Fault"
    content = "<%s>%s</%s>" % (tag, parts, tag)
    return status, [("Content-Type", CONTENT_TYPE)], envelope(content, prefix).encode("utf-8")


def failure(action, code, text, name=None):
    """The bank's own failure: the answer element holding failure/code and failure/inhalt."""
    name = name or answer_name(action)
    content = '<ns2:%s xmlns:ns2="http://zkb.elink.invalid/v3_0/xsd">%s</ns2:%s>' % (
        name, element("failure", [("code", code), ("inhalt", text)]), name)
    return 200, [("Content-Type", CONTENT_TYPE)], envelope(content).encode("utf-8")


def session_ok(call, state):
    """Whether the request carries the session id of the last login."""
    with _LOCK:
        sessions = list(state.get("sessions", []))
    return bool(sessions) and call["values"].get("sessionId") == sessions[-1]


def no_session(call):
    return failure(call["action"], 98, "Keine gültige Session")


def _applies(setting, action):
    if isinstance(setting, dict):
        return action in setting or "*" in setting
    if isinstance(setting, list):
        return action in setting or "*" in setting
    return False


def _value(setting, action):
    return setting[action] if action in setting else setting["*"]


def _auftrag_id(request, state, call):
    if not session_ok(call, state):
        return no_session(call)
    with _LOCK:
        state["auftragIds"] = state.get("auftragIds", 0) + 1
        number = state["auftragIds"]
    return answer(call["action"], [("auftragId", "A%d" % number)])


def _handler(route, action):
    for module_name in route.get("modules", DEFAULT_MODULES):
        try:
            module = importlib.import_module(module_name)
        except ModuleNotFoundError as missing:
            if missing.name != module_name:  # a module that is there but broken says so
                raise
            continue
        function = getattr(module, "ACTIONS", {}).get(action)
        if function is not None:
            return function
    return _auftrag_id if action == "getAuftragId" else None


def _shaped(route, action, result):
    status, headers, body = result
    if isinstance(body, str):
        body = body.encode("utf-8")
    oversize = route.get("oversize") or {}
    if _applies(oversize, action):
        filler = ("<filler>%s</filler>" % ("x" * int(_value(oversize, action)))).encode("ascii")
        at = body.rfind(b"</", 0, body.rfind(b"</"))
        body = body[:at] + filler + body[at:] if at >= 0 else body + filler
    truncate = route.get("truncate") or {}
    if _applies(truncate, action):
        body = body[:int(_value(truncate, action))]
    return status, headers, body


def service(request, state):
    """The route's handler: checks the request, then answers it as the settings and modules say."""
    route = request["route"]
    try:
        call = parse_call(request)
    except Refused as reason:
        with _LOCK:
            state.setdefault("refused", []).append(str(reason))
        return soap_fault("soapenv:Client", str(reason))
    action = call["action"]
    with _LOCK:
        state.setdefault("actions", []).append(action)
        state.setdefault("calls", []).append(call)
    if _applies(route.get("withhold"), action):
        time.sleep(float(route.get("withholdSeconds", 30)))
        return 503, [("Content-Type", "text/plain")], b""
    delay = route.get("delay") or {}
    if _applies(delay, action):
        time.sleep(float(_value(delay, action)))
    if _applies(route.get("empty"), action):
        return 200, [("Content-Type", CONTENT_TYPE)], b""
    status = route.get("status") or {}
    if _applies(status, action):
        return int(_value(status, action)), [("Content-Type", "text/plain")], b""
    if _applies(route.get("garbage"), action):
        return 200, [("Content-Type", "text/plain; charset=utf-8")], "Wartung bis 06:00 Uhr".encode("utf-8")
    faults = route.get("fault") or {}
    if _applies(faults, action):
        spec = _value(faults, action)
        return _shaped(route, action, soap_fault(spec.get("code", "soapenv:Server"), spec.get("string", "Fehler"),
                                                 spec.get("detail"), spec.get("prefix", "soapenv"),
                                                 int(spec.get("status", 500))))
    failures = route.get("failure") or {}
    if _applies(failures, action):
        spec = _value(failures, action)
        return _shaped(route, action, failure(action, spec.get("code", 1), spec.get("text", "Fehler"),
                                              spec.get("element")))
    handler = _handler(route, action)
    if handler is None:
        return soap_fault("soapenv:Client", "no module answers %s" % action)
    return _shaped(route, action, handler(request, state, call))
